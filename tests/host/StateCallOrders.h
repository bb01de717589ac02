#pragma once

// The call orders a validator saves and restores a plug-in's state in, for the host checks of
// every format: values set and the state saved with no block between, set again and restored;
// blocks before the save, or before the restore.
struct StateCallOrder
{
    const char* name;
    int blocks_before_save;
    int blocks_before_restore;
};

inline constexpr StateCallOrder state_call_orders[] = {
    { "set, save, set, restore", 0, 0 },
    { "set, blocks, save, set, restore", 4, 0 },
    { "set, save, set, blocks, restore", 0, 4 },
};
