// Scalar recursive sections: biquad, one-pole, bypass, a cascade of them, first-order all-passes.
#pragma once

#include <cstddef>
#include <tuple>
#include <vector>

namespace vad::dsp::iir
{

// Direct form I biquad (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2) with ping-pong history.
class Biquad
{
public:
    // Numerator and denominator; a0 is kept at 1 and not used. Pass-through after construction.
    float b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    // Input and output histories; mem_pos indexes the newest of each.
    float mem_x[2] = {0, 0};
    float mem_y[2] = {0, 0};
    int mem_pos = 0;

    // Sets the five coefficients.
    void set_z_eq(const float b[3], const float a[3]) { b0 = b[0]; b1 = b[1]; b2 = b[2]; a1 = a[1]; a2 = a[2]; }
    // Zeroes the histories.
    void clear_buffers() { mem_x[0] = mem_x[1] = mem_y[0] = mem_y[1] = 0; mem_pos = 0; }
    // One sample.
    float process_sample(float x)
    {
        const int p = mem_pos;
        const float y = b0 * x + b1 * mem_x[p] + b2 * mem_x[1 - p] - (a1 * mem_y[p] + a2 * mem_y[1 - p]);
        mem_x[1 - p] = x;
        mem_y[1 - p] = y;
        mem_pos = 1 - p;
        return y;
    }
    // Processes nbr_spl >= 1 samples; dst may equal src.
    void process_block(float *dst, const float *src, int nbr_spl);
    // Two filters side by side, each as its process_block gives it: their recursions overlap.
    static void process_block_dual(Biquad &fa, float *dst_a, const float *src_a, Biquad &fb, float *dst_b,
                                   const float *src_b, int nbr_spl);
};

// First-order section y = b0 x + b1 x1 - a1 y1 (identity after construction).
class OnePole
{
public:
    float b0 = 1, b1 = 0, a1 = 0;
    float mem_x = 0, mem_y = 0;

    // Zeroes the memories.
    void clear_buffers() { mem_x = mem_y = 0; }
    // One sample.
    float process_sample(float x)
    {
        const float y = b0 * x + b1 * mem_x - a1 * mem_y;
        mem_x = x;
        mem_y = y;
        return y;
    }
};

} // namespace vad::dsp::iir

namespace vad::dsp
{

// Passes samples unchanged.
class FilterBypass
{
public:
    // Nothing to clear.
    void clear_buffers() {}
    // Returns x.
    float process_sample(float x) { return x; }
};

// A serial cascade of per-sample filters, run in template order.
template <typename... F>
class FilterCascade
{
public:
    // The filters, in processing order.
    std::tuple<F...> filters;

    // One sample through every filter.
    float process_sample(float x)
    {
        std::apply([&x](auto &...f) { ((x = f.process_sample(x)), ...); }, filters);
        return x;
    }
    // Clears every filter.
    void clear_buffers()
    {
        std::apply([](auto &...f) { (f.clear_buffers(), ...); }, filters);
    }
    // Filter number I.
    template <std::size_t I>
    auto &get() { return std::get<I>(filters); }
};

} // namespace vad::dsp

namespace vad::dsp::iir
{

// Chain of first-order all-pass stages (c + z^-1) / (1 + c z^-1); the owner runs the stages.
class AllPass1pChain
{
public:
    // One stage: its coefficient and its previous output.
    struct Stage
    {
        float coef = 0;
        float state = 0;
    };

    // Resizes to n stages; new stages are zero, shrinking keeps the first n.
    void set_length(int n) { _stages.resize(std::size_t(n < 0 ? 0 : n)); }
    // Reserves storage for n stages so that later growth up to n allocates nothing.
    void reserve(int n) { _stages.reserve(std::size_t(n < 0 ? 0 : n)); }
    // Number of stages.
    int get_length() const { return int(_stages.size()); }
    // Stage i.
    Stage &operator[](int i) { return _stages[std::size_t(i)]; }
    const Stage &operator[](int i) const { return _stages[std::size_t(i)]; }
    // Runs one sample through every stage with the common coefficient c; x1 is the chain
    // input's previous value, held by the owner and updated here.
    float process_sample(float x, float c, float &x1)
    {
        float prev_in = x1;
        x1 = x;
        for (Stage &s : _stages)
        {
            const float y = c * (x - s.state) + prev_in;
            prev_in = s.state;
            s.state = y;
            x = y;
        }
        return x;
    }

private:
    std::vector<Stage> _stages;
};

} // namespace vad::dsp::iir
