// The library unit scheme on a small two-group test unit: reset frame, block frame, flags,
// events, channel rule, 0-sample and over-long blocks, and the range-limited reads.

#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "units/scheme/UnitScheme.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace unit_scheme_test
{

using namespace vad;

// Drives a small gain, mode and offset unit through the unit scheme and checks what the base class
// does around it. Events passed to process_block change parameter targets and raise group flags;
// update_param then consumes the flags and refreshes the cached values, and process_piece applies
// them to the audio. The toy counts its updates, clears and pieces, so the tests can see when each
// hook ran as well as what came out. A reset must come before processing, which the fixture does
// in SetUp. The enumerators serve as parameter indices in the descriptor, in the events and in the
// state reads.
enum Param
{
    Param_GAIN = 0, // group "level", ramp 0.01 s
    Param_MODE,     // group "mode": Plain, Invert, Mute
    Param_OFFSET,   // group "level", no ramp
    Param_NBR_ELT
};

class ToyDesc : public pi::UnitDescScheme
{
public:
    ToyDesc()
        : UnitDescScheme(Param_NBR_ELT, "toy", "Toy unit\nToy", { "test" })
    {
        // Natural 0 to 2 maps linearly, so the default gain of 1 sits at normalised 0.5, the
        // figure many tests below rely on.
        add<pi::param::TplLin>(Param_GAIN, 0.0, 2.0, "Gain\nG", "", 0, "%.2f");
        add<pi::param::TplEnum>(Param_MODE, "Plain\nInvert\nMute", "Mode", "");
        auto& ofs = add<pi::param::TplLin>(Param_OFFSET, -1.0, 1.0, "Offset\nOfs", "", 0, "%+.2f");
        // The percent preset scales only the displayed text: natural 0.5 prints as +50.00 while
        // the unit still reads 0.5.
        ofs.use_disp_num().set_preset(pi::param::HelperDispNum::Preset_PERCENT);
    }
};

// The class passes itself to the base as a template argument, and the base calls back into
// reset_unit, update_param, clear_buffers and process_piece.
class Toy : public pi::UnitScheme<Toy, ToyDesc>
{
public:
    explicit Toy(piapi::HostInterface& h)
        : UnitScheme(h)
    {
        // Gain and offset share one flag, so a change to either recomputes both; mode has its own
        // flag and stays apart. The flags are members of this class and are already constructed
        // when this body runs.
        observe_group(param_change_flag_level, { Param_GAIN, Param_OFFSET });
        observe_group(param_change_flag_mode, { Param_MODE });
        set_default_nat(Param_GAIN, 1.0);
        set_default_nat(Param_MODE, 0.0);
        set_default_nat(Param_OFFSET, 0.0);
        // 0.01 s is 441 samples at 44.1 kHz, close to seven blocks of 64, so a gain change is
        // still in progress after the first block.
        set_ramp(Param_GAIN, 0.01);
    }

    void reset_unit(int max_len, int& latency)
    {
        reset_max_len = max_len;
        latency = 3;
    }

    void update_param(bool force)
    {
        // The master flag is the early exit for blocks where nothing changed. With force set, both
        // groups are recomputed whatever their flags say.
        if (!take_master_flag(force))
            return;
        if (take_flag(param_change_flag_level, force))
        {
            // This is the ramped value at the end of the block, not the target: one block after a
            // move from 1 to 2 it reads about 1.145.
            gain = float(param_nat_end(Param_GAIN));
            offset = float(param_nat_end(Param_OFFSET));
            ++nbr_updates_level;
        }
        if (take_flag(param_change_flag_mode, force))
        {
            mode = param_index(Param_MODE, 3, 0);
            ++nbr_updates_mode;
        }
    }

    void clear_buffers() { ++nbr_clears; }

    int process_piece(const piapi::ProcInfo& p)
    {
        // The return value tells the base how many outputs were written. With one input and two
        // outputs only channel 0 is computed here, and output 1 ends up as its copy.
        const int nbr_chn = nbr_chn_common(p);
        const float g = (mode == 2) ? 0.0f : (mode == 1 ? -gain : gain);
        for (int c = 0; c < nbr_chn; ++c)
            for (int i = 0; i < p.nbr_spl; ++i)
                p.out_buf_arr[c][i] = p.in_buf_arr[c][i] * g + offset;
        // One entry per call, which shows how the base split a block and that an empty block never
        // got here.
        piece_lengths.push_back(p.nbr_spl);
        return nbr_chn;
    }

    using UnitScheme::clamp_index;

    vbase::util::NotificationFlagCascadeSingle param_change_flag_level;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_mode;
    float gain = 0.0f;
    float offset = 0.0f;
    // Starts at an index no mode has, so a missing first update cannot pass for mode 0.
    int mode = -1;
    int reset_max_len = 0;
    int nbr_updates_level = 0;
    int nbr_updates_mode = 0;
    int nbr_clears = 0;
    std::vector<int> piece_lengths;
};

class UnitSchemeFixture : public ::testing::Test
{
protected:
    // Also the largest block length announced to reset, so longer runs have to be split.
    static constexpr int blk = 64;

    void SetUp() override
    {
        int latency = -1;
        ASSERT_EQ(unit.reset(44100.0, blk, latency), 0);
        EXPECT_EQ(latency, 3);
        // Different offsets per channel, and a slope of 0.001 per sample, make swapped channels or
        // a shifted piece show up as wrong values.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                in[c][i] = (c == 0 ? 0.5f : -0.25f) + 0.001f * float(i);
    }

    // One block of n samples with the given channel counts and events.
    void run(int n, std::vector<piapi::EventTs> evts = {}, int nbr_in = 2, int nbr_out = 2)
    {
        // The block takes pointers to events. They point into evts, which is held by value and not
        // resized, so they stay valid until process_block returns.
        std::vector<const piapi::EventTs*> ptrs;
        for (const auto& e : evts)
            ptrs.push_back(&e);
        const float* in_arr[2] = { in[0].data(), in[1].data() };
        float* out_arr[2] = { out[0].data(), out[1].data() };
        piapi::ProcInfo p;
        p.in_buf_arr = in_arr;
        p.out_buf_arr = out_arr;
        p.nbr_in_chn = nbr_in;
        p.nbr_out_chn = nbr_out;
        p.nbr_spl = n;
        p.evt_arr = ptrs.data();
        p.nbr_evt = int(ptrs.size());
        unit.process_block(p);
    }

    // Declared before the unit because the unit is constructed with a reference to it; members are
    // built in this order and destroyed in reverse.
    PluginPoolHostMini host;
    Toy unit { host };
    std::array<std::array<float, 256>, 2> in {};
    std::array<std::array<float, 256>, 2> out {};
};

TEST(UnitScheme, StateIsZeroUntilTheFirstReset)
{
    // Uses its own host and unit, since the fixture would already have reset the unit before the
    // first check.
    PluginPoolHostMini host;
    Toy unit(host);
    EXPECT_EQ(unit.get_state(), 0);
    int latency = 0;
    unit.reset(48000.0, 64, latency);
    EXPECT_EQ(unit.get_state(), 1);
    EXPECT_FLOAT_EQ(unit.get_sample_freq(), 48000.0f);
    EXPECT_EQ(unit.reset_max_len, 64);
}

TEST(UnitScheme, DescriptorReportsIdentityPinsAndNoNoteParameters)
{
    ToyDesc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "toy");
    EXPECT_EQ(info.name, "Toy unit\nToy");
    ASSERT_EQ(info.tag_list.size(), 1u);
    EXPECT_EQ(info.chn_mode, 0);
    int ni = -1, no = -1, ns = -1;
    d.get_nbr_io(ni, no, ns);
    EXPECT_EQ(ni, 1);
    EXPECT_EQ(no, 1);
    EXPECT_EQ(ns, 0);
    EXPECT_EQ(d.get_nbr_param(piapi::ParamCateg_GLOBAL), 3);
    EXPECT_EQ(d.get_nbr_param(piapi::ParamCateg_NOTE), 0);
    EXPECT_EQ(d.get_param_info(piapi::ParamCateg_GLOBAL, Param_OFFSET).get_name(0), "Offset\nOfs");
    EXPECT_EQ(d.get_param_info(piapi::ParamCateg_GLOBAL, Param_OFFSET).conv_nat_to_str(0.5, 0), "+50.00");
}

TEST_F(UnitSchemeFixture, FirstBlockAfterResetRecomputesEveryGroupWithoutEvents)
{
    run(blk);
    EXPECT_EQ(unit.nbr_updates_level, 1);
    EXPECT_EQ(unit.nbr_updates_mode, 1);
    EXPECT_FLOAT_EQ(unit.gain, 1.0f);
    EXPECT_EQ(unit.mode, 0);
    // A reset again (same rate) asks for the recomputation again.
    int latency = 0;
    unit.reset(44100.0, blk, latency);
    run(blk);
    EXPECT_EQ(unit.nbr_updates_level, 2);
    EXPECT_EQ(unit.nbr_updates_mode, 2);
}

TEST_F(UnitSchemeFixture, QuietBlockLeavesEveryFlagUnset)
{
    run(blk);
    // The counts are taken after the first block because that one always recomputes; the next two
    // must add nothing.
    const int lvl = unit.nbr_updates_level;
    const int mode = unit.nbr_updates_mode;
    run(blk);
    run(blk);
    EXPECT_EQ(unit.nbr_updates_level, lvl);
    EXPECT_EQ(unit.nbr_updates_mode, mode);
}

TEST_F(UnitSchemeFixture, EventReachesOnlyItsGroup)
{
    run(blk);
    const int lvl = unit.nbr_updates_level;
    // Three labels span 0 to 1, so 0.5 selects index 1, Invert. Gain stays 1 and offset 0, which
    // makes the output the exact negative of the input.
    run(blk, { piapi::EventTs::make_param(0, Param_MODE, 0.5f) });
    EXPECT_EQ(unit.mode, 1);
    EXPECT_EQ(unit.nbr_updates_level, lvl);
    EXPECT_FLOAT_EQ(out[0][10], -in[0][10]);
}

TEST_F(UnitSchemeFixture, RampAdvancesPerBlockAndParamValIsTheTarget)
{
    run(blk);
    // 1 -> 2 natural is 0.5 -> 1 normalised over 0.01 s = 441 samples.
    run(blk, { piapi::EventTs::make_param(0, Param_GAIN, 1.0f) });
    // The parameter read returns the normalised target at once, while the gain used for audio has
    // only reached 2 x 0.5726 = 1.145.
    EXPECT_DOUBLE_EQ(unit.get_param_val(piapi::ParamCateg_GLOBAL, Param_GAIN, -1), 1.0);
    const double expected_nrm = 0.5 + 0.5 * 64.0 / 441.0;
    EXPECT_NEAR(unit.gain, 2.0 * expected_nrm, 1e-5);
    // With these ten the ramp has had 11 x 64 = 704 samples, well past 441, and must rest on its
    // target without overshoot.
    for (int k = 0; k < 10; ++k)
        run(blk);
    EXPECT_FLOAT_EQ(unit.gain, 2.0f);
}

TEST_F(UnitSchemeFixture, ZeroSampleBlockAppliesEventsButNoRampAndNoProcessing)
{
    run(blk);
    unit.piece_lengths.clear();
    const int lvl = unit.nbr_updates_level;
    // In make_reset the second argument asks for a jump to the targets and the third for a buffer
    // clear, so this one only clears.
    run(0, { piapi::EventTs::make_param(0, Param_GAIN, 1.0f), piapi::EventTs::make_param(0, Param_MODE, 1.0f),
             piapi::EventTs::make_reset(0, false, true) });
    EXPECT_TRUE(unit.piece_lengths.empty());
    // The target moves and the clear runs at once, but the group recomputation waits for the next
    // block that has samples.
    EXPECT_EQ(unit.nbr_updates_level, lvl);
    EXPECT_EQ(unit.nbr_clears, 1);
    EXPECT_DOUBLE_EQ(unit.get_param_val(piapi::ParamCateg_GLOBAL, Param_GAIN, 0), 1.0);
    const auto& st = unit.use_state_set().use_state(Param_GAIN);
    EXPECT_DOUBLE_EQ(st.ramp_pos, 0.5); // no ramp step taken
    run(blk);
    EXPECT_EQ(unit.mode, 2);
    // The ramp starts here with a whole block of 64 samples, as if the empty block had not been
    // there.
    EXPECT_NEAR(unit.gain, 2.0 * (0.5 + 0.5 * 64.0 / 441.0), 1e-5);
}

TEST_F(UnitSchemeFixture, ClearRequestClearsOnceBeforeProcessing)
{
    run(blk, { piapi::EventTs::make_reset(0, false, true) });
    EXPECT_EQ(unit.nbr_clears, 1);
    run(blk);
    EXPECT_EQ(unit.nbr_clears, 1);
    // Over-long block: one clear for the whole block.
    run(200, { piapi::EventTs::make_reset(0, false, true) });
    EXPECT_EQ(unit.nbr_clears, 2);
}

TEST_F(UnitSchemeFixture, JumpRequestEndsTheRampInTheSameBlock)
{
    run(blk);
    // Without the jump, the first block would only bring the gain down to 2 x (0.5 - 0.0726) =
    // 0.855.
    run(blk, { piapi::EventTs::make_param(0, Param_GAIN, 0.0f), piapi::EventTs::make_reset(0, true, false) });
    EXPECT_FLOAT_EQ(unit.gain, 0.0f);
}

TEST_F(UnitSchemeFixture, BadParameterEventsAreSkipped)
{
    run(blk);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Covers an index below the range, the first one past it, one far out, and non-finite values
    // on valid indices. Each must leave the old target of 0.5 in place.
    run(blk, { piapi::EventTs::make_param(0, -1, 0.3f), piapi::EventTs::make_param(0, Param_NBR_ELT, 0.3f),
               piapi::EventTs::make_param(0, 1000000, 0.3f), piapi::EventTs::make_param(0, Param_GAIN, nan),
               piapi::EventTs::make_param(0, Param_OFFSET, inf) });
    EXPECT_DOUBLE_EQ(unit.get_param_val(piapi::ParamCateg_GLOBAL, Param_GAIN, 0), 0.5);
    EXPECT_DOUBLE_EQ(unit.get_param_val(piapi::ParamCateg_GLOBAL, Param_OFFSET, 0), 0.5);
    EXPECT_FLOAT_EQ(unit.gain, 1.0f);
    // Reading an unknown index gives 0 rather than touching the state array.
    EXPECT_DOUBLE_EQ(unit.get_param_val(piapi::ParamCateg_GLOBAL, 99, 0), 0.0);
}

TEST_F(UnitSchemeFixture, ValuesOutsideZeroToOneReadLimitedToTheRange)
{
    struct Case
    {
        int index;
        float nrm;
        float gain;
        float offset;
        int mode;
    };
    const Case cases[] = {
        { Param_GAIN, 3.0f, 2.0f, 0.0f, 0 },   // linear map would give 6
        { Param_GAIN, -1.0f, 0.0f, 0.0f, 0 },  // and -2
        { Param_OFFSET, 100.0f, 1.0f, 1.0f, 0 },
        { Param_MODE, 7.0f, 1.0f, 0.0f, 2 },   // enum index limited to the last label
        { Param_MODE, -3.0f, 1.0f, 0.0f, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        int latency = 0;
        unit.reset(44100.0, blk, latency);
        // Brings all three parameters to known values first, so each case shows the effect of its
        // single event.
        run(blk, { piapi::EventTs::make_param(0, Param_GAIN, 0.5f), piapi::EventTs::make_param(0, Param_OFFSET, 0.5f),
                   piapi::EventTs::make_param(0, Param_MODE, 0.0f), piapi::EventTs::make_reset(0, true, false) });
        // The jump removes the gain ramp, so the limit is seen in this very block. An offset of
        // 100 would map to -1 + 2 x 100 = 199 and must read as 1.
        run(blk, { piapi::EventTs::make_param(0, c.index, c.nrm), piapi::EventTs::make_reset(0, true, false) });
        EXPECT_FLOAT_EQ(unit.offset, c.offset);
        EXPECT_EQ(unit.mode, c.mode);
        EXPECT_FLOAT_EQ(unit.gain, c.gain);
        for (int i = 0; i < blk; ++i)
            ASSERT_TRUE(std::isfinite(out[0][i]));
    }
}

TEST(UnitScheme, ClampIndexRoundsLimitsAndTakesTheDefaultForNaN)
{
    struct Case
    {
        double v;
        int expected;
    };
    const Case cases[] = { { 0.49, 0 }, { 0.5, 1 }, { 2.6, 3 }, { 9.0, 3 }, { -0.7, 0 }, { 1e300, 3 },
                           { -1e300, 0 }, { std::numeric_limits<double>::quiet_NaN(), 2 } };
    // Arguments are value, count and default. 2.6 rounds to 3, 9.0 is limited to 3, and NaN gives
    // 2; 1e300 has to be limited before the conversion, since an out-of-range cast to int is
    // undefined.
    for (const Case& c : cases)
        EXPECT_EQ(Toy::clamp_index(c.v, 4, 2), c.expected) << c.v;
}

TEST_F(UnitSchemeFixture, ChannelRuleProcessesMinOfInputsAndOutputsAndCopiesOutputZero)
{
    struct Case
    {
        int nbr_in;
        int nbr_out;
    };
    for (const Case c : { Case { 2, 1 }, Case { 1, 2 }, Case { 2, 2 }, Case { 1, 1 } })
    {
        for (auto& o : out)
            o.fill(99.0f);
        // The buffers always hold two channels; only the counts change, so a write beyond nbr_out
        // lands on the 99 filler and is noticed.
        run(blk, {}, c.nbr_in, c.nbr_out);
        for (int i = 0; i < blk; ++i)
        {
            ASSERT_FLOAT_EQ(out[0][i], in[0][i]);
            const float expected1 = c.nbr_out == 2 ? (c.nbr_in == 2 ? in[1][i] : in[0][i]) : 99.0f; // 99: untouched
            ASSERT_FLOAT_EQ(out[1][i], expected1);
        }
    }
}

TEST_F(UnitSchemeFixture, BlockLongerThanTheLargestRunsInPiecesWithSameResult)
{
    run(blk);
    unit.piece_lengths.clear();
    run(200, { piapi::EventTs::make_param(0, Param_MODE, 0.5f) });
    // 200 = 3 x 64 + 8. The event at time 0 must hold for all four pieces, which the sample loop
    // below confirms.
    EXPECT_EQ(unit.piece_lengths, (std::vector<int> { 64, 64, 64, 8 }));
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_FLOAT_EQ(out[0][i], -in[0][i]) << i;
        ASSERT_FLOAT_EQ(out[1][i], -in[1][i]) << i;
    }
}

TEST_F(UnitSchemeFixture, BlocksOfEdgeLengthsAreProcessedWhole)
{
    for (int n : { 1, 63, 64 })
    {
        unit.piece_lengths.clear();
        run(n);
        ASSERT_EQ(unit.piece_lengths.size(), 1u);
        EXPECT_EQ(unit.piece_lengths[0], n);
    }
    unit.piece_lengths.clear();
    run(65);
    EXPECT_EQ(unit.piece_lengths, (std::vector<int> { 64, 1 }));
}

TEST(UnitScheme, BadResetArgumentsFallBackToUsableValues)
{
    PluginPoolHostMini host;
    Toy unit(host);
    int latency = 0;
    // A NaN rate falls back to 44100 and a length of 0 is raised to 1; a negative rate takes the
    // same fallback.
    unit.reset(std::numeric_limits<double>::quiet_NaN(), 0, latency);
    EXPECT_FLOAT_EQ(unit.get_sample_freq(), 44100.0f);
    EXPECT_EQ(unit.get_max_block_len(), 1);
    unit.reset(-5.0, 64, latency);
    EXPECT_FLOAT_EQ(unit.get_sample_freq(), 44100.0f);
}

} // namespace unit_scheme_test
