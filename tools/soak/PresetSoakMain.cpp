// A soak of the whole processor: hours of audio at 48 kHz in 256-sample blocks, rendered as fast
// as the machine goes, with random automation of the host parameters, MIDI preset switches and
// note-ons, editor load commands, and an editor stand-in on its own thread that takes every post
// and frees it. Counts the heap allocations of the thread that runs the blocks (inside the blocks
// only), times every block and checks after each MIDI switch that the preset it named is in place.
//
//   ostrel_soak [seconds of audio, default 3600] [seed, default 1]
//
// With OSTREL_SOAK_SHOW_SLOW set it lists the first blocks that took over 1 ms of the thread's CPU
// time, with the thread's faults and involuntary switches over the block and what came before it.
//
// Runs in a fresh temporary HOME. Exit status 0 when the output stayed finite, nothing allocated
// and every switch loaded its preset.
#include "../../tests/realtime/AllocationCounter.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "modulation/PayloadPool.h"
#include "resources/FactoryPresetBundle.h"
#include "messages/CommandPool.h"
#include "files/DataFolders.h"
#include "shell/KALBAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace
{
constexpr double kSoakRate = 48000.0;
constexpr int kSoakBlock = 256;
constexpr int kSoakPresets = 8;

/// The editor's side of the rings on its own thread: takes every record, counts them, frees them.
class SoakEditorStandIn
{
public:
    explicit SoakEditorStandIn (KALBAudioProcessor& p) : processor (p)
    {
        processor.editor_open = true;
        worker = std::thread ([this] { run(); });
    }

    ~SoakEditorStandIn()
    {
        stop = true;
        worker.join();
        drain();
        processor.editor_open = false;
    }

    /// The editor asks for a load of `path` (1010) with its next drain; one at a time.
    void ask_for_load (const juce::String& path)
    {
        path.copyToUTF8 (load_path, sizeof (load_path));
        load_wanted = true;
    }

    long long taken() const { return records.load(); }
    long long errors() const { return error_posts.load(); }

private:
    void run()
    {
        while (! stop)
        {
            drain();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    void drain()
    {
        incoming.clear();
        processor.ring_a.take_all (incoming);
        for (auto*& r : incoming)
        {
            ++records;
            if (r->code >= 526 && r->code <= 535)
                ++error_posts;
            COMMAND_POST_free (&r);
        }
        incoming.clear();
        if (load_wanted.exchange (false))
        {
            auto* r = COMMAND_POST_new();
            r->sender = true;
            r->code = 1010;
            r->text = COMMAND_POST_copy_text (load_path, (int) sizeof (load_path));
            outgoing.push_back (r);
            processor.ring_b.push_all (outgoing);
        }
    }

    KALBAudioProcessor& processor;
    std::vector<COMMAND_POST*> incoming = std::vector<COMMAND_POST*> (KALB_COMMAND_RING::capacity);
    std::vector<COMMAND_POST*> outgoing;
    char load_path[1024] = {};
    std::atomic<bool> load_wanted { false };
    std::atomic<bool> stop { false };
    std::atomic<long long> records { 0 };
    std::atomic<long long> error_posts { 0 };
    std::thread worker;
};

// Every timing rule of the processor runs on the audio's time: one hour of audio is one hour for it.
std::atomic<juce::uint32> soak_now_ms { 1000 };
juce::uint32 soak_clock() { return soak_now_ms.load(); }

juce::File soak_presets_folder()
{
    juce::String path, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused);
    return juce::File (path);
}

// CPU time of the calling thread: a block's own cost, without the time the machine gave to others.
double soak_thread_cpu_ms()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

// The blocks from a switch's request on and all others go through functions of their own, so that
// an instruction count (valgrind --tool=callgrind --toggle-collect=soak_process_switch_block
// --dump-after=soak_process_switch_block) tells them apart and gives each switch block alone.
__attribute__ ((noinline)) void soak_process_switch_block (KALBAudioProcessor& p, juce::AudioBuffer<float>& buffer,
                                                           juce::MidiBuffer& midi)
{
    static volatile long soakSwitchBlocks = 0; // keeps the two functions apart in the binary
    soakSwitchBlocks = soakSwitchBlocks + 1;
    p.processBlock (buffer, midi);
}

__attribute__ ((noinline)) void soak_process_block (KALBAudioProcessor& p, juce::AudioBuffer<float>& buffer,
                                                    juce::MidiBuffer& midi)
{
    p.processBlock (buffer, midi);
}

std::vector<float> soak_host_values (KALBAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

struct SoakFigures
{
    long long blocks = 0;
    long long allocations = 0;
    long long nonFinite = 0;
    long long switches = 0;
    long long wrongPreset = 0;
    long long editorLoads = 0;
    long long automationChanges = 0;
    long long noteOns = 0;
    double worstMs = 0.0;
    double worstCpuMs = 0.0;
    double lastCpuMs = 0.0;
    double worstSwitchMs = 0.0; // blocks from a switch's request to the end of its fade-in
    double totalMs = 0.0;
    // The calling thread's resource use over the last block.
    double lastUserMs = 0.0, lastSystemMs = 0.0;
    long lastMinorFaults = 0, lastMajorFaults = 0, lastInvoluntarySwitches = 0;
};

struct SoakThreadUsage
{
    double userMs = 0.0, systemMs = 0.0;
    long minorFaults = 0, majorFaults = 0, involuntarySwitches = 0;
};

SoakThreadUsage soak_thread_usage()
{
    rusage u {};
    getrusage (RUSAGE_THREAD, &u);
    SoakThreadUsage r;
    r.userMs = (double) u.ru_utime.tv_sec * 1000.0 + (double) u.ru_utime.tv_usec / 1000.0;
    r.systemMs = (double) u.ru_stime.tv_sec * 1000.0 + (double) u.ru_stime.tv_usec / 1000.0;
    r.minorFaults = u.ru_minflt;
    r.majorFaults = u.ru_majflt;
    r.involuntarySwitches = u.ru_nivcsw;
    return r;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 3600.0;
    const int seed = argc > 2 ? std::atoi (argv[2]) : 1;

    // A fresh home: the processor writes its factory presets there on its first start.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("ostrel_soak_" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        {
            // Presets on MIDI programs 1..8: copies of factory presets under "=<program> ..." names.
            std::vector<juce::String> names;
            {
                KALBAudioProcessor first; // writes the factory presets
            }
            for (int k = 1; k <= kSoakPresets; ++k)
            {
                const juce::String name = "=" + juce::String (k) + " Soak " + juce::String (k);
                soak_presets_folder().getChildFile (name + ".txt").replaceWithText (PRESET_BUNDLE_STRINGS[(k * 23) % PRESET_BUNDLE_COUNT]);
                names.push_back (name);
            }

            KALBAudioProcessor p;
            p.set_millisecond_clock ([] { return soak_clock(); });
            p.root_chain->host_param_millisecond_clock = &soak_clock;
            p.set_VEXO_Preference (4, true, nullptr);
            p.ACTIVATOR_STORE_ALL_TEXTS();
            p.prepareToPlay (kSoakRate, kSoakBlock);
            auto& parameters = p.getParameters();

            juce::AudioBuffer<float> buffer (2, kSoakBlock);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            juce::Random random (seed);
            SoakFigures f;
            long long audioBlocks = 0;
            // When the host last moved each parameter (audio time): a choice the host moved in the
            // last 10 s keeps the host's value through a preset load.
            std::vector<juce::uint32> lastMoved ((size_t) parameters.size(), 0);
            int movedThisBlock = 0;
            auto move = [&] (int i)
            {
                ++movedThisBlock;
                parameters[i]->setValue (random.nextFloat());
                lastMoved[(size_t) i] = soak_clock();
                ++f.automationChanges;
            };

            auto fill = [&]
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < kSoakBlock; ++i)
                        buffer.setSample (c, i, (random.nextFloat() - 0.5f) * 0.5f);
            };
            bool switchBlock = false; // the block is one of the first three from a switch's request
            auto block = [&] (bool counted) -> double
            {
                fill();
                const auto start = std::chrono::steady_clock::now();
                const auto usageStart = soak_thread_usage();
                const double cpuStart = soak_thread_cpu_ms();
                if (counted)
                    ostrel_test::start_counting_allocations();
                if (switchBlock)
                    soak_process_switch_block (p, buffer, midi);
                else
                    soak_process_block (p, buffer, midi);
                const long allocations = counted ? ostrel_test::stop_counting_allocations() : 0;
                const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
                const double cpuMs = soak_thread_cpu_ms() - cpuStart;
                const auto usageEnd = soak_thread_usage();
                f.lastUserMs = usageEnd.userMs - usageStart.userMs;
                f.lastSystemMs = usageEnd.systemMs - usageStart.systemMs;
                f.lastMinorFaults = usageEnd.minorFaults - usageStart.minorFaults;
                f.lastMajorFaults = usageEnd.majorFaults - usageStart.majorFaults;
                f.lastInvoluntarySwitches = usageEnd.involuntarySwitches - usageStart.involuntarySwitches;
                midi.clear();
                ++audioBlocks;
                soak_now_ms = 1000 + (juce::uint32) ((double) audioBlocks * kSoakBlock * 1000.0 / kSoakRate);
                if (! counted)
                    return ms;
                ++f.blocks;
                f.allocations += allocations;
                f.totalMs += ms;
                f.worstMs = std::max (f.worstMs, ms);
                f.worstCpuMs = std::max (f.worstCpuMs, cpuMs);
                f.lastCpuMs = cpuMs;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < kSoakBlock; ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            ++f.nonFinite;
                return ms;
            };

            // The reference: each preset's host values right after its load.
            std::vector<std::vector<float>> reference;
            for (int b = 0; b < 200; ++b)
                block (false);
            for (int k = 1; k <= kSoakPresets; ++k)
            {
                midi.addEvent (juce::MidiMessage::programChange (2, k), 0);
                block (false);
                p.wait_for_preset_loader (5000);
                block (false);
                reference.push_back (soak_host_values (p));
            }

            // Only the parameters the presets set tell them apart; the others keep what the host gave them.
            std::vector<bool> presetSets (reference[0].size(), false);
            for (size_t i = 0; i < presetSets.size(); ++i)
                for (const auto& r : reference)
                    presetSets[i] = presetSets[i] || r[i] != reference[0][i];
            auto holds_preset = [&] (int k)
            {
                const auto now = soak_host_values (p);
                for (size_t i = 0; i < now.size(); ++i)
                {
                    auto* parameter = parameters[(int) i];
                    const bool choice = dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr
                                     || dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
                    if (choice && lastMoved[i] != 0 && soak_clock() - lastMoved[i] < 10500)
                        continue;
                    if (presetSets[i] && now[i] != reference[(size_t) k][i])
                        return false;
                }
                return true;
            };
            std::printf ("%d of %d host parameters differ between the switched presets:",
                         (int) std::count (presetSets.begin(), presetSets.end(), true), (int) presetSets.size());
            for (size_t i = 0; i < presetSets.size(); ++i)
                if (presetSets[i])
                    std::printf (" %zu \"%s\"", i, parameters[(int) i]->getName (64).toRawUTF8());
            std::printf ("\n");

            const auto fallbacks = KALB_COMMAND_POOL::instance().get_heap_fallback_count();
            const auto payloadFallbacks = KALB_PAYLOAD_POOL::get_heap_fallback_count();
            const long long totalBlocks = (long long) (seconds * kSoakRate / kSoakBlock);
            long long nextSwitch = 500, nextEditorLoad = 3000;
            int checkProgram = 0; // the program whose load the next block checks
            long long switchWatch = -1;
            double switchWorst = 0.0;
            long long slowBlocks = 0, cpuSlowBlocks = 0, lastSwitchBlock = -100000, lastEditorLoadBlock = -100000;
            const long long slowShown = std::getenv ("OSTREL_SOAK_SHOW_SLOW") != nullptr ? 60 : 0;
            std::vector<double> afterSwitch (8, 0.0); // worst of the k-th block from a switch's request
            std::vector<double> afterSwitchCpu (8, 0.0);
            std::vector<double> afterSwitchCpuSum (8, 0.0);
            std::vector<double> allCpu;
            allCpu.reserve ((size_t) totalBlocks);
            std::vector<std::vector<double>> afterSwitchCpuAll (8);
            double switchWorstCpu = 0.0;
            const auto wallStart = std::chrono::steady_clock::now();
            {
                SoakEditorStandIn editor (p);
                for (long long b = 0; b < totalBlocks; ++b)
                {
                    const bool fading = p.preset_fade_out || p.preset_fade_in;
                    // The host moves a few parameters now and then, and every one of them at times.
                    if (checkProgram == 0)
                    {
                        if (random.nextInt (100) < 3)
                            for (int i = 0; i < parameters.size(); ++i)
                                move (i);
                        else if (random.nextInt (100) < 30)
                            move (random.nextInt (parameters.size()));
                    }
                    if (random.nextInt (1000) < 15)
                    {
                        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (48), (juce::uint8) 100), 3);
                        ++f.noteOns;
                    }
                    const bool noteOn = ! midi.isEmpty();
                    int program = 0;
                    if (b >= nextSwitch && ! fading && checkProgram == 0)
                    {
                        program = 1 + random.nextInt (kSoakPresets);
                        midi.addEvent (juce::MidiMessage::programChange (2, program), 0);
                        nextSwitch = b + 100 + random.nextInt (1000); // 0.5 .. 5.9 s
                        ++f.switches;
                        switchWatch = 0;
                    }
                    else if (b >= nextEditorLoad && ! fading && checkProgram == 0)
                    {
                        editor.ask_for_load (soak_presets_folder().getChildFile (names[(size_t) random.nextInt (kSoakPresets)] + ".txt").getFullPathName());
                        nextEditorLoad = b + 2000 + random.nextInt (4000);
                        lastEditorLoadBlock = b;
                        ++f.editorLoads;
                    }

                    const auto listTime = p.root_chain->active_list_time;
                    const auto evaluations = p.root_chain->evaluation_count;
                    switchBlock = switchWatch >= 0 && switchWatch < 3;
                    const double ms = block (true);
                    allCpu.push_back (f.lastCpuMs);
                    const bool listTaken = p.root_chain->active_list_time != listTime;
                    const bool periodicPreparation = evaluations / 500 != p.root_chain->evaluation_count / 500;
                    if (ms > 2.0)
                        ++slowBlocks;
                    if (f.lastCpuMs > 1.0)
                        ++cpuSlowBlocks;
                    if (f.lastCpuMs > 1.0 && cpuSlowBlocks <= slowShown)
                        std::printf ("  slow block %lld: %.3f ms (CPU %.3f ms: user %.3f, system %.3f; faults %ld minor, "
                                     "%ld major; %ld involuntary switches), %lld blocks after the last switch, %lld after "
                                     "the last editor load; %d parameters moved%s%s%s%s%s\n",
                                     b, ms, f.lastCpuMs, f.lastUserMs, f.lastSystemMs, f.lastMinorFaults, f.lastMajorFaults,
                                     f.lastInvoluntarySwitches, b - lastSwitchBlock, b - lastEditorLoadBlock, movedThisBlock,
                                     noteOn ? ", note-on" : "", listTaken ? ", active list taken" : "",
                                     periodicPreparation ? ", periodic preparation" : "", fading ? ", fading" : "",
                                     program > 0 ? ", the switch's own" : "");
                    movedThisBlock = 0;
                    if (program > 0)
                        lastSwitchBlock = b;
                    if (switchWatch >= 0)
                    {
                        if (switchWatch < 8)
                        {
                            afterSwitch[(size_t) switchWatch] = std::max (afterSwitch[(size_t) switchWatch], ms);
                            afterSwitchCpu[(size_t) switchWatch] = std::max (afterSwitchCpu[(size_t) switchWatch], f.lastCpuMs);
                            afterSwitchCpuSum[(size_t) switchWatch] += f.lastCpuMs;
                            afterSwitchCpuAll[(size_t) switchWatch].push_back (f.lastCpuMs);
                        }
                        switchWorst = std::max (switchWorst, ms);
                        switchWorstCpu = std::max (switchWorstCpu, f.lastCpuMs);
                        if (++switchWatch > 200)
                            switchWatch = -1;
                    }

                    if (checkProgram > 0)
                    {
                        // The block after the load: the named preset's values and name are in place.
                        if (! holds_preset (checkProgram - 1) || p.root_chain->preset_name != names[(size_t) checkProgram - 1])
                        {
                            if (++f.wrongPreset <= 3)
                            {
                                std::printf ("switch to %d: name \"%s\", values", checkProgram, p.root_chain->preset_name.toRawUTF8());
                                const auto now = soak_host_values (p);
                                for (size_t i = 0; i < now.size(); ++i)
                                    if (presetSets[i])
                                        std::printf (" %zu:%.4f/%.4f", i, now[i], reference[(size_t) checkProgram - 1][i]);
                                std::printf ("\n");
                            }
                        }
                        checkProgram = 0;
                    }
                    if (program > 0)
                    {
                        // A host's next block comes 5.3 ms later; the loader is done by then.
                        p.wait_for_preset_loader (5000);
                        checkProgram = program;
                    }
                    else if (p.preset_waiting_for_loader)
                        p.wait_for_preset_loader (5000);

                    if (b % 200000 == 199999)
                        std::printf ("  %.0f s of audio, %lld allocations, worst block %.3f ms\n",
                                     (double) b * kSoakBlock / kSoakRate, f.allocations, f.worstMs);
                }
                juce::Thread::sleep (50);
                std::printf ("editor stand-in: %lld records taken, %lld error posts\n", editor.taken(), editor.errors());
            }
            f.worstSwitchMs = switchWorst;
            // How long a save holds the engine lock on the loader's thread: the tree read alone.
            double captureWorst = 0.0;
            std::vector<double> captures;
            for (int k = 0; k < 21; ++k)
            {
                char path[512] = {};
                soak_presets_folder().getChildFile ("Soak Capture.txt").getFullPathName().copyToUTF8 (path, sizeof (path));
                const std::lock_guard<std::recursive_mutex> lock (p.get_engine_lock());
                const auto start = std::chrono::steady_clock::now();
                const auto save = p.root_chain->Capture_VEXO_Preset (path, true, "", false);
                captures.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
                captureWorst = std::max (captureWorst, captures.back());
                if (! save.ok)
                    captureWorst = -1.0;
            }
            const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
            const auto poolFallbacks = KALB_COMMAND_POOL::instance().get_heap_fallback_count() - fallbacks;
            const auto storeFallbacks = KALB_PAYLOAD_POOL::get_heap_fallback_count() - payloadFallbacks;

            std::printf ("audio: %.1f s (%lld blocks of %d at %.0f Hz) in %.1f s\n", (double) f.blocks * kSoakBlock / kSoakRate,
                         f.blocks, kSoakBlock, kSoakRate, wall);
            std::printf ("MIDI preset switches: %lld, wrong preset after a switch: %lld\n", f.switches, f.wrongPreset);
            std::printf ("editor loads: %lld, automation changes: %lld, note-ons: %lld\n", f.editorLoads,
                         f.automationChanges, f.noteOns);
            std::printf ("non-finite samples: %lld\n", f.nonFinite);
            std::printf ("audio-thread allocations: %lld (pool fallbacks %lld, payload-store fallbacks %lld)\n",
                         f.allocations, (long long) poolFallbacks, (long long) storeFallbacks);
            std::printf ("block: mean %.4f ms, worst %.3f ms, worst within 200 blocks of a switch %.3f ms (period %.3f ms)\n",
                         f.totalMs / (double) std::max (1LL, f.blocks), f.worstMs, f.worstSwitchMs,
                         1000.0 * kSoakBlock / kSoakRate);
            std::sort (captures.begin(), captures.end());
            std::printf ("a save's hold of the engine lock (reading the tree): median %.3f ms, worst %.3f ms of 21\n",
                         captures[captures.size() / 2], captureWorst);
            std::printf ("blocks over 2 ms: %lld; blocks over 1 ms of the thread's CPU time: %lld\n", slowBlocks, cpuSlowBlocks);
            std::printf ("block CPU time (the thread's own): worst %.3f ms, worst within 200 blocks of a switch %.3f ms\n",
                         f.worstCpuMs, switchWorstCpu);
            std::sort (allCpu.begin(), allCpu.end());
            auto cpuQuantile = [&allCpu] (double q) { return allCpu.empty() ? 0.0 : allCpu[(size_t) ((double) (allCpu.size() - 1) * q)]; };
            std::printf ("block CPU time quantiles (ms): median %.3f, 99%% %.3f, 99.9%% %.3f, 99.99%% %.3f\n", cpuQuantile (0.5),
                         cpuQuantile (0.99), cpuQuantile (0.999), cpuQuantile (0.9999));
            std::printf ("worst CPU time of the blocks from a switch's request on (ms):");
            for (double w : afterSwitchCpu)
                std::printf (" %.3f", w);
            std::printf ("\n");
            std::printf ("mean CPU time of the blocks from a switch's request on (ms):");
            for (double w : afterSwitchCpuSum)
                std::printf (" %.3f", w / (double) std::max (1LL, f.switches));
            std::printf ("\n");
            // The 99th percentile: what a block does, without the rare stalls of a shared machine.
            std::printf ("99th-percentile CPU time of the blocks from a switch's request on (ms):");
            for (auto& all : afterSwitchCpuAll)
            {
                std::sort (all.begin(), all.end());
                std::printf (" %.3f", all.empty() ? 0.0 : all[(size_t) ((double) (all.size() - 1) * 0.99)]);
            }
            std::printf ("\n");
            std::printf ("worst of the blocks from a switch's request on (ms):");
            for (double w : afterSwitch)
                std::printf (" %.3f", w);
            std::printf ("\n");
            status = (f.nonFinite == 0 && f.allocations == 0 && f.wrongPreset == 0 && poolFallbacks == 0
                      && storeFallbacks == 0)
                         ? 0
                         : 1;
            std::printf ("%s\n", status == 0 ? "PASS" : "FAIL");
        }
    }
    home.deleteRecursively();
    return status;
}
