// UNIT_get_LABEL: the text rule of each of the 127 own value kinds, and the hand-off of library
// label codes to the units' descriptors.

#include "labels/KALB_Labels.h"

#include "labels/KALB_LabelLists.h"
#include "labels/KALB_LabelText.h"
#include "labels/KALB_LibraryUnitLabels.h"
#include "labels/KALB_ValueFormatters.h"

#include <cmath>
#include <cstring>

using namespace KALB_LabelText;
namespace lists = KALB_LabelLists;

namespace
{
// Library codes start here, 100 to a unit type, the first being type 60. Codes from 127 to 9999
// belong to neither range and get no text.
constexpr int firstLibraryCode = 10000;

// A number with `decimals` digits, then a fixed unit word (which may be empty).
void append_value (juce::String& text, float v, int decimals, const char* unit)
{
    // A blank between number and unit has to be part of the unit word: kind 14's neighbours pass "
    // dB", while "Hz" and "ms" in kinds 16, 20 and 21 follow the digits directly.
    append_number (text, v, decimals);
    append_word (text, unit);
}

// An integer, then a fixed unit word (which may be empty).
void append_count (juce::String& text, int n, const char* unit = "")
{
    append_integer (text, n);
    append_word (text, unit);
}

// "Off" for step 0, else the step number after an optional prefix word.
void append_off_or_step (juce::String& text, int k, const char* prefix)
{
    // Step 0 is tested before the prefix is written, so kind 17 reads "Off" and not "WS Off"; step
    // 5 reads "WS 5" in the long form and "5" in the short one.
    if (k == 0)
    {
        append_word (text, "Off");
        return;
    }

    append_word (text, prefix);
    append_integer (text, k);
}

// Oscillator variants 1..39 after the wave's prefix word.
void append_oscillator (juce::String& text, const char* prefix, float x)
{
    // The prefix brings its own trailing blank, and the step counts from 0, hence the 1 added
    // below: x = 0 gives "Sin 1" and x = 1 gives "Sin 39".
    append_word (text, prefix);
    append_integer (text, step_index (x, 38) + 1);
}

// The code carries both the unit type and the parameter, so it must be at least firstLibraryCode;
// a smaller one would give negative remainders.
void append_library_label (juce::String& text, int code, float x)
{
    // Code 10215, for example, is 215 past the start: 215 / 100 + 60 is unit type 62, and the
    // remainder is parameter 15.
    const int unitType = (code - firstLibraryCode) / 100 + 60;
    // The remainder runs from 0 to 99, so a unit's parameter 100 would already read as parameter 0
    // of the next type.
    const int paramIndex = (code - firstLibraryCode) % 100;

    // Left uninitialised, which is why the result must be checked before the buffer is read. The
    // strnlen below keeps the read inside the array even if no terminator is found.
    char buffer[KALB_LIBRARY_LABEL_BUFFER_SIZE];

    // A refusal (-1) leaves the buffer unwritten; it is no text then and nothing is appended.
    if (UNIT_get_MR_String_from_Norm (unitType, paramIndex, x, nullptr, buffer) < 0)
        return;

    // Appended in place (an empty string would otherwise take over a new buffer of its own).
    text.appendCharPointer (juce::CharPointer_UTF8 (buffer),
                            juce::CharPointer_UTF8 (buffer + strnlen (buffer, sizeof (buffer))));
}

// The seven kinds whose front-panel text differs from the long one. Returns false for the others.
bool append_short_form (juce::String& text, int kind, float x)
{
    // clang-format off
    switch (kind)
    {
        case 17: append_off_or_step (text, step_index (x, 16), ""); return true;
        case 51: append_off_or_step (text, step_index (x, 16), ""); return true;
        case 53: lists::ringmodSourcesShort.append_entry (text, x); return true;
        case 76: UNIT_getString_KALB_UNIT_KALB_FILTER_TYPE_s (text, x); return true;
        case 77: UNIT_getString_KALB_UNIT_KALB_OSTREL2_TYPE_s (text, x); return true;
        case 91: append_integer (text, step_index (x, 127) + 1); return true;
        case 121: lists::ringmodSourcesNoOffShort.append_entry (text, x); return true;
        // Nothing has been appended at this point, and that must stay so, because the caller goes
        // on to the long form after a false.
        default: return false;
    }
    // clang-format on
}

// Expects a kind already checked by UNIT_get_LABEL and x in 0..1. Step kinds pass the highest step
// to step_index, so step_index (x, 15) + 1 counts from 1 to 16.
void append_long_form (juce::String& text, int kind, float x)
{
    // clang-format off
    switch (kind)
    {
        case 0:
        case 4:
        {
            // 0..8 s on a fourth-power curve, computed in double.
            const double xd = x;
            // Squaring twice gives the fourth power, which leaves much of the control's travel to
            // short times: x = 0.5 gives 0.25, then 0.0625, and so 0.5 s of the 8 s.
            const double square = xd * xd;
            UNIT_getString_Time_Second_or_MS (text, (float) (8.0 * square * square));
            break;
        }
        case 1:
        case 2: lists::bars.append_entry (text, x); break;
        case 3: UNIT_note_to_string (text, step_index (x, 127)); break;
        case 5: lists::rateSync.append_entry (text, x); break;
        case 6: lists::otherProc.append_entry (text, x); break;
        case 7: append_value (text, 100.0f * x, 1, " %"); break;
        // Bipolar kinds scale first and then shift, so the middle of the control reads zero: 200 *
        // 0.5 - 100 = 0.0 %, and x = 0.75 gives 50.0 %.
        case 8: append_value (text, 200.0f * x - 100.0f, 1, " %"); break;
        case 9: append_value (text, 100.0f * x - 50.0f, 1, " %"); break;
        case 10: UNIT_getString_Pan (text, x); break;
        case 11: append_word (text, x < 0.5f ? "Off" : "On"); break;
        case 12: UNIT_getString_Percent_DW (text, x); break;
        // The pitch kinds 13, 45, 46, 49 and 78 multiply the distance from the middle by the whole
        // span: here 24 * (0.75 - 0.5) = 6.00, with no unit word.
        case 13: append_value (text, 24.0f * (x - 0.5f), 2, ""); break;
        case 14: UNIT_getString_dB (text, x); break;
        case 15: lists::ringmodModes.append_entry (text, x); break;
        case 16: append_value (text, 7999.0f * x + 1.0f, 1, "ms"); break; // reads "ms", as the unit shows it
        case 17: append_off_or_step (text, step_index (x, 16), "WS "); break;
        case 18: append_word (text, "Unused"); break;
        case 19: UNIT_getString_STABLE_FILTER_FREQ (text, x); break;
        case 20: append_value (text, 2975.0f * x + 25.0f, 1, "Hz"); break;
        case 21: append_value (text, 4950.0f * x + 50.0f, 1, "ms"); break;
        case 22: append_word (text, x < 0.5f ? "2 Formants" : "3 Formants"); break;
        case 23: UNIT_getString_MR_COLORME_VOWELS (text, x); break;
        case 24: UNIT_getString_MR_COLORME_VOWELS_N_SET (text, x); break;
        case 25: UNIT_getString_KALB_UNIT_MR_MOOGLPF_MODE (text, x); break;

        // 26..40 only name the library's display presets; they have no text of their own.

        case 41: UNIT_getString_CrossFade (text, x); break;
        case 42: UNIT_getString_CrossFadeSqr (text, x); break;
        case 43: UNIT_getString_Mult_100 (text, x); break;
        case 44: UNIT_getString_Mult_10 (text, x); break;
        case 45: append_value (text, 48.0f * (x - 0.5f), 2, ""); break;
        case 46: append_value (text, 72.0f * (x - 0.5f), 2, ""); break;
        case 47: append_value (text, 100.0f * x, 1, " %"); break;
        case 48: lists::bendCircuits.append_entry (text, x); break;
        case 49: append_value (text, 96.0f * (x - 0.5f), 2, ""); break;
        case 50: lists::scales.append_entry (text, x); break;
        case 51: break; // the multi-button's number shows on the panel only
        case 52: append_word (text, step_index (x, 1) == 1 ? "ON" : "OFF"); break;
        case 53: lists::ringmodSources.append_entry (text, x); break;
        case 54: lists::modulationMatrix.append_entry (text, x); break;
        // The text is fixed, whatever x is.
        case 55: append_word (text, "x16"); break;
        case 56: lists::lowPassMatrix.append_entry (text, x); break;
        case 57: lists::fluxTriggers.append_entry (text, x); break;
        case 58: append_value (text, 96.0f * (x - 0.5f), 2, " dB"); break;
        case 59: UNIT_getString_MOOGFILTER_FREQ (text, x); break;
        case 60: append_value (text, 12.0f * x - 6.0f, 1, " dB"); break;
        case 61:
        case 62: append_count (text, step_index (x, 15) + 1); break;
        case 63: append_off_or_step (text, step_index (x, 10), ""); break;
        case 64: append_value (text, 2000.0f * x, 0, " ms"); break;
        case 65: append_value (text, 48.0f * x - 24.0f, 1, " dB"); break;
        case 66: UNIT_getString_KALB_UNIT_MR_SF_GAIN (text, x); break;
        case 67: append_value (text, 18.0f * x, 1, " dB"); break;
        case 68: UNIT_getString_KALB_UNIT_MR_SF_SYNTH_MODE (text, x); break;
        case 69: UNIT_getString_dB_expX (text, x); break;
        case 70: append_count (text, step_index (x, 99) + 1); break;
        // Reads 3 to 6, the same element counts whose orders kinds 72 to 75 number from 0.
        case 71: append_count (text, step_index (x, 3) + 3); break;
        case 72: append_count (text, step_index (x, 5)); break;    // orders of 3 elements: 3! = 6
        case 73: append_count (text, step_index (x, 23)); break;   // 4! = 24
        case 74: append_count (text, step_index (x, 119)); break;  // 5! = 120
        case 75: append_count (text, step_index (x, 719)); break;  // 6! = 720
        case 76: UNIT_getString_KALB_UNIT_KALB_FILTER_TYPE (text, x); break;
        case 77: UNIT_getString_KALB_UNIT_KALB_OSTREL2_TYPE (text, x); break;
        case 78: append_value (text, 2.0f * (x - 0.5f), 2, ""); break;
        case 79: UNIT_getString_KALB_UNIT_KS_ENV_TIME (text, x); break;
        // Zero, negative values and NaN all fail the comparison and read -96.00 dB, which keeps
        // them out of the logarithm; x = 0.5 gives -6.02 dB.
        case 80: append_value (text, x > 0.0f ? 20.0f * std::log10 (x) : -96.0f, 2, " dB"); break;
        case 81: append_count (text, step_index (x, 9)); break;
        case 82: append_count (text, step_index (x, 4)); break;
        case 83: UNIT_getString_KALB_UNIT_KALB_SEED_FX_TYPE (text, x); break;
        case 84: UNIT_getString_KALB_UNIT_KALB_SEED_VC_OSC2_TYPE (text, x); break;
        case 85: UNIT_getString_KALB_UNIT_KALB_SEED_VC_O_WS_TYPE (text, x); break;
        case 86:
        {
            // Controller 0 stands for pitch bend.
            const int k = step_index (x, 127);

            if (k == 0)
                append_word (text, "P.B.");
            else
                append_integer (text, k);

            break;
        }
        case 87: append_count (text, step_index (x, 15) + 1); break;
        // The 601 steps are shifted to lie evenly around zero: step 0 is -300 ms, step 300 is 0 ms
        // and step 600 is 300 ms.
        case 88: append_count (text, step_index (x, 600) - 300, " ms"); break;
        // Powers of two from 1 to 64: step 3 gives 1 << 3 = 8.
        case 89: append_count (text, 1 << step_index (x, 6), " sample"); break;
        case 90: UNIT_getString_KALB_UNIT_MIDI_FX_COLOR (text, x); break;
        case 91: break; // the recorder's buttons show their number on the panel only
        case 92: UNIT_getString_MR_COLORME_VOWEL_NUM (text, x); break;
        case 93: UNIT_getString_16TH_OFFSET (text, x); break;
        case 94: append_value (text, 36.0f * x - 18.0f, 1, " dB"); break;
        case 95: UNIT_getString_RINGMOD_OSYNC_DIV (text, x); break;
        case 96: UNIT_getString_VISUALIZER_MODE (text, x); break;
        case 97: append_count (text, step_index (x, 8) + 1); break;
        case 98: UNIT_getString_VOCAL_FREEZE_MODE (text, x); break;
        case 99: append_value (text, 3.0f * x, 3, " dB"); break; // 0.000 .. 3.000
        case 100:
            append_word (text, "#");
            append_integer (text, step_index (x, 1023));
            break;
        case 101: UNIT_getString_PAN_LAW (text, x); break;
        case 102: append_count (text, step_index (x, 35), "dB"); break;
        case 103: UNIT_getString_RATE_BAR_X_16 (text, x); break;
        case 104: UNIT_getString_LOOP_DELAY_MODE (text, x); break;
        case 105: append_word (text, "N/A"); break;
        case 106: append_oscillator (text, "Sin ", x); break;
        case 107: append_oscillator (text, "Saw ", x); break;
        case 108: append_oscillator (text, "Squ ", x); break;
        case 109: append_oscillator (text, "Dbs ", x); break;
        case 110: append_oscillator (text, "Ebs ", x); break;
        case 111: append_oscillator (text, "Bit ", x); break;
        case 112: append_oscillator (text, "Voc ", x); break;
        // Runs from 0 to 100 ms; x = 0.25 gives 25.00 ms.
        case 113: append_value (text, x * 1000.0f * 0.1f, 2, " ms"); break;
        case 114:
            append_number (text, 360.0f * x, 1);
            append_utf8 (text, "\xC2\xB0"); // the degree sign, untranslated
            break;
        case 115: append_count (text, step_index (x, 48)); break;
        case 116: append_value (text, 390.0f * (x * x) + 10.0f, 1, " Hz"); break; // 10 .. 400 Hz; the square first
        // The lowest count is 2, not 1, and the highest is 53 + 2 = 55.
        case 117: append_count (text, step_index (x, 53) + 2); break;
        case 118: append_value (text, 48.0f * x - 24.0f, 1, " dB"); break;
        // The scale runs downwards: x = 0.25 gives -9.0 dB and x = 1 gives -36.0 dB.
        case 119: append_value (text, -36.0f * x, 1, " dB"); break;
        case 120: append_value (text, 4.0f * (x - 0.5f), 2, " semi"); break;
        case 121: lists::ringmodSourcesNoOff.append_entry (text, x); break;
        case 122: lists::diodeShapes.append_entry (text, x); break;
        case 123:
        {
            // 0..32 s on a fourth-power curve, in single precision.
            const float square = x * x;
            // Same curve shape as kinds 0 and 4 with four times the range: x = 0.5 gives 32 *
            // 0.0625 = 2 s.
            UNIT_getString_Time_Second_or_MS (text, 32.0f * (square * square));
            break;
        }
        case 124: lists::moogVariants.append_entry (text, x); break;
        case 125: lists::oscillatorEffects.append_entry (text, x); break;
        case 126: append_value (text, 17.5f * x, 1, " dB"); break;
        // Kinds 26 to 40 end here and leave the text as it was.
        default: break;
    }
    // clang-format on
}
} // namespace

// Appends to text and never clears it, so the caller decides what stands in front. An unchanged
// text is a normal result: it also comes from a refused library label and from the long forms of
// kinds 51 and 91.
void UNIT_get_LABEL (bool shortForm, juce::String& text, int code, float value)
{
    // Library codes branch off first, since the range check below would reject them. The short
    // form makes no difference to them.
    if (code >= firstLibraryCode)
    {
        append_library_label (text, code, value);
        return;
    }

    if (code < 0 || code >= KALB_VALUE_KIND_COUNT)
        return;

    // The short form is tried first and ends the call when it wrote something; going on would
    // append the long text behind it. Kind 17 at step 5 would then read "5WS 5".
    if (shortForm && append_short_form (text, code, value))
        return;

    append_long_form (text, code, value);
}
