// The registry of the 31 library unit types: rows, units and descriptors agree.

#include "effects/library/LibraryUnitRegistry.h"

#include "dsp/piapi/PluginPoolHost.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

namespace library_unit_registry_test
{

// Walks the type numbers 60 to 90 and checks that looking a row up by number and by id leads to
// the same object, then builds a unit and a descriptor for each type and compares them with that
// row. The last test asks for shared descriptors from several threads and expects the same
// addresses afterwards.
TEST (LibraryUnitRegistry, RowsCoverTypes60To90InOrderWithDistinctIds)
{
    std::set<std::string> ids;
    for (int t = 60; t <= 90; ++t)
    {
        const LibraryUnitRow* row = library_unit_row (t);
        ASSERT_NE (row, nullptr) << t;
        EXPECT_EQ (row->type, t);
        EXPECT_LE (row->nbr_forwarded, row->nbr_param) << t;
        EXPECT_LT (row->dry_wet_index, row->on_index) << t;
        // insert() reports false for an id already in the set, so two types sharing an id fail
        // here.
        EXPECT_TRUE (ids.insert (row->id).second) << row->id;
        EXPECT_EQ (library_unit_row_by_id (row->id), row);
    }
    // 59 and 91 sit just outside the range, so an off-by-one at either end shows up.
    for (int t : { 0, 59, 91, 92, -1 })
    {
        EXPECT_EQ (library_unit_row (t), nullptr);
        EXPECT_EQ (library_unit_desc (t), nullptr);
        EXPECT_FALSE (library_unit_is_built (t));
    }
    EXPECT_EQ (library_unit_row_by_id ("nothing"), nullptr);
    EXPECT_EQ (library_unit_row (68)->nbr_forwarded, 3);
    EXPECT_EQ (library_unit_row (75)->nbr_forwarded, 26);
    EXPECT_EQ (library_unit_row (75)->nbr_param, 46);
}

TEST (LibraryUnitRegistry, EveryTypeMakesAUnitAndADescriptorOfItsRow)
{
    for (int t = 60; t <= 90; ++t)
    {
        const LibraryUnitRow& row = *library_unit_row (t);
        // Declared before the unit, so it is destroyed after it.
        vad::PluginPoolHostMini host;
        auto unit = library_unit_make (t, host);
        ASSERT_NE (unit, nullptr) << t;
        EXPECT_EQ (unit->get_state(), 0);
        // Starts at -1 so that the check for 0 or more fails if reset() leaves it unwritten.
        int latency = -1;
        EXPECT_EQ (unit->reset (48000.0, 64, latency), 0);
        EXPECT_EQ (unit->get_state(), 1);
        EXPECT_GE (latency, 0);
        const auto* desc = library_unit_desc (t);
        ASSERT_NE (desc, nullptr);
        EXPECT_EQ (desc, library_unit_desc (t)); // one per process
        EXPECT_EQ (desc->get_info().unique_id, row.id) << t;
        EXPECT_EQ (desc->get_nbr_param (vad::piapi::ParamCateg_GLOBAL), row.nbr_param) << t;
        EXPECT_EQ (desc->get_nbr_param (vad::piapi::ParamCateg_NOTE), 0);
        auto fresh = library_unit_make_desc (t);
        EXPECT_EQ (fresh->get_nbr_param (vad::piapi::ParamCateg_GLOBAL), row.nbr_param);
    }
}

TEST (LibraryUnitRegistry, SharedDescriptorsAreBuiltOnceFromManyThreads)
{
    const vad::piapi::PluginDescInterface* seen[4] = {};
    std::thread threads[4];
    // k is captured by value because the loop changes it; each thread writes only its own element,
    // for types 61 to 64, so seen needs no lock.
    for (int k = 0; k < 4; ++k)
        threads[k] = std::thread ([&seen, k] { seen[k] = library_unit_desc (61 + k); });
    // Joining makes the threads' writes visible to the comparisons below.
    for (auto& th : threads)
        th.join();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (seen[k], library_unit_desc (61 + k));
    library_unit_prepare_descs();
}

} // namespace library_unit_registry_test
