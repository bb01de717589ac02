#include "ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace shell_test;

namespace
{
/// Notes the ppq and sample time of every sub-block.
struct PositionLog
{
    KALBAudioProcessor* p = nullptr;
    std::vector<double> ppq;
    std::vector<juce::int64> samples;

    void attach (KALBAudioProcessor& processor)
    {
        p = &processor;
        processor.sub_block_observer = [] (void* context, juce::int64, juce::int64)
        {
            auto& self = *static_cast<PositionLog*> (context);
            self.ppq.push_back (self.p->get_sub_block_position().ppqPosition);
            self.samples.push_back (self.p->get_sub_block_position().timeInSamples);
        };
        processor.sub_block_observer_context = this;
    }
};
} // namespace

TEST (Transport, WithoutPlayHeadTheInternalClockRunsAt120BpmIn44)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 441);
    for (int b = 0; b < 5; ++b)
    {
        run_block (p, 441);
        const auto& pos = *p.position;
        EXPECT_EQ (pos.timeInSamples, 441 * b) << b;
        EXPECT_DOUBLE_EQ (pos.timeInSeconds, 441.0 * b / 44100.0);
        EXPECT_DOUBLE_EQ (pos.ppqPosition, 441.0 * b / 44100.0 * 2.0);
        EXPECT_EQ (pos.bpm, 120.0);
        EXPECT_EQ (pos.timeSigNumerator, 4);
        EXPECT_EQ (pos.timeSigDenominator, 4);
        EXPECT_TRUE (pos.isPlaying);
    }
}

TEST (Transport, InternalClockRunsOnWhileFollowingWithoutAHost)
{
    // The editor's idle drive sets the follow flag for good; without a host the clock must not freeze.
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    p.follow_transport = true;
    for (int b = 0; b < 4; ++b)
        run_block (p, 256);
    EXPECT_EQ (p.position->timeInSamples, 3 * 256);
    EXPECT_TRUE (p.position->isPlaying);
}

TEST (Transport, PlayHeadWithoutPositionFallsBackToTheInternalClock)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    FakePlayHead head;
    head.deliver = false;
    p.setPlayHead (&head);
    run_block (p, 256);
    run_block (p, 256);
    EXPECT_EQ (p.play_head, nullptr);
    EXPECT_EQ (p.position->timeInSamples, 256);
    EXPECT_EQ (p.position->bpm, 120.0);
    p.setPlayHead (nullptr);
}

TEST (Transport, SixteenthOffsetShiftsOnTopOfTheUnshiftedClock)
{
    ostrel_test::ScopedTestHome home;
    struct Case
    {
        float offset;
        double quarters; // shift of the position in quarter notes, 4/4
    };
    const Case cases[] = {
        { 0.5f, 0.0 },   // centre: no shift
        { 0.0f, 2.0 },   // 8 sixteenths later
        { 1.0f, 14.0 },  // 2 sixteenths earlier plus 4 x numerator quarters
        { 0.25f, 1.0 },  // m = 4
        { 0.75f, 15.0 }, // m = 12: 16 - 1
        { -3.0f, 2.0 },  // below 0 reads as 0
        { std::numeric_limits<float>::quiet_NaN(), 2.0 },
    };
    for (const auto& c : cases)
    {
        KALBAudioProcessor p;
        empty_root_chain (p); // no volume slot to write the offset back
        p.prepareToPlay (44100.0, 512);
        p.sixteenth_offset = c.offset;
        for (int b = 0; b < 3; ++b)
        {
            run_block (p, 512);
            // 120 BPM: a quarter note is 0.5 s.
            EXPECT_NEAR (p.position->ppqPosition, 512.0 * b / 44100.0 * 2.0 + c.quarters, 1e-9) << c.offset;
            EXPECT_EQ (p.position->timeInSamples, 512 * b + (juce::int64) (c.quarters * 0.5 * 44100.0)) << c.offset;
        }
        EXPECT_EQ (p.sample_counter, 512 * 3) << "the shift is never written back, offset " << c.offset;
    }
}

TEST (Transport, TemplateVolumeSlotWritesItsSyncAndOffsetBackEverySubBlock)
{
    // The template's volume slot has "Main D/W" on and leaves "SYNC" at its default (off) and
    // "16offset" at its default centre (0.5), so after any block the processor follows no host
    // transport and its offset is back at the centre, whatever was set before. An emptied root has
    // no volume slot and keeps the values.
    ostrel_test::ScopedTestHome home;
    for (const bool emptied : { false, true })
    {
        KALBAudioProcessor p;
        if (emptied)
            empty_root_chain (p);
        p.prepareToPlay (44100.0, 256);
        p.follow_transport = true;
        p.sixteenth_offset = 0.0f;
        run_block (p, 256);
        // The offset set before the block still shifts this block's position by 8 sixteenths.
        EXPECT_NEAR (p.position->ppqPosition, 2.0, 1e-9) << "emptied " << emptied;
        EXPECT_EQ (p.follow_transport, emptied) << "emptied " << emptied;
        EXPECT_EQ (p.sixteenth_offset, emptied ? 0.0f : 0.5f) << "emptied " << emptied;
    }
}

TEST (Transport, OffsetOfOneShiftsFourTimesTheNumeratorLessEightSixteenths)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    FakePlayHead head;
    head.info.setBpm (90.0);
    head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 4 });
    head.info.setPpqPosition (8.0);
    head.info.setTimeInSeconds (8.0 * 60.0 / 90.0);
    head.info.setTimeInSamples ((juce::int64) (8.0 * 60.0 / 90.0 * 48000.0));
    head.info.setIsPlaying (true);
    p.setPlayHead (&head);
    p.sixteenth_offset = 1.0f;
    run_block (p, 256);
    // m = 16: 8 sixteenths (2 quarters) earlier plus 4 x 3 quarters.
    EXPECT_DOUBLE_EQ (p.position->ppqPosition, 8.0 + 3 * 4.0 - 2.0);
    EXPECT_NEAR (p.position->timeInSeconds, (8.0 + 10.0) * 60.0 / 90.0, 1e-9);
    p.setPlayHead (nullptr);
}

TEST (Transport, SubBlockPpqIsBlockPpqPlusOffsetInBeatsAtTheHostRate)
{
    ostrel_test::ScopedTestHome home;
    struct Case
    {
        double hostRate;
        double bpm;
        double ppq;
        double seconds; // deliberately unrelated to ppq: a loop or a tempo ramp
    };
    const Case cases[] = {
        { 44100.0, 120.0, 10.0, 0.0 },
        { 96000.0, 140.0, 3.75, 123.0 },
        { 22050.0, 100.0, 0.5, 7.0 }, // the engine runs at 44100, offsets count host samples
    };
    for (const auto& c : cases)
    {
        KALBAudioProcessor p;
        p.prepareToPlay (c.hostRate, 256);
        FakePlayHead head;
        head.info.setBpm (c.bpm);
        head.info.setPpqPosition (c.ppq);
        head.info.setTimeInSeconds (c.seconds);
        head.info.setTimeInSamples ((juce::int64) (c.seconds * c.hostRate));
        head.info.setIsPlaying (true);
        p.setPlayHead (&head);
        PositionLog log;
        log.attach (p);
        run_block (p, 200);
        ASSERT_EQ (log.ppq.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
        {
            const double start = 64.0 * (double) k;
            EXPECT_NEAR (log.ppq[k], c.ppq + start * c.bpm / (60.0 * c.hostRate), 1e-12) << c.hostRate << " " << k;
            EXPECT_EQ (log.samples[k], (juce::int64) (c.seconds * c.hostRate) + (juce::int64) start);
        }
        p.setPlayHead (nullptr);
    }
}

TEST (Transport, UnusableTempoCountsAs120Bpm)
{
    ostrel_test::ScopedTestHome home;
    for (double bpm : { 0.0, -60.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        KALBAudioProcessor p;
        p.prepareToPlay (44100.0, 128);
        FakePlayHead head;
        head.info.setBpm (bpm);
        head.info.setPpqPosition (1.0);
        head.info.setIsPlaying (true);
        p.setPlayHead (&head);
        p.sixteenth_offset = 0.0f; // a 2-quarter shift divides by the tempo
        PositionLog log;
        log.attach (p);
        const auto out = run_block (p, 128, 0.5f);
        EXPECT_EQ (p.position->bpm, 120.0) << bpm;
        EXPECT_DOUBLE_EQ (p.position->timeInSeconds, 1.0) << bpm; // 2 quarters at 120 BPM
        ASSERT_EQ (log.ppq.size(), 2u);
        EXPECT_TRUE (std::isfinite (log.ppq[1])) << bpm;
        EXPECT_TRUE (all_finite (out));
        p.setPlayHead (nullptr);
    }
}

TEST (Transport, HostPositionIsCopiedAndPlayingForcedWhileNotFollowing)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    FakePlayHead head;
    head.info.setBpm (133.0);
    head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    head.info.setPpqPosition (12.5);
    head.info.setPpqPositionOfLastBarStart (10.5);
    head.info.setTimeInSamples (99999);
    head.info.setIsPlaying (false);
    head.info.setIsLooping (true);
    head.info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 8.0, 16.0 });
    p.setPlayHead (&head);
    run_block (p, 256);
    const auto& pos = *p.position;
    EXPECT_EQ (pos.bpm, 133.0);
    EXPECT_EQ (pos.timeSigNumerator, 7);
    EXPECT_EQ (pos.timeSigDenominator, 8);
    EXPECT_EQ (pos.ppqPosition, 12.5);
    EXPECT_EQ (pos.ppqPositionOfLastBarStart, 10.5);
    EXPECT_EQ (pos.ppqLoopStart, 8.0);
    EXPECT_EQ (pos.ppqLoopEnd, 16.0);
    EXPECT_EQ (pos.timeInSamples, 99999);
    EXPECT_TRUE (pos.isPlaying); // forced: the chain does not follow the host
    EXPECT_EQ (p.sample_counter, 99999 + 256);

    // Following the host, a stopped host stays stopped.
    p.follow_transport = true;
    run_block (p, 256);
    EXPECT_FALSE (p.position->isPlaying);
    p.setPlayHead (nullptr);
}
