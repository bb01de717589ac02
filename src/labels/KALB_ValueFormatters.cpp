/*
 * Turns parameter values into display text, appended to the caller's string. The continuous
 * formatters first map the value to its unit (dB, Hz, seconds, percent) and then write number and
 * unit through KALB_LabelText; the level, pair and multiplier helpers hold the rules that several
 * of them share. The list formatters hand the value to a fixed list, which picks the entry. No
 * state is kept between calls, so they can be called in any order.
 */
#include "labels/KALB_ValueFormatters.h"

#include "labels/KALB_LabelLists.h"
#include "labels/KALB_LabelText.h"

#include <algorithm>
#include <cmath>

using namespace KALB_LabelText;

namespace
{
// The texts below -96 dB collapse to minus infinity; a NaN level (log of a negative or NaN gain)
// fails the comparison and lands there as well instead of reading "nan dB".
void append_level (juce::String& text, float dB)
{
    // A gain of 0 arrives as minus infinity from log10 and takes this branch too; exactly -96
    // still prints as a number.
    if (!(dB >= -96.0f))
    {
        append_word (text, "-inf.");
        return;
    }

    append_number (text, dB, 1);
    append_word (text, " dB");
}

// Two percentages "a-b" of a crossfade position c: the first source, then the second.
void append_pair (juce::String& text, float first, float second)
{
    // The cap matters for the dry/wet caller, whose shares run up to 200: 150 and 50 print as
    // "100.0-50.0".
    append_number (text, std::min (100.0f, first), 1);
    append_word (text, "-");
    append_number (text, std::min (100.0f, second), 1);
}

// Maps x to the factor range * x + 1, so with range 9 an x of 0.5 reads "x5.5" and 1 reads
// "x10.0". Only an exact 0 reads "Off"; the smallest value above it already reads "x1.0".
void append_multiplier (juce::String& text, float x, float range)
{
    if (x == 0.0f)
    {
        append_word (text, "Off");
        return;
    }

    append_word (text, "x");
    append_number (text, juce::jlimit (1.0f, range + 1.0f, range * x + 1.0f), 1);
}
} // namespace

void UNIT_getString_Time_Second_or_MS (juce::String& text, float x)
{
    const float t = x;

    if (t >= 1.0f)
    {
        append_number (text, t, 2);
        append_word (text, " s");
    }
    else if (t > 0.0f && t < 0.005f)
    {
        // Below 5 ms the text shows microsecond steps.
        const float ms = std::round (t * 1000000.0f) * 0.001f;
        append_number (text, ms, 3);
        append_word (text, " ms");
    }
    else
    {
        // Zero and negative times land here as well. Rounding comes first because 0 decimals
        // selects general notation, which would otherwise print a fraction; 0.9996 therefore reads
        // "1000 ms".
        append_number (text, std::round (t * 1000.0f), 0);
        append_word (text, " ms");
    }
}

void UNIT_note_to_string (juce::String& text, int note)
{
    static constexpr const char* names[]
        = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // The remainder of a negative note is negative and would index before the table.
    if (note < 0)
        return;

    text += names[note % 12];
    // Integer division changes the octave at each C: 59 is "B2", 60 is "C3".
    append_integer (text, note / 12 - 2);
}

// Shows the distance from the middle as 0..100 with the side in front: 0.25 gives "L50.0", 1 gives
// "R100.0".
void UNIT_getString_Pan (juce::String& text, float x)
{
    // A dead band of 0.0003 around the middle keeps a knob that is almost centred reading "Center".
    if (std::abs (x - 0.5f) < 0.0003f)
    {
        append_word (text, "Center");
    }
    else if (x < 0.5f)
    {
        append_word (text, "L");
        append_number (text, (0.5f - x) * 200.0f, 1);
    }
    else
    {
        append_word (text, "R");
        append_number (text, (x - 0.5f) * 200.0f, 1);
    }
}

// Dry comes first, wet second: 0.75 gives "50.0-100.0".
void UNIT_getString_Percent_DW (juce::String& text, float x)
{
    if (x == 0.5f)
    {
        append_word (text, "=");
        return;
    }

    // Both levels reach 100 % at the middle: dry falls over the right half, wet rises over the left.
    append_pair (text, (1.0f - x) * 200.0f, x * 200.0f);
}

void UNIT_getString_CrossFade (juce::String& text, float x)
{
    if (x == 0.5f)
    {
        append_word (text, "=");
        return;
    }

    // Unlike the dry/wet text, the two shares add up to 100: 0.25 gives "75.0-25.0".
    append_pair (text, (1.0f - x) * 100.0f, x * 100.0f);
}

void UNIT_getString_CrossFadeSqr (juce::String& text, float x)
{
    if (x == 0.5f)
    {
        append_word (text, "=");
        return;
    }

    // The second share follows the square root of x, so it rises quickly at first: 0.04 gives
    // "80.0-20.0".
    const float c = std::sqrt (x);
    append_pair (text, (1.0f - c) * 100.0f, c * 100.0f);
}

void UNIT_getString_dB (juce::String& text, float x)
{
    append_level (text, 20.0f * std::log10 (x));
}

// Squaring the gain doubles its dB value: 0.5 reads "-12.0 dB" here against "-6.0 dB" in the plain
// version, and "-inf." already starts below about 0.004.
void UNIT_getString_dB_expX (juce::String& text, float x)
{
    append_level (text, 20.0f * std::log10 (x * x));
}

void UNIT_getString_STABLE_FILTER_FREQ (juce::String& text, float x)
{
    // The logarithmic map of the library's cutoff parameter, 20..20480 Hz (20 x 1024^n), in double.
    const double n = x < 0.0f ? 0.0 : std::min (1.0, (double)x);
    const double lowLog = std::log (20.0);
    // Interpolating between the logarithms gives equal ratios for equal steps; n = 0.5 gives 20 *
    // 32 = 640 Hz.
    const double f = std::exp (n * (std::log (20480.0) - lowLog) + lowLog);

    // Keeps rounding in exp from pushing the end values past the limits.
    append_number (text, (float)juce::jlimit (20.0, 20480.0, f), 1);
    append_word (text, "Hz");
}

void UNIT_getString_Mult_100 (juce::String& text, float x)
{
    append_multiplier (text, x, 99.0f);
}

void UNIT_getString_Mult_10 (juce::String& text, float x)
{
    append_multiplier (text, x, 9.0f);
}

// A fourth-power curve from 20 to 10000 Hz, which leaves much of the travel to low frequencies:
// 0.5 gives only about 644 Hz.
void UNIT_getString_MOOGFILTER_FREQ (juce::String& text, float x)
{
    const double xd = x;
    const double square = xd * xd;
    append_number (text, (float)(20.0 + 9980.0 * square * square), 1);
    append_word (text, "Hz");
}

void UNIT_getString_KALB_UNIT_MR_SF_GAIN (juce::String& text, float x)
{
    // The upper half spans 0..+15 dB, the lower half -40..0 dB.
    const float dB = x >= 0.5f ? (x - 0.5f) * 2.0f * 15.0f : (1.0f - 2.0f * x) * -40.0f;
    // Written without the -96 dB collapse, so 0 reads "-40.0 dB". The middle belongs to the upper
    // half, since the lower formula would give a negative zero and print "-0.0 dB".
    append_number (text, dB, 1);
    append_word (text, " dB");
}

void UNIT_getString_KALB_UNIT_KS_ENV_TIME (juce::String& text, float x)
{
    // The range is 0..16 s, so the switch from ms to s falls at x = 0.0625; 0.05 reads "800.0 ms".
    const float t = 16.0f * x;

    if (t < 1.0f)
    {
        append_number (text, t * 1000.0f, 1);
        append_word (text, " ms");
    }
    else
    {
        append_number (text, t, 1);
        append_word (text, " s");
    }
}

void UNIT_getString_KALB_UNIT_KALB_SEED_VC_OSC2_TYPE (juce::String& text, float x)
{
    KALB_LabelLists::seedVcOsc2Waves.append_entry (text, x);
    append_integer (text, 1); // every wave has a single variant
}

// ---------------------------------------------------------------- list formatters

void UNIT_getString_MR_COLORME_VOWELS (juce::String& text, float x)
{
    // With 10 entries there are 9 steps, and x goes to the nearest one: 0.4 * 9 = 3.6 picks entry
    // 4, counted from 0.
    KALB_LabelLists::vowels.append_entry (text, x);
}

void UNIT_getString_MR_COLORME_VOWELS_N_SET (juce::String& text, float x)
{
    KALB_LabelLists::vowelSets.append_entry (text, x);
}

void UNIT_getString_MR_COLORME_VOWEL_NUM (juce::String& text, float x)
{
    KALB_LabelLists::vowelNumbers.append_entry (text, x);
}

void UNIT_getString_KALB_UNIT_MR_MOOGLPF_MODE (juce::String& text, float x)
{
    KALB_LabelLists::moogLpfModes.append_entry (text, x);
}

void UNIT_getString_VOCAL_FREEZE_MODE (juce::String& text, float x)
{
    KALB_LabelLists::vocalFreezeModes.append_entry (text, x);
}

void UNIT_getString_KALB_UNIT_MR_SF_SYNTH_MODE (juce::String& text, float x)
{
    KALB_LabelLists::sfSynthModes.append_entry (text, x);
}

void UNIT_getString_KALB_UNIT_KALB_FILTER_TYPE (juce::String& text, float x)
{
    KALB_LabelLists::filterTypes.append_entry (text, x);
}

void UNIT_getString_KALB_UNIT_KALB_FILTER_TYPE_s (juce::String& text, float x)
{
    // Long and short lists both hold 15 entries, so the same x picks the same position; a type
    // added to one must be added to the other.
    KALB_LabelLists::filterTypesShort.append_entry (text, x);
}

void UNIT_getString_KALB_UNIT_KALB_OSTREL2_TYPE (juce::String& text, float x)
{
    KALB_LabelLists::ostrel2Types.append_entry (text, x);
}

void UNIT_getString_KALB_UNIT_KALB_OSTREL2_TYPE_s (juce::String& text, float x)
{
    KALB_LabelLists::ostrel2TypesShort.append_entry (text, x);
}

void UNIT_getString_KALB_UNIT_KALB_SEED_FX_TYPE (juce::String& text, float x)
{
    // The list length sets the step width, here 1/52, so adding an entry changes which text an
    // unchanged x shows.
    KALB_LabelLists::seedFxTypes.append_entry (text, x);
}

void UNIT_getString_KALB_UNIT_KALB_SEED_VC_O_WS_TYPE (juce::String& text, float x)
{
    KALB_LabelLists::seedVcWsTypes.append_entry (text, x);
}

void UNIT_getString_KALB_UNIT_MIDI_FX_COLOR (juce::String& text, float x)
{
    KALB_LabelLists::midiFxColours.append_entry (text, x);
}

void UNIT_getString_16TH_OFFSET (juce::String& text, float x)
{
    // With 17 entries the middle, 0.5, picks entry 8, which has eight entries on either side.
    KALB_LabelLists::sixteenthOffsets.append_entry (text, x);
}

void UNIT_getString_RINGMOD_OSYNC_DIV (juce::String& text, float x)
{
    KALB_LabelLists::ringmodSyncDividers.append_entry (text, x);
}

void UNIT_getString_VISUALIZER_MODE (juce::String& text, float x)
{
    KALB_LabelLists::visualizerModes.append_entry (text, x);
}

void UNIT_getString_PAN_LAW (juce::String& text, float x)
{
    KALB_LabelLists::panLaws.append_entry (text, x);
}

void UNIT_getString_RATE_BAR_X_16 (juce::String& text, float x)
{
    KALB_LabelLists::rateBarsX16.append_entry (text, x);
}

void UNIT_getString_LOOP_DELAY_MODE (juce::String& text, float x)
{
    // Four entries put the switching points near 1/6, 1/2 and 5/6, so the first and last get half
    // the width of the inner ones.
    KALB_LabelLists::loopDelayModes.append_entry (text, x);
}
