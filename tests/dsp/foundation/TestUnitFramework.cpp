// A small gain unit built on the framework the way the library units are, driven through
// ProcInfo blocks with parameter and reset events.

#include "dsp/pi/ParamDescSet.h"
#include "dsp/pi/ParamProcSimple.h"
#include "dsp/pi/ParamStateSet.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/piapi/PluginDescInterface.h"
#include "dsp/piapi/PluginInterface.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/vbase/util/Notification.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{

using namespace vad;

// The values double as parameter indices in the descriptor and state sets, so they must stay
// contiguous from 0; Param_NBR_ELT then gives the size of both.
enum Param
{
    Param_GAIN = 0,
    Param_MODE,
    Param_NBR_ELT
};

// Describes the unit to a host and owns the parameter descriptors. GainUnit holds its own instance
// and shares the same descriptors with its state set.
class GainDesc : public piapi::PluginDescInterface
{
public:
    GainDesc ()
    : _desc_set (Param_NBR_ELT, 0)
    {
        // With a natural range of 0 to 2, the normalised value is half the gain: 0.5 is unity and
        // 0.25 is a gain of 0.5.
        _desc_set.add_glob (Param_GAIN, std::make_shared<pi::param::TplLin> (0, 2, "Gain\nG", "", 0, "%.2f"));
        _desc_set.add_glob (Param_MODE, std::make_shared<pi::param::TplEnum> ("Plain\nInvert", "Mode", ""));
        _info.unique_id = "testgain";
        _info.name = "Test gain\nGain";
    }
    // Gives GainUnit the concrete set, which it needs for init and for converting natural values;
    // the plugin interface exposes single descriptors only.
    const pi::ParamDescSet& use_desc_set () const { return _desc_set; }

protected:
    piapi::PluginIdentity do_get_info () const override { return _info; }
    void do_get_nbr_io (int& nbr_i, int& nbr_o, int& nbr_s) const override
    {
        nbr_i = 1;
        nbr_o = 1;
        nbr_s = 0;
    }
    int do_get_nbr_param (piapi::ParamCateg categ) const override { return _desc_set.get_nbr_param (categ); }
    // The reference points into _desc_set, so it must not be used after this object is gone.
    const piapi::ParamDescInterface& do_get_param_info (piapi::ParamCateg categ, int index) const override
    {
        return _desc_set.use_param (categ, index);
    }

private:
    pi::ParamDescSet _desc_set;
    piapi::PluginIdentity _info;
};

// Change path: an event moves a parameter target, the state set notifies, the notification raises
// a group flag and then _flag_master, and update_param recomputes only the groups that were
// raised.
class GainUnit : public piapi::PluginInterface
{
public:
    // The defaults are set before the observers are attached, so they raise no flag here; the
    // forced update in do_reset picks them up. The gain gets its ramp time only after its default
    // value.
    explicit GainUnit (piapi::HostInterface& host)
    : _host (host)
    , _param_proc (_state_set)
    {
        _state_set.init (piapi::ParamCateg_GLOBAL, _desc.use_desc_set ());
        _state_set.set_val_nat (_desc.use_desc_set (), Param_GAIN, 1);
        _state_set.set_val_nat (_desc.use_desc_set (), Param_MODE, 0);
        _state_set.set_ramp_time (Param_GAIN, 0.01);
        _state_set.use_observable (Param_GAIN).add_observer (_flag_gain);
        _state_set.use_observable (Param_MODE).add_observer (_flag_mode);
        _flag_gain.add_observer (_flag_master);
        _flag_mode.add_observer (_flag_master);
    }

    int _nbr_updates_gain = 0;   // recomputations of the gain group
    int _nbr_clears = 0;         // audio state clearings
    const pi::ParamStateSet& use_state_set () const { return _state_set; }

protected:
    int do_get_state () const override { return _state; }
    // Returns the normalised target, not the ramped position, so a host reads the new value as
    // soon as the event is handled.
    double do_get_param_val (piapi::ParamCateg /*categ*/, int index, int /*note_id*/) const override
    {
        return _state_set.get_val_tgt (index);
    }
    // The sample rate comes first, since ramp steps depend on it. The forced update fills
    // _gain_end and _sign and lowers the flags raised so far. The jump request stays pending, so
    // events in the next block take effect without a ramp.
    int do_reset (double sample_freq, int /*max_block_len*/, int& latency) override
    {
        _state_set.set_sample_freq (sample_freq);
        _state_set.clear_buffers ();
        update_param (true);
        _param_proc.request_jump ();
        _state = 1;
        latency = 0;
        return 0;
    }
    // The order matters: events set the targets, the state set then moves the block values and
    // notifies, and only then can update_param read the new block-end gain. Swapping the steps
    // would leave the audio one block behind.
    void do_process_block (piapi::ProcInfo& proc) override
    {
        _param_proc.handle_msg (proc);
        _state_set.process_block (proc.nbr_spl);
        update_param (false);
        if (_param_proc.is_clear ())
        {
            ++_nbr_clears;
        }
        // The gain ramps linearly from the block-start to the block-end value.
        const float g0 = float (_state_set.get_val_beg_nat (Param_GAIN)) * _sign;
        // The cached value can be used because a moving ramp notifies in each block, so _gain_end
        // is refreshed whenever it changes. The sign applies to both ends, so a mode change flips
        // the whole block at once.
        const float g1 = _gain_end * _sign;
        const int n = proc.nbr_spl;
        for (int i = 0; i < n; ++i)
        {
            // The fraction stops at (n - 1) / n; the end value itself is the first sample of the
            // next block, so consecutive blocks join without a repeated step. With n = 0 the loop
            // body, and so the division, is not reached.
            const float g = g0 + (g1 - g0) * float (i) / float (n);
            proc.out_buf_arr [0] [i] = proc.in_buf_arr [0] [i] * g;
        }
    }

private:
    // With force set, all groups are recomputed whatever the flags say, as a reset needs.
    // Otherwise a quiet block costs a single flag test.
    void update_param (bool force)
    {
        if (! _flag_master.get_state () && ! force)
        {
            return;
        }
        // Each flag has to be lowered once handled, or the work would be repeated in every later
        // block.
        _flag_master.reset ();
        if (_flag_gain.get_state () || force)
        {
            _flag_gain.reset ();
            _gain_end = float (_state_set.get_val_end_nat (Param_GAIN));
            ++_nbr_updates_gain;
        }
        if (_flag_mode.get_state () || force)
        {
            _flag_mode.reset ();
            // Uses the target rather than the block-end value, so the switch takes effect in the
            // block of its event. The natural values are 0 and 1, and 0.5 separates them.
            _sign = (_state_set.get_val_tgt_nat (Param_MODE) > 0.5) ? -1.f : 1.f;
        }
    }

    piapi::HostInterface& _host;
    int _state = 0;
    GainDesc _desc;
    // Has to stay above _param_proc, which is constructed with a reference to it.
    pi::ParamStateSet _state_set;
    pi::ParamProcSimple _param_proc;
    vbase::util::NotificationFlag _flag_master;
    vbase::util::NotificationFlagCascadeSingle _flag_gain;
    vbase::util::NotificationFlagCascadeSingle _flag_mode;
    // Natural gain at the end of the current block, without the sign.
    float _gain_end = 1;
    float _sign = 1;
};

// Runs one block of ones through the unit with the given events (sorted by timestamp).
class GainUnitFixture : public ::testing::Test
{
protected:
    static constexpr int _blk_len = 64;

    // Latency starts at -1 so the check proves that the unit wrote it. With an input of ones, each
    // output sample equals the gain applied to it. The reset also leaves a jump pending, which the
    // first block of each test uses up.
    void SetUp () override
    {
        int latency = -1;
        ASSERT_EQ (_unit.reset (44100, _blk_len, latency), 0);
        EXPECT_EQ (latency, 0);
        _in.fill (1.f);
    }

    // The pointers refer to elements of the by-value list, which is left unchanged and lives until
    // process_block returns. Without arguments the block carries no events.
    void run (std::vector<piapi::EventTs> evt_list = {})
    {
        std::vector<const piapi::EventTs*> ptr_list;
        for (const auto& e : evt_list)
        {
            ptr_list.push_back (&e);
        }
        float* out_arr [1] = { _out.data () };
        const float* in_arr [1] = { _in.data () };
        piapi::ProcInfo proc;
        proc.out_buf_arr = out_arr;
        proc.in_buf_arr = in_arr;
        proc.nbr_in_chn = 1;
        proc.nbr_out_chn = 1;
        proc.nbr_spl = _blk_len;
        proc.evt_arr = ptr_list.data ();
        proc.nbr_evt = int (ptr_list.size ());
        _unit.process_block (proc);
    }

    const pi::ParamState& gain_state () const { return _unit.use_state_set ().use_state (Param_GAIN); }

    // Declared before _unit, which keeps a reference to it.
    PluginPoolHostMini _host;
    GainUnit _unit { _host };
    std::array<float, _blk_len> _in {};
    std::array<float, _blk_len> _out {};
};

TEST (PluginPoolHostMini, FreshIdIsMinusOneAndStoresId)
{
    PluginPoolHostMini host;
    EXPECT_EQ (host.get_plugin_id (), -1);
    host.set_plugin_id (7);
    EXPECT_EQ (host.get_plugin_id (), 7);
}

// The counts start at -1 to show that each one is written, including the one reported as 0.
TEST (PluginDesc, ReportsIdentityPinsAndEmptyNoteCategory)
{
    GainDesc desc;
    int ni = -1;
    int no = -1;
    int ns = -1;
    desc.get_nbr_io (ni, no, ns);
    EXPECT_EQ (ni, 1);
    EXPECT_EQ (no, 1);
    EXPECT_EQ (ns, 0);
    EXPECT_EQ (desc.get_nbr_param (piapi::ParamCateg_GLOBAL), 2);
    EXPECT_EQ (desc.get_nbr_param (piapi::ParamCateg_NOTE), 0);
    EXPECT_EQ (desc.get_info ().unique_id, "testgain");
    EXPECT_EQ (desc.get_param_info (piapi::ParamCateg_GLOBAL, Param_GAIN).get_name (1), "G");
}

TEST_F (GainUnitFixture, StateBecomesActiveAfterReset)
{
    PluginPoolHostMini host;
    GainUnit fresh (host);
    EXPECT_EQ (fresh.get_state (), 0);
    EXPECT_EQ (_unit.get_state (), 1);
}

// No block runs first, so the jump requested by the reset in SetUp is still pending.
TEST_F (GainUnitFixture, FirstBlockAfterResetJumpsToTarget)
{
    // The event sets gain 0.5 (normalised 0.25); the pending jump makes it arrive at once.
    run ({ piapi::EventTs::make_param (0, Param_GAIN, 0.25f) });
    EXPECT_DOUBLE_EQ (gain_state ().val_blk_beg, 0.25);
    EXPECT_DOUBLE_EQ (gain_state ().val_blk_end, 0.25);
    for (float v : _out)
    {
        EXPECT_FLOAT_EQ (v, 0.5f);
    }
}

TEST_F (GainUnitFixture, ParamEventRampsOverTenMilliseconds)
{
    // Uses up the pending jump; without this block the event below would arrive at once instead of
    // ramping.
    run ();
    // From normalised 0.5 (gain 1) to 1 (gain 2): 0.5 per 441 samples.
    run ({ piapi::EventTs::make_param (0, Param_GAIN, 1.0f) });
    EXPECT_NEAR (_unit.get_param_val (piapi::ParamCateg_GLOBAL, Param_GAIN, -1), 1.0, 1e-12);
    EXPECT_NEAR (gain_state ().val_blk_beg, 0.5, 1e-12);
    EXPECT_NEAR (gain_state ().val_blk_end, 0.5 + 64 * 0.5 / 441, 1e-12);
    EXPECT_FLOAT_EQ (_out [0], 1.f);
    // The last sample sits at 63/64 of the way, so it stays below the block-end gain.
    EXPECT_LT (_out [63], float (2 * (0.5 + 64 * 0.5 / 441)));

    int blocks = 1;
    // The limit of 20 ends the loop if the ramp never arrives.
    while (gain_state ().val_blk_end < 1.0 && blocks < 20)
    {
        run ();
        ++blocks;
    }
    EXPECT_EQ (blocks, 7);  // 7 * 64 = 448 >= 441
    // Last block: from the position after six blocks to the target gain 2.
    const double g0 = 2 * (0.5 + 384 * 0.5 / 441);
    EXPECT_NEAR (_out [63], g0 + (2 - g0) * 63 / 64, 1e-5);
}

// After one block the position is about 0.573. Going to 0.8 from there would need (0.8 - 0.573) /
// 441, or 0.00052 per sample, less than the running 0.5 / 441 = 0.00113, so the larger step is
// kept.
TEST_F (GainUnitFixture, SteeperRunningRampSurvivesRetargetInSameDirection)
{
    run ();
    run ({ piapi::EventTs::make_param (0, Param_GAIN, 1.0f) });
    const double step_first = gain_state ().ramp_step;
    EXPECT_NEAR (step_first, 0.5 / 441, 1e-15);
    // A nearer target in the same direction would give a smaller step: the running one stays.
    run ({ piapi::EventTs::make_param (0, Param_GAIN, 0.8f) });
    EXPECT_DOUBLE_EQ (gain_state ().ramp_step, step_first);
    EXPECT_DOUBLE_EQ (gain_state ().ramp_to, double (0.8f));
    // Retargeting downwards takes the new step at once.
    const double pos = gain_state ().ramp_pos;
    run ({ piapi::EventTs::make_param (0, Param_GAIN, 0.0f) });
    EXPECT_NEAR (gain_state ().ramp_step, (0.0 - pos) / 441, 1e-15);
}

// The first ramp steps by 0.1 / 441 and reaches about 0.515. The new target asks for about 0.485 /
// 441, which is steeper and so takes over, measured from the current position and not from the old
// start.
TEST_F (GainUnitFixture, SteeperNewStepReplacesRunningOne)
{
    run ();
    run ({ piapi::EventTs::make_param (0, Param_GAIN, 0.6f) });
    const double pos = gain_state ().ramp_pos;
    run ({ piapi::EventTs::make_param (0, Param_GAIN, 1.0f) });
    EXPECT_NEAR (gain_state ().ramp_step, (1.0 - pos) / 441, 1e-15);
}

TEST_F (GainUnitFixture, ResetEventWithJumpEndsRampInSameBlockAndClearIsReported)
{
    run ();
    run ({ piapi::EventTs::make_param (0, Param_GAIN, 1.0f) });
    // The ramp must still be under way, or the jump below would prove nothing.
    ASSERT_LT (gain_state ().val_blk_end, 1.0);
    run ({ piapi::EventTs::make_reset (10, true, true) });
    EXPECT_DOUBLE_EQ (gain_state ().val_blk_beg, 1.0);
    EXPECT_DOUBLE_EQ (gain_state ().val_blk_end, 1.0);
    EXPECT_EQ (_unit._nbr_clears, 1);
    run ();
    EXPECT_EQ (_unit._nbr_clears, 1);  // the request held for one block only
}

TEST_F (GainUnitFixture, LaterEventForSameParameterWinsAndTimestampsAreIgnored)
{
    run ();
    int latency = 0;
    _unit.reset (44100, _blk_len, latency);
    run ({ piapi::EventTs::make_param (3, Param_GAIN, 0.1f), piapi::EventTs::make_param (40, Param_GAIN, 0.75f) });
    EXPECT_DOUBLE_EQ (gain_state ().ramp_to, double (0.75f));
    // Applied at block start (jump after reset): the first sample already has the gain.
    EXPECT_FLOAT_EQ (_out [0], 1.5f);
}

TEST_F (GainUnitFixture, UnknownEventTypeChangesNothing)
{
    run ();
    // Built as a valid event for gain 0 and then given another type, so the output would go silent
    // if the payload were applied anyway.
    piapi::EventTs odd = piapi::EventTs::make_param (0, Param_GAIN, 0.0f);
    odd.type = 3;
    run ({ odd });
    EXPECT_DOUBLE_EQ (gain_state ().ramp_to, 0.5);
    EXPECT_FLOAT_EQ (_out [0], 1.f);
}

// The two blocks before the count is taken let notifications left over from the reset pass; after
// that the flags stay down and update_param returns early.
TEST_F (GainUnitFixture, QuietBlocksNotifyNobody)
{
    run ();
    run ();
    const int updates = _unit._nbr_updates_gain;
    run ();
    run ();
    EXPECT_EQ (_unit._nbr_updates_gain, updates);
}

TEST_F (GainUnitFixture, SwitchParameterReadAsTarget)
{
    run ();
    run ({ piapi::EventTs::make_param (0, Param_MODE, 1.0f) });
    // The gain is still 1, so -1 in the first sample shows that the sign switches without a ramp.
    EXPECT_FLOAT_EQ (_out [0], -1.f);
}

} // namespace
