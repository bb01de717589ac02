// Parameter descriptor templates and value maps: normalised, natural and text conversions.

#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplInt.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"
#include "dsp/pi/param/TplPan.h"
#include "dsp/pi/param/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ratio>
#include <stdexcept>
#include <string>

namespace
{

using namespace vad::pi::param;
using vad::piapi::ParamDescInterface;

// One point of a parameter map: nrm is the normalised position, usually 0 to 1, and nat the value
// in the parameter's own units.
struct NrmCase
{
    double nrm;
    double nat;
};

// Checks nrm -> nat on every case and, where the map is invertible there, nat -> nrm back.
void check_map (const ParamDescInterface& desc, std::initializer_list<NrmCase> cases, double tol, bool inverse = true)
{
    for (const auto& c : cases)
    {
        EXPECT_NEAR (desc.conv_nrm_to_nat (c.nrm), c.nat, tol) << "nrm " << c.nrm;
        // Positions outside 0..1 are skipped because a clamping map can't return to them. Callers
        // also pass inverse = false for stepped maps, where several positions share one value.
        if (inverse && c.nrm >= 0 && c.nrm <= 1)
        {
            EXPECT_NEAR (desc.conv_nat_to_nrm (c.nat), c.nrm, 1e-9) << "nat " << c.nat;
        }
    }
}

// The text is a list of variants separated by line feeds. The longest one that fits is used, and
// when none fits the shortest is cut.
TEST (PrintNameBestfit, PicksLongestFittingElseCutsShortest)
{
    const char* txt = "Oversampling rate\nOversampling\nOversamp\nOvrspl\nOvrs\nOS";
    struct Case
    {
        size_t len;
        const char* expected;
    };
    // For 7 the answer is the six-letter variant, as the next one up needs 8. For 1 even "OS" is
    // too long and is cut to "O".
    const Case case_arr [] = { { 6, "Ovrspl" }, { 1, "O" }, { 2, "OS" }, { 7, "Ovrspl" }, { 100, "Oversampling rate" }, { 0, "" } };
    for (const auto& c : case_arr)
    {
        EXPECT_EQ (Tools::print_name_bestfit (c.len, txt), c.expected) << c.len;
    }
    // Lengths count UTF-8 characters; empty variants are ignored; ties go to the first.
    EXPECT_EQ (Tools::print_name_bestfit (3, "\xC3\x97" "4x\n\nabcd"), "\xC3\x97" "4x");
    // Neither variant fits in two characters and both have three, so the first is the one cut. In
    // the next check both fit and the first wins again.
    EXPECT_EQ (Tools::print_name_bestfit (2, "abc\nxyz"), "ab");
    EXPECT_EQ (Tools::print_name_bestfit (3, "ab\ncd"), "ab");
}

TEST (TplLin, NameIndexUnitAndLinearConversions)
{
    TplLin d (-12, 24, "Stage %d gain\nS%d gain", "dB", 2, "%+.1f");
    // The number 2 replaces %d in every variant. A length of 0 returns the whole list, while 8
    // picks the seven-character short form.
    EXPECT_EQ (d.get_name (0), "Stage 2 gain\nS2 gain");
    EXPECT_EQ (d.get_name (8), "S2 gain");
    EXPECT_EQ (d.get_unit (0), "dB");
    EXPECT_EQ (d.get_range (), 0);
    EXPECT_EQ (d.get_categ (), 0);
    EXPECT_EQ (d.get_flags (), 0);
    check_map (d, { { 0, -12 }, { 0.5, 6 }, { 1, 24 }, { 1.5, 42 } }, 1e-12);  // not clamped
    EXPECT_EQ (d.conv_nat_to_str (6, 10), "+6.0");
    // The text "+6.0" is cut to the two characters allowed. Elsewhere in these tests a length of 0
    // means no limit.
    EXPECT_EQ (d.conv_nat_to_str (6, 2), "+6");
    double nat = 5;
    EXPECT_TRUE (d.conv_str_to_nat (nat, "100"));
    EXPECT_EQ (nat, 24);   // clamped to the range
    nat = 5;
    // Text that can't be parsed leaves the caller's value alone, unlike the integer descriptor
    // below, which overwrites it.
    EXPECT_FALSE (d.conv_str_to_nat (nat, "loud"));
    EXPECT_EQ (nat, 5);
}

TEST (Simple, PercentDisplayAndFlags)
{
    Simple d ("Vowel morphing");
    EXPECT_EQ (d.get_flags (), 1);
    EXPECT_EQ (d.get_unit (0), "%");
    // The natural range stays 0 to 1 and the factor of 100 applies to text alone: 0.25 prints as
    // 25.0, and "40" parses to 0.4.
    EXPECT_EQ (d.conv_nat_to_str (0.25, 0), " 25.0");
    double nat = 0;
    EXPECT_TRUE (d.conv_str_to_nat (nat, "40"));
    EXPECT_DOUBLE_EQ (nat, 0.4);
}

TEST (TplInt, RoundsAndStoresLowestOnFailure)
{
    TplInt d (1, 8, "Voices", "", 0, "%.0f");
    EXPECT_EQ (d.get_range (), 1);
    // Position 0.5 gives 1 + 0.5 * 7 = 4.5, which rounds up to 5. The inverse is not checked
    // because 5 maps back to 4/7, not to 0.5.
    check_map (d, { { 0, 1 }, { 1, 8 }, { 0.5, 5 }, { 3.0 / 7, 4 } }, 0, false);
    EXPECT_DOUBLE_EQ (d.conv_nat_to_nrm (4), 3.0 / 7);
    // The natural value is rounded before it is normalised, so 4.4 lands on the same position as
    // 4.
    EXPECT_DOUBLE_EQ (d.conv_nat_to_nrm (4.4), 3.0 / 7);
    // The value is rounded before printing. Formatting 4.5 directly with "%.0f" would normally
    // give "4", since printf rounds exact ties to even.
    EXPECT_EQ (d.conv_nat_to_str (4.5, 0), "5");
    EXPECT_EQ (d.conv_nat_to_str (3.49, 0), "3");
    double nat = 6;
    EXPECT_TRUE (d.conv_str_to_nat (nat, "3"));
    EXPECT_EQ (nat, 3);
    EXPECT_FALSE (d.conv_str_to_nat (nat, "many"));
    // A failed parse still writes to the output: it stores the lower bound 1 and the earlier 3 is
    // lost.
    EXPECT_EQ (nat, 1);
}

TEST (TplEnum, UniformLabelsPrintAndParse)
{
    // The literal is split after \x97 because a hex escape takes in every hex digit that follows,
    // so a "1" or "4" written directly after it would become part of the escape.
    TplEnum d ("\xC3\x97" "1\n\xC3\x97" "4", "Oversampling", "", 0, "%s");
    check_map (d, { { 0.4, 0 }, { 0.5, 1 }, { 1, 1 } }, 0, false);
    EXPECT_EQ (d.conv_nat_to_nrm (1), 1);
    EXPECT_EQ (d.conv_nat_to_str (1, 0), "\xC3\x97" "4");
    EXPECT_EQ (d.conv_nat_to_str (7, 0), "\xC3\x97" "4");    // outside: nearest label
    EXPECT_EQ (d.conv_nat_to_str (-3, 0), "\xC3\x97" "1");
    // NaN has no nearest label, so the first one is used and no index is ever derived from it.
    EXPECT_EQ (d.conv_nat_to_str (NAN, 0), "\xC3\x97" "1");
    EXPECT_EQ (d.conv_nat_to_str (0.5, 0), "\xC3\x97" "1");   // ties to even
    EXPECT_EQ (d.conv_nat_to_str (1, 1), "");                 // never half a character
    // The limit counts bytes here: the multiplication sign takes two, so it appears whole at 2 and
    // is dropped at 1. print_name_bestfit above counts characters instead.
    EXPECT_EQ (d.conv_nat_to_str (1, 2), "\xC3\x97");

    double nat = -1;
    EXPECT_FALSE (d.conv_str_to_nat (nat, "X4"));            // Latin X is not the multiplication sign
    // The input may continue after the label; matching its beginning is enough to select index 1.
    EXPECT_TRUE (d.conv_str_to_nat (nat, "\xC3\x97" "4 oversampling"));
    EXPECT_EQ (nat, 1);
}

TEST (TplEnum, NumbersWhenNoLabelMatches)
{
    TplEnum d ("Off\nLow\nMid\nHigh", "Level", "", 0, "[%s]");
    EXPECT_EQ (d.conv_nat_to_str (2, 0), "[Mid]");
    struct Case
    {
        const char* txt;
        bool ok;
        double nat;
    };
    // Labels are tried without regard to case and may be a prefix, so "LOWER" gives Low. Otherwise
    // a number is read: 7 and -1 are stored even though they are out of range and the call returns
    // false. "none" is neither, so nat keeps its -5.
    const Case case_arr [] = { { "high", true, 3 }, { "LOWER", true, 1 }, { "3", true, 3 }, { " 0", true, 0 },
                               { "7", false, 7 }, { "-1", false, -1 }, { "none", false, -5 } };
    for (const auto& c : case_arr)
    {
        double nat = -5;
        EXPECT_EQ (d.conv_str_to_nat (nat, c.txt), c.ok) << c.txt;
        EXPECT_EQ (nat, c.nat) << c.txt;
    }
}

TEST (TplEnumEvol, ThreeLabelsOnBinaryGrid)
{
    TplEnumEvol d (2, "A\nB\nC", "Type", "", 0, "%s");
    EXPECT_EQ (d.get_grid_size (), 2);
    // The first two labels take the ends and the third the midpoint, so natural values don't rise
    // with position. Later labels go between existing ones without moving them.
    check_map (d, { { 0, 0 }, { 0.5, 2 }, { 1, 1 } }, 0);
    // On a grid of 2, 0.3 scales to 0.6 and rounds to the middle slot, label 2, while 0.2 scales
    // to 0.4 and rounds to slot 0.
    EXPECT_EQ (d.conv_nrm_to_nat (0.3), 2);
    EXPECT_EQ (d.conv_nrm_to_nat (0.2), 0);
    EXPECT_EQ (d.conv_nrm_to_nat (-4), 0);
    EXPECT_EQ (d.conv_nrm_to_nat (9), 1);
    EXPECT_EQ (d.conv_nat_to_str (2, 0), "C");
}

TEST (TplEnumEvol, MissingFineLabelsTakeTheirParent)
{
    std::string labels;
    for (int k = 0; k < 30; ++k)
    {
        labels += (k == 0 ? "" : "\n") + std::string ("L") + std::to_string (k);
    }
    TplEnumEvol d (2, labels.c_str (), "Type", "");
    // Labels 0 to 16 fill the grid of sixteenths, and 17 onwards go to the odd 32nds. 30 labels
    // therefore need a grid of 32, with the last few slots left without a label.
    EXPECT_EQ (d.get_grid_size (), 32);
    EXPECT_EQ (d.conv_nrm_to_nat (27.0 / 32), 15);   // would be label 30; 13/16 holds label 15
    // The odd 32nds are numbered from 17 upwards: 1/32 is label 17 and 25/32 is 17 + 12 = 29, the
    // last label that exists.
    EXPECT_EQ (d.conv_nrm_to_nat (25.0 / 32), 29);
    EXPECT_EQ (d.conv_nrm_to_nat (13.0 / 16), 15);
    EXPECT_DOUBLE_EQ (d.conv_nat_to_nrm (15), 13.0 / 16);
    EXPECT_DOUBLE_EQ (d.conv_nat_to_nrm (17), 1.0 / 32);
    // Every label's own position maps back to it.
    for (int j = 0; j < 30; ++j)
    {
        EXPECT_EQ (d.conv_nrm_to_nat (d.conv_nat_to_nrm (j)), j) << j;
    }
}

TEST (TplPan, PiecewiseMapTextAndParsing)
{
    TplPan d ("Pan");
    EXPECT_EQ (d.get_unit (0), "%");
    // The average slopes between the listed points are 0.5, 4 and 2 from the left edge to the
    // centre, mirrored on the right. The check also runs the inverse at every point.
    check_map (d, { { 0, -1 }, { 0.125, -0.9375 }, { 0.21875, -0.5625 }, { 0.5, 0 }, { 0.78125, 0.5625 }, { 0.875, 0.9375 }, { 1, 1 } }, 1e-12);
    struct TxtCase
    {
        double nat;
        const char* txt;
    };
    // The number is a rounded percentage padded to three places, so 0.07 prints as "R  7". 0.004
    // rounds to 0 and shows as "Mid".
    const TxtCase txt_arr [] = { { 0, "Mid" }, { -1, "L100" }, { -0.5, "L 50" }, { 1, "R100" }, { 0.004, "Mid" }, { 0.07, "R  7" } };
    for (const auto& c : txt_arr)
    {
        EXPECT_EQ (d.conv_nat_to_str (c.nat, 0), c.txt) << c.nat;
    }
    struct ParseCase
    {
        const char* txt;
        bool ok;
        double nat;
    };
    // Typed numbers are fractions, not percentages, so "L2" is clamped to -1. A side letter or
    // "mid" works in either case, but trailing words and a leading plus are refused. The starting
    // value 9 lies outside the range and must survive each failure.
    const ParseCase parse_arr [] = { { " R 0.25", true, 0.25 }, { "L2", true, -1 }, { "l0.5 ", true, -0.5 }, { "MID", true, 0 },
                                     { "-0.3", true, -0.3 }, { "0.8", true, 0.8 }, { "", false, 9 }, { "left", false, 9 },
                                     { "+0.5", false, 9 }, { "Rx", false, 9 }, { "mid x", false, 9 } };
    for (const auto& c : parse_arr)
    {
        double nat = 9;
        EXPECT_EQ (d.conv_str_to_nat (nat, c.txt), c.ok) << c.txt;
        EXPECT_DOUBLE_EQ (nat, c.nat) << c.txt;
    }
}

TEST (TplMapped, MapLogClampsOnTheWayToNatural)
{
    TplMapped<MapLog> d (20, 20000, "Cutoff frequency\nCutoff\nF", "Hz", HelperDispNum::Preset_FL, 0, "%.1f");
    // The midpoint of a logarithmic map is the geometric mean of its ends: sqrt (20 * 20000) is
    // about 632.456.
    check_map (d, { { 0, 20 }, { 0.5, std::sqrt (20.0 * 20000) }, { 1, 20000 } }, 1e-9);
    EXPECT_NEAR (d.conv_nrm_to_nat (0.5), 632.456, 1e-3);
    EXPECT_EQ (d.conv_nrm_to_nat (1.2), 20000);
    // Clamping applies in one direction only: 40000 maps to about 1.1, so callers can't rely on
    // the result staying within 0..1.
    EXPECT_GT (d.conv_nat_to_nrm (40000), 1);   // not clamped back
    EXPECT_EQ (d.conv_nat_to_str (632.456, 0), "632.5");
}

TEST (TplMapped, MapRatioRunsFromHighestToLowest)
{
    TplMapped<MapRatio> d (1.0 / 16, 4, "Ratio", "", HelperDispNum::Preset_RATIO_STD, 0, "%.1f");
    // The map falls, with position 0 giving the upper bound 4. The last case evaluates to 2^0.5,
    // about 1.414, where a plain logarithmic path from 4 to 1 would give 2.
    check_map (d, { { 0, 4 }, { 0.5, 1 }, { 1, 0.0625 }, { 0.25, std::exp2 (0.375 / 0.5 - 0.5) * 0 + std::exp2 (2 * (0.375 / 0.5 - 0.5)) } }, 1e-12);
    EXPECT_EQ (d.conv_nat_to_str (4, 0), "4.0:1");
}

TEST (TplMapped, CurvedMapsFollowTheirFormulas)
{
    TplMapped<MapS<false> > s (10, 30, "S", "", -1);
    // The lower half follows 2x² and the upper half mirrors it: 0.25 gives 0.125 and 0.75 gives
    // 0.875, scaled to 12.5 and 27.5.
    check_map (s, { { 0, 10 }, { 0.25, 10 + 20 * 0.125 }, { 0.5, 20 }, { 0.75, 10 + 20 * 0.875 }, { 1, 30 } }, 1e-12);
    TplMapped<MapSq<false> > q (0, 4, "Q", "", -1);
    check_map (q, { { 0, 0 }, { 0.5, 1 }, { 1, 4 } }, 1e-12);
    // The curve is (exp (8x) - 1) / (exp (8) - 1). Subtracting 1 makes it start at exactly 0,
    // which a true logarithmic map can't reach.
    TplMapped<MapPseudoLog> p (0, 10, "P", "", -1);
    check_map (p, { { 0, 0 }, { 0.5, 10 * (std::exp (4.0) - 1) / (std::exp (8.0) - 1) }, { 1, 10 } }, 1e-12);
    EXPECT_EQ (s.use_disp_num ().get_kind (), HelperDispNum::DispKind_FLOAT);   // -1 keeps the default display
}

TEST (TplMapped, SaturatingMapsAndTheirRangeCheck)
{
    using Sat = MapSat<std::ratio<995, 1000>, std::ratio<1, 2> >;
    TplMapped<Sat> s (0, 0.995, "Feedback", "%", HelperDispNum::Preset_PERCENT);
    // The curve is 1.4925 - 0.74625 / (x + 0.5), which gives 0 at x = 0, 0.995 at x = 1 and
    // 0.74625 halfway.
    check_map (s, { { 0, 0 }, { 1, 0.995 }, { 0.5, 1.4925 - 0.74625 / 1.0 } }, 1e-12);
    TplMapped<MapSat<std::ratio<1, 1>, std::ratio<1, 2> > > s1 (0, 1, "Amount", "", -1);
    check_map (s1, { { 0, 0 }, { 1, 1 }, { 0.25, 1.5 - 0.75 / 0.75 } }, 1e-12);
    using SatBi = MapSatBipolar<std::ratio<995, 1000>, std::ratio<1, 2> >;
    TplMapped<SatBi> b (-0.995, 0.995, "Feedback", "", -1);
    // Each side of the centre reuses the one-sided curve on the distance from it: position 0.75 is
    // halfway up the positive side, so it gives 0.74625, and 0.25 gives the negative.
    check_map (b, { { 0, -0.995 }, { 0.5, 0 }, { 1, 0.995 }, { 0.75, 1.4925 - 0.74625 / 1.0 }, { 0.25, -(1.4925 - 0.74625 / 1.0) } }, 1e-12);

    try
    {
        // The peak is fixed by the template argument at 0.995, so an upper bound of 1 contradicts
        // it and the constructor must throw. FAIL is reached only if it doesn't.
        TplMapped<Sat> bad (0, 1, "X", "", -1);
        FAIL () << "no range error";
    }
    catch (const std::range_error& e)
    {
        EXPECT_STREQ (e.what (), "MapSat: invalid range");
    }
    try
    {
        // The bipolar map needs bounds that mirror each other, so a lower bound of 0 is refused
        // even though the upper one matches the peak.
        TplMapped<SatBi> bad (0, 0.995, "X", "", -1);
        FAIL () << "no range error";
    }
    catch (const std::range_error& e)
    {
        EXPECT_STREQ (e.what (), "ParamMapFdbk: invalid range");
    }
}

TEST (TplMapped, PiecewiseGenLogIsPolylineThroughPowers)
{
    TplMapped<MapPiecewiseLinLog> d (1, 1024, "Freq", "", -1);
    // Builds ten equal-width segments whose end values grow by a factor of 2, so position i / 10
    // holds 2^i.
    d.use_mapper ().gen_log (10, 2);
    ASSERT_EQ (d.use_mapper ().use_seg_list ().size (), 10u);
    for (int i = 0; i <= 10; ++i)
    {
        EXPECT_NEAR (d.conv_nrm_to_nat (i / 10.0), std::exp2 (double (i)), 1e-9) << i;
        EXPECT_NEAR (d.conv_nat_to_nrm (std::exp2 (double (i))), i / 10.0, 1e-9) << i;
    }
    // Linear between the points.
    EXPECT_NEAR (d.conv_nrm_to_nat (0.15), 3, 1e-9);
    EXPECT_EQ (d.conv_nrm_to_nat (2), 1024);   // clamped

    TplMapped<MapPiecewiseLinLog> z (0, 2, "Time", "", -1);
    z.use_mapper ().gen_log (10, std::sqrt (2.0));
    for (int k = 1; k <= 10; ++k)
    {
        // Working down from the top value 2, each point is smaller by a factor of sqrt (2): k = 10
        // gives 2 and k = 1 about 0.088. The first segment then runs down to 0, not to the next
        // power, because the lower bound is 0.
        EXPECT_NEAR (z.conv_nrm_to_nat (k / 10.0), std::exp2 (k / 2.0 - 4), 1e-9) << k;
    }
    EXPECT_NEAR (z.conv_nrm_to_nat (0), 0, 1e-12);
}

TEST (TplMapped, PiecewiseLogSegmentsAndFallingMap)
{
    TplMapped<MapPiecewiseLinLog> d (-100, 100, "X", "", -1);
    auto& m = d.use_mapper ();
    // The first value must be set before the segments, since each one starts where the previous
    // ended. Here the map falls from the upper bound to the lower.
    m.set_first_value (100);
    m.add_segment (0.5, 10, true);    // logarithmic: 100 -> 10
    m.add_segment (1, -100, false);   // linear: 10 -> -100
    // Halfway along the logarithmic segment the value is the geometric mean of 100 and 10, about
    // 31.6. The second segment has to be linear because it crosses zero, and its midpoint is (10 -
    // 100) / 2 = -45.
    EXPECT_NEAR (d.conv_nrm_to_nat (0.25), std::sqrt (1000.0), 1e-9);
    EXPECT_NEAR (d.conv_nrm_to_nat (0.75), -45, 1e-9);
    EXPECT_NEAR (d.conv_nat_to_nrm (std::sqrt (1000.0)), 0.25, 1e-9);
    EXPECT_NEAR (d.conv_nat_to_nrm (-45), 0.75, 1e-9);
}

// With no segments there is nothing to interpolate or search, so every lookup here falls back to
// the start of the range: the lower bound 2 one way and position 0 the other.
TEST (TplMapped, EmptyPiecewiseMapStaysInRange)
{
    TplMapped<MapPiecewiseLinLog> d (2, 5, "X", "", -1);
    EXPECT_EQ (d.conv_nrm_to_nat (0.5), 2);
    EXPECT_EQ (d.conv_nat_to_nrm (3), 0);
}

} // namespace
