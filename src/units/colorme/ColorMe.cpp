/*
 * Runs one or two channels through resonant peaks placed on interpolated vowel formants. Parameter
 * changes raise a filter flag or a vowel flag; update_param turns these into cached settings,
 * blends the two vowels next to the morph position and writes equal coefficients to both channels,
 * plus one shared output gain. process_piece passes the buffers to process_lanes, which loads
 * coefficients and states from chn_arr once and stores the states back at its end, so a
 * coefficient change takes effect from the next call. reset_unit needs inv_fs to hold the current
 * rate, because the coefficients are derived from it.
 */
#include "units/colorme/ColorMe.h"

#include "units/scheme/SchemeMath.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vad
{
namespace pi
{
namespace colorme
{

// F1, F2, F3 of each vowel type, per set ("Call", "GD", "G&A").
const float ColorMe::_voice_tone_arr [ColorMeDesc::_nbr_vow_sets] [ColorMeDesc::_nbr_vow_types] [_nbr_formants_max] = {
    { { 306, 2456, 3389 }, { 417, 2351, 3128 }, { 660, 2080, 2954 }, { 788, 1503, 2737 }, { 305, 2046, 2535 },
      { 469, 1605, 2581 }, { 647, 1690, 2753 }, { 311, 804, 2485 }, { 461, 855, 2756 }, { 634, 1180, 2690 } },
    { { 275, 2585, 3815 }, { 405, 2553, 3346 }, { 614, 2306, 3137 }, { 830, 1438, 2900 }, { 276, 2091, 2579 },
      { 409, 1599, 2703 }, { 599, 1678, 2843 }, { 291, 779, 2648 }, { 415, 842, 2862 }, { 595, 1144, 2907 } },
    { { 348, 2365, 3130 }, { 423, 2176, 2860 }, { 526, 2016, 2800 }, { 685, 1677, 2735 }, { 371, 2063, 2745 },
      { 420, 1693, 2687 }, { 436, 1643, 2715 }, { 404, 1153, 2742 }, { 438, 1140, 2790 }, { 528, 1347, 2743 } },
};

ColorMe::ColorMe (piapi::HostInterface& host_ref)
: UnitScheme (host_ref)
, chn_arr (2)
{
    set_default_nat (ColorMeDesc::Param_VOW_MORPH, 0);
    set_default_nat (ColorMeDesc::Param_FORMANT_RESO, 10);
    set_default_nat (ColorMeDesc::Param_FORMANT_Q, 10);
    set_default_nat (ColorMeDesc::Param_FORMANT_TRANSP, 0);
    set_default_nat (ColorMeDesc::Param_NBR_FORMANTS, 3);
    set_default_nat (ColorMeDesc::Param_NBR_VOWELS, 2);
    // Relies on the enum order: indices 0 to 4 feed the filter flag. Param_NBR_VOWELS goes to the
    // vowel flag instead, because update_param reads it together with the vowel choices.
    for (int index = ColorMeDesc::Param_VOW_MORPH; index <= ColorMeDesc::Param_NBR_FORMANTS; ++index)
    {
        state_set.use_observable (index).add_observer (param_change_flag_filter);
    }
    state_set.use_observable (ColorMeDesc::Param_NBR_VOWELS).add_observer (param_change_flag_vowel);
    // Only the four continuous parameters get a ramp; the counts and the vowel choices are whole
    // numbers that switch at once.
    for (int index = ColorMeDesc::Param_VOW_MORPH; index <= ColorMeDesc::Param_FORMANT_TRANSP; ++index)
    {
        set_ramp (index, 0.01);
    }
    for (int k = 0; k < ColorMeDesc::_nbr_vow_max; ++k)
    {
        // Type and set alternate, so k = 2 gives parameters 10 and 11. By default vowel k takes
        // type k of set 0, which makes the four vowels differ from the start.
        const int type_index = ColorMeDesc::Param_VOW_BASE + 2 * k;
        set_default_nat (type_index, k);
        set_default_nat (type_index + 1, 0);
        state_set.use_observable (type_index).add_observer (param_change_flag_vowel);
        state_set.use_observable (type_index + 1).add_observer (param_change_flag_vowel);
    }
    param_change_flag_filter.add_observer (param_change_flag_any);
    param_change_flag_vowel.add_observer (param_change_flag_any);
    param_change_flag_any.add_observer (param_change_flag);

    set_neutral_coefs ();
    clear_buffers ();
}

void ColorMe::reset_unit (int /*max_block_len*/, int& latency)
{
    latency = 0;
    // Must come before update_param, which writes no coefficient of the fourth stage and leaves
    // g0, g1 and g2 of an unused third formant as they are.
    set_neutral_coefs ();
    param_change_flag_filter.set ();
    param_change_flag_vowel.set ();
    update_param (true);
    clear_buffers ();
}

int ColorMe::read_index (double nat, int lo, int hi, int def) noexcept
{
    // Tested before the rounding because infinities and NaN have no int value. The limits are then
    // applied in double, so a huge finite number cannot overflow the conversion: 3.7 within 2..3
    // rounds to 4 and gives 3.
    if (! std::isfinite (nat))
    {
        return def;
    }
    const double r = std::nearbyint (nat);
    return int (std::min (std::max (r, double (lo)), double (hi)));
}

void ColorMe::update_param (bool force)
{
    const bool master = take_master_flag (false);
    const bool any = take_flag (param_change_flag_any, false);
    if (! (master && any) && ! force)
    {
        return;
    }

    if (take_flag (param_change_flag_filter, force))
    {
        morph = float (param_nat_end (ColorMeDesc::Param_VOW_MORPH));
        reso = float (param_nat_end (ColorMeDesc::Param_FORMANT_RESO));
        selectivity = float (param_nat_end (ColorMeDesc::Param_FORMANT_Q));
        // Semitones to a frequency factor: +12 gives about 2, -12 about 0.5.
        transp_ratio = scheme::pow2_quick (float (param_nat_end (ColorMeDesc::Param_FORMANT_TRANSP)) * (1.f / 12));
        nbr_formants = read_index (param_nat_end (ColorMeDesc::Param_NBR_FORMANTS), 2, _nbr_formants_max, 3);
    }
    if (take_flag (param_change_flag_vowel, force))
    {
        nbr_vow = read_index (param_nat_end (ColorMeDesc::Param_NBR_VOWELS), 2, ColorMeDesc::_nbr_vow_max, 2);
        for (int k = 0; k < ColorMeDesc::_nbr_vow_max; ++k)
        {
            const int type_index = ColorMeDesc::Param_VOW_BASE + 2 * k;
            vowel_arr [size_t (k)].type = read_index (param_nat_end (type_index), 0, ColorMeDesc::_nbr_vow_types - 1, k);
            vowel_arr [size_t (k)].set = read_index (param_nat_end (type_index + 1), 0, ColorMeDesc::_nbr_vow_sets - 1, 0);
        }
    }

    // Vowels a and b = min(a + 1, 3) around the morph position.
    const float pos = float (nbr_vow - 1) * morph;
    const int pos2 = int (std::lrintf (2 * pos - 0.5f));
    // With four vowels and morph 0.5, pos is 1.5, so vowels 1 and 2 are mixed half and half. At
    // morph 1 frac is 0 and vowel a alone counts: with two vowels, pos is 1 and vowel 2 is looked
    // up but has no weight.
    const int a = std::min (std::max (scheme::floor_int (pos), 0), ColorMeDesc::_nbr_vow_max - 1);
    const int b = (pos2 <= 5) ? std::min (a + 1, ColorMeDesc::_nbr_vow_max - 1) : ColorMeDesc::_nbr_vow_max - 1;
    const float frac = pos - float (a);
    const Vowel& va = vowel_arr [size_t (a)];
    const Vowel& vb = vowel_arr [size_t (b)];
    const float k = 1 / selectivity;

    for (int i = 0; i < nbr_formants; ++i)
    {
        const float fa = _voice_tone_arr [va.set] [va.type] [i];
        const float fb = _voice_tone_arr [vb.set] [vb.type] [i];
        // Linear in Hz: halfway from type 0 to type 1 of set 0, the first formant is (417 - 306) *
        // 0.5 + 306 = 361.5 Hz.
        const float f = (fb - fa) * frac + fa;
        formant_freq [size_t (i)] = f;
        // Half the centre's angular frequency per sample. The table's highest entry, 3815 Hz,
        // raised by an octave is 7630 Hz, so w stays below pi/2 at rates above about 15.3 kHz.
        // Higher table entries would raise that limit.
        const double w = 3.141592653589793 * double (f * transp_ratio * inv_fs);
        const float s1 = float (std::sin (w));
        const float s2 = float (std::sin (2 * w));
        // State variable filter coefficients written with sines instead of tan(w). With w between
        // 0 and pi/2 and k positive, the divisor stays above 2.
        const float n = 1 / (k * s2 + 2);
        for (Channel& chn : chn_arr)
        {
            chn.g0 [i] = s2 * n;
            chn.g1 [i] = (-2 * s1 * s1 - k * s2) * n;
            chn.g2 [i] = 2 * s1 * s1 * n;
            // process_lanes has m0 = 1 and m2 = 0 built into its equations and loads neither, so
            // other values here would need those equations changed too.
            chn.m0 [i] = 1;
            // The band output peaks at 1 / k, so the centre gain is 1 + (reso - 1) = reso. For
            // reso 10 and selectivity 10, m1 is 0.9 and the centre gain 1 + 0.9 * 10 = 10.
            chn.m1 [i] = (reso - 1) * k;
            chn.m2 [i] = 0;
        }
    }
    for (int i = nbr_formants; i < _nbr_formants_max; ++i)
    {
        formant_freq [size_t (i)] = 0;
        for (Channel& chn : chn_arr)
        {
            // With m1 = 0 the stage hands on its input unchanged, while its states keep following
            // the signal through the g coefficients it last had.
            chn.m0 [i] = 1;
            chn.m1 [i] = 0;
            chn.m2 [i] = 0;
        }
    }

    const float r = reso;
    const float q = selectivity;
    // Level compensation from resonance and selectivity alone, whatever the number of formants. At
    // r = 1 it is exactly 1; at r = 10 and q = 10 it is 910 / 2881, about 0.32. For r >= 1 the
    // divisor is at least 1.
    gain = r * (q * (r - 1) + 1) / ((3 * r + 2) * r * (r - 1) + 1);
}

// Zero g coefficients also freeze the states, so a neutral stage is a plain wire. The fourth stage
// stays this way for good.
void ColorMe::set_neutral_coefs () noexcept
{
    for (Channel& chn : chn_arr)
    {
        for (int s = 0; s < _nbr_stages; ++s)
        {
            chn.g0 [s] = 0;
            chn.g1 [s] = 0;
            chn.g2 [s] = 0;
            chn.m0 [s] = 1;
            chn.m1 [s] = 0;
            chn.m2 [s] = 0;
        }
    }
}

void ColorMe::clear_buffers () noexcept
{
    for (Channel& chn : chn_arr)
    {
        std::fill (std::begin (chn.ic1eq), std::end (chn.ic1eq), 0.f);
        std::fill (std::begin (chn.ic2eq), std::end (chn.ic2eq), 0.f);
        std::fill (std::begin (chn.pipe), std::end (chn.pipe), 0.f);
    }
}

int ColorMe::process_piece (const piapi::ProcInfo& proc) noexcept
{
    // chn_arr holds two channels, hence the limit. With no channel, the output buffers are left
    // untouched and 0 is returned.
    const int nbr_chn = std::min (nbr_chn_common (proc), 2);
    if (nbr_chn > 0)
    {
        process_channels (proc.out_buf_arr, proc.in_buf_arr, nbr_chn, proc.nbr_spl);
    }
    return nbr_chn;
}

// The four stages of a channel run as one four-lane pipeline: at step k stage s works on sample
// k - s, its input being stage s - 1's output of the step before. Over the first and last three
// steps only the lanes that hold a sample of this block move their states. Both channels run in
// the same loop so that their recurrences overlap.
template <int NC>
void ColorMe::process_lanes (float* const out_arr [], const float* const in_arr [], int nbr_spl) noexcept
{
    // The stage equations regrouped so that the path from a stage's input to its output is one
    // multiply and one add (the output feeds the next stage at the next step):
    //   y    = (1 + m1 g0) x + m1 ((1 + g1) ic1 - g0 ic2)
    //   ic1 += 2 g1 ic1 + 2 g0 (x - ic2)
    //   ic2 += 2 g2 (x - ic2) + 2 g0 ic1
    __m128 ga [NC], gb1 [NC], gb2 [NC], g0x2 [NC], g1x2 [NC], g2x2 [NC], ic1 [NC], ic2 [NC], pipe [NC];
    const float* src [NC];
    float* dst [NC];
    const __m128 one = _mm_set1_ps (1);
    const __m128 two = _mm_set1_ps (2);
    for (int c = 0; c < NC; ++c)
    {
        const Channel& chn = chn_arr [size_t (c)];
        // Aligned loads: they depend on Channel's 16-byte alignment and on the aligned allocator
        // of chn_arr.
        const __m128 g0 = _mm_load_ps (chn.g0);
        const __m128 g1 = _mm_load_ps (chn.g1);
        const __m128 g2 = _mm_load_ps (chn.g2);
        const __m128 m1 = _mm_load_ps (chn.m1);
        ga [c] = _mm_add_ps (one, _mm_mul_ps (m1, g0));
        gb1 [c] = _mm_mul_ps (m1, _mm_add_ps (one, g1));
        gb2 [c] = _mm_mul_ps (m1, g0);
        g0x2 [c] = _mm_mul_ps (two, g0);
        g1x2 [c] = _mm_mul_ps (two, g1);
        g2x2 [c] = _mm_mul_ps (two, g2);
        ic1 [c] = _mm_load_ps (chn.ic1eq);
        ic2 [c] = _mm_load_ps (chn.ic2eq);
        pipe [c] = _mm_setzero_ps ();
        src [c] = in_arr [c];
        dst [c] = out_arr [c] - (_nbr_stages - 1); // output of step k is sample k - 3
    }
    const __m128 lane = _mm_setr_ps (0, 1, 2, 3);
    const float g = gain;

    // One step; `active` marks the lanes that move (all of them in the main part).
    auto step = [&] (int k, bool full, __m128 active) {
        for (int c = 0; c < NC; ++c)
        {
            // The last three steps only drain the pipeline, so they feed zeros rather than read
            // past the input.
            const float x_in = (k < nbr_spl) ? src [c] [k] : 0.f;
            // [x, pipe0, pipe1, pipe2]
            const __m128 x = _mm_move_ss (_mm_shuffle_ps (pipe [c], pipe [c], _MM_SHUFFLE (2, 1, 0, 0)),
                                          _mm_set_ss (x_in));
            const __m128 base = _mm_sub_ps (_mm_mul_ps (gb1 [c], ic1 [c]), _mm_mul_ps (gb2 [c], ic2 [c]));
            const __m128 y = _mm_add_ps (_mm_mul_ps (ga [c], x), base);
            const __m128 t0 = _mm_sub_ps (x, ic2 [c]);
            // Both new states are computed from the old ic1 and ic2, so neither may be stored
            // before the other is ready.
            const __m128 ic1_new =
                _mm_add_ps (ic1 [c], _mm_add_ps (_mm_mul_ps (g1x2 [c], ic1 [c]), _mm_mul_ps (g0x2 [c], t0)));
            const __m128 ic2_new =
                _mm_add_ps (ic2 [c], _mm_add_ps (_mm_mul_ps (g2x2 [c], t0), _mm_mul_ps (g0x2 [c], ic1 [c])));
            if (full)
            {
                ic1 [c] = ic1_new;
                ic2 [c] = ic2_new;
                pipe [c] = y;
            }
            else
            {
                ic1 [c] = _mm_or_ps (_mm_and_ps (active, ic1_new), _mm_andnot_ps (active, ic1 [c]));
                ic2 [c] = _mm_or_ps (_mm_and_ps (active, ic2_new), _mm_andnot_ps (active, ic2 [c]));
                pipe [c] = _mm_or_ps (_mm_and_ps (active, y), _mm_andnot_ps (active, pipe [c]));
            }
            if (k >= _nbr_stages - 1)
            {
                // Input k is read before output k - 3 is written, so a channel may be processed in
                // place.
                dst [c] [k] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 3, 3))) * g;
            }
        }
    };
    // Lanes s with k - n < s <= k hold a sample of this block.
    auto partial = [&] (int k) {
        // For a block of 8, step 1 moves lanes 0 and 1, and step 9 moves lanes 2 and 3.
        step (k, false, _mm_and_ps (_mm_cmple_ps (lane, _mm_set1_ps (float (k))),
                                    _mm_cmpgt_ps (lane, _mm_set1_ps (float (k - nbr_spl)))));
    };

    // Three extra steps bring the last sample out of the fourth stage, so the block adds no
    // latency. For 8 samples, steps 0 to 2 and 8 to 10 are partial and 3 to 7 full; blocks of
    // three samples or fewer have no full step.
    const int nbr_steps = nbr_spl + _nbr_stages - 1;
    const int full_beg = _nbr_stages - 1;
    const int full_end = std::max (full_beg, nbr_spl);
    int k = 0;
    for (; k < std::min (full_beg, nbr_steps); ++k)
        partial (k);
    const __m128 all = _mm_castsi128_ps (_mm_set1_epi32 (-1));
    for (; k < full_end; ++k)
        step (k, true, all);
    for (; k < nbr_steps; ++k)
        partial (k);

    for (int c = 0; c < NC; ++c)
    {
        Channel& chn = chn_arr [size_t (c)];
        _mm_store_ps (chn.ic1eq, ic1 [c]);
        _mm_store_ps (chn.ic2eq, ic2 [c]);
        _mm_store_ps (chn.pipe, pipe [c]);
    }
}

void ColorMe::process_channels (float* const out_arr [], const float* const in_arr [], int nbr_chn,
                                int nbr_spl) noexcept
{
    // The channel count is a template argument, so the inner loops have a fixed length. With one
    // channel, the states of the second stay as they were.
    if (nbr_chn >= 2)
        process_lanes<2> (out_arr, in_arr, nbr_spl);
    else
        process_lanes<1> (out_arr, in_arr, nbr_spl);
}

} // namespace colorme
} // namespace pi
} // namespace vad
