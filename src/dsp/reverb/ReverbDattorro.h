// Plate reverberator after Dattorro's figure-of-eight tank: two branches of modulated
// all-passes, delays and damping filters feeding each other, read by seven taps per output,
// followed by four output diffusers and a band filter per output channel.
#pragma once

#include "dsp/reverb/ApfLine.h"
#include "dsp/reverb/DelayFrac.h"
#include "dsp/reverb/DelayPlain.h"
#include "dsp/reverb/ReverbBandFilter.h"

#include <array>
#include <cstdint>

namespace vad::dsp::spat
{

class ReverbDattorro
{
public:
    // Longest block processed in one tank pass.
    static constexpr int MAX_CHUNK = 64;
    // Number of output taps per channel.
    static constexpr int NBR_TAPS = 7;
    // Number of output diffusers per channel.
    static constexpr int NBR_DIFF = 4;

    // Band edges and the coefficients computed from them.
    struct FilterSpec
    {
        // Low edge in Hz.
        float f_lo = 20;
        // High edge in Hz; below f_lo the filter stops the band instead of passing it.
        float f_hi = 20000;
        // Filter coefficients.
        float g0 = 0, g1 = 0, g2 = 0;
        // Output mixes of the input, the band state and the low state.
        float m0 = 1, m1 = 0, m2 = 0;
    };

    // Delay modulation of one tank all-pass.
    struct ModDlyState
    {
        // Delay from the length table, samples.
        float dly_nominal = 0;
        // Nominal delay times the room size, samples.
        float dly_base = 0;
        // Largest delay, samples.
        int dly_max = 0;
        // Saw phase, -1..1.
        float saw_phase = 0;
        // Saw phase step per sample.
        float saw_step = 0;
        // Length of a random segment, samples.
        int rnd_len = 1;
        // Position in the random segment.
        int rnd_pos = 0;
        // Random value change per sample.
        float rnd_step = 0;
        // Random value, -1..1.
        float rnd_val = 0;
    };

    // One tank branch (A or B) with the output stage of one channel (left or right).
    struct Channel
    {
        // Output diffusers (fixed delays).
        std::array<DelayAllPass<float, 6>, NBR_DIFF> diff_arr;
        // Output band filter.
        BandFilter flt_out;
        // Modulated first all-pass, first delay and damping filter.
        ApfLine<1, true, true> line;
        // Modulated second all-pass.
        DelayAllPass<float, 6> apf2;
        // Second delay.
        DelayPlain dly2;
        // Modulation of the two all-passes.
        std::array<ModDlyState, 2> mod_arr;
        // Delays of the current chunk for the two all-passes, 1/64 samples.
        std::array<std::array<int, MAX_CHUNK>, 2> dly_buf_arr{};
        // Output taps, samples.
        std::array<int, NBR_TAPS> tap_arr{};
        // Nominal lengths of the two plain delays, samples.
        float dly1_nominal = 0;
        float dly2_nominal = 0;
    };

    // Sized for 44100 Hz.
    ReverbDattorro();

    // Sizes the tank, the taps and the diffusers for the rate; reseeds the modulation and
    // flushes the tank.
    void set_sample_freq(double fs);
    // Computes the coefficients of spec for the reverberator's sample rate.
    void compute_filter_coef(FilterSpec &spec) const;
    // Fills dly_arr with nbr_spl (<= 64) delays in 1/64 samples and advances the state.
    void process_modulation_block(int *dly_arr, ModDlyState &state, int nbr_spl);
    // Zeroes every ring, write position and filter state of both channels and the cross-feed.
    void flush_tank();

    // Gain of both branches after each of their delays (1 skips it, 0 silences the branch).
    void set_decay(float decay) { _decay = decay; }
    // Scales the tank delays (0..4).
    void set_room_size(float size);
    // Output diffusion amount (diffuser coefficients 0.7, 0.7, 0.5, 0.5 times it).
    void set_diffusion_out(float amount);
    // Tank diffusion amount (all-pass coefficients -0.75 and 0.625 times it).
    void set_diffusion_tank(float amount);
    // Gain applied to both inputs.
    void set_input_gain(float gain) { _gain_in = gain; }
    // Saw and random modulation depths in samples.
    void set_mod_depth(float saw_spl, float rnd_spl) { _depth_saw = saw_spl; _depth_rnd = rnd_spl; }
    // Saw phase step per sample of the four modulations (2 f / fs for a saw of f Hz).
    void set_mod_saw_step(float step);
    // Pitch shift per lap in cents; multi spreads it over the four modulated all-passes, else
    // half B's second all-pass alone carries it. Sets the saw depth and the saw phase steps.
    void set_pitch(float cents, bool multi);
    // Freeze target: on fades the input out (about 10 ms) and holds the decay gain at 1.
    void set_freeze(bool on) { _freeze_tgt = on ? 1.0f : 0.0f; }
    // Saw phases and random positions to their staggered starts, the generator to its seed,
    // the freeze amount to its target.
    void restart_modulation();
    // restart_modulation, and the random walks back at rest (value and slope 0), as built.
    void reset_modulation();
    // Coefficients of the two output band filters.
    void set_filter_out(const FilterSpec &spec);
    // Coefficients of the two tank damping filters.
    void set_filter_tank(const FilterSpec &spec);
    // Runs the tank: feed0 enters branch B, feed1 branch A (crossed); out0 and out1 are the
    // left and right outputs. Outputs may equal inputs. With a mix, the left and right outputs
    // run through it (its sample index counts from the block's start) into out0 and out1, in
    // the loop of the tank's own filters where the taps allow; its terms must not be out0 or out1.
    void process_block(const float *feed0, const float *feed1, float *out0, float *out1, int nbr_spl,
                       HighPassMix *mix = nullptr);

    // Sample rate in Hz.
    float get_sample_freq() const { return _fs; }
    // 0.03 s in samples (used by the unit).
    float get_len_30ms() const { return _len_30ms; }
    // Shortest modulated delay, samples.
    float get_min_mod_dly() const { return _min_mod_dly; }
    // Saw depth G (signed) and random depth R, samples.
    float get_mod_depth_saw() const { return _depth_saw; }
    float get_mod_depth_rnd() const { return _depth_rnd; }
    // Saw speed factor K (1 unless the saw depth was limited to 0.03 s).
    float get_pitch_speed() const { return _pitch_speed; }
    // Current freeze amount (0..1) and its target.
    float get_freeze_amount() const { return _freeze_cur; }
    float get_freeze_target() const { return _freeze_tgt; }
    // Length of the last sub-block the tank ran, samples.
    int get_last_sub_block_len() const { return _last_chunk; }
    // Channel c (0: branch A, left; 1: branch B, right), for inspection.
    const Channel &use_channel(int c) const { return _chn_arr[std::size_t(c)]; }

private:
    uint64_t gen_rnd();
    void apply_room_size();
    void run_branch(Channel &chn, float *buf, float decay, int nbr_spl);
    static void apply_decay(float *buf, float decay, int nbr_spl);
    int prepare_sub_block(int nbr_left);
    // process_modulation_block over the four modulated all-passes for nbr_spl samples.
    void run_modulation(int nbr_spl);
    // Output taps of channel c for the nbr_spl samples of a sub-block, into dst; base is -nbr_spl
    // once the sub-block is written, 0 before (taps of at least nbr_spl samples only).
    void compute_output_block(int c, float *dst, int nbr_spl, int base) const;

    float _fs = 44100;
    float _inv_fs = 1.0f / 44100;
    float _len_30ms = 0;
    float _min_mod_dly = 0;
    std::array<Channel, 2> _chn_arr;
    std::array<float, 128> _xfeed{};
    int _xfeed_pos = 0;
    float _depth_saw = 0;
    float _depth_rnd = 0;
    uint64_t _rnd_s0 = 0;
    uint64_t _rnd_s1 = 0;
    float _decay = 0.5f;
    float _size = 1;
    float _diff_out = 1;
    float _diff_tank = 1;
    float _gain_in = 1;
    int _last_chunk = MAX_CHUNK;
    // Shortest output tap of both channels, samples.
    int _min_tap = 0;
    float _pitch_speed = 1;
    // Freeze smoothing: per-sample coefficient a, 1 - (1 - a)^m for sub-blocks of m samples.
    float _freeze_coef = 1;
    std::array<float, MAX_CHUNK + 1> _freeze_step_arr{};
    float _freeze_cur = 0;
    float _freeze_tgt = 0;
};

} // namespace vad::dsp::spat
