// The processor builds its chain from the built-in template at construction.

#include "TemplateTestSupport.h"
#include "TestHome.h"
#include "shell/KALBAudioProcessor.h"

#include <gtest/gtest.h>

TEST (TemplateProcessor, ConstructionBuildsTheChainFromTheTemplate)
{
    ostrel_test::ScopedTestHome home;
    // Declared before the processor because locals are destroyed in reverse order, so JUCE stays
    // initialised until the processor is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor p;
    ASSERT_NE (p.root_chain, nullptr);
    ASSERT_EQ (p.root_chain->CHILD_LIST->size(), 7u);
    // Unit types in chain order; the size assertion above keeps the loop from indexing past the
    // list.
    const int types[] = { 11, 8, 76, 69, 1, 61, 6 };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ ((*p.root_chain->CHILD_LIST)[i]->FX->unit_type, types[i]);
    EXPECT_EQ (p.root_chain->SG_LIST->size(), 43u);
    EXPECT_STREQ (p.root_chain->device_name, "VEXO Ostrel 15");
    EXPECT_EQ (p.root_chain->master_show_mode, 2);
}
