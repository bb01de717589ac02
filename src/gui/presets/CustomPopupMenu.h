#pragma once

// The preset bar's menus use the editor's one popup menu look.
#include "gui/CustomPopupMenu.h"
