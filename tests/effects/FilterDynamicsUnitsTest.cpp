// The driven low-pass, the notch noise reducer, the multiband gate and the speaker emulator in
// their wrappers: each sounds (changes a noise block the way its settings ask), and the label
// codes of their parameters read the units' own texts.

#include "effects/library/MR_FilterDynamics.h"
#include "labels/KALB_Labels.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <random>
#include <vector>

namespace filter_dynamics_units_test
{

struct WrapperBlock
{
    std::vector<float> l = std::vector<float> (64), r = std::vector<float> (64);
    explicit WrapperBlock (unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-0.25f, 0.25f);
        for (int i = 0; i < 64; ++i)
            l[size_t (i)] = r[size_t (i)] = u (rng);
    }
};

double block_rms (const std::vector<float>& v)
{
    double a = 0;
    for (float x : v)
        a += double (x) * x;
    return std::sqrt (a / double (v.size()));
}

// Runs `blocks` noise blocks through a wrapper call; returns the input and output RMS of the last.
template <class Call>
std::pair<double, double> run_wrapper (Call&& call, int blocks = 200)
{
    double in_rms = 0, out_rms = 0;
    for (int b = 0; b < blocks; ++b)
    {
        WrapperBlock blk (unsigned (b + 1));
        in_rms = block_rms (blk.l);
        call (blk.l.data(), blk.r.data());
        out_rms = block_rms (blk.l);
        for (float v : blk.l)
            EXPECT_TRUE (std::isfinite (v));
    }
    return { in_rms, out_rms };
}

TEST (FilterDynamicsUnits, EachTypeSoundsInItsWrapper)
{
    float v[26][64];
    float dw[64];
    for (auto& p : v)
        for (float& x : p)
            x = 0.5f;
    for (float& x : dw)
        x = 1.0f;
    const auto level_db = [] (std::pair<double, double> io) { return 20 * std::log10 (io.second / io.first); };

    // Squeezer at its slot defaults (0.5 everywhere): a driven low-pass, level well below the input.
    {
        MR_Squeezer w (44100);
        const auto io = run_wrapper ([&] (float* l, float* r) {
            w.filter_Squeezer (l, r, v[0], 0, v[1], 0, v[2], 0, v[3], 0, v[4], 0, dw, 0, true, 64);
        });
        EXPECT_GT (std::fabs (level_db (io)), 1.0);
    }
    // Speaker emulator: the cabinet curve changes the noise's level.
    {
        MR_SpeakerEmu w (44100);
        const auto io = run_wrapper ([&] (float* l, float* r) {
            w.filter_SpeakerEmu (l, r, v[0], 0, v[1], 0, v[2], 0, v[3], 0, v[4], 0, v[5], 0, v[6], 0, dw, 0, true, 64);
        });
        EXPECT_GT (std::fabs (level_db (io)), 1.0);
    }
    // Noise gate with every level at the top (thresholds of 16, far above the noise): the gate
    // closes every band through its 2 outputs.
    {
        MR_NoiseBleach w (44100);
        float high[64];
        for (float& x : high)
            x = 1.0f;
        const auto io = run_wrapper ([&] (float* l, float* r) {
            w.filter_NoiseBleach (l, r, high, 0, high, 0, high, 0, high, 0, high, 0, high, 0, high, 0, high, 0, high, 0,
                                  dw, 0, true, 64);
        });
        EXPECT_LT (level_db (io), -20.0);
    }
    // Notch reducer with every notch at full level and global level 1: bands below 16 are removed.
    {
        MR_NoiseChlorine w (44100);
        float high[64];
        for (float& x : high)
            x = 1.0f;
        float low[64] = {};
        std::vector<float*> p (25, v[0]);
        // Every notch wide (selectivity 0.125) at 640 Hz, at its top level.
        for (int i = 0; i < 8; ++i)
        {
            p[size_t (2 + 3 * i)] = low;
            p[size_t (3 + 3 * i)] = high;
        }
        p[0] = high;
        const auto io = run_wrapper ([&] (float* l, float* r) {
            w.filter_NoiseChlorine (l, r, p[0], 0, p[1], 0, p[2], 0, p[3], 0, p[4], 0, p[5], 0, p[6], 0, p[7], 0, p[8], 0,
                                    p[9], 0, p[10], 0, p[11], 0, p[12], 0, p[13], 0, p[14], 0, p[15], 0, p[16], 0,
                                    p[17], 0, p[18], 0, p[19], 0, p[20], 0, p[21], 0, p[22], 0, p[23], 0, p[24], 0, dw,
                                    0, true, 64);
        });
        EXPECT_LT (level_db (io), -3.0);
    }
}

TEST (FilterDynamicsUnits, LabelCodesReadTheUnitsTexts)
{
    struct Case
    {
        int type, index;
        float norm;
        const char* expected;
    };
    const Case cases[] = {
        { 84, 4, 0.5f, "Soft" },   { 84, 4, 1.0f, "None" },   { 84, 1, 0.25f, "25.0 %" },
        { 83, 0, 0.5f, "1A" },     { 83, 6, 1.0f, "Right" },  { 83, 6, 0.5f, "Left" },
        { 78, 1, 0.0f, "20.0 Hz" },   { 77, 0, 0.75f, "-80.0 dB" },
    };
    for (const Case& c : cases)
    {
        juce::String text;
        UNIT_get_LABEL (false, text, 10000 + (c.type - 60) * 100 + c.index, c.norm);
        EXPECT_TRUE (text.contains (c.expected)) << c.type << " " << c.index << " " << text;
    }
}

} // namespace filter_dynamics_units_test
