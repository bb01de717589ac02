#include "files/DataFolders.h"

#include "files/SafeFileIO.h"

#include <cstring>
#include <filesystem>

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

namespace
{
using PathFunction = void (*) (juce::String&);

/// The folder `name` inside the folder that `parent` gives; returns whether it already existed.
bool get_child_folder (juce::String& path, PathFunction parent, const char* name)
{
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
    if (! get_child_folder (path, _get_path_VEXO_CURRENT_PLUGIN, "Preferences"))
    {
        const juce::File help (path + "helpactive.txt");
        PresetText_replace_file (help, help.getFullPathName());
    }
}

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
    get_child_folder (path, _get_path_VEXO_CURRENT_PLUGIN_Preferences, "TESSEL");
}

void _get_path_VEXO_SHAPES_TESSEL_DEEP_LEARN (juce::String& path)
{
    get_child_folder (path, _get_path_VEXO_CURRENT_PLUGIN, "AI Training");
}

juce::File KALB_get_desktop_folder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    if (desktop.isDirectory())
        return desktop;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

namespace
{
/// `file` with every link of its existing part resolved and the missing rest appended as written;
/// empty when the file system cannot say.
std::filesystem::path resolved_path (const juce::File& file)
{
    std::error_code error;
    auto path = std::filesystem::weakly_canonical (std::filesystem::path (file.getFullPathName().toStdString()), error);
    return error ? std::filesystem::path() : path;
}

/// Whether `path` lies below `folder`, compared part by part.
bool lies_below (const std::filesystem::path& path, const std::filesystem::path& folder)
{
    if (path.empty() || folder.empty())
        return false;
    auto part = path.begin();
    for (const auto& folderPart : folder)
    {
        if (part == path.end() || *part != folderPart)
            return false;
        ++part;
    }
    return part != path.end();
}
} // namespace

bool KALB_is_preset_save_path (const char* path)
{
    // A path that does not fit would be cut, and a cut path names another file.
    if (path == nullptr || ::strnlen (path, kPresetSavePathBytes) >= kPresetSavePathBytes)
        return false;
    const auto text = juce::String::fromUTF8 (path);
    // A relative path would resolve against whatever folder the host runs in.
    if (text.isEmpty() || ! juce::File::isAbsolutePath (text) || text.startsWithChar ('~'))
        return false;
    const juce::File target (text);
    const auto resolved = resolved_path (target);

    juce::String presets, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (presets, unused);
    if (lies_below (resolved, resolved_path (juce::File (presets))))
        return true;
    return target.hasFileExtension (".txt") && resolved.has_parent_path()
           && resolved.parent_path() == resolved_path (KALB_get_desktop_folder());
}
