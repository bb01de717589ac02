// Drives the LV2 build's parameters the way an LV2 host does: one control input port per
// parameter, which the host sets and saves with the plug-in's own state (the LV2 state interface)
// and restores the same way; the plug-in reports the values it took as patch:Set messages on its
// atom output. The TTL's ranges, defaults and scale points agree; a state keeps and gives back what
// the host set last, in the orders validators call in.

#include "BareXServer.h"
#include "StateCallOrders.h"
#include "TestHome.h"
#include "TestWait.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Last: Xlib defines names (None, Bool) other headers use.
#include <X11/Xlib.h>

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
        close_window();
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    bool ready() const
    {
        return instance != nullptr && atom_in != UINT32_MAX && atom_out != UINT32_MAX && transport_in != UINT32_MAX;
    }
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
        fill_sequence (atom_in, events);
        if (transport_in != UINT32_MAX)
            fill_sequence (transport_in, transport_events);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atoms[atom_out].data());
        out->atom.size = atom_bytes - sizeof (LV2_Atom);
        out->atom.type = id (LV2_ATOM__Chunk);
        for (auto& buffer : audio)
            for (auto& s : buffer)
                s = 0.0f;
        if (noise_input)
            for (auto p : audio_inputs)
                for (auto& s : audio[p])
                {
                    noise_seed = noise_seed * 1664525u + 1013904223u;
                    s = ((float) (noise_seed >> 8) / (float) (1u << 24) - 0.5f) * 0.5f;
                }
        std::vector<std::vector<float>> inputs;
        for (auto p : audio_inputs)
            inputs.push_back (audio[p]);
        lilv_instance_run (instance, block);
        last_peak = 0.0f;
        last_change = 0.0f;
        for (size_t c = 0; c < audio_outputs.size(); ++c)
            for (uint32_t i = 0; i < block; ++i)
            {
                const float v = audio[audio_outputs[c]][i];
                last_peak = std::max (last_peak, std::fabs (v));
                if (c < inputs.size())
                    last_change = std::max (last_change, std::fabs (v - inputs[c][i]));
            }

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

    /// Queues a MIDI message for the next block (at its start).
    void queue_midi (std::initializer_list<uint8_t> bytes)
    {
        std::vector<uint8_t> body (bytes);
        queue_event (id (LV2_MIDI__MidiEvent), body, events);
    }

    /// Queues the host's transport for the next block, as a host sends it when its transport
    /// starts or stops: a time:Position with frame, speed, tempo and bar; on the MIDI input, or on
    /// the transport input (where a host that feeds the plug-in no MIDI sends it).
    void queue_position (double speed, int64_t frame, bool on_transport_input, float bpm = 120.0f)
    {
        std::vector<uint8_t> body;
        auto add = [&body] (const void* data, size_t size)
        {
            const auto* bytes = static_cast<const uint8_t*> (data);
            body.insert (body.end(), bytes, bytes + size);
            body.resize ((body.size() + 7u) & ~size_t (7));
        };
        const LV2_Atom_Object_Body head { 0, id (LV2_TIME__Position) };
        add (&head, sizeof (head));
        auto property = [&] (const char* key, LV2_URID type, const void* value, uint32_t size)
        {
            const LV2_Atom_Property_Body p { id (key), 0, { size, type } };
            add (&p, sizeof (p));
            add (value, size);
        };
        const float s = (float) speed, beatsPerBar = 4.0f, barBeat = 0.0f;
        const int32_t beatUnit = 4;
        const int64_t bar = 0;
        const double beat = (double) frame / 48000.0 * bpm / 60.0;
        property (LV2_TIME__frame, id (LV2_ATOM__Long), &frame, sizeof (frame));
        property (LV2_TIME__speed, id (LV2_ATOM__Float), &s, sizeof (s));
        property (LV2_TIME__bar, id (LV2_ATOM__Long), &bar, sizeof (bar));
        property (LV2_TIME__barBeat, id (LV2_ATOM__Float), &barBeat, sizeof (barBeat));
        property (LV2_TIME__beat, id (LV2_ATOM__Double), &beat, sizeof (beat));
        property (LV2_TIME__beatUnit, id (LV2_ATOM__Int), &beatUnit, sizeof (beatUnit));
        property (LV2_TIME__beatsPerBar, id (LV2_ATOM__Float), &beatsPerBar, sizeof (beatsPerBar));
        property (LV2_TIME__beatsPerMinute, id (LV2_ATOM__Float), &bpm, sizeof (bpm));
        queue_event (id (LV2_ATOM__Object), body, on_transport_input ? transport_events : events);
    }

    /// The largest output sample of the last block, and its largest difference from the input.
    float peak() const { return last_peak; }
    float change() const { return last_change; }
    /// Blocks of noise at the inputs from now on (else silence).
    bool noise_input = false;

    /// The parameter port of a parameter's name.
    const Lv2Parameter& named (const std::string& label) const
    {
        for (const auto& p : params)
            if (p.label == label)
                return p;
        ADD_FAILURE() << "no parameter " << label;
        return params.front();
    }

    /// Opens the plug-in's window in an X window of this host, with a port write that sets the
    /// host's port (as a host's control does) and notes the write; false without a display.
    bool open_window()
    {
        ostrel_test::prepare_bare_x_server();
        ostrel_test::keep_gl_driver_loaded();
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 700, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        LilvUIs* uis = lilv_plugin_get_uis (plugin);
        const LilvUI* ui = nullptr;
        LILV_FOREACH (uis, i, uis)
            ui = lilv_uis_get (uis, i);
        if (ui == nullptr)
        {
            lilv_uis_free (uis);
            return false;
        }
        char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        char* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
        const std::string uiUri = lilv_node_as_uri (lilv_ui_get_uri (ui));
        ui_library = dlopen (path, RTLD_NOW);
        lilv_free (path);
        lilv_uis_free (uis);
        if (ui_library == nullptr)
        {
            lilv_free (bundlePath);
            return false;
        }
        auto descriptorOf = reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (dlsym (ui_library, "lv2ui_descriptor"));
        ui_descriptor = descriptorOf != nullptr ? descriptorOf (0) : nullptr;
        if (ui_descriptor == nullptr)
        {
            lilv_free (bundlePath);
            return false;
        }
        instance_feature = { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
        parent_feature = { LV2_UI__parent, (void*) parent };
        idle_feature = { LV2_UI__idleInterface, nullptr };
        const LV2_Feature* uiFeatures[] = { &map_feature, &unmap_feature, &instance_feature, &parent_feature,
                                            &idle_feature, nullptr };
        LV2UI_Widget widget = nullptr;
        ui_handle = ui_descriptor->instantiate (ui_descriptor, OSTREL_LV2_URI, bundlePath, &Lv2Session::write_port, this,
                                                &widget, uiFeatures);
        lilv_free (bundlePath);
        if (ui_handle == nullptr)
            return false;
        ui_idle = static_cast<const LV2UI_Idle_Interface*> (ui_descriptor->extension_data (LV2_UI__idleInterface));
        ui_widget = (Window) (uintptr_t) widget;
        return ui_idle != nullptr;
    }

    /// The plug-in window's place on the screen: x, y, width, height.
    std::vector<int> window_area()
    {
        Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (display == nullptr || ui_widget == 0 || ! XGetGeometry (display, ui_widget, &root, &x, &y, &width, &height, &border, &depth))
            return {};
        XTranslateCoordinates (display, ui_widget, root, 0, 0, &x, &y, &child);
        return { x, y, (int) width, (int) height };
    }

    /// The host's idle call of the window (the window's events and timers run in it).
    void idle_window()
    {
        if (ui_handle != nullptr && ui_idle != nullptr)
            ui_idle->idle (ui_handle);
    }

    void close_window()
    {
        if (ui_handle != nullptr)
            ui_descriptor->cleanup (ui_handle);
        ui_handle = nullptr;
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
            display = nullptr;
        }
    }

    /// Blocks and idle calls, as a host runs both, until `done` holds (within the safety limit).
    template <typename Done> bool run_until (Done&& done)
    {
        return ostrel_test::wait_until ([&] {
            run();
            idle_window();
            return done();
        }, std::chrono::milliseconds (15000), std::chrono::microseconds (0));
    }

    /// The window's port writes since the last clear: port symbol and value, in order.
    std::vector<std::pair<std::string, float>> writes;

    /// The LV2 state of the instance as a host stores it with a project: the plug-in's own state
    /// and the values of its input control ports.
    LilvState* save_state()
    {
        return lilv_state_new_from_instance (plugin, instance, &map, nullptr, nullptr, nullptr, nullptr,
                                             &Lv2Session::get_port, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                             features);
    }

    /// The state as a host writes it into a project file (Turtle), and read back from one.
    std::string save_state_text()
    {
        LilvState* state = save_state();
        if (state == nullptr)
            return {};
        char* text = lilv_state_to_string (world, &map, &unmap, state, "urn:ostrel:project-state", nullptr);
        std::string result = text != nullptr ? text : "";
        lilv_free (text);
        lilv_state_free (state);
        return result;
    }
    bool restore_state_text (const std::string& text)
    {
        LilvState* state = lilv_state_new_from_string (world, &map, text.c_str());
        if (state == nullptr)
            return false;
        restore_state (state);
        lilv_state_free (state);
        return true;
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

    // An input sequence holding the events queued for this block (taken).
    void fill_sequence (uint32_t port, std::vector<uint8_t>& queued)
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atoms[port].data());
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        in->atom.type = id (LV2_ATOM__Sequence);
        in->body.unit = 0;
        in->body.pad = 0;
        if (! queued.empty())
            std::memcpy (reinterpret_cast<uint8_t*> (&in->body) + sizeof (LV2_Atom_Sequence_Body), queued.data(),
                         queued.size());
        in->atom.size += (uint32_t) queued.size();
        queued.clear();
    }

    void queue_event (LV2_URID type, const std::vector<uint8_t>& body, std::vector<uint8_t>& queue)
    {
        LV2_Atom_Event event {};
        event.time.frames = 0;
        event.body.type = type;
        event.body.size = (uint32_t) body.size();
        const auto* head = reinterpret_cast<const uint8_t*> (&event);
        queue.insert (queue.end(), head, head + sizeof (event));
        queue.insert (queue.end(), body.begin(), body.end());
        queue.resize ((queue.size() + 7u) & ~size_t (7));
    }

    static void write_port (LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol, const void* data)
    {
        auto& session = *static_cast<Lv2Session*> (self);
        if (protocol != 0 || size != sizeof (float) || port >= session.controls.size())
            return;
        session.controls[port] = *static_cast<const float*> (data);
        for (const auto& p : session.params)
            if (p.port == port)
                session.writes.emplace_back (p.symbol, session.controls[port]);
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
        LilvNode* midiEvent = lilv_new_uri (world, LV2_MIDI__MidiEvent);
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
                (input ? audio_inputs : audio_outputs).push_back (p);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                atoms[p].assign (atom_bytes / sizeof (uint64_t), 0);
                lilv_instance_connect_port (instance, p, atoms[p].data());
                if (! input)
                    atom_out = p;
                else if (lilv_port_supports_event (plugin, port, midiEvent))
                    atom_in = p;
                else
                    transport_in = p;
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
        for (auto* node : { audioClass, atomClass, controlClass, inputClass, designation, midiEvent })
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
    uint32_t atom_in = UINT32_MAX, atom_out = UINT32_MAX, transport_in = UINT32_MAX;
    std::vector<uint8_t> transport_events; ///< queued for the next block, on the transport input
    std::vector<uint32_t> audio_inputs, audio_outputs;
    uint32_t noise_seed = 12345;
    float last_change = 0.0f;
    std::vector<uint8_t> events; ///< queued for the next block
    float last_peak = 0.0f;
    Display* display = nullptr;
    Window parent = 0;
    void* ui_library = nullptr;
    const LV2UI_Descriptor* ui_descriptor = nullptr;
    LV2UI_Handle ui_handle = nullptr;
    Window ui_widget = 0;
    const LV2UI_Idle_Interface* ui_idle = nullptr;
    LV2_Feature instance_feature {}, parent_feature {}, idle_feature {};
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

// "Rate" follows the Lfo Rate knob (a link of the built-in structure): the plug-in moves it after
// that knob and tells the host from its message thread, a moment after whatever set it, so its
// value at any one instant says nothing of a port or a state; the follow itself is checked apart.
bool follows_another (const Lv2Parameter& p)
{
    return p.label == "Rate";
}

// Every parameter reports `expected` (within a thousandth of its range).
void expect_reports (Lv2Session& session, const Values& expected, const char* what)
{
    for (const auto& p : session.parameters())
    {
        ASSERT_EQ (session.reported.count (p.symbol), 1u) << p.label;
        if (follows_another (p))
            continue;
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
    // "Rate" follows the Lfo Rate knob (a link of the built-in structure): whatever the host sets on
    // its port, the plug-in's value follows that knob (the plug-in tells the host from its message
    // thread, as a change of its own), so it reads back the Lfo Rate's choice.
    const Lv2Parameter* lfoRate = nullptr;
    for (const auto& p : session.parameters())
        if (p.label == "Lfo Rate")
            lfoRate = &p;
    ASSERT_NE (lfoRate, nullptr);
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
            if (p.label == "Rate")
            {
                std::string rate, followed;
                const bool follows = ostrel_test::wait_until ([&] {
                    session.run();
                    ask_for_reports (session);
                    rate = nearest_point (p, session.reported[p.symbol])->label;
                    followed = nearest_point (*lfoRate, session.reported[lfoRate->symbol])->label;
                    return rate == followed;
                }, ostrel_test::kSafetyLimit, std::chrono::microseconds (2000));
                ASSERT_TRUE (follows) << "Rate reads " << rate << ", Lfo Rate " << followed;
                continue;
            }
            const Lv2ScalePoint* read = nearest_point (p, session.reported[p.symbol]);
            ASSERT_NE (read, nullptr);
            EXPECT_EQ (read->label, point.label) << "read back " << session.reported[p.symbol];
        }
    }
}
namespace
{
std::string presets_folder()
{
    return std::string (std::getenv ("HOME")) + "/.config/VEXO Audio/VEXO Ostrel 15/Presets";
}

// Note C3 on channel 2 switches to `preset` (a file below the Presets folder): the preset as "=C3 …"
// and MIDI preset switching on. A first instance has written the factory presets.
void arm_midi_switch (const std::string& preset)
{
    {
        Lv2Session first;
        ASSERT_TRUE (first.ready());
    }
    std::ifstream in (presets_folder() + "/" + preset, std::ios::binary);
    ASSERT_TRUE (in.good()) << preset;
    std::ofstream (presets_folder() + "/=C3 Host Switch.txt", std::ios::binary) << in.rdbuf();
    std::ofstream (presets_folder() + "/../Preferences/use_PRESETCH2.txt") << "ON";
}

constexpr const char* sync_preset = "LOAM AUDIO Fx/Beach Waves.txt";

// Switches `session` to the armed preset by MIDI and waits for the plug-in to report its new
// values; returns every parameter's value (a parameter the preset left as it was at its default).
Values switch_by_midi (Lv2Session& session)
{
    session.run();
    session.reported.clear();
    session.queue_midi ({ 0x91, 60, 100 });
    // The preset's Flux Chaos is at 86.5 %.
    const auto& chaos = session.named ("Flux Chaos");
    EXPECT_TRUE (session.run_until ([&] {
        return session.reported.count (chaos.symbol) != 0 && std::fabs (session.reported[chaos.symbol] - 86.5f) < 0.01f;
    })) << "the MIDI switch never loaded the preset";
    // The preset's fade back in ends (a state is never saved half-way).
    for (int i = 0; i < 40; ++i)
    {
        session.run();
        session.idle_window();
    }
    Values values;
    for (const auto& p : session.parameters())
        values[p.symbol] = session.reported.count (p.symbol) != 0 ? session.reported[p.symbol] : p.fallback;
    return values;
}

std::vector<std::string> written_symbols (const Lv2Session& session)
{
    std::vector<std::string> symbols;
    for (const auto& w : session.writes)
        symbols.push_back (w.first);
    return symbols;
}
} // namespace

// A preset switched by MIDI while no window is open: the host's ports still hold what they held,
// and a project saved then reopens with the preset's values, not the ports'; a port the host moves
// after the reopening takes over.
TEST (Lv2PluginChanges, MidiSwitchWithTheWindowClosedReopensWithThePresetsValues)
{
    ostrel_test::ScopedTestHome home;
    arm_midi_switch (sync_preset);
    std::string project;
    Values preset;
    {
        Lv2Session session;
        ASSERT_TRUE (session.ready());
        preset = switch_by_midi (session);
        const auto& chaos = session.named ("Flux Chaos");
        EXPECT_NEAR (session.port_value (chaos.symbol), chaos.fallback, 1e-4f) << "no window wrote the port";
        project = session.save_state_text();
        ASSERT_FALSE (project.empty());
    }
    for (int reopening = 0; reopening < 2; ++reopening)
    {
        SCOPED_TRACE (reopening == 0 ? "first reopening" : "second reopening");
        Lv2Session session;
        ASSERT_TRUE (session.ready());
        ASSERT_TRUE (session.restore_state_text (project));
        for (int i = 0; i < 4; ++i)
            session.run();
        ask_for_reports (session);
        expect_reports (session, preset, "not the saved preset's");
        project = session.save_state_text();
        ASSERT_FALSE (project.empty());
    }

    Lv2Session session;
    ASSERT_TRUE (session.ready());
    ASSERT_TRUE (session.restore_state_text (project));
    const auto& gain = session.named ("Gain");
    session.run ({ { gain.symbol, 10.0f } });
    session.run();
    ask_for_reports (session);
    auto moved = preset;
    moved[gain.symbol] = 10.0f;
    expect_reports (session, moved, "after the host moved Gain");
}

// A user's own INIT (the preset every new instance starts with) that is not the defaults: the new
// instance keeps it while the host's ports stand at their defaults.
TEST (Lv2PluginChanges, AStartUpPresetOtherThanTheDefaultsKeepsItsValues)
{
    ostrel_test::ScopedTestHome home;
    Values preset;
    {
        arm_midi_switch (sync_preset);
        Lv2Session session;
        ASSERT_TRUE (session.ready());
        preset = switch_by_midi (session);
    }
    std::ifstream in (presets_folder() + "/" + sync_preset, std::ios::binary);
    std::ofstream (presets_folder() + "/INIT.txt", std::ios::binary) << in.rdbuf();

    Lv2Session session;
    ASSERT_TRUE (session.ready());
    for (int i = 0; i < 8; ++i)
        session.run();
    const auto& chaos = session.named ("Flux Chaos");
    EXPECT_NEAR (session.port_value (chaos.symbol), chaos.fallback, 1e-4f) << "the host's port stands at its default";
    ask_for_reports (session);
    expect_reports (session, preset, "not the start-up preset's");
}

// The window open: a MIDI switch reaches the host's ports through the window's port writes, the
// ports' echo changes nothing and is not written back, a port the host moves is not written back,
// and the project reopens with every value.
TEST (Lv2PluginChangesDisplay, MidiSwitchWithTheWindowOpenReachesTheHostsPorts)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    ostrel_test::ScopedTestHome home;
    arm_midi_switch (sync_preset);
    Lv2Session session;
    ASSERT_TRUE (session.ready());
    ASSERT_TRUE (session.open_window());
    for (int i = 0; i < 20; ++i)
    {
        session.run();
        session.idle_window();
    }
    EXPECT_TRUE (session.writes.empty()) << "a fresh instance agrees with its ports";

    const auto preset = switch_by_midi (session);
    std::string differing;
    EXPECT_TRUE (session.run_until ([&] {
        differing.clear();
        for (const auto& p : session.parameters())
        {
            if (follows_another (p))
                continue;
            if (std::fabs (session.port_value (p.symbol) - preset.at (p.symbol)) > 1e-3f * (p.maximum - p.minimum))
                differing += " " + p.label + " (port " + std::to_string (session.port_value (p.symbol)) + ", preset "
                             + std::to_string (preset.at (p.symbol)) + ")";
        }
        return differing.empty();
    })) << "the host's ports never took the preset's values:" << differing;
    // "Rate" follows the Lfo Rate knob a moment later (the plug-in tells the host from its message
    // thread): its port shows the Lfo Rate's choice, and the plug-in has reported it, before
    // nothing may move.
    const auto& rate = session.named ("Rate");
    const auto& lfoRate = session.named ("Lfo Rate");
    EXPECT_TRUE (session.run_until ([&] {
        const float port = session.port_value (rate.symbol);
        return nearest_point (rate, port)->label == nearest_point (lfoRate, session.port_value (lfoRate.symbol))->label
            && session.reported.count (rate.symbol) != 0 && std::fabs (session.reported[rate.symbol] - port) < 1e-3f;
    })) << "Rate never followed the Lfo Rate";
    const auto symbols = written_symbols (session);
    for (const char* label : { "Flux Chaos", "Gain", "Tube", "D/w Max" })
        EXPECT_NE (std::find (symbols.begin(), symbols.end(), session.named (label).symbol), symbols.end()) << label;

    // The ports now hold what the window wrote: nothing moves, nothing is written again.
    session.writes.clear();
    session.reported.clear();
    for (int i = 0; i < 40; ++i)
    {
        session.run();
        session.idle_window();
    }
    EXPECT_TRUE (session.writes.empty()) << session.writes.front().first << " written again";
    EXPECT_TRUE (session.reported.empty()) << session.reported.begin()->first << " moved by its own echo";

    // A port the host moves: the parameter follows, the window writes nothing back.
    const auto& gain = session.named ("Gain");
    session.set ({ { gain.symbol, 10.0f } });
    EXPECT_TRUE (session.run_until ([&] {
        return session.reported.count (gain.symbol) != 0 && std::fabs (session.reported[gain.symbol] - 10.0f) < 1e-3f;
    }));
    for (int i = 0; i < 20; ++i)
    {
        session.run();
        session.idle_window();
    }
    EXPECT_TRUE (session.writes.empty()) << session.writes.front().first << " written back to the host";

    // What the plug-in holds when the project is saved, every parameter read back through a state.
    ask_for_reports (session);
    auto expected = session.reported;
    EXPECT_NEAR (expected[gain.symbol], 10.0f, 1e-3f);
    EXPECT_NEAR (expected[session.named ("Flux Chaos").symbol], 86.5f, 1e-3f);
    session.run_until ([&] {
        for (const auto& p : session.parameters())
        {
            if (follows_another (p))
                continue;
            if (std::fabs (session.port_value (p.symbol) - expected.at (p.symbol)) > 1e-3f * (p.maximum - p.minimum))
                return false;
        }
        return true;
    });
    const auto project = session.save_state_text();
    ASSERT_FALSE (project.empty());
    session.close_window();

    Lv2Session reopened;
    ASSERT_TRUE (reopened.ready());
    ASSERT_TRUE (reopened.restore_state_text (project));
    for (const auto& p : reopened.parameters())
    {
        if (follows_another (p))
            continue;
        EXPECT_NEAR (reopened.port_value (p.symbol), expected.at (p.symbol), 1e-3f * (p.maximum - p.minimum))
            << p.label << ": the host's port not restored";
    }
    reopened.run();
    ask_for_reports (reopened);
    expect_reports (reopened, expected, "not restored");
}

// A SYNC preset stops its effects while the host's transport stands: the input passes as it came
// and the panel stops; while the transport rolls the effects play. The host tells its transport
// only when it starts, stops or jumps, not in every block: on the MIDI input, or on the transport
// input (a host that feeds the plug-in no MIDI, as on an audio track).
TEST (Lv2Transport, ASyncPresetPassesItsInputWhileTheHostStandsAndPlaysWhileItRolls)
{
    for (const bool onTransportInput : { false, true })
    {
        SCOPED_TRACE (onTransportInput ? "on the transport input" : "on the MIDI input");
        ostrel_test::ScopedTestHome home;
        arm_midi_switch (sync_preset);
        Lv2Session session;
        ASSERT_TRUE (session.ready());
        session.queue_position (0.0, 0, onTransportInput);
        switch_by_midi (session);
        const auto& sync = session.named ("Sync");
        ASSERT_EQ (session.reported.count (sync.symbol), 1u);
        ASSERT_NEAR (session.reported[sync.symbol], 1.0f, 1e-4f);

        session.noise_input = true;
        auto largest_change = [&session] (int blocks)
        {
            float change = 0.0f;
            for (int i = 0; i < blocks; ++i)
            {
                session.run();
                change = std::max (change, session.change());
            }
            return change;
        };
        largest_change (200); // the start-up fade and the preset's fades pass
        const float stopped = largest_change (100);
        session.queue_position (1.0, 0, onTransportInput);
        largest_change (20);
        const float rolling = largest_change (200);
        session.queue_position (0.0, 220 * (int64_t) Lv2Session::block, onTransportInput);
        largest_change (100); // the effects fade out
        const float stoppedAgain = largest_change (100);

        EXPECT_LT (stopped, 1e-4f) << "the host stands";
        EXPECT_GT (rolling, 1e-2f) << "the host rolls";
        EXPECT_LT (stoppedAgain, 1e-4f) << "the host stands again";
    }
}
namespace
{
bool xdotool (const std::string& arguments)
{
    return std::system (("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

double attribute (const std::string& element, const std::string& name)
{
    const auto at = element.find (" " + name + "=\"");
    return at == std::string::npos ? -1.0 : std::atof (element.c_str() + at + name.size() + 3);
}

// Where the built-in layout puts the knob of a node, as a fraction of the front panel (its grid
// cell's centre; the grid starts at the left margin), and the panel's width over its height.
bool knob_in_panel (const std::string& node, double& x, double& y, double& proportion)
{
    std::ifstream in (OSTREL_STRUCTURE_TEMPLATE_XML);
    const std::string xml ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const auto panelAt = xml.find ("<PANEL ");
    const auto nodeAt = xml.find ("<NODE generator=\"0\" name=\"" + node + "\"");
    if (panelAt == std::string::npos || nodeAt == std::string::npos)
        return false;
    const std::string panel = xml.substr (panelAt, xml.find ("/>", panelAt) - panelAt);
    const std::string knob = xml.substr (nodeAt, xml.find ("/>", nodeAt) - nodeAt);
    const auto cellAt = knob.find (" cell=\"");
    if (cellAt == std::string::npos)
        return false;
    int column = 0, row = 0;
    if (std::sscanf (knob.c_str() + cellAt + 7, "%d %d", &column, &row) != 2)
        return false;
    const double left = attribute (panel, "left_margin");
    const double columns = attribute (panel, "grid_columns"), rows = attribute (panel, "grid_rows");
    proportion = attribute (panel, "proportion");
    x = left + (column + 0.5) * (1.0 - left) / columns;
    y = (row + 0.5) / rows;
    return left >= 0.0 && columns > 0.0 && rows > 0.0 && proportion > 1.0;
}
} // namespace

// A user drags the Flux Chaos knob on the plug-in's panel with the real pointer: the host's port
// follows through the window's writes (that knob's port alone), and the project keeps the value.
TEST (Lv2PluginChangesDisplay, KnobDraggedOnThePanelReachesTheHostsPort)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    if (! xdotool ("version"))
        GTEST_SKIP() << "xdotool is missing";
    double kx = 0.0, ky = 0.0, proportion = 0.0;
    ASSERT_TRUE (knob_in_panel ("Flux:Flux", kx, ky, proportion));
    ostrel_test::ScopedTestHome home;
    Lv2Session session;
    ASSERT_TRUE (session.ready());
    ASSERT_TRUE (session.open_window());
    const auto& chaos = session.named ("Flux Chaos");
    for (int i = 0; i < 20; ++i)
    {
        session.run();
        session.idle_window();
    }
    const auto area = session.window_area();
    ASSERT_EQ (area.size(), 4u);
    const double W = area[2], P = W / proportion;
    const int x = area[0] + (int) std::lround (kx * W);
    const int y = area[1] + area[3] - (int) std::lround (P) + (int) std::lround (ky * P);
    auto move_to = [&] (int dy) { xdotool ("mousemove " + std::to_string (x) + " " + std::to_string (y - dy)); };
    auto pump = [&session] (int rounds)
    {
        for (int i = 0; i < rounds; ++i)
        {
            session.run();
            session.idle_window();
        }
    };
    auto chaos_written = [&] {
        for (const auto& w : session.writes)
            if (w.first == chaos.symbol)
                return true;
        return false;
    };

    // The panel takes the press once the engine's first element list has reached it: the press is
    // tried again until the drag writes the knob's port.
    ASSERT_TRUE (ostrel_test::wait_until ([&] {
        session.writes.clear();
        move_to (0);
        xdotool ("mousedown 1");
        for (int round = 0; round < 100 && ! chaos_written(); ++round)
        {
            move_to (4 + round % 2);
            pump (2);
        }
        if (chaos_written())
            return true;
        xdotool ("mouseup 1");
        pump (50);
        return false;
    }, ostrel_test::kSafetyLimit, std::chrono::milliseconds (0)))
        << "no press on the knob at (" << x << ", " << y << ") wrote its port";
    for (int d = 8; d <= 40; d += 4)
    {
        move_to (d);
        pump (2);
    }
    xdotool ("mouseup 1");
    pump (20);

    for (const auto& w : session.writes)
        EXPECT_EQ (w.first, chaos.symbol) << "the drag wrote another port";
    const float dragged = session.port_value (chaos.symbol);
    EXPECT_GT (dragged, chaos.fallback + 1.0f) << "dragging up raises Flux Chaos";
    ask_for_reports (session);
    EXPECT_NEAR (session.reported[chaos.symbol], dragged, 1e-3f * (chaos.maximum - chaos.minimum))
        << "the host's port and the knob disagree";

    const auto project = session.save_state_text();
    session.close_window();
    Lv2Session reopened;
    ASSERT_TRUE (reopened.ready());
    ASSERT_TRUE (reopened.restore_state_text (project));
    reopened.run();
    ask_for_reports (reopened);
    EXPECT_NEAR (reopened.reported[chaos.symbol], dragged, 1e-3f * (chaos.maximum - chaos.minimum));
    EXPECT_NEAR (reopened.port_value (chaos.symbol), dragged, 1e-3f * (chaos.maximum - chaos.minimum));
}
#endif
