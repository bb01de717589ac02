#pragma once

// The picture of a "Noise Bleach" slot that the engine posts to the editor (code
// kNoiseBleachDisplayPost, about 30 times a second while the slot runs and the waveform setting
// is on): the analysis records of the unit copied at one moment. The snapshots come from a fixed
// store, so the audio thread takes one without reaching the heap; whoever frees the record gives
// the snapshot back (COMMAND_POST_free does so by the code).

#include "effects/Didadu_FX_Noise_Bleach_Analysis.h"

#include <cstdint>

/// Engine-to-editor code of the snapshot post. Record: id0..id2 the slot's rack, level and effect
/// index, id3 -1; i0 the band looked at last; payload a Didadu_FX_Noise_Bleach_Display (owned).
constexpr int kNoiseBleachDisplayPost = 557;

/// One snapshot of a Noise Bleach slot's analysis.
struct Didadu_FX_Noise_Bleach_Display
{
    using Analysis = Didadu_FX_Noise_Bleach_Analysis;
    static constexpr int kBands = Analysis::kBands;

    // No member initialisers: a snapshot is taken from the store and written whole by copy_from.
    int32_t newest_band;                                            ///< band whose records are newest
    float waveform[kBands][Analysis::kBlock];                       ///< display waveform per band, -1..1
    int32_t waveform_length[kBands];                                ///< samples of each waveform
    float values[kBands][3];                                        ///< final gain, detector gain, meter
    float history[Analysis::kHistories][kBands][Analysis::kHistory]; ///< oldest entry first
    int32_t history_count[kBands];                                  ///< entries filled, up to kHistory
    float meters[kBands];                                           ///< held band meters
    float suggested[kBands];                                        ///< last suggested levels, -1 none
    int32_t pending;                                                ///< a request waiting (Analysis::Request)
    int32_t answered;                                               ///< what the suggestions answered

    /// Copies the analysis, every member; the histories are unrolled so that entry 0 is the oldest.
    void copy_from (const Analysis& a, int newestBand);

    /// A snapshot from the store, or null when every one is out (the post is then skipped).
    static Didadu_FX_Noise_Bleach_Display* take();
    /// Gives a snapshot from take back; accepts null.
    static void give_back (void* snapshot) noexcept;
    /// Snapshots handed out and not given back.
    static int get_out_count();
    /// Builds the store (and writes its pages once) off the audio thread; the unit's constructor
    /// calls it.
    static void prepare();
};
