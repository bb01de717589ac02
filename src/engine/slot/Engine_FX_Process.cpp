// Entry, dispatch by unit type and the activity test of the slot's processing.

#include "engine/slot/Engine_FX.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Read.h"
#include "modulation/SG_Processor.h"

const float* Engine_FX::values (int k) const
{
    return sg_proc[k]->values;
}

int Engine_FX::varies (int k) const
{
    return sg_proc[k]->varies;
}

float Engine_FX::first (int k) const
{
    return sg_proc[k]->values[0];
}

bool Engine_FX::on_switch (int k) const
{
    return slot_read::is_on (first (k));
}

double Engine_FX::process_Stereo (float* left, float* right, float* aux_left, float* aux_right, float* dry_left, float* dry_right,
                                  int* trig_flags, juce::AudioPlayHead::CurrentPositionInfo* position,
                                  bool* follow_transport, float* transport_offset, bool,
                                  std::vector<WTS_Structure*>* wts_list, juce::MidiBuffer& midi, int midi_offset, int,
                                  float*,
                                  int num_samples,
                                  bool, bool)
{
    // A NaN rate is not a reason to stop (the comparison is false); an unprepared slot is.
    if (left == nullptr || sample_rate < 0.0 || block_size < 0 || unit_type < 0 || unit_type > 91)
        return 0.0;

    switch (unit_type)
    {
        case 0:
        case 1:
        case 3:
        case 4:
        case 5:
            process_delay_family (left, right, num_samples);
            break;
        case 2:
            process_distortion (left, right, num_samples);
            break;
        case 6:
            process_volume (left, right, dry_left, dry_right, trig_flags, position, follow_transport,
                            transport_offset, num_samples);
            break;
        case 7:
            process_ring_mod (left, right, trig_flags, num_samples);
            break;
        case 8:
        case 9:
        case 10:
            process_utility (left, right, midi, midi_offset, num_samples);
            break;
        case 11:
        case 12:
        case 13:
            process_slice_units (left, right, aux_left, aux_right, trig_flags, num_samples);
            break;
        case 15:
            process_ostrel2 (left, right, trig_flags, num_samples);
            break;
        case 16:
            process_vevodave (left, right, wts_list, midi, num_samples);
            break;
        case 18:
            process_zeri_ri (left, right, wts_list, midi, num_samples);
            break;
        case 19:
            // "MIDI FX" writes MIDI only while its output flag is set, and nothing sets it: the
            // slot leaves the audio and the MIDI as they are.
            break;
        default:
            if (unit_type >= 60)
                process_library_unit (left, right, midi, num_samples);
            // 14 ("Permutator"), 17 ("ZIRO ZA"), 20 ("VISUALS") and 21..59 have no branch: the
            // audio passes unchanged.
            break;
    }
    return 0.0;
}

bool Engine_FX::get_is_active() const
{
    const float threshold = 0.000001f;
    auto above = [threshold] (float level) { return level > threshold; };

    switch (unit_type)
    {
        case 0: return above (unit_Delay->on_off_level);
        case 1: return above (unit_Filter->on_off_level);
        case 2: return above (unit_Distortion->on_off_level);
        case 3: return above (unit_Flanger->on_off_level);
        case 4: return above (unit_Phaser->on_off_level);
        case 5: return above (unit_Freeverb->on_off_level);
        case 6: return above (unit_Volume->on_off_level);
        case 7: return above (unit_RingMod->on_off_level);
        case 8: return above (unit_BitRed->on_off_level);
        case 10: return above (unit_Reverb->on_off_level);
        case 11: return above (unit_Flux->on_off_level);
        case 12: return above (unit_NoiseBleach->on_off_level);
        case 13: return above (unit_ZOR2->on_off_level);
        case 15: return above (unit_Ostrel2->on_off_level);
        case 16: return above (unit_Vevodave->on_off_level);
        case 17: return above (unit_SeedFX->on_off_level);
        case 18: return above (unit_SeedVoice->on_off_level);
        case 19: return first (3) > 0.5f;
        case 20: return first (0) > 0.5f;
        case 60: return above (wrap_ColorMe->on_off_level);
        case 61: return above (wrap_Cpx->on_off_level);
        case 62: return above (wrap_Delay->on_off_level);
        case 63: return above (wrap_DiodeClipper->on_off_level);
        case 64: return above (wrap_Dist3->on_off_level);
        case 65: return above (wrap_DistApf->on_off_level);
        case 66: return above (wrap_Disto2x->on_off_level);
        case 67: return above (wrap_DistoPwm->on_off_level);
        case 68: return above (wrap_DistoPwm2->on_off_level);
        case 69: return above (wrap_DistoSimple->on_off_level);
        case 70: return above (wrap_DistTone->on_off_level);
        case 71: return above (wrap_Flancho->on_off_level);
        case 72: return above (wrap_Freeverb->on_off_level);
        case 73: return above (wrap_FrequencyShifter->on_off_level);
        case 74: return above (wrap_HarmTrem->on_off_level);
        case 75: return above (wrap_HyperComb->on_off_level);
        case 76: return above (wrap_MoogLpf->on_off_level);
        case 77: return above (wrap_NoiseBleach->on_off_level);
        case 78: return above (wrap_NoiseChlorine->on_off_level);
        case 79: return above (wrap_Phaser->on_off_level);
        case 80: return above (wrap_Phaser2->on_off_level);
        case 81: return above (wrap_PitchShift1->on_off_level);
        case 82: return above (wrap_ZavodEzud->on_off_level);
        case 83: return above (wrap_SpeakerEmu->on_off_level);
        case 84: return above (wrap_Squeezer->on_off_level);
        case 85: return above (wrap_Tremolo->on_off_level);
        case 86: return above (wrap_Wah->on_off_level);
        case 87: return above (wrap_Wah2->on_off_level);
        case 88: return above (wrap_Rorevizov->on_off_level);
        case 89: return above (wrap_SpectralFreeze->on_off_level);
        case 90: return above (wrap_VelvetFreeze->on_off_level);
        case 91: return above (wrap_FreezeMachine->on_off_level);
        default: return true; // 9, 14, 21..59 and unknown types
    }
}
