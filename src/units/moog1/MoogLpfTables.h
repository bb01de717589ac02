// Constant tables of the ladder unit.
#pragma once

namespace vad::pi::moog1
{

class MoogLpfTables
{
public:
    static constexpr int _nbr_modes = 10;
    static constexpr int _nbr_taps = 5;
    // Weights w0..w4 of tap0 (shaped loop input), tap1..tap3 (stages 1..3) and tap4 (stage 4),
    // one row per mode: LP4, LP2, BP4, BP2, HP4, HP2, N4, N2, N2X, PK.
    static constexpr float _weight_table[_nbr_modes][_nbr_taps] = {
        {0, 0, 0, 0, 1},
        {0, 0, 1, 0, 0},
        {0, 0, 4, -8, 4},
        {0, 2, -2, 0, 0},
        {1, -4, 6, -4, 1},
        {1, -2, 1, 0, 0},
        {1, -4, 8, -8, 4},
        {1, -2, 2, 0, 0},
        {1, -4, 10.25f, -12.5f, 6.25f},
        {1, 0, 0, 0, 0},
    };
    // Mixes the five taps in the fixed order of summation.
    static float mix_taps(const float w[_nbr_taps], const float taps[4], float tap4)
    {
        return (((w[4] * tap4 + w[0] * taps[0]) + w[1] * taps[1]) + w[2] * taps[2]) + w[3] * taps[3];
    }
};

} // namespace vad::pi::moog1
