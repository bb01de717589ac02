/*
 * Runs the preset bar: it lays out the selector, meters, buttons and the two sliding panels,
 * follows the pointer over the areas that are not child components, and turns the preset cache
 * into the selector's list. A 10 ms timer drives step, which moves slides and fades, hands a
 * changed preset list to the engine and stops the timer once nothing moves, so wake has to be
 * called when there is new work. The open flags and fractions are shared state: step and
 * set_PRESET change them, resized turns them into bounds. Cache edits must precede
 * refresh_preset_list, which reads only the cache.
 */
#include "gui/KALB_GUI_PRESET.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "files/DataFolders.h"

#include <cmath>
#include <iterator>
#include <map>

KALB_GUI_PRESET::KALB_GUI_PRESET (juce::MidiKeyboardState&)
{
    cache_manager = std::make_unique<PresetCacheManager>();
    selector = std::make_unique<KALB_SG_SELECTOR> (5123, 3);
    selector->help_index = 30; // 5161: "Preset list - click to browse."
    addAndMakeVisible (*selector);
    meter_in = std::make_unique<KALB_VUMETER> (0);
    meter_out = std::make_unique<KALB_VUMETER> (1);
    addAndMakeVisible (*meter_in);
    addAndMakeVisible (*meter_out);
    settings_button = std::make_unique<KALB_PREFERENCE_SHOW>();
    addAndMakeVisible (*settings_button);
    settings_panel = std::make_unique<KALB_SETTINGS>();
    // Added without being shown, as is the help panel below; place_sliding_panel makes them
    // visible once they are at least one pixel wide.
    addChildComponent (*settings_panel);
    help_button = std::make_unique<KALB_HELP_SHOW>();
    addAndMakeVisible (*help_button);
    help_panel = std::make_unique<KALB_HELP>();
    addChildComponent (*help_panel);
    save_button = std::make_unique<KALB_FX_LOAD> (0, 0);
    addAndMakeVisible (*save_button);
    save_button->armed = true;

    // A five-pointed star, point up: outer radius 10, inner radius 4.23.
    const float star[][2] = { { 0.0f, 4.23f },         { 5.87785f, 8.09017f },  { 4.02297f, 1.30714f },
                              { 9.51056f, -3.09017f }, { 2.48633f, -3.42214f }, { 0.0f, -10.0f },
                              { -2.48633f, -3.42214f }, { -9.51056f, -3.09017f }, { -4.02297f, 1.30714f },
                              { -5.87785f, 8.09017f } };
    star_path.startNewSubPath (star[0][0], star[0][1]);
    for (size_t i = 1; i < std::size (star); ++i)
        star_path.lineTo (star[i][0], star[i][1]);
    star_path.closeSubPath();
    star_path.setUsingNonZeroWinding (true);

    // Now and then the logo blinks once, about 2.9 s after the bar opens.
    const auto now = juce::Time::getCurrentTime();
    // At 14 minutes 15 seconds the sum is 29, which leaves 1 when divided by 7, so the blink is
    // armed; with a remainder of 2 it is not.
    if ((now.getMinutes() + now.getSeconds()) % 7 == 1)
        blink_countdown = 1.0f;

    last_tick_ms = KALB_gui_now();
    setOpaque (true);
    startTimer (10);
}

// Restarts a sleeping timer from the present time. Without the new last_tick_ms the whole sleep
// would count as one step, and a slide would jump to its end. A running timer is left alone, so
// its measured time stays right.
void KALB_GUI_PRESET::wake()
{
    if (! isTimerRunning())
    {
        last_tick_ms = KALB_gui_now();
        startTimer (10);
    }
}

KALB_GUI_PRESET::~KALB_GUI_PRESET() = default;

// F is the width of the fully open panel and E its fixed right edge, so the panel grows to the
// left. The square root makes it open fast and settle slowly: with F = 300, E = 600 and fraction
// 0.25 the width is 150 and x is 450. Below one pixel the panel is hidden.
void KALB_GUI_PRESET::place_sliding_panel (juce::Component& panel, float fraction, int F, int E)
{
    const int w = (int) ((float) F * std::sqrt (juce::jlimit (0.0f, 1.0f, fraction)));
    const int x = E - w;
    const int H = getHeight();
    if (w >= 1)
    {
        panel.setBounds (x, 0, w, H);
        panel.setVisible (true);
        panel.toFront (false);
    }
    else
    {
        panel.setBounds (x, 0, 0, H);
        panel.setVisible (false);
    }
}

void KALB_GUI_PRESET::resized()
{
    const int W = getWidth(), H = getHeight();
    if (W < 1 || H < 1)
        return;
    const auto round = [] (double x) { return juce::roundToInt (x); };
    selector->setBounds (round (0.196 * W), round (0.18 * H), round (0.2 * W), round (0.64 * H));
    save_button->setBounds (round (0.373 * W), 0, round (0.05 * W), H);
    save_button->setVisible (true);
    settings_button->setBounds (W - H, 0, H, H);
    help_button->setBounds (W - 2 * H, 0, H, H);
    // Lock and undo/redo have no child component; mouseMove tests the pointer against these
    // rectangles, so they must be set here along with the rest.
    lock_area = { (float) (W - 3 * H), 0.0f, (float) H, (float) H };
    undo_redo_area = { (float) round (0.424 * W), 0.0f, (float) (2 * H), (float) H };

    // The meters end where the lock area begins: for W = 1000 and H = 40, mx is 510 and mw 370,
    // which ends at 880, the same as W - 3 * H.
    const int mx = round (0.55 * W) - H, mw = round (0.45 * W) - 2 * H;
    // The meters go away only when a panel is fully open; while it slides they stay visible
    // beneath it.
    const bool usable = help_fraction != 1.0f && settings_fraction != 1.0f;
    const int half = round (0.5 * H);
    if (meter_selection == 1)
    {
        meter_in->setBounds (mx, 0, mw, H);
        meter_out->setBounds (mx, 0, mw, H);
        meter_in->setVisible (usable), meter_in->setEnabled (usable);
        meter_out->setVisible (false), meter_out->setEnabled (false);
    }
    else if (meter_selection == 2)
    {
        meter_in->setBounds (mx, 0, mw, half);
        meter_out->setBounds (mx, 0, mw, H);
        meter_in->setVisible (false), meter_in->setEnabled (false);
        meter_out->setVisible (usable), meter_out->setEnabled (usable);
    }
    else
    {
        meter_in->setBounds (mx, 0, mw, half);
        meter_out->setBounds (mx, half, mw, half);
        for (auto* m : { meter_in.get(), meter_out.get() })
            m->setVisible (usable), m->setEnabled (usable);
    }

    // E works out as the left edge of the help button: for W = 1000 and H = 40, F is 434 and E is
    // 920, the same as W - 2 * H.
    const int F = round (0.514 * W) - 2 * H;
    const int E = round (0.486 * W) + F;
    place_sliding_panel (*help_panel, help_fraction, F, E);
    place_sliding_panel (*settings_panel, settings_fraction, F, E);
}

void KALB_GUI_PRESET::timerCallback()
{
    if (! isVisible())
        return;
    const auto now = KALB_gui_now();
    // The clock counts milliseconds, while the rates in step are per second.
    const float dt = (float) (now - last_tick_ms) * 0.001f;
    last_tick_ms = now;
    step (dt);
}

void KALB_GUI_PRESET::step (float dt)
{
    if (blink_countdown > 0.0f)
    {
        blink_countdown -= 0.35f * dt;
        if (blink_countdown < 0.0f)
            blink_active = true, blink_time = 1.0f, blink_countdown = 0.0f;
    }
    if (blink_active && blink_time > 0.0f)
    {
        blink_time -= dt;
        if (blink_time < 0.0f)
            blink_time = 0.0f, blink_level = 0.0f, blink_active = false;
        else
        {
            // Every other step shows 0, so the logo flickers while its brightness falls from 1 to
            // 0 within a second.
            blink_level = blink_phase ? blink_time : 0.0f;
            blink_phase = ! blink_phase;
        }
        repaint();
    }

    // At 4.9 per second a panel needs about 0.2 s from end to end. Each change calls resized,
    // which gives the panel its new width; at either end neither branch runs.
    const auto slide = [this, dt] (bool open, float& fraction)
    {
        if (open && fraction < 1.0f)
            fraction = juce::jlimit (0.0f, 1.0f, fraction + 4.9f * dt), resized();
        else if (! open && fraction > 0.0f)
            fraction = juce::jlimit (0.0f, 1.0f, fraction - 4.9f * dt), resized();
    };
    slide (help_open, help_fraction);
    slide (settings_open, settings_fraction);

    // The engine keeps a copy of the list for editors opened later.
    if (cache_manager->cacheChanged)
    {
        // The flag is cleared after this load, so if loading raises it, the post below already
        // covers that change.
        if (cache_manager->presets.isEmpty())
            cache_manager->loadCache();
        cache_manager->cacheChanged = false;
        // The holder gets its own constant copy of the array, so the bar can go on editing its
        // cache while the engine reads the list.
        auto* holder = new KALBAudioProcessor::PresetListHolder {
            std::make_shared<const juce::Array<PresetInfo>> (cache_manager->presets) };
        ___POST (true, kCommandPresetList, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0,
                 COMMAND_POST_owned (holder), nullptr);
    }

    bool moved = false;
    // Rises at the given rate, falls at 4.9 per second and notes in `moved` whether the clamped
    // level really changed; a fade resting at 0 or 1 therefore does not keep the timer awake.
    const auto fade = [dt, &moved] (float& level, bool target, float rise)
    {
        const float before = level;
        level = juce::jlimit (0.0f, 1.0f, target ? level + rise * dt : level - 4.9f * dt);
        moved = moved || level != before;
    };
    fade (lock_fade, lock_mode > 0, 4.9f);
    fade (lock_hover_fade, lock_hover, 4.9f);
    fade (undo_hover_fade, undo_hover, 4.9f);
    fade (redo_hover_fade, redo_hover, 4.9f);
    fade (undo_flash_fade, undo_flash, 4.9f);
    fade (redo_flash_fade, redo_flash, 14.9f);
    if (moved)
    {
        resized();
        repaint();
    }

    // Nothing left to animate: the timer sleeps until a gesture, a command or a repaint wakes it
    // (a still bar costs no ticks).
    const auto sliding = [] (bool open, float fraction) { return open ? fraction < 1.0f : fraction > 0.0f; };
    const bool busy = moved || blink_countdown > 0.0f || blink_active || sliding (help_open, help_fraction)
                      || sliding (settings_open, settings_fraction) || cache_manager->cacheChanged;
    if (! busy)
        stopTimer();
}

void KALB_GUI_PRESET::mouseMove (const juce::MouseEvent& e)
{
    wake();
    const int W = getWidth(), H = getHeight();
    const int x = e.x, y = e.y;
    const auto round = [] (double v) { return juce::roundToInt (v); };
    // Set once this move has announced an area that the pointer entered. Areas tested later then
    // hold back the 5130 they post on leaving, which would otherwise follow that announcement and
    // replace it.
    bool posted = false;

    const bool on_logo = x >= 0 && x < round (0.08 * W) && y >= 0 && y < round (0.8 * H);
    if (on_logo != logo_hover)
    {
        logo_hover = on_logo;
        KALB_post_to_parent (*this, on_logo ? 5155 : 5130);
        posted = on_logo;
        repaint();
    }
    const int lx = round (0.086 * W);
    const bool on_link = x >= lx && x < lx + round (0.017 * W) && y >= 0 && y < H;
    if (on_link != link_hover)
    {
        link_hover = on_link;
        if (on_link)
        {
            KALB_post_to_parent (*this, 5156);
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            posted = true;
        }
        else if (! posted)
        {
            KALB_post_to_parent (*this, 5130);
            setMouseCursor (juce::MouseCursor::NormalCursor);
            posted = false;
        }
        repaint();
    }
    const auto pair = undo_redo_area.toNearestInt();
    if (pair.contains (x, y))
    {
        if (x < pair.getX() + pair.getWidth() / 2)
        {
            // The hover flag lets the message go out once per entry, not on each move within the
            // half.
            if (! undo_hover)
                undo_hover = true, KALB_post_to_parent (*this, 5169), repaint(), posted = true;
            redo_hover = false;
        }
        else
        {
            if (! redo_hover)
                redo_hover = true, KALB_post_to_parent (*this, 5170), repaint(), posted = true;
            undo_hover = false;
        }
    }
    else
        undo_hover = redo_hover = false;

    const bool on_lock = lock_area.contains ((float) x, (float) y);
    if (on_lock != lock_hover)
    {
        lock_hover = on_lock;
        if (on_lock)
            KALB_post_to_parent (*this, 5165), posted = true;
        else if (! posted)
            KALB_post_to_parent (*this, 5130);
    }
    const int sx = round (0.176 * W);
    const bool on_star = x >= sx && x < sx + round (0.02 * W) && y >= 0 && y < H;
    if (on_star)
    {
        if (! star_hover)
            star_hover = true, KALB_post_to_parent (*this, 5157), repaint();
    }
    else if (! posted && star_hover)
    {
        star_hover = false;
        KALB_post_to_parent (*this, 5130);
        repaint();
    }
}

// Clears the hover flags, so that the next mouseMove counts as a new entry and posts its message
// again; wake lets the hover fades run out.
void KALB_GUI_PRESET::mouseExit (const juce::MouseEvent&)
{
    wake();
    if (star_hover)
        star_hover = false, repaint();
    KALB_post_to_parent (*this, 5130);
    lock_hover = false;
    for (bool* flag : { &logo_hover, &link_hover })
        if (*flag)
            *flag = false, setMouseCursor (juce::MouseCursor::NormalCursor), repaint();
    for (bool* flag : { &undo_hover, &redo_hover })
        if (*flag)
            *flag = false, repaint();
}

// Rebuilds the selector's entries and packs from the cache and then finds the right entry again by
// name, because the old indexes mean nothing in the new list. With a name, that preset is
// selected; with null, the one shown before is kept.
void KALB_GUI_PRESET::refresh_preset_list (const char* name)
{
    wake(); // the list may have changed: the timer hands it to the engine
    auto& sel = *selector;
    // Null also selects when the list is still empty but a name is already displayed, as on the
    // first fill.
    const bool select = (sel.entries.isEmpty() && sel.displayed_name.isNotEmpty()) || name != nullptr;
    // Pack presets are listed as pack/name, so "Deep" shown inside pack "Bass" has to be looked up
    // as "Bass/Deep".
    juce::String target = name != nullptr ? juce::String::fromUTF8 (name) : sel.displayed_name;
    // A bare name shown inside a pack is that pack's preset.
    if (name == nullptr && sel.section_is_pack && ! target.contains ("/"))
        target = sel.section_name + "/" + target;

    // Without a name to select, the bar goes on naming the preset it names now: the rebuilt list
    // may hold another entry at its index.
    const bool keep_named = ! select && ! sel.entries.isEmpty() && sel.current_index >= 0;
    // Must be read before clear_selections empties the list it comes from.
    const juce::String named = keep_named ? sel.get_Current_Selected_char() : juce::String();

    // The section's pack, by name: the packs are listed anew below.
    juce::String section_pack;
    // Sections from kPackSection on are packs; a smaller section gives a negative number and no
    // pack to restore.
    const int pack_at = sel.position_section - KALB_SG_SELECTOR::kPackSection;
    if (pack_at >= 0 && pack_at < (int) sel.packs.size())
        section_pack = sel.packs[(size_t) pack_at]->pack_name;

    sel.clear_selections();
    sel.packs.clear();
    // The plain pointers stay valid while sel.packs grows, since the vector moves the unique_ptrs
    // and not the packs they own.
    std::map<juce::String, PRESET_PACK*> packs_by_name; // lower-cased pack name
    // The closing slash keeps out a neighbouring folder whose name merely starts the same way.
    const auto folder = cache_manager->presetsFolder.getFullPathName() + "/";
    for (const auto& info : cache_manager->presets)
    {
        // Only files of the Presets folder and its packs are listed.
        if (! info.path.startsWith (folder))
            continue;
        // "Bass/Deep.txt" gives pack "Bass", file name "Deep" and entry "Bass/Deep". A file
        // directly in the folder has no slash here and is listed by its bare name.
        const auto relative = info.path.substring (folder.length());
        const auto file_name = juce::File (info.path).getFileNameWithoutExtension();
        juce::String display = file_name;
        if (relative.contains ("/"))
        {
            const auto pack_name = relative.upToFirstOccurrenceOf ("/", false, false);
            // The lower-cased key puts "Bass" and "BASS" into one pack. A new key yields a null
            // pointer, which is how a pack's first preset is recognised.
            auto& pack = packs_by_name[pack_name.toLowerCase()];
            if (pack == nullptr)
            {
                sel.packs.push_back (std::make_unique<PRESET_PACK>());
                pack = sel.packs.back().get();
            }
            pack->blind_add_preset (pack_name, folder + pack_name + "/", file_name);
            display = pack_name + "/" + file_name;
        }
        sel.add_selection (display, "(" + info.rank + ")");
    }
    // Sorting changes the pack indexes, so the section is looked up by name only after it. If its
    // pack is gone, the position is not touched.
    sel.sort_packs();
    if (section_pack.isNotEmpty())
    {
        int now_at = -1;
        for (int p = 0; p < (int) sel.packs.size() && now_at < 0; ++p)
            if (sel.packs[(size_t) p]->pack_name.equalsIgnoreCase (section_pack))
                now_at = p;
        if (now_at >= 0)
            sel.set_position (KALB_SG_SELECTOR::kPackSection + now_at, sel.position_index);
    }
    if (select && ! sel.entries.isEmpty())
    {
        // When a name was passed in but is not in the list, the current index and the unlisted
        // name both stay as they are.
        const int found = sel.find_entry (target);
        if (found >= 0)
        {
            sel.current_index = found;
            sel.follow_selection (found);
            sel.name_entered = false;
            sel.unlisted_name.clear();
            sel.repaint();
        }
        else if (name == nullptr && target.isNotEmpty())
        {
            // The preset shown (the one the engine names) has no file any more: the bar keeps
            // naming it rather than whichever entry the index now points at.
            sel.unlisted_name = target;
            sel.repaint();
        }
    }
    else if (named.isNotEmpty() && ! sel.entries.isEmpty())
    {
        const int found = sel.find_entry (named);
        if (found >= 0)
        {
            sel.current_index = found;
            sel.follow_selection (found);
            sel.unlisted_name.clear();
        }
        else
            sel.unlisted_name = named; // gone from the list, still sounding
        sel.repaint();
    }
    repaint();
}

void KALB_GUI_PRESET::preset_cache_add_or_delete (juce::String path, bool add)
{
    const auto file = juce::File (path).withFileExtension ("txt");
    if (! add)
    {
        // Removal edits the cache and leaves the visible list alone; refresh_preset_list has to be
        // called for that.
        cache_manager->removePreset (file);
        return;
    }
    if (! file.existsAsFile())
        return;
    cache_manager->addNewPreset (file);
    // Brings the path into the form of the list's entries: ".txt" and the Presets folder are cut
    // off, which leaves "Bass/Deep" for a preset in a pack.
    auto selection = file.getFullPathName().upToLastOccurrenceOf (".txt", false, false);
    const auto folder = cache_manager->presetsFolder.getFullPathName() + "/";
    if (selection.startsWith (folder))
        selection = selection.substring (folder.length());
    refresh_preset_list (selection.toRawUTF8());
}

// Removing and adding again replaces the cached entry of this file; the sort afterwards puts it
// back in its place by name. A missing file leaves the cache unchanged.
void KALB_GUI_PRESET::resave_cache_when_changing_rank (juce::String path)
{
    const auto file = juce::File (path).withFileExtension ("txt");
    if (! file.existsAsFile())
        return;
    cache_manager->removePreset (file);
    cache_manager->addNewPreset (file);
    cache_manager->sortPresetsByName();
}

// Takes over a preset's name and flags without touching its file. Open flags and fractions are set
// together, so the panels jump to their end position and step finds nothing to slide.
void KALB_GUI_PRESET::set_PRESET (juce::String name, bool modified, bool help, bool settings, int meters, int, bool,
                                  bool fav)
{
    wake();
    preset_name = name;
    favourite = fav;
    // A preset the bar did not load: the auto-save has no file to follow.
    current_preset_path.clear();
    current_in_pack = false;
    if (selector != nullptr)
    {
        selector->unlisted_name.clear();
        selector->set_Displayed_preset_when_not_refreshed_yet (name);
        if (selector->modified != modified)
            selector->modified = modified, selector->repaint();
    }
    help_open = help;
    help_fraction = help ? 1.0f : 0.0f;
    // Called only on a change, so a help panel already in the right state is not switched again.
    if (help_panel->help_open != help)
        help_panel->set_help_active (help);
    if (help_button != nullptr)
        help_button->active = help, help_button->hovered = false, help_button->repaint();
    if (settings)
    {
        settings_open = true;
        settings_fraction = 1.0f;
        if (settings_button != nullptr)
            settings_button->hovered = false, settings_button->open = true, settings_button->gear_angle = 0.0f,
            settings_button->repaint();
    }
    else
        settings_open = false, settings_fraction = 0.0f;
    // A stored selection other than 0..2 (a damaged host state) is ignored: the meters stay as they are.
    if (meters >= 0 && meters <= 2)
        meter_selection = meters;
    // Has to agree with meter_selection, by which resized chooses the meter that gets the full
    // height.
    meter_in->enlarged = meter_selection == 1;
    meter_out->enlarged = meter_selection == 2;
    meter_in->wake();
    meter_out->wake();
    // The new fractions and meter sizes take effect at the next layout.
    repaint();
}

// Skips the slide: flag and fraction change together, and resized places the panel at once.
void KALB_GUI_PRESET::set_settings_open_now (bool open)
{
    settings_open = open;
    settings_fraction = open ? 1.0f : 0.0f;
    settings_button->open = open;
    settings_button->repaint();
    resized();
}

// Sets only what the switch shows, without posting anything; an index outside the toggles is
// ignored.
void KALB_GUI_PRESET::set_toggle (int index, bool on)
{
    if (index < 0 || index >= KALB_SETTINGS::kToggles)
        return;
    settings_panel->toggles[(size_t) index]->on = on;
    settings_panel->toggles[(size_t) index]->repaint();
}

