#include "ShellTestSupport.h"
#include "engine/chain/PresetText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace shell_test;

namespace
{
using Split = std::vector<std::pair<juce::int64, juce::int64>>;

/// Runs `blocks` host blocks of `size` samples of constant `value` and returns the left channel.
std::vector<float> run_constant (KALBAudioProcessor& p, int blocks, int size, float value)
{
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        const auto buffer = run_block (p, size, value);
        for (int i = 0; i < size; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}
} // namespace

TEST (BlockRoad, BlocksSplitIntoSubBlocksOf64ThenTheRemainder)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    SubBlockLog log;
    log.attach (p);
    struct Case
    {
        int samples;
        Split expected;
    };
    const Case cases[] = {
        { 1, { { 0, 1 } } },
        { 63, { { 0, 63 } } },
        { 64, { { 0, 64 } } },
        { 65, { { 0, 64 }, { 64, 1 } } },
        { 100, { { 0, 64 }, { 64, 36 } } },
        { 128, { { 0, 64 }, { 64, 64 } } },
        { 200, { { 0, 64 }, { 64, 64 }, { 128, 64 }, { 192, 8 } } },
        { 441, { { 0, 64 }, { 64, 64 }, { 128, 64 }, { 192, 64 }, { 256, 64 }, { 320, 64 }, { 384, 57 } } },
        { 1, { { 0, 1 } } },
        { 200, { { 0, 64 }, { 64, 64 }, { 128, 64 }, { 192, 8 } } }, // after a 1-sample block, unchanged
    };
    for (const auto& c : cases)
    {
        log.blocks.clear();
        run_block (p, c.samples, 0.25f);
        EXPECT_EQ (log.blocks, c.expected) << c.samples << " samples";
    }
}

TEST (BlockRoad, ZeroSampleBlockCountsAndPumpsButRunsNoSubBlock)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    p.editor_open = true;
    // What the preparation posted is not part of this test.
    {
        std::vector<COMMAND_POST*> earlier;
        p.fill_all_posts (&earlier);
        p.root_chain->COMMAND_get_ENGINE_POST_To_GUI (&earlier);
        KALB_free_all (earlier);
    }
    SubBlockLog log;
    log.attach (p);
    p.___POST (false, 505, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr, nullptr);
    const auto blocks = p.block_count.load();
    run_block (p, 0);
    EXPECT_EQ (p.block_count.load(), blocks + 1);
    EXPECT_TRUE (log.blocks.empty());
    // The pump still ran: the 505 posted before the block is in ring A (with what the knob feed
    // of the template's masters sent in the same block).
    RecordBatch batch;
    batch.take (p);
    EXPECT_EQ (std::count_if (batch.records.begin(), batch.records.end(), [] (COMMAND_POST* r) { return r->code == 505; }), 1);

    // The road goes on normally afterwards.
    run_block (p, 100);
    EXPECT_EQ (log.blocks, (Split { { 0, 64 }, { 64, 36 } }));
}

TEST (BlockRoad, BlockLongerThanPreparedRunsInChunksOfThePreparedSize)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    empty_root_chain (p); // the block road alone: the template's units fade in and filter
    p.prepareToPlay (44100.0, 256);
    p.startup_level = 1.0f;
    SubBlockLog log;
    log.attach (p);
    const auto blocks = p.block_count.load();
    juce::AudioBuffer<float> buffer (2, 600);
    for (int i = 0; i < 600; ++i)
    {
        buffer.setSample (0, i, (float) i / 600.0f);
        buffer.setSample (1, i, -(float) i / 600.0f);
    }
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.block_count.load(), blocks + 3); // 256 + 256 + 88
    const Split expected { { 0, 64 }, { 64, 64 }, { 128, 64 }, { 192, 64 }, { 0, 64 }, { 64, 64 }, { 128, 64 },
                           { 192, 64 }, { 0, 64 }, { 64, 24 } };
    EXPECT_EQ (log.blocks, expected);
    for (int i = 0; i < 600; ++i)
    {
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), (float) i / 600.0f) << i;
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), -(float) i / 600.0f) << i;
    }
}

TEST (BlockRoad, EmptyChainPassesStereoUnchangedAfterStartUp)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    empty_root_chain (p);
    p.prepareToPlay (48000.0, 256);
    p.startup_level = 1.0f;
    p.transport_wet = 1.0f; // past both fades
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
    {
        buffer.setSample (0, i, std::sin (i * 0.1f));
        buffer.setSample (1, i, 0.5f * std::cos (i * 0.07f));
    }
    const juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));
}

class StartUpFade : public ::testing::TestWithParam<double>
{
};

TEST_P (StartUpFade, DryInputCrossesToProcessedQuarticallyOverHalfASecond)
{
    // With an empty chain the processed sound equals the dry input x, so the output is
    // (1 - s) x + s^4 x with s rising by 2 / rate per sample.
    ostrel_test::ScopedTestHome home;
    const double rate = GetParam();
    KALBAudioProcessor p;
    empty_root_chain (p); // the template's Flux adds its loop to the sound
    p.prepareToPlay (rate, 64);
    const int half = (int) (rate / 2);
    const auto out = run_constant (p, half / 64 + 4, 64, 1.0f);

    // s is summed in single precision, so over 0.5 s it drifts by up to about 0.1 %; the output's
    // slope in s is at most 3.
    const double step = 2.0 / rate;
    EXPECT_EQ (out[0], 1.0f);
    for (int i : { 1, half / 4, half / 2, (3 * half) / 4, (9 * half) / 10 })
    {
        const double s = i * step;
        EXPECT_NEAR (out[(size_t) i], (1.0 - s) + s * s * s * s, 5e-3) << "sample " << i;
    }
    // The quartic dips to 1 - 3/4 * 4^(-1/3) = 0.5275 at s = 0.63.
    EXPECT_NEAR (*std::min_element (out.begin(), out.end()), 0.5275, 1e-3);
    const auto full = (int) (std::find (out.begin() + 1, out.end(), 1.0f) - out.begin());
    EXPECT_NEAR (full, half, half * 0.002) << "samples to the processed sound";
    for (int i = full; i < (int) out.size(); ++i)
        ASSERT_EQ (out[(size_t) i], 1.0f) << "sample " << i;
    EXPECT_EQ (p.startup_level, 1.0f);

    // It runs once: a later preparation does not arm it again.
    p.prepareToPlay (rate, 64);
    EXPECT_EQ (run_constant (p, 1, 64, 1.0f)[0], 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, StartUpFade, ::testing::Values (44100.0, 96000.0));

class TransportFade : public ::testing::TestWithParam<double>
{
};

TEST_P (TransportFade, WetRisesIn5msAndFallsIn100ms)
{
    ostrel_test::ScopedTestHome home;
    const double rate = GetParam();
    KALBAudioProcessor p;
    // No volume slot: the test sets the follow flag itself and nothing writes it back.
    empty_root_chain (p);
    p.prepareToPlay (rate, 64);
    FakePlayHead head;
    head.info.setIsPlaying (true);
    head.info.setBpm (120.0);
    p.setPlayHead (&head);
    EXPECT_EQ (p.transport_wet, 0.0f);

    // One-sample blocks show the level sample by sample.
    int rise = 0;
    while (p.transport_wet < 1.0f && rise < 10000)
    {
        run_block (p, 1, 0.1f);
        ++rise;
    }
    EXPECT_NEAR (rise, rate * 0.005, 1.5) << "samples to full wet";

    // The transport counts as playing while the chain does not follow the host, stopped or not.
    head.info.setIsPlaying (false);
    run_constant (p, 10, 64, 0.1f);
    EXPECT_EQ (p.transport_wet, 1.0f);

    p.follow_transport = true;
    int fall = 0;
    while (p.transport_wet > 0.0f && fall < 100000)
    {
        run_block (p, 1, 0.1f);
        ++fall;
    }
    EXPECT_NEAR (fall, rate * 0.1, 1.5) << "samples to dry";

    // At wet 0 the chain only evaluates: the sub-block position is stopped at zero.
    run_block (p, 64, 0.1f);
    const auto& sub = p.get_sub_block_position();
    EXPECT_FALSE (sub.isPlaying);
    EXPECT_EQ (sub.ppqPosition, 0.0);
    EXPECT_EQ (sub.timeInSamples, 0);
    p.setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Rates, TransportFade, ::testing::Values (44100.0, 96000.0));

class PresetChangeFade : public ::testing::TestWithParam<double>
{
};

TEST_P (PresetChangeFade, FadesOutHoldsSilentLoadsAndFadesBackIn)
{
    ostrel_test::ScopedTestHome home;
    const double rate = GetParam();
    KALBAudioProcessor p;
    empty_root_chain (p); // the fade alone: the template's units filter a constant input
    p.prepareToPlay (rate, 64);
    p.startup_level = 1.0f;
    run_constant (p, 2, 64, 1.0f);

    juce::MemoryBlock before;
    p.getStateInformation (before);
    ASSERT_GT (before.getSize(), 0u);

    p.arm_preset_change ("/nowhere/Next.txt");
    const int hold = (int) (rate * 0.17);
    EXPECT_EQ (p.preset_hold, hold);

    std::vector<float> out;
    int stateWrites = 0;
    for (int b = 0; b < (int) (rate * 0.4) / 64; ++b)
    {
        const auto block = run_constant (p, 1, 64, 1.0f);
        out.insert (out.end(), block.begin(), block.end());
        juce::MemoryBlock state ("untouched", 9);
        p.getStateInformation (state);
        if (p.preset_fade_out || p.preset_fade_in)
            EXPECT_EQ (state, before) << "not the preset being left during the fade, block " << b;
        else
            ++stateWrites;
    }
    const double travel = rate / 23.0; // 0.023 per ms: 1/23 s each way

    const auto firstZero = (int) (std::find (out.begin(), out.end(), 0.0f) - out.begin());
    EXPECT_NEAR (firstZero, travel, 2.0) << "fade-out length";
    for (int i = 1; i < firstZero; ++i)
        ASSERT_LT (out[(size_t) i], out[(size_t) i - 1]) << "fade-out falls every sample";

    const auto lastZero = (int) (std::find_if (out.begin() + firstZero, out.end(), [] (float v) { return v != 0.0f; })
                                 - out.begin()) - 1;
    const int silence = lastZero - firstZero + 1;
    EXPECT_GE (silence, hold - 64) << "hold in silence";
    EXPECT_LE (silence, hold + 128) << "hold in silence";

    const auto backToFull = (int) (std::find (out.begin() + lastZero, out.end(), 1.0f) - out.begin());
    EXPECT_NEAR (backToFull - lastZero, travel, 2.0) << "fade-in length";
    for (size_t i = (size_t) backToFull; i < out.size(); ++i)
        ASSERT_EQ (out[i], 1.0f);

    EXPECT_FALSE (p.preset_fade_out);
    EXPECT_FALSE (p.preset_fade_in);
    EXPECT_EQ (p.preset_gain, 1.0f);
    EXPECT_GT (stateWrites, 0);
    juce::MemoryBlock after;
    p.getStateInformation (after);
    EXPECT_GT (after.getSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Rates, PresetChangeFade, ::testing::Values (44100.0, 96000.0));

TEST (PresetChangeFade, StepsBeforeFirstPreparationAreOneHundredth)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    EXPECT_EQ (p.transport_wet_up_step, 0.01f);
    EXPECT_EQ (p.transport_wet_down_step, 0.01f);
    EXPECT_EQ (p.preset_gain_step, 0.01f);
}

class PeakMeters : public ::testing::TestWithParam<double>
{
};

TEST_P (PeakMeters, PostOncePer100msWithTheCrossingSubBlocksPeaks)
{
    ostrel_test::ScopedTestHome home;
    const double rate = GetParam();
    KALBAudioProcessor p;
    empty_root_chain (p); // output peaks equal to the input's need a chain that passes it
    p.prepareToPlay (rate, 64);
    p.startup_level = 1.0f;
    p.editor_open = true;

    // Sub-block k carries peak a(k) on the left and a(k)/2 on the right.
    auto amplitude = [] (int k) { return (float) (k % 97 + 1) / 128.0f; };
    const int subBlocks = (int) (rate * 1.05) / 64;
    RecordBatch batch;
    std::vector<int> expectedCrossings;
    double ms = 0.0;
    for (int k = 0; k < subBlocks; ++k)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int i = 0; i < 64; ++i)
        {
            const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
            buffer.setSample (0, i, sign * amplitude (k) * (float) (i + 1) / 64.0f);
            buffer.setSample (1, i, -sign * 0.5f * amplitude (k) * (float) (i + 1) / 64.0f);
        }
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        batch.take (p);

        ms += 64.0 * 1000.0 / rate;
        if (ms > 100.0)
        {
            ms -= 100.0;
            expectedCrossings.push_back (k);
        }
    }
    run_block (p, 0); // the pump of the next block carries the last posts
    batch.take (p);

    const auto inputs = batch.with_code (509);
    const auto outputs = batch.with_code (510);
    ASSERT_EQ (expectedCrossings.size(), 10u); // 1.05 s of audio
    ASSERT_EQ (inputs.size(), expectedCrossings.size());
    ASSERT_EQ (outputs.size(), expectedCrossings.size());
    for (size_t j = 0; j < inputs.size(); ++j)
    {
        const float a = amplitude (expectedCrossings[j]);
        EXPECT_FLOAT_EQ (inputs[j]->f0, a) << j;
        EXPECT_FLOAT_EQ (inputs[j]->f1, 0.5f * a) << j;
        EXPECT_EQ (inputs[j]->i0, 0); // the transport counts as playing
        EXPECT_EQ (inputs[j]->i1, 0);
        EXPECT_FLOAT_EQ (outputs[j]->f0, a) << j;
        EXPECT_FLOAT_EQ (outputs[j]->f1, 0.5f * a) << j;
        EXPECT_EQ (outputs[j]->i0, 1);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, PeakMeters, ::testing::Values (44100.0, 96000.0));

TEST (PeakMeters, NoEditorPostsNothing)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    for (int b = 0; b < 100; ++b)
        run_block (p, 512, 0.5f);
    EXPECT_EQ (p.ring_a.get_write_count(), 0);
    EXPECT_EQ (p.get_post_count(), 0);
}

TEST (BlockRoad, ReleaseResourcesKeepsTheEngineState)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    run_constant (p, 10, 256, 0.5f);
    const float level = p.startup_level;
    p.releaseResources();
    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.startup_level, level);
}

namespace
{
/// Runs 64-sample blocks, with an editor taking the engine's posts, until the pending preset has
/// been loaded (the fade turns back up) and returns the codes posted meanwhile.
std::vector<int> block_road_codes_of_the_load (KALBAudioProcessor& p)
{
    p.editor_open = true;
    std::vector<int> codes;
    std::vector<COMMAND_POST*> posts;
    posts.reserve (KALB_COMMAND_RING::capacity);
    auto take = [&]
    {
        posts.clear();
        p.ring_a.take_all (posts);
        for (auto*& r : posts)
        {
            codes.push_back (r->code);
            COMMAND_POST_free (&r);
        }
    };
    for (int b = 0; b < 400 && ! p.preset_fade_in; ++b)
    {
        run_block (p, 64);
        take();
    }
    run_block (p, 64);
    take();
    p.editor_open = false;
    return codes;
}
} // namespace

TEST (PresetChangeFade, LoadTakesThePresetReadAheadAndFallsBackToThePath)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    run_block (p, 64);
    const auto init = presets_folder().getChildFile ("INIT.txt");
    juce::MemoryBlock text;
    ASSERT_EQ (PresetText_read_file (init.getFullPathName().toRawUTF8(), text), PRESET_TEXT_OK);
    std::unique_ptr<juce::XmlElement> element;
    ASSERT_EQ (PresetText_decode (static_cast<const char*> (text.getData()), text.getSize(), element), PRESET_TEXT_OK);

    // The element read ahead is the preset: the path (gone meanwhile) is not read again.
    const auto gone = presets_folder().getChildFile ("Gone.txt").getFullPathName();
    p.arm_preset_change (gone, std::make_unique<juce::XmlElement> (*element));
    ASSERT_TRUE (p.preset_fade_out);
    auto codes = block_road_codes_of_the_load (p);
    EXPECT_TRUE (std::find (codes.begin(), codes.end(), 534) == codes.end()) << "loaded from the element";

    // A newer change frees an element still pending; without one the path is read (534: no file).
    p.preset_fade_in = false;
    p.arm_preset_change (gone, std::make_unique<juce::XmlElement> (*element));
    p.arm_preset_change (gone);
    codes = block_road_codes_of_the_load (p);
    EXPECT_TRUE (std::find (codes.begin(), codes.end(), 534) != codes.end()) << "the path is the fallback";
}
