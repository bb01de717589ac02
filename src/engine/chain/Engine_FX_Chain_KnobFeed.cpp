// The master knob feed: copies the source nodes' values into their master copies and posts every knob whose
// state changed since its last post (kPostKnobUpdate), and the knobs marked for a redraw (kPostKnobRedraw).
#include "engine/chain/Engine_FX_Chain.h"

#include "engine/chain/KnobFeedPayloads.h"
#include "modulation/SG.h"

namespace
{
// Display feed entries below this position and value count as resting, not worth animating.
constexpr float kQuietLevel = 0.001f;

// Panel parameter that makes a knob draw the shape its node hands over instead of its morphed shape.
constexpr int kPendingShapeParam = 63;

float feed_position (const SG_DATA& d, int entry) { return d.display_feed[entry * 3 + 0]; }
float feed_value (const SG_DATA& d, int entry) { return d.display_feed[entry * 3 + 1]; }
float feed_strength (const SG_DATA& d, int entry) { return d.display_feed[entry * 3 + 2]; }

// The entry the evaluator wrote last; it keeps that index in the record.
int last_feed_entry (const SG_DATA& d) { return d.display_feed_last == 1 ? 1 : 0; }

bool feed_is_quiet (const SG_DATA& d)
{
    return feed_position (d, 0) <= kQuietLevel && feed_position (d, 1) <= kQuietLevel
        && feed_value (d, 0) <= kQuietLevel && feed_value (d, 1) <= kQuietLevel;
}

KALB_KNOB_ANIMATION* make_animation (const SG_DATA& d, const juce::AudioPlayHead::CurrentPositionInfo* position)
{
    auto* record = new KALB_KNOB_ANIMATION();
    for (int entry = 0; entry < 2; ++entry)
    {
        record->positions[entry] = feed_position (d, entry);
        record->values[entry] = feed_value (d, entry);
        record->strengths[entry] = feed_strength (d, entry);
    }
    record->next_index = 1 - last_feed_entry (d);
    record->feed_flag = d.display_feed_flags[0];
    record->playing = position != nullptr && position->isPlaying;
    return record;
}

void clear_feed_flags (SG_DATA& d)
{
    d.changed = false;
    d.morph_changed = false;
    d.feed_request = false;
}
} // namespace

SG* Engine_FX_Chain::find_knob_follow_node (SG* node)
{
    const SG_DATA& d = *node->data;
    const int showsAs = d.SG_GUI_SHOWS_AS;
    if (showsAs != 0 && showsAs != 1 && showsAs != 5)
        return nullptr;
    const int followLevel = d.CONNECTED_TO_CHILD_GUI_FOLLOW_LV;
    const int followGenerator = d.CONNECTED_TO_CHILD_GUI_FOLLOW_SG;
    if (followGenerator == -1 || followLevel < 0 || SG_LIST == nullptr || followGenerator >= (int) SG_LIST->size())
        return nullptr;
    return get_SG (0, followLevel, 0, followGenerator);
}

void Engine_FX_Chain::Update_Knobs_in_SG_CHAIN (juce::AudioPlayHead::CurrentPositionInfo* position, int, bool)
{
    if (SG_LIST == nullptr || MASTER_SG_LIST == nullptr)
        return;

    // Pass 1: knobs the panel must redraw at their place.
    for (size_t k = 0; k < SG_LIST->size(); ++k)
    {
        SG* n = (*SG_LIST)[k];
        if (n == nullptr || ! n->data->redraw[1])
            continue;
        SG_DATA& d = *n->data;
        const int p = find_master_position (d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG);
        d.redraw[1] = false;
        ___POST (false, kPostKnobRedraw, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0.0f, 0.0f, 0.0f, p,
                 d.redraw[0] ? 1 : 0, 0,
                 nullptr, nullptr);
    }

    // Pass 2: values, shape and animation of every knob whose state changed.
    for (size_t k = 0; k < SG_LIST->size(); ++k)
    {
        SG* n = (*SG_LIST)[k];
        if (n == nullptr)
            continue;
        SG_DATA& d = *n->data;

        SG* follow = find_knob_follow_node (n);
        if (! d.changed && ! d.morph_changed && ! d.feed_request && follow == nullptr && ! editor_counter_changed)
            continue;

        const int p = d.SG_IS_MASTER || ! d.SG_IS_CONNECTED_TO_MASTER
                          ? -1
                          : find_master_position (d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG);
        if (p < 0 || p >= (int) MASTER_SG_LIST->size())
        {
            clear_feed_flags (d);
            continue;
        }

        // The shape to draw: the one the node hands over (the receiver owns it from now on), or a
        // copy of the morphed shape.
        KALB_SHAPE_Store* shape = nullptr;
        if (d.morph_changed && n->SG_LFO_SHAPE_MORPHED != nullptr)
        {
            if (d.FFX_PARAM[kPendingShapeParam] > 0.5f)
            {
                shape = n->pending_shape;
                n->pending_shape = nullptr;
            }
            else
            {
                shape = new KALB_SHAPE_Store (n->SG_LFO_SHAPE_MORPHED);
            }
        }

        if (d.last_sent_follow == -1.0f)
            d.SG_GUI_POS_FOLLOW_OUT = d.SG_GUI_POS_CURRENT_OUT;

        float followValue;
        if (d.display_feed_flags[0])
            followValue = feed_value (d, last_feed_entry (d));
        else
            followValue = follow != nullptr ? follow->data->SG_GUI_POS_FOLLOW_OUT : d.SG_GUI_POS_FOLLOW_OUT;

        SG* copy = (*MASTER_SG_LIST)[(size_t) p];
        if (copy == nullptr)
        {
            delete shape;
            clear_feed_flags (d);
            continue;
        }
        SG_DATA& c = *copy->data;
        c.SG_GUI_POS_CURRENT_IN = d.SG_GUI_POS_CURRENT_IN;
        c.SG_GUI_POS_CURRENT_OUT = d.SG_GUI_POS_CURRENT_OUT;
        c.SG_GUI_POS_FOLLOW_OUT = d.SG_GUI_POS_FOLLOW_OUT;

        if (d.SG_GUI_SHOWS_AS != 5 && c.SG_FINAL_LABEL[0] == '*')
            Send_Label_Value_for_this_sg (n, true, false);

        KALB_KNOB_ANIMATION* animation = nullptr;
        if ((! feed_is_quiet (d) && d.feed_request) || editor_counter_changed)
        {
            editor_counter_changed = false;
            animation = make_animation (d, position);
        }

        const bool moved = d.SG_GUI_POS_CURRENT_IN != d.last_sent_in || d.SG_GUI_POS_CURRENT_OUT != d.last_sent_out
                        || followValue != d.last_sent_follow;
        d.last_sent_in = d.SG_GUI_POS_CURRENT_IN;
        d.last_sent_out = d.SG_GUI_POS_CURRENT_OUT;
        d.last_sent_follow = followValue;
        if (shape != nullptr || animation != nullptr || moved)
            ___POST_4VALUE (false, kPostKnobUpdate, false, c.ID_RK, c.ID_LV, c.ID_FX, c.ID_SG,
                            d.SG_GUI_POS_CURRENT_IN,
                            d.SG_GUI_POS_CURRENT_OUT, followValue, follow != nullptr ? 1.0f : 0.0f, p, d.SG_GRID_X,
                            d.SG_GRID_Y, (int) n->SG_LFO_SHAPE.size(), COMMAND_POST_owned (shape), nullptr,
                            COMMAND_POST_owned (animation));

        clear_feed_flags (d);
    }
}
