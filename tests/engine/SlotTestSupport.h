#pragma once

// Helpers of the slot tests: template elements, evaluator lists the test owns, and a count of the
// slot's unit pointers.

#include "engine/slot/Engine_FX.h"
#include "labels/KALB_Labels.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace slot_test
{
/// An "FX" element with the four ids under long or short keys.
inline std::unique_ptr<juce::XmlElement> fx_element (int type, int rack = 1, int level = 2, int fx = 3,
                                                     bool shortKeys = false)
{
    auto e = std::make_unique<juce::XmlElement> ("FX");
    e->setAttribute (shortKeys ? "A" : "ID_RK", rack);
    e->setAttribute (shortKeys ? "B" : "ID_LV", level);
    e->setAttribute (shortKeys ? "C" : "ID_FX", fx);
    e->setAttribute (shortKeys ? "D" : "ID_SG", type);
    return e;
}

/// The slot's shape generator k.
inline SG_DATA& param (Engine_FX& fx, int k)
{
    return *(*fx.sg_list)[(size_t) k]->data;
}

/// An evaluator list as the chain holds it; deletes its evaluators at the end.
struct EvaluatorList
{
    std::vector<SG_Processor*> list; ///< owned evaluators
    ~EvaluatorList()
    {
        for (auto* p : list)
            delete p;
    }
};

/// Number of non-null unit pointers of the slot.
inline int unit_pointer_count (const Engine_FX& fx)
{
    const void* pointers[] = {
        fx.unit_LiveControl, fx.unit_NoiseBleach, fx.unit_ZOR2, fx.wrap_FreezeMachine, fx.unit_Vevodave,
        fx.unit_SeedFX, fx.unit_SeedVoice, fx.unit_Delay, fx.unit_Filter, fx.unit_Distortion, fx.unit_Flanger,
        fx.unit_Phaser, fx.unit_Freeverb, fx.unit_Volume, fx.unit_RingMod, fx.unit_BitRed, fx.wrap_NoiseBleach,
        fx.unit_Reverb, fx.unit_Flux, fx.unit_Ostrel2, fx.wrap_ColorMe, fx.wrap_Cpx, fx.wrap_Delay,
        fx.wrap_DiodeClipper, fx.wrap_Dist3, fx.wrap_DistApf, fx.wrap_Disto2x, fx.wrap_DistoPwm, fx.wrap_DistoPwm2,
        fx.wrap_DistoSimple, fx.wrap_DistTone, fx.wrap_Flancho, fx.wrap_Freeverb, fx.wrap_FrequencyShifter,
        fx.wrap_HarmTrem, fx.wrap_HyperComb, fx.wrap_MoogLpf, fx.wrap_NoiseChlorine, fx.wrap_Phaser,
        fx.wrap_Phaser2, fx.wrap_PitchShift1, fx.wrap_ZavodEzud, fx.wrap_SpeakerEmu, fx.wrap_Squeezer,
        fx.wrap_Tremolo, fx.wrap_Wah, fx.wrap_Wah2, fx.wrap_Rorevizov, fx.wrap_SpectralFreeze, fx.wrap_VelvetFreeze };
    static_assert (sizeof (pointers) / sizeof (pointers[0]) == 50, "one pointer per unit type that has a unit");
    int n = 0;
    for (const void* p : pointers)
        n += p != nullptr ? 1 : 0;
    return n;
}
} // namespace slot_test
