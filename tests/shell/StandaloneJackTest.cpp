// The Standalone plays through a JACK server: its device manager lists the JACK type, opens the
// server's device and runs the plug-in's blocks in JACK's callback. The server is a private dummy
// one, started here under a name of its own, so nothing else on the machine is touched.
#include "shell/KALBAudioProcessor.h"
#include "TestHome.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
/// The JACK server binary on the PATH, or none.
juce::File find_jackd()
{
    juce::StringArray dirs;
    dirs.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", "");
    for (const auto& dir : dirs)
    {
        const juce::File candidate (juce::File (dir).getChildFile ("jackd"));
        if (dir.isNotEmpty() && candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

/// Runs the message loop in steps of `step_ms` until `done` holds or `limit_ms` pass (a limit only a
/// fault reaches).
bool wait_for (const std::function<bool()>& done, double limit_ms, int step_ms = 5)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + limit_ms;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (step_ms);
    }
    return true;
}

/// A dummy JACK server under its own name; asked to stop (and reaped) when this goes.
struct DummyJackServer
{
    pid_t pid = -1;
    bool exited = false;
    juce::String name = "ostrel-test-" + juce::String ((int) getpid());

    bool start (const juce::File& jackd)
    {
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
        const std::string path = jackd.getFullPathName().toStdString(), server = name.toStdString();
        std::vector<const char*> args { path.c_str(), "-n", server.c_str(), "-d", "dummy", "-r", "48000", "-p", "256", nullptr };
        pid = fork();
        if (pid == 0)
        {
            const int quiet = open ("/dev/null", O_WRONLY);
            dup2 (quiet, 1);
            dup2 (quiet, 2);
            execv (path.c_str(), const_cast<char* const*> (args.data()));
            _exit (127);
        }
        return pid > 0;
    }

    bool running()
    {
        if (pid <= 0 || exited)
            return false;
        int status = 0;
        exited = waitpid (pid, &status, WNOHANG) == pid;
        return ! exited;
    }

    ~DummyJackServer()
    {
        if (running())
        {
            // A terminated server removes its sockets and shared memory; one that hangs is killed.
            kill (pid, SIGTERM);
            if (! wait_for ([this] { return ! running(); }, 10000.0, 10))
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
        }
        // jackd leaves its shared memory and semaphores behind even when it stops cleanly.
        for (const auto& file : juce::File ("/dev/shm").findChildFiles (juce::File::findFiles, false, "*" + name + "_*"))
            file.deleteFile();
        unsetenv ("JACK_DEFAULT_SERVER");
        unsetenv ("JACK_NO_START_SERVER");
    }
};
} // namespace

TEST (StandaloneJack, TheDeviceManagerListsAndOpensJackAndBlocksPass)
{
    const auto jackd = find_jackd();
    if (jackd == juce::File())
        GTEST_SKIP() << "jackd is not installed (Debian's jackd2)";

    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    DummyJackServer server;
    ASSERT_TRUE (server.start (jackd)) << "jackd did not start";

    // The Standalone's own holder: the plug-in, its player and its device manager.
    juce::StandalonePluginHolder holder (new juce::PropertySet(), true);
    auto* processor = dynamic_cast<KALBAudioProcessor*> (holder.processor.get());
    ASSERT_NE (processor, nullptr);
    auto& devices = holder.deviceManager;

    juce::StringArray types;
    juce::AudioIODeviceType* jack = nullptr;
    for (auto* type : devices.getAvailableDeviceTypes())
    {
        types.add (type->getTypeName());
        if (type->getTypeName() == "JACK")
            jack = type;
    }
    EXPECT_TRUE (types.contains ("ALSA")) << types.joinIntoString (", ");
    ASSERT_NE (jack, nullptr) << "device types: " << types.joinIntoString (", ");

    // The server is up once the JACK type finds its devices.
    ASSERT_TRUE (wait_for ([&]
    {
        if (! server.running())
            return true;
        jack->scanForDevices();
        return ! jack->getDeviceNames (false).isEmpty();
    }, 60000.0, 50)) << "the JACK server did not come up";
    ASSERT_TRUE (server.running()) << "jackd stopped";

    devices.setCurrentAudioDeviceType ("JACK", true);
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the JACK device did not open";
    EXPECT_EQ (device->getTypeName(), juce::String ("JACK"));
    EXPECT_TRUE (device->isOpen());
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0) << "the server's rate";
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    // JACK's callback runs the plug-in: its blocks count up, at the server's rate.
    const auto before = processor->block_count.load();
    ASSERT_TRUE (wait_for ([&] { return processor->block_count.load() >= before + 8; }, 60000.0))
        << "no blocks came through JACK";
    EXPECT_EQ (processor->getSampleRate(), 48000.0);
    EXPECT_TRUE (device->isPlaying());
}
