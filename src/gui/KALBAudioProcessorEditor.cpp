#include "gui/KALBAudioProcessorEditor.h"

#include "modulation/fast_Bezier.h"
#include "shell/KALBAudioProcessor.h"

#include <cstring>

KALBAudioProcessorEditor::KALBAudioProcessorEditor (KALBAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), kalb (processor)
{
    for (auto* records : { &incoming, &outgoing, &overflow })
        records->reserve (KALB_COMMAND_RING::capacity * 2);
    setSize (900, 560);
    startTimer (1);
    kalb.editor_open.exchange (true);
}

KALBAudioProcessorEditor::~KALBAudioProcessorEditor()
{
    stopTimer();
    COMMAND_RING_Main_POST_Routine_GUI();
    {
        const std::lock_guard<std::recursive_mutex> lock (kalb.get_engine_lock());
        kalb.COMMAND_get_ENGINE_POST_To_GUI (kalb.outgoing, true);
    }
    COMMAND_send_and_get_All_POST();
    KALB_free_all (incoming);
    KALB_free_all (outgoing);
    kalb.editor_open.exchange (false);
}

void KALBAudioProcessorEditor::timerCallback()
{
    const bool audioArrives = COMMAND_RING_Main_POST_Routine_GUI();
    const auto now = kalb.get_millisecond_counter();
    if (! audioArrives && ! kalb.being_destroyed && ! kalb.isSuspended() && now - last_idle_drive > 10)
    {
        last_idle_drive = now;
        const std::lock_guard<std::recursive_mutex> lock (kalb.get_engine_lock());
        kalb.run_idle_drive();
    }

    // The engine keeps the height for the host state; it only hears of changes.
    if (getHeight() != last_posted_height)
    {
        last_posted_height = getHeight();
        ___POST (true, 1028, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, getHeight(), 0, 0, nullptr, nullptr);
    }
}

bool KALBAudioProcessorEditor::COMMAND_RING_Main_POST_Routine_GUI()
{
    if (kalb.being_destroyed || kalb.isSuspended())
        return false;

    // Watchdog: from the 200th tick without a new block on, the editor runs the engine pump.
    const auto blocks = kalb.block_count.load();
    if (last_block_count_seen != -1)
    {
        if (blocks == last_block_count_seen)
        {
            const bool stalled = watchdog_ticks >= 199;
            ++watchdog_ticks;
            if (stalled)
            {
                const std::lock_guard<std::recursive_mutex> lock (kalb.get_engine_lock());
                kalb.COMMAND_RING_Main_POST_Routine_ENGINE (true);
                watchdog_ticks = 200;
            }
        }
        else
        {
            watchdog_ticks = 0;
        }
    }
    last_block_count_seen = blocks;

    incoming.clear();
    kalb.ring_a.take_all (incoming);
    KALB_apply_overflow_rule (incoming, overflow);
    KALB_free_all (outgoing);
    COMMAND_send_and_get_All_POST();
    KALB_free_all (incoming);
    kalb.ring_b.push_all (outgoing);

    return kalb.get_millisecond_counter() - kalb.last_block_time.load() <= 1000;
}

void KALBAudioProcessorEditor::COMMAND_send_and_get_All_POST()
{
    fill_all_posts (&outgoing);

    // Without a main window nothing executes the engine's posts yet; their codes are noted.
    for (auto* record : incoming)
        if (record != nullptr && record->pending && record->code >= 502 && record->code <= 566)
            ++received_counts[record->code - 502];
}

int KALBAudioProcessorEditor::get_received_count (int code) const
{
    return code >= 502 && code <= 566 ? received_counts[code - 502] : 0;
}

void KALBAudioProcessorEditor::take_curve_table (fast_Bezier* table)
{
    curve_table.reset (table);
}

void KALBAudioProcessorEditor::set_device_name (const char* name)
{
    if (name == nullptr)
        return;
    std::strncpy (device_name, name, sizeof (device_name) - 1);
    device_name[sizeof (device_name) - 1] = 0;
}

void KALBAudioProcessorEditor::set_Preference (int index, bool value)
{
    if (index >= 0 && index < 24)
        preferences[index] = value;
}

void KALBAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15171c));
}
