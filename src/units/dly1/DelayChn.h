// One side of the stereo delay: a 4-second line read through a cross-fading reader, and the
// tone filter (a high cut moved down or a low cut moved up by one control).
#pragma once

#include "dsp/delay/DelayLine.h"
#include "dsp/delay/DelayLineReader.h"
#include "dsp/iir/Biquad.h"
#include "dsp/interp/InterpolatorInterface.h"

#include <array>
#include <limits>

namespace vad::pi::dly1
{

/// Edges of the tone filter's band.
struct DelayToneBand
{
    float lo;
    float hi;
};

class DelayChn
{
public:
    /// Longest delay in seconds.
    static constexpr double max_time = 4.0;
    /// Length of a delay-time cross-fade in samples.
    static constexpr int xfade_len = 256;
    /// Size of the shared feed and work buffer.
    static constexpr int buf_len = 1024;

    /// Connects the shared interpolator and the shared feed/work buffer (buf_len floats).
    void init(dsp::rspl::InterpolatorInterface& interp, float* buf_fb);
    /// Rate: resizes the line for max_time.
    void set_sample_freq(double fs);
    /// Band edges of a filter value x (-1..1) at rate fs, the high edge at most 0.48 fs and the
    /// low edge at most the high one.
    static DelayToneBand compute_band(float x, double fs);
    /// Designs the tone filter from x (a value equal to the last one keeps the design).
    void set_filter(float x);
    /// Takes the other side's tone design (coefficients and band, not its history); both sides
    /// must run at the same rate.
    void copy_filter_design(const DelayChn& other);
    /// New delay time (seconds): a cross-fade now, or when the running one ends; the time last
    /// asked for changes nothing.
    void set_delay_time(double t);
    /// Longest chunk that can be read before it is written.
    int get_max_chunk() const noexcept { return max_chunk; }
    /// Reads n samples (n <= get_max_chunk()) through the tone filter into dst.
    void read(float* dst, int n);
    /// read() of two channels, their tone filters side by side.
    static void read_pair(DelayChn& a, float* dst_a, DelayChn& b, float* dst_b, int n);
    /// Writes n samples into the line.
    void write(const float* src, int n) { dly_line.push_block(src, n); }
    /// Line contents 0; the reader jumps to its last requested time; filter histories 0.
    void clear_buffers();

    const dsp::iir::Biquad& use_filter() const noexcept { return filter; }
    double get_freq_lo() const noexcept { return freq_lo; }
    double get_freq_hi() const noexcept { return freq_hi; }
    /// Delay at the reader's current position (seconds).
    double get_reader_time() const noexcept { return reader.get_delay_time(); }
    /// True while a delay-time cross-fade runs.
    bool is_crossfading() const noexcept { return reader.is_in_transition(); }

private:
    void setup_reader();
    void update_max_chunk();
    double tan_of_freq(int slot, double f);

    /// Memo of tan(pi f / rate) for the band's low edge, high edge and centre: a filter move
    /// usually shifts one edge only.
    struct TanMemo
    {
        double freq = -1.0;
        double val = 0.0;
    };

    double sample_freq = 44100.0;
    dsp::dly::DelayLine dly_line;
    dsp::dly::DelayLineReader reader;
    dsp::iir::Biquad filter;
    double freq_lo = 5.0;
    double freq_hi = 20000.0;
    double dly_time = 1.0;
    /// Shortest time the reader may read until it is idle again (current, fading and pending).
    double dly_min_active = 1.0;
    float* buf_fb = nullptr;
    int max_chunk = buf_len;
    std::array<TanMemo, 3> tan_memo {};
    /// The filter value of the current design; NaN before the first design at this rate.
    float filter_x = std::numeric_limits<float>::quiet_NaN();
    /// True once dly_time has been passed to the reader (the constructed reader is elsewhere).
    bool dly_time_sent = false;
};

} // namespace vad::pi::dly1
