// Wave shapers with memory: the attractor swing and the random walk.
#pragma once

#include <cstdint>

namespace vad::dsp::shape
{

// Follows the input bent towards +1 or -1; above the threshold it swings between the two
// thresholds with a speed limit growing with the long-term level.
class DistAttract
{
public:
    // Sub-block length of the level pass.
    static constexpr int MAX_SUB_LEN = 256;

    // Sets the sample rate; the level follower gets a time constant of 1 s.
    void set_sample_freq(float fs);
    // Ends the attracted state and zeroes the output and the follower; direction and speed stay.
    void clear_buffers();
    // Processes len >= 1 samples; dst may equal src.
    void process_block(float *dst, const float *src, int len);

private:
    struct Follower
    {
        float sample_freq = 44100;
        float time = 0.001f;
        float ms = 0;
        float coef = 1.0f / (44100 * 0.001f + 0.501f);
    };

    float _sample_freq = 0;
    float _attractor[2] = {1.0f, -1.0f};
    float _thr = 2.0f;
    bool _attracted = false;
    float _dir = 1.0f;
    float _speed = 0;
    float _speed_floor = 1.0f / 256;
    float _rate = 1.0f;
    float _val = 0;
    Follower _follower;
};

// Replaces the signal by straight segments of random length, each heading for the mean
// of the input over the previous segment.
class DistRandWalk
{
public:
    // Sets the sample rate; the segment length scale is fs / 2300.
    void set_sample_freq(float fs);
    // Restarts the segment at the output 0; the random state keeps its value.
    void clear_buffers();
    // Processes len samples (nothing for len <= 0); dst may equal src.
    void process_block(float *dst, const float *src, int len);

private:
    uint32_t draw();

    float _sample_freq = 44100;
    uint32_t _rnd_state = 1;
    int32_t _offset = 131072;
    float _scale = 1.0f / 65536;
    float _sum = 0;
    float _val = 0;
    float _slope = 0;
    float _len_scale = 44100.0f / 2300.0f;
    int32_t _pos = 0;
    int32_t _len = 1;
};

} // namespace vad::dsp::shape
