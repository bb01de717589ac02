#include "engine/chain/PresetLocks.h"

#include "files/SafeFileIO.h"
#include "files/DataFolders.h"

#include <climits>

namespace
{
// Groups each lock set protects, as bits over the group number: set 0 holds the groups 0, 3, 4
// and 6, set 1 the groups 1, 3, 5 and 6, set 2 the groups 2, 4, 5 and 6.
constexpr int kLockSetMasks[3] = { 0x59, 0x6A, 0x74 };

// The text is one character per flag; a few bytes per character cover any UTF-8 text.
constexpr int kUserLockReadBytes = kUserLockFlags * 4;
} // namespace

bool KALB_lock_set_protects (int mode, int group)
{
    if (mode < 0 || mode > 2 || group < 0 || group > 6)
        return false;
    return ((kLockSetMasks[mode] >> group) & 1) != 0;
}

int KALB_preset_element_number (const juce::String& name)
{
    const auto digits = name.removeCharacters ("PR");
    auto p = digits.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    long long value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10 + (int) (p.getAndAdvance() - '0');
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return (int) (negative ? -value : value);
}

void _VEXO_get_all_lock_user (bool flags[kUserLockFlags])
{
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    const juce::File file (folder + "userlock.txt");

    if (! file.existsAsFile())
    {
        for (int i = 0; i < kUserLockFlags; ++i)
            flags[i] = true;
        // A file that cannot be written whole is not left behind: an empty or cut one would read
        // as unlocked flags.
        if (! file.exists())
            PresetText_replace_file (file, juce::String::repeatedString ("1", kUserLockFlags));
        return;
    }

    for (int i = 0; i < kUserLockFlags; ++i)
        flags[i] = false;
    juce::MemoryBlock text;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return; // unreadable: no flag set
        in.readIntoMemoryBlock (text, kUserLockReadBytes);
    }

    const auto* bytes = static_cast<const unsigned char*> (text.getData());
    size_t start = 0;
    if (text.getSize() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        start = 3; // a byte-order mark is not a character of the text
    int index = -1;
    for (size_t i = start; i < text.getSize(); ++i)
    {
        if ((bytes[i] & 0xC0) == 0x80)
            continue; // inside a character
        if (++index >= kUserLockFlags)
            break;
        flags[index] = bytes[i] == '1';
    }
}
