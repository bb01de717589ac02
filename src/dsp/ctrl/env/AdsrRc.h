// Attack-decay-sustain-release envelope made of exponential (RC) segments.
#pragma once

namespace vad::dsp::ctrl::env
{

// Each segment aims at an asymptote slightly beyond its final level and stops when the curve
// reaches that level, so every segment ends in finite time with a visible slope. A segment is a
// geometric sequence whose length is worked out once when it starts: no per-sample exp or log.
class AdsrRc
{
public:
    // Segment numbers.
    enum Seg
    {
        Seg_OFF = 0,
        Seg_ATK,
        Seg_DCY,
        Seg_SUS,
        Seg_RLS,

        Seg_NBR_ELT
    };

    // Remaining-sample count of a segment that never ends by itself.
    static constexpr int _endless = 2147483647;
    // Sustain times at or above this are endless.
    static constexpr float _sus_time_endless = 1999.0f;

    // Default times and levels, 44100 Hz.
    AdsrRc();
    virtual ~AdsrRc() = default;

    // Sample rate in Hz (> 0); recomputes every segment.
    void set_sample_freq(float fs);
    // Sustain level 0..1; a running endless sustain glides to it over the decay time.
    void set_sus_lvl(float lvl);
    // Attack time in seconds (> 0); a running attack bends to it from where it stands.
    void set_atk_time(float t) { _atk_time = t; retarget(Seg_ATK); advance(); }
    // Decay time in seconds (> 0).
    void set_dcy_time(float t) { _dcy_time = t; retarget(Seg_DCY); advance(); }
    // Sustain time in seconds; 1999 or more is endless.
    void set_sus_time(float t) { _sus_time = t; retarget(Seg_SUS); advance(); }
    // Release time in seconds (> 0).
    void set_rls_time(float t) { _rls_time = t; retarget(Seg_RLS); advance(); }

    // Starts the attack from the current value (no reset to 0).
    void note_on();
    // Starts the release, unless off or already releasing.
    void note_off();
    // Writes nbr_spl samples of the envelope into dst.
    void process_block(float *dst, int nbr_spl);

    // Current value.
    float get_val() const { return _cur_val; }
    // Current segment number (Seg).
    int get_cur_seg() const { return _cur_seg; }
    // Samples left in the current segment (_endless for an endless one; 0 when off).
    int get_remaining() const { return _cur_ptr != nullptr ? _cur_ptr->_remaining : 0; }

    // Segment that follows each segment.
    static const unsigned _next_seg[Seg_NBR_ELT];

private:
    struct SegInfo
    {
        float _dist = 1;               // current value minus asymptote
        float _end_eps = 0.00390625f;  // distance to the final level at which the segment ends
        float _final = 0;              // level the segment reaches
        float _mult = 0.99609375f;     // distance factor per sample
        float _asym = 0;               // asymptote
        int _remaining = 1417;         // samples left
    };

    void aim(SegInfo &seg, float v);
    void aim_decay(float v);
    void update_mult(int seg);
    void retarget(int seg);
    void advance();

    float _sample_freq = 44100;
    float _atk_time = 0.005f;
    float _atk_virt_lvl = 1.5f;
    float _dcy_time = 0.05f;
    float _sus_time = _sus_time_endless;
    float _sus_lvl = 0.75f;
    float _rls_time = 0.1f;
    float _cur_val = 0;
    int _cur_seg = Seg_OFF;
    SegInfo *_cur_ptr = nullptr;
    SegInfo _seg_arr[4];
    SegInfo *_seg_ptr_arr[Seg_NBR_ELT];
};

} // namespace vad::dsp::ctrl::env
