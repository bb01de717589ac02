#pragma once

#include <cstdint>

// The codes of the command records (COMMAND_POST::code), one enum per direction. The numbers are
// those the engine and the editor have always exchanged; codes missing from a range are unused.
// Record fields count from 0: f0..f3, i0..i3 and id0..id3 (rack, level, effect, generator).

/// Engine to editor (502..567): what the editor shows, executed by KALB_GUI_MAIN::execute_post and,
/// for the shape strip (502..504), by the editor's own pass.
enum KALB_ENGINE_POST : int32_t
{
    kPostShapeFlash = 502,            ///< flash strip thumbnail i0
    kPostShapeStripClear = 503,       ///< empty the shape strip
    kPostShapeStripFill = 504,        ///< create and fill strip slot i0 with the payload shape (owned)
    kPostPanelProportion = 505,       ///< the panel's proportion f0 and the master show mode i0
    kPostFactoryPresetsMade = 506,    ///< the factory presets are written: reread the preset list
    kPostPresetShown = 507,           ///< text: the name of the preset to show as current
    kPostPresetSaved = 508,           ///< text: the saved path; i0 = -1 when the save failed
    kPostInputMeter = 509,            ///< input peaks f0, f1; i0 = 1 when the host is stopped
    kPostOutputMeter = 510,           ///< output peaks f0, f1
    kPostMidiPresetSwitched = 511,    ///< text: the preset a MIDI switch selected
    kPostPanelElements = 512,         ///< the front panel's element list (owned); i2 = 1 to take it
    kPostKnobUpdate = 514,            ///< a master knob's values, shape (owned) and animation (payload2, owned)
    kPostKnobRedraw = 515,            ///< element i0 visible when i1 = 1
    kPostShapeStripFull = 520,        ///< the shape strip is full: flash the canvas
    kPostLabelValue = 521,            ///< text: value label of element i0; i1 = 1 when it changed
    kPostKnobUndoState = 522,         ///< knob undo: i0 the knob (-1: none), i1 undo count, i2 redo count
    kPostPanelRefresh = 523,          ///< refresh the front panel's shown and hidden elements
    kPostLoadFailed = 525,            ///< a preset failed to load (the box shows the code - 524) ...
    kPostLoadFailedNoEnd = 526,       ///< ... no ":END" right after the archive
    kPostLoadFailedBadBase64 = 527,   ///< ... the archive text is not Base64
    kPostLoadFailedNoEntry = 528,     ///< ... no "_PRESET:", or not a ZIP with an entry
    kPostLoadFailedEntryMissing = 529,  ///< ... the first entry cannot be found
    kPostLoadFailedEntryUnopened = 530, ///< ... the first entry cannot be opened
    kPostLoadFailedEntryLength = 531,   ///< ... the first entry is empty or too large
    kPostLoadFailedNotXml = 532,      ///< ... the first entry is not binary XML
    kPostLoadFailedNotPreset = 533,   ///< ... the root element is not "PRESET"
    kPostLoadFailedNoFile = 534,      ///< ... the path names no file
    kPostLoadFailedUnreadable = 535,  ///< ... the file is too short or too long
    kPostPresetInfo = 538,            ///< text: the current preset's name, its flags in i0..i3
    kPostFluxScale = 539,             ///< the Flux scale mask i0 and centre note i1
    kPostShapeEditorOpen = 540,       ///< open the shape editor on the payload generator (owned)
    kPostShapeHistoryClear = 541,     ///< clear the shape canvas's edit history
    kPostShapeEditorRebind = 542,     ///< bind the shape editor to the payload generator
    kPostShapeEditorRefreshed = 543,  ///< the edited generator after a morph refresh (owned)
    kPostShapeStore = 546,            ///< shape i0 of the edited generator: the payload (owned)
    kPostMorphPreviewOff = 547,       ///< end the morph preview
    kPostMorphShape = 548,            ///< the morphed shape (owned); f0 = 1 when exact
    kPostMorphPortReleased = 549,     ///< the morph port knob was let go: end the preview
    kPostMorphPortValue = 551,        ///< the morph port's value f0
    kPostGlobalUndoState = 552,       ///< i0 = 1 when an all-shapes undo step is stored
    kPostPencilMode = 553,            ///< the pencil mode changed to 5: refresh the properties
    kPostCanvasZoom = 554,            ///< the canvas zoom from f0 to f1; f2 > 0.5 closes on unzoom
    kPostShapeSpeed = 559,            ///< shape i0's speed f0
    kPostSegmentGlow = 561,           ///< let every segment of the canvas glow
    kPostLiveState = 562,             ///< the live state of the shown generator (owned snapshot)
    kPostValueMessage = 564,          ///< text: a message for the properties' value label
    kPostShapeEditorClose = 565,      ///< close the shape editor
    kPostPreferenceApplied = 566,     ///< preference i0 became i1
    kPostExportFolderFallback = 567,  ///< an audio export went to another folder than asked for
};

/// Editor to engine (1002..1068): what the user did, executed by the processor's pump.
enum KALB_EDITOR_COMMAND : int32_t
{
    kCommandShapeEditorOpen = 1002,     ///< open the shape editor on the generator of id1, id3
    kCommandShapeLibraryLeft = 1004,    ///< the shape library closed: resend the edited generator
    kCommandPreference = 1005,          ///< set preference i0 to i1 (text: a folder)
    kCommandMorphRefresh = 1006,        ///< refresh the morph and resend the generator
    kCommandShapeEditorClose = 1007,    ///< the shape editor closes
    kCommandPresetLoad = 1010,          ///< text: load the preset at this path (payload2: its XML, owned)
    kCommandPresetSave = 1011,          ///< text: save the preset to this path (payload: its folder, not owned)
    kCommandMorphShapeAdd = 1012,       ///< add the payload shape (owned) after position i0
    kCommandMorphShapeDelete = 1013,    ///< delete shape i0
    kCommandMorphShapeOnly = 1014,      ///< replace all shapes with the payload shape (owned)
    kCommandMorphShapesReverse = 1015,  ///< reverse the order of the shapes
    kCommandMorphStartEnd = 1017,       ///< a start and end shape preset i0
    kCommandMorphGroove = 1018,         ///< a groove shape preset i0
    kCommandPresetList = 1019,          ///< the editor's preset list for the engine to keep (owned)
    kCommandPresetName = 1020,          ///< text: the current preset's name
    kCommandPresetFlag1 = 1021,         ///< the preset's first flag i0
    kCommandPresetFlag2 = 1022,         ///< the preset's second flag i0
    kCommandPresetNumber = 1023,        ///< the preset's number i0
    kCommandPresetModified = 1024,      ///< the preset's modified mark i0
    kCommandPresetFavourite = 1025,     ///< the preset's favourite mark i0
    kCommandPanelRefresh = 1026,        ///< ask for a front panel refresh
    kCommandValueLockMode = 1027,       ///< the value lock mode i0
    kCommandEditorHeight = 1028,        ///< the editor's height i0
    kCommandShapeSend = 1030,           ///< the edited shape i0 (owned); i1 = 1 refreshes the morph
    kCommandShapesSent = 1031,          ///< the shapes sent since the last tick: refresh
    kCommandShapeReplace = 1032,        ///< replace shape i0 by the payload (owned), chopped on grid i1
    kCommandShapesChopOptimise = 1033,  ///< chop and optimise the shapes
    kCommandMorphChopOptimise = 1034,   ///< chop and optimise the morph only
    kCommandShapeSetApply = 1035,       ///< take the shapes of the payload generator (owned)
    kCommandShapeAdd = 1037,            ///< add a shape after shape i0
    kCommandShapeAppend = 1039,         ///< append the payload shape (owned)
    kCommandShapeDelete = 1040,         ///< delete shape i0; i1 = 1 stores an all-shapes undo step first
    kCommandShapesRestore = 1041,       ///< restore the stored all-shapes undo step
    kCommandShapesUndoClear = 1042,     ///< forget the all-shapes undo step
    kCommandShapesReorder = 1043,       ///< reorder i0 shapes by the payload's indices (owned array)
    kCommandShapeSelect = 1044,         ///< select shape i0
    kCommandShapeStripFull = 1046,      ///< a shape was added to a full strip
    kCommandKnobLabel = 1048,           ///< send master knob i0's value label
    kCommandKnobUndoPushValueOf = 1049, ///< push knob i0's value on the knob undo
    kCommandKnobUndoPush = 1050,        ///< push knob i0 at value f0 on the knob undo
    kCommandKnobUndoSetCurrent = 1051,  ///< knob i0's current value f0 for the knob undo
    kCommandKnobUndo = 1052,            ///< undo one knob step
    kCommandKnobRedo = 1053,            ///< redo one knob step
    kCommandMorphMode = 1055,           ///< the morph mode i0
    kCommandPencilMode = 1056,          ///< the pencil mode i0
    kCommandGridX = 1057,               ///< grid X i0
    kCommandGridY = 1058,               ///< grid Y i0
    kCommandGridLink = 1059,            ///< link grid X and Y when i0 = 1
    kCommandGridSnap = 1060,            ///< snap to the grid when i0 = 1
    kCommandFactoryPresets = 1061,      ///< write the factory presets
    kCommandPanelResend = 1062,         ///< resend the front panel's data
    kCommandPortValue = 1063,           ///< port i0's value f0
    kCommandPortWiring = 1064,          ///< wire (i1 = 1) or unwire port i0
    kCommandPortValueUp = 1065,         ///< port i0's value f0 from the editor's side
    kCommandShapeRate = 1066,           ///< shape i0's rate f0
    kCommandLabelsResend = 1067,        ///< send every value label again
    kCommandWarmUp = 1068,              ///< warm the panel up after a knob gesture
};

/// The lowest and highest code of each direction.
constexpr int32_t kPostFirstCode = kPostShapeFlash;
constexpr int32_t kPostLastCode = kPostExportFolderFallback;
constexpr int32_t kCommandFirstCode = kCommandShapeEditorOpen;
constexpr int32_t kCommandLastCode = kCommandWarmUp;
