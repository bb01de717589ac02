// Pseudo-random early-reflection taps: positions and gains decaying to an end level.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vad::dsp::spat
{

template <typename T>
class EarlyRef
{
public:
    // Largest number of taps.
    static constexpr int MAX_NBR_TAPS = 64;

    // Sample rate in Hz.
    void set_sample_freq(double fs) { _sample_freq = fs; }
    // Builds nbr_taps taps (at most 64) spread over duration_s, the last at end_level.
    // The fifth argument is not used.
    void generate_taps(unsigned seed, int nbr_taps, float duration_s, float end_level, float);
    // Number of taps.
    int get_nbr_taps() const { return _nbr_taps; }
    // Position of tap i in samples.
    int get_tap_pos(int i) const { return _pos[std::size_t(i)]; }
    // Gain of tap i.
    T get_tap_gain(int i) const { return _gain[std::size_t(i)]; }

private:
    double _sample_freq = 44100;
    std::array<int, MAX_NBR_TAPS> _pos{};
    std::array<T, MAX_NBR_TAPS> _gain{};
    int _nbr_taps = 0;
};

} // namespace vad::dsp::spat
