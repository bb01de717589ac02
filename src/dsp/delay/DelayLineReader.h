// Reader that turns delay changes of a delay line into glides or cross-fades.
#pragma once

#include "dsp/delay/DelayLine.h"

namespace vad::dsp::dly
{

class DelayLineReader
{
public:
    // Internal scratch used when the owner lends none, so that a cross-fade always
    // progresses through the destination in chunks of at most this size.
    static constexpr int FALLBACK_SCRATCH_LEN = 64;

    // Sets the line to read (not owned).
    void set_delay_line(const DelayLineReadInterface &line) { _line = &line; }
    // Lends the buffer that holds the old signal during a cross-fade (at least len floats).
    void set_tmp_buf(float *buf, int len) { _tmp_buf = buf; _tmp_len = len; }
    // Speed ratios within which a delay change glides; outside, it cross-fades.
    void set_resampling_range(double rate_min, double rate_max) { _rate_min = rate_min; _rate_max = rate_max; }
    // Cross-fade length in samples and an optional table of at least len gains of the new signal.
    void set_crossfade(int len, const float *shape_ptr) { _fade_len = len; _fade_shape = shape_ptr; }
    // Requests the delay dly (seconds), reached after transition_len samples.
    void set_delay_time(double dly, int transition_len);
    // Reads nbr_spl samples; pos_in_block is the read's position relative to the write
    // position (0 when reading before the block is written).
    void read_data(float *dst_ptr, int nbr_spl, int pos_in_block = 0);
    // Delay in seconds at the current read position.
    double get_delay_time() const { return _dly_cur; }
    // True while a glide or a cross-fade runs.
    bool is_in_transition() const { return _trans_pos >= 0; }
    // True when the running transition is a cross-fade.
    bool is_crossfading() const { return _trans_pos >= 0 && _xfade_flag; }

private:
    void start_transition(double dly, int transition_len);

    const DelayLineReadInterface *_line = nullptr;
    const float *_fade_shape = nullptr;
    float *_tmp_buf = nullptr;
    int _tmp_len = 0;
    double _rate_min = -2;
    double _rate_max = 2;
    double _dly_cur = 0;
    double _dly_old = 0;
    double _dly_new = 0;
    double _dly_req = 0;
    int _trans_len = 0;
    int _trans_pos = -1;
    int _req_countdown = -1;
    int _fade_len = 64;
    bool _xfade_flag = false;
    float _fallback_buf[FALLBACK_SCRATCH_LEN] = {};
};

// Cuts a run of samples on a ring into pieces within which no cursor wraps.
class RingBufVectorizer
{
public:
    // Largest number of cursors.
    static constexpr int MAX_NBR_CURS = 16;

    virtual ~RingBufVectorizer() = default;
    // Starts a run of len samples over a ring of ring_len, with nbr_curs cursor positions.
    void start(int ring_len, int len, const int *curs_arr, int nbr_curs);
    // Moves to the next piece.
    void next();
    // False once the whole run is done.
    bool is_rem_elt() const { return _rem > 0; }
    // Length of the current piece.
    int get_seg_len() const { return _seg; }
    // Position of cursor i at the start of the current piece.
    int get_curs_pos(int i) const { return _curs[i]; }

private:
    void compute_seg();

    int _ring_len = 0;
    int _curs[MAX_NBR_CURS] = {};
    int _rem = 0;
    int _seg = 0;
    int _nbr_curs = 0;
};

} // namespace vad::dsp::dly
