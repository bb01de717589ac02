#pragma once

// What "Noise Bleach" keeps of its gate for its "GATE", "CLEAN" and "BLEACH" buttons (none of it is
// posted to the editor). One band is looked at per block, in turn: its display waveform (the mean
// of the two channels' band signals before any gain), its three values from the exchange block
// (final gain, detector gain, meter) and a 256-entry history of its meter and of its final gain.
// The eight band meters are followed every block: a higher value is taken at once, otherwise they
// fall by one unit per second, never below the gate's present value.  A press of one of the buttons
// asks for suggested band levels: once every band's meter history is full (256 looks at each band,
// 2048 blocks), each band gets a level worked out from the minimum, maximum and mean of its
// history, for the slot to put on the band's "SUB" knob. The three buttons differ in how hard they
// gate: "GATE" follows the mean level, "CLEAN" and "BLEACH" a third and nearly half of the loudest
// level seen, with a weight per band.

#include <cstdint>

class Didadu_FX_Noise_Bleach_Analysis
{
public:
    static constexpr int kBands = 8;
    static constexpr int kBlock = 64;
    static constexpr int kHistory = 256;   ///< entries of each band's histories
    static constexpr float kHistoryTop = 10.0f; ///< history entries are limited to 0..10

    /// What a press asks for; a later kind in this order wins over an earlier one pressed in the
    /// same block.
    enum Request : int32_t
    {
        kNoRequest = 0,
        kGateRequest = 1,
        kCleanRequest = 2,
        kBleachRequest = 3
    };

    /// The two histories of each band.
    enum History : int32_t
    {
        kMeterHistory = 0, ///< the band meter (exchange entry 16 + band): what the suggestions read
        kGainHistory = 1,  ///< the band's final gain (exchange entry band): what the gate did
        kHistories = 2
    };

    /// Takes the button states of this block: a button that is on now and was off in the last
    /// block asks for suggestions (see Request for two at once). Returns true when it asked.
    bool take_buttons (bool gate, bool clean, bool bleach);

    /// Records one processed block of n samples (1..64) for band `band` 0..7: `exchange` is the
    /// gate's block after processing; `bandLeft` and `bandRight` hold the band's signal of each
    /// channel, read only when `showWaveform` is on (otherwise the band's display waveform is
    /// silent). Updates that band's waveform, values and histories and every band meter.
    void record_block (int band, const float* exchange, const float* bandLeft, const float* bandRight,
                       bool showWaveform, int n, double sampleRate);

    /// When a request waits and every band's meter history is full, works the suggested levels
    /// out (bands that are not soloed while some band is get -1) and returns true; the request is
    /// then answered. Otherwise false; a request waits for its histories.
    bool suggest (const bool* solos);

    /// Forgets every record: waveforms, values, histories and meters (a waiting request stays).
    void clear();

    /// True when every band's meter history holds kHistory entries.
    bool histories_full() const;

    float waveform[kBands][kBlock] = {};   ///< each band's display waveform, -1..1
    int32_t waveform_length[kBands] = {};  ///< samples of each waveform
    float values[kBands][3] = {};          ///< final gain, detector gain and meter of the last look
    float history[kHistories][kBands][kHistory] = {}; ///< ring histories, limited to 0..10
    int32_t history_next[kBands] = {};     ///< next write position of each band's histories
    int32_t history_count[kBands] = {};    ///< entries written, up to kHistory
    float meters[kBands] = {};             ///< band meters, held and falling
    float suggested[kBands] = { -1, -1, -1, -1, -1, -1, -1, -1 }; ///< last suggested levels, -1 none
    Request pending = kNoRequest;          ///< request waiting for full histories
    Request answered = kNoRequest;         ///< the request the last suggestions answered
    bool last_buttons[3] = {};             ///< "GATE", "CLEAN", "BLEACH" in the last block
    bool empty = true;                     ///< nothing recorded since construction or the last clear
};
