// The slot's sample-rate change and clearing, by unit type. Where a type's row sets values of
// the unit, the slot writes them here; where it names an operation of the unit, the unit does it.

#include "engine/slot/Engine_FX.h"

#include "effects/AllUnits.h"

#include <algorithm>
#include <cmath>

namespace
{
// A stored rate that is not a number counts as different.
bool rate_differs (double stored, double r)
{
    return std::isnan (stored) || stored != r;
}

// A sample count that fits an int: truncation of a non-negative finite value.
int truncate_to_int (double v)
{
    if (! (v >= 0.0))
        return 0;
    return (int) std::min (v, 2147483647.0);
}
} // namespace

void Engine_FX::apply_rate_to_unit (double r)
{
    if (unit_type >= 0 && unit_type <= 20)
        apply_rate_to_own_unit (r);
    else if (unit_type >= 60 && unit_type <= 91)
        apply_rate_to_library_unit (r);
}

void Engine_FX::apply_rate_to_own_unit (double r)
{
    const float period = 1.0f / (float) r;
    switch (unit_type)
    {
        case 0:
        {
            auto& u = *unit_Delay;
            u.sample_rate = r;
            u.running_counter = 0;
            u.running_flag = false;
            const float samples = (float) (r * u.longest_delay_seconds);
            // On a failed allocation the lines stay null and the unit passes its input through.
            u.allocate_lines ((int64_t) std::max (0.0f, samples));
            u.state_counter = 0;
            for (auto& v : u.remembered)
                v = -1.0f;
            u.Clear_Buffers();
            break;
        }
        case 1: unit_Filter->set_Samplerate (r); break;
        case 2:
        {
            auto& u = *unit_Distortion;
            if (rate_differs (u.sample_rate, r))
            {
                u.sample_rate = r;
                u.factor_a = (float) r / 2822400.0f;
                u.factor_b = 1.0f / ((float) r * 0.00036281178f);
            }
            u.oversampler->initProcessing (64);
            ++u.init_processing_count;
            u.resize_work_buffers();
            break;
        }
        case 3:
        {
            auto& u = *unit_Flanger;
            if (! rate_differs (u.sample_rate, r))
                break;
            u.sample_rate = r;
            u.compute_delays();
            std::fill (u.line_left.begin(), u.line_left.end(), 0.0f);
            std::fill (u.line_right.begin(), u.line_right.end(), 0.0f);
            // Both write positions, both feedback values and the glided wet start again.
            u.write_left = u.write_right = 0;
            u.feedback_left = u.feedback_right = 0.0f;
            u.wet = 0.0f;
            break;
        }
        case 4:
        {
            auto& u = *unit_Phaser;
            if (! rate_differs (u.sample_rate, r))
                break;
            u.sample_rate = r;
            u.period = period;
            // The sweep keeps spanning 50 to 5000 Hz at the new rate.
            u.compute_sweep();
            break;
        }
        case 5:
        {
            auto& u = *unit_Freeverb;
            u.sample_rate = r;
            u.set_color (u.color);
            u.model_left.mute();
            u.model_right.mute();
            break;
        }
        case 6:
        {
            auto& u = *unit_Volume;
            u.sample_rate = r;
            u.period = 1.0 / r;
            u.short_delay.set_Samplerate (r);
            break;
        }
        case 7: unit_RingMod->set_Samplerate (r); break;
        case 8:
        {
            auto& u = *unit_BitRed;
            u.sample_rate = r;
            u.four_periods = (float) (1.0 / r) * 4.0f;
            break;
        }
        case 9: unit_LiveControl->set_Samplerate (r); break;
        case 10: unit_Reverb->set_Samplerate (r); break;
        case 11: unit_Flux->set_Samplerate (r); break;
        case 12:
        {
            auto& u = *unit_NoiseBleach;
            u.sample_rate = r;
            u.period = period;
            int latency = 0;
            u.gate->reset (r, u.block_length, latency);
            break;
        }
        case 13:
        {
            auto& u = *unit_ZOR2;
            u.sample_rate = r;
            u.period = 1.0 / r;
            break;
        }
        case 15: unit_Ostrel2->set_Samplerate (r); break;
        case 16: unit_Vevodave->set_Samplerate (r); break;
        case 17: unit_SeedFX->sample_rate = r; break;
        case 18:
        {
            auto& u = *unit_SeedVoice;
            u.sample_rate = r;
            u.inverse_rate = 1.0 / r;
            u.rate_scale = (float) (1.0 / r) * 44100.0f;
            for (auto& unit : u.freezes)
            {
                int latency = 0;
                unit->reset (r, u.block_length, latency);
            }
            u.window_length = truncate_to_int (r * (double) 0.015f);
            u.window_inverse = u.window_length > 0 ? 1.0 / u.window_length : 0.0;
            break;
        }
        default: break; // 14, 19 and 20 have no unit
    }
}

void Engine_FX::apply_rate_to_library_unit (double r)
{
    // One wrapper call per type: the wrapper stores the rate and resets its unit (and whatever
    // of its own follows the rate).
    switch (unit_type)
    {
        case 60: wrap_ColorMe->set_rate (r); break;
        case 61: wrap_Cpx->set_rate (r); break;
        case 62: wrap_Delay->set_rate (r); break;
        case 63: wrap_DiodeClipper->set_rate (r); break;
        case 64: wrap_Dist3->set_rate (r); break;
        case 65: wrap_DistApf->set_rate (r); break;
        case 66: wrap_Disto2x->set_rate (r); break;
        case 67: wrap_DistoPwm->set_rate (r); break;
        case 68: wrap_DistoPwm2->set_rate (r); break;
        case 69: wrap_DistoSimple->set_rate (r); break;
        case 70: wrap_DistTone->set_rate (r); break;
        case 71: wrap_Flancho->set_rate (r); break;
        case 72: wrap_Freeverb->set_rate (r); break;
        case 73: wrap_FrequencyShifter->set_rate (r); break;
        case 74: wrap_HarmTrem->set_rate (r); break;
        case 75: wrap_HyperComb->set_rate (r); break;
        case 76: wrap_MoogLpf->set_rate (r); break;
        case 77: wrap_NoiseBleach->set_rate (r); break;
        case 78: wrap_NoiseChlorine->set_rate (r); break;
        case 79: wrap_Phaser->set_rate (r); break;
        case 80: wrap_Phaser2->set_rate (r); break;
        case 81: wrap_PitchShift1->set_rate (r); break;
        case 82: wrap_ZavodEzud->set_rate (r); break;
        case 83: wrap_SpeakerEmu->set_rate (r); break;
        case 84: wrap_Squeezer->set_rate (r); break;
        case 85: wrap_Tremolo->set_rate (r); break;
        case 86: wrap_Wah->set_rate (r); break;
        case 87: wrap_Wah2->set_rate (r); break;
        case 88: wrap_Rorevizov->set_rate (r); break;
        case 89: wrap_SpectralFreeze->set_rate (r); break;
        case 90: wrap_VelvetFreeze->set_rate (r); break;
        case 91: wrap_FreezeMachine->set_Samplerate (r); break;
        default: break;
    }
}

void Engine_FX::Clear_Buffers()
{
    switch (unit_type)
    {
        case 0:
            if (unit_Delay != nullptr)
                unit_Delay->Clear_Buffers();
            break;
        case 5:
            if (unit_Freeverb != nullptr)
            {
                unit_Freeverb->model_left.mute();
                unit_Freeverb->model_right.mute();
            }
            break;
        case 10:
            if (unit_Reverb != nullptr)
                unit_Reverb->Clear_Buffers();
            break;
        case 88:
            if (wrap_Rorevizov != nullptr)
                wrap_Rorevizov->clear_buffers();
            break;
        default: break; // the other types keep their audio state
    }
}
