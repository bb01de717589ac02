// The built-in structure template as the chain builds it: its stored form, the slots, the master
// structure with its names, labels, kinds and host indices, the preset indices and the panel.

#include "TemplateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

using template_test::RootChain;

namespace
{
// The master structure of the template: per node its level, generator index, name, final label,
// shows-as kind, label code and host parameter index. Host indices 15 and 28 are published once
// each (on the Low Pass and Gain knobs); the curve nodes that would repeat them carry none.
struct MasterRow
{
    // Compared with ID_LV and ID_SG of the node. Generators count from 0 again on each level.
    int level, generator;
    const char* name;
    // The label may be empty. It is compared in full, with its leading signs and its
    // colon-separated parts.
    const char* label;
    // Kind 5 marks the nodes that are no panel knobs; a later test demands one straight ramp of
    // every other kind. The code is compared with SG_UNIT, and a host of -1 means that the node
    // has no host parameter.
    int showsAs, code, host;
};

// Rows stand in the order of the chain's SG_LIST, by level and then by generator, because the test
// pairs row i with node i. A node added to the template needs its row at the same position, and
// the count of 43 in the test must follow.
const MasterRow kMasters[] = {
    { 0, 0, "SYNC:Volume", "SYNC::Enable to stop FX when host is not playing.", 3, 11, 32 },
    { 1, 0, "Level:Volume", "", 5, 14, -1 },
    { 1, 1, "Morph:Level:Volume", "", 5, 7, -1 },
    { 2, 0, "Math:Bit/Samplerate", "*WaveShaper::Math WaveShaper", 3, 17, 14 },
    { 3, 0, "Gain:Marquil Compex", "+Gain:Marquil Compex", 5, 58, -1 },
    { 4, 0, "Gain:Marquil Compex", "+Gain::Sets general Gain (-48dB / 48dB)", 1, 10105, 28 },
    { 5, 0, "On:Filter", "Low Cut:FLUXARC6::Removes low frequencies", 3, 11, 23 },
    { 6, 0, "Gain:Marquil Disto Simple", "Gain:Marquil Disto Simple", 5, 7, -1 },
    { 7, 0, "Gain:Marquil Disto Simple", "+Tube:Marquil Disto Simple:FLUXARC4::Sets distortion gain", 0, 7, 24 },
    { 8, 0, "Cutoff:Marquil Moog LPF", "LP::Sets low Pass Filter Frequency.", 5, 7, -1 },
    { 9, 0, "Cutoff:Marquil Moog LPF", "LP::Sets low Pass Filter Frequency.", 5, 7, -1 },
    { 9, 1, "Thru:Cutoff:Marquil Moog LPF", "LP::Sets low Pass Filter Frequency.", 5, 7, -1 },
    { 10, 0, "Cutoff:Marquil Moog LPF", "+Low;Pass:FLUXARC5:HASFOL::Sets low Pass Filter Frequency", 0, 59, 15 },
    { 11, 0, "Thru:Cutoff:Marquil Moog LPF", "", 5, 7, -1 },
    { 11, 1, "Morph:Thru:Cutoff:Marquil Moog LPF", "+LFO::Flux LFO to LP", 0, 7, 16 },
    { 12, 0, "Thru:Cutoff:Marquil Moog LPF", "", 5, 7, -1 },
    { 13, 0, "Flux:Flux", "+Flux Chaos:FLUXARC3::Sets the Flux feed", 0, 7, 2 },
    { 14, 0, "L/R:Flux", "+Flux Stereo:FLUXARC8::Sets Flux Stereo separation", 1, 10, 6 },
    { 15, 0, "Pitch:Flux", "Pitch:Flux", 5, 49, -1 },
    { 16, 0, "Note:Flux", "*Flux Center Note:FLUXARC2::Sets Flux Root Note", 0, 3, 3 },
    { 17, 0, "Scale:Flux", "*Scale Snap:FLUXARC9::Sets the Flux scale", 0, 50, 10 },
    { 18, 0, "Pitch:Ring/Amp Mod", "", 5, 49, -1 },
    { 18, 1, "Morph:Pitch:Ring/Amp Mod", "Range:Ring/Amp Mod", 0, 7, 5 },
    { 19, 0, "Dry/Wet:Volume", "DRY/WET:Volume", 5, 12, -1 },
    { 19, 1, "Morph:Dry/Wet:Volume", "", 5, 7, -1 },
    { 20, 0, "Dry/Wet:Volume", "DRY/WET:Volume", 5, 12, -1 },
    { 21, 0, "Dry/Wet:Volume", "DRY/WET:Volume", 5, 12, -1 },
    { 21, 1, "Mult:Dry/Wet:Volume", "DRY/WET:Volume", 5, 7, -1 },
    { 22, 0, "Mult:Dry/Wet:Volume", "+D/W Max::Sets the maximum of Dry/Wet", 0, 7, 29 },
    { 23, 0, "Dry/Wet:Volume", "DRY/WET:Volume", 5, 12, -1 },
    { 23, 1, "Max:Dry/Wet:Volume", "", 5, 7, -1 },
    { 24, 0, "Max:Dry/Wet:Volume", "Full Signal:FLUXARC7::Sets Dry /Wet to max", 2, 11, 27 },
    { 25, 0, "Dry/Wet:Volume", "DRY/WET:Volume", 5, 12, -1 },
    { 25, 1, "Slide Up:Dry/Wet:Volume", "", 0, 0, -1 },
    { 25, 2, "Slide Down:Dry/Wet:Volume", "", 0, 0, -1 },
    { 26, 0, "Dry/Wet:Volume", "DRY/WET:FLUXARC0:READAHEAD::Dry/Wet Sequencer", 5, 12, -1 },
    { 26, 1, "LFO Rate:Dry/Wet:Volume", "DRY/WET:FLUXARC0:READAHEAD::Dry/Wet Sequencer", 5, 1, -1 },
    { 26, 2, "Morph:Dry/Wet:Volume", "", 0, 7, -1 },
    { 27, 0, "Flux", "FLUX RESONATOR:FLUXARC1:ANSNAP::Flux Resonator Sequencer", 5, 7, -1 },
    { 27, 1, "LFO Rate:Cutoff:Filter", "+Rate:Morph:ColorMe::Sets morph shape timing.", 5, 1, 1 },
    { 27, 2, "Morph:Flux Note", "", 0, 7, -1 },
    { 28, 0, "Rate", "*LFO Rate::Sets both Sequencer Rate.", 0, 1, 12 },
    { 29, 0, "WET ONLY", "WET;ONLY::Keep wet signal only", 3, 11, 31 },
};

// Level colour and name of levels 0..29.
struct LevelRow
{
    int colour;
    const char* name;
};

// The position in the table is the level. A level's name is that of its generator 0 in kMasters,
// except on level 27, where the node is called "Flux" and the level "Cutoff:Filter". So neither
// table can be derived from the other.
const LevelRow kLevels[30] = {
    { 14, "SYNC:Volume" },          { 12, "Level:Volume" },
    { 0, "Math:Bit/Samplerate" },   { 7, "Gain:Marquil Compex" },
    { 7, "Gain:Marquil Compex" },   { 11, "On:Filter" },
    { 6, "Gain:Marquil Disto Simple" }, { 6, "Gain:Marquil Disto Simple" },
    { 8, "Cutoff:Marquil Moog LPF" }, { 8, "Cutoff:Marquil Moog LPF" },
    { 8, "Cutoff:Marquil Moog LPF" }, { 15, "Thru:Cutoff:Marquil Moog LPF" },
    { 15, "Thru:Cutoff:Marquil Moog LPF" }, { 5, "Flux:Flux" },
    { 4, "L/R:Flux" },              { 3, "Pitch:Flux" },
    { 2, "Note:Flux" },             { 1, "Scale:Flux" },
    { 21, "Pitch:Ring/Amp Mod" },   { 21, "Dry/Wet:Volume" },
    { 21, "Dry/Wet:Volume" },       { 21, "Dry/Wet:Volume" },
    { 10, "Mult:Dry/Wet:Volume" },  { 21, "Dry/Wet:Volume" },
    { 13, "Max:Dry/Wet:Volume" },   { 21, "Dry/Wet:Volume" },
    { 21, "Dry/Wet:Volume" },       { 9, "Cutoff:Filter" },
    { 21, "Rate" },                 { 21, "WET ONLY" },
};
} // namespace

// Takes the stored text apart by hand, from pieces to Base64 to bytes to XML, without the chain's
// own decoder. Only the last part uses that decoder, to look at the document's elements and
// attributes.
TEST (TemplateContent, StoredFormIsPaddedBase64OfBinaryXml)
{
    ASSERT_GT (HEXFILETOLOAD_HASH_COUNT, 0);
    // Stops before the last piece, which holds the remainder and may be shorter. 512 characters
    // are 128 groups of four, so a full piece ends on a group boundary and stands for 384 bytes.
    for (int i = 0; i + 1 < HEXFILETOLOAD_HASH_COUNT; ++i)
        EXPECT_EQ (std::strlen (HEXFILETOLOAD_HASH[i]), 512u) << "piece " << i;
    const std::string text = template_test::joined_pieces();
    // Padded Base64 comes in groups of four characters, so any other length means that the text
    // was cut.
    EXPECT_EQ (text.size() % 4, 0u);
    EXPECT_EQ (text.find_first_not_of ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="), std::string::npos);

    const juce::MemoryBlock bytes = template_test::decoded_bytes (text);
    // Nine bytes are the frame alone: four of magic, four of length and the closing NUL. The
    // strict comparison ensures that some text is left and that the header bytes read below exist.
    ASSERT_GT (bytes.getSize(), 9u);
    const auto* b = static_cast<const uint8_t*> (bytes.getData());
    EXPECT_EQ (std::memcmp (b, "VC2!", 4), 0);
    // Put together byte by byte, lowest first, so the result doesn't depend on the byte order of
    // the machine. Bytes 10 02 00 00 in hex would give 0x210, or 528.
    const uint32_t length = (uint32_t) b[4] | ((uint32_t) b[5] << 8) | ((uint32_t) b[6] << 16) | ((uint32_t) b[7] << 24);
    EXPECT_EQ ((size_t) length, bytes.getSize() - 9); // magic, length, the text, a NUL
    EXPECT_EQ (b[bytes.getSize() - 1], 0);
    const std::string xml (reinterpret_cast<const char*> (b) + 8, length);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // test for a prefix.
    EXPECT_EQ (xml.rfind ("<?xml", 0), 0u);
    EXPECT_EQ (xml.find ('\n'), std::string::npos); // one line

    // The document uses the short key form throughout.
    auto document = Engine_FX_Chain::decode_structure_template (HEXFILETOLOAD_HASH, HEXFILETOLOAD_HASH_COUNT);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("KLFX"));
    const juce::XmlElement* all = document->getFirstChildElement();
    ASSERT_NE (all, nullptr);
    EXPECT_EQ (all->getChildByName ("PGUI")->getStringAttribute ("SHO"), "1");
    const juce::XmlElement* first = all->getChildByName ("SGC")->getChildByName ("SGCHAIN")->getChildByName ("Structure")->getChildByName ("SG0");
    ASSERT_NE (first, nullptr);
    // "E" is the short key for a node's name: the small document in the decode test sets it to
    // "Knob" and reads that back as SG_NAME. The long key must be absent.
    EXPECT_TRUE (first->hasAttribute ("E"));
    EXPECT_FALSE (first->hasAttribute ("SG_NAME"));
}

TEST (TemplateContent, BuildsSevenSlotsOfTheChainTypesInOrder)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    // The position in this array is the slot number that other tests pass to slot() and
    // slot_param(). Reordering the template's slots moves all those numbers as well.
    const int types[] = { 11, 8, 76, 69, 1, 61, 6 };
    // Ends the test on a wrong count, so that the loop below can index seven children.
    ASSERT_EQ (c.root->CHILD_LIST->size(), 7u);
    for (size_t i = 0; i < 7; ++i)
    {
        const Engine_FX_Chain* child = (*c.root->CHILD_LIST)[i];
        ASSERT_NE (child, nullptr);
        ASSERT_NE (child->FX, nullptr);
        EXPECT_EQ (child->FX->unit_type, types[i]) << "slot " << i;
        // Slots carry level -1, which sets them apart from the master nodes, whose levels start at
        // 0.
        EXPECT_EQ (child->level, -1);
        // The slot's number is kept twice, in the child chain and in its effect, and both must
        // equal its position in the list.
        EXPECT_EQ (child->effect_index, (int) i);
        EXPECT_EQ (child->FX->fx_id, (int) i);
        EXPECT_EQ (child->FX->level_id, -1);
        EXPECT_EQ ((int) child->FX->sg_list->size(), FX_PARAM_COUNT[types[i]]);
        // The nesting is one level deep: a slot has no children of its own.
        EXPECT_TRUE (child->CHILD_LIST->empty());
    }
}

TEST (TemplateContent, MasterStructureHasTheNamesLabelsKindsAndHostIndicesOfTheOutline)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    const size_t n = sizeof (kMasters) / sizeof (kMasters[0]);
    // Pins the size of the table as well. If only the next check existed, a row and a node lost
    // together would go unnoticed.
    ASSERT_EQ (n, 43u);
    ASSERT_EQ (c.root->SG_LIST->size(), n);
    for (size_t i = 0; i < n; ++i)
    {
        const MasterRow& row = kMasters[i];
        const SG_DATA& d = *(*c.root->SG_LIST)[i]->data;
        // Names the node in each failure message of this round, since the checks themselves show
        // only the differing values.
        SCOPED_TRACE (testing::Message() << "level " << row.level << " generator " << row.generator);
        EXPECT_EQ (d.ID_RK, 0);
        EXPECT_EQ (d.ID_LV, row.level);
        EXPECT_EQ (d.ID_FX, 0);
        EXPECT_EQ (d.ID_SG, row.generator);
        EXPECT_STREQ (d.SG_NAME, row.name);
        EXPECT_STREQ (d.SG_FINAL_LABEL, row.label);
        EXPECT_EQ (d.SG_GUI_SHOWS_AS, row.showsAs);
        EXPECT_EQ (d.SG_UNIT, row.code);
        EXPECT_EQ (d.SG_VPG[KALB_VPG_VST], row.host);
        // Each of the 43 nodes is tied to the master without being one itself.
        EXPECT_TRUE (d.SG_IS_CONNECTED_TO_MASTER);
        EXPECT_FALSE (d.SG_IS_MASTER);
    }
}

TEST (TemplateContent, HostIndicesAreUnique)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    // A multiset keeps repeated indices. In a plain set a doubled index would collapse into one
    // and the count below could never exceed 1.
    std::multiset<int> seen;
    for (const SG* s : *c.root->SG_LIST)
        if (s->data->SG_VPG[KALB_VPG_VST] != -1)
            seen.insert (s->data->SG_VPG[KALB_VPG_VST]);
    for (int index : seen)
        EXPECT_EQ (seen.count (index), 1u) << "host index " << index;
    // 17 rows of kMasters carry a host index other than -1. The total catches an index that was
    // lost, which the check for duplicates cannot see.
    EXPECT_EQ (seen.size(), 17u);
}

// Ties the template to the keys in the factory presets. PR4 addresses preset index 3, so
// renumbering a node would make existing presets set a different one.
TEST (TemplateContent, PresetIndicesAreThoseTheFactoryPresetsAddress)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    // The factory presets hold PR4, PR8, PR9, PR11..PR17, PR24, PR25, PR28..PR30, PR32 and PR33;
    // PR<k> belongs to preset index k - 1.
    const std::set<int> expected = { 3, 7, 8, 10, 11, 12, 13, 14, 15, 16, 23, 24, 27, 28, 29, 31, 32 };
    std::multiset<int> seen;
    for (const SG* s : *c.root->SG_LIST)
    {
        const int preset = s->data->SG_VPG[KALB_VPG_PRESET];
        // Nodes without a preset index take no part in presets and are passed over.
        if (preset == -1)
            continue;
        seen.insert (preset);
        // A preset-able master is a knob the user sets or a sequencer the user draws.
        const bool knob = s->data->CONNECTED_TO_PARENT_SG == -1;
        EXPECT_TRUE (knob) << s->data->SG_NAME;
        // A node with a preset index must also have a host index or be in mode 1. One with neither
        // fails.
        EXPECT_TRUE (s->data->SG_VPG[KALB_VPG_VST] != -1 || s->data->SG_MODE == 1) << s->data->SG_NAME;
    }
    EXPECT_EQ (std::set<int> (seen.begin(), seen.end()), expected);
    // Needed next to the set comparison, which drops repeats: an index used twice would pass
    // there, but makes 18 entries here against 17 expected.
    EXPECT_EQ (seen.size(), expected.size()); // none twice
}

TEST (TemplateContent, PanelSettingsAndLevelTables)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    const Engine_FX_Chain& r = *c.root;
    // A small tolerance is used because the value is a decimal fraction that has no exact float
    // form.
    EXPECT_NEAR (r.panel_proportion, 2.7253f, 1e-6f);
    EXPECT_TRUE (r.proportion_lock);
    EXPECT_FALSE (r.opengl_flag);
    EXPECT_EQ (r.edited_element, 20);
    EXPECT_EQ (r.master_show_mode, 2);
    EXPECT_NEAR (r.screen_division, 0.79135f, 1e-6f);
    EXPECT_NEAR (r.screen_division_follow, 0.75f, 1e-6f);
    EXPECT_STREQ (r.device_name, "VEXO Ostrel 15");
    // The 30 levels in use, 0 to 29, are the ones kLevels lists.
    for (int j = 0; j < 30; ++j)
    {
        EXPECT_EQ (r.level_colour[j], kLevels[j].colour) << "level " << j;
        EXPECT_STREQ (r.level_name[j], kLevels[j].name) << "level " << j;
        EXPECT_EQ (r.level_size[j], 13.0f);
        EXPECT_TRUE (r.level_shown[j]);
    }
    // Levels beyond the template's 30 must hold colour 21 and an empty name. Some of the used
    // levels have colour 21 too, so the colour alone doesn't show whether a level is in use.
    for (int j = 30; j < Engine_FX_Chain::kLevels; ++j)
    {
        EXPECT_EQ (r.level_colour[j], 21);
        EXPECT_EQ (r.level_name[j][0], '\0');
    }
}

// Builds each slot a second time from a bare element that carries little more than type and index,
// and compares the two parameter by parameter. The template may change a parameter's values, but
// not its definition.
TEST (TemplateContent, SlotElementsKeepTheSlotsOwnParameterDefinitions)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    for (size_t i = 0; i < c.root->CHILD_LIST->size(); ++i)
    {
        Engine_FX& slot = c.slot (i);
        // A slot of the same type built without template element.
        auto element = std::make_unique<juce::XmlElement> ("FX");
        // The type selects which parameters the constructor makes, so it must be that of the
        // template's slot for the comparison to mean anything.
        element->setAttribute ("D", slot.unit_type);
        element->setAttribute ("B", -1);
        element->setAttribute ("C", (int) i);
        Engine_FX own (element.get(), 44100.0, 0, true, template_test::curves());
        // The count comes from the freshly built slot and also indexes the template's list. That
        // fits because both have the same type, and the slot test above ties the list size to the
        // type's parameter count.
        for (int k = 0; k < own.param_count; ++k)
        {
            const SG_DATA& t = c.slot_param (i, k);
            const SG_DATA& o = *(*own.sg_list)[(size_t) k]->data;
            SCOPED_TRACE (testing::Message() << "slot " << i << " parameter " << k);
            // The parameter part of the name is the slot's; the unit part is the template's.
            const std::string tn = t.SG_NAME, on = o.SG_NAME;
            // Compares what precedes the first colon, so "Cutoff:Filter" gives "Cutoff". If a name
            // has no colon, find returns npos and substr yields the whole name.
            EXPECT_EQ (tn.substr (0, tn.find (':')), on.substr (0, on.find (':')));
            EXPECT_EQ (t.SG_UNIT, o.SG_UNIT);
            EXPECT_EQ (t.SG_MODE, o.SG_MODE);
            EXPECT_EQ (t.SG_GUI_SHOWS_AS, o.SG_GUI_SHOWS_AS);
            EXPECT_EQ (t.ID_LV, -1);
            EXPECT_EQ (t.ID_FX, (int) i);
            // A parameter's ID_SG is its position in the slot, so the list must not be reordered.
            EXPECT_EQ (t.ID_SG, k);
            EXPECT_NEAR (t.SG_GUI_X, o.SG_GUI_X, 1e-5f);
            EXPECT_NEAR (t.SG_GUI_W, o.SG_GUI_W, 1e-5f);
            EXPECT_EQ (t.SG_IS_FX_ON_SWITCH, o.SG_IS_FX_ON_SWITCH);
        }
    }
}

// Pins the slot values the sound depends on. Most are ends of a range or neutral settings that
// look arbitrary in the template, so each row gives its reason, and that reason is printed if the
// check fails.
TEST (TemplateContent, SlotValuesMakeEveryUnitHeard)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    struct Case
    {
        // The slot number is a position in the template's order of types 11, 8, 76, 69, 1, 61, 6,
        // so slot 1 is the unit of type 8. Slot 5 has no row here.
        size_t slot;
        int param;
        float value;
        const char* why;
    };
    const Case cases[] = {
        { 0, 5, 1.0f, "Flux: Trigs \"Points\", a capture on each step of the Flux Resonator sequencer" },
        { 0, 8, 0.5f, "Flux: Volume normalises the slices half way, the loop level with the dry part" },
        { 0, 9, 0.3f, "Flux: Dry/Wet, the loop at 0.6 under the full dry signal" },
        { 1, 0, 1.0f, "Bit/Samplerate: Bit 1 quantises nothing, only the math shaper runs" },
        { 1, 1, 1.0f, "Bit/Samplerate: Sample 1 holds nothing" },
        { 1, 3, 1.0f, "Bit/Samplerate: Level 1, the chain keeps its level" },
        { 1, 5, 0.0f, "Bit/Samplerate: ON Bit, read only by the DC stage (off)" },
        { 1, 6, 0.0f, "Bit/Samplerate: ON SR, read only by the DC stage (off)" },
        { 1, 10, 1.0f, "Bit/Samplerate: the shaper fully wet" },
        { 2, 11, 1.0f, "Moog LPF: fully wet, so Low Pass is heard" },
        { 3, 2, 0.5f, "Disto Simple: Bias 0 %, no level-following DC or thumps" },
        { 4, 1, 0.02f, "Filter: Reso 0.02 (Q 3.3), Low Cut rings without lifting the sub-bass 23 dB" },
        { 6, 2, 1.0f, "Volume: the main dry/wet of the chain, so Dry/Wet and SYNC act" },
    };
    for (const Case& k : cases)
    {
        const SG_DATA& d = c.slot_param (k.slot, k.param);
        // The current value and the default are checked alike, so that returning a knob to its
        // default gives the same sound. The comparison is exact: 0.3 and 0.02 must arrive as the
        // very floats written in the table.
        EXPECT_EQ (d.SG_GUI_POS_CURRENT_IN, k.value) << k.why;
        EXPECT_EQ (d.SG_GUI_POS_DEFAULT, k.value) << k.why;
    }
    // The Flux Resonator sequencer writes the trigger codes the Flux captures on; no other node does.
    for (const SG* s : *c.root->SG_LIST)
        EXPECT_EQ (s->data->SG_GENERATES_KALB_TRIGS, s->data->ID_LV == 27 && s->data->ID_SG == 0) << s->data->SG_NAME;
    // The Filter runs as a high-pass: entry 2 ("HPF") of its 15 types.
    const float type = c.slot_param (4, 2).SG_GUI_POS_CURRENT_IN;
    // Entry 2 of 15 is stored as about 2 / 14 = 0.1429. Times 14 this is close to 2, and adding
    // 0.5 before the cast rounds it. Without that, a value a hair below 2 / 14 would be cut down
    // to entry 1.
    EXPECT_EQ ((int) (type * 14.0f + 0.5f), 2);
}

TEST (TemplateContent, KnobsReadStraightAndCurvesKeepTheirShapes)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    for (const SG* s : *c.root->SG_LIST)
    {
        const SG_DATA& d = *s->data;
        SCOPED_TRACE (d.SG_NAME);
        // Every node needs at least one shape, since the checks below read the first one.
        ASSERT_GE (s->SG_LFO_SHAPE.size(), 1u);
        if (d.SG_GUI_SHOWS_AS != 5)
        {
            // A knob of the panel reads one straight ramp.
            ASSERT_EQ (s->SG_LFO_SHAPE.size(), 1u);
            const auto& segs = s->SG_LFO_SHAPE[0]->segments;
            // One segment rising from 0 to 1, together with the end checks below that fix x at 0
            // and 1, means that the knob's position comes out unchanged.
            ASSERT_EQ (segs.size(), 1u);
            EXPECT_EQ (segs[0]->y1, 0.0f);
            EXPECT_EQ (segs[0]->y2, 1.0f);
        }
        for (const KALB_SHAPE_Store* shape : s->SG_LFO_SHAPE)
        {
            ASSERT_FALSE (shape->segments.empty());
            // The first segment starts at 0 and the last ends at 1, for each shape of each node.
            // The joins between inner segments are not looked at.
            EXPECT_EQ (shape->segments.front()->x1, 0.0f);
            EXPECT_EQ (shape->segments.back()->x2, 1.0f);
        }
        // Morphing nodes have a second shape to morph to.
        if (d.SGC_P[SG_PORT_MORPH] != -1)
        {
            // A morph port of -1 is unconnected. As knobs are held to a single shape above, a node
            // with a connected morph port can pass only if it is of kind 5.
            EXPECT_EQ (s->SG_LFO_SHAPE.size(), 2u);
        }
    }
}

// Checks the placement in two passes: first each box against the grid, then each pair of boxes
// against each other. The grid has 12 by 4 = 48 cells for 43 nodes, so few cells are free for a
// new one.
TEST (TemplateContent, PanelElementsSitOnAnAlignedGridWithoutOverlap)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    struct Box
    {
        float x, y, w, h;
        std::string name;
    };
    std::vector<Box> boxes;
    for (const SG* s : *c.root->SG_LIST)
    {
        const SG_DATA& d = *s->data;
        // Copies the panel position from the SG_MASTER_GUI fields. The slot tests compare SG_GUI_X
        // and SG_GUI_W, which are different fields.
        boxes.push_back ({ d.SG_MASTER_GUI_X, d.SG_MASTER_GUI_Y, d.SG_MASTER_GUI_W, d.SG_MASTER_GUI_H, d.SG_NAME });
    }
    // The grid fills the panel right of its left fifth, the arc's screen.
    const float left = 0.2f, cellW = (1.0f - left) / 12.0f, cellH = 1.0f / 4.0f, margin = 0.004f;
    // A cell is 0.8 / 12 = 0.0667 wide and 0.25 high, so a box measures about 0.0587 by 0.242. A
    // box in column 3, row 1 starts at x = 0.2 + 3 * 0.0667 + 0.004 = 0.404 and y = 0.254.
    for (const Box& b : boxes)
    {
        SCOPED_TRACE (b.name);
        EXPECT_GE (b.x, left);
        EXPECT_GE (b.y, 0.0f);
        // The tolerance absorbs float rounding in the sum. A box in the last column should end at
        // 1 - 0.004 = 0.996.
        EXPECT_LE (b.x + b.w, 1.0f + 1e-5f);
        EXPECT_LE (b.y + b.h, 1.0f + 1e-5f);
        // Every box is one grid cell less the margins, at a cell's corner.
        EXPECT_NEAR (b.w, cellW - 2 * margin, 1e-4f);
        EXPECT_NEAR (b.h, cellH - 2 * margin, 1e-4f);
        // Undoes the placement: x = 0.404 gives (0.404 - 0.2 - 0.004) / 0.0667 = 3. A result that
        // isn't near a whole number means that the box is off its cell's corner.
        const float col = (b.x - left - margin) / cellW, row = (b.y - margin) / cellH;
        EXPECT_NEAR (col, std::round (col), 1e-3f);
        EXPECT_NEAR (row, std::round (row), 1e-3f);
    }
    // Starting j at i + 1 visits each pair once and never compares a box with itself: 43 * 42 / 2
    // = 903 pairs.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
        {
            const Box &a = boxes[i], &b = boxes[j];
            // Two rectangles are apart as soon as one lies fully to one side of the other, so a
            // single true term is enough. Edges that merely touch count as apart. With boxes held
            // to the grid, an overlap means two nodes in the same cell.
            const bool apart = a.x + a.w <= b.x + 1e-6f || b.x + b.w <= a.x + 1e-6f || a.y + a.h <= b.y + 1e-6f
                               || b.y + b.h <= a.y + 1e-6f;
            EXPECT_TRUE (apart) << a.name << " overlaps " << b.name;
        }
}

TEST (TemplateContent, FixedVisualGeneratorsReadTheirElements)
{
    RootChain c;
    // The generators must exist before the load, which fills them from their elements. The loop
    // variable is a reference to the pointer so that the new object lands in the array and not in
    // a local copy.
    for (auto*& f : c.root->fixed_SG)
        if (f == nullptr)
            f = new SG(); // the chain's constructor makes them once it is built
    ASSERT_TRUE (c.load_builtin());
    const char* names[] = { "BACK", "FRONT", "PLAQUE", "PLAQUE 2", "SUPERFORM 1", "SUPERFORM 2", "SUPERFORM 3",
                            "SUPERFORM 4", "SUPERFORM 5" };
    // Runs parallel to names, one kind per entry. The numbers are not consecutive, as 11 and 15 do
    // not occur, so the kind can't be computed from k.
    const int showsAs[] = { 7, 8, 9, 10, 12, 13, 14, 16, 17 };
    // Both arrays above have nine entries. Raising kFixedGenerators means extending both, or the
    // loop reads past their ends.
    for (int k = 0; k < Engine_FX_Chain::kFixedGenerators; ++k)
    {
        const SG_DATA& d = *c.root->fixed_SG[k]->data;
        EXPECT_STREQ (d.SG_NAME, names[k]);
        EXPECT_STREQ (d.SG_FINAL_LABEL, names[k]);
        EXPECT_EQ (d.SG_GUI_SHOWS_AS, showsAs[k]);
        EXPECT_GE (d.SG_MASTER_GUI_X, 0.0f);
        // A colour of 0 is what an element without a colour would leave, so any other value
        // passes.
        EXPECT_NE ((uint32_t) d.SG_COLOR_[0], 0u) << names[k];
    }
}

TEST (TemplateContent, LockSetsKeepTheKeyTheMixAndTheTiming)
{
    RootChain c;
    ASSERT_TRUE (c.load_builtin());
    // Lock group per knob; a group acts in lock modes 0 (groups 0, 3, 4, 6), 1 (1, 3, 5, 6) and 2 (2, 4, 5, 6).
    const std::map<std::pair<int, int>, int> groups = {
        { { 16, 0 }, 0 }, { { 17, 0 }, 0 },                  // Lock 1: Flux Center Note, Scale Snap
        { { 4, 0 }, 1 },  { { 22, 0 }, 1 }, { { 29, 0 }, 1 }, // Lock 2: Gain, D/W Max, WET ONLY
        { { 28, 0 }, 2 },                                     // Lock 3: LFO Rate
        { { 0, 0 }, 6 },                                      // all three: SYNC
    };
    // Goes through all nodes, not just the listed ones, so a knob that gains a lock group without
    // an entry in the map fails too.
    for (const SG* s : *c.root->SG_LIST)
    {
        const SG_DATA& d = *s->data;
        // The key is level and generator, the same pair that identifies a row of kMasters.
        const auto it = groups.find ({ d.ID_LV, d.ID_SG });
        // A node missing from the map must read -1, meaning no lock. SYNC is in group 6, which all
        // three modes list, while LFO Rate in group 2 is held in mode 2 only.
        EXPECT_EQ (d.SG_VPG[KALB_VPG_LOCK], it == groups.end() ? -1 : it->second) << d.SG_NAME;
        if (d.SG_VPG[KALB_VPG_LOCK] != -1)
        {
            // A lock keeps a value from being changed by a preset, so on a node that presets never
            // set it would have no effect.
            EXPECT_NE (d.SG_VPG[KALB_VPG_PRESET], -1) << d.SG_NAME << ": a lock only acts on what presets load";
        }
    }
}
