// Parameter rows of the library units 60 to 90 and the freeze machine 91.
// Columns of a row: name, label code, default value, display kind, mode.

#include "engine/slot/FX_ParamTables.h"

#include <iterator>

namespace
{
// clang-format off
// Type 60 "QMR Color Me": 16 parameters.
const FX_PARAM_ROW rows_60[] = {
    { "Morph", 7, 0.0f, 0, 0 }, // 0
    { "Reso", 7, 0.7f, 0, 0 }, // 1
    { "Q", 7, 0.7f, 0, 0 }, // 2
    { "Transp", 13, 0.5f, 1, 0 }, // 3
    { "N.Form", 22, 0.0f, 0, 0 }, // 4
    { "N.Vow", 92, 1.0f, 0, 0 }, // 5
    { "Type 1", 23, 0.0f, 0, 0 }, // 6
    { "Set 1", 24, 0.0f, 0, 0 }, // 7
    { "Type 2", 23, 0.2f, 0, 0 }, // 8
    { "Set 2", 24, 0.0f, 0, 0 }, // 9
    { "Type 3", 23, 0.4f, 0, 0 }, // 10
    { "Set 3", 24, 0.0f, 0, 0 }, // 11
    { "Type 4", 23, 0.6f, 0, 0 }, // 12
    { "Set 4", 24, 0.0f, 0, 0 }, // 13
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 14
    { "On", 11, 1.0f, 3, 0 }, // 15
};

// Type 61 "QMR Compex": 11 parameters.
const FX_PARAM_ROW rows_61[] = {
    { "Ratio H", 7, 0.5f, 0, 0 }, // 0
    { "Ratio L", 7, 0.5f, 0, 0 }, // 1
    { "Knee", 7, 0.5f, 0, 0 }, // 2
    { "Attack", 7, 0.25f, 0, 0 }, // 3
    { "Release", 7, 0.25f, 0, 0 }, // 4
    { "Gain", 7, 0.5f, 0, 0 }, // 5
    { "Knee Shape", 7, 0.25f, 0, 0 }, // 6
    { "limiter On", 11, 0.0f, 3, 0 }, // 7
    { "Hard Clip", 119, 0.0f, 0, 0 }, // 8
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 9
    { "On", 11, 1.0f, 3, 0 }, // 10
};

// Type 62 "QMR Delay": 12 parameters.
const FX_PARAM_ROW rows_62[] = {
    { "In", 7, 0.67f, 0, 0 }, // 0
    { "Out", 7, 0.67f, 0, 0 }, // 1
    { "L Time", 7, 0.5f, 0, 0 }, // 2
    { "L Feedback", 7, 0.5f, 0, 0 }, // 3
    { "L Filter", 7, 0.5f, 1, 0 }, // 4
    { "Link", 7, 1.0f, 0, 0 }, // 5
    { "R Time", 7, 0.5f, 0, 0 }, // 6
    { "R Feedback", 7, 0.5f, 0, 0 }, // 7
    { "R Filter", 7, 0.0f, 0, 0 }, // 8
    { "X Fdbk", 7, 0.0f, 0, 0 }, // 9
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 10
    { "On", 11, 1.0f, 3, 0 }, // 11
};

// Type 63 "QMR Diode Clipper": 7 parameters.
const FX_PARAM_ROW rows_63[] = {
    { "Gain", 7, 0.2f, 0, 0 }, // 0
    { "Cutoff", 7, 1.0f, 0, 0 }, // 1
    { "Shape", 7, 0.0f, 0, 0 }, // 2
    { "Pre Clip", 7, 0.0f, 0, 0 }, // 3
    { "Level", 14, 1.0f, 0, 0 }, // 4
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 5
    { "On", 11, 1.0f, 3, 0 }, // 6
};

// Type 64 "QMR Dist 3": 16 parameters.
const FX_PARAM_ROW rows_64[] = {
    { "HPF Pre", 7, 0.0f, 0, 0 }, // 0
    { "Gain", 7, 0.1f, 0, 0 }, // 1
    { "SRL Pre", 7, 1.0f, 0, 0 }, // 2
    { "Class", 7, 0.0f, 0, 0 }, // 3
    { "Bias S", 7, 0.5f, 0, 0 }, // 4
    { "Bias D", 7, 0.5f, 0, 0 }, // 5
    { "Bias LPF", 7, 0.5f, 0, 0 }, // 6
    { "Bias Src", 7, 0.0f, 0, 0 }, // 7
    { "Type", 7, 0.0f, 0, 0 }, // 8
    { "SRL Post", 7, 0.0f, 0, 0 }, // 9
    { "PSUOvrl", 7, 0.0f, 0, 0 }, // 10
    { "PSULoad", 7, 0.0f, 0, 0 }, // 11
    { "PSUFreq", 7, 0.0f, 0, 0 }, // 12
    { "LPF Post", 7, 1.0f, 0, 0 }, // 13
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 14
    { "On", 11, 1.0f, 3, 0 }, // 15
};

// Type 65 "QMR Dist APF": 5 parameters.
const FX_PARAM_ROW rows_65[] = {
    { "Gain", 7, 0.1f, 0, 0 }, // 0
    { "Slewrate", 19, 0.0f, 0, 0 }, // 1
    { "OverSmp", 7, 0.0f, 0, 0 }, // 2
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 3
    { "On", 11, 1.0f, 3, 0 }, // 4
};

// Type 66 "QMR Disto 2X": 20 parameters.
const FX_PARAM_ROW rows_66[] = {
    { "X-Over", 7, 0.0f, 0, 0 }, // 0
    { "Pre LPF", 7, 0.0f, 0, 0 }, // 1
    { "Dyn.Att.", 7, 0.0f, 0, 0 }, // 2
    { "Dyn.Rel.", 7, 0.0f, 0, 0 }, // 3
    { "S1 HPF Pre", 7, 0.0f, 0, 0 }, // 4
    { "S1 Bias", 7, 0.0f, 0, 0 }, // 5
    { "S1 Type", 7, 0.0f, 0, 0 }, // 6
    { "S1 Gain", 7, 0.0f, 0, 0 }, // 7
    { "S1 LPF Post", 7, 0.0f, 0, 0 }, // 8
    { "S2 HPF Pre", 7, 0.0f, 0, 0 }, // 9
    { "S2 Bias", 7, 0.0f, 0, 0 }, // 10
    { "S2 Type", 7, 0.0f, 0, 0 }, // 11
    { "S2 Gain", 7, 0.0f, 0, 0 }, // 12
    { "S2 LPF Post", 7, 0.0f, 0, 0 }, // 13
    { "S12 Mix", 7, 0.0f, 0, 0 }, // 14
    { "LB Mix", 7, 0.0f, 0, 0 }, // 15
    { "Density", 7, 0.0f, 0, 0 }, // 16
    { "Thresh", 7, 0.0f, 0, 0 }, // 17
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 18
    { "On", 11, 1.0f, 3, 0 }, // 19
};

// Type 67 "QMR Disto PWM": 3 parameters.
const FX_PARAM_ROW rows_67[] = {
    { "PW", 7, 0.0f, 0, 0 }, // 0
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 1
    { "On", 11, 1.0f, 3, 0 }, // 2
};

// Type 68 "QMR Disto PWM 2": 5 parameters.
const FX_PARAM_ROW rows_68[] = {
    { "Pulse", 7, 0.0f, 0, 0 }, // 0
    { "Lvl", 7, 0.0f, 0, 0 }, // 1
    { "PF", 7, 0.0f, 0, 0 }, // 2
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 3
    { "On", 11, 1.0f, 3, 0 }, // 4
};

// Type 69 "QMR Disto Simple": 5 parameters.
const FX_PARAM_ROW rows_69[] = {
    { "Gain", 7, 0.15f, 0, 0 }, // 0
    { "HPF Freq", 7, 0.0f, 0, 0 }, // 1
    { "Bias", 7, 0.0f, 0, 0 }, // 2
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 3
    { "On", 11, 1.0f, 3, 0 }, // 4
};

// Type 70 "QMR Dist Tone": 5 parameters.
const FX_PARAM_ROW rows_70[] = {
    { "Tone", 7, 0.0f, 0, 0 }, // 0
    { "Mid", 7, 0.5f, 1, 0 }, // 1
    { "Center", 7, 0.0f, 0, 0 }, // 2
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 3
    { "On", 11, 1.0f, 3, 0 }, // 4
};

// Type 71 "QMR Flancho": 13 parameters.
const FX_PARAM_ROW rows_71[] = {
    { "Speed", 7, 0.0f, 0, 0 }, // 0
    { "Depth", 7, 0.0f, 0, 0 }, // 1
    { "Delay", 7, 0.3f, 0, 0 }, // 2
    { "Fdbk", 7, 0.7f, 1, 0 }, // 3
    { "WF Type", 7, 0.0f, 0, 0 }, // 4
    { "WF Shape", 7, 0.5f, 1, 0 }, // 5
    { "Nbr.Voices", 7, 0.5f, 0, 0 }, // 6
    { "Phase Set", 7, 0.0f, 0, 0 }, // 7
    { "Mix", 7, 0.5f, 0, 0 }, // 8
    { "Negative", 7, 0.0f, 0, 0 }, // 9
    { "OverSmpl", 7, 0.0f, 0, 0 }, // 10
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 11
    { "On", 11, 1.0f, 3, 0 }, // 12
};

// Type 72 "QMR Freeverb": 10 parameters.
const FX_PARAM_ROW rows_72[] = {
    { "Room Size", 7, 0.8f, 0, 0 }, // 0
    { "Damp", 7, 0.0f, 0, 0 }, // 1
    { "Wet", 7, 0.8f, 0, 0 }, // 2
    { "Dry", 7, 1.0f, 0, 0 }, // 3
    { "Width", 7, 0.5f, 0, 0 }, // 4
    { "Mode", 7, 0.0f, 0, 0 }, // 5
    { "Low Cut", 7, 0.0f, 0, 0 }, // 6
    { "High Cut", 7, 1.0f, 0, 0 }, // 7
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 8
    { "On", 11, 1.0f, 3, 0 }, // 9
};

// Type 73 "QMR Frequency Shifter": 3 parameters.
const FX_PARAM_ROW rows_73[] = {
    { "Frequency", 7, 0.5f, 1, 0 }, // 0
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 1
    { "On", 11, 1.0f, 3, 0 }, // 2
};

// Type 74 "QMR Harmonic Tremolo": 22 parameters.
const FX_PARAM_ROW rows_74[] = {
    { "Speed", 7, 0.0f, 0, 0 }, // 0
    { "Amount", 7, 0.0f, 0, 0 }, // 1
    { "Low", 7, 0.0f, 0, 0 }, // 2
    { "High", 7, 0.0f, 0, 0 }, // 3
    { "Freq", 7, 0.0f, 0, 0 }, // 4
    { "GSAT", 7, 0.0f, 0, 0 }, // 5
    { "Bias", 7, 0.0f, 0, 0 }, // 6
    { "Tone", 7, 0.0f, 0, 0 }, // 7
    { "Stereo", 7, 0.0f, 0, 0 }, // 8
    { "Waveform", 7, 0.0f, 0, 0 }, // 9
    { "SNH", 7, 0.0f, 0, 0 }, // 10
    { "Smooth", 7, 0.0f, 0, 0 }, // 11
    { "Chaos", 7, 0.0f, 0, 0 }, // 12
    { "Dist Amt", 7, 0.0f, 0, 0 }, // 13
    { "Dist Ofs", 7, 0.0f, 0, 0 }, // 14
    { "Sign", 7, 0.0f, 0, 0 }, // 15
    { "Polarity", 7, 0.0f, 0, 0 }, // 16
    { "Var 1", 7, 0.0f, 0, 0 }, // 17
    { "Var 2", 7, 0.0f, 0, 0 }, // 18
    { "Phase Set", 7, 0.0f, 0, 0 }, // 19
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 20
    { "On", 11, 1.0f, 3, 0 }, // 21
};

// Type 75 "QMR Hyper Comb": 28 parameters.
const FX_PARAM_ROW rows_75[] = {
    { "Tune", 7, 0.5f, 0, 0 }, // 0
    { "Time", 7, 0.5f, 0, 0 }, // 1
    { "Volume", 7, 1.0f, 0, 0 }, // 2
    { "Flt.Freq", 7, 0.2f, 0, 0 }, // 3
    { "Flt.Reso", 7, 0.4f, 0, 0 }, // 4
    { "Flt.Damp", 7, 0.0f, 0, 0 }, // 5
    { "0_POLARITY", 7, 0.0f, 0, 0 }, // 6
    { "0_NOTE", 7, 0.2f, 0, 0 }, // 7
    { "0_FINETUNE", 7, 0.0f, 0, 0 }, // 8
    { "0_TIME_MULT", 7, 1.0f, 0, 0 }, // 9
    { "0_GAIN", 7, 0.5f, 0, 0 }, // 10
    { "1_POLARITY", 7, 0.0f, 0, 0 }, // 11
    { "1_NOTE", 7, 0.3f, 0, 0 }, // 12
    { "1_FINETUNE", 7, 0.0f, 0, 0 }, // 13
    { "1_TIME_MULT", 7, 1.0f, 0, 0 }, // 14
    { "1_GAIN", 7, 0.5f, 0, 0 }, // 15
    { "2_POLARITY", 7, 0.0f, 0, 0 }, // 16
    { "2_NOTE", 7, 0.4f, 0, 0 }, // 17
    { "2_FINETUNE", 7, 0.0f, 0, 0 }, // 18
    { "2_TIME_MULT", 7, 1.0f, 0, 0 }, // 19
    { "2_GAIN", 7, 0.5f, 0, 0 }, // 20
    { "3_POLARITY", 7, 0.0f, 0, 0 }, // 21
    { "3_NOTE", 7, 0.5f, 0, 0 }, // 22
    { "3_FINETUNE", 7, 0.0f, 0, 0 }, // 23
    { "3_TIME_MULT", 7, 1.0f, 0, 0 }, // 24
    { "3_GAIN", 7, 0.5f, 0, 0 }, // 25
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 26
    { "On", 11, 1.0f, 3, 0 }, // 27
};

// Type 76 "QMR Moog LPF": 14 parameters.
const FX_PARAM_ROW rows_76[] = {
    { "Mode", 25, 0.0f, 0, 0 }, // 0
    { "Variant", 124, 0.0f, 0, 0 }, // 1
    { "Cutoff", 7, 0.8f, 0, 0 }, // 2
    { "Reso", 7, 0.2f, 0, 0 }, // 3
    { "GComp", 7, 0.0f, 0, 0 }, // 4
    { "SideCH ENA", 7, 0.0f, 0, 0 }, // 5
    { "SideCH AMP", 7, 0.0f, 0, 0 }, // 6
    { "Self ENA", 7, 0.0f, 3, 0 }, // 7
    { "Self AMP", 7, 0.5f, 1, 0 }, // 8
    { "Self LPF", 7, 0.0f, 0, 0 }, // 9
    { "ENV Table", 7, 0.0f, 0, 0 }, // 10
    { "Dry/Wet", 12, 0.0f, 0, 0 }, // 11
    { "On", 11, 1.0f, 3, 0 }, // 12
    { "LIN", 11, 1.0f, 3, 0 }, // 13
};

// Type 77 "QMR Noise Bleach": 11 parameters.
const FX_PARAM_ROW rows_77[] = {
    { "Level", 7, 0.5f, 0, 0 }, // 0
    { "B1 Level", 7, 0.7f, 0, 0 }, // 1
    { "B2 Level", 7, 0.7f, 0, 0 }, // 2
    { "B3 Level", 7, 0.7f, 0, 0 }, // 3
    { "B4 Level", 7, 0.7f, 0, 0 }, // 4
    { "B5 Level", 7, 0.7f, 0, 0 }, // 5
    { "B6 Level", 7, 0.7f, 0, 0 }, // 6
    { "B7 Level", 7, 0.7f, 0, 0 }, // 7
    { "B8 Level", 7, 0.7f, 0, 0 }, // 8
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 9
    { "On", 11, 1.0f, 3, 0 }, // 10
};

// Type 78 "QMR Noise Chlorine": 27 parameters.
const FX_PARAM_ROW rows_78[] = {
    { "Level", 7, 0.0f, 0, 0 }, // 0
    { "B1 Freq", 7, 0.1f, 0, 0 }, // 1
    { "B1 Q", 7, 0.2f, 0, 0 }, // 2
    { "B1 Lvl", 7, 0.5f, 0, 0 }, // 3
    { "B2 Freq", 7, 0.2f, 0, 0 }, // 4
    { "B2 Q", 7, 0.2f, 0, 0 }, // 5
    { "B2 Lvl", 7, 0.5f, 0, 0 }, // 6
    { "B3 Freq", 7, 0.3f, 0, 0 }, // 7
    { "B3 Q", 7, 0.2f, 0, 0 }, // 8
    { "B3 Lvl", 7, 0.5f, 0, 0 }, // 9
    { "B4 Freq", 7, 0.4f, 0, 0 }, // 10
    { "B4 Q", 7, 0.2f, 0, 0 }, // 11
    { "B4 Lvl", 7, 0.5f, 0, 0 }, // 12
    { "B5 Freq", 7, 0.5f, 0, 0 }, // 13
    { "B5 Q", 7, 0.2f, 0, 0 }, // 14
    { "B5 Lvl", 7, 0.5f, 0, 0 }, // 15
    { "B6 Freq", 7, 0.6f, 0, 0 }, // 16
    { "B6 Q", 7, 0.2f, 0, 0 }, // 17
    { "B6 Lvl", 7, 0.5f, 0, 0 }, // 18
    { "B7 Freq", 7, 0.7f, 0, 0 }, // 19
    { "B7 Q", 7, 0.2f, 0, 0 }, // 20
    { "B7 Lvl", 7, 0.5f, 0, 0 }, // 21
    { "B8 Freq", 7, 0.8f, 0, 0 }, // 22
    { "B8 Q", 7, 0.2f, 0, 0 }, // 23
    { "B8 Lvl", 7, 0.5f, 0, 0 }, // 24
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 25
    { "On", 11, 1.0f, 3, 0 }, // 26
};

// Type 79 "QMR Phaser": 17 parameters.
const FX_PARAM_ROW rows_79[] = {
    { "Speed", 7, 0.0f, 0, 0 }, // 0
    { "Poles", 7, 0.5f, 0, 0 }, // 1
    { "Fdbk Level", 7, 0.5f, 0, 0 }, // 2
    { "Fdbk Color", 7, 0.5f, 0, 0 }, // 3
    { "Phase Mix", 7, 0.5f, 0, 0 }, // 4
    { "Manual", 7, 0.5f, 1, 0 }, // 5
    { "Phase Set", 7, 0.0f, 0, 0 }, // 6
    { "Hold", 7, 0.0f, 0, 0 }, // 7
    { "BPF Cutoff", 7, 0.0f, 0, 0 }, // 8
    { "BPF Q", 7, 0.0f, 0, 0 }, // 9
    { "Dir", 7, 0.0f, 0, 0 }, // 10
    { "OP Mono", 7, 0.0f, 0, 0 }, // 11
    { "OP Stereo", 7, 0.0f, 0, 0 }, // 12
    { "AP Delay", 7, 0.0f, 0, 0 }, // 13
    { "AP Coef", 7, 0.0f, 0, 0 }, // 14
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 15
    { "On", 11, 1.0f, 3, 0 }, // 16
};

// Type 80 "QMR Phaser 2": 20 parameters.
const FX_PARAM_ROW rows_80[] = {
    { "Speed", 7, 0.0f, 0, 0 }, // 0
    { "Mix", 7, 0.5f, 0, 0 }, // 1
    { "Feedback", 7, 0.0f, 0, 0 }, // 2
    { "Nbr.Stages", 7, 0.2f, 0, 0 }, // 3
    { "Freq.Min", 7, 0.6f, 0, 0 }, // 4
    { "Freq.Max", 7, 0.4f, 0, 0 }, // 5
    { "Fdbk Pos", 7, 0.0f, 0, 0 }, // 6
    { "Waveform", 7, 0.0f, 0, 0 }, // 7
    { "SNH", 7, 0.0f, 0, 0 }, // 8
    { "Smooth", 7, 0.0f, 0, 0 }, // 9
    { "Chaos", 7, 0.0f, 0, 0 }, // 10
    { "PH Dist Amt", 7, 0.0f, 0, 0 }, // 11
    { "PH Dist Ofs", 7, 0.0f, 0, 0 }, // 12
    { "Sign", 7, 0.0f, 0, 0 }, // 13
    { "Polarity", 7, 0.0f, 0, 0 }, // 14
    { "Var 1", 7, 0.0f, 0, 0 }, // 15
    { "Var 2", 7, 0.0f, 0, 0 }, // 16
    { "Phase Set", 7, 0.5f, 1, 0 }, // 17
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 18
    { "On", 11, 1.0f, 3, 0 }, // 19
};

// Type 81 "QMR Pitch Shifter": 4 parameters.
const FX_PARAM_ROW rows_81[] = {
    { "Pitch", 7, 0.5f, 1, 0 }, // 0
    { "Win.Dur", 7, 0.0f, 0, 0 }, // 1
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 2
    { "On", 11, 1.0f, 3, 0 }, // 3
};

// Type 82 "QMR Zavod Ezud": 21 parameters.
const FX_PARAM_ROW rows_82[] = {
    { "Speed", 7, 0.0f, 0, 0 }, // 0
    { "Width", 7, 0.0f, 0, 0 }, // 1
    { "Deph", 7, 0.0f, 0, 0 }, // 2
    { "Mix", 7, 0.0f, 0, 0 }, // 3
    { "Feedback", 7, 0.0f, 0, 0 }, // 4
    { "STDIF", 7, 0.0f, 0, 0 }, // 5
    { "Ch.Cross", 7, 0.0f, 0, 0 }, // 6
    { "Pan", 7, 0.0f, 0, 0 }, // 7
    { "Waveform", 7, 0.0f, 0, 0 }, // 8
    { "SNH", 7, 0.0f, 0, 0 }, // 9
    { "Smooth", 7, 0.0f, 0, 0 }, // 10
    { "Chaos", 7, 0.0f, 0, 0 }, // 11
    { "Dist.Amt", 7, 0.0f, 0, 0 }, // 12
    { "Dist.Ofs", 7, 0.0f, 0, 0 }, // 13
    { "Sign", 7, 0.0f, 0, 0 }, // 14
    { "Polarity", 7, 0.0f, 0, 0 }, // 15
    { "Var 1", 7, 0.0f, 0, 0 }, // 16
    { "Var 2", 7, 0.0f, 0, 0 }, // 17
    { "Phase Set", 7, 0.0f, 0, 0 }, // 18
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 19
    { "On", 11, 1.0f, 3, 0 }, // 20
};

// Type 83 "QMR Speaker Emulator": 9 parameters.
const FX_PARAM_ROW rows_83[] = {
    { "Type", 7, 0.0f, 0, 0 }, // 0
    { "Mid Lvl", 7, 0.0f, 0, 0 }, // 1
    { "Mid Freq", 7, 0.0f, 0, 0 }, // 2
    { "Treble Lvl", 7, 0.0f, 0, 0 }, // 3
    { "Treble Freq", 7, 0.0f, 0, 0 }, // 4
    { "Comb Level", 7, 0.0f, 0, 0 }, // 5
    { "Channels", 7, 0.0f, 0, 0 }, // 6
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 7
    { "On", 11, 1.0f, 3, 0 }, // 8
};

// Type 84 "QMR Squeezer": 7 parameters.
const FX_PARAM_ROW rows_84[] = {
    { "Freq", 7, 0.7f, 0, 0 }, // 0
    { "Reso", 7, 0.5f, 0, 0 }, // 1
    { "Color", 7, 0.0f, 0, 0 }, // 2
    { "Drive", 7, 0.5f, 0, 0 }, // 3
    { "Type", 7, 0.5f, 0, 0 }, // 4
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 5
    { "On", 11, 1.0f, 3, 0 }, // 6
};

// Type 85 "QMR Tremolo": 7 parameters.
const FX_PARAM_ROW rows_85[] = {
    { "Freq", 7, 0.5f, 0, 0 }, // 0
    { "Amount", 7, 1.0f, 0, 0 }, // 1
    { "WF", 7, 0.0f, 0, 0 }, // 2
    { "GSAT", 7, 0.0f, 0, 0 }, // 3
    { "Bias", 7, 0.5f, 1, 0 }, // 4
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 5
    { "On", 11, 1.0f, 3, 0 }, // 6
};

// Type 86 "QMR Wah": 4 parameters.
const FX_PARAM_ROW rows_86[] = {
    { "Freq", 7, 0.0f, 0, 0 }, // 0
    { "Q", 7, 0.4f, 0, 0 }, // 1
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 2
    { "On", 11, 1.0f, 3, 0 }, // 3
};

// Type 87 "QMR Wah 2": 4 parameters.
const FX_PARAM_ROW rows_87[] = {
    { "Pos", 7, 0.5f, 0, 0 }, // 0
    { "Type", 7, 0.0f, 0, 0 }, // 1
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 2
    { "On", 11, 1.0f, 3, 0 }, // 3
};

// Type 88 "QMR Rorevizov": 22 parameters.
const FX_PARAM_ROW rows_88[] = {
    { "Dry", 30, 1.0f, 0, 0 }, // 0
    { "Early", 30, 0.5f, 0, 0 }, // 1
    { "DFS", 30, 0.3f, 0, 0 }, // 2
    { "PreD", 30, 0.5f, 0, 0 }, // 3
    { "Nbr", 7, 0.5f, 0, 0 }, // 4
    { "Dur", 7, 0.5f, 0, 0 }, // 5
    { "Decay", 7, 0.5f, 0, 0 }, // 6
    { "Str", 7, 0.5f, 0, 0 }, // 7
    { "D.LC", 7, 0.0f, 0, 0 }, // 8
    { "D.HC", 7, 1.0f, 0, 0 }, // 9
    { "D.Dif", 7, 0.5f, 0, 0 }, // 10
    { "D.Dec", 7, 0.5f, 0, 0 }, // 11
    { "D.Sz", 7, 0.5f, 0, 0 }, // 12
    { "D.Pch", 13, 0.5f, 0, 0 }, // 13
    { "D.Mode", 7, 0.0f, 0, 0 }, // 14
    { "D.TLC", 7, 0.0f, 0, 0 }, // 15
    { "D.THC", 7, 1.0f, 0, 0 }, // 16
    { "D.DIF", 7, 0.5f, 0, 0 }, // 17
    { "FREEZE", 7, 0.0f, 0, 0 }, // 18
    { "FLUSH", 7, 0.0f, 0, 0 }, // 19
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 20
    { "On", 11, 1.0f, 3, 0 }, // 21
};

// Type 89 "QMR Spectral Freeze": 17 parameters.
const FX_PARAM_ROW rows_89[] = {
    { "1 frz", 7, 0.0f, 0, 0 }, // 0
    { "1 Gain", 7, 0.5f, 0, 0 }, // 1
    { "2 frz", 7, 0.0f, 0, 0 }, // 2
    { "2 Gain", 7, 0.5f, 0, 0 }, // 3
    { "3 frz", 7, 0.0f, 0, 0 }, // 4
    { "3 Gain", 7, 0.5f, 0, 0 }, // 5
    { "4 frz", 7, 0.0f, 0, 0 }, // 6
    { "4 Gain", 7, 0.5f, 0, 0 }, // 7
    { "XFADE", 7, 0.0f, 0, 0 }, // 8
    { "XFGAIN", 7, 0.5f, 0, 0 }, // 9
    { "MODE", 7, 0.0f, 0, 0 }, // 10
    { "PHASE", 69, 0.0f, 0, 0 }, // 11
    { "CRY AMT", 7, 0.0f, 0, 0 }, // 12
    { "CRY RAD", 7, 0.0f, 0, 0 }, // 13
    { "LOCK", 11, 0.0f, 2, 0 }, // 14
    { "Dry/Wet", 12, 1.0f, 0, 0 }, // 15
    { "On", 11, 1.0f, 3, 0 }, // 16
};

// Type 90 "QMR Velvet Freeze": 15 parameters.
const FX_PARAM_ROW rows_90[] = {
    { "1 frz", 7, 0.0f, 0, 0 }, // 0
    { "1 Gain", 7, 0.5f, 0, 0 }, // 1
    { "2 frz", 7, 0.0f, 0, 0 }, // 2
    { "2 Gain", 7, 0.5f, 0, 0 }, // 3
    { "3 frz", 7, 0.0f, 0, 0 }, // 4
    { "3 Gain", 7, 0.5f, 0, 0 }, // 5
    { "4 frz", 7, 0.0f, 0, 0 }, // 6
    { "4 Gain", 7, 0.5f, 0, 0 }, // 7
    { "XFADE", 7, 0.0f, 0, 0 }, // 8
    { "XFGAIN", 7, 0.5f, 0, 0 }, // 9
    { "MODE", 7, 0.0f, 0, 0 }, // 10
    { "GSIZE", 7, 0.5f, 0, 0 }, // 11
    { "DENSITY", 7, 0.5f, 0, 0 }, // 12
    { "Dry/Wet", 7, 1.0f, 0, 0 }, // 13
    { "On", 11, 1.0f, 3, 0 }, // 14
};

// Type 91 "QMR Freeze Machine": 55 parameters.
const FX_PARAM_ROW rows_91[] = {
    { "FREEZE", 7, 0.0f, 0, 0 }, // 0
    { "TUNE", 13, 0.5f, 0, 0 }, // 1
    { "RMS", 11, 0.0f, 3, 0 }, // 2
    { "V.ADSR", 14, 0.5f, 0, 0 }, // 3
    { "CRY AMT1", 7, 0.0f, 0, 0 }, // 4
    { "CRY RAD1", 7, 0.0f, 0, 0 }, // 5
    { "CMB NUM1", 7, 0.0f, 0, 0 }, // 6
    { "COMB DW1", 7, 0.0f, 0, 0 }, // 7
    { "LOCK", 11, 0.0f, 3, 0 }, // 8
    { "DET.PITCH", 13, 0.5f, 0, 0 }, // 9
    { "DET.FINE", 78, 0.5f, 0, 0 }, // 10
    { "V.SL.1", 14, 1.0f, 0, 0 }, // 11
    { "V.SL.2", 14, 1.0f, 0, 0 }, // 12
    { "V.SL.3", 14, 1.0f, 0, 0 }, // 13
    { "V.SL.4", 14, 1.0f, 0, 0 }, // 14
    { "TIME GAP", 0, 0.0f, 0, 0 }, // 15
    { "SCAN", 7, 0.0f, 0, 0 }, // 16
    { "SCAN Q", 7, 0.0f, 0, 0 }, // 17
    { "O1 VOL", 14, 1.0f, 0, 0 }, // 18
    { "O2 VOL", 14, 1.0f, 0, 0 }, // 19
    { "O2 PCH", 45, 0.5f, 0, 0 }, // 20
    { "O2 TYPE", 15, 0.0f, 0, 0 }, // 21
    { "O2 MOD", 7, 0.0f, 0, 0 }, // 22
    { "BEND", 46, 0.5f, 0, 0 }, // 23
    { "SCALE", 50, 0.0f, 0, 0 }, // 24
    { "SC.POST", 11, 0.0f, 3, 0 }, // 25
    { "SC.ROOT", 3, 0.5f, 0, 0 }, // 26
    { "O2 ON", 11, 0.0f, 3, 0 }, // 27
    { "WT ON", 11, 0.0f, 3, 0 }, // 28
    { "MULTI", 11, 0.0f, 3, 0 }, // 29
    { "SC.ON", 11, 0.0f, 3, 0 }, // 30
    { "CRY AMT2", 7, 0.0f, 0, 0 }, // 31
    { "CRY RAD2", 7, 0.0f, 0, 0 }, // 32
    { "CMB NUM2", 7, 0.0f, 0, 0 }, // 33
    { "COMB DW2", 7, 0.0f, 0, 0 }, // 34
    { "CRY AMT3", 7, 0.0f, 0, 0 }, // 35
    { "CRY RAD3", 7, 0.0f, 0, 0 }, // 36
    { "CMB NUM3", 7, 0.0f, 0, 0 }, // 37
    { "COMB DW3", 7, 0.0f, 0, 0 }, // 38
    { "CRY AMT4", 7, 0.0f, 0, 0 }, // 39
    { "CRY RAD4", 7, 0.0f, 0, 0 }, // 40
    { "CMB NUM4", 7, 0.0f, 0, 0 }, // 41
    { "COMB DW4", 7, 0.0f, 0, 0 }, // 42
    { "PCH.1", 13, 0.5f, 1, 0 }, // 43
    { "PCH.2", 13, 0.5f, 1, 0 }, // 44
    { "PCH.3", 13, 0.5f, 1, 0 }, // 45
    { "PCH.4", 13, 0.5f, 1, 0 }, // 46
    { "BIP", 14, 0.0f, 0, 0 }, // 47
    { "A", 7, 0.0f, 0, 0 }, // 48
    { "H", 7, 0.0f, 0, 0 }, // 49
    { "D", 7, 0.5f, 0, 0 }, // 50
    { "S", 7, 0.5f, 0, 0 }, // 51
    { "R", 7, 0.1f, 0, 0 }, // 52
    { "Dry/Wet", 7, 1.0f, 0, 0 }, // 53
    { "On", 11, 1.0f, 3, 0 }, // 54
};

// clang-format on
} // namespace

// Layouts: columns, arrangement (rows), first column, on-switch, Dry/Wet, rows, row count.
const FX_TYPE_PARAMS FX_param_table_library[] = {
    { 60, 18, 1, 1, 15, 14, rows_60, (int) std::size (rows_60) },
    { 61, 12, 1, 1, 10, 9, rows_61, (int) std::size (rows_61) },
    { 62, 13, 1, 1, 11, 10, rows_62, (int) std::size (rows_62) },
    { 63, 10, 1, 2, 6, 5, rows_63, (int) std::size (rows_63) },
    { 64, 16, 2, 0, 15, 14, rows_64, (int) std::size (rows_64) },
    { 65, 10, 1, 2, 4, 3, rows_65, (int) std::size (rows_65) },
    { 66, 26, 2, 0, 19, 18, rows_66, (int) std::size (rows_66) },
    { 67, 10, 1, 2, 2, 1, rows_67, (int) std::size (rows_67) },
    { 68, 10, 1, 2, 4, 3, rows_68, (int) std::size (rows_68) },
    { 69, 10, 1, 2, 4, 3, rows_69, (int) std::size (rows_69) },
    { 70, 10, 1, 2, 4, 3, rows_70, (int) std::size (rows_70) },
    { 71, 15, 1, 1, 12, 11, rows_71, (int) std::size (rows_71) },
    { 72, 11, 1, 1, 9, 8, rows_72, (int) std::size (rows_72) },
    { 73, 10, 1, 2, 2, 1, rows_73, (int) std::size (rows_73) },
    { 74, 28, 2, 0, 21, 20, rows_74, (int) std::size (rows_74) },
    { 75, 36, 2, 0, 27, 26, rows_75, (int) std::size (rows_75) },
    { 76, 16, 1, 1, 12, 11, rows_76, (int) std::size (rows_76) },
    { 77, 13, 1, 1, 10, 9, rows_77, (int) std::size (rows_77) },
    { 78, 36, 2, 0, 26, 25, rows_78, (int) std::size (rows_78) },
    { 79, 23, 2, 0, 16, 15, rows_79, (int) std::size (rows_79) },
    { 80, 26, 2, 0, 19, 18, rows_80, (int) std::size (rows_80) },
    { 81, 10, 1, 2, 3, 2, rows_81, (int) std::size (rows_81) },
    { 82, 27, 2, 0, 20, 19, rows_82, (int) std::size (rows_82) },
    { 83, 11, 1, 1, 8, 7, rows_83, (int) std::size (rows_83) },
    { 84, 10, 1, 2, 6, 5, rows_84, (int) std::size (rows_84) },
    { 85, 10, 1, 2, 6, 5, rows_85, (int) std::size (rows_85) },
    { 86, 10, 1, 2, 3, 2, rows_86, (int) std::size (rows_86) },
    { 87, 10, 1, 2, 3, 2, rows_87, (int) std::size (rows_87) },
    { 88, 23, 2, 0, 21, 20, rows_88, (int) std::size (rows_88) },
    { 89, 18, 2, 0, 16, 15, rows_89, (int) std::size (rows_89) },
    { 90, 16, 2, 0, 14, 13, rows_90, (int) std::size (rows_90) },
    { 91, 56, 2, 0, 54, 53, rows_91, (int) std::size (rows_91) },
};
// Taken from the array itself, so a row added above is counted without another edit; it has to
// stay in this source, after the array, where the length is known. The index built in
// FX_get_type_params walks exactly this many entries and files each under its type number, so the
// order of the rows is free, but a second row with the same type would replace the first.
// FX_PARAM_COUNT is a separate handwritten list: adding a parameter to type 61, for instance,
// changes its row count here from 11 to 12 but leaves the 11 there until it is edited too.
const int FX_param_table_library_size = (int) std::size (FX_param_table_library);
