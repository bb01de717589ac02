#pragma once

// The "ZOR2" slot recorder (type 13): 128 recording slots in a ten-minute stereo store. Stand-in:
// the store is reserved and the rate fields exist; the block passes the audio unchanged.

#include <cstdint>

class Didadu_FX_ZOR2
{
public:
    /// Reserves the zeroed store (pages committed on first use). When it cannot be had the store
    /// stays null and the unit passes its input through.
    explicit Didadu_FX_ZOR2 (double sampleRate);
    ~Didadu_FX_ZOR2();
    Didadu_FX_ZOR2 (const Didadu_FX_ZOR2&) = delete;
    Didadu_FX_ZOR2& operator= (const Didadu_FX_ZOR2&) = delete;

    /// One block in place: the "Record" and "Magic Sens" switches; record gate, record trigger and
    /// decay; the switches of parameters 5 to 23 in order; the record-slots flag; dry/wet values and
    /// flag; the on switch and n samples (stand-in: the audio passes unchanged; the on/off level
    /// follows `on`).
    void filter (float* left, float* right, bool record, bool magicSens, float recordGate, float recordTrig, float decay,
                 bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool,
                 bool, bool, bool recordSlots, const float* dryWet, int dryWetVaries, bool on, int n);

    /// Stereo frames of the store: ten minutes at 44100 Hz.
    static constexpr int64_t kStoreFrames = 26460000;

    double sample_rate;            ///< the unit's sample rate
    double period;                 ///< 1 / rate
    float* store = nullptr;        ///< interleaved stereo store of kStoreFrames frames, or null
    float on_off_level = 0.0f;     ///< 0..1 fade of the on switch
};
