#pragma once

// The value texts of library-unit parameters (label codes 10000 and above), read from the units'
// own parameter descriptors.

/// Size of the name and text buffers of UNIT_get_MR_String_from_Norm, terminating zero included.
constexpr int KALB_LIBRARY_LABEL_BUFFER_SIZE = 512;

/// For unit type 60..90 and a global parameter index of that unit: writes the parameter's name into
/// nameOut when it is not null, else the value text of normValue with its unit into textOut (both
/// KALB_LIBRARY_LABEL_BUFFER_SIZE bytes, UTF-8, zero-terminated), and returns the unit's number of
/// global parameters. Returns -1, writing nothing, for a unit type or index it cannot describe.
int UNIT_get_MR_String_from_Norm (
    int unitType, int paramIndex, float normValue, char* nameOut, char* textOut);
