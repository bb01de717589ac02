/*
 * Derives a host parameter's step count, display name and identifier from a knob's label data, and
 * settles who deletes the parameter object. A record starts out owning its object; adding the list
 * to the processor clears that flag, and from then on the processor deletes the object while the
 * record merely points to it. The list can therefore be deleted after the handover without
 * touching the parameters, and records that were never added still free theirs.
 */
#include "engine/chain/KALB_HOST_PARAM.h"

#include "modulation/SG_Data.h"

#include <cstring>

namespace
{
// Label codes whose values come in fixed steps, with their number of steps. Every other code
// makes a float parameter.
struct ChoiceCode
{
    int code;
    // -1 is a mark, not a count, and reaches the caller unchanged.
    int count;
};

const ChoiceCode choice_codes[] = {
    { 1, 25 }, { 2, 25 }, { 103, 25 },                  // bar lengths, RATE BAR x16
    { 3, 128 }, { 34, 128 }, { 86, 128 }, { 91, 128 },  // MIDI notes and controllers
    { 5, 10 }, { 23, 10 }, { 81, 10 }, { 98, 10 },      // rate sync, vowel, permutator shift, freeze mode
    { 6, 48 },                                          // port operations
    { 11, 2 }, { 22, 2 }, { 52, 2 }, { 55, 2 },         // on/off kinds
    { 15, 39 }, { 106, 39 }, { 107, 39 }, { 108, 39 },  // ring modulator modes, oscillator types
    { 109, 39 }, { 110, 39 }, { 111, 39 }, { 112, 39 },
    { 17, 17 }, { 93, 17 },                             // wave shaper mode, sixteenth offset
    { 24, 3 }, { 92, 3 }, { 124, 3 },
    { 25, 11 },
    { 48, 9 }, { 63, 9 }, { 97, 9 },
    { 50, 38 },                                         // Flux scales
    { 51, -1 },                                         // multi-button: counted per knob
    { 53, 7 }, { 89, 7 },
    { 54, 34 },
    { 56, 30 },
    { 61, 16 }, { 62, 16 }, { 68, 16 }, { 87, 16 },
    { 70, 100 },
    { 71, 4 }, { 96, 4 }, { 101, 4 }, { 104, 4 }, { 122, 4 },
    { 72, 6 }, { 77, 6 }, { 84, 6 }, { 121, 6 },
    { 73, 24 },                                         // permutations of 4
    { 74, 120 },                                        // of 5
    { 75, 720 },                                        // of 6
    { 76, 15 },
    { 82, 5 }, { 125, 5 },
    { 83, 53 },
    { 85, 18 },
    { 88, 601 },
    { 90, 8 }, { 95, 8 },
    { 100, 1024 },
    { 105, 1 },
    { 115, 49 },
    { 117, 54 },
};

// Option tags are ASCII words, so bytes are compared with ASCII case folding only.
char ascii_lower (char c)
{
    return (c >= 'A' && c <= 'Z') ? (char) (c - 'A' + 'a') : c;
}

bool starts_with_ignoring_case (const char* text, const char* word)
{
    // The text's end is tested first, so a text shorter than the word fails without a read past
    // its NUL.
    for (; *word != 0; ++text, ++word)
        if (*text == 0 || ascii_lower (*text) != ascii_lower (*word))
            return false;
    return true;
}
} // namespace

KALB_HOST_PARAM::~KALB_HOST_PARAM()
{
    // After the handover the processor deletes the object; deleting it here as well would free it
    // twice.
    if (owns_parameter)
    {
        delete choice_parameter;
        delete float_parameter;
    }
}

juce::RangedAudioParameter* KALB_HOST_PARAM::get_parameter() const
{
    if (choice_parameter != nullptr)
        return choice_parameter;
    return float_parameter;
}

juce::RangedAudioParameter* KALB_HOST_PARAM::release_parameter()
{
    // Both pointers stay set, so the record can still reach the object; just the duty to delete it
    // goes.
    owns_parameter = false;
    return get_parameter();
}

int KALB_HOST_PARAM_choice_count_for_code (int labelCode)
{
    if (labelCode >= 10000)
        return 0;
    for (const auto& row : choice_codes)
        if (row.code == labelCode)
            return row.count;
    return 0;
}

juce::String KALB_HOST_PARAM_name_from_label (const char* finalLabel, int maximumBytes)
{
    if (finalLabel == nullptr)
        return {};
    int length = 0;
    // The limit is tested before the byte is read, so a label that fills its buffer without a NUL
    // is not overrun.
    while ((maximumBytes < 0 || length < maximumBytes) && finalLabel[length] != 0)
        ++length;
    juce::String text = juce::String::fromUTF8 (finalLabel, length);
    if (text.startsWithChar ('+'))
        text = text.trimCharactersAtStart ("+");
    else if (text.startsWithChar ('*'))
        text = text.trimCharactersAtStart ("*");

    juce::String name;
    const int tag = text.indexOfIgnoreCase (":NAME_");
    if (tag >= 0)
    {
        // 6 is the length of ":NAME_". Without a closing ":" the name runs to the end of the text.
        name = text.substring (tag + 6);
        name = name.upToFirstOccurrenceOf (":", false, false);
    }
    else
    {
        // "+LFO;-rate;X:HASFOL:" arrives here without its "+", is cut to "LFO;-rate;X", turns into
        // "LFO rate X" and ends as "Lfo Rate X".
        name = text.upToFirstOccurrenceOf (":", false, false);
        name = name.replaceFirstOccurrenceOf (";-", " ");
        name = name.replace (";", " ");
    }

    // One pass only halves a run (four blanks become two), so it repeats until single blanks
    // remain. Otherwise the split would yield empty words and the join would put the extra blanks
    // back.
    while (name.contains ("  "))
        name = name.replace ("  ", " ");

    juce::StringArray words;
    words.addTokens (name, " ", "");
    for (auto& word : words)
        word = word.substring (0, 1).toUpperCase() + word.substring (1).toLowerCase();
    return words.joinIntoString (" ");
}

juce::String KALB_HOST_PARAM_identifier (int hostIndex)
{
    return "p" + juce::String (hostIndex);
}

int32_t& KALB_HOST_PARAM_position_of (SG_DATA& data)
{
    return data.feed_a[1];
}

void KALB_HOST_PARAM_add_to_processor (juce::AudioProcessor& processor, std::vector<KALB_HOST_PARAM*>& list)
{
    // Testing the ownership flag makes a second call add nothing.
    for (auto* record : list)
        if (record != nullptr && record->owns_parameter && record->get_parameter() != nullptr)
            processor.addParameter (record->release_parameter());
}

void KALB_HOST_PARAM_delete_list (std::vector<KALB_HOST_PARAM*>*& list)
{
    if (list == nullptr)
        return;
    for (auto* record : *list)
        delete record;
    delete list;
    list = nullptr;
}

const char* KALB_HOST_PARAM_find_tag (const char* text, int size, const char* tag)
{
    if (text == nullptr || tag == nullptr)
        return nullptr;
    const int tagLength = (int) std::strlen (tag);
    int length = 0;
    while (length < size && text[length] != 0)
        ++length;
    // The tag must fit in what is left: with the 9 bytes "A:HASFOL:" and the 8-byte tag
    // ":HASFOL:", just i = 0 and 1 are tried, and 1 matches.
    for (int i = 0; i + tagLength <= length; ++i)
        if (starts_with_ignoring_case (text + i, tag))
            return text + i;
    return nullptr;
}
