// The template loader on documents built by hand: key forms, defaults, slots, the master structure
// and the level tables.

#include "TemplateTestSupport.h"

#include <gtest/gtest.h>

using template_test::add_slots;
using template_test::add_structure;
using template_test::RootChain;
using template_test::template_element;

// Each row loads one panel document into a fresh chain. The "SHO" attribute selects the key form:
// short keys hold the float settings as integers scaled by 100000, so "272530" gives 2.7253, while
// long keys hold the value itself. The first proportion of 6.5 and the divisions of 0.75 are the
// defaults for absent settings.
TEST (TemplateLoader, PanelSettingsReadInBothKeyForms)
{
    struct Case
    {
        // An initializer_list does not own its pairs. They live as long as the cases array they
        // were initialised with, so a Case copied out of this test would dangle.
        std::initializer_list<std::pair<const char*, const char*>> pgui;
        float proportion, division, divisionFollow;
        bool lock, opengl;
        int edited;
    };
    const Case cases[] = {
        { { { "SHO", "1" }, { "A", "272530" } }, 2.7253f, 0.75f, 0.75f, false, false, 0 },
        { { { "SHO", "1" }, { "A", "-1" } }, 6.5f, 0.75f, 0.75f, false, false, 0 }, // -1 counts as absent
        { { { "SHO", "1" }, { "A", "250000" }, { "B", "1" }, { "C", "true" }, { "D", "20" }, { "G", "79135" },
            { "Gf", "50000" } },
          2.5f, 0.79135f, 0.5f, true, true, 20 },
        { { { "VEXO_Lock_WH_Proportion", "2.5" } }, 2.5f, 0.75f, 0.75f, false, false, 0 },
        { { { "VEXO_Lock_WH_Proportion", "3.25" }, { "VEXO_Lock_WH", "yes" }, { "VEXO_openGL_currently_edited", "7" },
            { "Global_SCREEN_DIV", "0.6" }, { "Global_SCREEN_DIV_FLW", "0.4" } },
          3.25f, 0.6f, 0.4f, true, false, 7 },
        // Short keys in a long-key document are not read, and the other way round.
        { { { "A", "272530" } }, 6.5f, 0.75f, 0.75f, false, false, 0 },
        { { { "SHO", "1" }, { "VEXO_Lock_WH_Proportion", "2.5" } }, 6.5f, 0.75f, 0.75f, false, false, 0 },
        // The attribute name "sho" is not "SHO": long keys are read.
        { { { "sho", "1" }, { "A", "272530" }, { "VEXO_Lock_WH_Proportion", "4" } }, 4.0f, 0.75f, 0.75f, false, false,
          0 },
    };
    for (size_t i = 0; i < sizeof (cases) / sizeof (cases[0]); ++i)
    {
        const Case& k = cases[i];
        SCOPED_TRACE (testing::Message() << "case " << i);
        RootChain c;
        c.root->panel_proportion = 1.0f; // a missing attribute writes the default, not the old value
        auto element = template_element (k.pgui);
        c.load (*element);
        EXPECT_NEAR (c.root->panel_proportion, k.proportion, 1e-6f);
        EXPECT_NEAR (c.root->screen_division, k.division, 1e-6f);
        EXPECT_NEAR (c.root->screen_division_follow, k.divisionFollow, 1e-6f);
        EXPECT_EQ (c.root->proportion_lock, k.lock);
        EXPECT_EQ (c.root->opengl_flag, k.opengl);
        EXPECT_EQ (c.root->edited_element, k.edited);
    }
}

// The attribute asks for 0 and the field starts at 0, so a 2 afterwards can only have been written
// by the load, in either key form.
TEST (TemplateLoader, MasterShowModeIsAlwaysTwo)
{
    struct Case
    {
        const char* sho;
        const char* key;
    };
    for (const Case& k : { Case { "1", "F" }, Case { "0", "MASTER_show_VEXO" } })
    {
        RootChain c;
        c.root->master_show_mode = 0;
        auto element = template_element ({ { "SHO", k.sho }, { k.key, "0" } });
        c.load (*element);
        EXPECT_EQ (c.root->master_show_mode, 2) << k.key;
    }
}

TEST (TemplateLoader, DeviceNameReplacedOnlyByTextThatFitsItsField)
{
    {
        RootChain c;
        // The text is copied before the load, because comparing the field with itself afterwards
        // would prove nothing.
        const std::string before = c.root->device_name;
        auto element = template_element ({ { "SHO", "1" }, { "H", "" } });
        c.load (*element);
        EXPECT_EQ (std::string (c.root->device_name), before); // empty keeps the constructor's name
    }
    {
        RootChain c;
        // 63 two-byte characters and one more: 128 bytes, cut to 126 at a character boundary.
        juce::String name;
        for (int i = 0; i < 64; ++i)
            name += juce::String::charToString ((juce::juce_wchar) 0xE9);
        auto element = template_element ({ { "SHO", "1" } });
        element->getChildByName ("PGUI")->setAttribute ("H", name);
        c.load (*element);
        EXPECT_EQ (std::strlen (c.root->device_name), 126u);
        // A cut at 127 bytes would keep the first half of the 64th character, which this check
        // would report as invalid UTF-8. The limit of 127 covers the 126 bytes of text and the
        // terminator.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (c.root->device_name, 127));
    }
    {
        RootChain c;
        auto element = template_element ({ { "TEMP_DEV_NAME_FOR_PRESET", "VEXO Ostrel 15" } });
        c.load (*element);
        EXPECT_STREQ (c.root->device_name, "VEXO Ostrel 15");
    }
}

// Three documents are loaded into the same chain in turn, so each step starts from the slots the
// previous one left: three are built, then kept, then removed. The order of the loads matters.
TEST (TemplateLoader, SlotCountDecidesTheChildChains)
{
    RootChain c;
    auto three = template_element ({ { "SHO", "1" } });
    add_slots (*three, { 11, 8, 6 });
    c.load (*three);
    ASSERT_EQ (c.root->CHILD_LIST->size(), 3u);
    EXPECT_EQ (c.slot (1).unit_type, 8);
    // Index 2 and level -1 agree with the "C" and "B" attributes add_slots gives the third slot.
    EXPECT_EQ ((*c.root->CHILD_LIST)[2]->effect_index, 2);
    EXPECT_EQ ((*c.root->CHILD_LIST)[2]->level, -1);

    // Without "FXC" the slots stay.
    auto none = template_element ({ { "SHO", "1" } });
    c.load (*none);
    EXPECT_EQ (c.root->CHILD_LIST->size(), 3u);

    // A count of 0 removes them.
    auto zero = template_element ({ { "SHO", "1" } });
    // An empty list still creates "FXC" and "FXCHAIN" with a count of 0, which is what sets this
    // document apart from the previous one.
    add_slots (*zero, {});
    c.load (*zero);
    EXPECT_TRUE (c.root->CHILD_LIST->empty());
}

// The count attribute, not the number of "FX" elements present, decides how many slots are made.
// Later slots therefore keep their index when an earlier element is missing.
TEST (TemplateLoader, MissingSlotElementStillMakesASlot)
{
    RootChain c;
    auto element = template_element ({ { "SHO", "1" } });
    add_slots (*element, { 8, 1 });
    auto* chain = element->getChildByName ("FXC")->getChildByName ("FXCHAIN");
    // The count stays at 2 after the removal. Passing true deletes the element; with false the
    // caller would have to free it.
    chain->removeChildElement (chain->getChildByName ("FX0"), true);
    c.load (*element);
    ASSERT_EQ (c.root->CHILD_LIST->size(), 2u);
    EXPECT_EQ (c.slot (0).unit_type, 0); // a slot built without element
    EXPECT_EQ (c.slot (1).unit_type, 1);
}

TEST (TemplateLoader, SlotCountReadsTheLongKeyWithoutShortKeys)
{
    RootChain c;
    auto element = template_element ({});
    add_slots (*element, { 6, 6 }, "FXCHAIN_size");
    c.load (*element);
    ASSERT_EQ (c.root->CHILD_LIST->size(), 2u);
    EXPECT_EQ (c.slot (0).unit_type, 0); // "D" is the short key; the long document names "ID_SG"
}

TEST (TemplateLoader, StructureDropsMissingNodesAndKeepsTheOrderOfTheirIndices)
{
    struct Case
    {
        // The count limits the indices that are looked up: 3 means "SG0" to "SG2", whether or not
        // each exists. In the first row "SG1" is absent, so the list closes up to two nodes.
        int count;
        std::vector<std::pair<int, int>> nodes; // (j, level)
        std::vector<int> levels;               // levels of the resulting list
    };
    const Case cases[] = {
        { 3, { { 0, 4 }, { 2, 6 } }, { 4, 6 } },
        { 3, { { 2, 6 }, { 0, 4 }, { 1, 5 } }, { 4, 5, 6 } }, // order of j, not of the document
        { 2, { { 0, 1 }, { 1, 2 }, { 2, 3 } }, { 1, 2 } },    // SG2 lies beyond the count
    };
    for (const Case& k : cases)
    {
        RootChain c;
        auto element = template_element ({ { "SHO", "1" } });
        add_structure (*element, k.count, k.nodes);
        c.load (*element);
        std::vector<int> levels;
        for (const SG* s : *c.root->SG_LIST)
            levels.push_back (s->data->ID_LV);
        EXPECT_EQ (levels, k.levels);
    }
}

// A count of 0 or -1 leaves the earlier list alone instead of emptying it, unlike a slot count of
// 0, which removes the slots. The second document offers a node on level 9, so finding level 3
// shows that the old node survived.
TEST (TemplateLoader, StructureWithoutNodesKeepsTheList)
{
    for (int count : { 0, -1 })
    {
        RootChain c;
        auto first = template_element ({ { "SHO", "1" } });
        add_structure (*first, 1, { { 0, 3 } });
        c.load (*first);
        ASSERT_EQ (c.root->SG_LIST->size(), 1u);
        auto second = template_element ({ { "SHO", "1" } });
        add_structure (*second, count, { { 0, 9 } });
        c.load (*second);
        ASSERT_EQ (c.root->SG_LIST->size(), 1u);
        EXPECT_EQ ((*c.root->SG_LIST)[0]->data->ID_LV, 3);
    }
}

TEST (TemplateLoader, LevelTablesReadUpToTheHighestUsedLevel)
{
    for (bool shortKeys : { true, false })
    {
        SCOPED_TRACE (shortKeys ? "short keys" : "long keys");
        RootChain c;
        c.root->level_colour[300] = 5; // an earlier value is reset to the default
        auto element = shortKeys ? template_element ({ { "SHO", "1" }, { "EP3", "650000" }, { "EC3", "4" },
                                                       { "ES3", "0" }, { "EN3", "Three" }, { "EC7", "9" },
                                                       { "EP0", "-1" } })
                                 : template_element ({ { "WH_P3", "6.5" }, { "WH_C3", "4" }, { "WH_S3", "false" },
                                                       { "WH_N3", "Three" }, { "WH_C7", "9" } });
        // The nodes sit on levels 0 and 4, which makes 4 the highest used level. Level 3 has no
        // node but lies below that limit, so its table entries are still read.
        add_structure (*element, 2, { { 0, 0 }, { 1, 4 } }, shortKeys);
        c.load (*element);
        const Engine_FX_Chain& r = *c.root;
        // Exact comparison works because 6.5 has an exact float form. The short document reaches
        // it as 650000 / 100000.
        EXPECT_EQ (r.level_size[3], 6.5f);
        EXPECT_EQ (r.level_colour[3], 4);
        EXPECT_FALSE (r.level_shown[3]);
        EXPECT_STREQ (r.level_name[3], "Three");
        // Both documents end at the default size here by different routes: the short one holds -1,
        // which counts as absent, and the long one has no entry for level 0.
        EXPECT_EQ (r.level_size[0], 13.0f);
        EXPECT_EQ (r.level_colour[0], 21);
        EXPECT_TRUE (r.level_shown[4]);
        // Level 7 lies above the highest used level 4: defaults, whatever the panel holds.
        EXPECT_EQ (r.level_colour[7], 21);
        EXPECT_EQ (r.level_colour[300], 21);
        EXPECT_EQ (r.level_name[7][0], '\0');
    }
}

// The tree is built by hand because the shared helpers write fixed element names. Only element
// names ignore case; attribute names such as "SHO" and "As" keep theirs, since "sho" is not
// recognised as "SHO".
TEST (TemplateLoader, ElementNamesMatchIgnoringCase)
{
    RootChain c;
    auto all = std::make_unique<juce::XmlElement> ("all_fx");
    all->createNewChildElement ("pgui")->setAttribute ("SHO", "1");
    auto* chain = all->createNewChildElement ("fxc")->createNewChildElement ("fxchain");
    chain->setAttribute ("A", 1);
    chain->createNewChildElement ("fx0")->setAttribute ("D", 8);
    auto* structure = all->createNewChildElement ("sgc")->createNewChildElement ("sgchain")->createNewChildElement ("structure");
    structure->setAttribute ("As", 1);
    structure->createNewChildElement ("sg0")->setAttribute ("E", "lower case");
    c.load (*all);
    ASSERT_EQ (c.root->CHILD_LIST->size(), 1u);
    EXPECT_EQ (c.slot (0).unit_type, 8);
    ASSERT_EQ (c.root->SG_LIST->size(), 1u);
    EXPECT_STREQ ((*c.root->SG_LIST)[0]->data->SG_NAME, "lower case");
}

TEST (TemplateLoader, WithoutPanelSettingsNothingIsLoaded)
{
    RootChain c;
    auto first = template_element ({ { "SHO", "1" }, { "A", "300000" } });
    add_slots (*first, { 6 });
    c.load (*first);
    ASSERT_EQ (c.root->CHILD_LIST->size(), 1u);

    // This document offers three slots and a structure node but no "PGUI". One slot, an empty
    // structure list and the earlier proportion of 3.0 (300000 / 100000) must remain, so the
    // missing panel stops the whole load and does not even reset the settings to defaults.
    auto noPanel = std::make_unique<juce::XmlElement> ("ALL_FX");
    add_slots (*noPanel, { 1, 1, 1 });
    add_structure (*noPanel, 1, { { 0, 2 } });
    c.load (*noPanel);
    EXPECT_EQ (c.root->CHILD_LIST->size(), 1u);
    EXPECT_TRUE (c.root->SG_LIST->empty());
    EXPECT_EQ (c.root->panel_proportion, 3.0f);

    // The loader is called directly because the load helper takes a reference and cannot pass
    // null.
    c.root->load_XML_KALB_FX (nullptr, &c.pool); // no element: nothing changes
    EXPECT_EQ (c.root->CHILD_LIST->size(), 1u);
}
