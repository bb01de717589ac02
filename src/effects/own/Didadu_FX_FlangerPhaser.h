#pragma once

// The "Flanger/Chorus" (type 3) and "Phaser" (type 4) units: a stereo flanger of two short
// modulated delay lines with feedback, and a stereo phaser of two chains of six first-order
// all-pass stages with feedback. Both sweep by the per-sample "Position" values they are given,
// glide their wet share by 0.0001 per sample and fade on and off over 200 samples.

#include <vector>


class Didadu_FX_Flanger
{
public:
    /// Keeps both delay bounds in milliseconds and in samples; two zeroed lines of 8202 floats.
    Didadu_FX_Flanger (double sampleRate, float shortestMs, float longestMs);

    /// Recomputes the delay bounds in samples for the stored rate.
    void compute_delays();
    /// One block in place: position, feedback, dry/wet and spread values with their flags, the sign
    /// of the signal written into the lines, the on switch and n samples.
    void filter (float* left, float* right, const float* position, int positionVaries, const float* feedback,
                 int feedbackVaries, const float* dryWet, int dryWetVaries, const float* spread, int spreadVaries,
                 float sign, bool on, int n);

    /// Line size; positions 0..8191 are used.
    static constexpr int kLineSize = 8202;
    /// Positions of the ring, a power of two so that positions wrap by a mask.
    static constexpr int kRing = 8192;

    double sample_rate;                ///< the unit's sample rate
    float shortest_ms, longest_ms;     ///< delay bounds in milliseconds
    float shortest_samples = 0.0f;     ///< shortest delay in samples
    float longest_samples = 0.0f;      ///< longest delay in samples
    float range_samples = 0.0f;        ///< longest minus shortest, in samples
    std::vector<float> line_left;      ///< left delay line
    std::vector<float> line_right;     ///< right delay line
    int write_left = 0, write_right = 0;          ///< write positions 0..8191
    float feedback_left = 0.0f, feedback_right = 0.0f; ///< last delayed sample times feedback
    float wet = 0.0f;                  ///< gliding dry/wet value
    float on_off_level = 0.0f;         ///< 0..1 fade of the on switch
    bool active = true;                ///< set while the unit processes

private:
    void process (float* left, float* right, const float* position, int positionVaries, const float* feedback,
                  int feedbackVaries, const float* dryWet, int dryWetVaries, const float* spread, int spreadVaries,
                  float sign, int n);
    float read_line (const std::vector<float>& line, int writePosition, float delay) const;

    float dry_copy[2][64] = {};        ///< input of the block while a fade runs
};

class Didadu_FX_Phaser
{
public:
    /// Takes 44100 Hz below 2000 Hz; keeps 1/rate and both sweep bounds over half the rate.
    Didadu_FX_Phaser (double sampleRate, float lowestHz, float highestHz);

    /// Recomputes the sweep bounds for the stored rate (50 to 5000 Hz at any rate).
    void compute_sweep();
    /// One block in place: position, feedback, spread and dry/wet values with their flags, the gain of
    /// the all-pass path, the on switch and n samples.
    void filter (float* left, float* right, const float* position, int positionVaries, const float* feedback,
                 int feedbackVaries, const float* spread, int spreadVaries, const float* dryWet, int dryWetVaries,
                 float gain, bool on, int n);

    double sample_rate;                ///< the unit's sample rate
    float period;                      ///< 1 / rate
    float lowest_hz, highest_hz;       ///< sweep bounds in hertz
    float low = 0.0f, high = 0.0f;     ///< sweep bounds over half the rate
    float feedback = 0.0f;             ///< clamped feedback of the current sample
    float output_gain = 1.0f;          ///< gain of the all-pass path
    float feedback_left = 0.0f, feedback_right = 0.0f; ///< last output of each chain
    float stages[2][6][2] = {};        ///< per side six (coefficient, state) pairs
    float wet = 0.0f;                  ///< gliding dry/wet value
    float on_off_level = 0.0f;         ///< 0..1 fade of the on switch
    bool active = true;                ///< set while the unit processes

private:
    void process (float* left, float* right, const float* position, int positionVaries, const float* feedbackIn,
                  int feedbackVaries, const float* spread, int spreadVaries, const float* dryWet, int dryWetVaries,
                  int n);
    float run_chain (int side, float coefficient, float input);

    float dry_copy[2][64] = {};        ///< input of the block while a fade runs
};
