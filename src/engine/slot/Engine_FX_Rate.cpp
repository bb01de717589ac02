// The slot's sample-rate change and clearing, by unit type. Where a type's row sets values of
// the unit, the slot writes them here; where it names an operation of the unit, the unit does it.

#include "engine/slot/Engine_FX.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Unit_Table.h"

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
    // A library wrapper stores the rate and resets its unit (and whatever of its own follows the
    // rate) in one call; the own units' changes follow.
    if (const auto setWrapperRate = slot_unit_row (unit_type).set_wrapper_rate)
        setWrapperRate (*this, r);
    else
        apply_rate_to_own_unit (r);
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
        case 91: wrap_FreezeMachine->set_Samplerate (r); break;
        default: break; // 14, 19, 20 and 21..59 have no unit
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
