/*
 * Defines constructor and destructor where KALB_SHAPE_Store is complete, as unique_ptr needs.
 */
#include "gui/shape_editor/SG_GUI.h"

#include "modulation/KALB_SHAPE_Store.h"

SG_GUI::SG_GUI() = default;
SG_GUI::~SG_GUI() = default;
