/*
 * Builds, copies, resets and frees the nodes of the modulation tree, and sorts a node's drawn
 * shape into a kind that can be evaluated without walking segments. A new node is allocated with a
 * zeroed record, then init_SG gives it one ramp, the start values and a first morphed shape. A
 * copy takes the record byte for byte but clones the shapes, so no two nodes own the same one.
 * Code that edits the shape list must drop the cached kind in the record, as clear_SG_LFO_SHAPE
 * does; otherwise the old kind keeps being returned.
 */
#include "modulation/SG.h"

#include <cmath>
#include <cstring>

void SG_DATA_init (SG_DATA& d)
{
    // Zero is the start value of whatever is not set below, including the morph position and the
    // chaos state. Clearing bytes works because the record holds only plain numbers, flags and
    // arrays of them.
    std::memset (&d, 0, sizeof (SG_DATA));
    d.SG_MODE = 1;
    d.last_sent_in = d.last_sent_out = d.last_sent_follow = -1.0f;
    d.fast_kind = -1;
    d.fast_coef[0] = 1.0f;
    d.fast_coef[2] = 1.0f;
    d.fast_coef[4] = 0.5f;
    for (auto& v : d.SG_VPG)
        v = -1;
    d.feed_a[0] = d.feed_a[1] = -1;
    d.last_label_code = -1;
    d.last_label_value = -1.0f;
    d.feed_b[0] = d.feed_b[1] = -1;
    d.CONNECTED_TO_PARENT_SG = d.CONNECTED_TO_PARENT_LV = -1;
    d.CONNECTED_TO_CHILD_GUI_FOLLOW_SG = d.CONNECTED_TO_CHILD_GUI_FOLLOW_LV = -1;
    d.feed_c = -1;
    d.CONNECTED_TO_CHILD_FX_LABEL_LV = d.CONNECTED_TO_CHILD_FX_LABEL_FX = d.CONNECTED_TO_CHILD_FX_LABEL_SG = -1;
    d.redraw[0] = true;
    d.display_feed_period = 64;
    d.SG_GUI_W = 0.1f;
    d.SG_GUI_H = 1.0f;
    d.SG_MASTER_GUI_X = -1.0f;
    d.SG_MASTER_GUI_W = 0.1f;
    d.SG_MASTER_GUI_H = 1.0f;
    d.SG_MASTER_FINAL_LABEL_X = d.SG_MASTER_FINAL_LABEL_Y = 0.5f;
    d.SG_MASTER_FINAL_LABEL_HSIZE = 0.25f;
    d.SG_MASTER_FINAL_UNIT_X = d.SG_MASTER_FINAL_UNIT_Y = 0.5f;
    d.SG_MASTER_FINAL_UNIT_HSIZE = 0.25f;
    d.second_rect[2] = 0.1f;
    d.second_rect[3] = 1.0f;
    d.construct_flag = true;
    d.sample_rate = 44100.0;
    d.block_length = 64;
    d.SG_SYNC_BAR_IN_SECOND = 4.0;
    d.phase_increment = 1.0 / 44100.0;
    d.SG_STICK_SECOND_LFO_TO_HOST = true;
    d.rate_values[0] = d.rate_values[1] = 1.0f;
    d.rate_index = -1;
    d.SG_GRID_XY_LINK = 1;
    d.SG_GRID_X = 16;
    d.SG_GRID_Y = 16;
    d.SG_GUI_SHOWS_AS_FORCED = -1;
    // Ports with a knob value other than 0: Rate, REC, D, S, R and Mixer.
    const struct { int port; float value; } portStarts[] = {
        { SG_PORT_RATE, 0.81f }, { SG_PORT_REC, 0.5f }, { SG_PORT_D, 0.1f },
        { SG_PORT_S, 0.5f }, { SG_PORT_R, 0.2f }, { SG_PORT_MIXER, 0.5f } };
    // In, out and follow start equal, so a port reads the same from whichever array is asked. The
    // morph port is not listed and stays at 0, the position of the first shape.
    for (const auto& p : portStarts)
        d.SGC_GUI_CURRENT_IN[p.port] = d.SGC_GUI_CURRENT_OUT[p.port] = d.SGC_GUI_FOLLOW_OUT[p.port] = p.value;
    d.proc_class = -1;
    for (auto& w : d.SGC_P)
        w = -1;
    d.SG_SHAPE_MORPH_MODE = 1;
    d.SG_MIDIMAP_CH = d.SG_MIDIMAP_CC = -1;
    d.beat_floats[0] = 1.0f;
    d.beat_counters[0] = d.beat_counters[1] = -1;
    for (auto& t : d.tag_cache)
        t = -2;
}

namespace
{
void delete_all (std::vector<KALB_SHAPE_Store*>& list)
{
    for (auto* s : list)
        delete s;
    list.clear();
}
} // namespace

SG::SG()
{
    data = new SG_DATA();
    std::memset (data, 0, sizeof (SG_DATA));
    data->proc_class = -1;
    init_SG();
}

SG::SG (const SG* source) : SG()
{
    if (source == nullptr)
        return;
    std::memcpy (data, source->data, sizeof (SG_DATA));
    detached = source->detached;
    clear_SG_LFO_SHAPE();
    SG_LFO_SHAPE.reserve (source->SG_LFO_SHAPE.size());
    for (const auto* s : source->SG_LFO_SHAPE)
        SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (s));
    // Same shapes as the source, so its cached fast-path kind in the copied record still holds.
    const int32_t kind = data->fast_kind;
    Update_Morph();
    data->fast_kind = kind;
    delete_childs();
    last_morph_position = source->last_morph_position;
    last_shape_count = source->last_shape_count;
    morph_dirty = source->morph_dirty;
}

SG::~SG()
{
    delete_childs();
    delete data;
    delete SG_LFO_SHAPE_MORPHED;
    delete pending_shape;
    delete_shape_backup();
    // Freed with delete_all, not clear_SG_LFO_SHAPE: that one also writes to the record, which is
    // already gone here.
    delete_all (SG_LFO_SHAPE);
    delete_all (SG_LFO_MORPH_START);
    delete_all (SG_LFO_MORPH_END);
}

// Resetting the pointer to null makes a second call harmless; init_SG and the destructor both rely
// on this.
void SG::delete_shape_backup()
{
    if (shape_backup == nullptr)
        return;
    delete_all (*shape_backup);
    delete shape_backup;
    shape_backup = nullptr;
}

void SG::init_SG()
{
    delete_childs();
    delete_all (SG_LFO_SHAPE);
    delete_all (SG_LFO_MORPH_START);
    delete_all (SG_LFO_MORPH_END);
    delete_shape_backup();
    delete SG_LFO_SHAPE_MORPHED;
    SG_LFO_SHAPE_MORPHED = nullptr;
    delete pending_shape;
    pending_shape = nullptr;
    detached = false;
    SG_LFO_SHAPE.push_back (KALB_SHAPE_Store::make_default_ramp());
    // Must come before the morphed shape is built, because the morph position is read from the
    // record. It also forgets the cached kind, which delete_all above leaves alone.
    SG_DATA_init (*data);
    last_morph_position = -1.0f;
    last_shape_count = -1;
    Update_SG_LFO_SHAPE_MORPHED (nullptr, false);
}

// Leaves the node without shapes and the morph lists as they were, so refill the list and then
// call Update_Morph.
void SG::clear_SG_LFO_SHAPE()
{
    delete_all (SG_LFO_SHAPE);
    invalidate_fast_process();
}

void SG::add_child (int level, int effect, int generator, int port, float x, bool flag)
{
    // The values follow the member order of SG_CHILD, where port comes last, not the parameter
    // order.
    childs.push_back (new SG_CHILD { level, effect, generator, x, flag, port });
}

void SG::delete_childs()
{
    for (auto* c : childs)
        delete c;
    childs.clear();
    // Leaf lists point to nodes owned elsewhere, so they are emptied without deleting anything.
    leafs.clear();
    leafs_to_ports.clear();
}

KALB_SHAPE_Store* SG::get_Current_Follow_Curve() const
{
    if (SG_LFO_SHAPE.empty())
        return KALB_SHAPE_Store::make_default_ramp();
    return new KALB_SHAPE_Store (SG_LFO_SHAPE[0]);
}

// Tests run from the cheapest exclusion to the segment patterns; 0 means that no shortcut fits.
// Coefficients are written for kinds 7 to 9 only, so for other kinds fast_coef may hold values of
// an earlier shape.
int SG::classify_fast_process()
{

    auto classify = [this]() -> int {
        SG_DATA& d = *data;
        // A negative level passes its input through whatever its mode and shapes are, so this test
        // has to come first.
        if (d.ID_LV < 0)
            return 1;
        if (d.SG_MODE != 0)
            return 0;
        if ((d.SG_IS_MASTER || d.SG_IS_CONNECTED_TO_MASTER) && d.SG_GUI_SHOWS_AS > 3)
            return 0;
        if (SG_LFO_SHAPE.size() != 1)
            return 0;
        const KALB_SHAPE_Store& shape = *SG_LFO_SHAPE[0];
        if (shape.start != 0.0f || shape.speed != 1.0f)
            return 0;
        const auto& segs = shape.segments;
        if (segs.size() == 1)
        {
            const auto& s = *segs[0];
            // The bend point lies on the line between the two ends when its x and y fractions are
            // equal; any other bend is a curve.
            if (s.xc != s.yc)
                return 0;
            if (s.x1 == 0.0f && s.x2 == 1.0f)
            {
                if (s.y1 == 0.0f && s.y2 == 1.0f) return 1;   // output = input
                if (s.y1 == 1.0f && s.y2 == 0.0f) return 2;   // 1 - input
                if (s.y1 == 0.0f && s.y2 == 0.5f) return 3;   // input * 0.5
                if (s.y1 == 0.0f && s.y2 == 0.0f) return 4;   // 0
                if (s.y1 == 1.0f && s.y2 == 1.0f) return 5;   // 1
                if (s.y1 == 0.5f && s.y2 == 0.5f) return 6;   // 0.5
            }
            d.fast_coef[0] = s.y2 - s.y1;
            d.fast_coef[1] = s.y1;
            return 7;
        }
        if (segs.size() == 2)
        {
            const auto& s0 = *segs[0];
            const auto& s1 = *segs[1];
            const float L = s0.x2;
            // L < 1 as well: a malformed pair ending at 1 would divide by zero.
            if (s0.xc == s0.yc && s1.xc == s1.yc && L > 0.0f && s1.x1 < 1.0f && L < 1.0f)
            {
                // For points (0, 0), (0.5, 0.8), (1, 1) this gives slope 1.6 and offset 0, then
                // slope 0.4 and offset 0.8 - 0.5 * 0.4 = 0.6, so input 1 yields 1. The second line
                // starts from the end of the first segment; s1.y1 is not read.
                d.fast_coef[0] = (s0.y2 - s0.y1) / L;
                d.fast_coef[1] = s0.y1;
                d.fast_coef[2] = (s1.y2 - s0.y2) / (1.0f - L);
                d.fast_coef[3] = s0.y2 - L * d.fast_coef[2];
                d.fast_coef[4] = L;
                return 8;
            }
            return 0;
        }
        if (segs.size() == 3)
        {
            const auto& s0 = *segs[0];
            const auto& s1 = *segs[1];
            const auto& s2 = *segs[2];
            // Outer pieces flat within 0.05 of their own start level.
            if (s1.x1 == s1.x2 && std::fabs (s0.y1 - s0.y2) < 0.05f && std::fabs (s2.y1 - s2.y2) < 0.05f)
            {
                // A middle segment of zero width is a step. Here the first two coefficients are
                // levels, before and after the break, not slope and offset.
                d.fast_coef[0] = s0.y1;
                d.fast_coef[1] = s2.y2;
                d.fast_coef[4] = s1.x1;
                return 9;
            }
        }
        return 0;
    };
    data->fast_kind = classify();
    return data->fast_kind;
}
