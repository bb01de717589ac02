// Mixing kernels: gain rules, 0/1 shortcuts, the layout kernels, the dispatch tables, and the
// SSE kernels against their scalar twins on the same inputs.

#include "dsp/mix/Align.h"
#include "dsp/mix/Fpu.h"
#include "dsp/mix/Generic.h"
#include "dsp/mix/Simd.h"
#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/CpuId.h"
#include "dsp/vbase/ToolsSimd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace vad::dsp;
using mix::Fpu;
using AlignedVec = std::vector<float, vbase::AllocAlign<float, 16> >;

// NaN and infinity act as probes here. Multiplying either by 0 gives NaN, so a kernel that skips
// its zero-gain shortcut and does the arithmetic leaves a visible trace in the output.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN ();
constexpr float inf_f = std::numeric_limits<float>::infinity ();

// Returns the raw representation, so that comparisons tell -0 from +0 and can match a NaN with
// itself, which float equality can't do. memcpy does this without breaking the aliasing rules.
uint32_t bits (float x)
{
    uint32_t u;
    std::memcpy (&u, &x, sizeof (u));
    return u;
}

// Deterministic test signal in -1..1.
AlignedVec make_signal (int len, uint32_t seed)
{
    // The eight floats past len hold signal as well, so a kernel that writes beyond its range
    // changes a known value and shows up in a full-length comparison.
    AlignedVec v (size_t (len) + 8);
    for (auto& x : v)
    {
        // A linear congruential step that relies on unsigned wrap-around modulo 2^32. The same
        // seed gives the same sequence, so separate calls can build identical buffers.
        seed = seed * 1664525u + 1013904223u;
        // Reading the word as signed and dividing by 2^31 spreads the values over both signs:
        // 0x40000000 becomes 0.5 and 0xC0000000 becomes -0.5.
        x = float (int32_t (seed)) / 2147483648.f;
    }
    return v;
}

// Counts over the whole kernel list instead of naming kernels, so an entry that is added, left
// null or bound to the wrong set changes one of the totals.
TEST (MixTables, SetUpOnceWithScalarAndSseKernels)
{
    mix::Align::setup ();
    mix::Generic::setup_fpu ();
    int nbr_entries = 0;
    int nbr_null = 0;
    int nbr_generic_not_fpu = 0;
    int nbr_differ = 0;
// Expands once per listed kernel. The params argument is unused because only the addresses matter
// here. The Generic entry must be the scalar function itself, and nbr_differ counts the entries
// where the two tables part.
#define VAD_MIX_X(name, params) \
    ++nbr_entries; \
    nbr_null += (mix::Align::name == nullptr || mix::Generic::name == nullptr) ? 1 : 0; \
    nbr_generic_not_fpu += (mix::Generic::name != &Fpu::name) ? 1 : 0; \
    nbr_differ += (mix::Align::name != mix::Generic::name) ? 1 : 0;
    VAD_MIX_KERNEL_LIST (VAD_MIX_X)
#undef VAD_MIX_X
    EXPECT_EQ (nbr_entries, 111);
    EXPECT_EQ (nbr_null, 0);
    EXPECT_EQ (nbr_generic_not_fpu, 0);
    const vbase::CpuId cpu;
    // With SSE, 25 of the 111 aligned entries must point away from the scalar set. Without it the
    // two tables must be identical. Giving another kernel an SSE version means changing this
    // number.
    EXPECT_EQ (nbr_differ, cpu.sse ? 25 : 0);
#if defined (VAD_MIX_SIMD_AVAILABLE)
    if (cpu.sse)
    {
// Checks that each kernel on the SIMD list was bound to its own SSE version, which the bare count
// above can't show. The kernel name is streamed so that a failure says which entry is wrong.
#define VAD_MIX_X(name, params) EXPECT_TRUE (mix::Align::name == &mix::SimdAlign::name) << #name;
        VAD_MIX_SIMD_LIST (VAD_MIX_X)
#undef VAD_MIX_X
        EXPECT_TRUE (mix::Align::scale_2_vlrauto == &Fpu::scale_2_vlrauto);
    }
#endif

    // A second set-up changes no entry.
    const auto copy_before = mix::Align::copy_1_1;
    // Two entries stand for the whole table: their addresses are saved before the repeated set-up
    // and compared after it.
    const auto clear_before = mix::Align::clear;
    mix::Align::setup ();
    mix::Generic::setup_fpu ();
    EXPECT_EQ (mix::Align::copy_1_1, copy_before);
    EXPECT_EQ (mix::Align::clear, clear_before);
}

// Eight threads call the set-up and use the table straight away, so a thread that got past setup
// () while an entry was still unset would call through a bad pointer or produce wrong data.
TEST (MixTables, ConcurrentSetUpIsSafe)
{
    std::vector<std::thread> threads;
    // One int per thread, allocated before any thread starts. Threads write to different elements,
    // so they need no lock; a vector of bool would pack the flags into shared words and lose that
    // property.
    std::vector<int> ok (8, 0);
    for (int t = 0; t < 8; ++t)
    {
        // ok is captured by reference because results go back through it, while t is captured by
        // value because the loop changes it while earlier threads may still be running.
        threads.emplace_back ([&ok, t] {
            mix::Align::setup ();
            alignas (16) float buf [16] = {};
            alignas (16) float src [16];
            for (int i = 0; i < 16; ++i)
            {
                src [i] = float (i + t);
            }
            mix::Align::copy_1_1 (buf, src, 16);
            // The last sample depends on the thread: with t = 7, src [15] is 22, so a copy that
            // did nothing or used another thread's data would not match.
            ok [size_t (t)] = (buf [15] == float (15 + t)) ? 1 : 0;
        });
    }
    for (auto& th : threads)
    {
        // Every thread must be joined before ok is read below. The join makes the writes visible,
        // and destroying a joinable std::thread would end the program.
        th.join ();
    }
    for (int t = 0; t < 8; ++t)
    {
        EXPECT_EQ (ok [size_t (t)], 1) << t;
    }
}

// Entry n holds 4 / n. Multiplied by a gain difference, that is the gain change over four samples
// of an n-sample ramp. Entry 0 holds 4 instead of an infinity, and index 1024 must still be valid.
TEST (MixTables, InverseTableHoldsFourOverN)
{
    const auto& t = vbase::ToolsSimd::_inv_table_4;
    EXPECT_EQ (t [0], 4.0f);
    EXPECT_EQ (t [1], 4.0f);
    // The quotient is computed in double and rounded once to float, which is the value the exact
    // comparison expects.
    EXPECT_EQ (t [3], float (4.0 / 3.0));
    EXPECT_EQ (t [64], 0.0625f);
    EXPECT_EQ (t [1024], 1.0f / 256);
    EXPECT_EQ (t [1000], float (4.0 / 1000.0));
}

// The step is (end - start) / len and the first sample gets the start gain, so the end gain itself
// is never applied. A following block that starts at that end gain carries on without repeating a
// value.
TEST (MixGainRules, ScalarRampStartsAtStartAndEndsOneStepShort)
{
    const float src [4] = { 1, 1, 1, 1 };
    float dst [4];
    Fpu::copy_1_1_vlr (dst, src, 4, 0, 1);
    EXPECT_EQ (dst [0], 0.f);
    EXPECT_EQ (dst [1], 0.25f);
    EXPECT_EQ (dst [2], 0.5f);
    EXPECT_EQ (dst [3], 0.75f);
    // With one sample there is no room to ramp: the start gain 0.3 is used and the end gain has no
    // effect.
    Fpu::copy_1_1_vlr (dst, src, 1, 0.3f, 1);
    EXPECT_EQ (dst [0], 0.3f);
    // The same rule without a source: from 2 to 6 over four samples the step is 1, giving 2, 3, 4,
    // 5.
    Fpu::fill_lr (dst, 4, 2, 6);
    EXPECT_EQ (dst [3], 5.f);
}

// Six samples are one group of four lanes plus two left over. From 0 to 6 the step is 1, so the
// last two must be 4 and 5; a tail that began again from the start gain would give 0 and 1.
TEST (MixGainRules, SseRampOfSixUsesLanesThenRestartedRamp)
{
    mix::Align::setup ();
    alignas (16) float src [8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    alignas (16) float dst [8] = {};
    mix::Align::copy_1_1_vlr (dst, src, 6, 0, 6);
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_NEAR (dst [k], float (k), 1e-6) << k;
    }
    EXPECT_EQ (dst [6], 0.f);   // nothing beyond len touched
}

// The 0/1 shortcuts, checked through the scalar set and through the aligned table.
class MixShortcuts : public ::testing::TestWithParam<bool>
{
protected:
    // The aligned table must be filled before a test body runs, because the calls to pick read its
    // entries even when the scalar kernel is the one chosen.
    void SetUp () override { mix::Align::setup (); }
    bool use_align () const { return GetParam (); }
    // Both candidates are passed in and the test parameter chooses between them. Converting the
    // table entry to the scalar's pointer type gives both branches of the conditional a single
    // type.
    template <class F, class A>
    F pick (F fpu, A align) const { return use_align () ? F (align) : fpu; }

    // The buffers are aligned to 16 bytes for the aligned kernels. They hold 20 floats while the
    // tests process at most 19, which leaves at least one element past the end.
    alignas (16) float _src [20];
    alignas (16) float _src2 [20];
    alignas (16) float _dst [20];
    alignas (16) float _dst2 [20];
};

// A zero gain must be handled without arithmetic: copies turn into clears and mixes into no-ops,
// whatever the source holds.
TEST_P (MixShortcuts, ZeroGainClearsWithoutReadingAndOneGainCopiesBits)
{
    const int len = 19;
    for (int i = 0; i < 20; ++i)
    {
        // There is no finite value in the source, so any product with a zero gain would be NaN. A
        // zero output therefore proves that the source was not multiplied.
        _src [i] = (i % 3 == 0) ? nan_f : (i % 3 == 1) ? inf_f : -inf_f;
        _dst [i] = 7;
    }
    pick (&Fpu::copy_1_1_vlrauto, mix::Align::copy_1_1_vlrauto) (_dst, _src, len, 0, 0);
    for (int i = 0; i < len; ++i)
    {
        // Comparing bits with 0 also rules out -0, which a float comparison would accept.
        EXPECT_EQ (bits (_dst [i]), 0u) << i;
    }
    // 19 is four groups of four plus three, so a kernel that rounded its length up to a whole
    // vector would overwrite this element.
    EXPECT_EQ (_dst [19], 7.f);

    for (int i = 0; i < 20; ++i)
    {
        _dst [i] = float (i);
    }
    // Four zero-gain mixes run in a row on the same destination, which must keep its ramp of
    // indices. Passing _dst as both outputs of the last one is harmless because nothing may be
    // written.
    pick (&Fpu::mix_1_1_vlrauto, mix::Align::mix_1_1_vlrauto) (_dst, _src, len, 0, 0);
    pick (&Fpu::mix_1_1_v, mix::Align::mix_1_1_v) (_dst, _src, len, 0);
    pick (&Fpu::mix_2_1_vlrauto, mix::Align::mix_2_1_vlrauto) (_dst, _src, _src, len, 0, 0);
    pick (&Fpu::mix_2_2_vlrauto, mix::Align::mix_2_2_vlrauto) (_dst, _dst, _src, _src, len, 0, 0);
    for (int i = 0; i < len; ++i)
    {
        EXPECT_EQ (_dst [i], float (i)) << i;
    }

    // Gain 1 leaves a buffer bit for bit, NaN payloads included.
    _dst [0] = -0.f;
    _dst [1] = nan_f;
    // The patterns are saved because NaN never equals itself and -0 equals +0, so comparing floats
    // could not prove that the samples were left alone.
    const uint32_t b0 = bits (_dst [0]);
    const uint32_t b1 = bits (_dst [1]);
    pick (&Fpu::scale_1_v, mix::Align::scale_1_v) (_dst, len, 1);
    pick (&Fpu::scale_1_vlrauto, mix::Align::scale_1_vlrauto) (_dst, len, 1, 1);
    EXPECT_EQ (bits (_dst [0]), b0);
    EXPECT_EQ (bits (_dst [1]), b1);
    // The buffer still holds -0 and NaN from the previous step. Multiplying by 0 would keep the
    // sign of the first and the NaN of the second, so all-zero bits show a real clear.
    pick (&Fpu::scale_2_v, mix::Align::scale_2_v) (_dst, _dst2, len, 0);
    for (int i = 0; i < len; ++i)
    {
        EXPECT_EQ (bits (_dst [i]), 0u) << i;
    }
}

TEST_P (MixShortcuts, UnitGainsGivePlainSumsAndCopies)
{
    const int len = 18;
    for (int i = 0; i < 20; ++i)
    {
        _src [i] = 0.1f * float (i) + 0.01f;
        _src2 [i] = 1.f / float (i + 3);
    }
    // The scalar gain kernel runs for both parameters and serves as a reference. A gain of exactly
    // 1 adds no rounding, so it must match the plain sum and the ungained kernel exactly.
    Fpu::copy_2_1_v (_dst, _src, _src2, len, 1);
    pick (&Fpu::copy_2_1, mix::Align::copy_2_1) (_dst2, _src, _src2, len);
    for (int i = 0; i < len; ++i)
    {
        EXPECT_EQ (_dst [i], _src [i] + _src2 [i]) << i;
        EXPECT_EQ (_dst2 [i], _src [i] + _src2 [i]) << i;
    }
    // A crossfade fixed at 0 must return the first source exactly, hence the strict comparison,
    // unlike the tolerance needed at position 1.
    pick (&Fpu::copy_xfade_2_1_vlrauto, mix::Align::copy_xfade_2_1_vlrauto) (_dst, _src, _src2, len, 0, 0);
    for (int i = 0; i < len; ++i)
    {
        EXPECT_EQ (_dst [i], _src [i]) << i;
    }
    // x = 1 is no shortcut: src0 + (src1 - src0) is src1 up to rounding.
    pick (&Fpu::copy_xfade_2_1_vlrauto, mix::Align::copy_xfade_2_1_vlrauto) (_dst, _src, _src2, len, 1, 1);
    for (int i = 0; i < len; ++i)
    {
        EXPECT_NEAR (_dst [i], _src2 [i], 1e-6f) << i;
    }
    pick (&Fpu::copy_1_1_vlrauto, mix::Align::copy_1_1_vlrauto) (_dst, _src, len, 1, 1);
    EXPECT_EQ (std::memcmp (_dst, _src, sizeof (float) * len), 0);
}

// NaN is unequal to everything, itself included, so equal NaN gains fail both the "start equals
// end" test and the comparisons with 0 and 1. With a source of ones, a NaN in the output can come
// from the gain alone.
TEST_P (MixShortcuts, NanGainTakesTheRampPath)
{
    const int len = 8;
    for (int i = 0; i < 20; ++i)
    {
        _src [i] = 1;
        _dst [i] = 5;
    }
    pick (&Fpu::copy_1_1_vlrauto, mix::Align::copy_1_1_vlrauto) (_dst, _src, len, nan_f, nan_f);
    EXPECT_TRUE (std::isnan (_dst [0]));
}

// Each shortcut test runs twice, with false for the scalar set and true for the aligned table. The
// lambda turns the flag into a readable suffix for the test name.
INSTANTIATE_TEST_SUITE_P (ScalarAndAligned, MixShortcuts, ::testing::Values (false, true),
                          [] (const ::testing::TestParamInfo<bool>& info) { return info.param ? "Align" : "Fpu"; });

// The interleaved buffer is built up in steps and then read back by several kernels, so the order
// of the calls matters: the later checks depend on what copy_4_4i stored.
TEST (MixLayout, InterleavingKernelsTouchOnlyTheirFloats)
{
    float a [4] = { 1, 2, 3, 4 };
    float b [4] = { 5, 6, 7, 8 };
    float c [4] = { 9, 10, 11, 12 };
    float d [4] = { 13, 14, 15, 16 };
    float il [16];
    // The value -1 occurs in no source, so it marks the slots that the two-channel write into
    // four-float frames must leave alone.
    std::fill (il, il + 16, -1.f);
    Fpu::copy_2_4i2 (il, a, b, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (il [4 * i], a [i]);
        EXPECT_EQ (il [4 * i + 1], b [i]);
        EXPECT_EQ (il [4 * i + 2], -1.f);
        EXPECT_EQ (il [4 * i + 3], -1.f);
    }
    Fpu::copy_4_4i (il, a, b, c, d, 4);
    float o [4][4];
    // Undoes the interleaving: frame i, channel k sits at il [4 * i + k], so o [2][3] comes from
    // il [14], which is 12.
    Fpu::copy_4i_4 (o [0], o [1], o [2], o [3], il, 4);
    EXPECT_EQ (o [2][3], c [3]);
    EXPECT_EQ (o [3][0], d [0]);
    float sum [4];
    Fpu::copy_4i_1 (sum, il, 4);
    EXPECT_EQ (sum [1], 2.f + 6 + 10 + 14);
    float ch [4];
    // Starting two floats in and stepping by a frame of four extracts the third channel. The mix
    // that follows adds the same channel again, so ch [3] goes from 12 to 24.
    Fpu::copy_ni1_1 (ch, il + 2, 4, 4);
    EXPECT_EQ (ch [3], c [3]);
    Fpu::mix_ni1_1 (ch, il + 2, 4, 4);
    EXPECT_EQ (ch [3], 2 * c [3]);

    float il2 [8];
    Fpu::copy_2_2i (il2, a, b, 4);
    float l [4];
    float r [4];
    Fpu::copy_2i_2 (l, r, il2, 4);
    EXPECT_EQ (l [2], a [2]);
    EXPECT_EQ (r [2], b [2]);
    // Reuses l as the mono output, which is fine because its earlier content has already been
    // checked. Sample 1 is (2 + 6) * 0.5 = 4.
    Fpu::copy_2i_1_v (l, il2, 4, 0.5f);
    EXPECT_EQ (l [1], (a [1] + b [1]) * 0.5f);

    float wide [12];
    std::fill (wide, wide + 12, 0.f);
    Fpu::copy_nip_mip (wide, il, 4, 3, 4, 2);    // 2 floats of each 4-float frame into 3-float frames
    // Output frame 1 starts at wide [3] and input frame 1 at il [4], so the two strides are
    // independent. The third float of the output frame is not copied and stays 0.
    EXPECT_EQ (wide [3], il [4]);
    EXPECT_EQ (wide [4], il [5]);
    EXPECT_EQ (wide [5], 0.f);
}

// The last argument is the gap between cleared groups. Three groups of two with no gap clear the
// first six floats; four groups of two with a gap of two clear slots 0 and 1 of each four-float
// frame.
TEST (MixLayout, ClearNimClearsContiguousOrFramedFloats)
{
    float buf [16];
    std::fill (buf, buf + 16, 1.f);
    Fpu::clear_nim (buf, 3, 2, 0);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (buf [i], (i < 6) ? 0.f : 1.f) << i;
    }
    std::fill (buf, buf + 16, 1.f);
    Fpu::clear_nim (buf, 4, 2, 2);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (buf [i], (i % 4 < 2) ? 0.f : 1.f) << i;
    }
}

// The inputs are small numbers that float holds exactly, so the expected results can be compared
// without a tolerance.
TEST (MixLayout, MatrixSpreadSumSquareAndLinearOps)
{
    const float l [2] = { 1, 2 };
    const float r [2] = { 10, 20 };
    float dl [2];
    float dr [2];
    StereoLevel m;
    m.l2l = 0.5f;
    m.l2r = 0.25f;
    m.r2l = 2;
    m.r2r = 4;
    Fpu::copy_mat_2_2_v (dl, dr, l, r, 2, m);
    // Each output takes its own column of the matrix: left is 2 * 0.5 + 20 * 2 = 41, and right is
    // 2 * 0.25 + 20 * 4 = 80.5. Swapping l2r and r2l would change both.
    EXPECT_EQ (dl [1], 2 * 0.5f + 20 * 2.f);
    EXPECT_EQ (dr [1], 2 * 0.25f + 20 * 4.f);
    Fpu::copy_spread_1_2_v (dl, dr, l, 2, 3, -1);
    EXPECT_EQ (dl [1], 6.f);
    EXPECT_EQ (dr [1], -2.f);
    const float* const src_arr [2] = { l, r };
    float sq [2];
    // With a source count of 1 the second pointer in src_arr is ignored, so the result is 2 * 2 =
    // 4.
    Fpu::sum_square_n_1 (sq, src_arr, 2, 1, 0);
    EXPECT_EQ (sq [1], 4.f);
    // The added constant is scaled along with the squares: (1 + 2 * 2 + 20 * 20) * 0.5 = 202.5.
    Fpu::sum_square_n_1_v (sq, src_arr, 2, 2, 1, 0.5f);
    EXPECT_EQ (sq [1], (1 + 4 + 400) * 0.5f);
    float x [2] = { 1, 2 };
    float y [2] = { 3, 5 };
    // Both results need the old values: x becomes 2 + 5 = 7 and y becomes 2 - 5 = -3. Storing x
    // first and reusing it for y would give 2 instead.
    Fpu::add_sub_ip_2_2 (x, y, 2);
    EXPECT_EQ (x [1], 7.f);
    EXPECT_EQ (y [1], -3.f);
    // Multiplies, then adds, on the values left by the previous call: 7 * 2 + 1 = 15.
    Fpu::linop_cst_ip_1 (x, 2, 2, 1);
    EXPECT_EQ (x [1], 15.f);
}

#if defined (VAD_MIX_SIMD_AVAILABLE)

// Buffers for one kernel call; filled the same way for both sets.
struct Bufs
{
    // Fixed seeds make two instances of the same length identical. The destinations get twice the
    // length because the interleaving kernel writes two floats per sample.
    explicit Bufs (int len)
    : src0 (make_signal (len, 1)), src1 (make_signal (len, 2)), src2 (make_signal (len, 3)), src3 (make_signal (len, 4))
    , dst0 (make_signal (2 * len, 5)), dst1 (make_signal (2 * len, 6))
    {
    }
    AlignedVec src0, src1, src2, src3, dst0, dst1;
};

struct KernelCase
{
    const char* name;
    bool ramp;                                   // results may differ in the last bits
    // The callable picks its own buffers and gains, which lets kernels with different signatures
    // share one loop. The int is the sample count.
    std::function<void (Bufs&, int, bool)> run;  // bool: SSE set
};

StereoLevel level (float a, float b, float c, float d)
{
    StereoLevel m;
    m.l2l = a;
    m.l2r = b;
    m.r2l = c;
    m.r2r = d;
    return m;
}

// Needs a bool named simd in the enclosing scope. It calls the SSE class directly instead of going
// through the table, so both versions get exactly the same arguments.
#define VAD_TWO(fnc, ...) (simd ? mix::SimdAlign::fnc (__VA_ARGS__) : Fpu::fnc (__VA_ARGS__))

const std::vector<KernelCase>& kernel_cases ()
{
    // Built on the first call and then shared. Cases ending in _cst give a vlrauto kernel equal
    // start and end gains, so they are compared bit for bit, while the moving gains are marked as
    // ramps.
    static const std::vector<KernelCase> cases = {
        { "scale_1_v", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (scale_1_v, b.dst0.data (), n, 0.7f); } },
        { "scale_1_vlr", true, [] (Bufs& b, int n, bool simd) { VAD_TWO (scale_1_vlr, b.dst0.data (), n, 0.2f, -1.3f); } },
        { "scale_1_vlrauto", true, [] (Bufs& b, int n, bool simd) { VAD_TWO (scale_1_vlrauto, b.dst0.data (), n, 1.f, 0.f); } },
        { "scale_2_v", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (scale_2_v, b.dst0.data (), b.dst1.data (), n, -2.f); } },
        { "scale_2_vlr", true, [] (Bufs& b, int n, bool simd) { VAD_TWO (scale_2_vlr, b.dst0.data (), b.dst1.data (), n, 0.f, 1.f); } },
        { "copy_1_1", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_1_1, b.dst0.data (), b.src0.data (), n); } },
        { "copy_1_1_v", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_1_1_v, b.dst0.data (), b.src0.data (), n, 0.3f); } },
        { "copy_1_1_vlr", true, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_1_1_vlr, b.dst0.data (), b.src0.data (), n, 0.3f, 0.9f); } },
        { "copy_1_1_vlrauto", true, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_1_1_vlrauto, b.dst0.data (), b.src0.data (), n, 1.f, 0.25f); } },
        { "copy_1_1_vlrauto_cst", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_1_1_vlrauto, b.dst0.data (), b.src0.data (), n, 0.6f, 0.6f); } },
        { "copy_2_1", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_2_1, b.dst0.data (), b.src0.data (), b.src1.data (), n); } },
        { "copy_2_2_vlrauto", true, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_2_2_vlrauto, b.dst0.data (), b.dst1.data (), b.src0.data (), b.src1.data (), n, -0.5f, 0.5f); } },
        { "copy_2_2_vlrauto_cst", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_2_2_vlrauto, b.dst0.data (), b.dst1.data (), b.src0.data (), b.src1.data (), n, 0.f, 0.f); } },
        { "copy_xfade_2_1_vlrauto", true, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_xfade_2_1_vlrauto, b.dst0.data (), b.src0.data (), b.src1.data (), n, 0.f, 1.f); } },
        { "copy_xfade_2_1_vlrauto_cst", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_xfade_2_1_vlrauto, b.dst0.data (), b.src0.data (), b.src1.data (), n, 0.4f, 0.4f); } },
        { "copy_mat_2_2_vlrauto", true, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_mat_2_2_vlrauto, b.dst0.data (), b.dst1.data (), b.src0.data (), b.src1.data (), n, level (1, 0, 0, 1), level (0.5f, 0.5f, 0.5f, -0.5f)); } },
        { "copy_mat_2_2_vlrauto_cst", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_mat_2_2_vlrauto, b.dst0.data (), b.dst1.data (), b.src0.data (), b.src1.data (), n, level (0.3f, 0.1f, 0.2f, 0.9f), level (0.3f, 0.1f, 0.2f, 0.9f)); } },
        { "copy_2_2i", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (copy_2_2i, b.dst0.data (), b.src0.data (), b.src1.data (), n); } },
        { "mix_1_1", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (mix_1_1, b.dst0.data (), b.src0.data (), n); } },
        { "mix_1_1_v", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (mix_1_1_v, b.dst0.data (), b.src0.data (), n, -0.8f); } },
        { "mix_1_1_vlrauto", true, [] (Bufs& b, int n, bool simd) { VAD_TWO (mix_1_1_vlrauto, b.dst0.data (), b.src0.data (), n, 0.1f, 0.7f); } },
        { "mix_2_1", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (mix_2_1, b.dst0.data (), b.src0.data (), b.src1.data (), n); } },
        { "mix_2_1_vlrauto", true, [] (Bufs& b, int n, bool simd) { VAD_TWO (mix_2_1_vlrauto, b.dst0.data (), b.src0.data (), b.src1.data (), n, 2.f, 0.f); } },
        { "mix_2_1_vlrauto_cst", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (mix_2_1_vlrauto, b.dst0.data (), b.src0.data (), b.src1.data (), n, 0.35f, 0.35f); } },
        { "mix_2_2_vlrauto", true, [] (Bufs& b, int n, bool simd) { VAD_TWO (mix_2_2_vlrauto, b.dst0.data (), b.dst1.data (), b.src0.data (), b.src1.data (), n, 1.f, -1.f); } },
        { "mix_mat_2_2_v", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (mix_mat_2_2_v, b.dst0.data (), b.dst1.data (), b.src0.data (), b.src1.data (), n, level (0.3f, -0.1f, 0.2f, 0.9f)); } },
        { "clear", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (clear, b.dst0.data (), n); } },
        { "add_sub_ip_2_2", false, [] (Bufs& b, int n, bool simd) { VAD_TWO (add_sub_ip_2_2, b.dst0.data (), b.dst1.data (), n); } },
        { "sum_square_n_1_x1", false, [] (Bufs& b, int n, bool simd) { const float* s [1] = { b.src0.data () }; VAD_TWO (sum_square_n_1, b.dst0.data (), s, n, 1, 0.f); } },
        { "sum_square_n_1_x2", false, [] (Bufs& b, int n, bool simd) { const float* s [2] = { b.src0.data (), b.src1.data () }; VAD_TWO (sum_square_n_1, b.dst0.data (), s, n, 2, 1e-3f); } },
        { "sum_square_n_1_x3", false, [] (Bufs& b, int n, bool simd) { const float* s [3] = { b.src0.data (), b.src1.data (), b.src2.data () }; VAD_TWO (sum_square_n_1, b.dst0.data (), s, n, 3, 0.f); } },
        { "sum_square_n_1_v_x4", false, [] (Bufs& b, int n, bool simd) { const float* s [4] = { b.src0.data (), b.src1.data (), b.src2.data (), b.src3.data () }; VAD_TWO (sum_square_n_1_v, b.dst0.data (), s, n, 4, 0.5f, 0.25f); } } };
    return cases;
}

#undef VAD_TWO

TEST (MixSimdVsFpu, EveryVectorKernelAgreesWithItsScalarTwin)
{
    for (const auto& kc : kernel_cases ())
    {
        // The short lengths cover every remainder of a division by four, with and without full
        // groups before it. 1023, 1024 and 1030 lie around 1024, the highest inverse table index
        // checked above.
        for (int len : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 63, 64, 100, 1023, 1024, 1030 })
        {
            // Fresh buffers for each run, because many kernels modify their destination in place
            // and a second kernel must not start from the first one's output.
            Bufs bf (len);
            Bufs bs (len);
            kc.run (bf, len, false);
            kc.run (bs, len, true);
            // Covers the whole destination, including the part a kernel should not reach, where
            // both buffers must still hold the original signal.
            for (int i = 0; i < 2 * len + 8; ++i)
            {
                const float f0 = bf.dst0 [size_t (i)];
                const float s0 = bs.dst0 [size_t (i)];
                const float f1 = bf.dst1 [size_t (i)];
                const float s1 = bs.dst1 [size_t (i)];
                if (kc.ramp)
                {
                    // The scalar gains come from repeated addition, which drifts with the length.
                    const float tol = 1e-7f * float (len + 16);
                    // The allowance is absolute near zero and relative for large values. At 1024
                    // samples tol is about 1e-4, and at 4 samples 2e-6. The assertion stops at the
                    // first mismatch instead of reporting thousands.
                    ASSERT_NEAR (s0, f0, tol * (1 + std::fabs (f0))) << kc.name << " len " << len << " i " << i;
                    ASSERT_NEAR (s1, f1, tol * (1 + std::fabs (f1))) << kc.name << " len " << len << " i " << i;
                }
                else
                {
                    // Without a ramp both versions must round identically, so even a difference in
                    // the sign of a zero counts as a failure.
                    ASSERT_EQ (bits (s0), bits (f0)) << kc.name << " len " << len << " i " << i;
                    ASSERT_EQ (bits (s1), bits (f1)) << kc.name << " len " << len << " i " << i;
                }
            }
        }
    }
}

#endif

} // namespace
