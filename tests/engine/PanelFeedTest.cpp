// The front-panel feed of the root chain: the element list posted with code 512, the option
// cache per master position and the freeing of an undelivered list.

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/FFX_Element.h"
#include "engine/chain/KALB_HOST_PARAM.h"
#include "labels/KALB_Labels.h"
#include "modulation/SG.h"
#include "messages/COMMAND_POST.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
/// The fixed visual elements that every master list holds: BACK, SUPERFORM 1..5, PLAQUE 1 and 2
/// before the knobs, FRONT after the knobs of shows-as 0..6.
constexpr size_t kFixed = 9;

/// A root chain whose structure list the tests fill; every send rebuilds the master list from it.
class PanelFeed : public testing::Test
{
protected:
    Engine_FX_Chain root { 0, 0, -1, nullptr, nullptr, nullptr };

    ~PanelFeed() override
    {
        for (auto*& record : drained)
            COMMAND_POST_free (&record);
    }

    /// Appends a node connected to a master knob to the structure list (the chain owns it).
    SG* add_knob (int showsAs, int mode, int level, int generator, const char* label)
    {
        return add_knob_to (root, showsAs, mode, level, generator, label);
    }

    static SG* add_knob_to (Engine_FX_Chain& chain, int showsAs, int mode, int level, int generator,
                            const char* label)
    {
        auto* node = new SG();
        node->data->ID_RK = 0;
        node->data->ID_LV = level;
        node->data->ID_FX = 0;
        node->data->ID_SG = generator;
        node->data->SG_GUI_SHOWS_AS = showsAs;
        node->data->SG_MODE = mode;
        node->data->SG_IS_CONNECTED_TO_MASTER = true;
        set_label (node, label);
        chain.SG_LIST->push_back (node);
        return node;
    }

    static void set_label (SG* node, const char* label)
    {
        std::memset (node->data->SG_FINAL_LABEL, 0, sizeof (node->data->SG_FINAL_LABEL));
        std::strncpy (node->data->SG_FINAL_LABEL, label, sizeof (node->data->SG_FINAL_LABEL) - 1);
    }

    /// Sends the panel elements and returns the 512 records posted by this send; every record of
    /// the send is kept in `sent`.
    std::vector<COMMAND_POST*> send()
    {
        root.OPENGL_Send_FFX_Data (false, false);
        sent.clear();
        root.fill_all_posts (&sent);
        std::vector<COMMAND_POST*> lists;
        for (auto* record : sent)
        {
            drained.push_back (record);
            if (record->code == 512)
                lists.push_back (record);
        }
        return lists;
    }

    /// The element list of the single 512 record of a send.
    FFX_Element_List& send_one()
    {
        auto lists = send();
        EXPECT_EQ (lists.size(), 1u);
        static FFX_Element_List none;
        if (lists.size() != 1 || lists[0]->payload == nullptr)
            return none;
        return *static_cast<FFX_Element_List*> (lists[0]->payload);
    }

    std::vector<COMMAND_POST*> sent;
    std::vector<COMMAND_POST*> drained;
};

struct ElementCase
{
    int showsAs, mode;
    int kind;         ///< expected element type
    int fixedIndex;   ///< expected manual and preset index; -1: the node's own
    int curve;        ///< 0 none, 1 copy of the first shape, 2 morph mix
};

// A master list in drawing order: BACK, SUPERFORM 1..5, PLAQUE 1 and 2 (the fixed elements, rows
// with a fixed index), curve knobs, knobs, switches, FRONT and the knobs drawn after it.
const ElementCase kMasterList[] = {
    { 7, 1, 1, 999, 0 },   { 12, 1, 2, 995, 0 }, { 13, 1, 3, 994, 0 }, { 14, 1, 4, 993, 0 },
    { 16, 1, 5, 992, 0 },  { 17, 1, 6, 991, 0 }, { 9, 1, 7, 997, 0 },  { 10, 1, 8, 996, 0 },
    { 4, 0, 9, -1, 1 },    { 4, 1, 9, -1, 2 },   { 4, 3, 9, -1, 0 },   { 5, 0, 9, -1, 1 },
    { 5, 4, 9, -1, 1 },    { 5, 1, 10, -1, 2 },  { 5, 2, 11, -1, 0 },  { 0, 1, 17, -1, 0 },
    { 1, 0, 17, -1, 0 },   { 6, 1, 17, -1, 0 },  { 2, 1, 23, -1, 0 },  { 3, 1, 23, -1, 0 },
    { 8, 1, 29, 998, 0 },  { 11, 1, 35, -1, 0 }, { 15, 1, 35, -1, 0 },
};

// The knob rows of kMasterList (positions 8..19, 21, 22) in the order they stand in the structure
// list: the drawing classes reversed, each class keeping its own order.
const int kStructureOrder[] = { 21, 22, 18, 19, 17, 16, 15, 8, 9, 10, 11, 12, 13, 14 };

bool same_shape (const KALB_SHAPE_Store& a, const KALB_SHAPE_Store& b)
{
    if (a.segments.size() != b.segments.size() || a.start != b.start || a.speed != b.speed)
        return false;
    for (size_t i = 0; i < a.segments.size(); ++i)
    {
        const auto& s = *a.segments[i];
        const auto& t = *b.segments[i];
        if (s.x1 != t.x1 || s.y1 != t.y1 || s.xc != t.xc || s.yc != t.yc || s.x2 != t.x2 || s.y2 != t.y2)
            return false;
    }
    return true;
}
} // namespace

TEST_F (PanelFeed, OneElementPerMasterNodeInListOrder)
{
    // nodes[i]: the structure node expected at master position i (null for a fixed element).
    std::vector<SG*> nodes (std::size (kMasterList), nullptr);
    int generator = 0;
    for (int row : kStructureOrder)
    {
        const ElementCase& c = kMasterList[row];
        ASSERT_LT (c.fixedIndex, 0);
        SG* node = add_knob (c.showsAs, c.mode, 3, generator, "K:x");
        node->data->SG_VPG[KALB_VPG_MANUAL] = 40 + generator;
        node->data->SG_VPG[KALB_VPG_PRESET] = 70 + generator;
        // A first shape that differs from the default ramp, and a second one to morph to.
        node->SG_LFO_SHAPE[0]->segments[0]->y2 = 0.25f;
        auto* second = new KALB_SHAPE_Store();
        second->push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f));
        node->SG_LFO_SHAPE.push_back (second);
        node->data->SG_SHAPE_MORPH_MODE = 2;
        node->data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH] = 0.5f;
        nodes[(size_t) row] = node;
        ++generator;

        // Nodes that never become elements: a fixed or undrawn shows-as value, or no master.
        const int never[] = { 7, 8, 9, 12, 17 };
        SG* skipped = add_knob (never[generator % 5], 1, 4, generator, "K:x");
        skipped->data->SG_VPG[KALB_VPG_MANUAL] = 500;
        add_knob (0, 1, 5, generator, "K:x")->data->SG_IS_CONNECTED_TO_MASTER = false;
    }

    FFX_Element_List& list = send_one();
    ASSERT_EQ (list.size(), nodes.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ElementCase& c = kMasterList[i];
        SCOPED_TRACE (testing::Message() << "position " << i << ": shows as " << c.showsAs << ", mode " << c.mode);
        const FFX_Element* element = list[i];
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->kind, c.kind);
        if (c.fixedIndex >= 0)
        {
            EXPECT_EQ (element->manual_index, c.fixedIndex);
            EXPECT_EQ (element->preset_index, c.fixedIndex);
        }
        else
        {
            ASSERT_NE (nodes[i], nullptr);
            const SG_DATA& d = *nodes[i]->data;
            EXPECT_EQ (element->sg_level, 3);
            EXPECT_EQ (element->sg_index, d.ID_SG);
            EXPECT_EQ (element->manual_index, 40 + d.ID_SG);
            EXPECT_EQ (element->preset_index, 70 + d.ID_SG);
        }

        switch (c.curve)
        {
            case 0:
                EXPECT_EQ (element->curve, nullptr);
                break;
            case 1:
                ASSERT_NE (element->curve, nullptr);
                EXPECT_NE (element->curve, nodes[i]->SG_LFO_SHAPE[0]);
                EXPECT_TRUE (same_shape (*element->curve, *nodes[i]->SG_LFO_SHAPE[0]));
                break;
            case 2:
            {
                // Halfway on a linear morph from (0, 0)-(1, 0.25) to (0, 1)-(1, 0).
                ASSERT_NE (element->curve, nullptr);
                ASSERT_EQ (element->curve->segments.size(), 1u);
                const auto& s = *element->curve->segments[0];
                EXPECT_FLOAT_EQ (s.y1, 0.5f);
                EXPECT_FLOAT_EQ (s.y2, 0.125f);
                EXPECT_FLOAT_EQ (s.x2, 1.0f);
                break;
            }
        }
    }
}

TEST_F (PanelFeed, RecordCarriesProportionEditedElementAndMarker)
{
    root.panel_proportion = 2.7253f;
    root.edited_element = 20;

    auto lists = send();
    ASSERT_EQ (lists.size(), 1u);
    const COMMAND_POST& record = *lists[0];
    EXPECT_FALSE (record.sender);
    EXPECT_TRUE (record.pending);
    EXPECT_EQ (record.id0, 0);
    EXPECT_EQ (record.id1, 0);
    EXPECT_EQ (record.id2, 0);
    EXPECT_EQ (record.id3, 0);
    EXPECT_FLOAT_EQ (record.f0, 2.7253f);
    EXPECT_EQ (record.f1, 0.0f);
    EXPECT_EQ (record.f2, 0.0f);
    EXPECT_EQ (record.i0, 20);
    EXPECT_EQ (record.i1, 0);
    EXPECT_EQ (record.i2, 1);
    EXPECT_EQ (record.text, nullptr);
    ASSERT_NE (record.payload, nullptr);
    const auto& list = *static_cast<FFX_Element_List*> (record.payload);
    ASSERT_EQ (list.size(), kFixed);
    for (const auto* element : list)
        EXPECT_FLOAT_EQ (element->proportion, 2.7253f);
}

TEST_F (PanelFeed, ElementFieldsAreCopiedFromTheNode)
{
    SG* node = add_knob (0, 1, 5, 3, "+Drive:ISDYNA::Adds grit");
    SG_DATA& d = *node->data;
    KALB_HOST_PARAM_position_of (d) = 4;
    // The master copy draws at the master rectangle, not at the structure view's.
    d.SG_GUI_X = 0.9f;
    d.SG_GUI_Y = 0.9f;
    d.SG_GUI_W = 0.9f;
    d.SG_GUI_H = 0.9f;
    d.SG_MASTER_GUI_X = 0.25f;
    d.SG_MASTER_GUI_Y = 0.5f;
    d.SG_MASTER_GUI_W = 0.125f;
    d.SG_MASTER_GUI_H = 0.375f;
    d.SG_GRID_X = 8;
    d.SG_GRID_Y = 12;
    node->SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (node->SG_LFO_SHAPE[0]));
    node->SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (node->SG_LFO_SHAPE[0]));
    d.SG_MASTER_FINAL_LABEL_X = 0.1f;
    d.SG_MASTER_FINAL_LABEL_Y = 0.2f;
    d.SG_MASTER_FINAL_LABEL_HSIZE = 0.3f;
    d.SG_MASTER_FINAL_LABEL_FONT = 2.0f;
    d.SG_MASTER_FINAL_UNIT_X = 0.6f;
    d.SG_MASTER_FINAL_UNIT_Y = 0.7f;
    d.SG_MASTER_FINAL_UNIT_HSIZE = 0.8f;
    d.SG_MASTER_FINAL_UNIT_FONT = 3.0f;
    d.redraw[0] = false;
    d.SG_COLOR_[0] = (int32_t) 0x80FF4020u; // alpha 128, red 255, green 64, blue 32
    d.SG_COLOR_[12] = 0x01020304;
    for (int k = 0; k < SG_FFX_PARAM_COUNT; ++k)
        d.FFX_PARAM[k] = 0.5f + (float) k;
    d.FFX_GROUP[2] = true;
    d.SG_GUI_POS_CURRENT_IN = 0.75f;
    d.SG_GUI_POS_CURRENT_OUT = 0.625f;
    d.SG_GUI_POS_FOLLOW_OUT = 0.5f;
    d.SG_GUI_POS_DEFAULT = 0.25f;
    d.SG_UNIT = 7;
    d.SG_VPG[KALB_VPG_LOCK] = 3;
    d.SG_VPG[KALB_VPG_MANUAL] = 11;
    d.SG_VPG[KALB_VPG_PRESET] = 12;
    for (int k = 0; k < 6; ++k)
        d.display_feed[k] = 0.1f * (float) (k + 1);
    d.display_feed_last = 1;
    d.display_feed_flags[0] = true;
    d.display_feed_flags[1] = false;
    root.panel_proportion = 3.5f;

    // The knob is drawn after BACK, the superforms and the plaques, before FRONT.
    FFX_Element_List& list = send_one();
    ASSERT_EQ (list.size(), kFixed + 1);
    EXPECT_EQ (list[kFixed]->kind, 29);
    const FFX_Element& e = *list[kFixed - 1];
    EXPECT_EQ (e.sg_level, 5);
    EXPECT_EQ (e.sg_index, 3);
    EXPECT_EQ (e.host_param_index, 4);
    EXPECT_EQ (e.kind, 17);
    EXPECT_FLOAT_EQ (e.x, 0.25f);
    EXPECT_FLOAT_EQ (e.y, 0.5f);
    EXPECT_FLOAT_EQ (e.w, 0.125f);
    EXPECT_FLOAT_EQ (e.h, 0.375f);
    EXPECT_EQ (e.grid_x, 8);
    EXPECT_EQ (e.grid_y, 12);
    EXPECT_EQ (e.shape_count, 3);
    EXPECT_FLOAT_EQ (e.label_x, 0.1f);
    EXPECT_FLOAT_EQ (e.label_y, 0.2f);
    EXPECT_FLOAT_EQ (e.label_size, 0.3f);
    EXPECT_FLOAT_EQ (e.label_font, 2.0f);
    EXPECT_FLOAT_EQ (e.unit_x, 0.6f);
    EXPECT_FLOAT_EQ (e.unit_y, 0.7f);
    EXPECT_FLOAT_EQ (e.unit_size, 0.8f);
    EXPECT_FLOAT_EQ (e.unit_font, 3.0f);
    EXPECT_FLOAT_EQ (e.proportion, 3.5f);
    EXPECT_FALSE (e.visible);
    EXPECT_EQ (e.colours[0][0], 255.0f);
    EXPECT_EQ (e.colours[0][1], 64.0f);
    EXPECT_EQ (e.colours[0][2], 32.0f);
    EXPECT_EQ (e.colours[0][3], 128.0f);
    EXPECT_EQ (e.colours[12][0], 2.0f);
    EXPECT_EQ (e.colours[12][1], 3.0f);
    EXPECT_EQ (e.colours[12][2], 4.0f);
    EXPECT_EQ (e.colours[12][3], 1.0f);
    for (int c = 1; c < 12; ++c)
        EXPECT_EQ (e.colours[c][3], 0.0f);
    for (int k = 0; k < SG_FFX_PARAM_COUNT; ++k)
        EXPECT_EQ (e.FFX_PARAM[k], 0.5f + (float) k);
    EXPECT_FALSE (e.FFX_GROUP[0]);
    EXPECT_TRUE (e.FFX_GROUP[2]);
    EXPECT_FLOAT_EQ (e.value, 0.75f);
    EXPECT_FLOAT_EQ (e.out_value, 0.625f);
    EXPECT_FLOAT_EQ (e.live_value, 0.5f);
    EXPECT_FLOAT_EQ (e.default_value, 0.25f);
    EXPECT_EQ (e.label_code, 7);
    EXPECT_EQ (e.lock_groups, 3);
    EXPECT_EQ (e.manual_index, 11);
    EXPECT_EQ (e.preset_index, 12);
    EXPECT_STREQ (e.label, "+Drive:ISDYNA::Adds grit");
    juce::String expectedText;
    UNIT_get_LABEL (false, expectedText, 7, 0.75f);
    EXPECT_FALSE (expectedText.isEmpty());
    EXPECT_STREQ (e.value_text, expectedText.toRawUTF8());
    EXPECT_STREQ (e.value_text_copy, expectedText.toRawUTF8());
    EXPECT_EQ (e.glow, 0.0f);
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ (e.trail_feed[k], 0.1f * (float) (k + 1));
    EXPECT_EQ (e.trail_slot, 1);
    EXPECT_TRUE (e.trail_active);
    EXPECT_FALSE (e.trail_strike);
    EXPECT_EQ (e.panel_state, 0);
    EXPECT_EQ (e.options[17], 1); // ":ISDYNA:"
    EXPECT_EQ (e.options[0], 1);
}

TEST_F (PanelFeed, LabelWithoutTerminatorIsCutOnAWholeCharacter)
{
    SG* node = add_knob (0, 1, 0, 0, "");
    // 64 two-byte characters fill all 128 bytes: no room for the terminator.
    for (int k = 0; k < SG_TEXT_SIZE; k += 2)
    {
        node->data->SG_FINAL_LABEL[k] = (char) 0xC3;
        node->data->SG_FINAL_LABEL[k + 1] = (char) 0xA9;
    }

    FFX_Element_List& list = send_one();
    ASSERT_EQ (list.size(), kFixed + 1);
    const FFX_Element& e = *list[kFixed - 1];
    EXPECT_EQ (e.kind, 17);
    EXPECT_EQ (std::strlen (e.label), 126u);
    EXPECT_EQ (std::memcmp (e.label, node->data->SG_FINAL_LABEL, 126), 0);
}

// The rebuilt master list always holds the fixed elements, so a root without knobs still sends
// them, and with the Algorithms show mode nothing else goes out (no structure nodes to label).
TEST_F (PanelFeed, RootWithoutKnobsSendsOnlyTheFixedElements)
{
    const int expectedKinds[kFixed] = { 1, 2, 3, 4, 5, 6, 7, 8, 29 };
    const char* expectedLabels[kFixed] = { "BACK", "SUPERFORM 1", "SUPERFORM 2", "SUPERFORM 3", "SUPERFORM 4",
                                           "SUPERFORM 5", "PLAQUE 1", "PLAQUE 2", "FRONT" };
    for (int mode : { 0, 2 })
    {
        SCOPED_TRACE (testing::Message() << "show mode " << mode);
        root.master_show_mode = mode;
        FFX_Element_List& list = send_one();
        EXPECT_EQ (sent.size(), 1u);
        ASSERT_EQ (list.size(), kFixed);
        for (size_t i = 0; i < kFixed; ++i)
        {
            EXPECT_EQ (list[i]->kind, expectedKinds[i]);
            EXPECT_STREQ (list[i]->label, expectedLabels[i]);
        }
    }
}

// Every master position, the fixed ones included, has its own cache record: the knob drawn after
// the eight leading fixed elements is cached at position 8, FRONT at 9, and nothing beyond.
TEST_F (PanelFeed, EachMasterPositionFillsItsOwnCacheRecord)
{
    add_knob (0, 1, 1, 0, "K:ISDYNA:");

    FFX_Element_List& list = send_one();
    ASSERT_EQ (list.size(), kFixed + 1);
    EXPECT_EQ (list[kFixed - 1]->kind, 17);
    EXPECT_EQ (list[kFixed - 1]->options[17], 1);
    for (size_t i = 0; i < kFixed - 1; ++i)
    {
        SCOPED_TRACE (testing::Message() << "position " << i);
        EXPECT_NE (root.option_cache[i][0], -1);
        EXPECT_EQ (root.option_cache[i][17], 0);
    }
    EXPECT_EQ (root.option_cache[kFixed - 1][17], 1);
    EXPECT_NE (root.option_cache[kFixed][0], -1);
    EXPECT_EQ (root.option_cache[kFixed][17], 0);
    EXPECT_EQ (root.option_cache[kFixed + 1][0], -1);
}

TEST_F (PanelFeed, CachedOptionsFollowTheNodeNotThePosition)
{
    SG* first = add_knob (0, 1, 2, 0, "K:ISDYNA:");
    const size_t at = kFixed - 1;

    ASSERT_EQ (send_one().at (at)->options[17], 1);

    // The same node with a changed label keeps the options parsed at the first send.
    set_label (first, "K:ISCHO:");
    {
        FFX_Element_List& list = send_one();
        EXPECT_STREQ (list.at (at)->label, "K:ISCHO:");
        EXPECT_EQ (list.at (at)->options[17], 1);
        EXPECT_EQ (list.at (at)->options[18], 0);
    }

    // Another node at that position is parsed for itself.
    SG* other = new SG (first);
    other->data->ID_SG = 1;
    delete first;
    (*root.SG_LIST)[0] = other;
    {
        FFX_Element_List& list = send_one();
        EXPECT_EQ (list.at (at)->sg_index, 1);
        EXPECT_EQ (list.at (at)->options[17], 0);
        EXPECT_EQ (list.at (at)->options[18], 1);
    }
}

TEST_F (PanelFeed, FixedNodeWithTheIdsOfACachedKnobIsParsedForItself)
{
    // The knob carries the ids of the fixed FRONT node; only FRONT's shows-as value tells them apart.
    SG* knob = add_knob (11, 1, 0, 0, "K:ISDYNA:NOEDIT:");
    const SG_DATA& front = *root.fixed_SG[1]->data;
    ASSERT_EQ (front.SG_GUI_SHOWS_AS, 8);
    knob->data->ID_RK = front.ID_RK;
    knob->data->ID_LV = front.ID_LV;
    knob->data->ID_FX = front.ID_FX;
    knob->data->ID_SG = front.ID_SG;

    // Drawn after FRONT, the knob is cached at the position after it.
    {
        FFX_Element_List& list = send_one();
        ASSERT_EQ (list.size(), kFixed + 1);
        EXPECT_EQ (list[kFixed - 1]->kind, 29);
        EXPECT_EQ (list[kFixed]->kind, 35);
        EXPECT_EQ (list[kFixed]->options[17], 1);
    }

    // Drawn before FRONT, the knob takes FRONT's position and FRONT moves to the knob's.
    knob->data->SG_GUI_SHOWS_AS = 0;
    FFX_Element_List& list = send_one();
    ASSERT_EQ (list.size(), kFixed + 1);
    EXPECT_EQ (list[kFixed - 1]->kind, 17);
    EXPECT_EQ (list[kFixed - 1]->options[17], 1);
    EXPECT_EQ (list[kFixed - 1]->options[10], 0);
    EXPECT_EQ (list[kFixed]->kind, 29);
    EXPECT_EQ (list[kFixed]->options[17], 0);
    EXPECT_EQ (list[kFixed]->options[10], 1);
}

// In the Algorithms show mode each knob whose label begins with "+" or "*" sends its value label
// once per send. The fixed elements share the default ids of a structure node; they must not send
// that node's label again.
TEST_F (PanelFeed, AlgorithmsModeSendsOneValueLabelPerMarkedKnob)
{
    root.master_show_mode = 2;
    const SG_DATA& front = *root.fixed_SG[1]->data;
    SG* plus = add_knob (0, 1, front.ID_LV, front.ID_SG, "+Gain");
    plus->data->ID_RK = front.ID_RK;
    plus->data->ID_FX = front.ID_FX;
    add_knob (1, 1, 1, 1, "*Mix");
    add_knob (0, 1, 2, 2, "Plain");

    struct Case
    {
        int level, generator, labels;
    };
    const Case cases[] = { { front.ID_LV, front.ID_SG, 1 }, { 1, 1, 1 }, { 2, 2, 0 } };

    ASSERT_EQ (send().size(), 1u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "knob " << c.level << ", " << c.generator);
        int labels = 0;
        for (const auto* record : sent)
            if (record->code != 512 && record->id1 == c.level && record->id3 == c.generator)
                ++labels;
        EXPECT_EQ (labels, c.labels);
    }
}

TEST_F (PanelFeed, PositionsBeyondTheCacheAreParsedAtEverySend)
{
    // Knobs drawn after FRONT, so the last structure node is the last master position.
    constexpr int kPositions = Engine_FX_Chain::kOptionRecords + 44;
    for (int k = 0; k < kPositions - (int) kFixed; ++k)
        add_knob (11, 1, 1, k, "K:x");
    SG* late = root.SG_LIST->back();
    set_label (late, "K:ISDYNA:");

    ASSERT_EQ (send_one().at ((size_t) kPositions - 1)->options[17], 1);

    set_label (late, "K:ISCHO:");
    FFX_Element_List& list = send_one();
    ASSERT_EQ (list.size(), (size_t) kPositions);
    EXPECT_EQ (list.back()->sg_index, late->data->ID_SG);
    EXPECT_EQ (list.back()->options[17], 0);
    EXPECT_EQ (list.back()->options[18], 1);
    // The last cached position still has its record.
    EXPECT_NE (root.option_cache[Engine_FX_Chain::kOptionRecords - 1][0], -1);
}

TEST_F (PanelFeed, UndeliveredListIsFreedWithItsElementsAndCurves)
{
    // Curve elements own a shape each; a leak of either shows under LeakSanitizer.
    add_knob (4, 0, 0, 0, "C:x");
    add_knob (5, 1, 0, 1, "M:x");
    add_knob (0, 1, 0, 2, "K:x");

    root.OPENGL_Send_FFX_Data (false, false);
    std::vector<COMMAND_POST*> posts;
    root.fill_all_posts (&posts);
    ASSERT_EQ (posts.size(), 1u);
    ASSERT_EQ (posts[0]->code, 512);
    const auto* list = static_cast<FFX_Element_List*> (posts[0]->payload);
    ASSERT_EQ (list->size(), kFixed + 3);
    EXPECT_NE ((*list)[kFixed - 1]->curve, nullptr);
    EXPECT_NE ((*list)[kFixed]->curve, nullptr);

    COMMAND_POST_free (&posts[0]);
    EXPECT_EQ (posts[0], nullptr);
}

TEST_F (PanelFeed, ListStillQueuedAtTheChainsEndIsFreed)
{
    auto chain = std::make_unique<Engine_FX_Chain> (0, 0, -1, nullptr, nullptr, nullptr);
    add_knob_to (*chain, 4, 0, 0, 0, "C:x");
    chain->OPENGL_Send_FFX_Data (false, false);
    EXPECT_EQ (chain->get_post_count(), 1);
    // The queue's destructor frees the record, the list, the elements and the curve (LeakSanitizer
    // reports what it misses).
    chain.reset();
}
