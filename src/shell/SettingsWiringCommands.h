#pragma once

struct COMMAND_POST;
class Engine_FX_Chain;
class POST_COMMAND;
class SG;

/// What the settings and wiring commands need from the shape editor commands: the morph refresh
/// of a node and the editor's selected shape. Either may be null.
struct ShapeSettingsHooks
{
    void (*morph_refresh) (void* context, SG* node) = nullptr;           ///< rebuilds the node's morph state
    void (*set_editor_shape) (void* context, SG* node, int shape) = nullptr; ///< shows shape `shape` in the editor
    void* context = nullptr;                                             ///< handed to both
};

/// Executes the shape editor's setting, port value and wiring commands (1055..1060, kCommandPortValue,
/// kCommandPortWiring, kCommandShapeRate) on `node`, which the dispatcher found by the record's ids. Posts
/// answers through `poster`. Returns false (and does nothing) for any other code.
bool execute_setting_or_wiring_command (Engine_FX_Chain* root, SG* node, COMMAND_POST* record,
                                        POST_COMMAND* poster, const ShapeSettingsHooks& hooks);

/// Where a child wired to `port` (0..17) of a parent box sits in the structure view: its width is
/// the parent's height over the level size, its x beside the parent by the port's placement slot.
void wired_child_place (float parentX, float parentW, float parentH, float levelSize, int port, float& x, float& w);

/// The smallest generator index from 0 up that no node of `level` in `root`'s list uses, or -1
/// when that index would be 16 or more (the lookup cache keeps 16 indices per level).
int free_generator_index (Engine_FX_Chain* root, int level);
