// Descriptor of the tuned comb resonator ("hypercomb"): six global parameters, then five per
// voice for eight voices.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::hcomb
{

class HyperCombDesc : public UnitDescScheme
{
public:
    /// Global parameter indices.
    enum Param
    {
        Param_TUNE = 0,  ///< -12 .. 12 semitones
        Param_DURATION,  ///< 0.01 .. 100 s, decay to 2^-10
        Param_VOLUME,    ///< 0.01 .. 1, linear gain
        Param_FLT_FREQ,  ///< 20 .. 20480 Hz, loop filter
        Param_FLT_RESO,  ///< 0 .. 1
        Param_FLT_DAMP,  ///< 0 .. 1
        Param_VOICE_BASE ///< first voice parameter
    };

    /// Voice parameter offsets from Param_VOICE_BASE + Voice_NBR_PARAM x k.
    enum VoiceParam
    {
        Voice_POL = 0,  ///< "Off", "Pos", "Neg"
        Voice_NOTE,     ///< 12 .. 92, note number
        Voice_FINETUNE, ///< -1 .. 1 semitone
        Voice_DUR_MULT, ///< 0.1 .. 10
        Voice_GAIN,     ///< 0.1 .. 10, linear gain

        Voice_NBR_PARAM
    };

    /// Polarity labels, in order.
    enum Polarity
    {
        Polarity_OFF = 0,
        Polarity_POS,
        Polarity_NEG,

        Polarity_NBR_ELT
    };

    static constexpr int _nbr_voices = 8;
    static constexpr int _nbr_param = Param_VOICE_BASE + Voice_NBR_PARAM * _nbr_voices;

    /// Index of parameter `p` of voice `k`.
    static constexpr int voice_param(int k, int p) noexcept { return Param_VOICE_BASE + Voice_NBR_PARAM * k + p; }

    /// "hypercomb", one input and one output, 46 parameters.
    HyperCombDesc();

    /// Appends the five descriptors of voice k.
    void add_voice(int k);
};

} // namespace vad::pi::hcomb
