// Creation and deletion of the slot's unit by unit type.

#include "engine/slot/Engine_FX.h"

#include "effects/AllUnits.h"

bool Engine_FX::type_has_unit (int type)
{
    return (type >= 0 && type <= 18 && type != 14) || (type >= 60 && type <= 91);
}

bool Engine_FX::has_unit() const
{
    switch (unit_type)
    {
        case 0: return unit_Delay != nullptr;
        case 1: return unit_Filter != nullptr;
        case 2: return unit_Distortion != nullptr;
        case 3: return unit_Flanger != nullptr;
        case 4: return unit_Phaser != nullptr;
        case 5: return unit_Freeverb != nullptr;
        case 6: return unit_Volume != nullptr;
        case 7: return unit_RingMod != nullptr;
        case 8: return unit_BitRed != nullptr;
        case 9: return unit_LiveControl != nullptr;
        case 10: return unit_Reverb != nullptr;
        case 11: return unit_Flux != nullptr;
        case 12: return unit_NoiseBleach != nullptr;
        case 13: return unit_ZOR2 != nullptr;
        case 15: return unit_Ostrel2 != nullptr;
        case 16: return unit_Vevodave != nullptr;
        case 17: return unit_SeedFX != nullptr;
        case 18: return unit_SeedVoice != nullptr;
        case 60: return wrap_ColorMe != nullptr;
        case 61: return wrap_Cpx != nullptr;
        case 62: return wrap_Delay != nullptr;
        case 63: return wrap_DiodeClipper != nullptr;
        case 64: return wrap_Dist3 != nullptr;
        case 65: return wrap_DistApf != nullptr;
        case 66: return wrap_Disto2x != nullptr;
        case 67: return wrap_DistoPwm != nullptr;
        case 68: return wrap_DistoPwm2 != nullptr;
        case 69: return wrap_DistoSimple != nullptr;
        case 70: return wrap_DistTone != nullptr;
        case 71: return wrap_Flancho != nullptr;
        case 72: return wrap_Freeverb != nullptr;
        case 73: return wrap_FrequencyShifter != nullptr;
        case 74: return wrap_HarmTrem != nullptr;
        case 75: return wrap_HyperComb != nullptr;
        case 76: return wrap_MoogLpf != nullptr;
        case 77: return wrap_NoiseBleach != nullptr;
        case 78: return wrap_NoiseChlorine != nullptr;
        case 79: return wrap_Phaser != nullptr;
        case 80: return wrap_Phaser2 != nullptr;
        case 81: return wrap_PitchShift1 != nullptr;
        case 82: return wrap_ZavodEzud != nullptr;
        case 83: return wrap_SpeakerEmu != nullptr;
        case 84: return wrap_Squeezer != nullptr;
        case 85: return wrap_Tremolo != nullptr;
        case 86: return wrap_Wah != nullptr;
        case 87: return wrap_Wah2 != nullptr;
        case 88: return wrap_Rorevizov != nullptr;
        case 89: return wrap_SpectralFreeze != nullptr;
        case 90: return wrap_VelvetFreeze != nullptr;
        case 91: return wrap_FreezeMachine != nullptr;
        default: return false;
    }
}

void Engine_FX::create_unit (double sampleRate, fast_Bezier* curves)
{
    if (unit_type >= 0 && unit_type <= 20)
        create_own_unit (sampleRate, curves);
    else if (unit_type >= 60 && unit_type <= 91)
        create_library_unit (sampleRate);
}

void Engine_FX::create_own_unit (double sampleRate, fast_Bezier* curves)
{
    // The pointer is set only once the constructor has returned; the rate passes unfloored.
    switch (unit_type)
    {
        case 0: unit_Delay = new Didadu_FX_Delay (sampleRate, 8.0, 0.3); break;
        case 1: unit_Filter = new Didadu_FX_Filter (sampleRate); break;
        case 2: unit_Distortion = new Didadu_FX_Distortion (sampleRate, curves); break;
        case 3: unit_Flanger = new Didadu_FX_Flanger (sampleRate, 0.5f, 2.5f); break;
        case 4: unit_Phaser = new Didadu_FX_Phaser (sampleRate, 50.0f, 5000.0f); break;
        case 5: unit_Freeverb = new Didadu_FX_Freeverb (sampleRate, 50.0f, 5000.0f); break;
        case 6: unit_Volume = new Didadu_FX_Volume_Pedal (sampleRate); break;
        case 7: unit_RingMod = new Didadu_FX_RingMod (sampleRate, 64, curves); break;
        case 8: unit_BitRed = new Didadu_FX_BitRed (sampleRate); break;
        case 9: unit_LiveControl = new Didadu_FX_oldFilter (sampleRate); break;
        case 10: unit_Reverb = new Didadu_FX_Reverb (sampleRate, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f); break;
        case 11: unit_Flux = new Didadu_FX_Flux (sampleRate, curves); break;
        case 12: unit_NoiseBleach = new Didadu_FX_Noise_Bleach (sampleRate); break;
        case 13: unit_ZOR2 = new Didadu_FX_ZOR2 (sampleRate); break;
        case 15: unit_Ostrel2 = new Didadu_FX_Ostrel2 (sampleRate, 64, curves); break;
        case 16: unit_Vevodave = new MR_FreezeMachine (sampleRate, 64); break;
        case 17: unit_SeedFX = new Seed_FX (sampleRate); break;
        case 18: unit_SeedVoice = new Seed_VOICE (sampleRate, 64, curves); break;
        default: break; // 14, 19 and 20 create nothing
    }
}

void Engine_FX::create_library_unit (double sampleRate)
{
    switch (unit_type)
    {
        case 60: wrap_ColorMe = new MR_ColorMe (sampleRate, 64); break;
        case 61: wrap_Cpx = new MR_Cpx (sampleRate, 64); break;
        case 62: wrap_Delay = new MR_Delay (sampleRate, 64); break;
        case 63: wrap_DiodeClipper = new MR_DiodeClipper (sampleRate, 64); break;
        case 64: wrap_Dist3 = new MR_Dist3 (sampleRate, 64); break;
        case 65: wrap_DistApf = new MR_DistApf (sampleRate, 64); break;
        case 66: wrap_Disto2x = new MR_Disto2x (sampleRate, 64); break;
        case 67: wrap_DistoPwm = new MR_DistoPwm (sampleRate, 64); break;
        case 68: wrap_DistoPwm2 = new MR_DistoPwm2 (sampleRate, 64); break;
        case 69: wrap_DistoSimple = new MR_DistoSimple (sampleRate, 64); break;
        case 70: wrap_DistTone = new MR_DistTone (sampleRate, 64); break;
        case 71: wrap_Flancho = new MR_Flancho (sampleRate, 64); break;
        case 72: wrap_Freeverb = new MR_Freeverb (sampleRate, 64); break;
        case 73: wrap_FrequencyShifter = new MR_FrequencyShifter (sampleRate, 64); break;
        case 74: wrap_HarmTrem = new MR_HarmTrem (sampleRate, 64); break;
        case 75: wrap_HyperComb = new MR_HyperComb (sampleRate, 64); break;
        case 76: wrap_MoogLpf = new MR_MoogLpf (sampleRate, 64); break;
        case 77: wrap_NoiseBleach = new MR_NoiseBleach (sampleRate, 64); break;
        case 78: wrap_NoiseChlorine = new MR_NoiseChlorine (sampleRate, 64); break;
        case 79: wrap_Phaser = new MR_Phaser (sampleRate, 64); break;
        case 80: wrap_Phaser2 = new MR_Phaser2 (sampleRate, 64); break;
        case 81: wrap_PitchShift1 = new MR_PitchShift1 (sampleRate, 64); break;
        case 82: wrap_ZavodEzud = new MR_ZavodEzud (sampleRate, 64); break;
        case 83: wrap_SpeakerEmu = new MR_SpeakerEmu (sampleRate, 64); break;
        case 84: wrap_Squeezer = new MR_Squeezer (sampleRate, 64); break;
        case 85: wrap_Tremolo = new MR_Tremolo (sampleRate, 64); break;
        case 86: wrap_Wah = new MR_Wah (sampleRate, 64); break;
        case 87: wrap_Wah2 = new MR_Wah2 (sampleRate, 64); break;
        case 88: wrap_Rorevizov = new MR_Rorevizov (sampleRate, 64); break;
        case 89: wrap_SpectralFreeze = new MR_SpectralFreeze (sampleRate, 64); break;
        case 90: wrap_VelvetFreeze = new MR_VelvetFreeze (sampleRate, 64); break;
        case 91: wrap_FreezeMachine = new MR_FreezeMachine (sampleRate, 64); break;
        default: break;
    }
}

namespace
{
template <typename T>
void delete_and_clear (T*& p)
{
    delete p;
    p = nullptr;
}
} // namespace

void Engine_FX::delete_unit()
{
    switch (unit_type)
    {
        case 0: delete_and_clear (unit_Delay); break;
        case 1: delete_and_clear (unit_Filter); break;
        case 2: delete_and_clear (unit_Distortion); break;
        case 3: delete_and_clear (unit_Flanger); break;
        case 4: delete_and_clear (unit_Phaser); break;
        case 5: delete_and_clear (unit_Freeverb); break;
        case 6: delete_and_clear (unit_Volume); break;
        case 7:
            if (unit_RingMod != nullptr)
                unit_RingMod->delete_OSC();
            delete_and_clear (unit_RingMod);
            break;
        case 8: delete_and_clear (unit_BitRed); break;
        case 9: delete_and_clear (unit_LiveControl); break;
        case 10: delete_and_clear (unit_Reverb); break;
        case 11: delete_and_clear (unit_Flux); break;
        case 12: delete_and_clear (unit_NoiseBleach); break;
        case 13: delete_and_clear (unit_ZOR2); break;
        case 15:
            if (unit_Ostrel2 != nullptr)
                unit_Ostrel2->delete_OSC();
            delete_and_clear (unit_Ostrel2);
            break;
        case 16: delete_and_clear (unit_Vevodave); break;
        case 17: delete_and_clear (unit_SeedFX); break;
        case 18: delete_and_clear (unit_SeedVoice); break;
        case 60: delete_and_clear (wrap_ColorMe); break;
        case 61: delete_and_clear (wrap_Cpx); break;
        case 62: delete_and_clear (wrap_Delay); break;
        case 63: delete_and_clear (wrap_DiodeClipper); break;
        case 64: delete_and_clear (wrap_Dist3); break;
        case 65: delete_and_clear (wrap_DistApf); break;
        case 66: delete_and_clear (wrap_Disto2x); break;
        case 67: delete_and_clear (wrap_DistoPwm); break;
        case 68: delete_and_clear (wrap_DistoPwm2); break;
        case 69: delete_and_clear (wrap_DistoSimple); break;
        case 70: delete_and_clear (wrap_DistTone); break;
        case 71: delete_and_clear (wrap_Flancho); break;
        case 72: delete_and_clear (wrap_Freeverb); break;
        case 73: delete_and_clear (wrap_FrequencyShifter); break;
        case 74: delete_and_clear (wrap_HarmTrem); break;
        case 75: delete_and_clear (wrap_HyperComb); break;
        case 76: delete_and_clear (wrap_MoogLpf); break;
        case 77: delete_and_clear (wrap_NoiseBleach); break;
        case 78: delete_and_clear (wrap_NoiseChlorine); break;
        case 79: delete_and_clear (wrap_Phaser); break;
        case 80: delete_and_clear (wrap_Phaser2); break;
        case 81: delete_and_clear (wrap_PitchShift1); break;
        case 82: delete_and_clear (wrap_ZavodEzud); break;
        case 83: delete_and_clear (wrap_SpeakerEmu); break;
        case 84: delete_and_clear (wrap_Squeezer); break;
        case 85: delete_and_clear (wrap_Tremolo); break;
        case 86: delete_and_clear (wrap_Wah); break;
        case 87: delete_and_clear (wrap_Wah2); break;
        case 88: delete_and_clear (wrap_Rorevizov); break;
        case 89: delete_and_clear (wrap_SpectralFreeze); break;
        case 90: delete_and_clear (wrap_VelvetFreeze); break;
        case 91: delete_and_clear (wrap_FreezeMachine); break;
        default: break;
    }
}
