// Tails and DC of the diode clipper, tone stage, pulse-width distortions and wahs: after a burst
// and 10 s of silence under the shell's flush-to-zero mode no output is subnormal; an input
// offset leaves no DC in the pulse-width distortion and the wah.

#include "units/dclip/DiodeClipper.h"
#include "units/distpwm/DistoPwm.h"
#include "units/distpwm2/DistoPwm2.h"
#include "units/dtone1/DistTone.h"
#include "units/wah1/Wah.h"
#include "units/wah2/Wah2.h"

#include "support/UnitRig.h"

#include <gtest/gtest.h>

#include <pmmintrin.h>
#include <xmmintrin.h>

namespace dist_wah_tails_test
{

using unit_rig::Rig;
using unit_rig::Signal;

// Flush-to-zero and denormals-are-zero for the scope, as the shell's audio thread runs.
struct FlushToZeroScope
{
    FlushToZeroScope() : csr(_mm_getcsr()) { _mm_setcsr(csr | 0x8040u); }
    ~FlushToZeroScope() { _mm_setcsr(csr); }
    unsigned csr;
};

template <class U>
void check_tail()
{
    FlushToZeroScope ftz;
    Rig<U> rig;
    Signal x = unit_rig::noise(44100 * 11, 0.8, 3);
    for (size_t i = 4410; i < x.size(); ++i)
        x[i] = 0.0f;
    const Signal y = rig.run_mono(x);
    int subnormal = 0;
    for (size_t i = 44100; i < y.size(); ++i)
        subnormal += (std::fpclassify(y[i]) == FP_SUBNORMAL) ? 1 : 0;
    EXPECT_EQ(subnormal, 0);
    EXPECT_LT(unit_rig::peak(y, y.size() - 4410), 1e-3f);
}

TEST(DistWahTails, NoSubnormalOutputAfterABurstAndTenSecondsOfSilence)
{
    check_tail<vad::pi::dclip::DiodeClipper>();
    check_tail<vad::pi::dtone1::DistTone>();
    check_tail<vad::pi::wah1::Wah>();
    check_tail<vad::pi::wah2::Wah2>();
    check_tail<vad::pi::distpwm::DistoPwm>();
    check_tail<vad::pi::distpwm2::DistoPwm2>();
}

template <class U>
double tail_mean(const Signal& x, size_t from)
{
    Rig<U> rig;
    const Signal y = rig.run_mono(x);
    double m = 0;
    for (size_t i = from; i < y.size(); ++i)
        m += y[i];
    return m / double(y.size() - from);
}

TEST(DistWahTails, InputOffsetLeavesNoDcInThePulseDistortionOrTheWah)
{
    Signal x = unit_rig::sine(150.0, 44100.0, 44100, 0.3);
    for (float& v : x)
        v += 0.25f;
    // An integer number of 150 Hz periods in the last 0.2 s; the 30 Hz high-pass has long settled.
    EXPECT_NEAR(tail_mean<vad::pi::distpwm::DistoPwm>(x, 44100 - 8820), 0.0, 1e-3);
    // The wah's numerator has no s^0 term: no gain at DC.
    EXPECT_NEAR(tail_mean<vad::pi::wah1::Wah>(x, 44100 - 8820), 0.0, 1e-3);
}

} // namespace dist_wah_tails_test
