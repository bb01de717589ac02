#include "shell/FactoryPresets.h"

#include "engine/chain/PresetText.h"

#include "resources/FactoryPresetBundle.h"
#include "files/DataFolders.h"
#include "shell/KALBAudioProcessor.h"

namespace
{
// A preset name only ever names a file below the Presets folder.
bool stays_inside (const juce::String& name)
{
    return name.isNotEmpty() && ! name.containsChar (':') && PresetText_is_safe_folder_text (name);
}

// The tag "(xyz)" after the name: a three-character tag whose last two are not "00" becomes
// "(x00)" in the whole text. The bundled texts all carry "(A00)" and pass unchanged.
juce::String with_plain_tag (const juce::String& text, const juce::String& name)
{
    const auto tail = text.fromLastOccurrenceOf (":END", false, true);
    const auto tag = tail.fromLastOccurrenceOf ("(", false, true).upToLastOccurrenceOf (")", false, true);
    if (tag.length() != 3 || tag.substring (1).equalsIgnoreCase ("00"))
        return text;
    const auto oldTail = name + "(" + tag + ")";
    return text.replace (oldTail, name + "(" + tag.substring (0, 1) + "00)");
}
} // namespace

juce::String factory_preset_name (const juce::String& text)
{
    const int end = text.lastIndexOfIgnoreCase (":END");
    if (end < 0)
        return {};
    return text.substring (end + 4).upToLastOccurrenceOf ("(", false, true);
}

int write_factory_presets (const juce::File& presetsFolder, const char* const* texts, int count, bool onlyInit)
{
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        if (texts[i] == nullptr)
            continue;
        const juce::String text = juce::String::fromUTF8 (texts[i]);
        const auto name = factory_preset_name (text);
        if (onlyInit && name != "INIT")
            continue;
        if (! stays_inside (name))
            continue;
        if (! presetsFolder.isDirectory() && ! presetsFolder.createDirectory())
            return written;

        if (name.containsChar ('/'))
        {
            const auto folder = presetsFolder.getChildFile (name.upToFirstOccurrenceOf ("/", false, false));
            if (! folder.exists())
                folder.createDirectory();
        }

        const auto target = presetsFolder.getChildFile (name + ".txt");
        if (target.existsAsFile())
            continue;
        // A write that fails leaves no part of a preset behind: the next start tries again.
        if (PresetText_replace_file (target, with_plain_tag (text, name)))
            ++written;
    }
    return written;
}

void KALBAudioProcessor::Create_factory_presets_from_bundle (bool initOnly)
{
    factory_presets_requested = initOnly ? 1 : 0;
    juce::String presets, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (presets, unused);
    write_factory_presets (juce::File (presets), PRESET_BUNDLE_STRINGS, PRESET_BUNDLE_COUNT, initOnly);
}
