/*
 * Ties each stored field of SG_DATA to its long and short attribute names, its encoding, its byte
 * offset and the value it takes when the attribute is absent. A reader can walk the rows from
 * first to last and reach a field through its offset, so the field names appear only here. Most
 * rows stand for one field, while a group row covers a run of elements and has the index added to
 * its key: FFX_PARAM gives FFX_PARAM0 and I0, then FFX_PARAM1 and I1. The four SG_VPG elements
 * have rows of their own because their short keys, such as GI and GJM, follow no index.
 */
#include "modulation/SG_XML_Keys.h"

#include "modulation/SG_Data.h"

#include <cstddef>

// Gives a field's distance in bytes from the start of SG_DATA, so a row can point at a field
// without having an object. A renamed field stops the build, but a changed type does not: the
// offset carries no type, so the row's kind has to be changed along with the field. The SG_VPG
// rows add index times sizeof (int32_t) to reach one element, so index 2 would lie 8 bytes past
// the array's start; this holds only while the elements are 4 bytes wide. The METAFLOAT0, METAINT0
// and METABOOL0 rows use the plain offset, with the 0 written into the key.
#define SG_FIELD(f) offsetof (SG_DATA, f)

using K = SG_XML_Kind;

// Reading order matters: the follow-child check runs right after SG_COLOR_DEFAULT, the fast-path
// reset after SG_IS_MASTER, and the panel parameters take their defaults from SG_GUI_SHOWS_AS.
const SG_XML_Key SG_XML_KEYS[] = {
    { "ID_RK", "A", K::integer, SG_FIELD (ID_RK), 0, 1 },
    { "ID_LV", "B", K::integer, SG_FIELD (ID_LV), 0, 1 },
    { "ID_FX", "C", K::integer, SG_FIELD (ID_FX), 0, 1 },
    { "ID_SG", "D", K::integer, SG_FIELD (ID_SG), 0, 1 },
    { "SG_NAME", "E", K::text, SG_FIELD (SG_NAME), 0, 1 },
    { "SG_FINAL_LABEL", "F", K::text, SG_FIELD (SG_FINAL_LABEL), 0, 1 },
    { "SG_VPG[KALB_VPG_VST]", "GI", K::integer, SG_FIELD (SG_VPG) + KALB_VPG_VST * sizeof (int32_t), -1, 1 },
    { "SG_VPG[KALB_VPG_PRESET]", "GJ", K::integer, SG_FIELD (SG_VPG) + KALB_VPG_PRESET * sizeof (int32_t), -1, 1 },
    { "SG_VPG[KALB_VPG_MANUAL]", "GJM", K::integer, SG_FIELD (SG_VPG) + KALB_VPG_MANUAL * sizeof (int32_t), -1, 1 },
    { "SG_VPG[KALB_VPG_LOCK]", "GJN", K::integer, SG_FIELD (SG_VPG) + KALB_VPG_LOCK * sizeof (int32_t), -1, 1 },
    { "CONNECTED_TO_PARENT_SG", "GA", K::integer, SG_FIELD (CONNECTED_TO_PARENT_SG), -1, 1 },
    { "CONNECTED_TO_PARENT_LV", "GB", K::integer, SG_FIELD (CONNECTED_TO_PARENT_LV), -1, 1 },
    { "CONNECTED_TO_CHILD_GUI_FOLLOW_SG", "GC", K::integer, SG_FIELD (CONNECTED_TO_CHILD_GUI_FOLLOW_SG), -1, 1 },
    { "CONNECTED_TO_CHILD_GUI_FOLLOW_LV", "GD", K::integer, SG_FIELD (CONNECTED_TO_CHILD_GUI_FOLLOW_LV), -1, 1 },
    { "CONNECTED_TO_CHILD_FX_LABEL_LV", "GE", K::integer, SG_FIELD (CONNECTED_TO_CHILD_FX_LABEL_LV), -1, 1 },
    { "CONNECTED_TO_CHILD_FX_LABEL_FX", "GF", K::integer, SG_FIELD (CONNECTED_TO_CHILD_FX_LABEL_FX), -1, 1 },
    { "CONNECTED_TO_CHILD_FX_LABEL_SG", "GG", K::integer, SG_FIELD (CONNECTED_TO_CHILD_FX_LABEL_SG), -1, 1 },
    { "SG_COLOR_DEFAULT", "GH", K::integer, SG_FIELD (SG_COLOR_DEFAULT), 0, 1 },
    { "SG_IS_MASTER", "K", K::flag, SG_FIELD (SG_IS_MASTER), 0, 1 },
    { "SG_IS_CONNECTED_TO_MASTER", "L", K::flag, SG_FIELD (SG_IS_CONNECTED_TO_MASTER), 0, 1 },
    { "SG_GENERATES_KALB_TRIGS", "LS", K::flag, SG_FIELD (SG_GENERATES_KALB_TRIGS), 0, 1 },
    { "SG_GUI_X", "MA", K::value, SG_FIELD (SG_GUI_X), 0, 1 },
    { "SG_GUI_Y", "MB", K::value, SG_FIELD (SG_GUI_Y), 0, 1 },
    { "SG_GUI_W", "MC", K::value, SG_FIELD (SG_GUI_W), 0.1, 1 },
    { "SG_GUI_H", "MD", K::value, SG_FIELD (SG_GUI_H), 1, 1 },
    { "SG_MASTER_GUI_X", "NA", K::value, SG_FIELD (SG_MASTER_GUI_X), -1, 1 },
    { "SG_MASTER_GUI_Y", "NB", K::value, SG_FIELD (SG_MASTER_GUI_Y), 0, 1 },
    { "SG_MASTER_GUI_W", "NC", K::value, SG_FIELD (SG_MASTER_GUI_W), 0.1, 1 },
    { "SG_MASTER_GUI_H", "ND", K::value, SG_FIELD (SG_MASTER_GUI_H), 1, 1 },
    { "SG_MASTER_FINAL_LABEL_X", "NE", K::value, SG_FIELD (SG_MASTER_FINAL_LABEL_X), 0.5, 1 },
    { "SG_MASTER_FINAL_LABEL_Y", "NF", K::value, SG_FIELD (SG_MASTER_FINAL_LABEL_Y), 0.5, 1 },
    { "SG_MASTER_FINAL_LABEL_HSIZE", "NG", K::value, SG_FIELD (SG_MASTER_FINAL_LABEL_HSIZE), 0.25, 1 },
    { "SG_MASTER_FINAL_LABEL_FONT", "NH", K::value, SG_FIELD (SG_MASTER_FINAL_LABEL_FONT), 0, 1 },
    { "SG_MASTER_FINAL_UNIT_X", "NI", K::value, SG_FIELD (SG_MASTER_FINAL_UNIT_X), 0.5, 1 },
    { "SG_MASTER_FINAL_UNIT_Y", "NJ", K::value, SG_FIELD (SG_MASTER_FINAL_UNIT_Y), 0.5, 1 },
    { "SG_MASTER_FINAL_UNIT_HSIZE", "NK", K::value, SG_FIELD (SG_MASTER_FINAL_UNIT_HSIZE), 0.25, 1 },
    { "SG_MASTER_FINAL_UNIT_FONT", "NL", K::value, SG_FIELD (SG_MASTER_FINAL_UNIT_FONT), 0, 1 },
    { "SG_MODE", "O", K::integer, SG_FIELD (SG_MODE), 0, 1 },
    { "SG_GUI_POS_CURRENT_IN", "PA", K::value, SG_FIELD (SG_GUI_POS_CURRENT_IN), 0, 1 },
    { "SG_GUI_POS_CURRENT_OUT", "PB", K::value, SG_FIELD (SG_GUI_POS_CURRENT_OUT), 0, 1 },
    { "SG_GUI_POS_FOLLOW_OUT", "PC", K::value, SG_FIELD (SG_GUI_POS_FOLLOW_OUT), 0, 1 },
    { "SG_GUI_POS_DEFAULT", "PD", K::value, SG_FIELD (SG_GUI_POS_DEFAULT), 0, 1 },
    { "SG_SYNC", "PE", K::integer, SG_FIELD (SG_SYNC), 0, 1 },
    { "SG_SYNC_PARENT", "PF", K::integer, SG_FIELD (SG_SYNC_PARENT), 0, 1 },
    { "SG_SYNC_BAR_IN_SECOND", "PG", K::decimal, SG_FIELD (SG_SYNC_BAR_IN_SECOND), 4.0, 1 },
    { "SG_STICK_SECOND_LFO_TO_HOST", "PH", K::flag, SG_FIELD (SG_STICK_SECOND_LFO_TO_HOST), 1, 1 },
    { "SG_GRID_XY_LINK", "PI", K::integer, SG_FIELD (SG_GRID_XY_LINK), 1, 1 },
    { "SG_GRID_X", "PJ", K::integer, SG_FIELD (SG_GRID_X), 16, 1 },
    { "SG_GRID_Y", "PK", K::integer, SG_FIELD (SG_GRID_Y), 16, 1 },
    { "SG_GRID_SNAP", "PL", K::integer, SG_FIELD (SG_GRID_SNAP), 0, 1 },
    { "SG_PENCIL_MODE", "PM", K::integer, SG_FIELD (SG_PENCIL_MODE), 0, 1 },
    { "SG_GUI_SHOWS_AS", "PN", K::integer, SG_FIELD (SG_GUI_SHOWS_AS), 0, 1 },
    { "SG_GUI_SHOWS_IS", "PO", K::integer, SG_FIELD (SG_GUI_SHOWS_IS), 0, 1 },
    { "SG_GUI_SHOWS_AS_FORCED", "PP", K::integer, SG_FIELD (SG_GUI_SHOWS_AS_FORCED), -1, 1 },
    { "SG_COLOR_", "H", K::colour, SG_FIELD (SG_COLOR_), 0, SG_COLOR_COUNT },
    { "FFX_PARAM", "I", K::panelParam, SG_FIELD (FFX_PARAM), 0, SG_FFX_PARAM_COUNT },
    { "FFX_GROUP", "J", K::flag, SG_FIELD (FFX_GROUP), 0, SG_FFX_GROUP_COUNT },
    { "SGC_GUI_CURRENT_IN", "PQ", K::value, SG_FIELD (SGC_GUI_CURRENT_IN), 0, SG_PORT_COUNT },
    { "SGC_GUI_CURRENT_OUT", "PR", K::value, SG_FIELD (SGC_GUI_CURRENT_OUT), 0, SG_PORT_COUNT },
    { "SGC_GUI_FOLLOW_OUT", "PS", K::value, SG_FIELD (SGC_GUI_FOLLOW_OUT), 0, SG_PORT_COUNT },
    { "SGC_P", "PT", K::integer, SG_FIELD (SGC_P), -1, SG_PORT_COUNT },
    { "SG_SHAPE_MORPH_MODE", "PU", K::integer, SG_FIELD (SG_SHAPE_MORPH_MODE), 1, 1 },
    { "SG_MIDIMAP_CH", "MCH", K::integer, SG_FIELD (SG_MIDIMAP_CH), 0, 1 },
    { "SG_MIDIMAP_CC", "MCC", K::integer, SG_FIELD (SG_MIDIMAP_CC), 0, 1 },
    { "SG_UNIT", "PV", K::integer, SG_FIELD (SG_UNIT), 0, 1 },
    { "METAFLOAT0", "PW0", K::value, SG_FIELD (METAFLOAT), 0, 1 },
    { "METAINT0", "PX0", K::integer, SG_FIELD (METAINT), -1, 1 },
    { "METABOOL0", "PY0", K::flag, SG_FIELD (METABOOL), 0, 1 },
};

// Derived from the table's size, so a row added or removed above changes the count by itself. It
// has to be computed here, after the table: the header declares the array without a length, and
// sizeof cannot be applied to it there. It counts rows and not attributes, so a group row such as
// SGC_P adds one although it stands for SG_PORT_COUNT attributes. A namespace-scope const is
// private to its source file by default; the extern declaration in the included header is what
// lets other files link to this one and to the table.
const int SG_XML_KEY_COUNT = static_cast<int> (sizeof (SG_XML_KEYS) / sizeof (SG_XML_KEYS[0]));
