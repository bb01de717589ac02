// The value formatters: their documented texts, the ends of their ranges and their rounding edges.

#include "LabelTestSupport.h"

#include "labels/KALB_ValueFormatters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using label_test::format;
using label_test::Formatter;

// Each row calls one formatter directly, with no kind code in between, and compares the whole
// text, unit and decimals included. Rows sit at the ends of a range and on both sides of a change
// of form, because a shifted limit or a changed rounding shows there first. A new formatter branch
// needs a row on each side of its limit.
struct FormatterCase
{
    // Used only in the failure message. Several rows share a name, so the message prints x as well
    // to tell them apart.
    const char* name;
    // Called with an empty result in mind: the append behaviour has its own test further down, so
    // these rows look at the text alone.
    Formatter formatter;
    float x;
    // The paired texts differ in how x is split. At 0.25 the dry/wet form keeps the first side at
    // 100 and shows 2 x 0.25 = 50 for the second, the crossfade shows 75 and 25, and the sqr form
    // takes the root, 0.5, and shows 50 and 50. The "=" belongs to x = 0.5 itself, before any
    // root: from the root of 0.5 the sqr form would show about 29.3 and 70.7.
    const char* expected; // UTF-8
};

// Shared by the text table and by the test that feeds each formatter awkward values. Since a NaN
// fails every ordered comparison, a range check of the form x < limit does not catch it, so it
// needs rows of its own.
const float nan = std::numeric_limits<float>::quiet_NaN();

// The time rows fix that the form is chosen from the unrounded value. 0.0049999 s is 4.9999 ms,
// still below 5 ms, so it keeps three decimals and shows 5.000 ms, while 0.005 s shows 5 ms. In
// the same way 0.9996 s stays in ms and shows 1000 ms. For the multipliers "Off" belongs to zero
// alone: 1e-7 already shows x1.0 from 1 + 99x, and -1 is held at x1.0 too.
TEST (ValueFormatters, GiveTheirDocumentedTexts)
{
    // clang-format off
    const FormatterCase cases[] = {
        // time in seconds: whole ms, microsecond steps below 5 ms, seconds from 1 s
        { "time", UNIT_getString_Time_Second_or_MS, 0.0f, "0 ms" },
        { "time", UNIT_getString_Time_Second_or_MS, 0.003f, "3.000 ms" },
        { "time", UNIT_getString_Time_Second_or_MS, 0.004f, "4.000 ms" },
        { "time", UNIT_getString_Time_Second_or_MS, 0.0012345f, "1.235 ms" },
        { "time", UNIT_getString_Time_Second_or_MS, 0.0049999f, "5.000 ms" },
        { "time", UNIT_getString_Time_Second_or_MS, 0.005f, "5 ms" },
        { "time", UNIT_getString_Time_Second_or_MS, 0.25f, "250 ms" },
        { "time", UNIT_getString_Time_Second_or_MS, 0.9996f, "1000 ms" }, // rounds up just below 1 s
        { "time", UNIT_getString_Time_Second_or_MS, 1.0f, "1.00 s" },
        { "time", UNIT_getString_Time_Second_or_MS, 8.0f, "8.00 s" },

        { "pan", UNIT_getString_Pan, 0.5f, "Center" },
        { "pan", UNIT_getString_Pan, 0.5002f, "Center" },
        { "pan", UNIT_getString_Pan, 0.4998f, "Center" },
        { "pan", UNIT_getString_Pan, 0.25f, "L50.0" },
        { "pan", UNIT_getString_Pan, 0.75f, "R50.0" },
        { "pan", UNIT_getString_Pan, 0.0f, "L100.0" },
        { "pan", UNIT_getString_Pan, 1.0f, "R100.0" },

        { "dry/wet", UNIT_getString_Percent_DW, 0.5f, "=" },
        { "dry/wet", UNIT_getString_Percent_DW, 0.5000001f, "100.0-100.0" },
        { "dry/wet", UNIT_getString_Percent_DW, 0.25f, "100.0-50.0" },
        { "dry/wet", UNIT_getString_Percent_DW, 0.75f, "50.0-100.0" },
        { "dry/wet", UNIT_getString_Percent_DW, 0.0f, "100.0-0.0" },
        { "dry/wet", UNIT_getString_Percent_DW, 1.0f, "0.0-100.0" },

        { "crossfade", UNIT_getString_CrossFade, 0.5f, "=" },
        { "crossfade", UNIT_getString_CrossFade, 0.5000001f, "50.0-50.0" },
        { "crossfade", UNIT_getString_CrossFade, 0.25f, "75.0-25.0" },
        { "crossfade", UNIT_getString_CrossFade, 0.0f, "100.0-0.0" },
        { "crossfade", UNIT_getString_CrossFade, 1.0f, "0.0-100.0" },
        { "crossfade sqr", UNIT_getString_CrossFadeSqr, 0.5f, "=" },
        { "crossfade sqr", UNIT_getString_CrossFadeSqr, 0.25f, "50.0-50.0" },
        { "crossfade sqr", UNIT_getString_CrossFadeSqr, 1.0f, "0.0-100.0" },

        { "dB", UNIT_getString_dB, 0.0f, "-inf." },
        { "dB", UNIT_getString_dB, 1.0f, "0.0 dB" },
        { "dB", UNIT_getString_dB, 0.5f, "-6.0 dB" },
        { "dB", UNIT_getString_dB, 2.0f, "6.0 dB" },
        { "dB", UNIT_getString_dB, 1e-5f, "-inf." },   // -100 dB
        { "dB", UNIT_getString_dB, -0.5f, "-inf." },   // a negative gain has no level
        { "dB", UNIT_getString_dB, nan, "-inf." },
        { "dB exp", UNIT_getString_dB_expX, 0.5f, "-12.0 dB" },
        { "dB exp", UNIT_getString_dB_expX, 1.0f, "0.0 dB" },
        { "dB exp", UNIT_getString_dB_expX, 0.0f, "-inf." },
        { "dB exp", UNIT_getString_dB_expX, -0.5f, "-12.0 dB" }, // its square is a real level
        { "dB exp", UNIT_getString_dB_expX, nan, "-inf." },

        { "stable freq", UNIT_getString_STABLE_FILTER_FREQ, 0.0f, "20.0Hz" },
        { "stable freq", UNIT_getString_STABLE_FILTER_FREQ, 0.5f, "640.0Hz" },
        { "stable freq", UNIT_getString_STABLE_FILTER_FREQ, 0.1f, "40.0Hz" },  // 20 x 1024^0.1 = 40
        { "stable freq", UNIT_getString_STABLE_FILTER_FREQ, 1.0f, "20480.0Hz" },
        { "stable freq", UNIT_getString_STABLE_FILTER_FREQ, -3.0f, "20.0Hz" },
        { "stable freq", UNIT_getString_STABLE_FILTER_FREQ, 7.0f, "20480.0Hz" },

        { "mult 100", UNIT_getString_Mult_100, 0.0f, "Off" },
        { "mult 100", UNIT_getString_Mult_100, 1e-7f, "x1.0" },
        { "mult 100", UNIT_getString_Mult_100, 1.0f, "x100.0" },
        { "mult 100", UNIT_getString_Mult_100, 2.0f, "x100.0" },
        { "mult 100", UNIT_getString_Mult_100, -1.0f, "x1.0" },
        { "mult 10", UNIT_getString_Mult_10, 0.0f, "Off" },
        { "mult 10", UNIT_getString_Mult_10, 0.5f, "x5.5" },
        { "mult 10", UNIT_getString_Mult_10, 1.0f, "x10.0" },

        { "moog freq", UNIT_getString_MOOGFILTER_FREQ, 0.0f, "20.0Hz" },
        { "moog freq", UNIT_getString_MOOGFILTER_FREQ, 0.5f, "643.8Hz" },  // 20 + 9980 / 16 = 643.75
        { "moog freq", UNIT_getString_MOOGFILTER_FREQ, 1.0f, "10000.0Hz" },

        { "sf gain", UNIT_getString_KALB_UNIT_MR_SF_GAIN, 0.0f, "-40.0 dB" },
        { "sf gain", UNIT_getString_KALB_UNIT_MR_SF_GAIN, 0.25f, "-20.0 dB" },
        { "sf gain", UNIT_getString_KALB_UNIT_MR_SF_GAIN, 0.5f, "0.0 dB" },
        { "sf gain", UNIT_getString_KALB_UNIT_MR_SF_GAIN, 0.75f, "7.5 dB" },
        { "sf gain", UNIT_getString_KALB_UNIT_MR_SF_GAIN, 1.0f, "15.0 dB" },

        { "env time", UNIT_getString_KALB_UNIT_KS_ENV_TIME, 0.0f, "0.0 ms" },
        { "env time", UNIT_getString_KALB_UNIT_KS_ENV_TIME, 1.0f / 32.0f, "500.0 ms" },
        { "env time", UNIT_getString_KALB_UNIT_KS_ENV_TIME, 1.0f / 16.0f, "1.0 s" },
        { "env time", UNIT_getString_KALB_UNIT_KS_ENV_TIME, 1.0f, "16.0 s" },

        { "osc2 wave", UNIT_getString_KALB_UNIT_KALB_SEED_VC_OSC2_TYPE, 0.0f, "SIN 1" },
        { "osc2 wave", UNIT_getString_KALB_UNIT_KALB_SEED_VC_OSC2_TYPE, 0.2f, "SAW 1" },
        { "osc2 wave", UNIT_getString_KALB_UNIT_KALB_SEED_VC_OSC2_TYPE, 0.4f, "SQU 1" },
        { "osc2 wave", UNIT_getString_KALB_UNIT_KALB_SEED_VC_OSC2_TYPE, 0.6f, "TRI 1" },
        { "osc2 wave", UNIT_getString_KALB_UNIT_KALB_SEED_VC_OSC2_TYPE, 0.8f, "PLS 1" },
        { "osc2 wave", UNIT_getString_KALB_UNIT_KALB_SEED_VC_OSC2_TYPE, 1.0f, "OTH 1" },

        { "seed fx", UNIT_getString_KALB_UNIT_KALB_SEED_FX_TYPE, 0.5f, "WAH MODEL" }, // entry 26 of 53
        { "seed fx", UNIT_getString_KALB_UNIT_KALB_SEED_FX_TYPE, 0.0f, "DIODE" },
        { "seed fx", UNIT_getString_KALB_UNIT_KALB_SEED_FX_TYPE, 1.0f, "FREEZE 2" },

        { "vowels", UNIT_getString_MR_COLORME_VOWELS, 1.0f / 9.0f, "\xC3\xA9" },  // é
        { "vowels", UNIT_getString_MR_COLORME_VOWELS, 2.0f / 9.0f, "\xC3\xA8" },  // è
        { "vowels", UNIT_getString_MR_COLORME_VOWELS, 6.0f / 9.0f, "\xC5\x93" },  // œ
        { "vowels", UNIT_getString_MR_COLORME_VOWELS, 1.0f, "o" },
        { "synth mode", UNIT_getString_KALB_UNIT_MR_SF_SYNTH_MODE, 0.0f, "OFF" },
        { "synth mode", UNIT_getString_KALB_UNIT_MR_SF_SYNTH_MODE, 1.0f, "15" },
        { "16th offset", UNIT_getString_16TH_OFFSET, 0.5f, "NO SHIFT" },
        { "16th offset", UNIT_getString_16TH_OFFSET, 0.0f, "-8 16th" },
        { "16th offset", UNIT_getString_16TH_OFFSET, 1.0f, "+8 16th" },
        { "rate bar x16", UNIT_getString_RATE_BAR_X_16, 0.0f, "64 Bars" },
        { "rate bar x16", UNIT_getString_RATE_BAR_X_16, 4.0f / 24.0f, "26 Bars" },
        { "rate bar x16", UNIT_getString_RATE_BAR_X_16, 0.5f, "4 Bars" },
        { "rate bar x16", UNIT_getString_RATE_BAR_X_16, 1.0f, "1 Bar" },
        { "pan law", UNIT_getString_PAN_LAW, 1.0f / 3.0f, "4.5dB" },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (format (c.formatter, c.x), c.expected) << c.name << " at " << c.x;
}

// The limit is inclusive: a level of exactly -96 dB still prints, and the next lower float prints
// as minus infinity. The test searches for such gains instead of naming one, because the float
// that lands on the limit depends on how log10 rounds.
TEST (ValueFormatters, DecibelsAtExactlyMinus96StillShowANumber)
{
    // Find gains around 10^(-96/20) whose single-precision level lands on -96 exactly and just below.
    float x = 1.5848932e-5f;
    // Record that the search met both sides of the limit. Without them the loop could pass having
    // checked nothing.
    bool sawExact = false, sawBelow = false;

    // Tries 129 offsets. Floats near 1.58e-5 lie about 1.8e-12 apart, so steps of 1e-12 skip no
    // float in between, though some gains come up twice.
    for (int i = -64; i <= 64; ++i)
    {
        const float gain = x + (float)i * 1e-12f;
        // Kept in single precision on purpose: computed in double, the level would cross -96 at a
        // different gain and the expectation below would be applied to the wrong one.
        const float level = 20.0f * std::log10 (gain);
        const std::string text = format (UNIT_getString_dB, gain);

        // An exact float comparison is meant here. Level values near -96 are coarser than the gain
        // steps, so several neighbouring gains round to the same level and the search can hit it.
        if (level == -96.0f)
        {
            sawExact = true;
            EXPECT_EQ (text, "-96.0 dB");
        }
        else if (level < -96.0f)
        {
            // Levels above -96 set neither flag and are not checked here; the table above covers
            // ordinary levels.
            sawBelow = true;
            EXPECT_EQ (text, "-inf.");
        }
    }

    // If this fails, the search range missed the limit, which says nothing yet about the
    // formatter's text.
    EXPECT_TRUE (sawExact);
    EXPECT_TRUE (sawBelow);
}

// Notes have their own case type because UNIT_note_to_string takes an integer note number, not a
// float position.
struct NoteCase
{
    int note;
    const char* expected;
};

// The name is the remainder by 12 and the octave is the quotient minus 2. Note 61 is 5 x 12 + 1,
// so C# and 5 - 2 = 3; note 127 is 10 x 12 + 7, so G8. Negative notes give no text at all,
// including -12, whose remainder is 0 and could pass for a C, and the smallest int.
TEST (NoteNames, UseSharpsAndCThreeAtSixty)
{
    const NoteCase cases[] = {
        { 0, "C-2" },
        { 1, "C#-2" },
        { 11, "B-2" },
        { 12, "C-1" },
        { 24, "C0" },
        { 59, "B2" },
        { 60, "C3" },
        { 61, "C#3" },
        { 62, "D3" },
        { 63, "D#3" },
        { 64, "E3" },
        { 65, "F3" },
        { 66, "F#3" },
        { 67, "G3" },
        { 68, "G#3" },
        { 69, "A3" },
        { 70, "A#3" },
        { 71, "B3" },
        { 127, "G8" },
        { -1, "" },
        { -12, "" },
        { std::numeric_limits<int>::min(), "" },
    };

    for (const auto& c : cases)
    {
        // A fresh string for each note, because the call appends and would otherwise carry over
        // the previous names.
        juce::String text;
        UNIT_note_to_string (text, c.note);
        EXPECT_EQ (text.toStdString(), c.expected) << c.note;
    }
}

TEST (NoteNames, AppendAfterACallersPrefix)
{
    juce::String text ("=");
    UNIT_note_to_string (text, 60);
    // A negative note must leave the earlier text alone, neither clearing it nor adding to it.
    UNIT_note_to_string (text, -5);
    EXPECT_EQ (text, "=C3");
}

// Labels are built by appending to a caller's prefix, so a formatter that assigns would wipe it.
// The exact text for awkward values is left open here; what must hold is that the prefix survives
// and something follows it.
TEST (ValueFormatters, AppendWithoutReplacingAndSurviveAnyValue)
{
    const Formatter formatters[] = {
        UNIT_getString_Time_Second_or_MS,
        UNIT_getString_Pan,
        UNIT_getString_Percent_DW,
        UNIT_getString_dB,
        UNIT_getString_STABLE_FILTER_FREQ,
        UNIT_getString_MR_COLORME_VOWELS,
        UNIT_getString_MR_COLORME_VOWELS_N_SET,
        UNIT_getString_KALB_UNIT_MR_MOOGLPF_MODE,
        UNIT_getString_CrossFade,
        UNIT_getString_CrossFadeSqr,
        UNIT_getString_Mult_100,
        UNIT_getString_Mult_10,
        UNIT_getString_MOOGFILTER_FREQ,
        UNIT_getString_KALB_UNIT_MR_SF_GAIN,
        UNIT_getString_KALB_UNIT_MR_SF_SYNTH_MODE,
        UNIT_getString_dB_expX,
        UNIT_getString_KALB_UNIT_KALB_FILTER_TYPE,
        UNIT_getString_KALB_UNIT_KALB_FILTER_TYPE_s,
        UNIT_getString_KALB_UNIT_KALB_OSTREL2_TYPE,
        UNIT_getString_KALB_UNIT_KALB_OSTREL2_TYPE_s,
        UNIT_getString_KALB_UNIT_KS_ENV_TIME,
        UNIT_getString_KALB_UNIT_KALB_SEED_FX_TYPE,
        UNIT_getString_KALB_UNIT_KALB_SEED_VC_OSC2_TYPE,
        UNIT_getString_KALB_UNIT_KALB_SEED_VC_O_WS_TYPE,
        UNIT_getString_KALB_UNIT_MIDI_FX_COLOR,
        UNIT_getString_MR_COLORME_VOWEL_NUM,
        UNIT_getString_16TH_OFFSET,
        UNIT_getString_RINGMOD_OSYNC_DIV,
        UNIT_getString_VISUALIZER_MODE,
        UNIT_getString_VOCAL_FREEZE_MODE,
        UNIT_getString_PAN_LAW,
        UNIT_getString_RATE_BAR_X_16,
        UNIT_getString_LOOP_DELAY_MODE,
    };
    // A formatter added to the list needs this number raised too. The note names are left out
    // because they take an int and may append nothing, which the length check below would reject.
    static_assert (std::size (formatters) == 33, "every formatter but the note names");

    // Both ends and the middle, then values just outside, far outside and not finite, where
    // scaling can overflow or an index could leave its list.
    const float values[] = { 0.0f, 1.0f, 0.5f, -1.0f, 2.0f, 1e30f, -1e30f, nan,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    // Runs by index so that a failure can name the position in the list above, which holds no
    // names.
    for (size_t f = 0; f < std::size (formatters); ++f)
    {
        for (float x : values)
        {
            juce::String text ("prefix:");
            formatters[f](text, x);
            EXPECT_TRUE (text.startsWith ("prefix:")) << "formatter " << f << " at " << x;
            // The prefix is 7 characters long, so more than 7 means at least one was added. The
            // length counts characters, not bytes, so a single accented vowel counts as one.
            EXPECT_GT (text.length(), 7) << "formatter " << f << " at " << x;
        }
    }
}
} // namespace
