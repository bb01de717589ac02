// Parameter states, ramps, change bits and the notification classes.

#include "dsp/pi/ParamDescSet.h"
#include "dsp/pi/ParamStateSet.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/vbase/util/Notification.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>

namespace
{

using namespace vad;

// Counts its notifications.
class CountingObserver : public vbase::util::ObserverInterface
{
public:
    // One instance can watch many observables, so this is the total over all of them and does not
    // tell which one notified.
    int _count = 0;

protected:
    void do_update (vbase::util::ObservableInterface&) override { ++_count; }
};

class ParamStateFixture : public ::testing::Test
{
protected:
    static constexpr int _nbr_param = 40;  // two levels of change bits

    // The descriptors go in before init, which receives the filled set. One observer is then
    // attached to all 40 parameters, so _count sums their notifications.
    ParamStateFixture ()
    : _desc_set (_nbr_param, 0)
    {
        for (int k = 0; k < _nbr_param; ++k)
        {
            _desc_set.add_glob (k, std::make_shared<pi::param::TplLin> (0, 1, "P%d", "", k));
        }
        _set.init (piapi::ParamCateg_GLOBAL, _desc_set);
        for (int k = 0; k < _nbr_param; ++k)
        {
            _set.use_observable (k).add_observer (_obs);
        }
    }

    // Declared before _set because the states keep pointers to these descriptors (see the st.desc
    // check), so the descriptors have to be destroyed last.
    pi::ParamDescSet _desc_set;
    pi::ParamStateSet _set;
    CountingObserver _obs;
};

TEST_F (ParamStateFixture, InitialStateIsIdleAt44100)
{
    const auto& st = _set.use_state (3);
    EXPECT_EQ (st.sample_freq, 44100);
    EXPECT_EQ (st.ramp_time, 0);
    EXPECT_TRUE (std::isinf (st.ramp_rate));
    EXPECT_EQ (st.ramp_to, 0);
    EXPECT_EQ (st.desc, &_desc_set.use_param (piapi::ParamCateg_GLOBAL, 3));
    EXPECT_FALSE (_set.is_marked (3));
}

// With the default ramp time of 0 the new value is both start and end of the next block. Index 35
// lies past the first 32 parameters.
TEST_F (ParamStateFixture, ValueWithoutRampShowsFromNextBlockAndClearsMark)
{
    _set.set_val (35, 0.3);
    EXPECT_TRUE (_set.is_marked (35));
    EXPECT_EQ (_set.use_state (35).val_blk_end, 0);  // block values move in process_block
    _set.process_block (64);
    EXPECT_DOUBLE_EQ (_set.use_state (35).val_blk_beg, 0.3);
    EXPECT_DOUBLE_EQ (_set.use_state (35).val_blk_end, 0.3);
    EXPECT_FALSE (_set.is_marked (35));
}

// The ramp lasts 0.01 s x 44100 = 441 samples. Six blocks cover 384 of them and the seventh
// reaches 448, so the value lands on the target there and not past it.
TEST_F (ParamStateFixture, RampArrivesInSeventhBlockAndSettlesInEighth)
{
    _set.set_ramp_time (1, 0.01);
    _set.set_val (1, 1);
    // The step is the distance divided by the ramp length in samples, here (1 - 0) / 441, and is
    // known as soon as the value is set.
    EXPECT_DOUBLE_EQ (_set.use_state (1).ramp_step, 1.0 / 441);
    _set.process_block (64);
    EXPECT_DOUBLE_EQ (_set.use_state (1).val_blk_beg, 0);
    EXPECT_NEAR (_set.use_state (1).val_blk_end, 64.0 / 441, 1e-15);
    for (int b = 2; b <= 6; ++b)
    {
        _set.process_block (64);
        EXPECT_LT (_set.use_state (1).val_blk_end, 1) << "block " << b;
    }
    _set.process_block (64);
    EXPECT_EQ (_set.use_state (1).val_blk_end, 1);
    EXPECT_TRUE (_set.is_marked (1));   // still marked in the block of arrival
    // Taken after the arrival, so the checks below count only what the settling blocks send.
    const int before = _obs._count;
    _set.process_block (64);
    EXPECT_EQ (_set.use_state (1).val_blk_beg, 1);
    EXPECT_EQ (_obs._count, before + 1);  // one more notification, then silence
    EXPECT_FALSE (_set.is_marked (1));
    _set.process_block (64);
    EXPECT_EQ (_obs._count, before + 1);
}

// At 48000 Hz the same 0.01 s becomes 480 samples, so the rate drops from 1/441 to 1/480.
TEST_F (ParamStateFixture, SampleFreqMarksEveryParameterAndRescalesRamps)
{
    _set.set_ramp_time (0, 0.01);
    _set.set_sample_freq (48000);
    EXPECT_DOUBLE_EQ (_set.use_state (0).ramp_rate, 1.0 / 480);
    // Exactly one notification per parameter; this also shows that set_ramp_time sent none, since
    // the count started at 0.
    EXPECT_EQ (_obs._count, _nbr_param);
    for (int k = 0; k < _nbr_param; ++k)
    {
        EXPECT_TRUE (_set.is_marked (k));
    }
    // One block clears the marks even though no value moved.
    _set.process_block (64);
    for (int k = 0; k < _nbr_param; ++k)
    {
        EXPECT_FALSE (_set.is_marked (k));
    }
}

// On the range -10 to 30, the natural value 20 is stored as (20 + 10) / 40 = 0.75.
TEST_F (ParamStateFixture, SetValNatConvertsThroughDescriptor)
{
    pi::ParamDescSet desc_set (1, 0);
    desc_set.add_glob (0, std::make_shared<pi::param::TplLin> (-10, 30, "X", ""));
    pi::ParamStateSet set;
    set.init (piapi::ParamCateg_GLOBAL, desc_set);
    set.set_val_nat (desc_set, 0, 20);
    EXPECT_DOUBLE_EQ (set.get_val_tgt (0), 0.75);
    EXPECT_DOUBLE_EQ (set.get_val_tgt_nat (0), 20);
    // The target is readable straight after setting, but the block-end value follows only once a
    // block has been processed.
    set.process_block (16);
    EXPECT_DOUBLE_EQ (set.get_val_end_nat (0), 20);
}

// Adding an observer a second time leaves the list as it was, so one notification reaches it once,
// and a single removal takes it out completely.
TEST (Notification, MultiObservableKeepsOneEntryPerObserverInOrder)
{
    vbase::util::NotificationFlagCascadeMulti obs;
    CountingObserver a;
    CountingObserver b;
    obs.add_observer (a);
    obs.add_observer (a);
    obs.add_observer (b);
    EXPECT_EQ (obs.get_nbr_observers (), 2);
    obs.notify_observers ();
    EXPECT_EQ (a._count, 1);
    EXPECT_EQ (b._count, 1);
    obs.remove_observer (a);
    EXPECT_EQ (obs.get_nbr_observers (), 1);
    obs.remove_observer (b);
    EXPECT_EQ (obs.get_nbr_observers (), 0);
}

// Setting a flag that is already up still notifies the observer, hence a count of 2. Code
// downstream can therefore lower its own flag and still hear about the next change.
TEST (Notification, CascadeForwardsEveryTimeAndResetDoesNotNotify)
{
    vbase::util::NotificationFlagCascadeSingle group;
    CountingObserver master;
    group.add_observer (master);
    group.set ();
    group.set ();
    EXPECT_EQ (master._count, 2);
    EXPECT_TRUE (group.get_state ());
    group.reset ();
    EXPECT_FALSE (group.get_state ());
    EXPECT_EQ (master._count, 2);

    CountingObserver other;
    group.remove_observer (other);    // not its observer: kept
    EXPECT_EQ (group.get_observer (), &master);
    group.add_observer (other);       // replaces the one observer
    group.set ();
    // The count stays at 2 because adding the new observer dropped this one.
    EXPECT_EQ (master._count, 2);
    EXPECT_EQ (other._count, 1);
}

// This is the wiring GainUnit-style units use: one parameter notification raises the group flag,
// which passes it on to the master flag in the same call.
TEST (Notification, ChainSetsGroupAndMasterFlags)
{
    vbase::util::NotificationFlagCascadeMulti param;
    vbase::util::NotificationFlagCascadeSingle group;
    vbase::util::NotificationFlag master;
    param.add_observer (group);
    group.add_observer (master);
    param.notify_observers ();
    EXPECT_TRUE (group.get_state ());
    EXPECT_TRUE (master.get_state ());
    EXPECT_FALSE (param.get_state ());   // only its observable side was used
}

} // namespace
