// Drives the LV2 build's parameters the way an LV2 host does: patch:Set messages on the atom input,
// the plug-in's own patch:Set reports on the atom output, and the LV2 state interface. The TTL's
// ranges, defaults and scale points agree; a state saved before automation restores every
// parameter.

#include "TestHome.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#if OSTREL_HOST_PARAM_CHECKS
namespace
{
struct Lv2UridTable
{
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris { "" };

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<Lv2UridTable*> (handle);
        auto [it, added] = self.ids.emplace (uri, (LV2_URID) self.uris.size());
        if (added)
            self.uris.push_back (uri);
        return it->second;
    }
    static const char* unmap (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto& self = *static_cast<Lv2UridTable*> (handle);
        return urid < self.uris.size() ? self.uris[urid].c_str() : nullptr;
    }
};

struct Lv2ScalePoint
{
    std::string label;
    float value;
};

struct Lv2Parameter
{
    std::string uri, label;
    float minimum = 0.0f, maximum = 1.0f, fallback = 0.0f;
    std::vector<Lv2ScalePoint> points;
};

// One instance of the built plug-in with its ports connected, and the parameters its TTL lists.
class Lv2Session
{
public:
    static constexpr uint32_t block = 256;
    static constexpr size_t atom_bytes = 16384;

    Lv2Session()
    {
        ::setenv ("LV2_PATH", OSTREL_LV2_BUNDLE_PARENT, 1);
        world = lilv_world_new();
        lilv_world_load_all (world);
        LilvNode* uri = lilv_new_uri (world, OSTREL_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            return;

        map = { &urids, &Lv2UridTable::map };
        unmap = { &urids, &Lv2UridTable::unmap };
        options[0] = { LV2_OPTIONS_INSTANCE, 0, id (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), id (LV2_ATOM__Int), &max_block };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, id (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), id (LV2_ATOM__Int), &min_block };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        map_feature = { LV2_URID__map, &map };
        unmap_feature = { LV2_URID__unmap, &unmap };
        options_feature = { LV2_OPTIONS__options, options };
        bounded_feature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features[0] = &map_feature;
        features[1] = &unmap_feature;
        features[2] = &options_feature;
        features[3] = &bounded_feature;
        features[4] = nullptr;

        read_parameters();
        instance = lilv_plugin_instantiate (plugin, 48000.0, features);
        if (instance == nullptr)
            return;
        connect_ports();
        lilv_instance_activate (instance);
        lv2_atom_forge_init (&forge, &map);
    }

    ~Lv2Session()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    bool ready() const { return instance != nullptr && atom_in != UINT32_MAX && atom_out != UINT32_MAX; }
    const std::vector<Lv2Parameter>& parameters() const { return params; }

    /// Runs one block with the given parameter values sent first; collects what the plug-in reports.
    void run (const std::map<std::string, float>& set = {})
    {
        auto* in = atoms[atom_in].data();
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (in), atom_bytes);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [uri, value] : set)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, id (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, id (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, id (uri.c_str()));
            lv2_atom_forge_key (&forge, id (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atoms[atom_out].data());
        out->atom.size = atom_bytes - sizeof (LV2_Atom);
        out->atom.type = id (LV2_ATOM__Chunk);
        for (auto& buffer : audio)
            for (auto& s : buffer)
                s = 0.0f;
        lilv_instance_run (instance, block);

        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (event->body.type != id (LV2_ATOM__Object) || object->body.otype != id (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, id (LV2_PATCH__property), &property, id (LV2_PATCH__value), &value, 0);
            if (property != nullptr && value != nullptr && property->type == id (LV2_ATOM__URID) && value->type == id (LV2_ATOM__Float))
                reported[urids.uris[reinterpret_cast<const LV2_Atom_URID*> (property)->body]]
                    = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
    }

    /// The LV2 state of the instance, as a host stores it with a project.
    LilvState* save_state()
    {
        return lilv_state_new_from_instance (plugin, instance, &map, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    }

    void restore_state (LilvState* state) { lilv_state_restore (state, instance, nullptr, nullptr, 0, features); }

    std::map<std::string, float> reported; ///< last value the plug-in reported per parameter URI

private:
    LV2_URID id (const char* uri) { return Lv2UridTable::map (&urids, uri); }

    float number (const LilvNode* subject, const char* predicate, float fallback)
    {
        LilvNode* key = lilv_new_uri (world, predicate);
        LilvNode* value = lilv_world_get (world, subject, key, nullptr);
        const float result = value != nullptr && lilv_node_is_float (value) ? lilv_node_as_float (value)
                           : value != nullptr && lilv_node_is_int (value)   ? (float) lilv_node_as_int (value)
                                                                              : fallback;
        lilv_node_free (value);
        lilv_node_free (key);
        return result;
    }

    std::string text (const LilvNode* subject, const char* predicate)
    {
        LilvNode* key = lilv_new_uri (world, predicate);
        LilvNode* value = lilv_world_get (world, subject, key, nullptr);
        std::string result = value != nullptr ? lilv_node_as_string (value) : "";
        lilv_node_free (value);
        lilv_node_free (key);
        return result;
    }

    void read_parameters()
    {
        LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
        LilvNode* scalePoint = lilv_new_uri (world, LV2_CORE__scalePoint);
        LilvNodes* found = lilv_plugin_get_value (plugin, writable);
        LILV_FOREACH (nodes, i, found)
        {
            const LilvNode* node = lilv_nodes_get (found, i);
            Lv2Parameter p;
            p.uri = lilv_node_as_uri (node);
            p.label = text (node, "http://www.w3.org/2000/01/rdf-schema#label");
            p.minimum = number (node, LV2_CORE__minimum, 0.0f);
            p.maximum = number (node, LV2_CORE__maximum, 1.0f);
            p.fallback = number (node, LV2_CORE__default, p.minimum);
            LilvNodes* points = lilv_world_find_nodes (world, node, scalePoint, nullptr);
            LILV_FOREACH (nodes, j, points)
            {
                const LilvNode* point = lilv_nodes_get (points, j);
                p.points.push_back ({ text (point, "http://www.w3.org/2000/01/rdf-schema#label"),
                                      number (point, "http://www.w3.org/1999/02/22-rdf-syntax-ns#value", NAN) });
            }
            lilv_nodes_free (points);
            params.push_back (p);
        }
        lilv_nodes_free (found);
        lilv_node_free (scalePoint);
        lilv_node_free (writable);
    }

    void connect_ports()
    {
        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        const uint32_t ports = lilv_plugin_get_num_ports (plugin);
        audio.resize (ports);
        atoms.resize (ports);
        controls.assign (ports, 0.0f);
        for (uint32_t p = 0; p < ports; ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
            const bool input = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                audio[p].assign (block, 0.0f);
                lilv_instance_connect_port (instance, p, audio[p].data());
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                atoms[p].assign (atom_bytes / sizeof (uint64_t), 0);
                lilv_instance_connect_port (instance, p, atoms[p].data());
                (input ? atom_in : atom_out) = p;
            }
            else
            {
                // Control ports start at their defaults, as a host sets them ("enabled" is 1).
                LilvNode* fallback = nullptr;
                lilv_port_get_range (plugin, port, &fallback, nullptr, nullptr);
                if (fallback != nullptr)
                    controls[p] = lilv_node_as_float (fallback);
                lilv_node_free (fallback);
                lilv_instance_connect_port (instance, p, &controls[p]);
            }
        }
        for (auto* node : { audioClass, atomClass, inputClass })
            lilv_node_free (node);
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    Lv2UridTable urids;
    LV2_URID_Map map {};
    LV2_URID_Unmap unmap {};
    int32_t max_block = block, min_block = 1;
    LV2_Options_Option options[3] {};
    LV2_Feature map_feature {}, unmap_feature {}, options_feature {}, bounded_feature {};
    const LV2_Feature* features[5] {};
    LV2_Atom_Forge forge {};
    std::vector<Lv2Parameter> params;
    std::vector<std::vector<float>> audio;
    std::vector<std::vector<uint64_t>> atoms; // 8-byte aligned
    std::vector<float> controls;
    uint32_t atom_in = UINT32_MAX, atom_out = UINT32_MAX;
};

const Lv2ScalePoint* nearest_point (const Lv2Parameter& p, float value)
{
    const Lv2ScalePoint* best = nullptr;
    for (const auto& point : p.points)
        if (best == nullptr || std::fabs (point.value - value) < std::fabs (best->value - value))
            best = &point;
    return best;
}

// Reports of every parameter: restoring a state makes the plug-in publish all its values.
void ask_for_reports (Lv2Session& session)
{
    LilvState* state = session.save_state();
    ASSERT_NE (state, nullptr);
    session.reported.clear();
    session.restore_state (state);
    session.run();
    lilv_state_free (state);
}
} // namespace

TEST (Lv2Parameters, RangesDefaultsAndScalePointsAgree)
{
    ostrel_test::ScopedTestHome home;
    Lv2Session session;
    ASSERT_TRUE (session.ready());
    ASSERT_EQ (session.parameters().size(), 17u);
    int discrete = 0;
    for (const auto& p : session.parameters())
    {
        SCOPED_TRACE (p.label);
        EXPECT_LT (p.minimum, p.maximum);
        EXPECT_GE (p.fallback, p.minimum);
        EXPECT_LE (p.fallback, p.maximum);
        if (p.points.empty())
            continue;
        ++discrete;
        // One point per step of the range, each on a whole step, the default among them.
        EXPECT_EQ (p.points.size(), (size_t) std::lround (p.maximum - p.minimum) + 1);
        auto points = p.points;
        std::sort (points.begin(), points.end(), [] (const Lv2ScalePoint& a, const Lv2ScalePoint& b) { return a.value < b.value; });
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_FLOAT_EQ (points[i].value, p.minimum + (float) i) << points[i].label;
        EXPECT_NE (nearest_point (p, p.fallback), nullptr);
        EXPECT_NEAR (nearest_point (p, p.fallback)->value, p.fallback, 1e-4f);
    }
    EXPECT_GE (discrete, 2);
}

TEST (Lv2Parameters, StateRestoredAfterAutomationGivesBackEveryParameter)
{
    ostrel_test::ScopedTestHome home;
    Lv2Session session;
    ASSERT_TRUE (session.ready());

    uint32_t seed = 7;
    auto random_value = [&seed] (const Lv2Parameter& p) {
        seed = seed * 1664525u + 1013904223u;
        const float x = (float) (seed >> 8) / (float) (1u << 24);
        return p.points.empty() ? p.minimum + x * (p.maximum - p.minimum) : p.points[(size_t) (x * (float) p.points.size())].value;
    };
    std::map<std::string, float> first;
    for (const auto& p : session.parameters())
        first[p.uri] = random_value (p);
    session.run (first);
    for (int i = 0; i < 4; ++i)
        session.run();
    ask_for_reports (session);
    const auto saved = session.reported;
    LilvState* state = session.save_state();
    ASSERT_NE (state, nullptr);

    for (int round = 0; round < 4; ++round)
    {
        std::map<std::string, float> automation;
        for (const auto& p : session.parameters())
            automation[p.uri] = random_value (p);
        session.run (automation);
        session.run();
    }
    session.reported.clear();
    session.restore_state (state);
    for (int i = 0; i < 8; ++i)
        session.run();
    lilv_state_free (state);
    ask_for_reports (session);

    for (const auto& p : session.parameters())
    {
        ASSERT_EQ (saved.count (p.uri), 1u) << p.label;
        ASSERT_EQ (session.reported.count (p.uri), 1u) << p.label;
        EXPECT_NEAR (session.reported[p.uri], saved.at (p.uri), 1e-3f * (p.maximum - p.minimum)) << p.label << " not restored";
    }
}

TEST (Lv2Parameters, EveryValueSetReadsBackAndEveryScalePointItsOwnLabel)
{
    ostrel_test::ScopedTestHome home;
    Lv2Session session;
    ASSERT_TRUE (session.ready());
    for (const auto& p : session.parameters())
        if (p.points.empty())
        {
            const float v = p.minimum + 0.3f * (p.maximum - p.minimum);
            session.run ({ { p.uri, v } });
            session.run();
            ask_for_reports (session);
            EXPECT_NEAR (session.reported[p.uri], v, 1e-3f * (p.maximum - p.minimum)) << p.label;
        }
    for (const auto& p : session.parameters())
    {
        // "Rate" follows the Lfo Rate knob (a link of the built-in structure), which replaces
        // whatever the host sets there.
        if (p.label == "Rate")
            continue;
        for (const auto& point : p.points)
        {
            SCOPED_TRACE (p.label + " = " + point.label);
            session.run ({ { p.uri, point.value } });
            session.run();
            session.run();
            ask_for_reports (session);
            ASSERT_EQ (session.reported.count (p.uri), 1u);
            const Lv2ScalePoint* read = nearest_point (p, session.reported[p.uri]);
            ASSERT_NE (read, nullptr);
            EXPECT_EQ (read->label, point.label) << "read back " << session.reported[p.uri];
        }
    }
}
#endif
