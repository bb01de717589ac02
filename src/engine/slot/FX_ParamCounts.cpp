// Parameter counts of the 92 unit types and the lookup of a type's parameter table.

#include "engine/slot/FX_ParamTables.h"

// clang-format off
const int FX_PARAM_COUNT[FX_UNIT_TYPE_COUNT] = {
    6, 12, 20, 6, 5, 4, 18, 55, 12, 12,          // 0..9
    9, 11, 34, 28, 30, 17, 52, 42, 120, 16,      // 10..19
    7,                                           // 20
    1, 1, 1, 1, 1, 1, 1, 1, 1,                   // 21..29
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,                // 30..39
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,                // 40..49
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,                // 50..59
    16, 11, 12, 7, 16, 5, 20, 3, 5, 5,           // 60..69
    5, 13, 10, 3, 22, 28, 14, 11, 27, 17,        // 70..79
    20, 4, 21, 9, 7, 7, 4, 4, 22, 17,            // 80..89
    15, 55,                                      // 90..91
};
// clang-format on

const FX_PARAM_ROW FX_UNUSED_TYPE_ROW = { "NA", 0, 0.0f, 0, 1 };

const FX_TYPE_PARAMS FX_UNUSED_TYPE_PARAMS = { -1, 10, 1, 2, -1, -1, &FX_UNUSED_TYPE_ROW, 1 };

namespace
{
struct TypeIndex
{
    const FX_TYPE_PARAMS* by_type[FX_UNIT_TYPE_COUNT] = {};

    TypeIndex()
    {
        const struct { const FX_TYPE_PARAMS* table; int size; } sources[] = {
            { FX_param_table_own, FX_param_table_own_size },
            { FX_param_table_13_20, FX_param_table_13_20_size },
            { FX_param_table_library, FX_param_table_library_size } };
        for (const auto& s : sources)
            for (int i = 0; i < s.size; ++i)
                if (s.table[i].type >= 0 && s.table[i].type < FX_UNIT_TYPE_COUNT)
                    by_type[s.table[i].type] = &s.table[i];
    }
};
} // namespace

const FX_TYPE_PARAMS* FX_get_type_params (int type)
{
    // Built on first use (the tables live in other sources), then a direct index by type.
    static const TypeIndex index;
    if (type < 0 || type >= FX_UNIT_TYPE_COUNT)
        return nullptr;
    return index.by_type[type];
}
