#pragma once

// The value texts of library-unit parameters (label codes 10000 and above), read from the units'
// own parameter descriptors.

namespace vad::piapi
{
class PluginDescInterface;
}

/// Size of the name and text buffers of UNIT_get_MR_String_from_Norm, terminating zero included.
constexpr int KALB_LIBRARY_LABEL_BUFFER_SIZE = 512;

/// For unit type 60..90 and a global parameter index of that unit: writes the parameter's name into
/// nameOut when it is not null, else the value text of normValue with its unit into textOut (both
/// KALB_LIBRARY_LABEL_BUFFER_SIZE bytes, UTF-8, zero-terminated), and returns the unit's number of
/// global parameters. Returns -1, writing nothing, for a unit type or index it cannot describe.
/// The descriptor of each type is made once per process and shared; any thread may call this at
/// any time.
int UNIT_get_MR_String_from_Norm (
    int unitType, int paramIndex, float normValue, char* nameOut, char* textOut);

/// The same answer from a given unit descriptor: the name (nameOut not null) or the cleaned value
/// text with its unit of parameter paramIndex, and the descriptor's global parameter count; -1
/// without writing for an index outside the parameters.
int UNIT_get_MR_String_from_Desc (const vad::piapi::PluginDescInterface& desc, int paramIndex, float normValue,
                                  char* nameOut, char* textOut);

/// Takes the unit texts of every built library unit's parameters once (the processor's
/// constructor calls it after the descriptors are built), so a value text allocates nothing.
void UNIT_prepare_library_labels();
