// Sync modes, rate scales and conversions, the host lock and the per-block preparation.
#include "EvaluatorHarness.h"

#include <gtest/gtest.h>

using eval_test::Harness;
using eval_test::rate_value;
using eval_test::sync_value;

// Each function turns a 0..1 value into the nearest step index, so a value of k/N must give
// exactly k even when the float lands slightly low. Out-of-range input clamps (rate -1 gives 0)
// and a NaN sync value gives 0.
TEST (SGProcessorSteps, StepFunctionsPickTheirIndex)
{
    struct Case
    {
        const char* what;
        // A plain function pointer lets one table drive all four static functions, so no harness
        // or evaluator is built here.
        int (*fn) (float);
        float v;
        int expected;
    };
    // Sync 0.45 shows the rounding from below: (0.45 + 1/18) * 9 is about 4.55, which floors to 4,
    // while 0.5 gives exactly 5.
    const Case cases[] = {
        { "sync 0.5", SG_Processor::sync_mode_of, 0.5f, 5 },      // floor((0.5 + 1/18) * 9)
        { "sync 0.45", SG_Processor::sync_mode_of, 0.45f, 4 },
        { "sync 0", SG_Processor::sync_mode_of, 0.0f, 0 },
        { "sync 1", SG_Processor::sync_mode_of, 1.0f, 9 },
        { "sync NaN", SG_Processor::sync_mode_of, std::nanf (""), 0 },
        { "rate 7/24", SG_Processor::rate_index_of, 7.0f / 24.0f, 7 },
        { "rate 1", SG_Processor::rate_index_of, 1.0f, 24 },
        { "rate -1", SG_Processor::rate_index_of, -1.0f, 0 },
        { "note 69/127", SG_Processor::note_index_of, 69.0f / 127.0f, 69 },
        { "note 1", SG_Processor::note_index_of, 1.0f, 127 },
        // floor((0.5 + 1/94) * 47) = floor(24.0) = 24 ("Div16"); PLAYSTOP (23) sits at 23/47.
        { "proc 0.5", SG_Processor::operation_of, 0.5f, 24 },
        { "proc 23/47", SG_Processor::operation_of, 23.0f / 47.0f, 23 },
        { "proc 1", SG_Processor::operation_of, 1.0f, 47 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.fn (c.v), c.expected) << c.what;
}

TEST (SGProcessorSteps, NoteTableHoldsPeriodsThreeOctavesDown)
{
    // Three octaves down means eight times the period: note 69 at 440 Hz gives 8 / 440 =
    // 0.01818182 s.
    EXPECT_NEAR (SG_Processor::all_Note_Second[0], 0.9784977f, 1e-6f);
    EXPECT_NEAR (SG_Processor::all_Note_Second[69], 0.01818182f, 1e-7f);
    EXPECT_NEAR (SG_Processor::all_Note_Second[127], 0.00063776f, 1e-8f);
    // The two tables must stay reciprocal entry by entry, so a change to one multiplier needs the
    // matching change in the other.
    for (int k = 0; k < 25; ++k)
        EXPECT_DOUBLE_EQ (SG_Processor::mult_values[k] * SG_Processor::mult_values_INV[k], 1.0) << k;
}

TEST (SGProcessorSteps, UnusableTempoCountsAs120)
{
    // Zero, negative, NaN and infinite tempos must all be replaced, because the bar length is
    // derived by dividing by the tempo.
    for (double t : { 0.0, -50.0, std::nan (""), HUGE_VAL })
        EXPECT_EQ (SG_Processor::safe_tempo (t), 120.0) << t;
    EXPECT_EQ (SG_Processor::safe_tempo (90.0), 90.0);
}

class SGProcessorConversion : public ::testing::Test
{
protected:
    // Declaration order matters: node is created from h and e from node, and members are
    // initialised in that order. Each test gets its own fixture, so nothing carries over.
    Harness h;
    SG* node = h.add (0, 0, 1);
    SG_Processor* e = h.top (node);
    // No block runs in these tests, so the bar length is written by hand. Two seconds is a 4/4 bar
    // at 120 BPM, and the bar-sync expectations below scale with it.
    void SetUp() override { node->data->SG_SYNC_BAR_IN_SECOND = 2.0; }
};

TEST_F (SGProcessorConversion, RateValuesToSecondsPerMode)
{
    EXPECT_DOUBLE_EQ (e->SYNC_Translate_01_to_Real_Second (rate_value (7), 2), 2.0);   // one bar
    EXPECT_DOUBLE_EQ (e->SYNC_Translate_01_to_Real_Second (rate_value (0), 2), 8.0);   // four bars
    EXPECT_NEAR (e->SYNC_Translate_01_to_Real_Second (0.0f, 4), 0.9784977, 1e-6);
    // Mode 3 runs the other way round from modes 0 and 1: its period shrinks from 8 s to 1 ms as
    // the value rises.
    EXPECT_NEAR (e->SYNC_Translate_01_to_Real_Second (1.0f, 3), 1.0 / 1000.0, 1e-12);
    EXPECT_NEAR (e->SYNC_Translate_01_to_Real_Second (0.0f, 3), 8.0, 1e-12);
    EXPECT_NEAR (e->SYNC_Translate_01_to_Real_Second (1.0f, 1), 8.0, 1e-12);
    EXPECT_NEAR (e->SYNC_Translate_01_to_Real_Second (0.0f, 0), 0.001, 1e-12);
    // The midpoint pins the curve between the 1 ms and 8 s ends: 0.5 to the fourth power is 1/16,
    // giving about 0.501 s. A linear mapping would give about 4 s and fail.
    EXPECT_NEAR (e->SYNC_Translate_01_to_Real_Second (0.5f, 7), 0.001 + 7.999 / 16.0, 1e-9);
}

TEST_F (SGProcessorConversion, SecondsBackToRateValues)
{
    EXPECT_FLOAT_EQ (e->SYNC_Translate_Real_Second_to_01 (2.0, 2), 7.0f / 24.0f);
    // A period longer than the largest multiple, four bars or 8 s here, clamps to index 0.
    EXPECT_EQ (e->SYNC_Translate_Real_Second_to_01 (100.0, 2), 0.0f);
    // 1/16 bar is not a candidate: the nearest of entries 0..23 is 1/15.
    EXPECT_FLOAT_EQ (e->SYNC_Translate_Real_Second_to_01 (2.0 / 16.0, 2), 23.0f / 24.0f);
    EXPECT_FLOAT_EQ (e->SYNC_Translate_Real_Second_to_01 (0.0181818, 4), 69.0f / 127.0f);
    // 0.0001 s is shorter than the period of note 127 (about 0.00064 s), so the result clamps to
    // the top of the range.
    EXPECT_EQ (e->SYNC_Translate_Real_Second_to_01 (0.0001, 4), 1.0f);
    EXPECT_FLOAT_EQ (e->SYNC_Translate_Real_Second_to_01 (8.0, 1), 1.0f);
    EXPECT_FLOAT_EQ (e->SYNC_Translate_Real_Second_to_01 (0.001 + 7.999 / 16.0, 1), 0.5f);
    EXPECT_EQ (e->SYNC_Translate_Real_Second_to_01 (-3.0, 1), 0.0f);
}

TEST_F (SGProcessorConversion, BarToSecondsAndBackSnapsToBarMultiples)
{
    // The loop stops at 23 because entry 24 is not a candidate on the way back and would return as
    // 23. The seconds value passes through a float, and snapping to the nearest multiple absorbs
    // that rounding.
    for (int k = 0; k < 24; ++k)
    {
        const float sec = e->SYNC_Translate_Real_Second_to_01 (e->SYNC_Translate_01_to_Real_Second (rate_value (k), 2), 1);
        const float back = e->SYNC_Translate_Real_Second_to_01 (e->SYNC_Translate_01_to_Real_Second (sec, 1), 2);
        EXPECT_NEAR (back, rate_value (k), 1e-6f) << k;
    }
    // A seconds value between two bar multiples lands on the nearer one.
    EXPECT_FLOAT_EQ (e->SYNC_Translate_Real_Second_to_01 (2.1, 2), 7.0f / 24.0f);
}

// An LFO in bar sync locked to the host: one bar of `numerator` quarters everywhere.
TEST (SGProcessorHostLock, PhaseAndIncrementFromTheTransport)
{
    struct Case
    {
        int numerator;
        double bpm;
        double ppq;
        double bar;   // seconds per bar
        double phase; // ppq / numerator cycles of one bar
    };
    // Bar length is numerator * 60 / bpm, so 7 quarters at 140 BPM last 3 s and ppq 3.5 is half a
    // cycle. The phase is not wrapped: ppq 6 in 4/4 stays 1.5.
    const Case cases[] = {
        { 4, 120.0, 6.0, 2.0, 1.5 },
        { 3, 120.0, 6.0, 1.5, 2.0 },
        { 7, 140.0, 3.5, 3.0, 0.5 },
        { 4, 0.0, 2.0, 2.0, 0.5 },    // tempo 0 counts as 120
    };
    for (const auto& c : cases)
    {
        Harness h;
        SG* lfo = h.add (0, 0, 1);
        lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (2);
        lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = rate_value (7);
        h.top (lfo);
        h.build();
        // The transport must be set before the block runs, since the block takes its bar length
        // and starting phase from it.
        h.position.timeSigNumerator = c.numerator;
        h.position.bpm = c.bpm;
        h.position.ppqPosition = c.ppq;
        h.block (64);
        const SG_DATA& d = *lfo->data;
        EXPECT_EQ (d.SG_SYNC, 2);
        EXPECT_NEAR (d.SG_SYNC_BAR_IN_SECOND, c.bar, 1e-12) << c.numerator;
        EXPECT_NEAR (d.phase_increment, 1.0 / (44100.0 * c.bar), 1e-15) << c.numerator;
        // The phase is read after the block, so it is the host-locked start plus 64 samples of
        // increment.
        EXPECT_NEAR (d.phase, c.phase + 64 * d.phase_increment, 1e-9) << c.numerator;
    }
}

TEST (SGProcessorHostLock, TwoBarCycleHalvesTheIncrement)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (2);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = rate_value (3); // 2 bars
    h.top (lfo);
    h.build();
    // Four quarters are one bar, which is half of the two-bar cycle, so the phase starts at 0.5.
    h.position.ppqPosition = 4.0;
    h.block (64);
    EXPECT_NEAR (lfo->data->phase_increment, 0.5 / (44100.0 * 2.0), 1e-15);
    EXPECT_NEAR (lfo->data->phase, 0.5 + 64 * lfo->data->phase_increment, 1e-9);
}

// Outside bar and MIDI-shot sync the LFO's period is the Rate knob in seconds (or note periods).
TEST (SGProcessorHostLock, FreeModesTakeTheirPeriodFromTheRate)
{
    struct Case
    {
        int mode;
        float rate;
        double seconds;
    };
    const Case cases[] = { { 1, 0.5f, 0.001 + 7.999 / 16.0 }, { 0, 1.0f, 8.0 }, { 4, 69.0f / 127.0f, 8.0 / 440.0 } };
    for (const auto& c : cases)
    {
        // The period in seconds must not depend on the sample rate, so the increment per sample
        // has to shrink as the rate grows.
        for (double rate : { 44100.0, 192000.0 })
        {
            Harness h;
            h.rate = rate;
            SG* lfo = h.add (0, 0, 1);
            lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (c.mode);
            lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = c.rate;
            h.top (lfo);
            h.build();
            h.block (64);
            // Increment times samples per period must make one full cycle. Comparing that product
            // with 1 keeps the tolerance relative for both 18 ms and 8 s periods.
            EXPECT_NEAR (lfo->data->phase_increment * c.seconds * rate, 1.0, 1e-6) << c.mode << " at " << rate;
        }
    }
}

// The free-running increment is worked out in the first block and then only in a block whose
// rate, mode or sample rate changed, or after something else wrote the node's increment: each
// of those changes gives the increment of its new period in that same block.
TEST (SGProcessorHostLock, FreeRunningIncrementIsWorkedOutOnlyWhenItsInputsChange)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.5f;
    SG_Processor* e = h.top (lfo);
    h.build();
    // Checks the increment itself as well as the update counter, so a skipped update that leaves a
    // stale value is caught.
    const auto expectPeriod = [&] (double seconds, double rate, const char* what) {
        EXPECT_NEAR (lfo->data->phase_increment * seconds * rate, 1.0, 1e-6) << what;
    };
    for (int b = 0; b < 8; ++b)
        h.block (64);
    EXPECT_EQ (e->increment_updates, 1u);
    expectPeriod (0.001 + 7.999 / 16.0, 44100.0, "first block");

    struct Step
    {
        const char* what;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*change) (Harness&, SG*);
        double seconds, rate;
    };
    // The steps build on each other and their order matters: the 8 s period set first still holds
    // for the next two, and 96000 Hz still holds for the last. The last step changes both mode and
    // rate, yet must cost one update.
    const Step steps[] = {
        { "rate knob", [] (Harness&, SG* s) { s->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 1.0f; }, 8.0, 44100.0 },
        { "increment written", [] (Harness&, SG* s) { s->data->phase_increment = 0.25; }, 8.0, 44100.0 },
        { "sample rate", [] (Harness& hh, SG*) { hh.rate = 96000.0; }, 8.0, 96000.0 },
        { "note mode", [] (Harness&, SG* s) {
              s->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (4);
              s->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 69.0f / 127.0f;
          }, 8.0 / 440.0, 96000.0 },
    };
    uint32_t updates = e->increment_updates;
    for (const auto& s : steps)
    {
        s.change (h, lfo);
        h.block (64);
        EXPECT_EQ (e->increment_updates, updates + 1) << s.what;
        expectPeriod (s.seconds, s.rate, s.what);
        // Further blocks with unchanged inputs must leave both the counter and the increment
        // alone.
        for (int b = 0; b < 4; ++b)
            h.block (64);
        EXPECT_EQ (e->increment_updates, updates + 1) << s.what << ", unchanged after";
        expectPeriod (s.seconds, s.rate, s.what);
        updates = e->increment_updates;
    }
}

TEST (SGProcessorPreparation, SampleRatesOf2000OrLessAreIgnored)
{
    Harness h;
    SG* env = h.add (0, 0, 3);
    SG_Processor* e = h.top (env);
    h.build();
    h.rate = 48000.0;
    h.block (64);
    EXPECT_EQ (e->sample_rate, 48000.0);
    // 1500 Hz is below the limit, so the evaluator must keep the 48000 Hz it took from the
    // previous block.
    h.rate = 1500.0;
    h.block (64);
    EXPECT_EQ (e->sample_rate, 48000.0);
}

// The sync mode follows the "Sync" value whenever it changes; it is not cached for life.
TEST (SGProcessorPreparation, SyncModeFollowsAChangedSyncValue)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (1);
    SG_Processor* e = h.top (lfo);
    h.build();
    h.block (64);
    EXPECT_EQ (lfo->data->SG_SYNC, 1);
    // No rebuild follows this change; the next block alone must pick up the new mode, in the
    // evaluator and in the node data.
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (2);
    h.block (64);
    EXPECT_EQ (e->sync_mode, 2);
    EXPECT_EQ (lfo->data->SG_SYNC, 2);
}

TEST (SGProcessorPreparation, WiredSyncSourceSetsTheMode)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    SG* src = h.add (0, 1, 0);
    // The port holds the index of the source node, the second argument of its add call. The mode
    // then comes from that node's value, not from the LFO's own Sync knob.
    lfo->data->SGC_P[SG_PORT_SYNC] = 1;
    src->data->SG_GUI_POS_CURRENT_IN = sync_value (3);
    h.top (lfo);
    h.build();
    h.block (64);
    h.block (64);
    EXPECT_EQ (lfo->data->SG_SYNC, 3);
    src->data->SG_GUI_POS_CURRENT_IN = sync_value (4);
    h.block (64);
    EXPECT_EQ (lfo->data->SG_SYNC, 4);
}

// A rate change on a running evaluator re-locks the bar-synced phase to the new rate.
TEST (SGProcessorHostLock, SampleRateChangeRelocksTheIncrement)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (2);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = rate_value (7);
    h.top (lfo);
    h.build();
    for (int b = 0; b < 3; ++b)
        h.block (64);
    EXPECT_NEAR (lfo->data->phase_increment, 1.0 / (44100.0 * 2.0), 1e-15);
    h.rate = 192000.0;
    h.block (64);
    EXPECT_NEAR (lfo->data->phase_increment, 1.0 / (192000.0 * 2.0), 1e-15);
    // The harness has already advanced the transport past this block, so the phase must match the
    // position at the block's end. A block at 192000 Hz covers about 0.00017 cycles, while one at
    // 44100 Hz would cover about 0.00073, well outside the tolerance.
    EXPECT_NEAR (lfo->data->phase, h.position.ppqPosition / 4.0, 1e-6);
}

// In bar sync a retrigger jumps the phase and latches; its release locks the phase back to the host.
TEST (SGProcessorHostLock, RetriggerReleaseRelocksInBarSync)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    SG* trig = h.add (0, 1, 0);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (2);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = rate_value (7);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RESYNC] = 0.5f; // the retrigger jumps to half a cycle
    lfo->data->SGC_P[SG_PORT_RETRIG] = 1;
    h.top (lfo);
    h.build();
    // Quarter 1 of 4 puts the host phase near 0.25, far enough from the 0.5 jump target for the
    // two to be told apart below.
    h.position.ppqPosition = 1.0;
    for (int b = 0; b < 4; ++b)
        h.block (64);
    trig->data->SG_GUI_POS_CURRENT_IN = 1.0f;
    h.block (64);
    EXPECT_TRUE (lfo->data->retrig_latch);
    // While latched, the phase runs on from the jump and the host phase is tracked separately. The
    // gap is about 0.25 here, so 0.1 leaves ample margin.
    EXPECT_GT (std::fabs (lfo->data->phase - lfo->data->host_phase), 0.1);
    trig->data->SG_GUI_POS_CURRENT_IN = 0.0f;
    h.block (64); // the source still rises towards 0 inside this block
    h.block (64);
    EXPECT_FALSE (lfo->data->retrig_latch);
    // Steps the transport back by one block: 64 samples at 2 quarters per second (120 BPM). The
    // relocked phase is the host phase at that start plus 64 increments.
    const double ppqAtBlockStart = h.position.ppqPosition - 64 / 44100.0 * 2.0;
    EXPECT_NEAR (lfo->data->phase, ppqAtBlockStart / 4.0 + 64 * lfo->data->phase_increment, 1e-6);
}
