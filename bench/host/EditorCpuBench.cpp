// CPU of the open editor in the windows a user runs, under xvfb-run with Mesa's llvmpipe: the
// Standalone, and the VST3 editor in a JUCE host window, each beside two baselines measured in the
// same run: a bare JUCE window and a bare JUCE OpenGL component of the editor's size, drawing that
// whole area at a given rate (0: never), or repainting, frame by frame, the rectangles the
// editor's own OpenGL component painting repainted in a measured run (its fair floor: the least a
// JUCE OpenGL component of that size does for the same changes at the same frame rate).
//
// Every case is a process of its own (this program started again with --child, or the Standalone):
// it opens its window, the pointer goes away from it or rests on one kind of element, the fades
// settle, and then the process's CPU (utime + stime from /proc, less the host's own audio thread)
// is read over 10 s, with the frames it showed (glXSwapBuffers, counted by the preloaded
// libostrel_swap_counter.so). The counters give % of one core and frames per second; an animating
// editor's case also records the rectangles each of its frames repainted (the counter library's
// repaint log) and gives the pixels repainted per frame, and its fair floor replays them.
//
// Environment: OSTREL_VST3_BUNDLE (the .vst3 folder), OSTREL_STANDALONE (the binary),
// OSTREL_SWAP_COUNTER_LIB (the counter library), OSTREL_BUSY_PRESET (a preset file for the busiest
// case, optional), OSTREL_LV2_URI with LV2_PATH (the LV2 in jalv, when jalv and jackd are installed). bench/host/editor_cpu.sh sets them and runs this pinned under xvfb-run.

#include "BareXServer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace editor_cpu
{
constexpr double kMeasureSeconds = 10.0;
constexpr const char* kAudioThreadName = "bench audio";

std::atomic<bool> child_stop { false };

// ---------------------------------------------------------------------------------------------
// Child processes

/// A plain area of the given size that redraws itself whole `rate` times a second: a panel-sized
/// picture copied to the screen, through the software renderer or an OpenGL context. The frames
/// follow the clock (a 1 ms timer) and, with OpenGL, the frames shown: a new one is asked for once
/// the last one showed and the shown ones are behind the clock, so a frame rate such as 86 a
/// second is kept on average even where the context shows a frame more than it was asked for.
struct BareArea : juce::Component, juce::Timer, juce::OpenGLRenderer
{
    juce::Image picture;
    juce::OpenGLContext context;
    double rate;
    double start_ms = juce::Time::getMillisecondCounterHiRes();
    juce::int64 frames_asked = 0, shown_when_asked = -1;
    double asked_ms = 0.0;
    std::atomic<juce::int64> frames_shown { 0 };
    const bool opengl;

    BareArea (int w, int h, double frames_per_second, bool with_opengl)
        : picture (juce::Image::ARGB, w, h, true), rate (frames_per_second), opengl (with_opengl)
    {
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0, 0, juce::Colours::black, (float) w, (float) h, false));
        g.fillAll();
        setSize (w, h);
        setOpaque (true);
        if (opengl)
        {
            // The renderer only counts the frames; the component painting draws them.
            context.setRenderer (this);
            context.setComponentPaintingEnabled (true);
            context.setContinuousRepainting (false);
            context.attachTo (*this);
        }
        if (rate > 0.0)
            startTimer (1);
    }
    ~BareArea() override { context.detach(); }

    void newOpenGLContextCreated() override {}
    void renderOpenGL() override { ++frames_shown; }
    void openGLContextClosing() override {}

    void paint (juce::Graphics& g) override { g.drawImageAt (picture, 0, 0); }
    /// Frame `n` (counted from 0): the whole area.
    virtual void frame (juce::int64) { repaint(); }
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto due = (juce::int64) ((now - start_ms) * 0.001 * rate);
        const auto done = opengl ? frames_shown.load() : frames_asked;
        // (A frame that changed nothing on the screen shows nothing: asked again after 100 ms.)
        if (due <= done || (opengl && done == shown_when_asked && now - asked_ms < 100.0))
            return;
        shown_when_asked = done;
        asked_ms = now;
        frame (frames_asked++);
    }
};

/// The rectangles of each frame of a repaint log ("W H x y w h ..." per line; see SwapCounter.cpp).
using FrameRects = std::vector<std::vector<juce::Rectangle<int>>>;

FrameRects read_frame_rects (const juce::StringArray& lines)
{
    FrameRects frames;
    for (const auto& line : lines)
    {
        const auto n = juce::StringArray::fromTokens (line, " ", "");
        if (n.size() < 2)
            continue;
        std::vector<juce::Rectangle<int>> rects;
        for (int i = 2; i + 3 < n.size(); i += 4)
            rects.emplace_back (n[i].getIntValue(), n[i + 1].getIntValue(), n[i + 2].getIntValue(), n[i + 3].getIntValue());
        frames.push_back (std::move (rects));
    }
    return frames;
}

/// The mean number of pixels a frame repainted.
double mean_repainted_pixels (const FrameRects& frames)
{
    double pixels = 0.0;
    for (const auto& f : frames)
        for (const auto& r : f)
            pixels += (double) r.getWidth() * (double) r.getHeight();
    return frames.empty() ? 0.0 : pixels / (double) frames.size();
}

/// The bare OpenGL component repainting the recorded rectangles, one frame's set per frame,
/// round and round (a frame that repainted nothing shows a frame all the same, as the editor's
/// arc frames do).
struct ReplayArea : BareArea
{
    FrameRects frames;

    ReplayArea (int w, int h, double fps, FrameRects f) : BareArea (w, h, f.empty() ? 0.0 : fps, true), frames (std::move (f)) {}

    void frame (juce::int64 n) override
    {
        const auto& rects = frames[(size_t) (n % (juce::int64) frames.size())];
        for (const auto& r : rects)
            repaint (r);
        if (rects.empty())
            context.triggerRepaint();
    }
};

/// A transport at 120 BPM, 4/4, moving with the blocks while `playing`.
struct BenchPlayHead : juce::AudioPlayHead
{
    std::atomic<juce::int64> samples { 0 };
    bool playing = false;
    double rate = 44100.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto s = samples.load();
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (s);
        info.setTimeInSeconds ((double) s / rate);
        const double ppq = (double) s / rate * 2.0;
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (4.0 * std::floor (ppq / 4.0));
        info.setIsPlaying (playing);
        return info;
    }
};

/// The host's audio: blocks of 512 samples at 44.1 kHz, paced by the clock, on a thread named
/// `kAudioThreadName` (left out of the editor's CPU).
struct BenchAudio : juce::Thread
{
    juce::AudioPluginInstance& plugin;
    BenchPlayHead& head;
    static constexpr int kBlock = 512;

    BenchAudio (juce::AudioPluginInstance& p, BenchPlayHead& h) : juce::Thread (kAudioThreadName), plugin (p), head (h) {}

    void run() override
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), kBlock);
        juce::MidiBuffer midi;
        juce::Random random (1);
        auto next = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            // A playing host sends music (noise here); a stopped one silence.
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample (c, i, head.playing ? 0.1f * (random.nextFloat() - 0.5f) : 0.0f);
            midi.clear();
            plugin.processBlock (buffer, midi);
            head.samples += kBlock;
            next += 1000.0 * kBlock / head.rate;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                juce::Thread::sleep ((int) wait);
        }
    }
};

/// The plug-in state a preset file carries: "<product>_PRESET:", the Base64 text of a zip, ":END";
/// the zip's one entry holds the state in the plug-in's binary form.
juce::MemoryBlock state_from_preset_file (const juce::File& file)
{
    const auto text = file.loadFileAsString().fromFirstOccurrenceOf ("_PRESET:", false, false).upToFirstOccurrenceOf (":", false, false);
    juce::MemoryBlock zipped;
    {
        juce::MemoryOutputStream out (zipped, false);
        if (text.isEmpty() || ! juce::Base64::convertFromBase64 (out, text))
            return {};
    }
    juce::MemoryInputStream in (zipped, false);
    juce::ZipFile zip (in);
    std::unique_ptr<juce::InputStream> entry (zip.getNumEntries() > 0 ? zip.createStreamForEntry (0) : nullptr);
    juce::MemoryBlock state;
    if (entry == nullptr)
        return {};
    entry->readIntoMemoryBlock (state);
    // The editor keeps the size of the other cases: the preset's own editor height goes.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return {};
    if (auto* data = xml->getChildByName ("Preset_Data"))
        data->removeAttribute ("GUIH");
    state.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    // JUCE's VST3 host takes the component's own bytes inside its wrapper.
    juce::XmlElement wrapped ("VST3PluginState");
    wrapped.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (wrapped, data);
    return data;
}

void report_ready (juce::Component& c)
{
    const auto r = c.getScreenBounds();
    std::printf ("ready %d %d %d %d\n", r.getX(), r.getY(), r.getWidth(), r.getHeight());
    std::fflush (stdout);
}

/// Runs the message loop, waiting in the system's poll as an application's does, until SIGTERM.
void run_until_stopped()
{
    std::signal (SIGTERM, [] (int) { child_stop = true; });
    struct StopCheck : juce::Timer
    {
        void timerCallback() override
        {
            if (child_stop)
                juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    } check;
    check.startTimer (200);
    juce::MessageManager::getInstance()->runDispatchLoop();
}

int run_child (const juce::StringArray& args)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ostrel_test::prepare_bare_x_server();
    const auto kind = args[0];
    if (kind == "bare-window" || kind == "bare-gl" || kind == "bare-gl-replay")
    {
        std::unique_ptr<BareArea> area;
        if (kind == "bare-gl-replay")
            area = std::make_unique<ReplayArea> (args[1].getIntValue(), args[2].getIntValue(), args[3].getDoubleValue(),
                                                 read_frame_rects (juce::StringArray::fromLines (juce::File (args[4]).loadFileAsString())));
        else
            area = std::make_unique<BareArea> (args[1].getIntValue(), args[2].getIntValue(), args[3].getDoubleValue(), kind == "bare-gl");
        area->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        area->setTopLeftPosition (0, 0);
        area->setVisible (true);
        report_ready (*area);
        run_until_stopped();
        return 0;
    }
    if (kind != "vst3")
        return 2;

    // The VST3 in JUCE's own host, in a host window at the screen's top left.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, args[1]);
    if (types.isEmpty())
        return 3;
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 44100.0, BenchAudio::kBlock, error);
    if (plugin == nullptr)
        return 4;
    BenchPlayHead head;
    head.playing = args[2] == "play";
    plugin->setPlayHead (&head);
    plugin->prepareToPlay (44100.0, BenchAudio::kBlock);
    if (args.size() > 3 && args[3].isNotEmpty())
    {
        const auto state = state_from_preset_file (juce::File (args[3]));
        if (state.isEmpty())
            return 5;
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    }
    std::unique_ptr<BenchAudio> audio;
    if (args[2] != "rest")
    {
        audio = std::make_unique<BenchAudio> (*plugin, head);
        audio->startThread (juce::Thread::Priority::high);
    }
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return 6;
        juce::DocumentWindow window ("host", juce::Colours::black, 0);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        report_ready (*editor);
        run_until_stopped();
        window.clearContentComponent();
    }
    if (audio != nullptr)
        audio->stopThread (2000);
    plugin->releaseResources();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The measuring side

/// Where the pointer rests, as fractions of the editor's area; away: off every window.
struct Target
{
    const char* name;
    float x, y;
};

// Places on the INIT editor, as fractions of its whole area (preset bar included): the "D/W Max"
// knob, the "SYNC" switch, the "Pitch" curve display and the preset name.
const Target kTargets[] = { { "away", -1.0f, -1.0f },
                            { "knob", 0.499f, 0.423f },
                            { "switch", 0.299f, 0.423f },
                            { "curve", 0.233f, 0.652f },
                            { "presetbar", 0.314f, 0.035f } };

double ticks_per_second() { return (double) sysconf (_SC_CLK_TCK); }

/// utime + stime of a /proc stat line, in clock ticks (fields 14 and 15, after the name's ")").
double stat_ticks (const juce::String& stat)
{
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
    return fields.size() > 13 ? fields[11].getDoubleValue() + fields[12].getDoubleValue() : 0.0;
}

/// The process's CPU seconds so far and those of its thread named `kAudioThreadName`.
std::pair<double, double> process_cpu (pid_t pid)
{
    const auto base = juce::File ("/proc/" + juce::String (pid));
    const double all = stat_ticks (base.getChildFile ("stat").loadFileAsString());
    double audio = 0.0;
    for (const auto& task : base.getChildFile ("task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == kAudioThreadName)
            audio += stat_ticks (task.getChildFile ("stat").loadFileAsString());
    return { all / ticks_per_second(), audio / ticks_per_second() };
}

/// A shared 64-bit frame counter in a file, written by the preloaded library.
struct SwapCounter
{
    juce::File file = juce::File::createTempFile ("swaps");
    std::atomic<std::uint64_t>* value = nullptr;

    SwapCounter()
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT, 0600);
        if (fd >= 0 && ::ftruncate (fd, sizeof (std::uint64_t)) == 0)
        {
            void* m = ::mmap (nullptr, sizeof (std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (m != MAP_FAILED)
                value = static_cast<std::atomic<std::uint64_t>*> (m);
        }
        if (fd >= 0)
            ::close (fd);
    }
    ~SwapCounter()
    {
        if (value != nullptr)
            ::munmap (value, sizeof (std::uint64_t));
        file.deleteFile();
    }
    std::uint64_t get() const { return value != nullptr ? value->load() : 0; }
};

/// A started case; ended (SIGTERM, then SIGKILL after 5 s) when it goes.
struct Child
{
    pid_t pid = -1;
    FILE* out = nullptr;

    ~Child()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            for (int i = 0; i < 100 && ::waitpid (pid, nullptr, WNOHANG) == 0; ++i)
                juce::Thread::sleep (50);
            if (::waitpid (pid, nullptr, WNOHANG) == 0)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
            }
        }
        if (out != nullptr)
            std::fclose (out);
    }
};

/// Starts `args` with the frame counter preloaded; its standard output comes through a pipe.
bool spawn (Child& child, const juce::StringArray& args, const SwapCounter& swaps, const juce::File& repaint_log = {})
{
    int pipe_fds[2];
    if (::pipe (pipe_fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose (&actions, pipe_fds[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "LD_PRELOAD=", 11) != 0 && std::strncmp (*e, "OSTREL_REPAINT_LOG=", 19) != 0)
            env.emplace_back (*e);
    if (repaint_log != juce::File())
        env.push_back ("OSTREL_REPAINT_LOG=" + repaint_log.getFullPathName().toStdString());
    env.push_back ("OSTREL_SWAP_COUNTER=" + swaps.file.getFullPathName().toStdString());
    env.push_back ("LD_PRELOAD=" + juce::SystemStats::getEnvironmentVariable ("OSTREL_SWAP_COUNTER_LIB", {}).toStdString());
    std::vector<char*> envp, argv;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);
    std::vector<std::string> arg_strings;
    for (const auto& a : args)
        arg_strings.push_back (a.toStdString());
    for (auto& a : arg_strings)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    const int result = posix_spawn (&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipe_fds[1]);
    if (result != 0)
    {
        child.pid = -1;
        ::close (pipe_fds[0]);
        return false;
    }
    child.out = ::fdopen (pipe_fds[0], "r");
    return true;
}

/// Reads the child's "ready x y w h" line (the area it measures on the screen).
bool read_ready (Child& child, juce::Rectangle<int>& area)
{
    char line[256];
    while (std::fgets (line, sizeof (line), child.out) != nullptr)
    {
        int x, y, w, h;
        if (std::sscanf (line, "ready %d %d %d %d", &x, &y, &w, &h) == 4)
        {
            area = { x, y, w, h };
            return true;
        }
    }
    return false;
}

juce::String run_command (const juce::String& command)
{
    juce::ChildProcess p;
    if (! p.start (command))
        return {};
    return p.readAllProcessOutput();
}

/// The Standalone's editor: its window found by the process, the editor at the window's bottom
/// (the Standalone's notification bar may sit above it), sized with the editor's aspect.
bool find_standalone_editor (pid_t pid, double aspect, juce::Rectangle<int>& area)
{
    for (int tries = 0; tries < 300; ++tries)
    {
        const auto ids = juce::StringArray::fromLines (run_command ("xdotool search --onlyvisible --pid " + juce::String (pid)).trim());
        for (const auto& id : ids)
        {
            if (id.isEmpty())
                continue;
            std::map<juce::String, int> g;
            for (const auto& l : juce::StringArray::fromLines (run_command ("xdotool getwindowgeometry --shell " + id)))
                if (l.contains ("="))
                    g[l.upToFirstOccurrenceOf ("=", false, false)] = l.fromFirstOccurrenceOf ("=", false, false).getIntValue();
            if (g["WIDTH"] > 200 && g["HEIGHT"] > 100)
            {
                const int w = g["WIDTH"], h = juce::roundToInt ((double) w / aspect);
                area = { g["X"], g["Y"] + g["HEIGHT"] - h, w, h };
                return true;
            }
        }
        juce::Thread::sleep (100);
    }
    return false;
}

void move_pointer (const juce::Rectangle<int>& area, const Target& target)
{
    int x = 1915, y = 1075; // the screen's far corner, off every window
    if (target.x >= 0.0f)
    {
        x = area.getX() + juce::roundToInt (target.x * (float) area.getWidth());
        y = area.getY() + juce::roundToInt (target.y * (float) area.getHeight());
    }
    run_command ("xdotool mousemove " + juce::String (x) + " " + juce::String (y));
}

struct Measure
{
    double cpu_share = 0.0, audio_share = 0.0, frames_per_second = 0.0;
    bool ok = false;
    juce::StringArray repaint_lines; ///< the repaint log's lines of the measured frames (when asked for)
};

/// One case: start, wait for its window, rest the pointer, let the fades settle, measure 10 s.
/// With `record_repaints` the frames' repainted rectangles of the measured 10 s come back too.
Measure measure (const juce::StringArray& args, const Target& target, bool standalone, double aspect,
                 juce::Rectangle<int>* editor_area = nullptr, bool record_repaints = false)
{
    Measure m;
    SwapCounter swaps;
    Child child;
    const auto log = record_repaints ? juce::File::createTempFile ("repaints") : juce::File();
    if (! spawn (child, args, swaps, log))
        return m;
    juce::Rectangle<int> area;
    if (standalone ? ! find_standalone_editor (child.pid, aspect, area) : ! read_ready (child, area))
        return m;
    if (editor_area != nullptr)
        *editor_area = area;
    // The list arrives and the start-up cover fades (about 3.5 s); then the pointer's own fades
    // end (a knob's hover takes about 2.6 s).
    move_pointer ({}, kTargets[0]);
    juce::Thread::sleep (4000);
    move_pointer (area, target);
    juce::Thread::sleep (4000);
    const auto c0 = process_cpu (child.pid);
    const auto f0 = swaps.get();
    const auto l0 = log.getSize();
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep ((int) (kMeasureSeconds * 1000.0));
    const auto c1 = process_cpu (child.pid);
    const auto f1 = swaps.get();
    const auto l1 = log.getSize();
    if (record_repaints)
    {
        // The lines the measured frames wrote (whole lines only: one may be half written).
        juce::MemoryBlock bytes;
        if (auto in = log.createInputStream(); in != nullptr && in->setPosition (l0))
            in->readIntoMemoryBlock (bytes, (ssize_t) (l1 - l0));
        auto text = bytes.toString();
        if (l0 > 0)
            text = text.fromFirstOccurrenceOf ("\n", false, false);
        m.repaint_lines = juce::StringArray::fromLines (text.upToLastOccurrenceOf ("\n", false, false));
        log.deleteFile();
    }
    const double wall = (juce::Time::getMillisecondCounterHiRes() - t0) * 0.001;
    m.audio_share = (c1.second - c0.second) / wall;
    m.cpu_share = (c1.first - c0.first) / wall - m.audio_share;
    m.frames_per_second = (double) (f1 - f0) / wall;
    m.ok = ::waitpid (child.pid, nullptr, WNOHANG) == 0;
    return m;
}

void report (benchmark::State& state, const Measure& m)
{
    if (! m.ok)
    {
        state.SkipWithError ("the case did not start or ended early");
        return;
    }
    state.SetIterationTime (kMeasureSeconds);
    state.counters["cpu_pct"] = 100.0 * m.cpu_share;
    state.counters["audio_pct"] = 100.0 * m.audio_share;
    state.counters["fps"] = m.frames_per_second;
    if (! m.repaint_lines.isEmpty())
        state.counters["px_per_frame"] = mean_repainted_pixels (read_frame_rects (m.repaint_lines));
}

juce::String self_path() { return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(); }

// The editor's area and frame rate, learnt from the hosted cases, for the baselines after them.
juce::Rectangle<int> editor_size { 0, 0, 1056, 597 };
double animating_fps = 0.0;

/// The last animating editor's measure: its CPU, frame rate, size and repainted rectangles, which
/// its fair floor replays in the case after it.
struct AnimatingEditor
{
    double cpu_share = 0.0, fps = 0.0;
    juce::Rectangle<int> area;
    juce::File rects = juce::File::createTempFile ("editor_rects");
    ~AnimatingEditor() { rects.deleteFile(); }
};
AnimatingEditor& animating_editor()
{
    static AnimatingEditor editor;
    return editor;
}

void keep_animating (const Measure& m, juce::Rectangle<int> area)
{
    auto& a = animating_editor();
    a.cpu_share = m.cpu_share;
    a.fps = m.frames_per_second;
    a.area = area;
    a.rects.replaceWithText (m.repaint_lines.joinIntoString ("\n") + "\n");
}

/// The fair floor of the last animating editor: its rectangles replayed at its frame rate by a bare
/// OpenGL component of its size, with the editor's CPU over the floor's.
void measure_fair_floor (benchmark::State& s)
{
    const auto& a = animating_editor();
    const auto m = measure ({ self_path(), "--child", "bare-gl-replay", juce::String (a.area.getWidth()),
                              juce::String (a.area.getHeight()), juce::String (a.fps, 3), a.rects.getFullPathName() },
                            kTargets[0], false, 1.0);
    report (s, m);
    if (m.ok && m.cpu_share > 0.0)
        s.counters["editor_over_floor"] = a.cpu_share / m.cpu_share;
}

void register_cases()
{
    const auto bundle = juce::SystemStats::getEnvironmentVariable ("OSTREL_VST3_BUNDLE", {});
    const auto standalone = juce::SystemStats::getEnvironmentVariable ("OSTREL_STANDALONE", {});
    const auto busy = juce::SystemStats::getEnvironmentVariable ("OSTREL_BUSY_PRESET", {});
    auto aspect = [] { return (double) editor_size.getWidth() / (double) juce::jmax (1, editor_size.getHeight()); };
    auto bare = [] (const char* kind, double rate)
    {
        return juce::StringArray { self_path(), "--child", kind, juce::String (editor_size.getWidth()),
                                   juce::String (editor_size.getHeight()), juce::String (rate, 3) };
    };
    auto add = [] (const std::string& name, std::function<void (benchmark::State&)> body)
    {
        benchmark::RegisterBenchmark (name.c_str(), [body] (benchmark::State& s) { for (auto _ : s) body (s); })
            ->Iterations (1)
            ->UseManualTime()
            ->Unit (benchmark::kSecond);
    };

    for (const auto& t : kTargets)
        add (std::string ("HostedVST3/rest/") + t.name, [bundle, t] (benchmark::State& s)
             { report (s, measure ({ self_path(), "--child", "vst3", bundle, "rest" }, t, false, 1.0, &editor_size)); });
    add ("BareWindow/rest", [bare] (benchmark::State& s) { report (s, measure (bare ("bare-window", 0), kTargets[0], false, 1.0)); });
    add ("BareOpenGL/rest", [bare] (benchmark::State& s) { report (s, measure (bare ("bare-gl", 0), kTargets[0], false, 1.0)); });
    if (standalone.isNotEmpty())
        for (const auto& t : kTargets)
            add (std::string ("Standalone/rest/") + t.name, [standalone, t, aspect] (benchmark::State& s)
                 { report (s, measure ({ standalone }, t, true, aspect())); });
    add ("HostedVST3/stopped/INIT", [bundle] (benchmark::State& s)
         { report (s, measure ({ self_path(), "--child", "vst3", bundle, "stop" }, kTargets[0], false, 1.0)); });
    add ("HostedVST3/play120/INIT", [bundle] (benchmark::State& s)
         {
             juce::Rectangle<int> area;
             const auto m = measure ({ self_path(), "--child", "vst3", bundle, "play" }, kTargets[0], false, 1.0, &area, true);
             animating_fps = m.frames_per_second;
             keep_animating (m, area);
             report (s, m);
         });
    add ("BareOpenGL/editor_rects", [] (benchmark::State& s) { measure_fair_floor (s); });
    add ("BareOpenGL/editor_fps", [bare] (benchmark::State& s)
         { report (s, measure (bare ("bare-gl", juce::jmax (1.0, animating_fps)), kTargets[0], false, 1.0)); });
    add ("BareWindow/editor_fps", [bare] (benchmark::State& s)
         { report (s, measure (bare ("bare-window", juce::jmax (1.0, animating_fps)), kTargets[0], false, 1.0)); });
    // The LV2 in jalv (GTK) on a JACK server with the dummy driver: blocks flow, the transport
    // stands, so the engine runs (its LFOs move) and the panel animates; the plug-in's audio runs in
    // jalv's JACK thread and is counted with the editor.
    const auto lv2_uri = juce::SystemStats::getEnvironmentVariable ("OSTREL_LV2_URI", {});
    if (lv2_uri.isNotEmpty() && juce::File ("/usr/bin/jalv.gtk3").existsAsFile() && juce::File ("/usr/bin/jackd").existsAsFile())
    {
        add ("JalvLV2/jack_running/INIT", [lv2_uri, aspect] (benchmark::State& s)
             {
                 SwapCounter unused;
                 Child jack;
                 if (! spawn (jack, { "/usr/bin/jackd", "-r", "-d", "dummy", "-r", "44100", "-p", "512" }, unused))
                     return report (s, {});
                 juce::Thread::sleep (2000);
                 const auto m = measure ({ "/usr/bin/jalv.gtk3", lv2_uri }, kTargets[0], true, aspect());
                 animating_fps = m.frames_per_second;
                 report (s, m);
             });
        add ("BareOpenGL/jalv_fps", [bare] (benchmark::State& s)
             { report (s, measure (bare ("bare-gl", juce::jmax (1.0, animating_fps)), kTargets[0], false, 1.0)); });
    }
    if (busy.isNotEmpty())
    {
        add ("HostedVST3/play120/busiest", [bundle, busy] (benchmark::State& s)
             {
                 const auto m = measure ({ self_path(), "--child", "vst3", bundle, "play", busy }, kTargets[0], false, 1.0,
                                         &editor_size);
                 animating_fps = m.frames_per_second;
                 report (s, m);
             });
        add ("BareOpenGL/busiest_fps", [bare] (benchmark::State& s)
             { report (s, measure (bare ("bare-gl", juce::jmax (1.0, animating_fps)), kTargets[0], false, 1.0)); });
    }
}
} // namespace editor_cpu

int main (int argc, char** argv)
{
    if (argc > 1 && std::strcmp (argv[1], "--child") == 0)
    {
        juce::StringArray args;
        for (int i = 2; i < argc; ++i)
            args.add (argv[i]);
        return editor_cpu::run_child (args);
    }
    benchmark::Initialize (&argc, argv);
    editor_cpu::register_cases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
