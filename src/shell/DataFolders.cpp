#include "shell/DataFolders.h"

namespace
{
const juce::String separator = juce::File::getSeparatorString();

/// Creates `path` as a folder unless it already is one; returns whether it already was.
bool ensure_folder (const juce::String& path)
{
    const juce::File folder (path);
    if (path.isNotEmpty() && folder.isDirectory())
        return true;
    folder.createDirectory(); // failures show up in the file work that follows
    return false;
}

void append_folder (juce::String& path, const char* name)
{
    path << TRANS (name) << separator;
}
} // namespace

void _get_path_VEXO (juce::String& path)
{
    path = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
#if JUCE_MAC
    path << "/Application Support";
#endif
    path << separator;
    append_folder (path, "VEXO Audio");
    ensure_folder (path);
}

void _get_path_VEXO_CURRENT_PLUGIN (juce::String& path)
{
    _get_path_VEXO (path);
    append_folder (path, "VEXO Ostrel 15");
    ensure_folder (path);
}

void _get_path_VEXO_CURRENT_PLUGIN_Preferences (juce::String& path)
{
    _get_path_VEXO_CURRENT_PLUGIN (path);
    append_folder (path, "Preferences");
    if (! ensure_folder (path))
    {
        const juce::File help (path + "helpactive.txt");
        help.replaceWithText (help.getFullPathName(), false, false, nullptr);
    }
}

bool _get_path_VEXO_CURRENT_PLUGIN_Presets (juce::String& path, juce::String&)
{
    _get_path_VEXO_CURRENT_PLUGIN (path);
    append_folder (path, "Presets");
    return ensure_folder (path);
}

bool _get_path_VEXO_CURRENT_PLUGIN_Updates (juce::String& path, juce::String&)
{
    _get_path_VEXO_CURRENT_PLUGIN (path);
    append_folder (path, "Updates");
    return ensure_folder (path);
}

void _get_path_VEXO_SHAPES (juce::String& path)
{
    _get_path_VEXO (path);
    append_folder (path, "Shapes");
    ensure_folder (path);
}

void _get_path_VEXO_SHAPES_LFO (juce::String& path)
{
    _get_path_VEXO_SHAPES (path);
    append_folder (path, "LFO");
    ensure_folder (path);
}

void _get_path_VEXO_SHAPES_SEQ (juce::String& path)
{
    _get_path_VEXO_SHAPES (path);
    append_folder (path, "SEQ");
    ensure_folder (path);
}

void _get_path_VEXO_SHAPES_ENV (juce::String& path)
{
    _get_path_VEXO_SHAPES (path);
    append_folder (path, "ENV");
    ensure_folder (path);
}

void _get_path_VEXO_SHAPES_TESSEL (juce::String& path)
{
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (path);
    append_folder (path, "TESSEL");
    ensure_folder (path);
}

void _get_path_VEXO_SHAPES_TESSEL_DEEP_LEARN (juce::String& path)
{
    _get_path_VEXO_CURRENT_PLUGIN (path);
    append_folder (path, "AI Training");
    ensure_folder (path);
}

juce::File KALB_get_desktop_folder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    if (desktop.isDirectory())
        return desktop;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
