/*
 * Lays out the main window, routes numbered command messages and runs the black cover that fades
 * over it. The front panel fills a strip at the bottom with the preset bar at the top, and a
 * visible shape editor replaces both. handleCommandMessage turns codes into posts to the engine
 * through ___POST, into changes of the children, or into file and link actions. set_black_cover
 * raises the cover and starts the timer; step() lowers it, hands the level to the children and
 * stops the timer at zero.
 */
#include "gui/KALB_GUI_MAIN.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "modulation/SG.h"
#include "files/DataFolders.h"

KALB_GUI_MAIN::KALB_GUI_MAIN (juce::MidiKeyboardState& keyboard)
{
    setOpaque (false);
    edited_sg = new SG(); // reset by init_SG in its constructor
    black_cover = 10.0f;
    last_tick_ms = KALB_gui_now();
    // Starting at 3 puts the first layout check of step() on the third tick, then on every fifth.
    tick_count = 3;
    panel_proportion = 6.5f;
    // resized() uses both children unchecked. The window still has no size here, so a call would
    // return early until they exist.
    ready = true;

    front_panel = std::make_unique<KALB_OPENGL_FINAL_FX>();
    addChildComponent (*front_panel);
    preset_bar = std::make_unique<KALB_GUI_PRESET> (keyboard);
    addChildComponent (*preset_bar);
    // The bar stays disabled and both children stay hidden until resized() shows and enables them.
    preset_bar->setEnabled (false);

    // The main window holds the keyboard focus that no child takes (clicks inside the shape editor
    // give it here), so its shortcuts reach it in a host's window as well.
    setWantsKeyboardFocus (true);
    startTimer (5);
    setOpaque (true);
}

KALB_GUI_MAIN::~KALB_GUI_MAIN()
{
    // The timer stops first because step() dereferences the children. The shape editor and front
    // panel are released while edited_sg still exists.
    stopTimer();
    shape_editor.reset();
    front_panel.reset();
    delete edited_sg;
    edited_sg = nullptr;
    preset_bar.reset();
    pack_names.clear();
}

void KALB_GUI_MAIN::resized()
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0 || ! ready)
        return;
    bool others = true;
    if (shape_editor != nullptr)
    {
        const bool v = shape_editor->isVisible();
        shape_editor->setVisible (v);
        shape_editor->setEnabled (v);
        // The shape editor and the other two children are never shown together; hidden ones are
        // disabled as well.
        others = ! v;
        shape_editor->setBounds (getBounds()); // the main window sits at 0, 0 of the editor
    }
    for (juce::Component* c : { (juce::Component*) front_panel.get(), (juce::Component*) preset_bar.get() })
    {
        c->setVisible (others);
        c->setEnabled (others);
    }
    // The fallback also keeps a zero or negative proportion out of the division.
    const float proportion = panel_proportion > 0.0f ? panel_proportion : 6.5f;
    const int P = (int) ((float) W / proportion);
    front_panel->setBounds (0, H - P, W, P);
    int B = H - P;
    // The bar is at most a 25th of the width high. At 1300 x 400 and proportion 6.5 the panel
    // takes 200, leaving 200, but 1300 / 200 is below 25, so the bar gets 52. At a height of 240
    // the remaining 40 is kept. If nothing is left, the bar still gets its 25th and overlaps the
    // panel.
    if (B <= 0 || (float) W / (float) B < 25.0f)
        B = (int) ((float) W / 25.0f);
    preset_bar->setBounds (0, 0, W, B);
}

// Returning false leaves the key to the parents. The close request is posted, so the shape editor
// handles it after this call has returned.
bool KALB_GUI_MAIN::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey || ! escape_closes_editor || shape_editor == nullptr || ! shape_editor->isVisible())
        return false;
    shape_editor->postCommandMessage (5000);
    return true;
}

void KALB_GUI_MAIN::timerCallback()
{
    const auto now = KALB_gui_now();
    const float dt = (float) (now - last_tick_ms);
    last_tick_ms = now;
    step (dt);
}

// `dt` is in milliseconds; the clock is read only by the caller.
void KALB_GUI_MAIN::step (float dt)
{
    const int n = tick_count++;
    if (n % 5 == 0)
    {
        const int W = getWidth(), H = getHeight();
        const float proportion = panel_proportion > 0.0f ? panel_proportion : 6.5f;
        const int P = (int) ((float) W / proportion);
        if (front_panel->getBounds() != juce::Rectangle<int> (0, H - P, W, P)
            || preset_bar->getBounds() != juce::Rectangle<int> (0, 0, W, H - P))
            resized();
    }
    if (black_cover > 0.0f)
    {
        // The cover loses 3 per second: a level of 1 lasts about a third of a second, the initial
        // 10 about 3.3 seconds. The tick that reaches zero still repaints, so the children receive
        // the final level before the timer stops.
        black_cover = juce::jlimit (0.0f, 10.0f, black_cover - 3.0f * dt / 1000.0f);
        repaint_for_cover();
    }
    // Once the cover is gone the tick has nothing left to do: the layout check only repeats what
    // resized() already did. It sleeps until the cover comes back.
    if (black_cover <= 0.0f && isTimerRunning())
        stopTimer();
}

void KALB_GUI_MAIN::set_black_cover (float value)
{
    black_cover = value;
    if (! isTimerRunning())
    {
        // After a sleep the old time is stale: one second of it would count as a single step of 3
        // and wipe out a cover of 1 at once.
        last_tick_ms = KALB_gui_now();
        startTimer (5);
    }
}

// The children keep their own copy of the opacity, so each must be given the new value before its
// repaint. The shape editor may not exist.
void KALB_GUI_MAIN::repaint_for_cover()
{
    const float c = get_cover_opacity();
    front_panel->BLACK_LEVEL = c;
    front_panel->repaint();
    if (shape_editor != nullptr)
    {
        shape_editor->canvas->dim_level = c;
        shape_editor->canvas->repaint();
        shape_editor->properties->dim_level = c;
        shape_editor->properties->repaint();
    }
    preset_bar->overlay_opacity = c;
    preset_bar->repaint();
    repaint();
}

// The window is declared opaque, so it must fill its whole area.
void KALB_GUI_MAIN::paint (juce::Graphics& g)
{
    if (getWidth() > 0 && getHeight() > 0)
        g.fillAll (juce::Colours::black);
}

void KALB_GUI_MAIN::paintOverChildren (juce::Graphics& g)
{
    if (black_cover > 0.0f)
    {
        const float c = get_cover_opacity();
        const juce::uint8 alpha = c <= 0.0f ? 0 : (c >= 1.0f ? 255 : (juce::uint8) KALB_round_half_even (c * 255.0));
        g.fillAll (juce::Colours::black.withAlpha (alpha));
    }
}

// Posts mode -1, the same value that code 5111 sends, and clears the flags and the bar's mode to
// match.
void KALB_GUI_MAIN::reset_lock_mode (bool help_or_settings_open)
{
    front_panel->HELP_OR_SETTINGS_OPEN = help_or_settings_open;
    ___POST (true, kCommandValueLockMode, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, -1, 0, 0, nullptr, nullptr);
    for (auto& flag : front_panel->LOCK_MODE_FLAGS)
        flag = false;
    preset_bar->lock_mode = 0;
    preset_bar->repaint();
}

void KALB_GUI_MAIN::hover_help (int code)
{
    // Code 5131 is index 0, so 5162 gives 31 and the exit code 5130 gives -1. HELP_INDEX ignores
    // -1 and so keeps the last topic after the pointer leaves.
    const int k = code - 5131;
    if (front_panel->HOVER_HELP_INDEX == k)
        return;
    front_panel->HOVER_HELP_INDEX = k;
    if (k >= 0)
        front_panel->HELP_INDEX = k;
    front_panel->repaint();
}

void KALB_GUI_MAIN::handleCommandMessage (int code)
{
    switch (code)
    {
        case 5000:
            ___POST (true, kCommandShapeEditorClose, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0, 0,
                     nullptr, nullptr);
            set_black_cover (1.0f);
            repaint();
            return;
        case 5001:
        {
            // Toggles between 26 and 27: 27 is requested unless it is the one being edited, also
            // when there is no data.
            const bool on_27 = edited_sg != nullptr && edited_sg->data != nullptr && edited_sg->data->ID_LV == 27;
            ___POST (true, kCommandShapeEditorOpen, false, 0, on_27 ? 26 : 27, 0, 0, 0.0f, 1.0f, 0.0f, 0, 0,
                     0, nullptr, nullptr);
            return;
        }
        case 5077:
            // Only the first change repaints the selector, but the post goes out each time.
            if (! preset_bar->selector->modified)
            {
                preset_bar->selector->modified = true;
                preset_bar->selector->repaint();
            }
            ___POST (true, kCommandPresetModified, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 1, 0, 0, nullptr,
                     nullptr);
            return;
        case 5078:
            set_black_cover (1.0f);
            repaint();
            return;
        case 5079:
            preset_bar->help_panel->set_Current_Help (front_panel->HELP_TEXT, front_panel->HELP_TEXT_ID);
            return;
        case 5081:
        {
            // The chooser may answer after this window is gone; the safe pointer is then null and
            // the files are dropped.
            juce::Component::SafePointer<KALB_GUI_MAIN> self (this);
            KALB_GUI_SERVICES::get().choose_files (
                pack_chooser, juce::translate ("Load Packs"), KALB_get_desktop_folder(), "*.zip",
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::canSelectMultipleItems,
                [self] (juce::Array<juce::File> files)
                {
                    if (self != nullptr)
                        self->import_packs (files);
                });
            return;
        }
        case 5082:
            KALB_GUI_SERVICES::get().launch_url (kSoundDesignUrl);
            return;
        case 5087:
            front_panel->about_open = ! front_panel->about_open;
            front_panel->repaint();
            return;
        case 5089: case 5090: case 5091: case 5092:
            reset_lock_mode (code == 5090 || code == 5092);
            return;
        default:
            break;
    }
    if (code >= 5111 && code <= 5115)
    {
        // The bar counts modes from 0 and the engine from -1. Code 5113 gives m = 2: 1 is posted,
        // flag 1 alone is set and the bar shows 2. Code 5111 clears all flags.
        const int m = code - 5111;
        ___POST (true, kCommandValueLockMode, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, m - 1, 0, 0, nullptr,
                 nullptr);
        for (int k = 0; k < 4; ++k)
            front_panel->LOCK_MODE_FLAGS[k] = m == k + 1;
        preset_bar->lock_mode = m;
        preset_bar->repaint();
    }
    else if (code >= 5130 && code <= 5194)
    {
        // The folder is scanned only while the list is empty, so a filled list is not read again
        // on later hovers, while a missing folder is tried again.
        if (code == 5162 && pack_names.isEmpty() && REFRESH_PRESET_PACK())
        {
            front_panel->PACKS_EXIST = true;
            preset_bar->pack_names = pack_names;
        }
        hover_help (code);
    }
}

void KALB_GUI_MAIN::import_packs (const juce::Array<juce::File>& files)
{
    // Prefix and extension are matched with case; files that do not fit are skipped silently.
    const juce::String prefix = juce::String ("VEXO Ostrel 15") + "_PACK_";
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        if (file.existsAsFile() && name.startsWith (prefix) && name.endsWith (".zip") && preset_bar != nullptr)
            preset_bar->import_PRESET_Pack (file.getFullPathName());
    }
}

bool KALB_GUI_MAIN::REFRESH_PRESET_PACK()
{
    pack_names.clear();
    juce::String path, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused);
    const juce::File folder (path);
    if (folder.isDirectory())
    {
        for (const auto& sub : folder.findChildFiles (juce::File::findDirectories, false, "*"))
            pack_names.add (sub.getFileName());
        // Sorting comes before the insert so that "All Presets" stays first.
        pack_names.sort (false);
        pack_names.insert (0, "All Presets");
    }
    // The extra entry does not count as a pack: two subfolders make three entries and give true,
    // an empty folder makes one and gives false, as does a missing folder with none.
    return pack_names.size() > 1;
}
