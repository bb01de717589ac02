// Parameter rows of the own unit kinds 0 to 12.
// Columns of a row: name, label code, default value, display kind, mode.

#include "engine/slot/FX_ParamTables.h"

#include <iterator>

namespace
{
// clang-format off
// Type 0 "Delay": 6 parameters.
const FX_PARAM_ROW rows_0[] = {
    { "Time", 0, 0.1f, 0, 0 }, // 0
    { "Feedback", 7, 0.2f, 0, 0 }, // 1
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 2
    { "Send", 14, 1.0f, 0, 0 }, // 3
    { "L/R", 10, 0.5f, 1, 0 }, // 4
    { "On", 11, 1.0f, 3, 0 }, // 5
};

// Type 1 "Filter": 12 parameters.
const FX_PARAM_ROW rows_1[] = {
    { "Cutoff", 19, 0.8f, 0, 0 }, // 0
    { "Reso", 7, 0.4f, 0, 0 }, // 1
    { "Type", 76, 0.0f, 0, 0 }, // 2
    { "TRANSP", 8, 0.5f, 1, 0 }, // 3
    { "POLE3", 11, 0.0f, 3, 0 }, // 4
    { "DFL", 18, 0.0f, 0, 0 }, // 5
    { "APF GN", 7, 0.0f, 0, 0 }, // 6
    { "APF SR.", 19, 0.0f, 0, 0 }, // 7
    { "APF PRE", 11, 0.0f, 3, 0 }, // 8
    { "APF DW", 12, 0.0f, 0, 0 }, // 9
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 10
    { "On", 11, 1.0f, 3, 0 }, // 11
};

// Type 2 "Distortion": 20 parameters.
const FX_PARAM_ROW rows_2[] = {
    { "Gain", 7, 0.2f, 0, 0 }, // 0
    { "Level", 14, 0.2f, 0, 0 }, // 1
    { "Color", 7, 0.0f, 0, 0 }, // 2
    { "WS 1", 7, 0.0f, 0, 0 }, // 3
    { "WS 2", 7, 0.0f, 0, 0 }, // 4
    { "Grid X On", 11, 1.0f, 3, 0 }, // 5
    { "Grid X Size", 7, 0.0f, 0, 0 }, // 6
    { "Grid X  Stiff", 7, 0.5f, 0, 0 }, // 7
    { "ST.SHIFT", 7, 0.5f, 0, 0 }, // 8
    { "STRENGTH", 7, 1.0f, 0, 0 }, // 9
    { "x4", 11, 0.0f, 3, 0 }, // 10
    { "WET LEVEL", 7, 1.0f, 0, 0 }, // 11
    { "S.BYP", 7, 0.0f, 0, 0 }, // 12
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 13
    { "On", 11, 1.0f, 3, 0 }, // 14
    { "D.MODE", 104, 0.0f, 0, 0 }, // 15
    { "D.TIME", 0, 0.1f, 0, 0 }, // 16
    { "D.FEED", 7, 0.5f, 0, 0 }, // 17
    { "D.SEND", 7, 1.0f, 0, 0 }, // 18
    { "D.POLA", 11, 0.5f, 3, 0 }, // 19
};

// Type 3 "Flanger/Chorus": 6 parameters.
const FX_PARAM_ROW rows_3[] = {
    { "Position", 20, 0.2f, 0, 0 }, // 0
    { "Feedback", 7, 0.2f, 0, 0 }, // 1
    { "Invert", 11, 0.0f, 3, 0 }, // 2
    { "L/R", 10, 0.5f, 1, 0 }, // 3
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 4
    { "On", 11, 1.0f, 3, 0 }, // 5
};

// Type 4 "Phaser": 5 parameters.
const FX_PARAM_ROW rows_4[] = {
    { "Position", 21, 0.2f, 0, 0 }, // 0
    { "Feedback", 7, 0.2f, 0, 0 }, // 1
    { "L/R", 10, 0.5f, 1, 0 }, // 2
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 3
    { "On", 11, 1.0f, 3, 0 }, // 4
};

// Type 5 "Reverb": 4 parameters.
const FX_PARAM_ROW rows_5[] = {
    { "Size", 7, 0.7f, 0, 0 }, // 0
    { "Color", 7, 0.5f, 0, 0 }, // 1
    { "Dry/Wet", 12, 0.3f, 0, 0 }, // 2
    { "On", 11, 1.0f, 3, 0 }, // 3
};

// Type 6 "Volume": 18 parameters.
const FX_PARAM_ROW rows_6[] = {
    { "Level", 14, 1.0f, 0, 0 }, // 0
    { "Pan", 10, 0.5f, 1, 0 }, // 1
    { "Main D/W", 11, 0.0f, 3, 0 }, // 2
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 3
    { "On", 11, 1.0f, 3, 0 }, // 4
    { "SYNC", 11, 0.0f, 3, 0 }, // 5
    { "WET REC", 11, 0.0f, 3, 0 }, // 6
    { "Export", 11, 0.0f, 2, 0 }, // 7
    { "16offset", 93, 0.5f, 1, 0 }, // 8
    { "PH INV", 11, 0.0f, 3, 0 }, // 9
    { "PH SHF", 7, 0.0f, 0, 0 }, // 10
    { "R.AHEAD", 11, 1.0f, 3, 0 }, // 11
    { "P.LAW", 101, 0.0f, 0, 0 }, // 12
    { "VOL.FINE", 10, 0.5f, 1, 0 }, // 13
    { "V.F DB", 102, 0.0f, 0, 0 }, // 14
    { "V.F ON", 11, 0.0f, 3, 0 }, // 15
    { "KICK", 11, 0.0f, 3, 0 }, // 16
    { "HAS DLY", 11, 0.0f, 3, 0 }, // 17
};

// Type 7 "Ring/Amp Mod": 55 parameters.
const FX_PARAM_ROW rows_7[] = {
    { "Note", 3, 0.1f, 0, 0 }, // 0
    { "Pitch", 49, 0.5f, 1, 0 }, // 1
    { "OSC", 15, 0.0f, 0, 0 }, // 2
    { "OSYNC", 11, 0.0f, 3, 0 }, // 3
    { "L/R", 10, 0.5f, 1, 0 }, // 4
    { "Modulation", 53, 0.0f, 0, 0 }, // 5
    { "Dry/Wet", 12, 0.3f, 0, 0 }, // 6
    { "On", 11, 1.0f, 3, 0 }, // 7
    { "Scale", 50, 0.0f, 0, 0 }, // 8
    { "Flux", 7, 0.0f, 0, 0 }, // 9
    { "Volume", 14, 1.0f, 0, 0 }, // 10
    { "Fine Post", 8, 0.5f, 1, 0 }, // 11
    { "Pitch Post", 13, 0.5f, 1, 0 }, // 12
    { "Wet Gain", 118, 0.5f, 1, 0 }, // 13
    { "OSC NOTE", 11, 0.0f, 3, 0 }, // 14
    { "IFM / FM", 8, 0.5f, 1, 0 }, // 15
    { "OSYNC DIV", 95, 0.0f, 0, 0 }, // 16
    { "Legato", 11, 0.0f, 3, 0 }, // 17
    { "P.ENV.x2", 11, 0.0f, 3, 0 }, // 18
    { "V2A", 11, 0.0f, 3, 0 }, // 19
    { "V2A Lvl", 7, 1.0f, 0, 0 }, // 20
    { "V2A Vel", 7, 0.0f, 0, 0 }, // 21
    { "Sl Up", 4, 0.0f, 0, 0 }, // 22
    { "Sl Dw", 4, 0.0f, 0, 0 }, // 23
    { "OSC Type", 105, 0.0f, 3, 0 }, // 24
    { "PHASE", 114, 0.0f, 0, 0 }, // 25
    { "MONOLOW", 11, 0.0f, 3, 0 }, // 26
    { "MLOW F", 116, 0.37f, 0, 0 }, // 27
    { "NZ", 14, 0.0f, 0, 0 }, // 28
    { "U NUM", 117, 0.0f, 7, 0 }, // 29
    { "BLEND", 7, 1.0f, 0, 0 }, // 30
    { "FB2", 11, 0.0f, 3, 0 }, // 31
    { "U FREQ", 116, 0.5f, 0, 0 }, // 32
    { "U SH", 7, 0.0f, 0, 0 }, // 33
    { "FB3", 11, 0.0f, 3, 0 }, // 34
    { "U.LOCK", 11, 0.0f, 3, 0 }, // 35
    { "R.PT", 7, 0.0f, 0, 0 }, // 36
    { "FB4", 11, 0.0f, 3, 0 }, // 37
    { "AUTO", 11, 0.0f, 3, 0 }, // 38
    { "FB5", 11, 0.0f, 3, 0 }, // 39
    { "OFX", 125, 0.0f, 3, 0 }, // 40
    { "C1", 11, 0.0f, 3, 0 }, // 41
    { "C2", 11, 0.0f, 3, 0 }, // 42
    { "C3", 11, 0.0f, 3, 0 }, // 43
    { "R.PH", 7, 0.0f, 0, 0 }, // 44
    { "UNI", 7, 0.0f, 0, 0 }, // 45
    { "M.M", 7, 0.0f, 0, 0 }, // 46
    { "FLIP", 11, 0.0f, 3, 0 }, // 47
    { "WS", 7, 0.0f, 0, 0 }, // 48
    { "WS ST", 7, 0.0f, 0, 0 }, // 49
    { "WS x4", 11, 0.0f, 3, 0 }, // 50
    { "WS LV", 14, 0.0f, 0, 0 }, // 51
    { "WS MIX", 12, 0.0f, 0, 0 }, // 52
    { "WS ON", 11, 0.0f, 3, 0 }, // 53
    { "P.OSC", 11, 0.0f, 3, 0 }, // 54
};

// Type 8 "Bit/Samplerate": 12 parameters.
const FX_PARAM_ROW rows_8[] = {
    { "Bit", 7, 0.5f, 0, 0 }, // 0
    { "Sample", 7, 0.5f, 0, 0 }, // 1
    { "WS", 17, 0.0f, 0, 0 }, // 2
    { "Level", 14, 0.1f, 0, 0 }, // 3
    { "DCOffset", 8, 0.5f, 1, 0 }, // 4
    { "ON Bit", 11, 1.0f, 3, 0 }, // 5
    { "ON SR", 11, 1.0f, 3, 0 }, // 6
    { "ON MATH", 11, 1.0f, 3, 0 }, // 7
    { "ON DC", 11, 0.0f, 3, 0 }, // 8
    { "AUTODC", 11, 0.0f, 3, 0 }, // 9
    { "Dry/Wet", 12, 0.1f, 0, 0 }, // 10
    { "On", 11, 1.0f, 3, 0 }, // 11
};

// Type 9 "Live Control": 12 parameters.
const FX_PARAM_ROW rows_9[] = {
    { "Reset", 11, 0.0f, 2, 0 }, // 0
    { "Song", 61, 0.0f, 0, 0 }, // 1
    { "Marker", 62, 0.0f, 0, 0 }, // 2
    { "Rec", 11, 0.0f, 3, 0 }, // 3
    { "Undo", 11, 0.0f, 2, 0 }, // 4
    { "Clear", 11, 0.0f, 2, 0 }, // 5
    { "Level", 7, 0.8538f, 0, 0 }, // 6
    { "Looper", 7, 0.0f, 0, 0 }, // 7
    { "Play", 11, 0.0f, 3, 0 }, // 8
    { "Stop", 11, 0.0f, 3, 0 }, // 9
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 10
    { "On", 11, 1.0f, 3, 0 }, // 11
};

// Type 10 "DodaRizi": 9 parameters.
const FX_PARAM_ROW rows_10[] = {
    { "Size", 7, 0.5f, 0, 0 }, // 0
    { "Send", 7, 1.0f, 0, 0 }, // 1
    { "Color", 7, 0.5f, 0, 0 }, // 2
    { "L Rnd 1", 7, 0.5f, 0, 0 }, // 3
    { "L Rnd 2", 7, 0.5f, 0, 0 }, // 4
    { "R_Rnd 1", 7, 0.5f, 0, 0 }, // 5
    { "R_Rnd 2", 7, 0.5f, 0, 0 }, // 6
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 7
    { "On", 11, 1.0f, 3, 0 }, // 8
};

// Type 11 "Flux": 11 parameters.
const FX_PARAM_ROW rows_11[] = {
    { "Note", 3, 0.1f, 0, 0 }, // 0
    { "Pitch", 49, 0.5f, 1, 0 }, // 1
    { "PS Fine", 8, 0.5f, 1, 0 }, // 2
    { "Noise", 7, 0.0f, 0, 0 }, // 3
    { "L/R", 10, 0.5f, 1, 0 }, // 4
    { "Trigs", 57, 0.0f, 0, 0 }, // 5
    { "Scale", 50, 0.0f, 0, 0 }, // 6
    { "Flux", 7, 0.0f, 0, 0 }, // 7
    { "Volume", 14, 1.0f, 0, 0 }, // 8
    { "Dry/Wet", 12, 0.3f, 0, 0 }, // 9
    { "On", 11, 1.0f, 3, 0 }, // 10
};

// Type 12 "Noise Bleach": 34 parameters.
const FX_PARAM_ROW rows_12[] = {
    { "0 SUB", 14, 1.0f, 0, 0 }, // 0
    { "0 SOLO", 11, 0.0f, 3, 0 }, // 1
    { "1 SUB", 14, 1.0f, 0, 0 }, // 2
    { "1 SOLO", 11, 0.0f, 3, 0 }, // 3
    { "2 SUB", 14, 1.0f, 0, 0 }, // 4
    { "2 SOLO", 11, 0.0f, 3, 0 }, // 5
    { "3 SUB", 14, 1.0f, 0, 0 }, // 6
    { "3 SOLO", 11, 0.0f, 3, 0 }, // 7
    { "4 SUB", 14, 1.0f, 0, 0 }, // 8
    { "4 SOLO", 11, 0.0f, 3, 0 }, // 9
    { "5 SUB", 14, 1.0f, 0, 0 }, // 10
    { "5 SOLO", 11, 0.0f, 3, 0 }, // 11
    { "6 SUB", 14, 1.0f, 0, 0 }, // 12
    { "6 SOLO", 11, 0.0f, 3, 0 }, // 13
    { "7 SUB", 14, 1.0f, 0, 0 }, // 14
    { "7 SOLO", 11, 0.0f, 3, 0 }, // 15
    { "LR Link", 11, 0.0f, 3, 0 }, // 16
    { "GATE", 11, 0.0f, 2, 0 }, // 17
    { "CLEAN", 11, 0.0f, 2, 0 }, // 18
    { "BLEACH", 11, 0.0f, 2, 0 }, // 19
    { "GENERAL", 7, 1.0f, 0, 0 }, // 20
    { "FUTUR1", 7, 0.0f, 0, 0 }, // 21
    { "FUTUR2", 7, 0.0f, 0, 0 }, // 22
    { "FUTUR3", 7, 0.0f, 0, 0 }, // 23
    { "META 1", 11, 0.0f, 11, 6 }, // 24
    { "META 2", 11, 0.0f, 11, 6 }, // 25
    { "META 3", 11, 0.0f, 11, 6 }, // 26
    { "META 4", 11, 0.0f, 11, 6 }, // 27
    { "META 5", 11, 0.0f, 11, 6 }, // 28
    { "META 6", 11, 0.0f, 11, 6 }, // 29
    { "META 7", 11, 0.0f, 11, 6 }, // 30
    { "META 8", 11, 0.0f, 11, 6 }, // 31
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 32
    { "On", 11, 1.0f, 3, 0 }, // 33
};

// clang-format on
} // namespace

// Layouts: columns, arrangement (rows), first column, on-switch, Dry/Wet, rows, row count.
const FX_TYPE_PARAMS FX_param_table_own[] = {
    { 0, 10, 1, 2, 5, 2, rows_0, (int) std::size (rows_0) },
    { 1, 14, 1, 1, 11, 10, rows_1, (int) std::size (rows_1) },
    { 2, 23, 1, 1, 14, 13, rows_2, (int) std::size (rows_2) },
    { 3, 10, 1, 2, 5, 4, rows_3, (int) std::size (rows_3) },
    { 4, 10, 1, 2, 4, 3, rows_4, (int) std::size (rows_4) },
    { 5, 10, 1, 2, 3, 2, rows_5, (int) std::size (rows_5) },
    { 6, 21, 1, 1, 4, 3, rows_6, (int) std::size (rows_6) },
    { 7, 58, 2, 0, 7, 6, rows_7, (int) std::size (rows_7) },
    { 8, 15, 1, 1, 11, 10, rows_8, (int) std::size (rows_8) },
    { 9, 12, 1, 1, 11, 10, rows_9, (int) std::size (rows_9) },
    { 10, 10, 1, 1, 8, 7, rows_10, (int) std::size (rows_10) },
    { 11, 13, 1, 1, 10, 9, rows_11, (int) std::size (rows_11) },
    { 12, 43, 2, 0, 33, 32, rows_12, (int) std::size (rows_12) },
};
// The header declares the table with no bound, so std::size works only here, after the definition,
// and other sources need this count to know where the table ends. The thirteen entries, types 0 to
// 12, give 13, so the last valid index is 12; adding an entry changes the count by itself. A const
// at namespace scope is normally private to its source file; the extern declaration in the
// included header is what gives this one and the table external linkage, and without it the linker
// would not find them. The value is a compile-time constant, so it is already set when other
// static initialisers run.
const int FX_param_table_own_size = (int) std::size (FX_param_table_own);
