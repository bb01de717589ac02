// 90-degree filter pairs of the Hilbert phaser: one interface, and a pair of N coefficients
// (N = 4, 8, 16, 32) forwarding to the four-lane quadrature splitter.
#pragma once

#include "dsp/halfband/QuadraturePhaseSse.h"

namespace vad::pi::phase1
{

// Gives filter pairs of different sizes one type for set-up and clearing. The public calls are
// plain methods that forward to the do_ virtuals, which Phase90Simd passes on to its splitter.
// PhasedVoice sets coefficients and clears through this interface, but its audio loops take the
// splitter itself from use_splitter and so avoid a virtual call per sample.
class Phase90Interface
{
public:
    virtual ~Phase90Interface() = default;
    Phase90Interface() = default;
    Phase90Interface(const Phase90Interface&) = default;
    Phase90Interface(Phase90Interface&&) = default;
    /// Copies nothing.
    virtual Phase90Interface& operator=(const Phase90Interface&) { return *this; }
    /// Copies nothing.
    virtual Phase90Interface& operator=(Phase90Interface&&) { return *this; }

    int get_nbr_coefs() const { return do_get_nbr_coefs(); }
    void set_coefs(const double coef_arr[]) { do_set_coefs(coef_arr); }
    void clear_buffers() { do_clear_buffers(); }
    void process_block(float dst0[], float dst1[], const float src[], int nbr_spl)
    {
        do_process_block(dst0, dst1, src, nbr_spl);
    }
    void process_sample(float& dst0, float& dst1, float src) { do_process_sample(dst0, dst1, src); }

protected:
    virtual int do_get_nbr_coefs() const = 0;
    virtual void do_set_coefs(const double coef_arr[]) = 0;
    virtual void do_clear_buffers() = 0;
    virtual void do_process_block(float dst0[], float dst1[], const float src[], int nbr_spl) = 0;
    virtual void do_process_sample(float& dst0, float& dst1, float src) = 0;
};

// The size is fixed at compile time, so each N is a type of its own; code that picks one at run
// time needs a branch per size, as PhasedVoice::process_block has.
template <int N>
class Phase90Simd final : public Phase90Interface
{
public:
    static constexpr int _nbr_coefs = N;

    /// The splitter itself, for loops that call it without the virtual step.
    halfband::QuadraturePhaseSse<N>& use_splitter() noexcept { return _splitter; }

protected:
    int do_get_nbr_coefs() const override { return N; }
    // Coefficients set here also hold for callers of use_splitter, since both reach the same
    // object.
    void do_set_coefs(const double coef_arr[]) override { _splitter.set_coefs(coef_arr); }
    void do_clear_buffers() override { _splitter.clear_buffers(); }
    void do_process_block(float dst0[], float dst1[], const float src[], int nbr_spl) override
    {
        _splitter.process_block(dst0, dst1, src, nbr_spl);
    }
    void do_process_sample(float& dst0, float& dst1, float src) override
    {
        _splitter.process_sample(dst0, dst1, src);
    }

private:
    // Held by value, so each pair has its own splitter object.
    halfband::QuadraturePhaseSse<N> _splitter;
};

} // namespace vad::pi::phase1
