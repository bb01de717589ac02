// Library units beside Debian peer plug-ins hosted as VST2 through JUCE's own host, in one run:
// the compressor/expander beside LSP's "compressor-stereo", the diode clipper and the third
// distortion beside ZamTube, a double distortion stage on "Tanh" beside ZamAutoSat, the stereo
// delay beside LSP's "art-delay-stereo", the multiband noise gate beside LSP's "mb-gate-stereo",
// the speaker emulator and the notch noise reducer beside LSP's 16-band "para-equalizer-x16-stereo"
// (a filter-cascade yardstick). Each
// benchmark alternates one 64-sample stereo block of the unit and one of the peer on the same
// signal, so both see the same machine load; it reports ns per stereo host sample of each side
// (mean and worst block) and the ratio unit / peer of the means. A mono peer (the ZAM ones) runs
// as two instances, one per channel. Everything runs at the peers' default settings and ours. A
// peer that is not installed is skipped with a message.

#include "BareXServer.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/cpx/Compex.h"
#include "units/dclip/DiodeClipper.h"
#include "units/dist2/DistoStage.h"
#include "units/dist3/Dist3.h"
#include "units/dly1/Delay.h"
#include "units/nzbl/NoiseBleach.h"
#include "units/nzcl/NoiseChlorine.h"
#include "units/spkem/SpeakerEmu.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace juce
{
// The message loop's one-message step (JUCE's own, not in its public headers).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace peer_bench
{

constexpr int peer_blk_len = 64;
constexpr int peer_nbr_blocks = 1024;

const char* const lsp_compressor = "/usr/lib/vst/lsp-plugins/compressor-stereo.so";
const char* const lsp_art_delay = "/usr/lib/vst/lsp-plugins/art-delay-stereo.so";
const char* const lsp_mb_gate = "/usr/lib/vst/lsp-plugins/mb-gate-stereo.so";
const char* const lsp_para_eq16 = "/usr/lib/vst/lsp-plugins/para-equalizer-x16-stereo.so";
const char* const zam_tube = "/usr/lib/vst/ZamTube-vst.so";
const char* const zam_autosat = "/usr/lib/vst/ZamAutoSat-vst.so";

// Noise whose level moves slowly over 60 dB (through the compressor's curve and in and out of
// the distortions' bend), different on both channels.
std::vector<float> make_peer_signal(int len, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ud(-1, 1);
    std::vector<float> v(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i)
        v[size_t(i)] = 0.7f * ud(rng) * float(std::pow(10.0, -1.5 * (1 + std::sin(double(i) * 1e-4))));
    return v;
}

struct PeerSignal
{
    std::vector<float> l = make_peer_signal(peer_blk_len * peer_nbr_blocks, 1);
    std::vector<float> r = make_peer_signal(peer_blk_len * peer_nbr_blocks, 2);
    const float* left(int b) const { return l.data() + b * peer_blk_len; }
    const float* right(int b) const { return r.data() + b * peer_blk_len; }
};

const PeerSignal& use_peer_signal()
{
    static const PeerSignal sig;
    return sig;
}

using PeerMap = std::map<std::tuple<std::string, double, int>, std::unique_ptr<juce::AudioPluginInstance>>;

// The loaded peers; emptied before JUCE shuts down (a plug-in deleted after that crashes).
PeerMap& use_peers()
{
    static PeerMap loaded;
    return loaded;
}

// One peer instance per file, rate and index, kept for the whole run (loading takes a while).
juce::AudioPluginInstance* load_peer(const char* path, double rate, int index)
{
    static juce::VSTPluginFormat format;
    auto& slot = use_peers()[{ path, rate, index }];
    if (slot != nullptr)
        return slot.get();
    if (!std::filesystem::exists(path))
        return nullptr;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, path);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    slot = format.createInstanceFromDescription(*found[0], rate, peer_blk_len, error);
    if (slot == nullptr)
        return nullptr;
    const int nbr_chn = std::min(2, slot->getTotalNumOutputChannels());
    slot->setPlayConfigDetails(nbr_chn, nbr_chn, rate, peer_blk_len);
    slot->prepareToPlay(rate, peer_blk_len);
    if (index == 0 && rate == 44100)
    {
        std::printf("peer %s: %d in, %d out; parameters:", slot->getName().toRawUTF8(),
                    slot->getTotalNumInputChannels(), slot->getTotalNumOutputChannels());
        for (auto* prm : slot->getParameters())
            std::printf(" %s=%s", prm->getName(32).toRawUTF8(), prm->getCurrentValueAsText().toRawUTF8());
        std::printf("\n");
    }
    return slot.get();
}

// The peer for a stereo signal: one stereo instance, or one mono instance per channel.
struct PeerRack
{
    juce::AudioPluginInstance* inst[2] = { nullptr, nullptr };
    juce::AudioBuffer<float> buf[2];
    juce::MidiBuffer midi;
    int nbr_inst = 0;

    bool load(const char* path, double rate)
    {
        inst[0] = load_peer(path, rate, 0);
        if (inst[0] == nullptr)
            return false;
        nbr_inst = (inst[0]->getTotalNumOutputChannels() >= 2) ? 1 : 2;
        if (nbr_inst == 2)
        {
            inst[1] = load_peer(path, rate, 1);
            if (inst[1] == nullptr)
                return false;
        }
        for (int k = 0; k < nbr_inst; ++k)
            buf[k].setSize(3 - nbr_inst, peer_blk_len);
        return true;
    }
    // Block b of the signal into the buffers (not timed).
    void fill(const float* l, const float* r)
    {
        if (nbr_inst == 1)
        {
            buf[0].copyFrom(0, 0, l, peer_blk_len);
            buf[0].copyFrom(1, 0, r, peer_blk_len);
        }
        else
        {
            buf[0].copyFrom(0, 0, l, peer_blk_len);
            buf[1].copyFrom(0, 0, r, peer_blk_len);
        }
    }
    void process()
    {
        for (int k = 0; k < nbr_inst; ++k)
        {
            inst[k]->processBlock(buf[k], midi);
            midi.clear();
        }
    }
};

// Times of one side.
struct SideTimes
{
    double total = 0;
    double worst = 0;
    long blocks = 0;
    void add(double ns)
    {
        total += ns;
        worst = std::max(worst, ns);
        ++blocks;
    }
    double mean_per_spl() const { return total / double(std::max(blocks, 1L) * peer_blk_len); }
    double worst_per_spl() const { return worst / peer_blk_len; }
};

double elapsed_ns(std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t1)
{
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// `unit_block(b, out_l, out_r)` runs our side on block b of the signal; the peer runs in place on
// a copy of the same block (the copy is not timed).
template <class UnitBlock>
void compare_with_peer(benchmark::State& state, const char* peer_path, UnitBlock unit_block)
{
    const double fs = double(state.range(0));
    PeerRack peer;
    if (!peer.load(peer_path, fs))
    {
        state.SkipWithError((std::string("peer not installed or not loadable: ") + peer_path).c_str());
        return;
    }
    // The plug-in's audio callback runs with flush-to-zero; the host gives the peer the same.
    const unsigned int csr = _mm_getcsr();
    _mm_setcsr(csr | 0x8040);
    const PeerSignal& sig = use_peer_signal();
    std::vector<float> out_l(peer_blk_len), out_r(peer_blk_len);
    SideTimes ours, theirs;
    int b = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        unit_block(b, out_l.data(), out_r.data());
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(out_l.data());
        benchmark::DoNotOptimize(out_r.data());
        peer.fill(sig.left(b), sig.right(b));
        const auto t2 = std::chrono::steady_clock::now();
        peer.process();
        const auto t3 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(peer.buf[0].getReadPointer(0));
        ours.add(elapsed_ns(t0, t1));
        theirs.add(elapsed_ns(t2, t3));
        b = (b + 1) % peer_nbr_blocks;
    }
    _mm_setcsr(csr);
    state.counters["unit_ns_per_spl"] = ours.mean_per_spl();
    state.counters["unit_worst_ns_per_spl"] = ours.worst_per_spl();
    state.counters["peer_ns_per_spl"] = theirs.mean_per_spl();
    state.counters["peer_worst_ns_per_spl"] = theirs.worst_per_spl();
    state.counters["peer_instances"] = peer.nbr_inst;
    state.counters["ratio_unit_to_peer"] = ours.mean_per_spl() / std::max(theirs.mean_per_spl(), 1e-9);
}

// A library unit at its defaults, 2 in / 2 distinct outs, as its wrapper runs it.
template <class Unit>
struct SchemeUnitSide
{
    vad::PluginPoolHostMini host;
    std::unique_ptr<Unit> unit = std::make_unique<Unit>(host);
    explicit SchemeUnitSide(double fs)
    {
        int latency = 0;
        unit->reset(fs, peer_blk_len, latency);
    }
    void operator()(const PeerSignal& sig, int b, float* out_l, float* out_r)
    {
        const float* ins[2] = { sig.left(b), sig.right(b) };
        float* outs[2] = { out_l, out_r };
        vad::piapi::ProcInfo p;
        p.in_buf_arr = ins;
        p.out_buf_arr = outs;
        p.nbr_in_chn = 2;
        p.nbr_out_chn = 2;
        p.nbr_spl = peer_blk_len;
        unit->process_block(p);
    }
};

template <class Unit>
void compare_scheme_unit(benchmark::State& state, const char* peer_path)
{
    const PeerSignal& sig = use_peer_signal();
    SchemeUnitSide<Unit> side(double(state.range(0)));
    compare_with_peer(state, peer_path, [&](int b, float* l, float* r) { side(sig, b, l, r); });
}

void BM_CompexBesideLspCompressorStereo(benchmark::State& state)
{
    compare_scheme_unit<vad::pi::cpx::Compex>(state, lsp_compressor);
}
void BM_DelayBesideLspArtDelayStereo(benchmark::State& state)
{
    compare_scheme_unit<vad::pi::dly1::Delay>(state, lsp_art_delay);
}
void BM_NoiseBleachBesideLspMbGateStereo(benchmark::State& state)
{
    compare_scheme_unit<vad::pi::nzbl::NoiseBleach>(state, lsp_mb_gate);
}
void BM_SpeakerEmuBesideLspParaEqualizerX16(benchmark::State& state)
{
    compare_scheme_unit<vad::pi::spkem::SpeakerEmu>(state, lsp_para_eq16);
}
void BM_NoiseChlorineBesideLspParaEqualizerX16(benchmark::State& state)
{
    compare_scheme_unit<vad::pi::nzcl::NoiseChlorine>(state, lsp_para_eq16);
}
void BM_DiodeClipperBesideZamTube(benchmark::State& state)
{
    compare_scheme_unit<vad::pi::dclip::DiodeClipper>(state, zam_tube);
}
void BM_Dist3BesideZamTube(benchmark::State& state)
{
    compare_scheme_unit<vad::pi::dist3::Dist3>(state, zam_tube);
}

// One double distortion stage as the unit sets it by default (30 Hz high-pass, 20480 Hz
// low-pass, 500 Hz envelope low-pass, no bias, gain 1), on "Tanh".
void BM_DistoStageTanhBesideZamAutoSat(benchmark::State& state)
{
    const PeerSignal& sig = use_peer_signal();
    vad::pi::dist2::DistoStage stage;
    double latency = 0;
    stage.reset(double(state.range(0)), peer_blk_len, latency);
    stage.set_env_lpf_freq(500);
    stage.set_hpf_freq(30);
    stage.set_lpf_freq(20480);
    stage.set_bias(0);
    stage.set_gain(1);
    stage.set_dist_type(26); // "Tanh"
    compare_with_peer(state, zam_autosat, [&](int b, float* l, float* r) {
        const float* src[2] = { sig.left(b), sig.right(b) };
        float* dst[2] = { l, r };
        stage.process_block(dst, src, peer_blk_len, 2);
    });
}

// The yardstick for the shape editor's idle cost: LSP's 16-band equaliser editor (a curve display
// with a grid) open on the screen at 48 kHz with nothing moving, the process's CPU time over 10 s
// of message loop (OSTREL_BENCH_IDLE_MS), the loop waiting in the system's poll between messages
// as a host's does. Needs an X display (xvfb-run).
void peer_run_event_loop_for(int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(ms);
    juce::Timer::callAfterDelay(ms, [] {});
    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue(false);
}

void BM_LspParaEqualizerX16EditorIdleCpu(benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError("no X display");
        return;
    }
    ostrel_test::prepare_bare_x_server();
    auto* peer = load_peer(lsp_para_eq16, 48000, 0);
    if (peer == nullptr)
    {
        state.SkipWithError((std::string("peer not installed or not loadable: ") + lsp_para_eq16).c_str());
        return;
    }
    std::unique_ptr<juce::AudioProcessorEditor> editor(peer->createEditorIfNeeded());
    if (editor == nullptr)
    {
        state.SkipWithError("the peer has no editor");
        return;
    }
    editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(2000);
    const int ms = juce::SystemStats::getEnvironmentVariable("OSTREL_BENCH_IDLE_MS", "10000").getIntValue();
    for (auto _ : state)
    {
        const auto cpu_before = std::clock();
        peer_run_event_loop_for(ms);
        const double cpu = double(std::clock() - cpu_before) / CLOCKS_PER_SEC;
        state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / (ms / 1000.0);
    }
    state.counters["editor_width"] = editor->getWidth();
    state.counters["editor_height"] = editor->getHeight();
    editor.reset();
}
BENCHMARK(BM_LspParaEqualizerX16EditorIdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

void peer_rates(benchmark::internal::Benchmark* b)
{
    for (long fs : { 44100L, 96000L, 192000L })
        b->Args({ fs });
    b->ArgNames({ "rate" });
    b->MinTime(1.0);
}

BENCHMARK(BM_CompexBesideLspCompressorStereo)->Apply(peer_rates);
BENCHMARK(BM_DelayBesideLspArtDelayStereo)->Apply(peer_rates);
BENCHMARK(BM_NoiseBleachBesideLspMbGateStereo)->Apply(peer_rates);
BENCHMARK(BM_SpeakerEmuBesideLspParaEqualizerX16)->Apply(peer_rates);
BENCHMARK(BM_NoiseChlorineBesideLspParaEqualizerX16)->Apply(peer_rates);
BENCHMARK(BM_DiodeClipperBesideZamTube)->Apply(peer_rates);
BENCHMARK(BM_Dist3BesideZamTube)->Apply(peer_rates);
BENCHMARK(BM_DistoStageTanhBesideZamAutoSat)->Apply(peer_rates);

} // namespace peer_bench

int main(int argc, char** argv)
{
    // Peers may write settings files: keep them out of the real home folder.
    const auto home = std::filesystem::temp_directory_path() / "ostrel-bench-peers-home";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    peer_bench::use_peers().clear();
    return 0;
}
