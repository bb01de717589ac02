// Pitch shifter ("psh1", unit type 81): two read heads per channel sweep a delay line at the
// transposed speed; every window a fresh head takes over through a smoothstep crossfade.
#pragma once

#include "dsp/delay/DelayLine.h"
#include "dsp/delay/DelayLineReaderPitch.h"
#include "dsp/interp/InterpolatorInterface.h"
#include "units/psh1/PitchShift1Desc.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <vector>

namespace vad::pi::psh1
{

class PitchShift1 : public UnitScheme<PitchShift1, PitchShift1Desc>
{
public:
    explicit PitchShift1(piapi::HostInterface& host);

    /// Read speed for a pitch in octaves: the fast power of two (exact at whole octaves).
    static float ratio_of(float octaves) noexcept;

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// Crossfade length in samples.
    int get_fade_len() const noexcept { return fade_len; }
    /// The crossfade table (fade_len + 3 entries in use).
    const std::vector<float>& use_fade_table() const noexcept { return fade_table; }
    /// The reader of channel c.
    const dsp::dly::DelayLineReaderPitch<float>& use_reader(int c) const { return chn_arr[size_t(c & 1)].reader; }
    /// Head delay the readers aim at (s).
    float get_target_delay() const noexcept { return target_dly; }

private:
    struct Channel
    {
        dsp::dly::DelayLine line;
        dsp::dly::DelayLineReaderPitch<float> reader;
    };

    void build_table(int len);
    void jump_readers();

    float min_target_dly = 0.0f;
    std::array<Channel, 2> chn_arr;
    dsp::rspl::InterpolatorHermite43 interp;
    double table_fs = 0.0;
    double window = 0.01;
    int fade_len = 0;
    float target_dly = 0.0f;
    std::vector<float> fade_table;
    std::vector<float> scratch;
};

} // namespace vad::pi::psh1
