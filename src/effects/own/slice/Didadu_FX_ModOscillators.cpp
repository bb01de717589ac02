/*
 * Builds a bank of 39 single-cycle waveforms once per process, mip-maps it once, and plays it
 * through two resamplers per oscillator. Control runs from the frame formulas and drawn segments
 * into the bank, from there into the mip-maps, and from those into the chains of each unit. A unit
 * first selects an oscillator, then sets its pitch, then renders. Selection only flips flags, and
 * the render call moves the gains, so a deselected oscillator goes on sounding until its gain
 * reaches 0. Bank and mip-maps are function-local statics shared by all units, while phase, sync
 * state and gains belong to one unit.
 */
#include "effects/own/slice/Didadu_FX_ModOscillators.h"

#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace mod_osc_detail
{
constexpr double kPi = 3.14159265358979323846;

// The frame transforms; u = clamp((v + 1) / 2, 0, 1), every result clamped to -1..1.
double mod_osc_unit (double v) { return std::clamp ((v + 1.0) * 0.5, 0.0, 1.0); }
double mod_osc_clamp (double v) { return std::clamp (v, -1.0, 1.0); }
// The fourth power pulls everything but the peak down: v = 0 gives u = 0.5, u^4 = 0.0625 and a
// result of -0.875, while -1 and 1 stay where they are.
double mod_osc_a (double v) { const double u = mod_osc_unit (v); return mod_osc_clamp (2.0 * u * u * u * u - 1.0); }
// Works on the magnitude, so both signs fold onto one curve: 0 gives -1, +-0.25 gives 0 and +-1
// gives 1.
double mod_osc_b (double v) { return mod_osc_clamp (2.0 * std::sqrt (std::fabs (v)) - 1.0); }
// The counterpart of the fourth power: the fourth root lifts everything but the trough, so v = 0
// gives about 0.68.
double mod_osc_c (double v) { return mod_osc_clamp (2.0 * std::pow (mod_osc_unit (v), 0.25) - 1.0); }
// Folds the sign as well, but with a square: 0 gives -1 and both -1 and 1 give 1, so a ramp from
// -1 to 1 becomes a parabola.
double mod_osc_d (double v) { return mod_osc_clamp (2.0 * v * v - 1.0); }

// The Log base: 1 - 2 sqrt(1 - q^2), -1 where q is exactly +-1.
double mod_osc_log_base (double q) { return std::fabs (q) == 1.0 ? -1.0 : 1.0 - 2.0 * std::sqrt (1.0 - q * q); }
// The Ell base: 2 sqrt(1 - q^2) - 1, -1 where q is exactly +-1.
double mod_osc_ell_base (double q) { return std::fabs (q) == 1.0 ? -1.0 : 2.0 * std::sqrt (1.0 - q * q) - 1.0; }

// The formula runs in double for each sample index and is narrowed to float once, at the store.
// Being a template, it takes each lambda by its own type.
template <typename F>
void mod_osc_fill (Frame_for_Ostrel2& frame, F f)
{
    for (int n = 0; n < MOD_OSC_FRAME; ++n)
        frame.v[n] = (float) f (n);
}

// The frame is not centred around 0 unless low is 512: with 256 low samples the mean is (768 -
// 256) / 1024 = 0.5.
void mod_osc_fill_step (Frame_for_Ostrel2& frame, int low)
{
    for (int n = 0; n < MOD_OSC_FRAME; ++n)
        frame.v[n] = n < low ? -1.0f : 1.0f;
}

// The eight drawn shapes, segments as (x1, y1, bend x, bend y, x2, y2) in file units.
struct ModOscSegment
{
    // In the tables below x runs from 0 to 64 and y from 0 to 100000. Each segment starts at the
    // point where the one before it ended, and the last y of a shape equals its first, so the
    // cycle closes without a step. An edited point has to be changed in both segments that share
    // it.
    double a, b, c, d, e, f;
};

const ModOscSegment kDrawn1[] = { { 0, 50000, 23499, 79491, 37.8136, 96201 }, { 37.8136, 96201, 50000, 50000, 39.094, 92765 },
    { 39.094, 92765, 50000, 50000, 39.7231, 98562 }, { 39.7231, 98562, 50000, 50000, 40.5564, 0 },
    { 40.5564, 0, 40285, 0, 41.198, 7501 }, { 41.198, 7501, 28191, 100000, 42.482, 4621 },
    { 42.482, 4621, 54086, 23160, 64, 50000 } };
const ModOscSegment kDrawn2[] = { { 0, 50167, 40659, 74354, 41.312, 93306 }, { 41.312, 93306, 45195, 57520, 41.8889, 99178 },
    { 41.8889, 99178, 36319, 50000, 42.2263, 93609 }, { 42.2263, 93609, 50000, 50000, 42.8132, 98872 },
    { 42.8132, 98872, 50000, 50000, 43.2932, 94585 }, { 43.2932, 94585, 50000, 50000, 43.9771, 98297 },
    { 43.9771, 98297, 50000, 50000, 44.5831, 1547 }, { 44.5831, 1547, 66987, 77849, 64, 50167 } };
const ModOscSegment kDrawn3[] = { { 0, 50167, 98262, 100000, 32.6495, 100000 }, { 32.6495, 100000, 31395, 0, 33.8431, 4711 },
    { 33.8431, 4711, 50000, 50000, 34.4125, 8609 }, { 34.4125, 8609, 50000, 50000, 35.1673, 5097 },
    { 35.1673, 5097, 38864, 87260, 36.2822, 1447 }, { 36.2822, 1447, 26193, 1863, 45.1258, 17490 },
    { 45.1258, 17490, 50000, 50000, 46.9802, 17575 }, { 46.9802, 17575, 50000, 50000, 64, 50167 } };
const ModOscSegment kDrawn4[] = { { 0, 49832, 50000, 50000, 39.8618, 1489 }, { 39.8618, 1489, 49842, 100000, 41.7861, 76479 },
    { 41.7861, 76479, 10431, 0, 64, 49832 } };
const ModOscSegment kDrawn5[] = { { 0, 49715, 50000, 50000, 0.4052, 1960 }, { 0.4052, 1960, 50000, 50000, 0.7668, 9873 },
    { 0.7668, 9873, 50000, 50000, 1.2331, 924 }, { 1.2331, 924, 50000, 50000, 1.8045, 8289 },
    { 1.8045, 8289, 50000, 50000, 2.4856, 4482 }, { 2.4856, 4482, 52058, 71724, 31.7419, 26028 },
    { 31.7419, 26028, 7536, 59845, 32.4052, 98039 }, { 32.4052, 98039, 50000, 50000, 32.7668, 90126 },
    { 32.7668, 90126, 50000, 50000, 33.2331, 99075 }, { 33.2331, 99075, 50000, 50000, 33.8045, 91710 },
    { 33.8045, 91710, 50000, 50000, 34.4856, 95517 }, { 34.4856, 95517, 33649, 79216, 63.4214, 62746 },
    { 63.4214, 62746, 50000, 50000, 64, 49715 } };
// At x = 31.8701 this shape falls from 72946 to 2198 through a segment of zero width, which makes
// a vertical edge.
const ModOscSegment kDrawn6[] = { { 0, 49715, 8537, 100000, 1.8672, 98013 }, { 1.8672, 98013, 35085, 0, 5.2213, 94990 },
    { 5.2213, 94990, 29578, 45670, 31.1833, 69693 }, { 31.1833, 69693, 50000, 50000, 31.8701, 72946 },
    { 31.8701, 72946, 50000, 50000, 31.8701, 2198 }, { 31.8701, 2198, 50000, 50000, 32.41, 4526 },
    { 32.41, 4526, 51976, 83336, 62.8716, 26864 }, { 62.8716, 26864, 50000, 50000, 63.1251, 23568 },
    { 63.1251, 23568, 50000, 50000, 63.3984, 27305 }, { 63.3984, 27305, 50000, 50000, 63.7921, 25329 },
    { 63.7921, 25329, 50000, 50000, 64, 49715 } };
const ModOscSegment kDrawn7[] = { { 0, 49715, 50000, 50000, 0.919, 80566 }, { 0.919, 80566, 61916, 100000, 5.1373, 97603 },
    { 5.1373, 97603, 50000, 50000, 28.3462, 97045 }, { 28.3462, 97045, 70211, 0, 31.5011, 44577 },
    { 31.5011, 44577, 23877, 22717, 31.9542, 12844 }, { 31.9542, 12844, 50000, 50000, 32.3087, 16270 },
    { 32.3087, 16270, 8490, 93716, 33.9665, 2156 }, { 33.9665, 2156, 50000, 50000, 41.9053, 4172 },
    { 41.9053, 4172, 43276, 3, 44.1662, 1598 }, { 44.1662, 1598, 50000, 50000, 59.3508, 3696 },
    { 59.3508, 3696, 77753, 66, 64, 49715 } };
const ModOscSegment kDrawn8[] = { { 0, 49715, 24024, 100000, 3.1858, 97816 }, { 3.1858, 97816, 50000, 50000, 30.2349, 97045 },
    { 30.2349, 97045, 62031, 0, 31.6731, 9470 }, { 31.6731, 9470, 5900, 100000, 37.2069, 3274 },
    { 37.2069, 3274, 50683, 0, 60.9159, 4760 }, { 60.9159, 4760, 83010, 2366, 64, 49715 } };

// A view of one segment table; it owns nothing and relies on the constant arrays above.
struct ModOscDrawn
{
    const ModOscSegment* segments;
    int count;
};
// The count comes from the array's extent, so a table can grow or shrink without a number to keep
// in step.
template <size_t N>
constexpr ModOscDrawn mod_osc_drawn (const ModOscSegment (&s)[N]) { return { s, (int) N }; }
// Indexed by shape type minus 10, so the order here fixes which drawn shape types 10 to 17 give.
const ModOscDrawn kDrawnShapes[8] = { mod_osc_drawn (kDrawn1), mod_osc_drawn (kDrawn2), mod_osc_drawn (kDrawn3),
                                      mod_osc_drawn (kDrawn4), mod_osc_drawn (kDrawn5), mod_osc_drawn (kDrawn6),
                                      mod_osc_drawn (kDrawn7), mod_osc_drawn (kDrawn8) };

// Rebuilds the shape in a temporary store, then samples it at 1,024 evenly spaced positions. The
// curve table is passed on as it is, so the callers replace a null one first.
void mod_osc_draw (Frame_for_Ostrel2& frame, const ModOscDrawn& shape, fast_Bezier* curves)
{
    auto store = std::make_unique<KALB_SHAPE_Store>();
    store->linked = false;
    store->start = 0.0f;
    store->speed = 1.0f;
    for (int i = 0; i < shape.count; ++i)
    {
        const auto& s = shape.segments[i];
        store->add_segment_abcdef (s.a, s.b, s.c, s.d, s.e, s.f);
    }
    for (int n = 0; n < MOD_OSC_FRAME; ++n)
    {
        // The position runs from 0 to 1023/1024 and never reaches 1, because the end point is the
        // start of the next cycle and would otherwise be played twice.
        const float y = store->get_value_at_X_Position ((float) n / (float) MOD_OSC_FRAME, curves);
        const float v = std::clamp (2.0f * y - 1.0f, -1.0f, 1.0f);
        // Squares the value but keeps its sign: y = 0.75 becomes v = 0.5 and is stored as 0.25, y
        // = 0.25 is stored as -0.25.
        frame.v[n] = v * std::fabs (v);
    }
}

// Frame indices are the oscillator numbers used for selection: 0 to 23 come from formulas, 24 to
// 27 and 31 to 34 are drawn, 28 to 30 and 35 to 38 are steps. Reordering them changes what a
// stored selection plays.
struct ModOscBank
{
    Frame_for_Ostrel2 frames[MOD_OSC_COUNT];

    explicit ModOscBank (fast_Bezier* curves)
    {
        // Declared outside the if block so that a table made here lives until the last drawn frame
        // is finished. Passing it on also spares each drawn frame from building a table of its
        // own.
        std::unique_ptr<fast_Bezier> own;
        if (curves == nullptr)
        {
            own = std::make_unique<fast_Bezier>();
            curves = own.get();
        }
        auto sine = [] (int n) { return std::sin (2.0 * kPi * n / 1024.0); };
        // Starts at -1, crosses 0 at n = 256, peaks at 1 at n = 512 and folds back: n = 768 gives
        // t = 2 and so 0.
        auto triangle = [] (int n) { const double t = -1.0 + n / 256.0; return t <= 1.0 ? t : 2.0 - t; };
        // q runs from 0 up to 1023/1024, so the frame climbs from -1 to about 0.91 and drops back
        // at the wrap.
        auto logBase = [] (int n) { return mod_osc_log_base (n / 1024.0); };
        // q runs from -1 through 0, which traces an arch: -1 at n = 0 and 1 at n = 512.
        auto ellBase = [] (int n) { return mod_osc_ell_base (-1.0 + n / 512.0); };
        auto saw = [] (int n) { return -1.0 + n / 512.0; };
        // The first factor is half a sine cycle over the frame, so it acts as a window that brings
        // both ends to 0. The inner lambda captures a and b by value because they are gone once
        // the outer one returns.
        auto fm3 = [] (double a, double b) {
            return [a, b] (int n) {
                return std::sin (kPi * n / 1024.0) * std::sin (b * kPi * n / 1024.0) * std::sin (a * kPi * n / 1024.0);
            };
        };
        // Has no window of its own. With whole-number factors both sines are 0 at n = 0 and at n =
        // 1024, so the cycle still joins at 0.
        auto fm2 = [] (double a, double b) {
            return [a, b] (int n) {
                const double s = std::sin (a * kPi * n / 1024.0);
                return std::sin (b * kPi * n / 1024.0) * s * s;
            };
        };

        mod_osc_fill (frames[0], sine);
        mod_osc_fill (frames[1], [&] (int n) { return mod_osc_a (sine (n)); });
        mod_osc_fill (frames[2], [&] (int n) { return mod_osc_c (sine (n)); });
        mod_osc_fill (frames[3], triangle);
        mod_osc_fill (frames[4], [&] (int n) { return mod_osc_a (triangle (n)); });
        mod_osc_fill (frames[5], [&] (int n) { return mod_osc_c (triangle (n)); });
        mod_osc_fill (frames[6], fm3 (2, 1));
        mod_osc_fill (frames[7], fm3 (4, 2));
        mod_osc_fill (frames[8], fm3 (5, 1));
        mod_osc_fill (frames[9], fm2 (3, 2));
        mod_osc_fill (frames[10], fm2 (5, 2));
        mod_osc_fill (frames[11], fm2 (4, 3));
        mod_osc_fill (frames[12], fm3 (5, 3));
        mod_osc_fill (frames[13], fm3 (7, 3));
        mod_osc_fill (frames[14], fm3 (8, 3));
        mod_osc_fill (frames[15], logBase);
        mod_osc_fill (frames[16], [&] (int n) { return mod_osc_a (logBase (n)); });
        mod_osc_fill (frames[17], [&] (int n) { return mod_osc_b (logBase (n)); });
        mod_osc_fill (frames[18], ellBase);
        mod_osc_fill (frames[19], [&] (int n) { return mod_osc_a (ellBase (n)); });
        mod_osc_fill (frames[20], [&] (int n) { return mod_osc_d (ellBase (n)); });
        mod_osc_fill (frames[21], saw);
        mod_osc_fill (frames[22], [&] (int n) { return mod_osc_d (saw (n)); });
        mod_osc_fill (frames[23], [&] (int n) { return mod_osc_c (saw (n)); });
        // Types 10 to 13 go to frames 24 to 27; the remaining four drawn shapes follow the
        // squares, at frames 31 to 34.
        for (int k = 0; k < 4; ++k)
            mod_osc_basic_shape (&frames[24 + k], 10 + k, curves);
        const int squares[3] = { 512, 256, 128 };
        for (int k = 0; k < 3; ++k)
            mod_osc_fill_step (frames[28 + k], squares[k]);
        for (int k = 0; k < 4; ++k)
            mod_osc_basic_shape (&frames[31 + k], 14 + k, curves);
        const int pulses[4] = { 64, 32, 16, 4 };
        for (int k = 0; k < 4; ++k)
            mod_osc_fill_step (frames[35 + k], pulses[k]);
    }
};
} // namespace mod_osc_detail

// Types 30 to 32 and 39 to 40 use the same formulas as bank frames 15 to 17 and 18 to 19. Types 33
// and 34 repeat 30 and 31, and 41 repeats 39. A type without a case leaves the frame's old content
// in place.
void mod_osc_basic_shape (Frame_for_Ostrel2* frame, int type, fast_Bezier* curves)
{
    using namespace mod_osc_detail;
    if (frame == nullptr)
        return;
    Frame_for_Ostrel2& f = *frame;
    auto logBase = [] (int n) { return mod_osc_log_base (n / 1024.0); };
    auto ellBase = [] (int n) { return mod_osc_ell_base (-1.0 + n / 512.0); };
    // The Ell base shifted by half a frame: samples 512..1535 (mod 1024) take 1 - 2 sqrt(1 - q^2).
    auto ellShifted = [] (int n) {
        // Adding a frame length before the modulo keeps the index from going negative for n below
        // 512. n = 512 gives q = -1 and a value of 1; n = 0 gives q = 0 and a value of -1.
        const int k = (n - 512 + MOD_OSC_FRAME) % MOD_OSC_FRAME;
        const double q = -1.0 + k / 512.0;
        return 1.0 - 2.0 * std::sqrt (std::max (0.0, 1.0 - q * q));
    };
    if (type >= 10 && type <= 17)
    {
        std::unique_ptr<fast_Bezier> own;
        if (curves == nullptr)
        {
            own = std::make_unique<fast_Bezier>();
            curves = own.get();
        }
        mod_osc_draw (f, kDrawnShapes[type - 10], curves);
        return;
    }
    switch (type)
    {
        case 18: mod_osc_fill_step (f, 512); break;
        case 19: mod_osc_fill_step (f, 256); break;
        case 20: mod_osc_fill_step (f, 128); break;
        case 21: mod_osc_fill_step (f, 64); break;
        case 22: mod_osc_fill_step (f, 32); break;
        case 23: mod_osc_fill_step (f, 16); break;
        case 27: mod_osc_fill_step (f, 4); break;
        case 29:
        {
            // A fixed seed, so that the frame is the same in every run.
            uint32_t state = 0x2545F491u;
            for (int n = 0; n < MOD_OSC_FRAME; ++n)
            {
                // The unsigned product wraps modulo 2^32, which is the generator's modulus.
                state = state * 1664525u + 1013904223u;
                // Takes 15 bits, 0 to 32767, and maps them to -1 up to just below 1.
                f.v[n] = (float) (int) ((state >> 16) & 32767u) / 16384.0f - 1.0f;
            }
            break;
        }
        case 30: mod_osc_fill (f, logBase); break;
        case 31: mod_osc_fill (f, [&] (int n) { return mod_osc_a (logBase (n)); }); break;
        case 32: mod_osc_fill (f, [&] (int n) { return mod_osc_b (logBase (n)); }); break;
        case 33: mod_osc_fill (f, logBase); break;
        case 34: mod_osc_fill (f, [&] (int n) { return mod_osc_a (logBase (n)); }); break;
        case 35: mod_osc_fill (f, [&] (int n) { return mod_osc_c (logBase (n)); }); break;
        case 36: mod_osc_fill (f, ellShifted); break;
        case 37: mod_osc_fill (f, [&] (int n) { return mod_osc_a (ellShifted (n)); }); break;
        case 38: mod_osc_fill (f, [&] (int n) { return mod_osc_c (ellShifted (n)); }); break;
        case 39: mod_osc_fill (f, ellBase); break;
        case 40: mod_osc_fill (f, [&] (int n) { return mod_osc_a (ellBase (n)); }); break;
        case 41: mod_osc_fill (f, ellBase); break;
        default: break;
    }
}

const Frame_for_Ostrel2* mod_osc_frame_bank (fast_Bezier* curves)
{
    // Only the first call's curve table is used; later arguments are ignored, so the returned
    // address is the same for every caller. The bank keeps no pointer to the table.
    static const mod_osc_detail::ModOscBank bank (curves);
    return bank.frames;
}

const double* mod_osc_pitch_table()
{
    struct Table
    {
        double v[4081];
        Table()
        {
            // log2(0) is minus infinity and would spoil any interpolation that touches it, so
            // entry 0 holds a finite number. Entry 1 is about -348778, entry 40 is 0 and entry 80
            // is 65536, one octave up.
            v[0] = -36000.0;
            for (int k = 1; k < 4081; ++k)
                v[k] = std::round (65536.0 * std::log2 (k / 40.0));
        }
    };
    static const Table table;
    return table.v;
}

int64_t mod_osc_pitch_of_rate (double x)
{
    // Written as a negated comparison so that NaN is replaced too, along with zero and negative
    // rates.
    if (! (x > 0.0))
        x = 0.01;
    x = std::min (x, 1.0e6);
    const double p = 40.0 * x;
    // This branch also keeps the lookup in range: below 100 the index stays under 4000, so k + 1
    // is still inside the 4081 entries.
    if (x >= 100.0 || p < 1.0)
        return (int64_t) std::floor (65536.0 * std::log2 (x) + 0.5);
    const double* table = mod_osc_pitch_table();
    const int k = (int) p;
    const double w = p - (double) k;
    // A rate of 1.0125 gives p = 40.5, halfway between entries 0 and 2335, so 1167.5, and the cast
    // drops the fraction towards zero to 1167.
    return (int64_t) (table[k] * (1.0 - w) + table[k + 1] * w);
}

// ------------------------------------------------------------------ oscillators

namespace mod_osc_detail
{
void mod_osc_build_mip_map (rskit::MipMapFlt& map, const Frame_for_Ostrel2& frame)
{
    map.init_sample (MOD_OSC_FRAME, 80, 80, 12, rskit::MipMapFlt::HALFBAND_COEF_ARR, rskit::MipMapFlt::HALFBAND_LEN);
    map.fill_sample (frame.v, MOD_OSC_FRAME);
}

// One map per bank frame, in the same order, so an oscillator number indexes both.
struct ModOscMipMaps
{
    rskit::MipMapFlt maps[MOD_OSC_COUNT];
    ModOscMipMaps()
    {
        const Frame_for_Ostrel2* bank = mod_osc_frame_bank (nullptr);
        for (int o = 0; o < MOD_OSC_COUNT; ++o)
            mod_osc_build_mip_map (maps[o], bank[o]);
    }
};
} // namespace mod_osc_detail

const rskit::MipMapFlt* mod_osc_mip_maps()
{
    // Lives until the process ends, so the chains of any unit can hold plain references into it.
    static const mod_osc_detail::ModOscMipMaps shared;
    return shared.maps;
}

Unit_Mod_OSC::Unit_Mod_OSC (const Frame_for_Ostrel2* bank, int syncBase, double sampleRate)
    : sync_base (std::max (1, syncBase))
{
    const rskit::MipMapFlt* maps = nullptr;
    // The bank is recognised by its address, not its content. A copy of the shared frames would
    // therefore get mip-maps of its own.
    if (bank == mod_osc_frame_bank (nullptr))
        maps = mod_osc_mip_maps();
    else
    {
        // The bank must hold all 39 frames. The maps are a member because the chains refer to them
        // for as long as the unit lives.
        own_maps = std::make_unique<rskit::MipMapFlt[]> (MOD_OSC_COUNT);
        for (int o = 0; o < MOD_OSC_COUNT; ++o)
            mod_osc_detail::mod_osc_build_mip_map (own_maps[(size_t) o], bank[o]);
        maps = own_maps.get();
    }
    // Room for all 78 chains is taken at once, so adding one never moves those whose resamplers
    // are already set up.
    chains.reserve ((size_t) (MOD_OSC_COUNT * MOD_OSC_CHANNELS));
    for (int o = 0; o < MOD_OSC_COUNT; ++o)
        for (int c = 0; c < MOD_OSC_CHANNELS; ++c)
        {
            Chain& ch = chains.emplace_back (maps[o]);
            ch.resampler.set_interp (interpolators);
            ch.resampler.set_sample (ch.sample);
            ch.resampler.set_pitch (0);
            ch.resampler.set_playback_pos (0);
        }
    // Comes after the loop because it sizes the sync buffer of every existing chain.
    set_Samplerate (sampleRate);
}

void Unit_Mod_OSC::set_Samplerate (double r)
{
    if (! (r > 0.0) || ! std::isfinite (r))
        r = 44100.0;
    // With a base of 32 at 48000 Hz the length is 34.83, cut to 34 samples, while the step below
    // is 1 / 34.83.
    sync_length = std::max (1, (int) ((double) sync_base * r / 44100.0));
    sync_step = (float) (44100.0 / ((double) sync_base * r));
    // A full fade takes r / 50 samples, which is 882 at 44100 Hz.
    fade_step = (float) (50.0 / r);
    for (auto& ch : chains)
    {
        // Any crossfade in progress is dropped, but selection, gains and resampler positions stay.
        // A previous sample of 0 cannot count as negative, so the first sample afterwards never
        // triggers a sync.
        ch.sync.buffer.assign ((size_t) sync_length, 0.0f);
        ch.sync.previous = 0.0f;
        ch.sync.hold_off = 0;
        ch.sync.fade_position = -1;
        ch.sync.fade_gain = 0.0f;
    }
}

bool Unit_Mod_OSC::select (int s)
{
    s = std::clamp (s, 0, MOD_OSC_COUNT - 1);
    // Reselecting the current oscillator leaves a fade in progress alone. The initial -1 differs
    // from every clamped value, so the first selection always counts as a change.
    if (s == selected)
        return false;
    selected = s;
    // Gains are not touched here: the new oscillator rises from whatever gain it has, even if it
    // was still fading out.
    for (int o = 0; o < MOD_OSC_COUNT; ++o)
        active[o] = o == s;
    fade_running = true;
    return true;
}

void Unit_Mod_OSC::set_selected_pitch (int64_t left, int64_t right)
{
    // Oscillators that are fading out keep the pitch they last had.
    if (selected < 0)
        return;
    chain (selected, 0).resampler.set_pitch (left);
    chain (selected, 1).resampler.set_pitch (right);
}

void Unit_Mod_OSC::restart_selected (int position)
{
    if (selected < 0)
        return;
    // The double modulo brings negative positions into range, so -1 becomes 1023. The sample index
    // sits in the upper 32 bits of the playback position, and the widening comes before the shift
    // so that nothing is lost.
    const int64_t pos = (int64_t) (((position % MOD_OSC_FRAME) + MOD_OSC_FRAME) % MOD_OSC_FRAME) << 32;
    for (int c = 0; c < MOD_OSC_CHANNELS; ++c)
        chain (selected, c).resampler.set_playback_pos (pos);
}

// Scans the input for a rising crossing first, then renders in pieces around it. The old phase is
// rendered ahead into the sync buffer before the jump, so the restarted waveform can be faded in
// over it, if need be across several calls.
void Unit_Mod_OSC::render_synced (Chain& ch, const float* input, int position, int n)
{
    SyncState& s = ch.sync;
    const int length = (int) s.buffer.size();
    // Samples of this call still covered by a crossfade from an earlier call.
    const int running = s.fade_position >= 0 ? length - s.fade_position : 0;

    int syncAt = -1;
    float previous = s.previous;
    int hold = s.hold_off;
    for (int i = 0; i < n; ++i)
    {
        // Counting down before the test lets a crossing sync again exactly 2 x length samples
        // after the last one.
        if (hold > 0)
            --hold;
        const float x = input[i];
        // A crossing inside a running crossfade is refused, because a new sync would overwrite the
        // buffer that fade is still reading.
        if (previous < 0.0f && x >= 0.0f && hold == 0 && i >= running)
        {
            syncAt = i;
            hold = 2 * length;
            ++sync_count;
        }
        // Updated during the hold-off as well, so a crossing that falls into it is lost rather
        // than acted on late.
        previous = x;
    }
    s.previous = previous;
    s.hold_off = hold;

    auto crossfade = [&s, length, this] (float* out, int count) {
        for (int i = 0; i < count && s.fade_position >= 0; ++i)
        {
            // The gain rises before it is used: with a step of 1/32 the first sample is 31/32 old
            // phase and 1/32 new.
            s.fade_gain = std::min (1.0f, s.fade_gain + sync_step);
            out[i] = (1.0f - s.fade_gain) * s.buffer[(size_t) s.fade_position] + s.fade_gain * out[i];
            if (++s.fade_position >= length)
                s.fade_position = -1;
        }
    };

    if (syncAt < 0)
    {
        ch.resampler.interpolate_block (ch.out, n);
        crossfade (ch.out, n);
        return;
    }
    ch.resampler.interpolate_block (ch.out, syncAt);
    // The sync point lies at or after the end of any earlier crossfade, so this call finishes that
    // fade before the buffer is refilled.
    crossfade (ch.out, syncAt);
    // Has to run before the position is set, since it continues the old phase from exactly where
    // the output stopped.
    ch.resampler.interpolate_block (s.buffer.data(), length);
    ch.resampler.set_playback_pos ((int64_t) (((position % MOD_OSC_FRAME) + MOD_OSC_FRAME) % MOD_OSC_FRAME) << 32);
    ch.resampler.interpolate_block (ch.out + syncAt, n - syncAt);
    s.fade_position = 0;
    s.fade_gain = 0.0f;
    crossfade (ch.out + syncAt, n - syncAt);
}

void Unit_Mod_OSC::render (const float* inputLeft, const float* inputRight, bool sync, int position, int n)
{
    // The mix and chain buffers hold 64 samples, so a longer request is cut and a negative one
    // renders nothing.
    n = std::clamp (n, 0, MOD_OSC_MAX_BLOCK);
    std::fill (mix[0], mix[0] + n, 0.0f);
    std::fill (mix[1], mix[1] + n, 0.0f);
    bool stillFading = false;
    for (int o = 0; o < MOD_OSC_COUNT; ++o)
    {
        // A silent, inactive oscillator is skipped entirely, so its resamplers stand still until
        // it is selected again.
        if (! active[o] && ! (gain[o] > 0.0f))
            continue;
        if (sync)
        {
            render_synced (chain (o, 0), inputLeft, position, n);
            render_synced (chain (o, 1), inputRight, position, n);
        }
        else
        {
            Chain& l = chain (o, 0);
            Chain& r = chain (o, 1);
            // With L/R at the centre both channels play alike: the right one takes the left's
            // samples and state instead of computing the same again.
            const bool alike = r.resampler.same_state (l.resampler);
            l.resampler.interpolate_block (l.out, n);
            if (alike)
            {
                std::copy (l.out, l.out + n, r.out);
                r.resampler.copy_state (l.resampler);
            }
            else
                r.resampler.interpolate_block (r.out, n);
        }
        const float* outLeft = chain (o, 0).out;
        const float* outRight = chain (o, 1).out;
        float g = gain[o];
        // At full gain the samples are added without the per-sample ramp.
        if (active[o] && g >= 1.0f)
        {
            for (int i = 0; i < n; ++i)
            {
                mix[0][i] += outLeft[i];
                mix[1][i] += outRight[i];
            }
        }
        else
        {
            const float step = active[o] ? fade_step : -fade_step;
            for (int i = 0; i < n; ++i)
            {
                // The gain is applied before it steps, so a newly selected oscillator enters at
                // exactly 0. The outgoing one falls by the same step, so after a settled selection
                // the two gains add up to 1.
                mix[0][i] += outLeft[i] * g;
                mix[1][i] += outRight[i] * g;
                g = std::clamp (g + step, 0.0f, 1.0f);
            }
            gain[o] = g;
        }
        if (active[o] ? gain[o] < 1.0f : gain[o] > 0.0f)
            stillFading = true;
    }
    // Recomputed on every call, so the flag set by a selection clears in the block where the last
    // gain settles.
    fade_running = stillFading;
}
