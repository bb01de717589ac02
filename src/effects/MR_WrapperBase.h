#pragma once

// What every library-unit wrapper holds: its unit with the host object the unit keeps a reference
// to, the largest block, the sample rate, the on/off level, two scratch buffers and one remembered
// last-sent value per unit parameter. The wrappers derive from it without virtual operations;
// the slot always reaches them by their own class.

#include "dsp/piapi/PluginPoolHost.h"
#include "effects/LibraryUnitStandIn.h"
#include "effects/UnitAllocation.h"

#include <cstdint>
#include <memory>

template <int RememberedCount>
class MR_WrapperBase
{
public:
    /// Number of remembered last-sent values (the unit's parameter count).
    static constexpr int remembered_count = RememberedCount;

    MR_WrapperBase (const MR_WrapperBase&) = delete;
    MR_WrapperBase& operator= (const MR_WrapperBase&) = delete;

    vad::PluginPoolHostMini host;              ///< pool host of id -1; declared first so it outlives the unit
    int64_t max_block_len = 64;                ///< largest block, always 64
    std::unique_ptr<LibraryUnitStandIn> unit;  ///< the wrapped library unit (stand-in)
    double sample_rate = 0.0;                  ///< the wrapper's sample rate
    float on_off_level = 0.0f;                 ///< 0..1 fade of the on switch; the slot's activity test reads it
    float scratch_left[64] = {};               ///< work buffer
    float scratch_right[64] = {};              ///< work buffer
    float last_sent[RememberedCount];          ///< value last sent per unit parameter, -1 never

protected:
    /// Builds the unit with id `unitId`, resets it for the rate and blocks of 64, stores the rate
    /// and marks every remembered value unsent. The second constructor argument of every wrapper is
    /// not used: the wrappers work in blocks of 64.
    MR_WrapperBase (double sampleRate, const char* unitId)
    {
        max_block_len = 64;
        unit.reset (new LibraryUnitStandIn (host, unitId, RememberedCount));
        int latency = 0;
        unit->reset (sampleRate, (int) max_block_len, latency);
        sample_rate = sampleRate;
        on_off_level = 0.0f;
        for (auto& v : last_sent)
            v = -1.0f;
    }
    ~MR_WrapperBase() = default;

    /// Until the unit runs here: the audio passes unchanged and the on/off level follows the switch
    /// by 0.005 per sample (raised from exactly 0 to 0.005 when switched on).
    void pass_through (bool on, int64_t n)
    {
        if (n < 1)
            return;
        unit_follow_on_switch (on_off_level, on, n);
        ++filter_calls;
    }

public:
    int filter_calls = 0; ///< number of per-block calls with at least one sample
};
