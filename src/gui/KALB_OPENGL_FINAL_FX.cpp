#include "gui/KALB_OPENGL_FINAL_FX.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "modulation/KALB_SHAPE_Store.h"

#include <cstring>

KALB_OPENGL_FINAL_FX::KALB_OPENGL_FINAL_FX()
{
    // The stand-in has nothing to animate: it keeps the period the panel's timer would run at
    // instead of waking the message thread for nothing.
    timer_period_ms = 5;
}

KALB_OPENGL_FINAL_FX::~KALB_OPENGL_FINAL_FX()
{
    stopTimer();
    free_elements();
}

void KALB_OPENGL_FINAL_FX::free_elements()
{
    const juce::ScopedLock lock (list_lock);
    for (auto* element : FFX_ALL_ELEMENTS)
        delete element;
    FFX_ALL_ELEMENTS.clear();
    FFX_REDRAW.clear();
    VALUE_SHOW_TIME.clear();
}

FFX_Element* KALB_OPENGL_FINAL_FX::get_element (int index) const
{
    return index >= 0 && index < (int) FFX_ALL_ELEMENTS.size() ? FFX_ALL_ELEMENTS[(size_t) index] : nullptr;
}

void KALB_OPENGL_FINAL_FX::timerCallback()
{
    // The panel's animation tick comes with the panel; the stand-in has nothing that moves.
}

void KALB_OPENGL_FINAL_FX::resized() {}

bool KALB_OPENGL_FINAL_FX::set_FFX_List_And_Rebuilt_OPENGL (FFX_Element_List* list)
{
    if (list == nullptr)
        return false;
    if (list->size() > (size_t) kMaxElements)
    {
        FFX_Element_List_free (list);
        return false;
    }
    free_elements();
    {
        const juce::ScopedLock lock (list_lock);
        FFX_ALL_ELEMENTS = *list;
        FFX_REDRAW.assign (FFX_ALL_ELEMENTS.size(), true);
        VALUE_SHOW_TIME.assign (FFX_ALL_ELEMENTS.size(), 0.0f);
    }
    delete list;
    return true;
}

void KALB_OPENGL_FINAL_FX::set_FFX_UPDATE_OPENGL (int index, int grid_x, int grid_y, int shapes, float in, float out,
                                                  float follow, bool, KALB_SHAPE_Store* shape,
                                                  KALB_KNOB_ANIMATION* trail)
{
    if (auto* e = get_element (index))
    {
        e->value = in;
        e->out_value = out;
        e->live_value = follow;
        e->grid_x = grid_x;
        e->grid_y = grid_y;
        e->shape_count = shapes;
        if (trail != nullptr)
        {
            e->trail_feed[0] = trail->positions[0];
            e->trail_feed[1] = trail->values[0];
            e->trail_feed[2] = trail->strengths[0];
            e->trail_feed[3] = trail->positions[1];
            e->trail_feed[4] = trail->values[1];
            e->trail_feed[5] = trail->strengths[1];
        }
        FFX_REDRAW[(size_t) index] = true;
    }
    delete shape;
    delete trail;
}

void KALB_OPENGL_FINAL_FX::set_FFX_Label_Value (int index, const char* text, bool)
{
    auto* e = get_element (index);
    if (e == nullptr || text == nullptr)
        return;
    // 127 bytes and the terminator, cut on a whole UTF-8 character.
    auto* copy = COMMAND_POST_copy_text (text, FFX_Element::kTextSize);
    std::strcpy (e->value_text, copy);
    std::strcpy (e->value_text_copy, copy);
    delete[] copy;
    FFX_REDRAW[(size_t) index] = true;
}

void KALB_OPENGL_FINAL_FX::set_Preference (int index, bool value, bool)
{
    if (index < 0 || index >= 24)
        return;
    preferences[index] = value;
    if (index == 5)
        pref_show_animation = value;
    if (index == 13 && value != pref_fast_animation)
    {
        pref_fast_animation = value;
        timer_period_ms = value ? 1 : 35;
    }
}

void KALB_OPENGL_FINAL_FX::update_VISUAL_DST_SRC()
{
    ++visual_table_rebuilds;
}

void KALB_OPENGL_FINAL_FX::update_HIDE_SHOW_FFX()
{
    ++hide_show_updates;
}

void KALB_OPENGL_FINAL_FX::_____Set_Parameter_from_GUI (bool to_host, bool, int index, int mode, float value)
{
    parameter_calls.push_back ({ to_host, index, mode, value });
    if (auto* e = get_element (index))
        if (mode == 4)
            e->value = juce::jlimit (0.0f, 1.0f, value);
}

void KALB_OPENGL_FINAL_FX::mark_all_for_redraw()
{
    std::fill (FFX_REDRAW.begin(), FFX_REDRAW.end(), true);
    for (int layer : { 0, 1, 2, 3, 5 })
        LAYER_DIRTY[layer] = true;
    repaint();
}

void KALB_OPENGL_FINAL_FX::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 1 || h < 1)
        return;
    g.fillAll (juce::Colour (0xFF1A1C22));
    g.setColour (juce::Colour (0xFF555555));
    g.drawHorizontalLine (0, 0.0f, (float) w);
    {
        const juce::ScopedLock lock (list_lock);
        for (auto* e : FFX_ALL_ELEMENTS)
        {
            if (e == nullptr || ! e->visible || e->kind == FFX_TYPE_BACK)
                continue;
            const juce::Rectangle<float> r (e->x * (float) w, e->y * (float) h, e->w * (float) w, e->h * (float) h);
            g.setColour (juce::Colour (0x40E0E0E0));
            g.drawRect (r, 1.0f);
            if (e->kind >= 17 && e->kind <= 19)
            {
                g.setColour (juce::Colour (0xA0E0E0E0));
                g.fillRect (r.withWidth (r.getWidth() * juce::jlimit (0.0f, 1.0f, e->value)).withHeight (2.0f));
            }
        }
    }
    juce::String hint;
    if (UPDATE_DROP_VERSION != -1)
        hint = juce::translate ("Install update") + " 1." + juce::String ((UPDATE_DROP_VERSION - 100) / 10) + "."
             + juce::String ((UPDATE_DROP_VERSION - 100) % 10);
    else if (PACK_DROP_SHOWN)
        hint = juce::translate ("Import preset pack") + " " + PACK_DROP_NAME;
    else if (PRESET_DROP_SHOWN)
        hint = juce::translate ("Load preset") + " " + PRESET_DROP_NAME;
    if (hint.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont (KALB_font ("Impact", "Regular", 0.12f * (float) h));
        g.drawFittedText (hint, getLocalBounds(), juce::Justification::centred, 1, 0.5f);
    }
    if (BLACK_LEVEL > 0.0f)
        g.fillAll (juce::Colours::black.withAlpha (KALB_alpha_byte (BLACK_LEVEL)));
}
