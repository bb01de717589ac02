#pragma once

// The built-in structure template as the plug-in carries it: the Base64 text of its binary XML
// form in pieces, generated at build time from StructureTemplate.xml beside this header.

/// The Base64 pieces, joined in index order into one text.
extern const char* const HEXFILETOLOAD_HASH[];
/// Number of pieces in HEXFILETOLOAD_HASH.
extern const int HEXFILETOLOAD_HASH_COUNT;

/// One row of the template's mapping table: the slot parameter (slot index in chain order,
/// parameter index) whose shape generator follows the master node (level, generator index).
struct TEMPLATE_MAPPING_ROW
{
    int master_level;     ///< level of the master node
    int master_generator; ///< generator index of the master node on its level
    int slot;             ///< slot index in the chain
    int parameter;        ///< parameter index in the slot
};

/// The mapping table in the order of the source.
extern const TEMPLATE_MAPPING_ROW TEMPLATE_MAPPING[];
/// Number of rows in TEMPLATE_MAPPING.
extern const int TEMPLATE_MAPPING_COUNT;
