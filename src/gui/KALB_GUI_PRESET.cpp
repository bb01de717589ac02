#include "gui/KALB_GUI_PRESET.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "shell/DataFolders.h"

#include <cmath>

void KALB_HELP_SHOW::paint (juce::Graphics& g)
{
    g.fillAll (on ? juce::Colour (0xFF808080) : juce::Colours::black);
    g.setColour (on ? juce::Colours::white : juce::Colour (0xFF555555));
    g.setFont (KALB_font ("Verdana", "Bold", 0.6f * (float) getHeight()));
    g.drawText ("?", getLocalBounds(), juce::Justification::centred);
    g.setColour (juce::Colour (0xFF303030));
    g.drawRect (getLocalBounds().toFloat().expanded (1.0f, 0.0f), 1.0f);
}

void KALB_HELP_SHOW::mouseDown (const juce::MouseEvent&)
{
    on = ! on;
    repaint();
    KALB_post_to_parent (*this, on ? 5090 : 5089);
}

KALB_GUI_PRESET::KALB_GUI_PRESET (juce::MidiKeyboardState&)
{
    selector = std::make_unique<KALB_SG_SELECTOR> (0, 0);
    selector->help_index = 30; // 5161: "Preset list - click to browse."
    addAndMakeVisible (*selector);
    meter_in = std::make_unique<KALB_VUMETER> (0);
    meter_out = std::make_unique<KALB_VUMETER> (1);
    addAndMakeVisible (*meter_in);
    addAndMakeVisible (*meter_out);
    settings_button = std::make_unique<KALB_PREFERENCE_SHOW>();
    addAndMakeVisible (*settings_button);
    settings_panel = std::make_unique<KALB_SETTINGS>();
    addChildComponent (*settings_panel);
    help_button = std::make_unique<KALB_HELP_SHOW>();
    addAndMakeVisible (*help_button);
    help_panel = std::make_unique<KALB_HELP>();
    addChildComponent (*help_panel);
    last_tick_ms = KALB_gui_now();
    setOpaque (true);
}

void KALB_GUI_PRESET::wake()
{
    // The 10 ms timer runs while a panel slides; the stand-in has nothing else that moves.
    if (! isTimerRunning())
    {
        last_tick_ms = KALB_gui_now();
        startTimer (10);
    }
}

KALB_GUI_PRESET::~KALB_GUI_PRESET() = default;

void KALB_GUI_PRESET::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF101010));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8C));
    g.setFont (KALB_font ("Verdana", "Regular", 0.35f * (float) getHeight()));
    g.drawFittedText (selector->get_preset_section(),
                      juce::Rectangle<int> (4, 0, juce::roundToInt (0.19 * getWidth()), getHeight()),
                      juce::Justification::centredLeft, 1, 0.5f);
}

void KALB_GUI_PRESET::paintOverChildren (juce::Graphics& g)
{
    if (overlay_opacity > 0.0f)
        g.fillAll (juce::Colours::black.withAlpha (KALB_alpha_byte (overlay_opacity)));
}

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
    settings_button->setBounds (W - H, 0, H, H);
    help_button->setBounds (W - 2 * H, 0, H, H);

    const int mx = round (0.55 * W) - H, mw = round (0.45 * W) - 2 * H;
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
    const float dt = (float) (now - last_tick_ms) * 0.001f;
    last_tick_ms = now;
    bool moved = false;
    const auto move = [&moved, dt] (bool open, float& fraction)
    {
        if (open && fraction < 1.0f)
            fraction = juce::jlimit (0.0f, 1.0f, fraction + 4.9f * dt), moved = true;
        else if (! open && fraction > 0.0f)
            fraction = juce::jlimit (0.0f, 1.0f, fraction - 4.9f * dt), moved = true;
    };
    move (help_open, help_fraction);
    move (settings_open, settings_fraction);
    if (moved)
        resized();
    else
        stopTimer();
}

void KALB_GUI_PRESET::handleCommandMessage (int code)
{
    if (code >= 5089 && code <= 5092)
    {
        if (code == 5090)
            help_open = true, settings_open = false;
        else if (code == 5089)
            help_open = false;
        else if (code == 5092)
            settings_open = true, help_open = false;
        else
            settings_open = false, help_open = help_button->on;
        help_panel->help_open = help_open;
        if (code == 5092 && ! settings_button->open)
            settings_button->open = true, settings_button->repaint();
        settings_panel->restart_gear_turn();
        wake();
        ___POST (true, 1021, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, help_open ? 1 : 0, 0, 0, nullptr, nullptr);
        ___POST (true, 1022, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, settings_open ? 1 : 0, 0, 0, nullptr, nullptr);
        if (code == 5089)
        {
            juce::String folder;
            _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
            juce::File (folder + "helpactive.txt").deleteFile();
        }
        KALB_post_to_parent (*this, code);
    }
    else if ((code >= 5111 && code <= 5114) || (code >= 5130 && code <= 5194))
    {
        KALB_post_to_parent (*this, code);
    }
    else if (code == 5263 || code == 5264)
    {
        const int wanted = code == 5263 ? 1 : 2;
        meter_selection = meter_selection == wanted ? 0 : wanted;
        meter_in->enlarged = meter_selection == 1;
        meter_out->enlarged = meter_selection == 2;
        meter_in->wake();
        meter_out->wake();
        resized();
    }
}

void KALB_GUI_PRESET::import_PRESET_Pack (juce::String path)
{
    imported_packs.add (path);
}

void KALB_GUI_PRESET::refresh_preset_list (const char* name)
{
    refreshed_names.add (name != nullptr ? juce::String::fromUTF8 (name) : juce::String());
}

void KALB_GUI_PRESET::preset_cache_add_or_delete (juce::String path, bool add)
{
    cache_changes.add ((add ? "+" : "-") + path);
}

void KALB_GUI_PRESET::set_PRESET (juce::String name, bool modified, bool help, bool settings, int meters, int, bool,
                                  bool fav)
{
    preset_name = name;
    favourite = fav;
    selector->modified = modified;
    selector->set_current_selection_from_preset_name (name);
    help_button->on = help;
    help_open = help && ! settings;
    help_panel->help_open = help_open;
    set_settings_open_now (settings);
    meter_selection = juce::jlimit (0, 2, meters);
    meter_in->enlarged = meter_selection == 1;
    meter_out->enlarged = meter_selection == 2;
    meter_in->wake();
    meter_out->wake();
    wake();
    resized();
    repaint();
}

void KALB_GUI_PRESET::set_settings_open_now (bool open)
{
    settings_open = open;
    settings_fraction = open ? 1.0f : 0.0f;
    settings_button->open = open;
    settings_button->repaint();
    resized();
}

void KALB_GUI_PRESET::set_toggle (int index, bool on)
{
    if (index < 0 || index >= KALB_SETTINGS::kToggles)
        return;
    settings_panel->toggles[(size_t) index]->on = on;
    settings_panel->toggles[(size_t) index]->repaint();
}
