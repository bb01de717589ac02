// The Flux of the built-in template chain: the Flux Resonator sequencer writes trigger codes, so the
// Flux recaptures on each of its steps and, with a scale selected, follows Flux Center Note on the
// sequencer's ticks. Set OSTREL_RENDER_DIR to a folder to also write the chain's output as WAV
// files for listening.

#include "ShellTestSupport.h"

#include "effects/own/slice/Didadu_FX_SliceUnits.h"
#include "engine/chain/KALB_HOST_PARAM.h"
#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

// The template chain in a processor, with a host that plays at 120 BPM in 4/4.
struct FluxChain
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor p;
    shell_test::FakePlayHead head;
    std::mt19937 random { 11 };
    std::normal_distribution<float> gauss { 0.0f, 1.0f };
    int64_t sample = 0;
    const int block;
    std::vector<float> rendered[2];

    explicit FluxChain (int blockLength = 256) : block (blockLength)
    {
        head.info.setBpm (120.0);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        head.info.setIsPlaying (true);
        p.setPlayHead (&head);
        p.prepareToPlay (kRate, block);
    }
    ~FluxChain() { p.setPlayHead (nullptr); }

    Didadu_FX_Flux& flux() { return *(*p.root_chain->CHILD_LIST)[0]->FX->unit_Flux; }

    SG* master (int level, int generator)
    {
        for (SG* s : *p.root_chain->SG_LIST)
            if (s->data->ID_LV == level && s->data->ID_SG == generator)
                return s;
        return nullptr;
    }

    void set_host (int hostIndex, float value)
    {
        for (auto* r : *p.host_params)
            if (r->host_index == hostIndex)
                r->get_parameter()->setValueNotifyingHost (value);
    }

    // One block of a 110 Hz saw at -12 dBFS plus white noise at -40 dBFS per channel.
    void run()
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int i = 0; i < block; ++i)
        {
            const double t = (double) (sample + i) / kRate;
            const float saw = (float) (0.25 * (2.0 * std::fmod (t * 110.0, 1.0) - 1.0));
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, saw + 0.01f * gauss (random));
        }
        head.info.setTimeInSamples (sample);
        head.info.setTimeInSeconds ((double) sample / kRate);
        head.info.setPpqPosition ((double) sample / kRate * 2.0);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        sample += block;
        for (int c = 0; c < 2; ++c)
            rendered[c].insert (rendered[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + block);
    }

    // Writes what the chain rendered so far when OSTREL_RENDER_DIR names a folder.
    void write_wav (const char* name) const
    {
        const char* dir = std::getenv ("OSTREL_RENDER_DIR");
        if (dir == nullptr)
            return;
        juce::File file = juce::File (dir).getChildFile (name);
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), kRate, 2, 24, {}, 0));
        if (writer == nullptr)
            return;
        const float* channels[2] = { rendered[0].data(), rendered[1].data() };
        writer->writeFromFloatArrays (channels, 2, (int) rendered[0].size());
    }
};
} // namespace

TEST (TemplateFlux, RecapturesOnTheResonatorSequencerSteps)
{
    // Host blocks of 64 samples are single sub-blocks, so the processor's trigger table holds the
    // words the Flux saw in each block.
    FluxChain chain (64);
    SG* sequencer = chain.master (27, 0);
    ASSERT_NE (sequencer, nullptr);
    EXPECT_TRUE (sequencer->data->SG_GENERATES_KALB_TRIGS);

    // Every capture flips the Flux's bank; a step ("Points", bit 1) while the bank crossfade rests
    // must capture, and nothing else may.
    int steps = 0, captures = 0;
    const int blocks = (int) (8.0 * kRate / 64);
    for (int b = 0; b < blocks; ++b)
    {
        const auto& engine = *chain.flux().flux;
        const int bankBefore = engine.current_bank;
        const bool resting = engine.crossfade == 0.0f || engine.crossfade == 1.0f;
        chain.run();
        const bool step = (chain.p.trigger_table[66] & 1) != 0;
        const bool captured = engine.current_bank != bankBefore;
        steps += step ? 1 : 0;
        captures += captured ? 1 : 0;
        ASSERT_EQ (captured, step && resting) << "block " << b;
    }
    chain.write_wav ("template_flux_default.wav");
    EXPECT_GE (steps, 4) << "the sequencer writes its steps";
    EXPECT_EQ (captures, steps);
    EXPECT_TRUE (chain.flux().flux->has_slice[0] && chain.flux().flux->has_slice[1]);
}

TEST (TemplateFlux, WithAScaleSetTheFluxFollowsNote)
{
    FluxChain chain;
    chain.set_host (10, 1.0f); // Scale Snap: the last entry, "Chromat"
    for (int b = 0; b < 100; ++b)
        chain.run();
    FLUX_Pitch_Front front;
    const int before = FLUX_Pitch_Front::note_from_value (0.1f);
    EXPECT_DOUBLE_EQ (chain.flux().kept_frequency, front.note_frequency[before]);

    chain.set_host (3, 0.5f); // Flux Center Note
    const int after = FLUX_Pitch_Front::note_from_value (0.5f);
    int followedAt = -1;
    for (int b = 0; b < 400 && followedAt < 0; ++b)
    {
        chain.run();
        if (chain.flux().kept_frequency == front.note_frequency[after])
            followedAt = b;
    }
    EXPECT_GE (followedAt, 0) << "the pitch follows Note on the sequencer's ticks";
    EXPECT_GT (followedAt, 0) << "with a scale set, not before the next tick";
    for (int b = 0; b < 400; ++b)
        chain.run();
    chain.write_wav ("template_flux_scale.wav");
}
