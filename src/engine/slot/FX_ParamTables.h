#pragma once

// The parameter vocabulary of the slot: one row per parameter of each unit type, and the layout
// of each type's module. The rows are data only; Engine_FX::SG_Init_param applies them.

#include <cstdint>

/// Number of unit types a slot can hold (0..91).
constexpr int FX_UNIT_TYPE_COUNT = 92;

/// Parameters per unit type (index = unit type); 990 in all.
extern const int FX_PARAM_COUNT[FX_UNIT_TYPE_COUNT];

/// One parameter of a unit type.
struct FX_PARAM_ROW
{
    const char* name;  ///< the parameter's name, the part of SG_NAME before the colon
    int16_t label;     ///< label code (SG_UNIT), an own value kind 0..126
    float def;         ///< default value 0..1
    int8_t shows_as;   ///< display kind (SG_GUI_SHOWS_AS)
    int8_t mode;       ///< SG_MODE: 0, or 6 for META parameters
};

/// The parameters and module layout of one unit type.
struct FX_TYPE_PARAMS
{
    int type;                  ///< unit type
    int columns;               ///< N, the module's column count
    int rows_arrangement;      ///< 1, 2 or 4 rows of controls
    int first_column;          ///< first column of the one-row arrangement (1 or 2), else 0
    int on_switch;             ///< index of the on-switch parameter, -1 none
    int dry_wet;               ///< index of the Dry/Wet parameter, -1 none
    const FX_PARAM_ROW* rows;  ///< rows in index order
    int count;                 ///< number of rows
};

/// The table of unit type `type`, or null for the unused types 21..59 and types outside 0..91.
const FX_TYPE_PARAMS* FX_get_type_params (int type);

/// The single row of the unused types 21..59 ("NA", default 0); its label, kind and mode are not applied.
extern const FX_PARAM_ROW FX_UNUSED_TYPE_ROW;

/// The layout of the unused types: 10 columns, one row from column 2, no on-switch, no Dry/Wet.
extern const FX_TYPE_PARAMS FX_UNUSED_TYPE_PARAMS;

// The three table sources (types 0..12, 13..20, 60..91).
extern const FX_TYPE_PARAMS FX_param_table_own[];
extern const int FX_param_table_own_size;
extern const FX_TYPE_PARAMS FX_param_table_13_20[];
extern const int FX_param_table_13_20_size;
extern const FX_TYPE_PARAMS FX_param_table_library[];
extern const int FX_param_table_library_size;
