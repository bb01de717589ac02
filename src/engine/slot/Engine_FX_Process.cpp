// Entry, dispatch by unit type and the activity test of the slot's processing.

#include "engine/slot/Engine_FX.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Read.h"
#include "engine/slot/Slot_Unit_Table.h"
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
    if (unit_type == 19)
        return first (3) > 0.5f;
    if (unit_type == 20)
        return first (0) > 0.5f;
    // 9 (whose unit has no on/off level), 14, 21..59 and unknown types are always active.
    const auto level = slot_unit_row (unit_type).on_off_level;
    return level == nullptr || level (*this) > 0.000001f;
}
