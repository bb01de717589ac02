// 32.32 fixed-point position of the delay lines and interpolators.
// Private to the DSP building blocks until the foundation's vbase utilities carry one.
#pragma once

#include <cmath>
#include <cstdint>

namespace vbase
{

// A 64-bit position: the upper word is the signed integer part, the lower word the
// unsigned fraction in units of 2^-32.
class FixedPoint
{
public:
    FixedPoint() = default;
    // Builds a position from its raw 64-bit value.
    static constexpr FixedPoint from_raw(int64_t raw) { FixedPoint p; p._val = raw; return p; }
    // Builds a position from a real value (rounded towards minus infinity at 2^-32).
    static FixedPoint from_double(double v);
    // Builds a position from an integer part and a fraction word.
    static constexpr FixedPoint from_parts(int32_t ip, uint32_t frac)
    {
        return from_raw(int64_t(uint64_t(uint32_t(ip)) << 32 | frac));
    }

    // The raw 64-bit value.
    constexpr int64_t get_raw() const { return _val; }
    // The signed integer part (upper word).
    constexpr int32_t get_int_val() const { return int32_t(uint64_t(_val) >> 32); }
    // The fraction word (lower word).
    constexpr uint32_t get_frac_val() const { return uint32_t(uint64_t(_val)); }
    // The fraction as a float in [0, 1).
    float get_frac_val_flt() const { return float(get_frac_val()) * (1.0f / 4294967296.0f); }
    // The position as a double.
    double get_val_dbl() const { return double(_val) * (1.0 / 4294967296.0); }

    // Replaces the integer part, keeping the fraction.
    void set_int_val(int32_t ip) { *this = from_parts(ip, get_frac_val()); }
    // Masks the integer part with m (power-of-two rings).
    void mask_int(int32_t m) { set_int_val(get_int_val() & m); }

    FixedPoint &operator+=(FixedPoint o) { _val = int64_t(uint64_t(_val) + uint64_t(o._val)); return *this; }
    FixedPoint &operator-=(FixedPoint o) { _val = int64_t(uint64_t(_val) - uint64_t(o._val)); return *this; }
    friend FixedPoint operator+(FixedPoint a, FixedPoint b) { return a += b; }
    friend FixedPoint operator-(FixedPoint a, FixedPoint b) { return a -= b; }
    // Multiplies the position by an integer count (a step times a number of samples).
    friend FixedPoint operator*(FixedPoint a, int n) { return from_raw(int64_t(uint64_t(a._val) * uint64_t(int64_t(n)))); }

private:
    int64_t _val = 0;
};

inline FixedPoint FixedPoint::from_double(double v)
{
    // floor() keeps negative values consistent with the two's complement layout.
    return from_raw(int64_t(std::floor(v * 4294967296.0)));
}

} // namespace vbase
