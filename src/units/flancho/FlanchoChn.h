// One channel of the flanger/chorus: a delay line with feedback read by up to four voices, each
// at a delay its own LFO sweeps around the centre delay.
#pragma once

#include "dsp/delay/DelayLine.h"
#include "dsp/delay/DelayLineReader.h"
#include "dsp/iir/Biquad.h"
#include "dsp/interp/InterpolatorInterface.h"
#include "dsp/osc/LfoModule.h"

#include <array>

namespace vad::pi::flancho
{

/// LFO waveforms.
enum WfType
{
    WfType_SINE = 0,
    WfType_TRIANGLE,
    WfType_PARABOLA,
    WfType_INV_PARABOLA,
    WfType_RAMP_UP,
    WfType_RAMP_DOWN,
    WfType_RANDOM,

    WfType_NBR_ELT
};

class FlanchoChn
{
public:
    /// Voices per channel.
    static constexpr int max_nbr_voices = 4;
    /// Longest delay of the line in seconds.
    static constexpr double max_delay = 0.08;

    FlanchoChn(dsp::rspl::InterpolatorInterface& interp, float* buf_read, int buf_read_len, float* buf_voice,
               int buf_voice_len);

    void set_sample_freq(double fs, bool fast, dsp::rspl::InterpolatorInterface& interp);
    void set_nbr_voices(int nbr);
    void set_wf_type(int wf_type);
    void update_lfo_param();
    void set_period(double per);
    void set_delay(double dly);
    void set_depth(double depth);
    void set_fdbk(double fdbk);
    void set_shape(double shape);
    void set_phase_set(double phase);
    void set_chn_phase(double phase);
    void set_mix_sub(bool sub) noexcept { mix_sub = sub; }
    /// Wet signal of nbr_spl samples of src into dst (distinct); input plus feedback into the line.
    void process_block(float* dst, const float* src, int nbr_spl);
    void clear_buffers();

    /// Voice offsets 2 (5/7)^k.
    static double phase_offset_of(int k) noexcept;
    /// Shape warp of an LFO value v with the current constants.
    double warp(double v) const noexcept;

    double get_lfo_phase(int voice) const { return voice_arr[size_t(voice)].lfo.get_phase(); }
    double get_voice_delay(int voice) const { return voice_arr[size_t(voice)].reader.get_delay_time(); }
    int get_lfo_step() const noexcept { return lfo_step; }
    int get_max_proc_len_fdbk() const noexcept { return max_proc_len_fdbk; }
    float get_voice_gain() const noexcept { return float(voice_gain); }
    double get_chn_phase() const noexcept { return chn_phase; }

private:
    struct Voice
    {
        dsp::dly::DelayLineReader reader;
        dsp::ctrl::lfo::LfoModule lfo;
        double phase_offset = 0.0;
        dsp::iir::OnePole hpf;
    };

    void setup_reader(Voice& v);
    void jump_reader(Voice& v, double t);
    void clamp_reader(Voice& v);
    void apply_wf(Voice& v);
    void update_max_proc_len();
    void update_lfo_step();
    void update_warp();
    double voice_delay_from_lfo(const Voice& v) const;

    dsp::dly::DelayLine delay_line;
    std::array<Voice, max_nbr_voices> voice_arr;
    double sample_freq = 44100.0;
    double chn_phase = 0.0;
    float* buf_read;
    int buf_read_len;
    float* buf_voice;
    int buf_voice_len;
    int nbr_voices = 1;
    double voice_gain = 1.0;
    double period = 1.0;
    double dly = 0.02;
    double depth = 0.5;
    double fdbk = 0.0;
    double shape = 0.0;
    int wf_type = WfType_SINE;
    bool mix_sub = false;
    int max_proc_len_fdbk = 64;
    int lfo_step = 64;
    double fdbk_cur = 0.0;
    double warp_a = 1.0, warp_b = 0.0, warp_k = 1.0, warp_c = 0.0;
};

} // namespace vad::pi::flancho
