#pragma once

#include "ShellTestSupport.h"
#include "modulation/SG.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace dispatch_test
{
/// A processor in a fresh home with the built-in structure template as the constructor built it,
/// with a helper that runs one command through the dispatcher and collects what the engine posted.
struct TemplateDispatchFixture : ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    std::unique_ptr<KALBAudioProcessor> processor { std::make_unique<KALBAudioProcessor>() };
    KALBAudioProcessor& p = *processor;
    std::vector<COMMAND_POST*> posts; ///< the processor's and the root's posts of the last dispatch

    ~TemplateDispatchFixture() override { KALB_free_all (posts); }

    /// Frees the template's tree: the child chains with their slots, the root's nodes and the master
    /// list, so that only the nodes a test pushes by hand can be found.
    void empty_template_tree()
    {
        auto& root = *p.root_chain;
        for (auto* child : *root.CHILD_LIST)
            delete child;
        root.CHILD_LIST->clear();
        for (auto* node : *root.SG_LIST)
            delete node;
        root.SG_LIST->clear();
        // Drops the evaluators that referred to the freed nodes and clears the lookup cache; the
        // master list it builds holds only the fixed visual nodes, which go too.
        root.Rebuild_FX_and_send_to_GUI (false, false);
        for (auto* node : *root.MASTER_SG_LIST)
            delete node;
        root.MASTER_SG_LIST->clear();
    }

    /// A new node at (rack 0, level, effect 0, index) with `shapes` flat shapes at 0.1, 0.2, ...
    SG* add_node (int level, int index, int shapes = 1)
    {
        auto* node = new SG();
        node->data->ID_RK = 0;
        node->data->ID_LV = level;
        node->data->ID_FX = 0;
        node->data->ID_SG = index;
        set_flat_shapes (node, shapes);
        p.root_chain->SG_LIST->push_back (node);
        return node;
    }

    /// A master entry (a copy carrying the ids and the final label).
    SG* add_master (int level, int index, const char* label = "")
    {
        auto* node = new SG();
        node->data->ID_LV = level;
        node->data->ID_SG = index;
        std::strncpy (node->data->SG_FINAL_LABEL, label, SG_TEXT_SIZE - 1);
        p.root_chain->MASTER_SG_LIST->push_back (node);
        return node;
    }

    /// Replaces the shapes by `count` flat shapes; shape k sits at level (k + 1) / 10.
    static void set_flat_shapes (SG* node, int count)
    {
        node->clear_SG_LFO_SHAPE();
        for (int k = 0; k < count; ++k)
            node->SG_LFO_SHAPE.push_back (flat_shape ((float) (k + 1) / 10.0f));
        node->Update_Morph();
    }

    static KALB_SHAPE_Store* flat_shape (float level)
    {
        auto* s = new KALB_SHAPE_Store();
        s->push_segment (new KALB_SHAPE_SEGMENT_Store (0, level, 0.5f, 0.5f, 1, level));
        return s;
    }

    /// The levels of the node's flat shapes, in list order (the shape's first y).
    static std::vector<float> levels_of (const SG* node)
    {
        std::vector<float> levels;
        for (const auto* s : node->SG_LFO_SHAPE)
            levels.push_back (s->segments.empty() ? -1.0f : s->segments.front()->y1);
        return levels;
    }

    static COMMAND_POST* record_for (int code, const SG* node, int i0 = 0, int i1 = 0, float f0 = 0.0f,
                                     COMMAND_PAYLOAD payload = nullptr)
    {
        auto* r = shell_test::make_record (code, i0);
        if (node != nullptr)
        {
            r->id0 = node->data->ID_RK;
            r->id1 = node->data->ID_LV;
            r->id2 = node->data->ID_FX;
            r->id3 = node->data->ID_SG;
        }
        else
            r->id0 = r->id1 = r->id2 = r->id3 = -1;
        r->i1 = i1;
        r->f0 = f0;
        COMMAND_POST_attach (*r, payload);
        return r;
    }

    /// As above, with a shape, a generator or another object made with new, freed with the record.
    template <typename T>
    static COMMAND_POST* record_for (int code, const SG* node, int i0, int i1, float f0, T* payload)
    {
        return record_for (code, node, i0, i1, f0, COMMAND_POST_owned (payload));
    }

    /// As above, with an order made with new[] (1043), freed with the record.
    static COMMAND_POST* record_for (int code, const SG* node, int i0, int i1, float f0, int32_t* payload)
    {
        return record_for (code, node, i0, i1, f0, COMMAND_POST_owned_array (payload));
    }

    /// Runs the record through the dispatcher, frees it as the pump does and collects the posts.
    /// Returns whether the dispatcher marked it handled.
    bool dispatch (COMMAND_POST* record)
    {
        KALB_free_all (posts);
        p.incoming->clear();
        p.incoming->push_back (record);
        p.COMMAND_Process_Messages_ENGINE_POST_To_ENGINE();
        const bool handled = ! record->pending;
        KALB_free_all (*p.incoming);
        p.fill_all_posts (&posts);
        p.root_chain->fill_all_posts (&posts);
        return handled;
    }

    std::vector<COMMAND_POST*> with_code (int code) const
    {
        std::vector<COMMAND_POST*> found;
        for (auto* r : posts)
            if (r != nullptr && r->code == code)
                found.push_back (r);
        return found;
    }

    std::vector<int> codes() const
    {
        std::vector<int> list;
        for (auto* r : posts)
            list.push_back (r->code);
        return list;
    }

    static float morph_of (const SG* node) { return node->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH]; }
};

/// The same processor with an empty tree: the root chain holds only the nodes the test pushes.
struct DispatchFixture : TemplateDispatchFixture
{
    DispatchFixture() { empty_template_tree(); }
};

/// A heap array payload for command 1043.
inline int32_t* order_payload (std::initializer_list<int> order)
{
    auto* a = new int32_t[order.size()];
    int i = 0;
    for (int v : order)
        a[i++] = v;
    return a;
}
} // namespace dispatch_test
