#pragma once

#include "engine/chain/Engine_FX_Chain.h"
#include "shell/KALBAudioProcessor.h"
#include "TestHome.h"
#include "TestWait.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace shell_test
{
/// A host play head whose position the test sets; an empty optional means "no position".
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! deliver)
            return {};
        return info;
    }

    bool deliver = true;
    PositionInfo info;
};

/// Gives a processor a clock the test moves by hand.
struct ManualClock
{
    juce::uint32 now = 100000;
    void attach (KALBAudioProcessor& p)
    {
        p.set_millisecond_clock ([this] { return now; });
    }
};

/// Records every sub-block the road runs.
struct SubBlockLog
{
    std::vector<std::pair<juce::int64, juce::int64>> blocks;

    void attach (KALBAudioProcessor& p)
    {
        p.sub_block_observer = [] (void* context, juce::int64 start, juce::int64 count)
        { static_cast<SubBlockLog*> (context)->blocks.emplace_back (start, count); };
        p.sub_block_observer_context = this;
    }
};

/// Takes every record waiting in ring A; the caller owns them (see RecordBatch).
struct RecordBatch
{
    std::vector<COMMAND_POST*> records;

    ~RecordBatch() { KALB_free_all (records); }

    void take (KALBAudioProcessor& p) { p.ring_a.take_all (records); }

    std::vector<COMMAND_POST*> with_code (int code) const
    {
        std::vector<COMMAND_POST*> found;
        for (auto* r : records)
            if (r != nullptr && r->code == code)
                found.push_back (r);
        return found;
    }
};

/// A new heap record as a poster would make it.
inline COMMAND_POST* make_record (int code, int i0 = 0)
{
    auto* r = new COMMAND_POST();
    r->code = code;
    r->i0 = i0;
    return r;
}

/// Takes the structure template's child chains out of the root, leaving a chain that passes audio
/// through untouched and has no volume slot to write the transport outputs. The evaluators go
/// first (they read the children's generators); the rebuild then makes the tree consistent again.
inline void empty_root_chain (KALBAudioProcessor& p)
{
    auto* root = p.root_chain;
    root->SG_Process_Delete();
    for (auto* child : *root->CHILD_LIST)
        delete child;
    root->CHILD_LIST->clear();
    root->Rebuild_FX_and_send_to_GUI (false, false);
}

/// Runs one host block of `samples` samples filled with `value` on both channels and returns it.
inline juce::AudioBuffer<float> run_block (KALBAudioProcessor& p, int samples, float value = 0.0f,
                                           juce::MidiBuffer* midiIn = nullptr)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, value);
    juce::MidiBuffer empty;
    p.processBlock (buffer, midiIn != nullptr ? *midiIn : empty);
    // A host's blocks come in real time: by the next one the preset loader has done what it may.
    p.wait_for_preset_loader (ostrel_test::kSafetyLimitMs);
    return buffer;
}

/// Holds the processor's engine lock on a thread of its own from construction until release()
/// (or destruction), as the message thread does during a state restore or the editor's hand-over.
class EngineHolder
{
public:
    explicit EngineHolder (KALBAudioProcessor& p)
        : thread ([this, &p] {
              const std::lock_guard<std::recursive_mutex> engine (p.get_engine_lock());
              std::unique_lock<std::mutex> lock (m);
              held = true;
              cv.notify_all();
              cv.wait (lock, [this] { return released; });
          })
    {
        std::unique_lock<std::mutex> lock (m);
        cv.wait (lock, [this] { return held; });
    }
    ~EngineHolder() { release(); }

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (m);
            released = true;
        }
        cv.notify_all();
        if (thread.joinable())
            thread.join();
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool held = false, released = false;
    std::thread thread;
};

inline bool all_finite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

/// The data folder tree root for the current HOME.
inline juce::File maker_folder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("VEXO Audio");
}
inline juce::File product_folder() { return maker_folder().getChildFile ("VEXO Ostrel 15"); }
inline juce::File preferences_folder() { return product_folder().getChildFile ("Preferences"); }
inline juce::File presets_folder() { return product_folder().getChildFile ("Presets"); }
} // namespace shell_test
