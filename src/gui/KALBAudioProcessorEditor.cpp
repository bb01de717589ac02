#include "gui/KALBAudioProcessorEditor.h"

#include "effects/own/live_control/Live_Control_Keys.h"
#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/KALB_HOST_PARAM.h"
#include "gui/KALB_DROPPED_FILES.h"
#include "gui/KALB_GUI_MAIN.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/KALB_WINDOW_EVENTS.h"
#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "files/SafeFileIO.h"
#include "modulation/fast_Bezier.h"
#include "files/DataFolders.h"
#include "shell/KALBAudioProcessor.h"

#include <cmath>
#include <cstring>

namespace kalb_editor
{
juce::File height_file()
{
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    return juce::File (folder + "last_resized_H.txt");
}
} // namespace kalb_editor

KALBAudioProcessorEditor::KALBAudioProcessorEditor (KALBAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), kalb (processor)
{
    // Every font the editor draws resolves through the embedded faces.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() != &look_and_feel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (&look_and_feel.get());
    setLookAndFeel (&look_and_feel.get());

    for (auto* records : { &incoming, &outgoing, &overflow })
        records->reserve (KALB_COMMAND_RING::capacity * 2);

    setSize (400, 300);
    setOpaque (false);

    main_window = std::make_unique<KALB_GUI_MAIN> (kalb.keyboard_state);
    main_window->front_panel->wrapper_type = (int) kalb.wrapperType;
    addAndMakeVisible (*main_window);

    panel_proportion = kalb.root_chain != nullptr ? kalb.root_chain->panel_proportion : 6.5f;
    if (! std::isfinite (panel_proportion) || panel_proportion <= 0.0f)
        panel_proportion = 6.5f;

    const int wt = reference_width (KALB_GUI_SERVICES::get().screen_areas());
    aspect = aspect_ratio_for (panel_proportion);

    size_constrainer = std::make_unique<juce::ComponentBoundsConstrainer>();
    size_constrainer->setFixedAspectRatio (aspect);
    size_constrainer->setMinimumSize ((int) (200.0 * aspect), 200);
    size_constrainer->setMinimumOnscreenAmounts (1, 1, 1, 1);
    setConstrainer (size_constrainer.get());
    setResizable (true, true);

    const auto size = initial_size (wt, aspect, read_saved_height());
    setBounds (getX(), getY(), size.getWidth(), size.getHeight());

    engine_running = false;
    startTimer (1);
    kalb.editor_open.exchange (true);
}

KALBAudioProcessorEditor::~KALBAudioProcessorEditor()
{
    stopTimer();
    // A key held while the window closes would otherwise stay held for the Live Control units.
    live_control_keys::publish (false, false);
    COMMAND_RING_Main_POST_Routine_GUI();
    {
        const std::lock_guard<std::recursive_mutex> lock (kalb.get_engine_lock());
        // The shape editor closes with the window: what the window sent last runs first (a close
        // the user clicked is then the user's), and no preview holds the sound while nobody sees it.
        if (! kalb.being_destroyed && kalb.shape_editor_open)
        {
            kalb.COMMAND_RING_Main_POST_Routine_ENGINE (false);
            kalb.close_shape_editor_with_window();
        }
        kalb.COMMAND_get_ENGINE_POST_To_GUI (kalb.outgoing, true);
    }
    COMMAND_send_and_get_All_POST();
    KALB_free_all (incoming);
    KALB_free_all (outgoing);
    KALB_free_all (overflow);

    setConstrainer (nullptr);
    size_constrainer.reset();
    main_window.reset();
    curve_table.reset();
    kalb.editor_open.exchange (false);

    setLookAndFeel (nullptr);
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look_and_feel.get() && look_and_feel.getReferenceCount() == 1)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

double KALBAudioProcessorEditor::aspect_ratio_for (float proportion)
{
    const double p = std::isfinite (proportion) && proportion > 0.0f ? (double) proportion : 6.5;
    return 2000.0 / (2000.0 / p + 68.0);
}

int KALBAudioProcessorEditor::reference_width (const juce::Array<juce::Rectangle<int>>& areas)
{
    const juce::Rectangle<int>* tallest = nullptr;
    for (const auto& a : areas)
        if (! a.isEmpty() && (tallest == nullptr || a.getHeight() > tallest->getHeight()))
            tallest = &a;
    if (tallest == nullptr || tallest->getWidth() <= 400)
        return 400;
    return tallest->getWidth();
}

juce::Rectangle<int> KALBAudioProcessorEditor::initial_size (int wt, double a, int h)
{
    if (h > 0)
    {
        const double limit = (double) wt * 0.777;
        const int lh = (int) (limit / a);
        if (h > lh || a * h > (double) (int) limit)
            return { (int) limit, lh };
        return { (int) (a * h), h };
    }
    return { (int) ((double) wt * 0.55), (int) ((double) wt * 0.55 / a) };
}

int KALBAudioProcessorEditor::read_saved_height()
{
    // A height is a few digits: 16 bytes are more than any valid file holds.
    const auto file = kalb_editor::height_file();
    if (! KALB_is_regular_file (file))
        return 0;
    const int h = KALB_atoi (KALB_read_file_head (file, 16));
    return h >= 30 && h <= 1000 ? h : 0;
}

void KALBAudioProcessorEditor::restore_host_height (int height)
{
    if (height <= 0)
        return;
    const int wt = reference_width (KALB_GUI_SERVICES::get().screen_areas());
    const auto size = initial_size (wt, aspect, height);
    setBounds (getX(), getY(), size.getWidth(), size.getHeight());
    last_posted_height = height;
}

void KALBAudioProcessorEditor::paint (juce::Graphics&) {}

void KALBAudioProcessorEditor::resized()
{
    if (main_window != nullptr)
        main_window->setBounds (0, 0, getWidth(), getHeight());
}

void KALBAudioProcessorEditor::timerCallback()
{
    if (in_tick)
        return;
    const juce::ScopedValueSetter<bool> guard (in_tick, true);
    // A mouse release read into the window system's queue by another call is not left waiting.
    KALB_hand_queued_window_events_to_the_event_loop();

    // The foot switch's two pedals for the Live Control units where no X server's keyboard is
    // read (JUCE sees keys only while one of its windows has the keyboard focus).
    live_control_keys::publish (juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::pageUpKey),
                                juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::pageDownKey));

    engine_running = COMMAND_RING_Main_POST_Routine_GUI();
    const auto now = kalb.get_millisecond_counter();
    // A suspended host sends no audio either: the editor drives the engine then too, so the panel
    // keeps moving. The pump leaves the rings alone while suspended, so the drive's posts are
    // exchanged here.
    note_idle_activity();
    const juce::uint32 interval = quiet_drives >= kQuietDrives ? (juce::uint32) kQuietDriveMs - 1 : 10;
    if (! engine_running && ! kalb.being_destroyed && now - last_idle_drive > interval)
    {
        last_idle_drive = now;
        drive_idle_engine();
        ++quiet_drives;
        if (kalb.isSuspended())
        {
            exchange_rings();
            note_idle_activity();
        }
    }
    copy_initial_panel_values();
    hand_out_engine_running();
    report_height();

    // While the engine idles only the editor's own drive fills the rings, once per 11 ms or more:
    // the tick then follows the drive instead of waking the message thread every millisecond.
    const int period = engine_running ? 1 : 11;
    if (isTimerRunning() && getTimerInterval() != period)
        startTimer (period);
}

void KALBAudioProcessorEditor::note_idle_activity()
{
    // What the drives show: the panel wakes its timer for every change the engine's posts make on
    // it (and while it animates); the shape editor follows the engine on every drive; a command of
    // the editor's components may start anything.
    const auto* panel = main_window != nullptr ? main_window->front_panel.get() : nullptr;
    const bool active = panel == nullptr || panel->isTimerRunning() || main_window->shape_editor != nullptr
                     || commands_sent > 0;
    commands_sent = 0;
    if (active)
        quiet_drives = 0;
}

void KALBAudioProcessorEditor::drive_idle_engine()
{
    const std::lock_guard<std::recursive_mutex> lock (kalb.get_engine_lock());
    kalb.run_idle_drive();
}

void KALBAudioProcessorEditor::copy_initial_panel_values()
{
    if (main_window == nullptr || main_window->front_panel == nullptr)
        return;
    auto& panel = *main_window->front_panel;
    if (panel.HOST_PARAMS != nullptr || kalb.host_params == nullptr || panel.FFX_ALL_ELEMENTS.empty())
        return;
    panel.HOST_PARAMS = kalb.host_params;
    for (auto* link : *kalb.host_params)
    {
        if (link == nullptr)
            continue;
        auto* e = panel.get_element (link->master_position);
        if (e == nullptr)
            continue;
        if (link->choice && link->choice_parameter != nullptr)
        {
            auto& p = *link->choice_parameter;
            const int n = p.choices.size();
            int index = p.getIndex(); // the value as an index, rounded by the parameter
            index = juce::jmin (index, n - 1);
            float v = 0.0f;
            if (n <= 0 || index <= 0)
                v = 0.0f;
            else if (index == n - 1)
                v = 1.0f;
            else
                v = (float) index * (1.0f / (float) (n - 1));
            if (v != e->value && ! link->hold)
                e->value = e->out_value = e->live_value = v;
        }
        else if (link->float_parameter != nullptr)
        {
            auto& p = *link->float_parameter;
            const float v = juce::jlimit (0.0f, 1.0f, p.range.convertTo0to1 (p.get()));
            if (v != e->value && ! link->hold)
                e->value = v;
        }
    }
}

void KALBAudioProcessorEditor::hand_out_engine_running()
{
    if (main_window == nullptr)
        return;
    if (auto* bar = main_window->preset_bar.get())
    {
        if (! engine_running)
            for (auto* meter : { bar->meter_in.get(), bar->meter_out.get() })
                if (meter->level_left < 0.0f || meter->level_right < 0.0f)
                {
                    meter->level_left = juce::jmax (0.0f, meter->level_left);
                    meter->level_right = juce::jmax (0.0f, meter->level_right);
                    meter->repaint();
                }
        if (bar->engine_running != engine_running)
            bar->repaint();
        bar->selector->engine_running = engine_running;
        bar->selector->arrow_engine_running[0] = bar->selector->arrow_engine_running[1] = engine_running;
        bar->engine_running = engine_running;
    }
    if (auto* panel = main_window->front_panel.get())
    {
        if (panel->ENGINE_RUNNING != engine_running)
        {
            panel->repaint();
            panel->ENGINE_RUNNING = engine_running;
        }
    }
}

void KALBAudioProcessorEditor::report_height()
{
    if (main_window == nullptr || ! main_window->ready)
        return;
    const int h = getHeight();
    if (h == last_posted_height)
        return;
    last_posted_height = h;
    main_window->___POST (true, kCommandEditorHeight, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, h, 0, 0, nullptr,
                          nullptr);
    // Through a temporary sibling: a failed write keeps the old file.
    if (h >= 30 && h <= 1000)
        PresetText_replace_file (kalb_editor::height_file(), juce::String (h));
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

    exchange_rings();

    return kalb.get_millisecond_counter() - kalb.last_block_time.load() <= 1000;
}

void KALBAudioProcessorEditor::exchange_rings()
{
    incoming.clear();
    kalb.ring_a.take_all (incoming);
    KALB_apply_overflow_rule (incoming, overflow);
    KALB_free_all (outgoing);
    COMMAND_send_and_get_All_POST();
    KALB_free_all (incoming);
    commands_sent += (int) outgoing.size();
    kalb.ring_b.push_all (outgoing);
}

namespace kalb_editor_thumbnails
{
/// kPostShapeFlash (flash), kPostShapeStripClear (empty the strip) and kPostShapeStripFill (create and fill a
/// slot) on the panel the shape editor shows: the library in the library view, else the properties panel.
void execute (KALB_SG_EDITOR_COMMON& frame, COMMAND_POST& r)
{
    r.pending = false;
    const bool in_library = frame.library_shown;
    std::unique_ptr<KALB_SHAPE_PREVIEW_CONTAINER>* slots = nullptr;
    KALB_ARRAY* strip = nullptr;
    SG* sg = nullptr;
    fast_Bezier* table = nullptr;
    if (in_library && frame.library != nullptr)
    {
        slots = frame.library->strip_thumbnails;
        strip = frame.library->strip.get();
        sg = frame.library->SG_Current;
        table = frame.library->bezier;
    }
    else if (! in_library && frame.props != nullptr)
    {
        slots = frame.props->thumbnails;
        strip = frame.props->thumb_strip.get();
        sg = frame.props->SG_Current;
        table = frame.props->bezier;
    }
    std::unique_ptr<KALB_SHAPE_Store> shape (
        r.code == kPostShapeStripFill ? static_cast<KALB_SHAPE_Store*> (r.payload) : nullptr);
    if (r.code == kPostShapeStripFill)
        r.payload = nullptr; // freed here whatever happens to it
    if (slots == nullptr)
        return;

    if (r.code == kPostShapeStripClear)
    {
        if (strip != nullptr)
        {
            strip->items.clear();
            strip->refresh_comp_sizes();
        }
        for (int k = 0; k < 10; ++k)
            slots[k].reset();
        return;
    }
    const int slot = r.i0;
    if (slot < 0 || slot > 9)
        return;
    if (r.code == kPostShapeFlash)
    {
        if (auto* thumb = slots[slot].get())
            thumb->start_flash (! in_library && r.i1 == 1 ? 1.16f : 0.8f);
        return;
    }

    auto& thumb = slots[slot];
    if (thumb == nullptr)
    {
        thumb = std::make_unique<KALB_SHAPE_PREVIEW_CONTAINER> (sg, r.id0, r.id1, r.id2, r.id3, slot, table);
        if (strip != nullptr)
        {
            strip->COMP_ADD (thumb.get(), 0.0f, slot);
            strip->refresh_comp_sizes();
        }
    }
    // A slot shows its shape once the strip holds at least as many thumbnails as its index.
    const int strip_count = strip != nullptr ? (int) strip->items.size() : 0;
    if (slot < strip_count)
        thumb->Update_Shape_from_engine (shape.get());
    if (! in_library && frame.props != nullptr)
    {
        const bool show = frame.props->show_points;
        const bool editing = thumb->rate_editor != nullptr && thumb->rate_editor->label != nullptr
                             && thumb->rate_editor->label->isBeingEdited();
        const bool target = show || (thumb->rate_shown && editing);
        if (thumb->rate_shown != target)
            thumb->set_rate_shown (target);
    }
}
} // namespace kalb_editor_thumbnails

void KALBAudioProcessorEditor::COMMAND_send_and_get_All_POST()
{
    fill_all_posts (&outgoing);
    if (main_window == nullptr)
        return;
    auto& main = *main_window;
    main.COMMAND_execute_GUI_POST (&incoming);
    // The thumbnail posts, after the main window's pass and only while the shape editor exists.
    if (auto* frame = main.shape_editor.get())
        for (auto* record : incoming)
            if (record != nullptr && record->pending && record->code >= kPostShapeFlash
                && record->code <= kPostShapeStripFill)
                kalb_editor_thumbnails::execute (*frame, *record);

    main.fill_all_posts (&outgoing);
    if (auto* editor = main.shape_editor.get())
    {
        editor->fill_all_posts (&outgoing);
        if (editor->props != nullptr)
            editor->props->fill_all_posts (&outgoing);
        if (editor->library != nullptr)
            editor->library->fill_all_posts (&outgoing);
    }
    if (main.front_panel != nullptr)
        main.front_panel->fill_all_posts (&outgoing);
    if (auto* bar = main.preset_bar.get())
    {
        bar->fill_all_posts (&outgoing);
        bar->settings_panel->fill_all_posts (&outgoing);
    }
}

void KALBAudioProcessorEditor::take_curve_table (fast_Bezier* table)
{
    curve_table.reset (table);
    if (main_window != nullptr)
        main_window->curve_table = table;
}

void KALBAudioProcessorEditor::set_device_name (const char* name)
{
    if (name == nullptr)
        return;
    auto* copy = COMMAND_POST_copy_text (name, (int) sizeof (device_name));
    std::strcpy (device_name, copy);
    delete[] copy;
    if (main_window != nullptr)
    {
        std::strcpy (main_window->preset_bar->device_name, device_name);
        std::strcpy (main_window->front_panel->device_name, device_name);
    }
}
