/*
 * Replaces the name and tag that a preset file carries after its last ":END" and keeps the bytes
 * up to there. PresetFile_retail builds the new text in memory and PresetFile_rewrite_tail puts it
 * on disk. PresetFile_read_tag goes through parsePresetMetadata instead.
 */
#include "gui/presets/PresetFileRewrite.h"

#include "engine/chain/PresetText.h"
#include "gui/presets/PresetCacheManager.h"

namespace preset_file_rewrite
{
/// Offset of the last ":END" in `data`, or -1.
juce::int64 last_end_marker (const char* data, size_t size)
{
    // The decrement runs before the first comparison: with 10 bytes i starts at 7 and offset 6 is
    // compared first; under four bytes nothing is compared.
    for (size_t i = size >= 4 ? size - 3 : 0; i-- > 0;)
        if (data[i] == ':' && data[i + 1] == 'E' && data[i + 2] == 'N' && data[i + 3] == 'D')
            return (juce::int64) i;
    return -1;
}
} // namespace preset_file_rewrite

bool PresetFile_retail (const juce::File& file, const juce::String& name, const juce::String& tag,
                        juce::MemoryBlock& out)
{
    juce::MemoryBlock text;
    if (PresetText_read_file (file.getFullPathName().toRawUTF8(), text) != PRESET_TEXT_OK)
        return false;
    const auto* data = static_cast<const char*> (text.getData());
    const auto end = preset_file_rewrite::last_end_marker (data, text.getSize());
    if (end < 0)
        return false;
    juce::MemoryBlock result (data, (size_t) end + 4);
    const auto tail = name + "(" + tag + ")";
    result.append (tail.toRawUTF8(), tail.getNumBytesAsUTF8());
    out.swapWith (result);
    return true;
}

bool PresetFile_rewrite_tail (const juce::File& file, const juce::String& name, const juce::String& tag)
{
    juce::MemoryBlock text;
    if (! PresetFile_retail (file, name, tag, text))
        return false;
    return PresetText_replace_file (file, text.getData(), text.getSize());
}

juce::String PresetFile_read_tag (const juce::File& file)
{
    // A file without a tag yields "F00", the default parsePresetMetadata starts from.
    return parsePresetMetadata (file).rank;
}
