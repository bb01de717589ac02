// Instantiates the LV2 bundle through lilv by its URI, with the features the plug-in requires,
// connects every port and runs blocks, as an LV2 host does.

#include "TestHome.h"
#include "realtime/AllocationCounter.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <map>
#include <string>
#include <vector>

namespace
{
// The host's side of the LV2 URID feature: gives each URI a number that stays the same for the
// table's life. The plug-in gets a pointer to it through the map feature, so it has to outlive the
// instance.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        // Numbers start at 1 because LV2 keeps 0 for "no URID". The first URI finds an empty map
        // and gets 1, the next new one gets 2; emplace leaves a known URI's entry alone, so asking
        // again returns its first number.
        auto [it, added] = self.ids.emplace (uri, (LV2_URID) self.ids.size() + 1);
        return it->second;
    }
};

// max_block is both the limit told to the plug-in and the size of every audio buffer, so no run
// may be longer. atom_capacity is in bytes and includes the atom's own header.
constexpr uint32_t max_block = 1024;
constexpr size_t atom_capacity = 8192;
} // namespace

TEST (Lv2Host, InstantiatesByUriAndRuns)
{
    ostrel_test::ScopedTestHome home;
    ::setenv ("LV2_PATH", OSTREL_LV2_BUNDLE_PARENT, 1);

    // lilv reads LV2_PATH while loading, so the variable is set before this.
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, OSTREL_LV2_URI);
    // The plug-in belongs to the world and is not freed on its own.
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    ASSERT_NE (plugin, nullptr) << "no plug-in <" << OSTREL_LV2_URI << "> under " << OSTREL_LV2_BUNDLE_PARENT;

    UridMap urids;
    LV2_URID_Map map { &urids, &UridMap::map };
    const int32_t maxBlock = max_block, minBlock = 1;
    const float rate = 48000.0f;
    // The options hold pointers to maxBlock, minBlock and rate, not their values, so these locals
    // must live as long as the instance may read them. The all-zero entry ends the list.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&urids, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          UridMap::map (&urids, LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&urids, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t),
          UridMap::map (&urids, LV2_ATOM__Int), &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&urids, "http://lv2plug.in/ns/ext/parameters#sampleRate"),
          sizeof (float), UridMap::map (&urids, LV2_ATOM__Float), &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, (void*) options };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // LV2 finds the end of the feature list by its null entry.
    const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvInstance* instance = lilv_plugin_instantiate (plugin, rate, features);
    ASSERT_NE (instance, nullptr);

    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

    const uint32_t ports = lilv_plugin_get_num_ports (plugin);
    // These vectors are indexed by port number and get their full size here. The plug-in keeps the
    // addresses handed to it below, so none of the connected storage may be resized afterwards.
    std::vector<std::vector<float>> audio (ports);
    std::vector<float> controls (ports, 0.0f);
    std::vector<std::vector<uint64_t>> atoms (ports); // 8-byte aligned storage
    std::vector<uint32_t> audioInputs, audioOutputs, atomInputs, atomOutputs;
    std::vector<float> minimum (ports), maximum (ports), defaults (ports);
    // lilv writes NaN where a port states no value.
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());

    for (uint32_t p = 0; p < ports; ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
        const bool input = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            // Sized for the longest block, so that shorter runs use only the front of the buffer.
            audio[p].assign (max_block, 0.0f);
            lilv_instance_connect_port (instance, p, audio[p].data());
            (input ? audioInputs : audioOutputs).push_back (p);
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            // A port without a default starts at 0, as NaN must not reach the plug-in.
            controls[p] = std::isnan (defaults[p]) ? 0.0f : defaults[p];
            lilv_instance_connect_port (instance, p, &controls[p]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            atoms[p].assign (atom_capacity / sizeof (uint64_t), 0);
            lilv_instance_connect_port (instance, p, atoms[p].data());
            (input ? atomInputs : atomOutputs).push_back (p);
        }
        else
        {
            // LV2 expects a host to connect every port before running, so a port of any other type
            // is given null.
            lilv_instance_connect_port (instance, p, nullptr);
        }
    }
    EXPECT_EQ (audioInputs.size(), 2u);
    EXPECT_EQ (audioOutputs.size(), 2u);
    EXPECT_FALSE (atomInputs.empty()) << "the plug-in takes MIDI";

    // Both types are mapped ahead of the loop because a map lookup builds a std::string and may
    // add an entry, which could show up as an allocation in the counted blocks.
    const LV2_URID sequenceType = UridMap::map (&urids, LV2_ATOM__Sequence);
    const LV2_URID chunkType = UridMap::map (&urids, LV2_ATOM__Chunk);

    lilv_instance_activate (instance);
    uint32_t seed = 99;
    // The last 100 blocks, past the start (the first blocks build fades and captures, and the chain's
    // first periodic preparation comes after 500 evaluations), have their allocations counted: the
    // plug-in and its wrapper make none on the audio thread.
    constexpr int counted_from = 200;
    // Blocks 0 to 199 warm up and 200 to 299 are counted. Counting also covers this loop's own
    // code, so nothing in the body may allocate.
    for (int block = 0; block < counted_from + 100; ++block)
    {
        if (block == counted_from)
            ostrel_test::start_counting_allocations();
        // Warm-up lengths vary to exercise changing block sizes: block 0 runs 1024 samples, block
        // 1 runs 101, block 199 runs 299. Counted blocks stay at 256. All lie within the announced
        // range of 1 to 1024.
        const uint32_t length = block >= counted_from ? 256 : block % 3 == 0 ? max_block : 100 + (uint32_t) block;
        for (auto p : audioInputs)
            for (uint32_t i = 0; i < length; ++i)
            {
                // The seed wraps modulo 2^32, which unsigned arithmetic allows. Its top 24 bits
                // fit a float exactly: 2^23 gives 0.5 and so sample 0.0, and the range is -1 up to
                // but not including 1. One seed runs on through both inputs, so the channels
                // differ.
                seed = seed * 1664525u + 1013904223u;
                audio[p][i] = (float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f;
            }
        // An empty input sequence, and an output sequence announcing its capacity.
        for (auto p : atomInputs)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atoms[p].data());
            // An atom's size leaves out its header, so a sequence with only its body struct holds
            // no events.
            seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
            seq->atom.type = sequenceType;
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
        for (auto p : atomOutputs)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atoms[p].data());
            // 8192 bytes less the 8-byte atom header leave 8184. It is set again before each run
            // because the plug-in replaces size and type with those of the sequence it wrote.
            seq->atom.size = atom_capacity - sizeof (LV2_Atom);
            seq->atom.type = chunkType;
        }
        lilv_instance_run (instance, length);
        // Only the samples of this run are checked; the rest of the buffer may be left from a
        // longer block.
        for (auto p : audioOutputs)
            for (uint32_t i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (audio[p][i])) << "port " << p << " block " << block;
    }
    // Counting stops before deactivation and freeing, which are not audio-thread work.
    EXPECT_EQ (ostrel_test::stop_counting_allocations(), 0) << "allocations in 100 steady blocks";
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);

    // The nodes and the instance go before the world they were made from.
    for (auto* node : { audioClass, controlClass, atomClass, inputClass, uri })
        lilv_node_free (node);
    lilv_world_free (world);
}

#if OSTREL_HOST_PARAM_CHECKS
namespace
{
// The generated plug-in TTL files of the bundle (every .ttl but the manifest).
std::vector<std::filesystem::path> plugin_ttl_files()
{
    std::vector<std::filesystem::path> files;
    // Looks one level deep: bundles directly under the parent folder, then files directly in each
    // bundle. The order is whatever the file system gives.
    for (const auto& bundle : std::filesystem::directory_iterator (OSTREL_LV2_BUNDLE_PARENT))
    {
        if (bundle.path().extension() != ".lv2")
            continue;
        for (const auto& file : std::filesystem::directory_iterator (bundle.path()))
            if (file.path().extension() == ".ttl" && file.path().filename() != "manifest.ttl")
                files.push_back (file.path());
    }
    return files;
}

// Accepts "p" followed by one or more digits: "p0" and "p16" pass, while "p", "p1a" and "gain" do
// not.
bool is_host_parameter_name (const std::string& name)
{
    if (name.size() < 2 || name[0] != 'p')
        return false;
    for (size_t i = 1; i < name.size(); ++i)
        if (! std::isdigit ((unsigned char) name[i]))
            return false;
    return true;
}
} // namespace

// Every published parameter is one control input port of its own after JUCE's ports, named by its
// identifier; no parameter is left as a patch property (a host would show it twice).
TEST (Lv2Host, TtlGivesEveryParameterOneControlPortOfItsOwn)
{
    for (const auto& path : plugin_ttl_files())
    {
        // Searches the text itself, line by line, so a failure can show the offending line.
        std::ifstream in (path);
        for (std::string line; std::getline (in, line);)
        {
            EXPECT_EQ (line.find ("a lv2:Parameter"), std::string::npos) << path << ": " << line;
            EXPECT_EQ (line.find ("patch:writable"), std::string::npos) << path << ": " << line;
        }
    }

    ::setenv ("LV2_PATH", OSTREL_LV2_BUNDLE_PARENT, 1);
    // This test reads only the bundle's data and never instantiates the plug-in.
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, OSTREL_LV2_URI);
    LilvNode* writableKey = lilv_new_uri (world, "http://lv2plug.in/ns/ext/patch#writable");
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* designationKey = lilv_new_uri (world, LV2_CORE__designation);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    ASSERT_NE (plugin, nullptr);

    LilvNodes* writable = lilv_plugin_get_value (plugin, writableKey);
    // lilv may answer "no values" with null or with an empty collection, so both count as none.
    EXPECT_TRUE (writable == nullptr || lilv_nodes_size (writable) == 0);
    lilv_nodes_free (writable);

    std::vector<uint32_t> indices;
    std::set<std::string> symbols, names;
    // Ends as the index of the last port that is not a parameter, wherever it stands; the order
    // check at the end relies on this.
    uint32_t lastOther = 0;
    for (uint32_t p = 0; p < lilv_plugin_get_num_ports (plugin); ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
        LilvNodes* designations = lilv_port_get_value (plugin, port, designationKey);
        // A designation gives a port a fixed meaning to the host, so a control input that has one
        // counts among the plug-in's other ports.
        const bool parameter = lilv_port_is_a (plugin, port, controlClass) && lilv_port_is_a (plugin, port, inputClass)
                            && (designations == nullptr || lilv_nodes_size (designations) == 0);
        lilv_nodes_free (designations);
        if (! parameter)
        {
            lastOther = p;
            continue;
        }
        indices.push_back (p);
        // The symbol belongs to the port and must not be freed, while the name fetched below is a
        // new node that must be.
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        EXPECT_TRUE (is_host_parameter_name (symbol)) << symbol;
        symbols.insert (symbol);
        LilvNode* name = lilv_port_get_name (plugin, port);
        ASSERT_NE (name, nullptr) << symbol;
        EXPECT_FALSE (std::string (lilv_node_as_string (name)).empty()) << symbol;
        names.insert (lilv_node_as_string (name));
        lilv_node_free (name);
    }
    ASSERT_EQ (indices.size(), 17u) << "parameter ports under " << OSTREL_LV2_BUNDLE_PARENT;
    // Sets drop repeats: 17 ports of which two share a symbol would leave 16 entries.
    EXPECT_EQ (symbols.size(), indices.size()) << "a port symbol is used twice";
    EXPECT_EQ (names.size(), indices.size()) << "a port name is used twice";
    // Checks for one unbroken run at the end. If the last other port is 6, the parameters must be
    // 7, 8, 9 and so on. A stray port at 10 would raise lastOther to at least 10, and the first
    // parameter at 7 would already fail.
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ (indices[i], lastOther + 1 + i) << "the parameter ports follow the plug-in's own ports, in order";

    for (auto* node : { writableKey, controlClass, inputClass, designationKey, uri })
        lilv_node_free (node);
    lilv_world_free (world);
}
// What a host shows and sorts by: the plug-in's effect class, a choice's numbers as integers, and
// the unit of a port whose texts are its value with a unit (Flux Chaos "25.0 %"); a port whose
// texts are no such number (Low Pass runs 20 Hz to 10 kHz along a curve over 0..100) gets none.
TEST (Lv2Host, TtlGivesTheClassIntegerChoicesAndUnits)
{
    ::setenv ("LV2_PATH", (std::string (OSTREL_LV2_BUNDLE_PARENT) + ":/usr/lib/lv2").c_str(), 1);
    // Unlike the tests above, this one also has the system's LV2 folder on its path, because lilv
    // learns the standard plug-in classes and units from the bundles there.
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, OSTREL_LV2_URI);
    LilvNode* unitKey = lilv_new_uri (world, "http://lv2plug.in/ns/extensions/units#unit");
    LilvNode* renderKey = lilv_new_uri (world, "http://lv2plug.in/ns/extensions/units#render");
    LilvNode* symbolKey = lilv_new_uri (world, "http://lv2plug.in/ns/extensions/units#symbol");
    LilvNode* integerProperty = lilv_new_uri (world, LV2_CORE__integer);
    LilvNode* enumeration = lilv_new_uri (world, LV2_CORE__enumeration);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    ASSERT_NE (plugin, nullptr);

    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin))),
                  LV2_CORE__ModulatorPlugin);

    std::map<std::string, std::pair<std::string, std::string>> units; // by port name: symbol, render
    int integers = 0;
    for (uint32_t p = 0; p < lilv_plugin_get_num_ports (plugin); ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
        LilvNode* name = lilv_port_get_name (plugin, port);
        // Copied into a string because the node is freed on the next line.
        const std::string label = name != nullptr ? lilv_node_as_string (name) : "";
        lilv_node_free (name);
        if (lilv_port_has_property (plugin, port, enumeration))
        {
            SCOPED_TRACE (label);
            EXPECT_TRUE (lilv_port_has_property (plugin, port, integerProperty));
            LilvNode* fallback = nullptr;
            LilvNode* minimum = nullptr;
            LilvNode* maximum = nullptr;
            // lilv creates new nodes for the values the port states, and the loop below frees
            // them. A value still null means the TTL lacks it.
            lilv_port_get_range (plugin, port, &fallback, &minimum, &maximum);
            for (auto* node : { fallback, minimum, maximum })
            {
                ASSERT_NE (node, nullptr);
                // The node's type follows how the number is written: 3 is an integer, 3.0 is not.
                EXPECT_TRUE (lilv_node_is_int (node)) << lilv_node_as_string (node);
                lilv_node_free (node);
            }
            if (LilvScalePoints* points = lilv_port_get_scale_points (plugin, port))
            {
                // The values belong to the points collection and go with it in one free.
                LILV_FOREACH (scale_points, j, points)
                    EXPECT_TRUE (lilv_node_is_int (lilv_scale_point_get_value (lilv_scale_points_get (points, j))));
                lilv_scale_points_free (points);
            }
            // Counts ports marked as enumerations, whether or not their integer checks passed.
            ++integers;
        }
        // A port without a unit gives null here and gets no entry in the map, which the last two
        // checks rely on.
        if (LilvNodes* found = lilv_port_get_value (plugin, port, unitKey))
        {
            const LilvNode* unit = lilv_nodes_get_first (found);
            // The null object is the part lilv looks up: the symbol of this unit. The unit node
            // belongs to the found collection, so that is freed only after both lookups.
            LilvNode* symbol = lilv_world_get (world, unit, symbolKey, nullptr);
            LilvNode* render = lilv_world_get (world, unit, renderKey, nullptr);
            units[label] = { symbol != nullptr ? lilv_node_as_string (symbol) : "",
                             render != nullptr ? lilv_node_as_string (render) : "" };
            lilv_node_free (symbol);
            lilv_node_free (render);
            lilv_nodes_free (found);
        }
    }
    EXPECT_EQ (integers, 9);
    for (const char* label : { "Flux Chaos", "Range", "Lfo", "Tube", "Gain", "D/w Max" })
    {
        // Checked before the map is indexed, because units[label] would insert an empty entry for
        // a missing port.
        ASSERT_EQ (units.count (label), 1u) << label;
        EXPECT_EQ (units[label].first, "%") << label;
        // The render text is a printf format, in which %% prints one percent sign: 25 shows as
        // "25.0 %".
        EXPECT_EQ (units[label].second, "%.1f %%") << label;
    }
    EXPECT_EQ (units.count ("Low Pass"), 0u);
    EXPECT_EQ (units.count ("Flux Stereo"), 0u);

    for (auto* node : { unitKey, renderKey, symbolKey, integerProperty, enumeration, uri })
        lilv_node_free (node);
    lilv_world_free (world);
}
#endif
