// The plate reverb beside Debian's Dragonfly Plate and Hall (VST2, hosted by JUCE) at 48 kHz in
// 256-sample host blocks of the same quiet noise. The plate runs the way its wrapper runs it:
// pieces of 64 samples, unit outputs copied back and mixed at dry/wet 1 (a copy). The
// "rt_factor" counter is audio time over processing time. Peers that are not installed are
// skipped with a message.

#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/verb2/Rorevizov.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <memory>
#include <xmmintrin.h>

namespace
{
// Both benchmarks time the same kind of loop: restore a stereo buffer from a fixed input, run one
// effect over it, and keep the result from being optimised away. The peer takes the whole host
// block in place, while the unit works through aligned scratch arrays. Loading and preparation
// stay outside the timed loop, but the input copy is inside it on both sides. Each ends in the
// same counter, so the figures compare directly.
constexpr double kPeerRate = 48000.0;
constexpr int kPeerBlock = 256;

// The fixed seed gives both benchmarks identical samples, within ±0.1. The right channel continues
// the random sequence, so it differs from the left.
void fill_peer_noise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kPeerBlock; ++i)
            buffer.setSample (c, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
}

void set_peer_rt (benchmark::State& state)
{
    // For example, 1000 iterations are 256000 samples, or about 5.33 s of audio. kIsRate divides
    // that by the elapsed time, so 0.01 s of processing would report about 533.
    const double audioSeconds = (double) state.iterations() * kPeerBlock / kPeerRate;
    state.counters["rt_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

void BM_PeerDragonfly (benchmark::State& state, const char* path)
{
    // Declared before the plug-in so that it is destroyed after it: JUCE must still be running
    // when the instance is deleted.
    juce::ScopedJuceInitialiser_GUI juce_init;
    if (! juce::File (path).existsAsFile())
    {
        state.SkipWithError ((juce::String ("not installed: ") + path).toRawUTF8());
        return;
    }
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, path);
    if (types.isEmpty())
    {
        state.SkipWithError ("no plug-in in the file");
        return;
    }
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], kPeerRate, kPeerBlock, error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    plugin->prepareToPlay (kPeerRate, kPeerBlock);
    juce::AudioBuffer<float> input (2, kPeerBlock), buffer (2, kPeerBlock);
    fill_peer_noise (input);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        // processBlock overwrites the buffer, so without this copy each pass would process the
        // previous output. Passing true avoids reallocating when the storage is already large
        // enough.
        buffer.makeCopyOf (input, true);
        plugin->processBlock (buffer, midi);
        // Drops any events the plug-in wrote, which would otherwise be its input on the next pass.
        midi.clear();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    plugin->releaseResources();
    set_peer_rt (state);
}

void BM_PeerRorevizov (benchmark::State& state)
{
    // Keeps denormal results, likely in a decaying tail, from slowing the arithmetic.
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    vad::PluginPoolHostMini host;
    vad::pi::verb2::Rorevizov unit (host);
    int latency = 0;
    unit.reset (kPeerRate, 64, latency);
    juce::AudioBuffer<float> input (2, kPeerBlock), buffer (2, kPeerBlock);
    fill_peer_noise (input);
    alignas (16) float unit_in[2][64], unit_out[2][64];
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        // Four pieces, at 0, 64, 128 and 192. Each memcpy moves a full 64 samples, so kPeerBlock
        // must stay a multiple of 64 or the last piece would run past the buffer.
        for (int pos = 0; pos < kPeerBlock; pos += 64)
        {
            float* l = buffer.getWritePointer (0) + pos;
            float* r = buffer.getWritePointer (1) + pos;
            std::memcpy (unit_in[0], l, sizeof (unit_in[0]));
            std::memcpy (unit_in[1], r, sizeof (unit_in[1]));
            const float* ins[2] = { unit_in[0], unit_in[1] };
            float* outs[2] = { unit_out[0], unit_out[1] };
            vad::piapi::ProcInfo p;
            p.in_buf_arr = ins;
            p.out_buf_arr = outs;
            p.nbr_in_chn = 2;
            p.nbr_out_chn = 2;
            p.nbr_spl = 64;
            unit.process_block (p);
            std::memcpy (l, unit_out[0], sizeof (unit_out[0]));
            std::memcpy (r, unit_out[1], sizeof (unit_out[1]));
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    set_peer_rt (state);
}

BENCHMARK (BM_PeerRorevizov)->MinTime (2.0)->UseRealTime();
BENCHMARK_CAPTURE (BM_PeerDragonfly, Plate, "/usr/lib/lxvst/DragonflyPlateReverb-vst.so")->MinTime (2.0)->UseRealTime();
BENCHMARK_CAPTURE (BM_PeerDragonfly, Hall, "/usr/lib/lxvst/DragonflyHallReverb-vst.so")->MinTime (2.0)->UseRealTime();
} // namespace
