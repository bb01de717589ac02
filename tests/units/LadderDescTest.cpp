/*
 * Compares what the ladder unit's descriptor reports with a hand-written table and with sample
 * points of its parameter curves. The descriptor supplies names, ranges, texts and the conversion
 * between normalised and natural values; a unit built on a small host supplies the default targets
 * and ramp times. The two meet in the default check, where the unit's normalised value is
 * converted by the descriptor before it is compared. The table is indexed by parameter number, so
 * its row order is part of what is tested.
 */
#include "dsp/piapi/PluginPoolHost.h"
#include "units/moog1/MoogLpf.h"
#include "units/moog1/MoogLpfDesc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ladder_desc_test
{

using vad::piapi::ParamCateg_GLOBAL;

// The ladder unit's parameter table as documented for the unit.
struct ParamRow
{
    const char *names;   // stored string, variants in stored order
    const char *unit;
    // Natural values, not displayed ones: a resonance of 1.5 reads as 150.0 percent, and an
    // amplitude of 10 reads as +20.0 dB.
    double nat_min, nat_max, dflt;
    double ramp;         // seconds, 0 = none
    int categ, flags;
    std::vector<std::string> labels;  // enumerations only
    // Display checks: natural value -> text.
    std::vector<std::pair<double, std::string>> texts;
};

// Row i describes global parameter i, so a new parameter needs its row at the same position. For
// an enumeration nat_max is the number of labels minus 1, as with 10 modes and a maximum of 9. The
// rows are built once, on the first call, and the reference stays valid afterwards.
const std::vector<ParamRow> &ladder_table()
{
    static const std::vector<ParamRow> rows = {
        {"Mode\nMo", "", 0, 9, 0, 0, 0, 0, {"LP4", "LP2", "BP4", "BP2", "HP4", "HP2", "N4", "N2", "N2X", "PK"}, {}},
        {"Variant\nVar", "", 0, 2, 0, 0, 0, 0, {"Standard", "Quantize", "Flip"}, {}},
        {"Cutoff frequency\nCutoff freq\nCutoff\nFreq\nF", "Hz", 20, 20480, 20480, 0, 3, 0, {},
         {{1000, " 1000.0"}, {20480, "20480.0"}}},
        {"Resonance\nReso\nR", "%", 0, 1.5, 0, 0, 0, 0, {}, {{0.5, " 50.0"}, {1.5, "150.0"}}},
        {"DC gain compensation\nGain compensation\nGain comp\nGComp\nGC", "%", 0, 1, 0.5, 0, 0, 0, {},
         {{0.5, " 50.0"}}},
        {"Side chain FM\nSideC FM\nScFM", "", 0, 1, 0, 0, 0, 0, {"Off", "On"}, {}},
        {"Side chain FM amplitude\nSide chain FM amp\nSideC FM amp\nScFM amp\nScA", "dB", 0, 10, 0, 0.01, 0, 0, {},
         {{1, " +0.0"}, {10, "+20.0"}}},
        {"Self-FM\nSelFM\nSlFM", "", 0, 1, 0, 0, 0, 0, {"Off", "On"}, {}},
        {"Self-FM amplitude\nSelf-FM amp\nSelFM amp\nSlFM amp\nSlA", "dB", 0, 100, 0, 0.01, 0, 0, {},
         {{1, " +0.0"}, {100, "+40.0"}}},
        {"Self-FM low-pass filter frequency\nSelf-FM LPF frequency\nSelf-FM LPF freq\nSelFM LP freq\nSelFM freq\n"
         "SlFm freq\nSlF",
         "Hz", 20, 20480, 20480, 0, 3, 0, {}, {{440, "  440"}}},
    };
    return rows;
}

TEST(LadderDesc, IdentityAndPins)
{
    vad::pi::moog1::MoogLpfDesc d;
    const vad::piapi::PluginIdentity info = d.get_info();
    EXPECT_EQ(info.unique_id, "moog1");
    EXPECT_EQ(info.name, "Moog filter\nMoog flt\nMoogF");
    EXPECT_EQ(info.tag_list, std::vector<std::string>{"eq:filter"});
    EXPECT_EQ(info.chn_mode, 0);
    // Starting from -1 makes a count that get_nbr_io leaves unwritten fail the checks, including
    // the one that expects 0.
    int nbr_i = -1, nbr_o = -1, nbr_s = -1;
    d.get_nbr_io(nbr_i, nbr_o, nbr_s);
    EXPECT_EQ(nbr_i, 2);
    EXPECT_EQ(nbr_o, 1);
    EXPECT_EQ(nbr_s, 0);
    EXPECT_EQ(d.get_nbr_param(ParamCateg_GLOBAL), 10);
    EXPECT_EQ(d.get_nbr_param(vad::piapi::ParamCateg_NOTE), 0);
}

TEST(LadderDesc, ParametersMatchTheTable)
{
    vad::pi::moog1::MoogLpfDesc d;
    vad::PluginPoolHostMini host;
    // The unit takes the host by reference, so the host is declared first and is destroyed last.
    vad::pi::moog1::MoogLpf unit(host);
    const auto &rows = ladder_table();
    // Stops before the loop when the counts differ, because the row index is also used to ask the
    // descriptor for a parameter.
    ASSERT_EQ(int(rows.size()), d.get_nbr_param(ParamCateg_GLOBAL));
    for (int i = 0; i < int(rows.size()); ++i)
    {
        const ParamRow &row = rows[size_t(i)];
        const vad::piapi::ParamDescInterface &p = d.get_param_info(ParamCateg_GLOBAL, i);
        EXPECT_EQ(p.get_name(0), row.names) << i;
        EXPECT_EQ(p.get_unit(0), row.unit) << i;
        EXPECT_DOUBLE_EQ(p.get_nat_min(), row.nat_min) << i;
        EXPECT_DOUBLE_EQ(p.get_nat_max(), row.nat_max) << i;
        EXPECT_EQ(p.get_categ(), row.categ) << i;
        EXPECT_EQ(p.get_flags(), row.flags) << i;
        // The unit's default, as the natural value of its normalised target.
        EXPECT_NEAR(p.conv_nrm_to_nat(unit.get_param_val(ParamCateg_GLOBAL, i, -1)), row.dflt,
                    1e-9 * (1 + row.dflt))
            << i;
        // Only the two FM amplitudes ramp, over 10 ms; the other rows expect 0.
        EXPECT_DOUBLE_EQ(unit.use_state_set().use_state(i).ramp_time, row.ramp) << i;
        for (size_t k = 0; k < row.labels.size(); ++k)
        {
            // An enumeration's natural value is the position of its label, so the order of the
            // labels matters as much as their text.
            EXPECT_EQ(p.conv_nat_to_str(double(k), 0), row.labels[k]) << i << " label " << k;
        }
        for (const auto &t : row.texts)
        {
            // Leading spaces count: the cutoff is padded to seven characters, so 1000 gives one
            // space and 20480 none.
            EXPECT_EQ(p.conv_nat_to_str(t.first, 0), t.second) << i << " value " << t.first;
        }
    }
}

// The points sit at the ends of the segments and inside them, so a shifted joint or a wrong curve
// between two correct ends is noticed.
TEST(LadderDesc, PiecewiseMappingsFollowTheirSegments)
{
    vad::pi::moog1::MoogLpfDesc d;
    struct Case
    {
        int index;
        double nrm, nat;
    };
    // Resonance has three straight segments with slopes 2, 0.5 and 1.8: at 0.6 it is 0.9 + 0.15 *
    // 0.5 = 0.975. The amplitudes rise linearly to 1 at the middle, which lets them reach 0, then
    // exponentially: at 0.75 the side chain gives 10^0.5 = 3.162 and self-FM 100^0.5 = 10. The
    // cutoff spans ten octaves, so 0.5 gives 20 * 2^5 = 640.
    const Case cases[] = {
        {vad::pi::moog1::MoogLpfDesc::Param_RESO, 0.0, 0.0},
        {vad::pi::moog1::MoogLpfDesc::Param_RESO, 0.225, 0.45},
        {vad::pi::moog1::MoogLpfDesc::Param_RESO, 0.45, 0.9},
        {vad::pi::moog1::MoogLpfDesc::Param_RESO, 0.6, 0.975},
        {vad::pi::moog1::MoogLpfDesc::Param_RESO, 0.75, 1.05},
        {vad::pi::moog1::MoogLpfDesc::Param_RESO, 1.0, 1.5},
        {vad::pi::moog1::MoogLpfDesc::Param_SC_FM_AMP, 0.25, 0.5},
        {vad::pi::moog1::MoogLpfDesc::Param_SC_FM_AMP, 0.5, 1.0},
        {vad::pi::moog1::MoogLpfDesc::Param_SC_FM_AMP, 0.75, 3.1622776601683795},
        {vad::pi::moog1::MoogLpfDesc::Param_SC_FM_AMP, 1.0, 10.0},
        {vad::pi::moog1::MoogLpfDesc::Param_SELF_FM_AMP, 0.5, 1.0},
        {vad::pi::moog1::MoogLpfDesc::Param_SELF_FM_AMP, 0.75, 10.0},
        {vad::pi::moog1::MoogLpfDesc::Param_SELF_FM_AMP, 1.0, 100.0},
        {vad::pi::moog1::MoogLpfDesc::Param_FREQ, 0.0, 20.0},
        {vad::pi::moog1::MoogLpfDesc::Param_FREQ, 0.5, 640.0},
        {vad::pi::moog1::MoogLpfDesc::Param_FREQ, 1.0, 20480.0},
    };
    for (const Case &c : cases)
    {
        const auto &p = d.get_param_info(ParamCateg_GLOBAL, c.index);
        // The tolerance grows with the value, from 1e-9 at 0 to about 2e-5 at 20480, since
        // rounding in the exponential curves scales with the result.
        EXPECT_NEAR(p.conv_nrm_to_nat(c.nrm), c.nat, 1e-9 * (1 + c.nat)) << c.index << " at " << c.nrm;
    }
}

} // namespace ladder_desc_test
