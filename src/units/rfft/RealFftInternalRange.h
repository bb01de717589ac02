// Owns one fixed-length real FFT per length exponent of a range and dispatches to the
// selected one.
#pragma once

#include "units/rfft/RealFftTransform.h"

#include <memory>

namespace vad::pi::cdsp
{

template <int A, int B>
class RealFftInternalRange
{
    static_assert(A <= B, "empty range");

public:
    // Builds the transform of exponent l2 (A <= l2 <= B), releases the others, selects it.
    void use_length(int l2)
    {
        _root.use(l2);
        _cur = l2;
    }
    // Selected exponent, -1 before the first selection.
    int get_cur_l2() const { return _cur; }
    // Forward transform with the selected length.
    void do_fft(float f[], const float x[]) { _root.fft(_cur, f, x); }
    // Inverse transform with the selected length.
    void do_ifft(const float f[], float x[]) { _root.ifft(_cur, f, x); }

private:
    template <int LO, int HI, bool LEAF = (LO == HI)>
    struct Node;

    template <int LO, int HI>
    struct Node<LO, HI, true>
    {
        std::unique_ptr<rfft::RealFftTransform<LO>> obj;
        void use(int l2)
        {
            // Selecting again rebuilds the object with fresh tables.
            obj.reset();
            if (l2 == LO)
            {
                obj = std::make_unique<rfft::RealFftTransform<LO>>();
            }
        }
        void fft(int, float f[], const float x[]) { obj->do_fft(f, x); }
        void ifft(int, const float f[], float x[]) { obj->do_ifft(f, x); }
    };

    template <int LO, int HI>
    struct Node<LO, HI, false>
    {
        static constexpr int MID = (LO + HI) / 2;
        Node<LO, MID> lo;
        Node<MID + 1, HI> hi;
        void use(int l2) { lo.use(l2); hi.use(l2); }
        void fft(int l2, float f[], const float x[])
        {
            if (l2 <= MID) { lo.fft(l2, f, x); } else { hi.fft(l2, f, x); }
        }
        void ifft(int l2, const float f[], float x[])
        {
            if (l2 <= MID) { lo.ifft(l2, f, x); } else { hi.ifft(l2, f, x); }
        }
    };

    Node<A, B> _root;
    int _cur = -1;
};

} // namespace vad::pi::cdsp
