// The vowel formant filter "colorme": per channel a cascade of four peaking stages (two or three
// formants used) whose centres morph between two to four vowels of a fixed formant table.
#pragma once

#include "dsp/vbase/AllocAlign.h"
#include "units/colorme/ColorMeDesc.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <vector>

namespace vad
{
namespace pi
{
namespace colorme
{

class ColorMe : public UnitScheme<ColorMe, ColorMeDesc>
{
    friend class UnitScheme<ColorMe, ColorMeDesc>;

public:
    // Number of peaking stages per channel; the last one always passes its input.
    static constexpr int _nbr_stages = 4;
    // Formants per vowel in the table.
    static constexpr int _nbr_formants_max = 3;
    // Formant frequencies in Hz, [set][type][formant].
    static const float _voice_tone_arr [ColorMeDesc::_nbr_vow_sets] [ColorMeDesc::_nbr_vow_types] [_nbr_formants_max];

    // One vowel: a type 0..9 and a set 0..2.
    struct Vowel
    {
        int type = 0;
        int set = 0;
    };

    // Four lanes, lane s = stage s.
    struct alignas (16) Channel
    {
        float g0 [_nbr_stages];
        float g1 [_nbr_stages];
        float g2 [_nbr_stages];
        float m0 [_nbr_stages];
        float m1 [_nbr_stages];
        float m2 [_nbr_stages];
        float ic1eq [_nbr_stages];
        float ic2eq [_nbr_stages];
        float pipe [_nbr_stages];    // last outputs of the stages, carried within a block
    };

    // Keeps the host, builds the descriptor, the parameter states with their defaults and flags.
    explicit ColorMe (piapi::HostInterface& host);

    // Polls the change flags and recomputes the coefficients and the output gain.
    void update_param (bool force = false);

    // Read access for tests and measurements.
    const Channel& use_channel (int c) const noexcept { return chn_arr [size_t (c)]; }
    float get_gain () const noexcept { return gain; }
    float get_transp_ratio () const noexcept { return transp_ratio; }
    int get_nbr_vow () const noexcept { return nbr_vow; }
    int get_nbr_formants () const noexcept { return nbr_formants; }
    const Vowel& use_vowel (int k) const noexcept { return vowel_arr [size_t (k)]; }
    // Centre frequency of formant i after the last update (Hz, before the transposition).
    float get_formant_freq (int i) const noexcept { return formant_freq [size_t (i)]; }

private:
    // The scheme's steps of a reset and of a block (UnitScheme).
    void reset_unit (int max_block_len, int& latency);
    void clear_buffers () noexcept;
    int process_piece (const piapi::ProcInfo& proc) noexcept;

    // A rounded natural value limited to lo..hi; a value that is not a number gives the default.
    static int read_index (double nat, int lo, int hi, int def) noexcept;
    void set_neutral_coefs () noexcept;
    void process_channels (float* const out_arr [], const float* const in_arr [], int nbr_chn, int nbr_spl) noexcept;
    template <int NC>
    void process_lanes (float* const out_arr [], const float* const in_arr [], int nbr_spl) noexcept;

    // param_change_flag_filter and param_change_flag_vowel forward to param_change_flag_any, which
    // forwards to the scheme's param_change_flag.
    vbase::util::NotificationFlagCascadeSingle param_change_flag_any;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_filter;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_vowel;

    std::vector<Channel, vbase::AllocAlign<Channel, 16>> chn_arr;
    float morph = 0;
    float reso = 10;
    float selectivity = 10;
    float transp_ratio = 1;
    int nbr_vow = 2;
    int nbr_formants = 3;
    std::array<Vowel, ColorMeDesc::_nbr_vow_max> vowel_arr {};
    std::array<float, _nbr_formants_max> formant_freq {};
    float gain = 1;
};

} // namespace colorme
} // namespace pi
} // namespace vad
