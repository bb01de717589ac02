// Drives the LV2 build's parameters the way an LV2 host does: one control input port per
// parameter, which the host sets and saves with the plug-in's own state (the LV2 state interface)
// and restores the same way; the plug-in reports the values it took as patch:Set messages on its
// atom output. The TTL's ranges, defaults and scale points agree; a state keeps and gives back what
// the host set last, in the orders validators call in.

#include "TestHome.h"
#include "StateCallOrders.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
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
    std::string symbol, label;
    uint32_t port = 0;
    float minimum = 0.0f, maximum = 1.0f, fallback = 0.0f;
    std::vector<Lv2ScalePoint> points;
};

using Values = std::map<std::string, float>; // by port symbol

// One instance of the built plug-in with its ports connected, and the parameter ports its TTL
// lists (the control input ports without a designation).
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

        instance = lilv_plugin_instantiate (plugin, 48000.0, features);
        if (instance == nullptr)
            return;
        connect_ports();
        lilv_instance_activate (instance);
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

    /// Sets parameter ports, as a host does between blocks.
    void set (const Values& values)
    {
        for (const auto& [symbol, value] : values)
            controls[port_of (symbol)] = value;
    }
    /// What the host's port holds.
    float port_value (const std::string& symbol) const { return controls[port_of (symbol)]; }

    /// Runs one block with the given ports set first; collects what the plug-in reports.
    void run (const Values& values = {})
    {
        set (values);
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atoms[atom_in].data());
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        in->atom.type = id (LV2_ATOM__Sequence);
        in->body.unit = 0;
        in->body.pad = 0;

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
            if (property == nullptr || value == nullptr || property->type != id (LV2_ATOM__URID) || value->type != id (LV2_ATOM__Float))
                continue;
            // The plug-in names a parameter "<plug-in URI>:<port symbol>".
            const auto& name = urids.uris[reinterpret_cast<const LV2_Atom_URID*> (property)->body];
            const auto colon = name.rfind (':');
            if (name.rfind (OSTREL_LV2_URI, 0) == 0 && colon != std::string::npos)
                reported[name.substr (colon + 1)] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
    }

    /// The LV2 state of the instance as a host stores it with a project: the plug-in's own state
    /// and the values of its input control ports.
    LilvState* save_state()
    {
        return lilv_state_new_from_instance (plugin, instance, &map, nullptr, nullptr, nullptr, nullptr,
                                             &Lv2Session::get_port, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                             features);
    }

    /// Restores a state; with `ports` the host sets its ports from it too (as lilv hosts do).
    void restore_state (LilvState* state, bool ports = true)
    {
        lilv_state_restore (state, instance, ports ? &Lv2Session::set_port : nullptr, this, 0, features);
    }

    Values reported; ///< last value the plug-in reported per parameter port symbol

private:
    LV2_URID id (const char* uri) { return Lv2UridTable::map (&urids, uri); }

    uint32_t port_of (const std::string& symbol) const
    {
        for (const auto& p : params)
            if (p.symbol == symbol)
                return p.port;
        ADD_FAILURE() << "no parameter port " << symbol;
        return 0;
    }

    static const void* get_port (const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto& session = *static_cast<Lv2Session*> (self);
        LilvNode* name = lilv_new_string (session.world, symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol (session.plugin, name);
        lilv_node_free (name);
        if (port == nullptr)
            return nullptr;
        *size = sizeof (float);
        *type = session.id (LV2_ATOM__Float);
        return &session.controls[lilv_port_get_index (session.plugin, port)];
    }

    static void set_port (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& session = *static_cast<Lv2Session*> (self);
        LilvNode* name = lilv_new_string (session.world, symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol (session.plugin, name);
        lilv_node_free (name);
        if (port != nullptr && size == sizeof (float) && type == session.id (LV2_ATOM__Float))
            session.controls[lilv_port_get_index (session.plugin, port)] = *static_cast<const float*> (value);
    }

    void connect_ports()
    {
        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* designation = lilv_new_uri (world, LV2_CORE__designation);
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
                LilvNode* minimum = nullptr;
                LilvNode* maximum = nullptr;
                lilv_port_get_range (plugin, port, &fallback, &minimum, &maximum);
                if (fallback != nullptr)
                    controls[p] = lilv_node_as_float (fallback);
                lilv_instance_connect_port (instance, p, &controls[p]);

                LilvNodes* designations = lilv_port_get_value (plugin, port, designation);
                const bool parameter = input && lilv_port_is_a (plugin, port, controlClass)
                                    && (designations == nullptr || lilv_nodes_size (designations) == 0);
                lilv_nodes_free (designations);
                if (parameter)
                {
                    Lv2Parameter q;
                    q.port = p;
                    q.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
                    LilvNode* label = lilv_port_get_name (plugin, port);
                    q.label = label != nullptr ? lilv_node_as_string (label) : "";
                    lilv_node_free (label);
                    q.minimum = minimum != nullptr ? lilv_node_as_float (minimum) : 0.0f;
                    q.maximum = maximum != nullptr ? lilv_node_as_float (maximum) : 1.0f;
                    q.fallback = fallback != nullptr ? lilv_node_as_float (fallback) : q.minimum;
                    if (LilvScalePoints* points = lilv_port_get_scale_points (plugin, port))
                    {
                        LILV_FOREACH (scale_points, j, points)
                        {
                            const LilvScalePoint* point = lilv_scale_points_get (points, j);
                            q.points.push_back ({ lilv_node_as_string (lilv_scale_point_get_label (point)),
                                                  lilv_node_as_float (lilv_scale_point_get_value (point)) });
                        }
                        lilv_scale_points_free (points);
                    }
                    params.push_back (q);
                }
                for (auto* node : { fallback, minimum, maximum })
                    lilv_node_free (node);
            }
        }
        for (auto* node : { audioClass, atomClass, controlClass, inputClass, designation })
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

// Random values on each parameter's range (a choice on one of its points).
class RandomValues
{
public:
    explicit RandomValues (uint32_t seed) : state (seed) {}
    Values operator() (const std::vector<Lv2Parameter>& parameters)
    {
        Values values;
        for (const auto& p : parameters)
        {
            state = state * 1664525u + 1013904223u;
            const float x = (float) (state >> 8) / (float) (1u << 24);
            values[p.symbol] = p.points.empty() ? p.minimum + x * (p.maximum - p.minimum)
                                                : p.points[(size_t) (x * (float) p.points.size())].value;
        }
        return values;
    }

private:
    uint32_t state;
};

// Every parameter reports `expected` (within a thousandth of its range).
void expect_reports (Lv2Session& session, const Values& expected, const char* what)
{
    for (const auto& p : session.parameters())
    {
        ASSERT_EQ (session.reported.count (p.symbol), 1u) << p.label;
        EXPECT_NEAR (session.reported[p.symbol], expected.at (p.symbol), 1e-3f * (p.maximum - p.minimum))
            << p.label << " " << what;
    }
}

// Restores `state` (the reports heard so far forgotten); the host's ports hold `values` again.
void restore_expecting_ports (Lv2Session& session, LilvState* state, const Values& values)
{
    session.reported.clear();
    session.restore_state (state);
    for (const auto& p : session.parameters())
        EXPECT_NEAR (session.port_value (p.symbol), values.at (p.symbol), 1e-3f * (p.maximum - p.minimum))
            << p.label << ": the host's port not restored";
}
} // namespace

// Each test's own home folder and the plug-in instantiated in a fresh host.
class Lv2Parameters : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (session.ready()); }

    ostrel_test::ScopedTestHome home;
    Lv2Session session;
};

TEST_F (Lv2Parameters, RangesDefaultsAndScalePointsAgree)
{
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

    // A fresh instance agrees with its ports: what it reports is every port's default.
    ask_for_reports (session);
    Values defaults;
    for (const auto& p : session.parameters())
        defaults[p.symbol] = p.fallback;
    expect_reports (session, defaults, "differs from its port's default");
}

TEST_F (Lv2Parameters, StateRestoredAfterAutomationGivesBackEveryParameter)
{

    RandomValues random (7);
    session.run (random (session.parameters()));
    for (int i = 0; i < 4; ++i)
        session.run();
    ask_for_reports (session);
    const auto saved = session.reported;
    LilvState* state = session.save_state();
    ASSERT_NE (state, nullptr);

    for (int round = 0; round < 4; ++round)
    {
        session.run (random (session.parameters()));
        session.run();
    }
    restore_expecting_ports (session, state, saved);
    for (int i = 0; i < 8; ++i)
        session.run();
    lilv_state_free (state);
    ask_for_reports (session);
    expect_reports (session, saved, "not restored");
}

// The orders a validator calls in: ports set and the state saved with no block between, set again
// and restored; blocks before the save or before the restore. Every parameter takes what its port
// held when the state was taken, and the host's port holds it again.
TEST (Lv2StateCallOrders, StateHoldsWhatTheHostSetLastInAnyOfThem)
{
    RandomValues random (31);
    for (const auto& c : state_call_orders)
    {
        SCOPED_TRACE (c.name);
        ostrel_test::ScopedTestHome home;
        Lv2Session session;
        ASSERT_TRUE (session.ready());
        session.run();

        const auto first = random (session.parameters());
        session.set (first);
        for (int b = 0; b < c.blocks_before_save; ++b)
            session.run();
        LilvState* state = session.save_state();
        ASSERT_NE (state, nullptr);

        session.set (random (session.parameters()));
        for (int b = 0; b < c.blocks_before_restore; ++b)
            session.run();
        restore_expecting_ports (session, state, first);
        session.run();
        lilv_state_free (state);
        ask_for_reports (session);
        expect_reports (session, first, "not restored");
    }
}

// A state restored without its port values (a host that keeps its ports as they are): the ports
// are the host's, so the parameters take the ports' values again at the next block.
TEST_F (Lv2Parameters, AStateRestoredWithoutPortsLeavesTheHostsPortsInCharge)
{
    RandomValues random (5);
    session.run (random (session.parameters()));
    LilvState* state = session.save_state();
    ASSERT_NE (state, nullptr);
    const auto later = random (session.parameters());
    session.run (later);
    session.reported.clear();
    session.restore_state (state, false);
    session.run();
    lilv_state_free (state);
    ask_for_reports (session);
    expect_reports (session, later, "does not follow its port");
}

TEST_F (Lv2Parameters, EveryValueSetReadsBackAndEveryScalePointItsOwnLabel)
{
    for (const auto& p : session.parameters())
        if (p.points.empty())
        {
            const float v = p.minimum + 0.3f * (p.maximum - p.minimum);
            session.run ({ { p.symbol, v } });
            session.run();
            ask_for_reports (session);
            EXPECT_NEAR (session.reported[p.symbol], v, 1e-3f * (p.maximum - p.minimum)) << p.label;
        }
    // "Rate" follows the Lfo Rate knob (a link of the built-in structure); its port is the host's,
    // so what the host sets there is what the plug-in reports and saves.
    for (const auto& p : session.parameters())
    {
        for (const auto& point : p.points)
        {
            SCOPED_TRACE (p.label + " = " + point.label);
            session.run ({ { p.symbol, point.value } });
            session.run();
            session.run();
            ask_for_reports (session);
            ASSERT_EQ (session.reported.count (p.symbol), 1u);
            const Lv2ScalePoint* read = nearest_point (p, session.reported[p.symbol]);
            ASSERT_NE (read, nullptr);
            EXPECT_EQ (read->label, point.label) << "read back " << session.reported[p.symbol];
        }
    }
}
#endif
