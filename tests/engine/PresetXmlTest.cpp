/*
 * Checks how the preset state of a generator tree is written to XML and read back, and which locks
 * hold a value against a load. Tree nodes carry the live values, while the master list gives the
 * writing order and the positions that user locks refer to. The third argument of add() shows up
 * in the XML as one more, so index 4 becomes "PR5". The writer's last argument picks host state
 * over preset file; the reader's last argument turns locks on. User locks come from userlock.txt
 * in the preferences folder, so tests that prepare that file create a ScopedTestHome, write the
 * file and then load.
 */
#include "PresetTestSupport.h"

#include "FailingWrites.h"
#include "TestHome.h"
#include "engine/chain/PresetLocks.h"

#include <gtest/gtest.h>

#include <climits>

using preset_test::Knob;
using preset_test::Tree;

namespace
{
// Gives null when the writer added no such child. The element still belongs to the preset, so the
// pointer is good only as long as that preset lives.
juce::XmlElement* preset_data_of (juce::XmlElement& preset)
{
    return preset.getChildByName ("Preset_Data");
}

/// A "Preset_Data" element (short keys) with one element per (name, PA value).
std::unique_ptr<juce::XmlElement> preset_data (std::initializer_list<std::pair<const char*, int>> elements)
{
    auto data = std::make_unique<juce::XmlElement> ("Preset_Data");
    data->setAttribute ("SHO", "1");
    // "PA" holds the value times 100000, so 25000 reads back as 0.25. The list order is kept and a
    // number may occur twice, which the duplicate test needs.
    for (const auto& e : elements)
        data->createNewChildElement (e.first)->setAttribute ("PA", e.second);
    return data;
}

// Lists tags in document order with repeats, so one comparison covers presence, order and count.
juce::StringArray child_names (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (auto* child : element.getChildIterator())
        names.add (child->getTagName());
    return names;
}
} // namespace

// The writer follows the master list, so PR8 comes before PR1. The excluded entry, the orphan and
// the null entry are passed over without ending the walk: PR1 stands behind all three and is still
// written.
TEST (PresetXml, WriterCoversPresetIndexedEntriesFoundInTheTree)
{
    Tree t;
    t.add (1, 0, 7);                     // PR8
    auto noIndex = t.add (1, 1, -1);     // a panel curve no preset index covers: its own element
    auto excluded = t.add (1, 2, 3);     // a fixed display generator
    excluded.entry->data->excluded = true;
    auto orphan = t.add (1, 3, 4);       // master entry whose tree node is gone
    // Only the entry's level changes; the node stays at level 1, so looking up level 99 finds
    // nothing to write.
    orphan.entry->data->ID_LV = 99;
    t.root.MASTER_SG_LIST->push_back (nullptr);
    t.add (2, 0, 0);                     // PR1, after PR8 in master-list order
    (void) noIndex;

    juce::XmlElement preset ("PRESET");
    t.root.fill_XML_KALB_PRESET (&preset, 0, false);
    auto* data = preset_data_of (preset);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (child_names (*data), juce::StringArray ({ "PR8", "CURVE", "PR1" }));
    auto* curve = data->getChildByName ("CURVE");
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->getIntAttribute ("LV"), 1);
    EXPECT_EQ (curve->getIntAttribute ("SG"), 1);
    EXPECT_FALSE (curve->hasAttribute ("PA")) << "a curve's drawing, not its value";
    EXPECT_NE (curve->getChildByName ("all_shapes"), nullptr);
    // A preset file carries only "SHO".
    EXPECT_EQ (data->getNumAttributes(), 1);
    EXPECT_EQ (data->getStringAttribute ("SHO"), "1");
}

TEST (PresetXml, EmptyMasterListWritesNoPresetDataIntoAPresetFile)
{
    Tree t;
    juce::XmlElement preset ("PRESET");
    t.root.fill_XML_KALB_PRESET (&preset, 0, false);
    EXPECT_EQ (preset.getNumChildElements(), 0);

    // The host state still carries the preset name and the editor height.
    t.root.preset_name = "Lead";
    // The tree is still empty, but a host state has attributes of its own to store, so
    // "Preset_Data" appears without children. A new root keeps this result apart from the first
    // call's.
    juce::XmlElement state ("PRESET");
    t.root.fill_XML_KALB_PRESET (&state, 480, true);
    auto* data = preset_data_of (state);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getIntAttribute ("GUIH"), 480);
    EXPECT_EQ (data->getStringAttribute ("LP"), "Lead");
    EXPECT_EQ (data->getStringAttribute ("FV"), "0");
    EXPECT_EQ (data->getNumChildElements(), 0);
}

// Node mode and entry mode are set separately because they decide different attributes. "PA"
// follows the node: node mode 0 with entry mode 4 and value 1.0 gives PA=100000. "HS", the grid
// keys and the shapes follow the entry: node mode 2 with entry mode 0 gives HS=1 and PI to PU.
TEST (PresetXml, AttributesFollowModeAndValues)
{
    struct Case
    {
        const char* label;
        int treeMode, entryMode;
        float value;
        int midiChannel;
        float metaFloat;
        int metaInt;
        bool metaFlag;
        const char* expected; // attributes in order, "name=value" joined by blanks
    };
    // Values at their default are left out rather than written: a follow value of 0, and meta
    // values of 0, -1 and false. A meta float of 0.25 becomes PW0=25000, on the same scale as
    // "PA".
    const Case cases[] = {
        // 0.123456 x 100000 + 0.5 = 12346.1 -> 12346
        { "follow with value", 0, 0, 0.123456f, 0, 0, -1, false, "PA=12346 HS=1 PI=1 PJ=16 PK=16 PL=0 PM=0 PU=1" },
        { "follow at zero", 0, 0, 0.0f, 0, 0, -1, false, "HS=1 PI=1 PJ=16 PK=16 PL=0 PM=0 PU=1" },
        { "LFO has no value", 1, 1, 0.7f, 0, 0, -1, false, "HS=1 PI=1 PJ=16 PK=16 PL=0 PM=0 PU=1" },
        { "SEQ has no shapes", 2, 2, 0.7f, 0, 0, -1, false, "HS=0" },
        { "MIDI map when channel set", 3, 3, 0.0f, 2, 0, -1, false, "HS=0 MCH=2 MCC=74" },
        { "meta values", 6, 6, 0.0f, 0, 0.25f, 3, true, "HS=0 PW0=25000 PX0=3 PY0=1" },
        { "meta at defaults", 6, 6, 0.0f, 0, 0.0f, -1, false, "HS=0" },
        { "HS from the entry", 2, 0, 0.0f, 0, 0, -1, false, "HS=1 PI=1 PJ=16 PK=16 PL=0 PM=0 PU=1" },
        { "no grid when the entry has none", 0, 4, 1.0f, 0, 0, -1, false, "PA=100000 HS=0" },
    };
    for (const auto& c : cases)
    {
        Tree t;
        auto k = t.add (3, 0, 4, c.treeMode); // a lookup only names indices below the list's length
        k.entry->data->SG_MODE = c.entryMode;
        auto* d = k.node->data;
        d->SG_GUI_POS_CURRENT_IN = c.value;
        d->SG_GRID_XY_LINK = 1;
        d->SG_GRID_X = d->SG_GRID_Y = 16;
        d->SG_GRID_SNAP = d->SG_PENCIL_MODE = 0;
        d->SG_SHAPE_MORPH_MODE = 1;
        d->SG_MIDIMAP_CH = c.midiChannel;
        // Set in every row, yet "MCC" is expected only in the row with mode 3 and channel 2; a
        // controller number alone must not bring it into the XML.
        d->SG_MIDIMAP_CC = 74;
        d->METAFLOAT = c.metaFloat;
        d->METAINT = c.metaInt;
        d->METABOOL = c.metaFlag;

        juce::XmlElement preset ("PRESET");
        t.root.fill_XML_KALB_PRESET (&preset, 0, false);
        auto* element = preset_data_of (preset)->getChildByName ("PR5");
        ASSERT_NE (element, nullptr) << c.label;
        juce::StringArray attributes;
        for (int i = 0; i < element->getNumAttributes(); ++i)
            attributes.add (element->getAttributeName (i) + "=" + element->getAttributeValue (i));
        EXPECT_EQ (attributes.joinIntoString (" "), c.expected) << c.label;
        const bool hasShapes = element->getChildByName ("all_shapes") != nullptr;
        // Shapes belong to entry modes 0 and 1 only, so this has to agree with the rows that
        // expect HS=1.
        EXPECT_EQ (hasShapes, c.entryMode <= 1) << c.label;
    }
}

TEST (PresetXml, ShapesAreWrittenInOrderWithTheirCount)
{
    Tree t;
    auto k = t.add (1, 0, 3, 1);
    // Drops whatever shapes the new node came with, so the count below covers just the two pushed
    // here.
    k.node->clear_SG_LFO_SHAPE();
    k.node->SG_LFO_SHAPE.push_back (preset_test::make_shape ({ { 0, 0, 0.5f, 0.5f, 1, 1 } }));
    k.node->SG_LFO_SHAPE.push_back (
        preset_test::make_shape ({ { 0, 1, 0.5f, 0.5f, 0.5f, 0 }, { 0.5f, 0, 0.25f, 0.75f, 1, 1 } }, 0.25f, 2.0f));

    juce::XmlElement preset ("PRESET");
    t.root.fill_XML_KALB_PRESET (&preset, 0, false);
    auto* shapes = preset_data_of (preset)->getChildByName ("PR4")->getChildByName ("all_shapes");
    ASSERT_NE (shapes, nullptr);
    // Inside "all_shapes", "HS" is the number of shapes, whereas on the PR element it is 0 or 1.
    // Each shape holds its own segment count in "nos", here 2 for the second one.
    EXPECT_EQ (shapes->getIntAttribute ("HS"), 2);
    EXPECT_EQ (child_names (*shapes), juce::StringArray ({ "SH0", "SH1" }));
    EXPECT_EQ (shapes->getChildByName ("SH1")->getIntAttribute ("nos"), 2);
}

TEST (PresetXml, ElementNumbersIgnoreTheLettersPAndR)
{
    struct Case
    {
        const char* name;
        int k;
    };
    // The letters P and R are dropped wherever they stand and the rest is read as a number: "P5R"
    // leaves "5". "SH3" still begins with a letter and gives 0, the same as "PR0" or a bare "PR",
    // so 0 cannot name a generator. Too many digits stop at INT_MAX instead of wrapping.
    const Case cases[] = { { "PR5", 5 }, { "P5R", 5 }, { "5", 5 }, { "RP12", 12 }, { "PR0", 0 },
                           { "PR", 0 },  { "SH3", 0 }, { "PR-2", -2 }, { "PR99999999999", INT_MAX } };
    for (const auto& c : cases)
        EXPECT_EQ (KALB_preset_element_number (c.name), c.k) << c.name;
}

// Every generator starts at 0.9, a value no element carries, so one that was wrongly loaded shows
// at once. The elements for number 0, for number 77 and for the tag without a number must be
// ignored without stopping the load.
TEST (PresetXml, ReaderAppliesElementsToTheMatchingGenerator)
{
    ostrel_test::ScopedTestHome home;
    Tree t;
    auto a = t.add (1, 0, 4);  // PR5
    auto b = t.add (1, 1, 11); // PR12
    auto c = t.add (1, 2, 0);  // PR1
    c.node->data->SG_IS_CONNECTED_TO_MASTER = false; // not a front-panel generator: never loaded
    auto d = t.add (1, 3, 2);  // PR3, its master entry is gone
    // The entry now names generator 9, so the node (1, 3) has no entry that matches it, and PR3
    // must leave it alone.
    d.entry->data->ID_SG = 9;
    for (auto* k : { a.node, b.node, c.node, d.node })
        k->data->SG_GUI_POS_CURRENT_IN = 0.9f;

    auto data = preset_data ({ { "P5R", 25000 }, { "PR12", 50000 }, { "PR1", 10000 }, { "PR3", 10000 },
                               { "PR0", 10000 }, { "PR77", 10000 }, { "SH", 10000 } });
    t.root.Load_XML_KALB_PRESET (data.get(), true);
    EXPECT_FLOAT_EQ (a.node->data->SG_GUI_POS_CURRENT_IN, 0.25f);
    // A load sets the follow output together with the current value, so both start from the loaded
    // position.
    EXPECT_FLOAT_EQ (a.node->data->SG_GUI_POS_FOLLOW_OUT, 0.25f);
    EXPECT_FLOAT_EQ (b.node->data->SG_GUI_POS_CURRENT_IN, 0.5f);
    EXPECT_FLOAT_EQ (c.node->data->SG_GUI_POS_CURRENT_IN, 0.9f);
    EXPECT_FLOAT_EQ (d.node->data->SG_GUI_POS_CURRENT_IN, 0.9f);
}

// "PR5" and "5" both give number 5. The reader does not stop at the first match, so the later
// element wins and 0.75 replaces 0.25.
TEST (PresetXml, SecondElementWithTheSameNumberIsReadAgain)
{
    ostrel_test::ScopedTestHome home;
    Tree t;
    auto a = t.add (1, 0, 4);
    auto data = preset_data ({ { "PR5", 25000 }, { "5", 75000 } });
    t.root.Load_XML_KALB_PRESET (data.get(), true);
    EXPECT_FLOAT_EQ (a.node->data->SG_GUI_POS_CURRENT_IN, 0.75f);
}

TEST (PresetXml, StaleCachedPositionDoesNotRedirectTheLoad)
{
    ostrel_test::ScopedTestHome home;
    Tree t;
    auto a = t.add (1, 0, 4);
    auto b = t.add (1, 1, 5);
    // The cache claims that generator (1, 0) sits at position 1, which holds (1, 1).
    t.root.sg_lookup[1][1][0] = 1;
    t.root.value_lock_mode = 3;
    // Flag 0 is open and flag 1 is locked. If the load trusted the stale cache, generator (1, 0)
    // would be taken for position 1, pick up its lock and stay at 0 instead of reaching 0.25.
    preset_test::write_bytes (juce::File (preset_test::preferences_folder() + "userlock.txt"), "01");
    auto data = preset_data ({ { "PR5", 25000 }, { "PR6", 35000 } });
    t.root.Load_XML_KALB_PRESET (data.get(), true);
    EXPECT_FLOAT_EQ (a.node->data->SG_GUI_POS_CURRENT_IN, 0.25f); // position 0: not locked
    EXPECT_FLOAT_EQ (b.node->data->SG_GUI_POS_CURRENT_IN, 0.0f);  // position 1: locked
    // The load also repairs the wrong cache entry, so later lookups find position 0.
    EXPECT_EQ (t.root.sg_lookup[1][1][0], 0);
    EXPECT_EQ (t.root.get_preset_master_position (b.node), 1);
}

// Level 600 and generator 20 do not fit the lookup cache, so the position has to be found without
// it. Both the load and the position query must still work, and neither may index the cache with
// these numbers.
TEST (PresetXml, GeneratorsOutsideTheCacheRangeStillLoad)
{
    ostrel_test::ScopedTestHome home;
    Tree t;
    auto wide = t.add (600, 20, 4); // level above 511, generator index above 15
    auto data = preset_data ({ { "PR5", 40000 } });
    t.root.Load_XML_KALB_PRESET (data.get(), true);
    EXPECT_FLOAT_EQ (wide.node->data->SG_GUI_POS_CURRENT_IN, 0.4f);
    EXPECT_EQ (t.root.get_preset_master_position (wide.node), 0);
}

// Runs modes -1 to 4 against groups -1 to 7, so the values just outside both ranges are covered
// too; those must protect nothing. Mode 3 is the user lock, which ignores the group.
TEST (PresetXml, LockSetsKeepTheirGroups)
{
    ostrel_test::ScopedTestHome home;
    // Groups protected per lock set, as listed for the three sets.
    const bool table[8][3] = {
        { true, false, false }, { false, true, false }, { false, false, true }, { true, true, false },
        { true, false, true },  { false, true, true },  { true, true, true },   { false, false, false },
    };
    // The home outlives all rounds, so the first load in mode 3 creates userlock.txt and the later
    // ones read that same file.
    for (int mode = -1; mode <= 4; ++mode)
        for (int group = -1; group <= 7; ++group)
        {
            Tree t;
            t.root.value_lock_mode = mode;
            auto k = t.add (1, 0, 4, 0, group);
            k.node->data->SG_GUI_POS_CURRENT_IN = 0.9f;
            auto data = preset_data ({ { "PR5", 25000 } });
            t.root.Load_XML_KALB_PRESET (data.get(), true);
            // The range checks must come before the table access, because mode and group can be -1
            // and mode can reach 4. Group 1 with mode 1 is protected and keeps 0.9, while group 1
            // with mode 0 takes 0.25.
            const bool protectedBySet = mode >= 0 && mode <= 2 && group >= 0 && group <= 6 && table[group][mode];
            const bool userLocked = mode == 3; // a fresh userlock.txt locks every position
            const float expected = protectedBySet || userLocked ? 0.9f : 0.25f;
            EXPECT_FLOAT_EQ (k.node->data->SG_GUI_POS_CURRENT_IN, expected) << "mode " << mode << " group " << group;
            EXPECT_EQ (KALB_lock_set_protects (mode, group), protectedBySet) << "mode " << mode << " group " << group;

            // A host state restore applies no lock.
            t.root.Load_XML_KALB_PRESET (preset_data ({ { "PR5", 60000 } }).get(), false);
            // Holds for every mode and group, including those that kept 0.9 in the load before.
            EXPECT_FLOAT_EQ (k.node->data->SG_GUI_POS_CURRENT_IN, 0.6f) << "mode " << mode << " group " << group;
        }
}

// One character stands for one master position, and only "1" locks it. When the file cannot be
// used at all, the reader locks everything, so a failure keeps values instead of overwriting them.
TEST (PresetXml, UserLockFlagsComeFromUserlockTxt)
{
    ostrel_test::ScopedTestHome home;
    const juce::File lockFile (preset_test::preferences_folder() + "userlock.txt");

    // A missing file is created with 256 "1" and locks everything.
    bool flags[kUserLockFlags];
    _VEXO_get_all_lock_user (flags);
    EXPECT_EQ (preset_test::file_bytes (lockFile), std::string (256, '1'));
    for (bool f : flags)
        EXPECT_TRUE (f);

    struct Case
    {
        const char* label;
        std::string text;
        std::vector<int> locked; // the set flags
    };
    // In "1x0 1" the characters at 0 and 4 are ones, and the others count as positions without
    // locking them. The byte strings are split in two because a hex escape takes in all hex digits
    // that follow, so "\xBF01" would be read as a single character.
    const Case cases[] = {
        { "ten ones", "1111111111", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "only exact 1", "1x0 1", { 0, 4 } },
        { "byte-order mark is not a character", "\xEF\xBB\xBF" "01", { 1 } },
        { "multi-byte character counts once", "\xC3\xA9" "1", { 1 } },
        { "flags past 255 are ignored", std::string (300, '1'), {} },
        { "empty", "", {} },
    };
    for (const auto& c : cases)
    {
        preset_test::write_bytes (lockFile, c.text);
        // The same array is reused for every row. The empty file comes right after the 300 ones,
        // so it also shows that flags left from an earlier read are cleared.
        _VEXO_get_all_lock_user (flags);
        std::vector<int> set;
        for (int i = 0; i < kUserLockFlags; ++i)
            if (flags[i])
                set.push_back (i);
        auto expected = c.locked;
        // The table leaves this row's list empty, and it is filled here with every index the array
        // has. The characters beyond the array must be dropped, not stored.
        if (c.text.size() == 300)
            for (int i = 0; i < kUserLockFlags; ++i)
                expected.push_back (i);
        EXPECT_EQ (set, expected) << c.label;
        EXPECT_EQ (preset_test::file_bytes (lockFile), c.text) << c.label; // never rewritten by the reader
    }

    // A folder of that name: every flag set for this load, nothing written.
    lockFile.deleteFile();
    // A directory in place of the file can be neither read as flags nor replaced by a new file,
    // which forces the fallback.
    lockFile.createDirectory();
    _VEXO_get_all_lock_user (flags);
    for (bool f : flags)
        EXPECT_TRUE (f);
    EXPECT_TRUE (lockFile.isDirectory());
}

// Three loads in a row: one where writing fails, one that can create the file, and one that reads
// it. The knob must hold its value in all of them.
TEST (PresetXml, LockFileThatCannotBeWrittenWholeIsNotLeftBehind)
{
    ostrel_test::ScopedTestHome home;
    const juce::File lockFile (preset_test::preferences_folder() + "userlock.txt");
    ASSERT_FALSE (lockFile.exists());
    Tree t;
    auto knob = t.add (1, 0, 4);
    t.root.value_lock_mode = 3;
    // Puts the knob back to 0.5 before each load, so one call cannot hide the result of another.
    // The preset offers 0.25, and since 0.5 is exact in binary, the plain comparison tells a kept
    // value from a loaded one.
    auto load_keeps_the_knob = [&]
    {
        knob.node->data->SG_GUI_POS_CURRENT_IN = 0.5f;
        auto data = preset_data ({ { "PR5", 25000 } });
        t.root.Load_XML_KALB_PRESET (data.get(), true);
        return knob.node->data->SG_GUI_POS_CURRENT_IN == 0.5f;
    };
    // The first load on a full disk: every flag is set for it, and no empty file stays to unlock
    // everything on the loads after it.
    EXPECT_EQ (ostrel_test::run_where_file_writes_fail ([&] { return load_keeps_the_knob() ? 1 : 0; }), 1);
    EXPECT_FALSE (lockFile.exists());
    // The pattern matches names that begin with a dot, so it looks for hidden leftovers next to
    // the lock file.
    EXPECT_EQ (lockFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0)
        << "no temporary file is left";
    // Writing works again, so this load finds no file and creates the full one; the check below
    // proves that it holds all 256 characters.
    EXPECT_TRUE (load_keeps_the_knob());
    EXPECT_EQ (preset_test::file_bytes (lockFile), std::string (256, '1'));
    EXPECT_TRUE (load_keeps_the_knob());
}

// Ten ones lock positions 0 to 9. Positions 10 and 11 lie past the end of the text and stay open,
// as does position 300, which is beyond the flag array.
TEST (PresetXml, UserLockProtectsMasterPositionsBelow256)
{
    ostrel_test::ScopedTestHome home;
    preset_test::write_bytes (juce::File (preset_test::preferences_folder() + "userlock.txt"), "1111111111");
    Tree t;
    t.root.value_lock_mode = 3;
    std::vector<Knob> knobs;
    for (int i = 0; i < 12; ++i)
        knobs.push_back (t.add (1, i, i));
    // The knob stays at position 2, where the flag is set, so only this property can be what lets
    // the preset value through.
    knobs[2].entry->data->SG_IS_MASTER = false; // only master knobs take user locks
    // Fill positions 12..299 with entries that are not preset-covered, then one at 300.
    for (int i = 12; i < 300; ++i)
        t.add (2 + i / 16, i % 16, -1);
    // Twelve knobs and 288 fillers come first, which puts this entry at position 300. The fillers
    // use levels 2 to 20, so level 40 clashes with none of them.
    auto far = t.add (40, 0, 50);

    auto data = std::make_unique<juce::XmlElement> ("Preset_Data");
    data->setAttribute ("SHO", "1");
    for (int k = 1; k <= 12; ++k)
        data->createNewChildElement ("PR" + juce::String (k))->setAttribute ("PA", 50000);
    data->createNewChildElement ("PR51")->setAttribute ("PA", 50000);
    t.root.Load_XML_KALB_PRESET (data.get(), true);

    for (int i = 0; i < 12; ++i)
    {
        // Locked knobs stay at their initial 0, the others take 50000 / 100000 = 0.5.
        const bool locked = i < 10 && i != 2;
        EXPECT_FLOAT_EQ (knobs[(size_t) i].node->data->SG_GUI_POS_CURRENT_IN, locked ? 0.0f : 0.5f) << i;
    }
    EXPECT_FLOAT_EQ (far.node->data->SG_GUI_POS_CURRENT_IN, 0.5f); // position 300
}

// The last preset name is taken only when the element also has an editor height. A leading "*"
// marks the preset as modified and is cut from the name, so "*Warm Pad" gives "Warm Pad" with the
// flag set.
TEST (PresetXml, ReaderTakesPresetStateOnlyFromAHostState)
{
    ostrel_test::ScopedTestHome home;
    struct Case
    {
        const char* label;
        int height;
        const char* lastPreset;
        bool nameTaken;
        const char* name;
        bool modified;
    };
    const Case cases[] = {
        { "host state, modified", 600, "*Warm Pad", true, "Warm Pad", true },
        { "host state", 600, "Bass", true, "Bass", false },
        { "no height", 0, "*Warm Pad", false, "Kept", false },
        { "name too short", 600, "*A", false, "Kept", false },
    };
    for (const auto& c : cases)
    {
        Tree t;
        // A name and a favourite flag are set beforehand, so the rows can tell a value left alone
        // from one that was overwritten or cleared.
        t.root.preset_name = "Kept";
        t.root.preset_favourite = true;
        juce::XmlElement data ("Preset_Data");
        data.setAttribute ("SHO", "1");
        // The attribute is left out, not written as 0, so the row without a height sees an element
        // that lacks it.
        if (c.height > 0)
            data.setAttribute ("GUIH", c.height);
        data.setAttribute ("LP", c.lastPreset);
        t.root.Load_XML_KALB_PRESET (&data, false);
        EXPECT_EQ (t.root.preset_name, juce::String (c.name)) << c.label;
        EXPECT_EQ (t.root.preset_modified, c.modified) << c.label;
        EXPECT_EQ (t.root.host_state_name_set, c.nameTaken) << c.label;
        EXPECT_FALSE (t.root.preset_favourite) << c.label; // no "FV": cleared
    }

    // A null element changes nothing.
    Tree t;
    t.root.preset_favourite = true;
    t.root.Load_XML_KALB_PRESET (nullptr, true);
    EXPECT_TRUE (t.root.preset_favourite);
}

// Writes one tree and loads the result into a second one built the same way, with an LFO, a follow
// and a meta generator. The numbers survive the scaling exactly: 0.375 is stored as 37500 and
// comes back as 0.375.
TEST (PresetXml, WrittenPresetReadsBackIntoAnotherTree)
{
    ostrel_test::ScopedTestHome home;
    auto build = [] (Tree& t)
    {
        auto lfo = t.add (1, 0, 3, 1);
        auto follow = t.add (1, 1, 7, 0);
        auto meta = t.add (1, 2, 10, 6);
        return std::vector<Knob> { lfo, follow, meta };
    };
    Tree source;
    auto s = build (source);
    s[0].node->clear_SG_LFO_SHAPE();
    s[0].node->SG_LFO_SHAPE.push_back (
        preset_test::make_shape ({ { 0, 0.25f, 0.5f, 0.5f, 0.5f, 1 }, { 0.5f, 1, 0.125f, 0.875f, 1, 0 } }, 0.5f, 2.0f));
    s[0].node->SG_LFO_SHAPE.push_back (preset_test::make_shape ({ { 0, 1, 0.5f, 0.5f, 1, 0 } }));
    s[0].node->data->SG_GRID_X = 8;
    s[0].node->data->SG_SHAPE_MORPH_MODE = 2;
    s[1].node->data->SG_GUI_POS_CURRENT_IN = 0.375f;
    s[2].node->data->METAFLOAT = 0.5f;
    s[2].node->data->METAINT = 7;
    s[2].node->data->METABOOL = true;

    juce::XmlElement preset ("PRESET");
    source.root.fill_XML_KALB_PRESET (&preset, 0, false);

    Tree target;
    auto r = build (target);
    // The reader expects "Preset_Data" itself, not the root around it; it is the first child of
    // the written preset.
    target.root.Load_XML_KALB_PRESET (preset.getFirstChildElement(), true);

    // The test never cleared the target's shapes, so a size of 2 means that the load replaced them
    // instead of appending. The size is asserted because the shapes are indexed next.
    ASSERT_EQ (r[0].node->SG_LFO_SHAPE.size(), 2u);
    const auto* shape = r[0].node->SG_LFO_SHAPE[0];
    ASSERT_EQ (shape->segments.size(), 2u);
    EXPECT_FLOAT_EQ (shape->segments[1]->xc, 0.125f);
    EXPECT_FLOAT_EQ (shape->segments[1]->yc, 0.875f);
    EXPECT_FLOAT_EQ (shape->segments[0]->y1, 0.25f);
    EXPECT_FLOAT_EQ (shape->start, 0.5f);
    EXPECT_FLOAT_EQ (shape->speed, 2.0f);
    EXPECT_EQ (r[0].node->data->SG_GRID_X, 8);
    EXPECT_EQ (r[0].node->data->SG_SHAPE_MORPH_MODE, 2);
    EXPECT_FLOAT_EQ (r[1].node->data->SG_GUI_POS_CURRENT_IN, 0.375f);
    EXPECT_FLOAT_EQ (r[2].node->data->METAFLOAT, 0.5f);
    EXPECT_EQ (r[2].node->data->METAINT, 7);
    EXPECT_TRUE (r[2].node->data->METABOOL);
}

// A "CURVE" element finds its node by the numbers it carries. Each row has the same elements and
// changes only the lock mode and whether locks apply: the user lock stops a preset load but not a
// host state restore.
TEST (PresetXml, CurveElementsReachOnlyPanelCurvesWithoutAPresetIndex)
{
    ostrel_test::ScopedTestHome home;
    preset_test::write_bytes (juce::File (preset_test::preferences_folder() + "userlock.txt"), "0001");
    struct Case
    {
        const char* label;
        int lockMode;
        bool applyLocks;
        bool loaded[4]; ///< the curve, the curve named by an incomplete element, the indexed node, the knob
    };
    const Case cases[] = {
        { "preset, no locks", -1, true, { true, false, false, false } },
        { "preset, user lock on the curve", 3, true, { false, false, false, false } },
        { "host state, user lock on the curve", 3, false, { true, false, false, false } },
    };
    for (const auto& c : cases)
    {
        Tree t;
        t.root.value_lock_mode = c.lockMode;
        // Four candidates at positions 0 to 3: the curve, a curve whose element will be
        // incomplete, a node with preset index 4, and a node turned into a knob below. Swapping
        // the first and last entries puts the curve at position 3, the one that "0001" locks.
        Knob nodes[] = { t.add (1, 0, -1), t.add (1, 1, -1), t.add (1, 2, 4), t.add (1, 3, -1) };
        // Position 3 carries the user lock; the curve is moved there.
        std::swap ((*t.root.MASTER_SG_LIST)[0], (*t.root.MASTER_SG_LIST)[3]);
        nodes[3].node->data->SG_GUI_SHOWS_AS = 0;
        auto notOnThePanel = t.add (1, 4, -1);
        notOnThePanel.node->data->SG_IS_CONNECTED_TO_MASTER = false;
        auto entryGone = t.add (1, 5, -1);
        // The node is still on the panel, but no master entry leads to it any more, so its element
        // must have no effect.
        entryGone.entry->data->ID_SG = 9;
        for (auto& k : nodes)
            k.node->data->SG_GUI_POS_CURRENT_IN = 0.7f;

        juce::XmlElement data ("Preset_Data");
        data.setAttribute ("SHO", "1");
        for (int g = 0; g <= 5; ++g)
        {
            auto* e = data.createNewChildElement ("CURVE");
            e->setAttribute ("RK", 0);
            e->setAttribute ("LV", 1);
            // Generator 1 gets no "FX", and a missing part of the address must not be taken as 0;
            // otherwise this element would reach a real curve.
            if (g != 1)
                e->setAttribute ("FX", 0);
            e->setAttribute ("SG", g);
            e->setAttribute ("PJ", 24);
            auto* shapes = e->createNewChildElement ("all_shapes");
            shapes->setAttribute ("HS", 1);
            auto* shape = shapes->createNewChildElement ("SH0");
            shape->setAttribute ("nos", 2);
            for (int j = 0; j < 2; ++j)
            {
                auto* s = shape->createNewChildElement ("S" + juce::String (j));
                // Horizontal positions are stored in 64ths and vertical ones in 100000ths. The
                // second segment has a = 32, b = 75000 and f = 25000, which read back as x1 = 0.5,
                // y1 = 0.75 and y2 = 0.25.
                s->setAttribute ("a", 32 * j);
                s->setAttribute ("b", 25000 + 50000 * j);
                s->setAttribute ("e", 32 * j + 32);
                s->setAttribute ("f", 75000 - 50000 * j);
            }
        }
        t.root.Load_XML_KALB_PRESET (&data, c.applyLocks);

        // One shape with two segments is what the elements describe, so this tells a loaded
        // drawing from an untouched node.
        auto drawn = [] (const SG* node) { return node->SG_LFO_SHAPE.size() == 1 && node->SG_LFO_SHAPE[0]->segments.size() == 2; };
        for (int i = 0; i < 4; ++i)
        {
            const SG* node = nodes[i].node;
            EXPECT_EQ (drawn (node), c.loaded[i]) << c.label << ", node " << i;
            EXPECT_EQ (node->data->SG_GRID_X, c.loaded[i] ? 24 : 16) << c.label << ", node " << i;
            EXPECT_FLOAT_EQ (node->data->SG_GUI_POS_CURRENT_IN, 0.7f) << c.label << ": the value stays";
        }
        if (c.loaded[0])
        {
            // The loop above only records failures and carries on, so this has to stop the test
            // before the shape is indexed.
            ASSERT_TRUE (drawn (nodes[0].node)) << c.label;
            const auto* s = nodes[0].node->SG_LFO_SHAPE[0]->segments[1];
            EXPECT_FLOAT_EQ (s->x1, 0.5f);
            EXPECT_FLOAT_EQ (s->y1, 0.75f);
            EXPECT_FLOAT_EQ (s->y2, 0.25f);
        }
        EXPECT_FALSE (drawn (notOnThePanel.node)) << c.label;
        EXPECT_FALSE (drawn (entryGone.node)) << c.label;
    }
}
