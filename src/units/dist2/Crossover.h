// Band split of the double distortion: two all-pass branches, A = (s^2 - 1.5 s + 1) /
// (s^2 + 1.5 s + 1) and B = (1 - s) / (1 + s) (s^2 - 0.5 s + 1) / (s^2 + 0.5 s + 1), s
// normalised to the crossover frequency. Their half-sum is a fifth-order low-pass, their
// half-difference the complementary high-pass; the two bands add up to the all-pass A.
#pragma once

namespace vad::pi::dist2
{

class Crossover
{
public:
    /// One second-order all-pass y = a2 (x - y2) + a1 (x1 - y1) + x2.
    struct AllPass2
    {
        float a1 = 0;
        float a2 = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        float process_sample(float x) noexcept
        {
            const float y = a2 * (x - y2) + a1 * (x1 - y1) + x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
        void clear_buffers() noexcept { x1 = x2 = y1 = y2 = 0; }
    };

    /// Rate; the design is redone at the next block.
    void set_sample_freq(float fs) noexcept;
    /// Crossover frequency; the design is redone at the next block.
    void set_freq(float f) noexcept;
    void clear_buffers() noexcept;
    /// Low and high band of n samples; the input is halved so that the bands sum to A.
    void process_block(float* low, float* high, const float* src, int n) noexcept;

    float get_freq() const noexcept { return _freq; }
    /// The designed coefficients (a1, a2 of branch A, the first-order J and a1, a2 of branch B).
    const AllPass2& use_branch_a() const noexcept { return _apf_a; }
    const AllPass2& use_branch_b2() const noexcept { return _apf_b2; }
    float get_coef_b1() const noexcept { return _j; }
    /// Redesigns now if a change is pending.
    void update_design() noexcept;

private:
    float _sample_freq = 44100;
    float _inv_fs = 1.0f / 44100;
    float _freq = 30;
    bool _dirty_flag = true;
    AllPass2 _apf_a;
    float _j = 0;        // first-order all-pass of branch B
    float _b1_x1 = 0;
    float _b1_y1 = 0;
    AllPass2 _apf_b2;
};

} // namespace vad::pi::dist2
