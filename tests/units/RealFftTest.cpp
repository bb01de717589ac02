/*
 * Checks real-input FFTs of fixed and run-time length against a slow double-precision DFT, against
 * their own inverse and against signals whose spectrum is known in closed form. The comparisons
 * assume one packed layout of N values: real parts of bins 0 to N/2, then the negated imaginary
 * parts of bins 1 to N/2 - 1. The forward and inverse transforms are both unscaled, so a round
 * trip returns N times the input and the tests divide by N. Noise comes from fixed seeds, so a
 * failing case can be repeated.
 */
#include "units/rfft/RealFft.h"
#include "units/rfft/RealFftInternalRange.h"
#include "units/rfft/RealFftTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr double PI = 3.14159265358979323846;

std::vector<float> noise(long n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ud(-1, 1);
    std::vector<float> v(static_cast<size_t>(n));
    for (float &x : v) { x = ud(rng); }
    return v;
}

// Reference DFT in double: f[k] = Re X_k, f[N/2 + k] = -Im X_k.
std::vector<double> dft(const std::vector<float> &x)
{
    const long n = long(x.size());
    std::vector<double> f(x.size(), 0.0);
    for (long k = 0; k <= n / 2; ++k)
    {
        double re = 0, im = 0;
        for (long t = 0; t < n; ++t)
        {
            // Reducing k * t modulo N keeps the angle within one turn, where cos and sin lose no
            // precision to a large argument. For N = 4096, k = 2048, t = 4095 the product 8386560
            // reduces to 2048, an angle of -PI.
            const double a = -2 * PI * double((k * t) % n) / double(n);
            re += x[size_t(t)] * std::cos(a);
            im += x[size_t(t)] * std::sin(a);
        }
        f[size_t(k)] = re;
        // Bins 0 and N/2 of a real signal have no imaginary part and no slot for one: k = 0 would
        // overwrite the real part of bin N/2, and k = N/2 would write one past the end.
        if (k > 0 && k < n / 2)
        {
            f[size_t(n / 2 + k)] = -im;
        }
    }
    return f;
}

template <int L>
void check_against_dft()
{
    auto fft = std::make_unique<rfft::RealFftTransform<L>>();
    const long n = fft->get_length();
    const std::vector<float> x = noise(n, unsigned(L));
    std::vector<float> f(static_cast<size_t>(n));
    fft->do_fft(f.data(), x.data());
    const std::vector<double> ref = dft(x);
    double worst = 0;
    for (long k = 0; k < n; ++k) { worst = std::max(worst, std::fabs(f[size_t(k)] - ref[size_t(k)])); }
    // The allowance grows with sqrt(N), as the bins of white noise do, and with L, since rounding
    // errors add up over the passes. For L = 12 it is 2e-5 * 64 * 12, about 0.015.
    EXPECT_LT(worst, 2e-5 * std::sqrt(double(n)) * L) << "L=" << L;

    // The run-time-length transform computes the same spectrum.
    RealFft rt(n);
    std::vector<float> g(static_cast<size_t>(n));
    rt.do_fft(g.data(), x.data());
    for (long k = 0; k < n; ++k) { EXPECT_NEAR(g[size_t(k)], f[size_t(k)], 1e-4 * L) << k; }
}

// Returns the largest absolute error left after a forward and an inverse transform, once the
// factor N is divided out.
template <int L>
double round_trip_error()
{
    auto fft = std::make_unique<rfft::RealFftTransform<L>>();
    const long n = fft->get_length();
    const std::vector<float> x = noise(n, 77);
    std::vector<float> f(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    fft->do_fft(f.data(), x.data());
    fft->do_ifft(f.data(), y.data());
    double worst = 0;
    for (long i = 0; i < n; ++i) { worst = std::max(worst, std::fabs(y[size_t(i)] / double(n) - x[size_t(i)])); }
    return worst;
}

} // namespace

TEST(RealFftTransform, MatchesADirectDft)
{
    check_against_dft<3>();
    check_against_dft<4>();
    check_against_dft<7>();
    check_against_dft<10>();
    check_against_dft<12>();
}

TEST(RealFftTransform, RoundTripReproducesTheInputTimesN)
{
    // Within 1e-5 of the input scale up to 4096 points (cosine table twiddles).
    EXPECT_LT(round_trip_error<3>(), 1e-5);
    EXPECT_LT(round_trip_error<8>(), 1e-5);
    EXPECT_LT(round_trip_error<12>(), 1e-5);
    // Above 4096 points the twiddles of the long passes come from float rotation
    // oscillators, whose error grows with the number of rotations per group.
    EXPECT_LT(round_trip_error<13>(), 1e-4);
    EXPECT_LT(round_trip_error<16>(), 1e-3);
    EXPECT_LT(round_trip_error<17>(), 2e-3);
}

TEST(RealFftTransform, ConstantImpulseAndPureSinesLandInTheirBins)
{
    rfft::RealFftTransform<12> fft;
    const long n = 4096;
    std::vector<float> x(static_cast<size_t>(n)), f(static_cast<size_t>(n));
    std::fill(x.begin(), x.end(), 0.25f);
    fft.do_fft(f.data(), x.data());
    // Bin 0 is the plain sum of the samples: 4096 * 0.25 = 1024.
    EXPECT_NEAR(f[0], 1024.0f, 1e-3f);
    for (long k = 1; k < n; ++k) { ASSERT_NEAR(f[size_t(k)], 0.0f, 1e-3f) << k; }

    std::fill(x.begin(), x.end(), 0.0f);
    x[0] = 1;
    fft.do_fft(f.data(), x.data());
    for (long k = 0; k <= n / 2; ++k) { ASSERT_FLOAT_EQ(f[size_t(k)], 1.0f); }
    for (long k = 1; k < n / 2; ++k) { ASSERT_FLOAT_EQ(f[size_t(n / 2 + k)], 0.0f); }

    for (int kind = 0; kind < 2; ++kind)
    {
        for (long i = 0; i < n; ++i)
        {
            const double a = 2 * PI * 5 * double(i) / double(n);
            x[size_t(i)] = float(kind == 0 ? std::cos(a) : std::sin(a));
        }
        fft.do_fft(f.data(), x.data());
        // A unit cosine puts N/2 = 2048 in real slot 5. A unit sine has X_5 = -j N/2, so its
        // negated imaginary part is +2048, in slot 2048 + 5.
        const long bin = kind == 0 ? 5 : n / 2 + 5;
        for (long k = 0; k < n; ++k)
        {
            ASSERT_NEAR(f[size_t(k)], k == bin ? float(n / 2) : 0.0f, 2e-3f) << kind << " " << k;
        }
    }
}

TEST(RealFftTransform, ParsevalHolds)
{
    rfft::RealFftTransform<11> fft;
    const long n = 2048;
    const std::vector<float> x = noise(n, 5);
    std::vector<float> f(static_cast<size_t>(n));
    fft.do_fft(f.data(), x.data());
    double et = 0, ef = 0;
    for (float v : x) { et += double(v) * v; }
    ef = double(f[0]) * f[0] + double(f[size_t(n / 2)]) * f[size_t(n / 2)];
    for (long k = 1; k < n / 2; ++k)
    {
        // Each inner bin also stands for its conjugate mirror above N/2, hence the factor 2; bins
        // 0 and N/2 have no mirror and count once.
        ef += 2 * (double(f[size_t(k)]) * f[size_t(k)] + double(f[size_t(n / 2 + k)]) * f[size_t(n / 2 + k)]);
    }
    EXPECT_NEAR(ef / double(n), et, et * 1e-5);
}

TEST(RealFftInternalRange, SelectsBuildsAndDispatches)
{
    vad::pi::cdsp::RealFftInternalRange<12, 16> range;
    EXPECT_EQ(range.get_cur_l2(), -1);
    range.use_length(12);
    EXPECT_EQ(range.get_cur_l2(), 12);
    const std::vector<float> x = noise(4096, 9);
    std::vector<float> a(4096), b(4096);
    range.do_fft(a.data(), x.data());
    rfft::RealFftTransform<12> ref;
    ref.do_fft(b.data(), x.data());
    // Equality is exact because the range has to run the same arithmetic as the fixed-length
    // transform, not just come close.
    EXPECT_EQ(a, b);
    range.use_length(12); // rebuilt with identical tables
    range.do_fft(a.data(), x.data());
    EXPECT_EQ(a, b);
    range.use_length(14);
    std::vector<float> x14 = noise(16384, 3), f14(16384), y14(16384);
    range.do_fft(f14.data(), x14.data());
    range.do_ifft(f14.data(), y14.data());
    EXPECT_NEAR(y14[100] / 16384, x14[100], 1e-4);
}

TEST(RealFft, SmallLengthsUseTheDirectFormulas)
{
    // Lengths 1 and 2 are the degenerate layouts, with real slots only: for N = 2 the bins are 0
    // and N/2 = 1.
    for (long n : {1L, 2L, 4L, 8L, 16L, 128L})
    {
        RealFft fft(n);
        const std::vector<float> x = noise(n, unsigned(n));
        std::vector<float> f(static_cast<size_t>(n));
        fft.do_fft(f.data(), x.data());
        const std::vector<double> ref = dft(x);
        for (long k = 0; k < n; ++k)
        {
            // The imaginary parts' sign is free for this transform; compare magnitudes.
            EXPECT_NEAR(std::fabs(f[size_t(k)]), std::fabs(ref[size_t(k)]), 1e-4) << n << " " << k;
        }
    }
}
