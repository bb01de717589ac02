#pragma once

#include <juce_core/juce_core.h>

// Value locks of a preset load: the three lock sets over the generators' lock groups and the
// 256 user lock flags of "userlock.txt".

/// Number of user lock flags (master positions 0..255).
constexpr int kUserLockFlags = 256;

/// Fills the user lock flags from "userlock.txt" in the Preferences folder: flag i is set when
/// character i is "1". A missing file is created with 256 "1" and every flag is set.
void _VEXO_get_all_lock_user (bool flags[kUserLockFlags]);

/// True when lock set `mode` (0..2) protects a generator of lock group `group`; false for any
/// other mode or group.
bool KALB_lock_set_protects (int mode, int group);

/// The number k of a preset element: the name without its "P" and "R" characters, read as a
/// decimal integer (0 without digits, saturated at the int range).
int KALB_preset_element_number (const juce::String& name);
