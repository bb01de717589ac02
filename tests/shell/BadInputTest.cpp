/*
 * Hands the processor input it cannot rely on: NaN and infinite samples, block sizes far from the
 * prepared one, absent or absurd preparation, malformed MIDI, stored files with unusable contents,
 * and an engine lock held by another thread. Most cases push blocks through processBlock, directly
 * or through run_block, and require finite output; some also check exact samples or the
 * processor's state. Each test creates its scoped home before the processor, so the home is in
 * place during construction and outlives the processor.
 */
#include "ShellTestSupport.h"
#include "files/Preferences.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

using namespace shell_test;

TEST (BadInput, NonFiniteInputSamplesBecomeZero)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    empty_root_chain (p); // the block road alone: the template's units fade in and filter
    p.prepareToPlay (44100.0, 256);
    p.startup_level = 1.0f;
    p.transport_wet = 1.0f;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::signaling_NaN() };
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
    {
        // Every third left sample is bad and the four values take turns: i = 0 is a quiet NaN, 3
        // is +inf, 6 is -inf, 9 is the negated signaling NaN, and 12 starts again. The right
        // channel does the same at every fifth sample, so at i = 15 both channels are bad at once.
        buffer.setSample (0, i, i % 3 == 0 ? bad[(i / 3) % 4] : 0.25f);
        buffer.setSample (1, i, i % 5 == 0 ? bad[(i / 5) % 4] : -0.25f);
    }
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    ASSERT_TRUE (all_finite (buffer));
    for (int i = 0; i < 256; ++i)
    {
        // Exact equality also shows that the good neighbours of a bad sample pass through
        // unchanged.
        EXPECT_EQ (buffer.getSample (0, i), i % 3 == 0 ? 0.0f : 0.25f) << i;
        EXPECT_EQ (buffer.getSample (1, i), i % 5 == 0 ? 0.0f : -0.25f) << i;
    }
}

TEST (BadInput, BlockSizesFromZeroToFarAbovePreparedKeepOutputFinite)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    juce::Random random (7);
    // Empty blocks sit between the others, so each size change is also met straight after a block
    // of no samples; 65 is one sample above the prepared 64.
    for (int size : { 0, 1, 0, 64, 0, 65, 1000, 0, 4097, 7, 100000, 0, 3 })
    {
        // Allocated with at least one sample and then shrunk without reallocating, so an empty
        // block still has storage behind its channel pointers.
        juce::AudioBuffer<float> buffer (2, juce::jmax (size, 1));
        buffer.setSize (2, size, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < size; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        ASSERT_TRUE (all_finite (buffer)) << size;
    }
}

TEST (BadInput, WithoutPreparationTheRoadRunsAtTheDefaults)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    const auto out = run_block (p, 1024, 0.5f);
    EXPECT_TRUE (all_finite (out));
    EXPECT_EQ (p.sample_rate, 44100.0);
}

TEST (BadInput, NonFinitePreparationRatesKeepTheEngineUsable)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    for (double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity() })
    {
        // The same processor takes each rate in turn, with a block size of 0 as well, and must
        // then still run 300 samples.
        p.prepareToPlay (rate, 0);
        EXPECT_TRUE (std::isfinite (p.sample_rate)) << rate;
        // Both checks are needed: infinity would pass this one, and a finite rate such as 0 would
        // pass the one before.
        EXPECT_GE (p.sample_rate, 44100.0);
        const auto out = run_block (p, 300, 0.5f);
        EXPECT_TRUE (all_finite (out)) << rate;
    }
}

TEST (BadInput, JunkMidiIsIgnoredSafely)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    p.set_VEXO_Preference (4, true, nullptr);
    juce::MidiBuffer midi;
    const juce::uint8 sysex[] = { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
    midi.addEvent (sysex, 6, 0);
    // A note-on status byte for channel 2 without its note and velocity.
    const juce::uint8 single[] = { 0x91 };
    midi.addEvent (single, 1, 1);
    // Two data bytes with no status byte in front of them.
    const juce::uint8 running[] = { 0x40, 0x7F };
    midi.addEvent (running, 2, 2);
    // 200 & 0x7F is 72, a valid note; velocity 0 makes this note-on count as a note-off.
    midi.addEvent (juce::MidiMessage::noteOn (2, 200 & 0x7F, (juce::uint8) 0), 3);
    const auto out = run_block (p, 256, 0.1f, &midi);
    EXPECT_TRUE (all_finite (out));
    EXPECT_GE (p.note_value, 0.0f);
    EXPECT_LE (p.note_value, 1.0f);
}

TEST (BadInput, ConstructionOverwritesNothingAlreadyStored)
{
    ostrel_test::ScopedTestHome home;
    const auto prefs = preferences_folder();
    ASSERT_TRUE (prefs.createDirectory());
    const auto help = prefs.getChildFile ("helpactive.txt");
    ASSERT_TRUE (help.replaceWithText ("user text"));
    const auto junk = prefs.getChildFile ("Allow_ESC_Key.txt");
    juce::MemoryBlock junkBytes (3000);
    for (size_t i = 0; i < junkBytes.getSize(); ++i)
        junkBytes[i] = (char) (i * 37);
    ASSERT_TRUE (junk.replaceWithData (junkBytes.getData(), junkBytes.getSize()));
    const auto empty = prefs.getChildFile ("Waveform.txt");
    ASSERT_TRUE (empty.replaceWithText (""));
    const auto huge = prefs.getChildFile ("fastanimation.txt");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        // Writes 2 MiB that begin with a plain "ON", yet the preference is expected to read off.
        for (int i = 0; i < (1 << 20); ++i)
            out.write ("ON", 2);
    }
    const auto hugeSize = huge.getSize();
    const auto preset = presets_folder().getChildFile ("INIT.txt");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    ASSERT_TRUE (preset.replaceWithText ("my own INIT"));

    {
        // The inner scope destroys the processor before the files are compared, so a write during
        // its destruction would be noticed too.
        KALBAudioProcessor p;
        EXPECT_FALSE (p.get_VEXO_Preference (0)) << "junk reads off";
        EXPECT_FALSE (p.get_VEXO_Preference (9)) << "empty reads off";
        EXPECT_FALSE (p.get_VEXO_Preference (13)) << "huge reads off";
        EXPECT_FALSE (p.preference_fast_animation);
        run_block (p, 512, 0.5f);
    }
    EXPECT_EQ (help.loadFileAsString(), "user text");
    juce::MemoryBlock after;
    ASSERT_TRUE (junk.loadFileAsData (after));
    EXPECT_EQ (after, junkBytes);
    EXPECT_EQ (empty.getSize(), 0);
    EXPECT_EQ (huge.getSize(), hugeSize);
    EXPECT_EQ (preset.loadFileAsString(), "my own INIT");
}

TEST (BadInput, BlockWhileTheEngineIsHeldElsewherePassesDryAndFinite)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    using Set = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::mono());
    layout.outputBuses.add (Set::stereo());
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (44100.0, 64);

    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    // The lock is recursive, so it has to be held by another thread; this one could simply take it
    // again. Waiting on cv gives up m but keeps the engine lock until release is set.
    std::thread holder ([&] {
        std::lock_guard<std::recursive_mutex> engine (p.get_engine_lock());
        std::unique_lock<std::mutex> lock (m);
        held = true;
        cv.notify_all();
        cv.wait (lock, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lock (m);
        // Without this wait the block could run before the holder has the engine.
        cv.wait (lock, [&] { return held; });
    }

    const auto blocks = p.block_count.load();
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, i == 10 ? std::numeric_limits<float>::quiet_NaN() : 0.5f);
    juce::MidiBuffer midi;
    // The holder is released only further down, so a processBlock that waited for the engine lock
    // would never return.
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.block_count.load(), blocks + 1);
    EXPECT_TRUE (all_finite (buffer));
    EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 0), 0.5f); // mono input fed to both outputs
    EXPECT_EQ (p.startup_level, 0.0f) << "the engine did not run";

    {
        std::lock_guard<std::mutex> lock (m);
        release = true;
    }
    cv.notify_all();
    holder.join();
}
