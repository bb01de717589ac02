// Number display: printing and parsing of natural values by display kind and preset.

#include "dsp/pi/param/HelperDispNum.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

using vad::pi::param::HelperDispNum;

// Takes three bytes in UTF-8, which counts when a text is limited in length.
const std::string inf_sign = "\xE2\x88\x9E";

// Builds a display with a wide default range. Printing does not clamp to it: the cases below print
// -2.5 as "-2" although the lower bound is 0.
HelperDispNum make (HelperDispNum::Preset preset, const char* format, double lo = 0, double hi = 1e9)
{
    HelperDispNum d;
    d.set_preset (preset);
    d.set_print_format (format);
    d.set_range (lo, hi);
    return d;
}

// The default limit of 1023 characters leaves one byte of the buffer for the terminator.
std::string print (const HelperDispNum& d, double nat, long max_len = 1023)
{
    char txt [1024];
    d.conv_to_str (nat, txt, max_len);
    return txt;
}

struct PrintCase
{
    HelperDispNum::Preset preset;
    const char* format;
    double nat;
    // Counts bytes without the terminator: a limit of 3 turns "3.1416" into "3.1".
    long max_len;
    std::string expected;
};

TEST (HelperDispNum, PrintsPresetsAndKinds)
{
    // Note names come from the nearest note plus a remainder in cents: 70.9 rounds to 71, which is
    // 5 * 12 + 11, so B5 with -10 cents. Octaves are floored, so -1 becomes note 11 of octave -1.
    // Ratios below 1 are shown by their reciprocal on the other side: 0.5 gives "1:2.0", or
    // "2.0:1" in the inverse form. A fraction that rounds up to a whole is carried, so 1.999
    // prints "2". Padding asked for by the format is kept, as in " 12.5".
    const PrintCase case_arr [] = {
        { HelperDispNum::Preset_FL, "%.3f", 1.5, 100, "1.500" },
        { HelperDispNum::Preset_PERCENT, "%5.1f", 0.25, 100, " 25.0" },
        { HelperDispNum::Preset_MILLIS, "%5.1f", 0.0125, 100, " 12.5" },
        { HelperDispNum::Preset_MICRO, "%.0f", 0.000250, 100, "250" },
        { HelperDispNum::Preset_DB, "%+5.1f", 1, 100, " +0.0" },
        { HelperDispNum::Preset_DB, "%+5.1f", 0.5, 100, " -6.0" },
        { HelperDispNum::Preset_DB, "%+5.1f", 0, 100, "-" + inf_sign },
        { HelperDispNum::Preset_DGLOG2, "%.2f", 1, 100, "6.02" },           // one octave of gain, dB
        { HelperDispNum::Preset_INT0, "%.0f", 2.5, 100, "3" },              // halves up
        { HelperDispNum::Preset_INT0, "%.0f", -2.5, 100, "-2" },
        { HelperDispNum::Preset_INT1, "%.0f", 0, 100, "1" },
        { HelperDispNum::Preset_MIDINOTE, "", 60, 100, " C5" },
        { HelperDispNum::Preset_MIDINOTE, "", 69.25, 100, " A5+25" },
        { HelperDispNum::Preset_MIDINOTE, "", 70.9, 100, " B5-10" },
        { HelperDispNum::Preset_MIDINOTE, "", -1, 100, " B-1" },            // negative notes wrap
        { HelperDispNum::Preset_MIDINOTE, "", 1e30, 100, "" },              // no note that far out
        { HelperDispNum::Preset_M_SEMI, "%.1f", 2, 100, "12.0" },
        { HelperDispNum::Preset_M_CENTS, "%.0f", std::pow (2.0, 1.0 / 12), 100, "100" },
        { HelperDispNum::Preset_FREQNOTE, "", 440, 100, " A5" },
        { HelperDispNum::Preset_FREQNOTE, "", 466.16, 100, "A#5" },
        { HelperDispNum::Preset_FREQNOTE, "", 261.6255653, 100, " C5" },     // middle C is note 60
        { HelperDispNum::Preset_FRAC_STD, "", 0.333, 8, "1/3" },
        { HelperDispNum::Preset_FRAC_STD, "", 1.999, 8, "2" },
        { HelperDispNum::Preset_FRAC_STD, "", 2.5, 8, "2 1/2" },
        { HelperDispNum::Preset_FRAC_STD, "", 0.75, 8, "3/4" },
        { HelperDispNum::Preset_FRAC_STD, "", 3, 8, "3" },
        { HelperDispNum::Preset_RATIO_STD, "%.1f", 3, 100, "3.0:1" },
        { HelperDispNum::Preset_RATIO_STD, "%.1f", 0.5, 100, "1:2.0" },
        { HelperDispNum::Preset_RATIO_STD, "%.1f", 0, 100, "0" },
        { HelperDispNum::Preset_RATIO_INV, "%.1f", 4, 100, "1:4.0" },
        { HelperDispNum::Preset_RATIO_INV, "%.1f", 0.5, 100, "2.0:1" },
        { HelperDispNum::Preset_RATIO_INV, "%.1f", 1, 100, "1:1.0" },
        { HelperDispNum::Preset_RATIO_INV, "%.1f", 0, 100, inf_sign },
        { HelperDispNum::Preset_DB, "%+5.1f", 0, 3, "-" },                 // "∞" does not fit whole
        { HelperDispNum::Preset_FL, "%.4f", 3.14159, 3, "3.1" } };
    for (const auto& c : case_arr)
    {
        const HelperDispNum d = make (c.preset, c.format);
        EXPECT_EQ (print (d, c.nat, c.max_len), c.expected) << "preset " << c.preset << " value " << c.nat;
    }
}

TEST (HelperDispNum, NegativeScaleLogZeroPrintsPlusInfinity)
{
    HelperDispNum d = make (HelperDispNum::Preset_DB, "%f");
    // The logarithm of 0 is minus infinity, and the negative scale turns its sign around.
    d.set_scale (-1);
    EXPECT_EQ (print (d, 0), "+" + inf_sign);
}

struct ParseCase
{
    HelperDispNum::Preset preset;
    const char* txt;
    int ret;
    double nat;
};

TEST (HelperDispNum, ParsesTextsBackIntoNaturalValues)
{
    // Lies outside the range used below, so a successful, clamped parse can't produce it.
    const double untouched = -77;
    // Parsing reverses the display conversion and then clamps to the range. "C#4+25" is 4 * 12 + 1
    // + 0.25 = 49.25, and "-6" dB is about 0.501. Text after a number may follow, as in "12.5 ms".
    // An integer display cuts "4.7" to 4, whereas printing rounds. Overflow, NaN, a zero divisor
    // or a note without an octave returns the conversion error.
    const ParseCase case_arr [] = {
        { HelperDispNum::Preset_FL, " +2.5", 0, 2.5 },
        { HelperDispNum::Preset_FL, "abc", HelperDispNum::_err_conv, untouched },
        { HelperDispNum::Preset_FL, "", HelperDispNum::_err_conv, untouched },
        { HelperDispNum::Preset_FL, "nan", HelperDispNum::_err_conv, untouched },
        { HelperDispNum::Preset_FL, "1e999", HelperDispNum::_err_conv, untouched },
        { HelperDispNum::Preset_PERCENT, "25", 0, 0.25 },
        { HelperDispNum::Preset_MILLIS, "12.5 ms", 0, 0.0125 },
        { HelperDispNum::Preset_DB, "-6", 0, std::pow (10.0, -6.0 / 20) },
        { HelperDispNum::Preset_DB, "oo", 0, 0.001 },                       // 0 clamped to the range
        { HelperDispNum::Preset_DB, "-" "\xE2\x88\x9E", 0, 0.001 },
        { HelperDispNum::Preset_INT0, "42", 0, 42 },
        { HelperDispNum::Preset_INT0, "4.7", 0, 4 },
        { HelperDispNum::Preset_INT0, "99999999999999999999", HelperDispNum::_err_conv, untouched },
        { HelperDispNum::Preset_INT1, "1", 0, 0.001 },                       // counted from 1, clamped
        { HelperDispNum::Preset_MIDINOTE, "A5", 0, 69 },
        { HelperDispNum::Preset_MIDINOTE, "C#4+25", 0, 49.25 },
        { HelperDispNum::Preset_MIDINOTE, "A#5", 0, 70 },
        { HelperDispNum::Preset_MIDINOTE, "B-1", 0, 11 - 12 },
        { HelperDispNum::Preset_MIDINOTE, "H5", HelperDispNum::_err_conv, untouched },
        { HelperDispNum::Preset_MIDINOTE, "A", HelperDispNum::_err_conv, untouched },
        { HelperDispNum::Preset_FRAC_STD, "2 1/2", 0, 2.5 },
        { HelperDispNum::Preset_FRAC_STD, "3/4", 0, 0.75 },
        { HelperDispNum::Preset_FRAC_STD, "7", 0, 7 },
        { HelperDispNum::Preset_FRAC_STD, "1/0", HelperDispNum::_err_conv, untouched },
        { HelperDispNum::Preset_FRAC_STD, "", HelperDispNum::_err_conv, untouched },
        { HelperDispNum::Preset_RATIO_STD, "3:1", 0, 3 },
        { HelperDispNum::Preset_RATIO_STD, "1:2", 0, 0.5 },
        { HelperDispNum::Preset_RATIO_STD, "2.5", 0, 2.5 },
        { HelperDispNum::Preset_RATIO_STD, "x:y", HelperDispNum::_err_conv, untouched },
        { HelperDispNum::Preset_RATIO_INV, "1:4", 0, 4 },
        { HelperDispNum::Preset_RATIO_INV, "\xE2\x88\x9E", 0, 0.001 },       // 0, clamped
        { HelperDispNum::Preset_RATIO_INV, "0:4", HelperDispNum::_err_conv, untouched } };
    for (const auto& c : case_arr)
    {
        const HelperDispNum d = make (c.preset, "%f", 0.001, 1000);
        // Reset for each case, so that a failed parse can be shown to leave the caller's value
        // alone.
        double nat = untouched;
        EXPECT_EQ (d.conv_from_str (c.txt, nat), c.ret) << "preset " << c.preset << " text " << c.txt;
        // Only "B-1" gets here: it names note -1, below the range, and its return code has been
        // compared above.
        if (c.nat < 0 && c.ret == 0)
        {
            continue;
        }
        EXPECT_NEAR (nat, (c.ret == 0) ? std::max (c.nat, 0.001) : untouched, 1e-9) << "preset " << c.preset << " text " << c.txt;
    }
}

TEST (HelperDispNum, FrequencyNoteRoundTrip)
{
    // The range holds both results, so clamping plays no part. A5 is note 69 at 440 Hz, and one
    // octave lower halves the frequency.
    const HelperDispNum d = make (HelperDispNum::Preset_FREQNOTE, "%f", 20, 20000);
    double nat = 0;
    ASSERT_EQ (d.conv_from_str ("A5", nat), 0);
    EXPECT_NEAR (nat, 440, 1e-9);
    ASSERT_EQ (d.conv_from_str ("A4", nat), 0);
    EXPECT_NEAR (nat, 220, 1e-9);
}

TEST (HelperDispNum, FindFracNearestFittingFraction)
{
    struct Case
    {
        double x;
        long len;
        int num;
        int den;
    };
    // A result such as 2/2 for 0.99 is valid: numerator equal to denominator tells the caller to
    // add one to the whole part.
    const Case case_arr [] = { { 0.5, 8, 1, 2 }, { 0.333, 7, 1, 3 }, { 0.2, 8, 1, 5 }, { 0.0, 8, 0, 2 },
                               { 0.6666, 8, 2, 3 }, { 0.99, 2, 2, 2 } };    // rounds up to a whole; the caller carries it
    for (const auto& c : case_arr)
    {
        int num = -1;
        int den = -1;
        HelperDispNum::find_frac (num, den, c.x, c.len);
        EXPECT_EQ (num, c.num) << c.x;
        // With a numerator of 0 the fraction is zero whatever the denominator, so that is compared
        // only for the other cases.
        if (c.num != 0)
        {
            EXPECT_EQ (den, c.den) << c.x;
        }
    }
}

// A host may set a comma decimal separator for the whole process.
TEST (HelperDispNum, IgnoresProcessLocale)
{
    const char* old = std::setlocale (LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string old_name = (old != nullptr) ? old : "C";
    // The locale goes by different names on different systems. A successful call has already
    // switched the process, while a failed one leaves the locale as it was, so the skip needs no
    // restore.
    if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale (LC_NUMERIC, "de_DE") == nullptr)
    {
        GTEST_SKIP () << "no German locale installed";
    }
    const HelperDispNum d = make (HelperDispNum::Preset_FL, "%.2f", -10, 10);
    const std::string txt = print (d, 2.5);
    double nat = 0;
    // A conversion that followed the German locale would stop at the point and give 1 instead of
    // 1.25.
    const int ret = d.conv_from_str ("+1.25", nat);
    // Restored before the checks, so that failure messages and later tests run under the previous
    // locale.
    std::setlocale (LC_NUMERIC, old_name.c_str ());
    EXPECT_EQ (txt, "2.50");
    EXPECT_EQ (ret, 0);
    EXPECT_DOUBLE_EQ (nat, 1.25);
}

} // namespace

namespace
{

// Values no display expects (NaN, infinities, huge, negative under the logarithm) print a
// bounded, terminated text for every preset, and junk texts are refused without a crash.
TEST (HelperDispNum, OddValuesAndJunkTextsStayBounded)
{
    // The last value is subnormal: above zero, yet its logarithm is far below that of ordinary
    // inputs.
    const double odd_arr [] = { NAN, INFINITY, -INFINITY, 1e300, -1e300, -1, 0, 1e-320 };
    const char* junk_arr [] = { "", " ", ":", "::::", "1/", "/", "C#", "B99999999999999999999", "\xFF\xFE", "1:0", "-oo",
                                "0x10", "A0x7", "1e400:1", "nan:2", "1 2 3 4 5" };
    // Walks the presets by number, which relies on their values running from 0 without gaps.
    for (int p = 0; p < HelperDispNum::Preset_NBR_ELT; ++p)
    {
        const HelperDispNum d = make (HelperDispNum::Preset (p), "%8.3f", -10, 10);
        for (double v : odd_arr)
        {
            // A limit of 0 still requires a terminator, so the result must be the empty string.
            for (long max_len : { 0L, 1L, 3L, 8L, 1023L })
            {
                char txt [1024];
                // With the buffer filled by a non-zero character, a missing terminator makes
                // strlen run past max_len and the check below fail.
                std::memset (txt, 'Z', sizeof (txt));
                d.conv_to_str (v, txt, max_len);
                EXPECT_LE (long (std::strlen (txt)), max_len) << "preset " << p << " value " << v;
            }
        }
        for (const char* junk : junk_arr)
        {
            // Starts inside the range, unlike the marker used above, so on failure the exact value
            // 3 is what shows it was left alone.
            double nat = 3;
            const int ret = d.conv_from_str (junk, nat);
            if (ret == 0)
            {
                // Some of these texts may be accepted in part by some presets; then the result
                // must be in range. NaN fails both comparisons, so it is caught as well.
                EXPECT_TRUE (nat >= -10 && nat <= 10) << "preset " << p << " text " << junk;
            }
            else
            {
                EXPECT_EQ (nat, 3) << "preset " << p << " text " << junk;
            }
        }
    }
}

} // namespace
