// The unshaped ladder kernel (two stages per register) against the lane kernel, value for value,
// and the unit's unshaped runs against the always-shaped unit over inputs that stay within the
// stage shaper's identity range, leave it mid-sub-block, or carry NaN and infinities.

#include "LadderUnitRunner.h"

#include "units/moog1/FltWrap.h"
#include "units/moog1/LadderInnerKernel.h"
#include "units/moog1/LadderKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace ladder_inner_test
{

using ladder_unit_runner::LadderRunner;
using ladder_unit_runner::noise;
using ladder_unit_runner::Signal;
using vad::dsp::va::LadderInnerKernel;
using vad::dsp::va::LadderKernel;
using vad::dsp::va::MoogLadderDAngeloData;
using P = vad::pi::moog1::MoogLpfDesc;

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

uint32_t bits_of(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof(b));
    return b;
}

// Bit for bit; two NaNs count as equal (which NaN an operation passes on depends on the order
// of its operands, and the kernels may order a sum's operands differently).
bool same_value(float a, float b) { return bits_of(a) == bits_of(b) || (std::isnan(a) && std::isnan(b)); }

// The first index where a and b differ bit for bit (NaNs included), or -1.
long first_bit_difference(const Signal &a, const Signal &b)
{
    if (a.size() != b.size())
    {
        return 0;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (bits_of(a[i]) != bits_of(b[i]))
        {
            return long(i);
        }
    }
    return -1;
}

template <typename WSF>
using Ladder = vad::dsp::va::MoogLadderDAngelo<4, vad::dsp::shape::WsSqLin, WSF>;
using Quant = vad::dsp::shape::WsBitcrush<std::ratio<2, 1>, false>;
using Flip = vad::dsp::shape::WsNegCond<std::ratio<1, 4>, std::ratio<1, 2>>;

// What one sub-block of a kernel leaves: tap4 per lane, the ladders' state, and whether it
// marked a value outside the stage shaper's identity range.
struct KernelRun
{
    std::vector<float> tap4[2];     // per lane
    MoogLadderDAngeloData state[2];  // per lane
    bool marked = false;
};

struct Lanes
{
    Signal x[2];
    Signal pitch[2];
};

// The unshaped kernel, the lane kernel unshaped with its per-value marks, and shaped.
enum class Kind
{
    inner,
    lanes_unshaped,
    lanes_shaped
};

// Runs a kernel over the lanes from the ladders' state start (nbr ladders).
template <typename WSF, bool MOD>
KernelRun run_kernel(Kind kind, const MoogLadderDAngeloData (&start)[2], int nbr, const Lanes &in)
{
    KernelRun r;
    r.state[0] = start[0];
    r.state[1] = start[1];
    MoogLadderDAngeloData *ptr[2] = {&r.state[0], &r.state[1]};
    const size_t n = in.x[0].size();
    const auto lane_in = [&](const Signal (&s)[2], size_t i) {
        return _mm_setr_ps(s[0][i], (nbr > 1) ? s[1][i] : 0.0f, 0.0f, 0.0f);
    };
    if (kind == Kind::inner)
    {
        LadderInnerKernel k;
        k.load(ptr, nbr);
        for (size_t i = 0; i < n; ++i)
        {
            const __m128 x = LadderInnerKernel::dup_lo(lane_in(in.x, i));
            const __m128 p = LadderInnerKernel::dup_lo(lane_in(in.pitch, i));
            alignas(16) float y[4];
            _mm_store_ps(y, k.step<WSF, MOD>(x, p));
            r.tap4[0].push_back(y[0]);
            r.tap4[1].push_back(y[1]);
        }
        r.marked = k.left_range();
        k.store(ptr, nbr);
    }
    else
    {
        LadderKernel<4> k;
        k.load(ptr, nbr);
        k.outside = _mm_setzero_ps();
        for (size_t i = 0; i < n; ++i)
        {
            const __m128 x = lane_in(in.x, i);
            const __m128 p = lane_in(in.pitch, i);
            const __m128 v = (kind == Kind::lanes_unshaped)
                                 ? k.step<vad::dsp::shape::WsSqLinInner, WSF, MOD, false>(x, p, nullptr)
                                 : k.step<vad::dsp::shape::WsSqLin, WSF, MOD, false>(x, p, nullptr);
            alignas(16) float y[4];
            _mm_store_ps(y, v);
            r.tap4[0].push_back(y[0]);
            r.tap4[1].push_back(y[1]);
        }
        r.marked = _mm_movemask_ps(k.outside) != 0;
        k.store(ptr, nbr);
    }
    return r;
}

// The twelve state values of a ladder, in a fixed order.
std::vector<float> state_values(const MoogLadderDAngeloData &d)
{
    std::vector<float> v;
    for (int i = 0; i < 4; ++i)
    {
        v.push_back(d.integ[i]);
        v.push_back(d.stage_mem[i]);
        v.push_back(d.pred_state[i]);
    }
    return v;
}

void expect_same_run(const KernelRun &a, const KernelRun &b, int nbr, const std::string &what)
{
    for (int c = 0; c < nbr; ++c)
    {
        for (size_t i = 0; i < a.tap4[c].size(); ++i)
        {
            ASSERT_TRUE(same_value(a.tap4[c][i], b.tap4[c][i]))
                << what << " lane " << c << " sample " << i << ": " << a.tap4[c][i] << " vs " << b.tap4[c][i];
        }
        const auto sa = state_values(a.state[c]);
        const auto sb = state_values(b.state[c]);
        for (size_t i = 0; i < sa.size(); ++i)
        {
            ASSERT_TRUE(same_value(sa[i], sb[i])) << what << " lane " << c << " state value " << i;
        }
    }
}

// Runs one case through the three kernels: the unshaped kernel gives the lane kernel's unshaped
// values everywhere, marks exactly the sub-blocks that the lane kernel marks, and where it marks
// nothing it gives the shaped values.
template <typename WSF, bool MOD>
void check_case(const MoogLadderDAngeloData (&start)[2], int nbr, const Lanes &in, bool want_marked,
                const std::string &what)
{
    const KernelRun inner = run_kernel<WSF, MOD>(Kind::inner, start, nbr, in);
    const KernelRun ref = run_kernel<WSF, MOD>(Kind::lanes_unshaped, start, nbr, in);
    const KernelRun shaped = run_kernel<WSF, MOD>(Kind::lanes_shaped, start, nbr, in);
    EXPECT_EQ(ref.marked, want_marked) << what << " (the case itself)";
    EXPECT_EQ(inner.marked, ref.marked) << what;
    expect_same_run(inner, ref, nbr, what + " against the lane kernel");
    if (!inner.marked)
    {
        for (int c = 0; c < nbr; ++c)
        {
            for (size_t i = 0; i < inner.tap4[c].size(); ++i)
            {
                ASSERT_EQ(bits_of(inner.tap4[c][i]), bits_of(shaped.tap4[c][i]))
                    << what << " lane " << c << " " << i;
            }
            const auto si = state_values(inner.state[c]);
            const auto ss = state_values(shaped.state[c]);
            for (size_t i = 0; i < si.size(); ++i)
            {
                ASSERT_EQ(bits_of(si[i]), bits_of(ss[i])) << what << " lane " << c << " state value " << i;
            }
        }
    }
}

// Two ladders with different settings, warmed up on quiet noise so that every state value is
// in use.
template <typename WSF>
void make_start(MoogLadderDAngeloData (&start)[2])
{
    Ladder<WSF> a, b;
    a.init(192000, 28800, 0.125f);
    b.init(192000, 28800, 0.125f);
    a.set_param(1800, 0.9f, 0.4f);
    b.set_param(7000, 0.3f, 1.0f);
    const Signal wa = noise(500, 0.03f, 1), wb = noise(500, 0.02f, 2);
    Signal y(500);
    a.process_block(y.data(), wa.data(), 500);
    b.process_block(y.data(), wb.data(), 500);
    start[0] = *a.use_data();
    start[1] = *b.use_data();
}

// What happens to quiet noise in one lane at one sample.
enum class Event
{
    none,
    set_input,     // the input takes the value
    scale_input,   // the input from there on is scaled by the value
    set_pitch,     // the modulation takes the value
};

struct KernelCase
{
    const char *name;
    Event event;
    int pos;      // sample of the event
    int lane;     // lane of the event
    float value;
    bool marked;  // expected: some value left the range
};

template <typename WSF, bool MOD>
void check_kernel_table()
{
    MoogLadderDAngeloData start[2];
    make_start<WSF>(start);
    const int n = 256;
    const KernelCase cases[] = {
        {"quiet", Event::none, 0, 0, 0, false},
        {"loud from sample 130", Event::scale_input, 130, 0, 100.0f, true},
        {"NaN first", Event::set_input, 0, 0, nan_f, true},
        {"NaN mid, lane 1", Event::set_input, 97, 1, nan_f, true},
        {"NaN last", Event::set_input, n - 1, 0, nan_f, true},
        {"+inf mid", Event::set_input, 40, 1, inf_f, true},
        {"-inf last", Event::set_input, n - 1, 0, -inf_f, true},
        // A value far outside the range, then a NaN, which resets a plain peak.
        {"loud then NaN", Event::set_input, 60, 0, nan_f, true},
        {"large finite", Event::set_input, 200, 1, 3e38f, true},
        // A NaN modulation holds the stage gains at 0 from that sample on (the limits give the
        // bound for a NaN); the input stays inside.
        {"NaN modulation", Event::set_pitch, 50, 1, nan_f, false},
    };
    for (const KernelCase &c : cases)
    {
        for (int nbr : {1, 2})
        {
            if (c.lane >= nbr)
            {
                continue;
            }
            Lanes in;
            for (int l = 0; l < 2; ++l)
            {
                in.x[l] = noise(n, 0.02f, unsigned(10 + l));
                in.pitch[l] = noise(n, MOD ? 1.5f : 0.0f, unsigned(20 + l));
            }
            Signal &x = in.x[size_t(c.lane)];
            switch (c.event)
            {
            case Event::none: break;
            case Event::set_input: x[size_t(c.pos)] = c.value; break;
            case Event::scale_input:
                for (int i = c.pos; i < n; ++i)
                {
                    x[size_t(i)] *= c.value;
                }
                break;
            case Event::set_pitch: in.pitch[size_t(c.lane)][size_t(c.pos)] = c.value; break;
            }
            if (std::string(c.name) == "loud then NaN")
            {
                x[size_t(c.pos - 20)] = 50.0f;
            }
            check_case<WSF, MOD>(start, nbr, in, c.marked,
                                 std::string(c.name) + " nbr " + std::to_string(nbr) + (MOD ? " mod" : ""));
        }
    }
}

TEST(LadderInner, KernelGivesTheLaneKernelValuesAndMarksTheSameSubBlocks)
{
    check_kernel_table<vad::dsp::shape::WsBypass, false>();
    check_kernel_table<vad::dsp::shape::WsBypass, true>();
    check_kernel_table<Quant, false>();
    check_kernel_table<Quant, true>();
    check_kernel_table<Flip, false>();
    check_kernel_table<Flip, true>();
}

// Each stage's input at the edge of the identity range, one sample: a ladder whose stage gain
// is 0 passes every integrator to its stage's shaper unchanged (sigma = s + 0 z + 0 o), and the
// loop input is the input itself (h = 1, no feedback). 0.5 is inside, the next float above is
// outside; the unshaped kernel marks exactly the outside ones, whichever value it is.
TEST(LadderInner, EveryStageInputIsCheckedAtTheRangeEdge)
{
    const float edge = 0.5f;
    const float above = std::nextafter(0.5f, 1.0f);
    MoogLadderDAngeloData d;
    d.dirty = false;
    d.scale = 1;
    d.inv_scale = 1;
    d.stage_gain = 0;
    d.stage_coef = 0.5f;
    d.in_gain = 1;
    d.fdbk_gain = 0;
    for (int i = 0; i < 4; ++i)
    {
        d.pred_x_coef[i] = 0;
        d.pred_y_coef[i] = 0;
    }
    struct Case
    {
        int value_index;  // 0: loop input u, 1..4: stage output (integrator i - 1)
        float v;
        bool marked;
    };
    std::vector<Case> cases;
    for (int k = 0; k < 5; ++k)
    {
        for (float v : {edge, -edge, above, -above})
        {
            cases.push_back({k, v, std::fabs(v) > 0.5f});
        }
    }
    for (const Case &c : cases)
    {
        for (int nbr : {1, 2})
        {
            for (int lane = 0; lane < nbr; ++lane)
            {
                MoogLadderDAngeloData start[2] = {d, d};
                Lanes in;
                for (int l = 0; l < 2; ++l)
                {
                    in.x[l] = Signal(1, 0.1f);
                    in.pitch[l] = Signal(1, 0.0f);
                }
                if (c.value_index == 0)
                {
                    in.x[lane][0] = c.v;
                }
                else
                {
                    start[lane].integ[c.value_index - 1] = c.v;
                }
                const std::string what = "value " + std::to_string(c.value_index) + " = " +
                                         std::to_string(c.v) + " lane " + std::to_string(lane) + " nbr " +
                                         std::to_string(nbr);
                check_case<vad::dsp::shape::WsBypass, false>(start, nbr, in, c.marked, what);
            }
        }
    }
}

// The unit with its unshaped runs against the unit that shapes every sub-block: the same output
// bit for bit, over signals that stay inside the range, leave it mid-sub-block or hold NaN and
// infinities, in blocks of 1 to 64 samples and longer, with one and two channels, in each
// variant, with and without side-chain modulation.
struct Stimulus
{
    const char *name;
    Signal main[2];
    Signal sc;
    bool leaves;  // some stage input leaves the range
};

std::vector<Stimulus> unit_stimuli(size_t n)
{
    std::vector<Stimulus> v;
    const Signal quiet_l = noise(n, 0.01f, 31), quiet_r = noise(n, 0.008f, 32);
    const Signal sc = noise(n, 0.3f, 33);
    v.push_back({"inside", {quiet_l, quiet_r}, sc, false});
    // Bursts of 50 samples that start at positions that move against the 64-sample sub-blocks.
    Signal burst_l = quiet_l, burst_r = quiet_r;
    for (size_t i = 0; i < n; ++i)
    {
        if (i % 333 >= 150 && i % 333 < 200)
        {
            burst_l[i] *= 120.0f;
        }
        if (i % 511 >= 400 && i % 511 < 405)
        {
            burst_r[i] *= 150.0f;
        }
    }
    v.push_back({"bursts", {burst_l, burst_r}, sc, true});
    // A slow rise through the edge of the range and back.
    Signal ramp_l = quiet_l, ramp_r = quiet_r;
    for (size_t i = 0; i < n; ++i)
    {
        const float env = 1.0f + 20.0f * float(std::sin(3.14159265 * double(i) / double(n)));
        ramp_l[i] *= env;
        ramp_r[i] *= 0.5f * env;
    }
    v.push_back({"rise and fall", {ramp_l, ramp_r}, sc, true});
    Signal nan_l = quiet_l, inf_r = quiet_r;
    nan_l[700] = nan_f;
    inf_r[1300] = inf_f;
    inf_r[1301] = -inf_f;
    v.push_back({"NaN and inf", {nan_l, inf_r}, sc, true});
    // A NaN in the side chain holds the modulated stage gains at 0 (the limits pass the bound
    // for a NaN), which keeps the quiet signal inside.
    Signal sc_nan = sc;
    sc_nan[900] = nan_f;
    v.push_back({"NaN in the side chain", {quiet_l, quiet_r}, sc_nan, false});
    return v;
}

struct UnitRun
{
    std::vector<Signal> out;
    std::int64_t unshaped = 0;  // sub-blocks that ran unshaped
    std::int64_t sub_blocks = 0;
};

UnitRun run_unit(bool unshaped, int nbr, int variant, bool sc_on, int block, const Stimulus &s)
{
    LadderRunner r(48000, 256);
    r.unit->set_unshaped_runs(unshaped);
    r.set(P::Param_VARIANT, variant);
    r.set(P::Param_FREQ, 2500);
    r.set(P::Param_RESO, 0.7);
    if (sc_on)
    {
        r.set(P::Param_SC_FM, 1);
        r.set(P::Param_SC_FM_AMP, 0.4);
    }
    const size_t n = s.main[0].size();
    std::vector<Signal> out(2, Signal(n, 0.0f));
    const Signal *in[2] = {&s.main[0], &s.main[1]};
    const Signal *scp[2] = {&s.sc, &s.sc};
    Signal *o[2] = {&out[0], &out[1]};
    UnitRun res;
    for (size_t pos = 0; pos < n; pos += size_t(block))
    {
        const int len = std::min(block, int(n - pos));
        r.run_block(in, scp, o, int(pos), len, nbr, nbr);
        res.sub_blocks += (len + 63) / 64;
    }
    res.out = out;
    res.unshaped = r.unit->get_nbr_unshaped_sub_blocks();
    return res;
}

TEST(LadderInner, UnshapedRunsGiveTheShapedUnitOutputBitForBit)
{
    const size_t n = 2600;
    const auto stimuli = unit_stimuli(n);
    struct Setting
    {
        int variant;
        bool sc;
    };
    const Setting settings[] = {{0, false}, {1, false}, {2, false}, {0, true}, {2, true}};
    for (const Stimulus &s : stimuli)
    {
        for (const Setting &set : settings)
        {
            for (int nbr : {1, 2})
            {
                for (int block : {1, 5, 17, 63, 64, 65, 100, 256, 300})
                {
                    const UnitRun want = run_unit(false, nbr, set.variant, set.sc, block, s);
                    const UnitRun got = run_unit(true, nbr, set.variant, set.sc, block, s);
                    const std::string what = std::string(s.name) + ", variant " +
                                             std::to_string(set.variant) + ", sc " + std::to_string(set.sc) +
                                             ", channels " + std::to_string(nbr) + ", block " +
                                             std::to_string(block);
                    for (int c = 0; c < nbr; ++c)
                    {
                        EXPECT_EQ(first_bit_difference(want.out[size_t(c)], got.out[size_t(c)]), -1)
                            << what << ", channel " << c;
                    }
                    // The comparison covers both paths: a signal that stays inside runs unshaped
                    // throughout, the others switch between the two.
                    EXPECT_EQ(want.unshaped, 0) << what;
                    if (!s.leaves)
                    {
                        EXPECT_EQ(got.unshaped, got.sub_blocks) << what;
                    }
                    else
                    {
                        EXPECT_GT(got.unshaped, 0) << what;
                        EXPECT_LT(got.unshaped, got.sub_blocks) << what;
                    }
                }
            }
        }
    }
}

} // namespace ladder_inner_test
