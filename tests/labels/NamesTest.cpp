// The names of the value kinds and of the unit types, and how translation reaches the texts.

#include "LabelTestSupport.h"

#include "labels/KALB_ValueFormatters.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

namespace
{
// Starts from an empty string because the function under test appends, so the result is the kind's
// name alone.
std::string kindName (int kind)
{
    juce::String text;
    UNIT_getString_UNIT (text, kind);
    return text.toStdString();
}

// Appends to an empty string as well; a type outside 0..91 therefore comes back as an empty name.
std::string unitName (int type)
{
    juce::String text;
    _GET_FX_NAME (text, type);
    return text.toStdString();
}

TEST (ValueKindNames, NameTheKinds)
{
    // A sample of exact names, first and last kind included; the next test covers all the others
    // for being present and distinct.
    const std::pair<int, const char*> cases[] = {
        { 0, "Second (0 - 8 sec)" },
        { 1, "Bar (1/128 to 4 Bars)" },
        { 2, "Bar (1/128 to 4 Bars)" },
        { 3, "Note" },
        { 6, "Other Proc" },
        { 7, "Generic Percent (0% to 100%)" },
        { 26, "MR FL" },
        { 40, "MR RATIO INV" },
        { 50, "Scales & Modes" },
        { 56, "LovPassFilter Matrix" },
        { 99, "VOLUME FINE -3dB/+3dB" },
        { 101, "Pan Law: 3,4.5,pow,lin" },
        { 116, "LOW END 40-5000Hz" },
        { 126, "BRELLO GAIN 17.5" },
    };

    for (const auto& [kind, expected] : cases)
        EXPECT_EQ (kindName (kind), expected) << kind;
}

TEST (ValueKindNames, AreDistinctExceptTheTwoBarKinds)
{
    std::set<std::string> names;

    for (int kind = 0; kind < KALB_VALUE_KIND_COUNT; ++kind)
    {
        const std::string name = kindName (kind);
        EXPECT_FALSE (name.empty()) << kind;

        // Kind 2 shares "Bar (1/128 to 4 Bars)" with kind 1, which is already in the set by then,
        // so kind 2 is only checked for not being empty.
        if (kind != 2)
            EXPECT_TRUE (names.insert (name).second) << kind << " repeats " << name;
    }

    // 127 kinds less the skipped kind 2. A kind added or removed changes this number.
    EXPECT_EQ (names.size(), 126u);
}

TEST (ValueKindNames, OtherCodesGiveADash)
{
    // 127 is the first code after the last kind. 10105 is a library parameter code, type 61 index
    // 5: it has a value text through UNIT_get_LABEL but no kind name.
    for (int code : { -1, 127, 9999, 10105, std::numeric_limits<int>::min() })
    {
        // The "x" shows that the dash is appended and does not replace what the caller already
        // had.
        juce::String text ("x");
        UNIT_getString_UNIT (text, code);
        EXPECT_EQ (text, "x-") << code;
    }
}

// The position in the list is the type number: 0 to 20 are named, 21 to 59 show "--", and 60 to 91
// are the library units. An entry inserted in the middle shifts all later ones, and the
// static_assert stops the build if the total is no longer 92.
TEST (UnitTypeNames, NameAllNinetyTwoTypes)
{
    // clang-format off
    const char* expected[] = {
        "Delay", "Filter", "Distortion", "Flanger/Chorus", "Phaser", "Reverb", "Volume", "Ring/Amp Mod",
        "Bit/Samplerate", "Live Control", "DodaRizi", "Flux", "Noise Bleach", "ZOR2", "Permutator", "Ostrel 2",
        "Vevodave", "ZIRO ZA", "ZERI RI", "MIDI FX", "VISUALS",
        "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", "--",
        "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", "--",
        "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", "--",
        "QMR Color Me", "QMR Compex", "QMR Delay", "QMR Diode Clipper", "QMR Dist 3", "QMR Dist APF",
        "QMR Disto 2X", "QMR Disto PWM", "QMR Disto PWM 2", "QMR Disto Simple", "QMR Dist Tone", "QMR Flancho",
        "QMR Freeverb", "QMR Frequency Shifter", "QMR Harmonic Tremolo", "QMR Hyper Comb", "QMR Moog LPF",
        "QMR Noise Bleach", "QMR Noise Chlorine", "QMR Phaser", "QMR Phaser 2", "QMR Pitch Shifter",
        "QMR Zavod Ezud", "QMR Speaker Emulator", "QMR Squeezer", "QMR Tremolo", "QMR Wah", "QMR Wah 2",
        "QMR Rorevizov", "QMR Spectral Freeze", "QMR Velvet Freeze", "QMR Freeze Machine",
    };
    // clang-format on
    static_assert (std::size (expected) == 92, "types 0..91");

    for (int type = 0; type < 92; ++type)
        EXPECT_EQ (unitName (type), expected[type]) << type;

    // Spot checks the neighbouring code relies on.
    EXPECT_EQ (unitName (15), "Ostrel 2");
    // 21 and 59 are the two ends of the range without names, so a shift by one at either border
    // shows here.
    EXPECT_EQ (unitName (21), "--");
    EXPECT_EQ (unitName (40), "--");
    EXPECT_EQ (unitName (59), "--");
    EXPECT_EQ (unitName (61), "QMR Compex");
    EXPECT_EQ (unitName (91), "QMR Freeze Machine");
}

TEST (UnitTypeNames, OutOfRangeTypesLeaveTheTextAndNamesRepeatWhenAppendedTwice)
{
    // Unlike an unknown value kind, which gets a dash, an unknown type adds nothing. 92 is the
    // first number after the last type.
    for (int type : { -1, 92, 1000, std::numeric_limits<int>::min() })
    {
        juce::String text ("Time:");
        _GET_FX_NAME (text, type);
        EXPECT_EQ (text, "Time:") << type;
    }

    // The second call must add to the first name, so a caller who reuses a string has to clear it
    // first.
    juce::String twice;
    _GET_FX_NAME (twice, 11);
    _GET_FX_NAME (twice, 11);
    EXPECT_EQ (twice, "FluxFlux");
}

TEST (LabelTranslation, FixedWordsAreTranslatedButNumbersNotesVowelsAndDegreesAreNot)
{
    // The mappings are global to JUCE, so this object has to live until the last check; its
    // destructor then removes them for later tests. The entries translated as "never" are traps:
    // if a number, note, vowel or degree sign were looked up, that word would appear in the label.
    const label_test::ScopedTranslation translation (
        juce::String::fromUTF8 ("language: Test\n"
                                "\"Delay\" = \"Verz\xC3\xB6gerung\"\n"
                                "\"Note\" = \"Notiz\"\n"
                                "\" %\" = \" Prozent\"\n"
                                "\"Off\" = \"Aus\"\n"
                                "\"WS \" = \"WF \"\n"
                                "\"4 Bars\" = \"4 Takte\"\n"
                                "\"-\" = \"bis\"\n"
                                "\"-inf.\" = \"-unendl.\"\n"
                                "\"50.0\" = \"never\"\n"
                                "\"C3\" = \"never\"\n"
                                "\"\xC3\xA9\" = \"never\"\n"
                                "\"\xC2\xB0\" = \"never\"\n"
                                "\"1\" = \"never\"\n"));

    EXPECT_EQ (unitName (0), "Verz\xC3\xB6gerung");
    EXPECT_EQ (kindName (3), "Notiz");
    // 500 is no kind, so this is the translated dash of the fallback.
    EXPECT_EQ (kindName (500), "bis");

    // The key is " %" with its blank, so the unit has to be looked up apart from the number, in
    // exactly this spelling.
    EXPECT_EQ (label_test::longLabel (7, 0.5f), "50.0 Prozent");
    EXPECT_EQ (label_test::longLabel (11, 0.0f), "Aus");
    // Only the "WS " prefix is looked up; the number is added afterwards.
    EXPECT_EQ (label_test::longLabel (17, 0.5f), "WF 8");
    EXPECT_EQ (label_test::longLabel (1, 0.0f), "4 Takte");
    // "-inf." is looked up as one word, so the separate entry for "-" does not touch its minus
    // sign.
    EXPECT_EQ (label_test::longLabel (14, 0.0f), "-unendl.");
    // Three pieces: both numbers stay as they are, even "50.0", which has an entry, and only the
    // dash between them is translated.
    EXPECT_EQ (label_test::longLabel (12, 0.25f), "100.0bis50.0");
    // 60 / 127 is note 60 on the kind's 0..127 note scale, shown as C3.
    EXPECT_EQ (label_test::longLabel (3, 60.0f / 127.0f), "C3");
    EXPECT_EQ (label_test::longLabel (23, 1.0f / 9.0f), "\xC3\xA9");
    EXPECT_EQ (label_test::longLabel (114, 0.0f), "0.0\xC2\xB0");
    // The digit stays although "1" has an entry.
    EXPECT_EQ (label_test::longLabel (84, 0.0f), "SIN 1");
}
} // namespace
