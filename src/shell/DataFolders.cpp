/*
 * Builds the paths of the product's data folders and creates those that are missing. Each path
 * function overwrites its argument, asking its parent function first, so folders come into being
 * from the top down. The resulting paths end in a separator, which lets callers append a file name
 * directly.
 */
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

// The name passes through TRANS, so an active translation that contains it changes the folder on
// disk.
void append_folder (juce::String& path, const char* name)
{
    path << TRANS (name) << separator;
}
} // namespace

void _get_path_VEXO (juce::String& path)
{
    path = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
#if JUCE_MAC
    // JUCE gives the user's Library folder on macOS, so the usual subfolder is added by hand.
    path << "/Application Support";
#endif
    path << separator;
    append_folder (path, "VEXO Audio");
    ensure_folder (path);
}

namespace
{
using PathFunction = void (*) (juce::String&);

/// The folder `name` inside the folder that `parent` gives; returns whether it already existed.
bool get_child_folder (juce::String& path, PathFunction parent, const char* name)
{
    // The parent must run first: it replaces the whole of `path`, which the name is then appended
    // to.
    parent (path);
    append_folder (path, name);
    return ensure_folder (path);
}
} // namespace

void _get_path_VEXO_CURRENT_PLUGIN (juce::String& path)
{
    get_child_folder (path, _get_path_VEXO, "VEXO Ostrel 15");
}

void _get_path_VEXO_CURRENT_PLUGIN_Preferences (juce::String& path)
{
    // The help file is written only when the folder was not there before, so deleting it later is
    // lasting while the folder remains. Its content is its own full path.
    if (! get_child_folder (path, _get_path_VEXO_CURRENT_PLUGIN, "Preferences"))
    {
        const juce::File help (path + "helpactive.txt");
        help.replaceWithText (help.getFullPathName(), false, false, nullptr);
    }
}

// Tells whether the folder existed before this call, which also creates it, so a second call
// normally returns true. The processor's constructor picks between all factory presets and just
// INIT by the first answer.
bool _get_path_VEXO_CURRENT_PLUGIN_Presets (juce::String& path, juce::String&)
{
    return get_child_folder (path, _get_path_VEXO_CURRENT_PLUGIN, "Presets");
}

bool _get_path_VEXO_CURRENT_PLUGIN_Updates (juce::String& path, juce::String&)
{
    return get_child_folder (path, _get_path_VEXO_CURRENT_PLUGIN, "Updates");
}

void _get_path_VEXO_SHAPES (juce::String& path) { get_child_folder (path, _get_path_VEXO, "Shapes"); }
void _get_path_VEXO_SHAPES_LFO (juce::String& path) { get_child_folder (path, _get_path_VEXO_SHAPES, "LFO"); }
void _get_path_VEXO_SHAPES_SEQ (juce::String& path) { get_child_folder (path, _get_path_VEXO_SHAPES, "SEQ"); }
void _get_path_VEXO_SHAPES_ENV (juce::String& path) { get_child_folder (path, _get_path_VEXO_SHAPES, "ENV"); }

void _get_path_VEXO_SHAPES_TESSEL (juce::String& path)
{
    // Lies below Preferences, not Shapes, so asking for it can also create Preferences and its
    // help file.
    get_child_folder (path, _get_path_VEXO_CURRENT_PLUGIN_Preferences, "TESSEL");
}

void _get_path_VEXO_SHAPES_TESSEL_DEEP_LEARN (juce::String& path)
{
    get_child_folder (path, _get_path_VEXO_CURRENT_PLUGIN, "AI Training");
}

// Unlike the path functions above, this creates nothing; without a desktop folder it falls back to
// the home folder.
juce::File KALB_get_desktop_folder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    if (desktop.isDirectory())
        return desktop;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
