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

// A library unit's reset with the rate and the largest block the wrapper keeps; result and
// latency are not used.
template <typename Wrapper>
void reset_library_unit (Wrapper& wrapper, double r)
{
    int latency = 0;
    wrapper.unit->reset (r, (int) wrapper.max_block_len, latency);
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
        case 1:
        {
            auto& u = *unit_Filter;
            if (! rate_differs (u.sample_rate, r))
                break;
            u.sample_rate = r;
            for (auto& f : u.fixed_filter_state)
                f[0] = f[1] = 0.0f;
            int latency = 0;
            u.vowel->reset (r, u.block_length, latency);
            reset_library_unit (*u.distapf, r);
            u.moog->sample_rate = r;
            reset_library_unit (*u.moog, r);
            break;
        }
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
        case 7:
        {
            auto& u = *unit_RingMod;
            u.sample_rate = r;
            u.period = period;
            u.control_step = 44100.0f / (float) (16.0 * r);
            u.control_step_inverse = truncate_to_int (1.0 / u.control_step);
            u.rate_over_1024 = r * 0.0009765625;
            u.table_length = std::min (truncate_to_int (r * 300.0 / 44100.0), 2416);
            u.table_length_inverse = 1.0f / (float) u.table_length;
            u.smoothing = 0.00031830987f / (period + 0.00031830987f);
            u.period_x50_a = 50.0f * period;
            u.period_x50_b = 50.0f * period;
            u.period_x250 = 250.0f * period;
            if (u.flux != nullptr)
                u.flux->set_Samplerate (r);
            break;
        }
        case 8:
        {
            auto& u = *unit_BitRed;
            u.sample_rate = r;
            u.four_periods = (float) (1.0 / r) * 4.0f;
            break;
        }
        case 9:
        {
            auto& u = *unit_LiveControl;
            const double rl = std::max (r, 11025.0);
            if (! rate_differs (u.sample_rate, rl))
                break;
            u.sample_rate = rl;
            u.inverse_rate = 1.0 / rl;
            break;
        }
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
        case 15:
        {
            auto& u = *unit_Ostrel2;
            u.sample_rate = r;
            u.period = period;
            u.control_step = 44100.0f / (float) (r * 32.0);
            u.control_step_inverse = truncate_to_int (1.0 / u.control_step);
            u.period_x50 = 50.0f * period;
            if (u.flux != nullptr)
                u.flux->set_Samplerate (r);
            break;
        }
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
    switch (unit_type)
    {
        case 61:
        {
            auto& w = *wrap_Cpx;
            w.sample_rate = r;
            reset_library_unit (w, r);
            w.window_long = (int64_t) std::floor (r * 0.01);
            w.window_short = (int64_t) std::floor (r * 0.0017);
            for (int i = 0; i < 9; ++i)
                w.state_values[i] = i < 5 ? 1.0f : (i < 7 ? -1.0f : 0.0f);
            break;
        }
        case 75:
            wrap_HyperComb->sample_rate = r;
            reset_library_unit (*wrap_HyperComb, r);
            break;
        case 76:
            wrap_MoogLpf->sample_rate = r;
            reset_library_unit (*wrap_MoogLpf, r);
            break;
        case 91: wrap_FreezeMachine->set_Samplerate (r); break;
        case 60: reset_library_unit (*wrap_ColorMe, r); break;
        case 62: reset_library_unit (*wrap_Delay, r); break;
        case 63: reset_library_unit (*wrap_DiodeClipper, r); break;
        case 64: reset_library_unit (*wrap_Dist3, r); break;
        case 65: reset_library_unit (*wrap_DistApf, r); break;
        case 66: reset_library_unit (*wrap_Disto2x, r); break;
        case 67: reset_library_unit (*wrap_DistoPwm, r); break;
        case 68: reset_library_unit (*wrap_DistoPwm2, r); break;
        case 69: reset_library_unit (*wrap_DistoSimple, r); break;
        case 70: reset_library_unit (*wrap_DistTone, r); break;
        case 71: reset_library_unit (*wrap_Flancho, r); break;
        case 72: reset_library_unit (*wrap_Freeverb, r); break;
        case 73: reset_library_unit (*wrap_FrequencyShifter, r); break;
        case 74: reset_library_unit (*wrap_HarmTrem, r); break;
        case 77: reset_library_unit (*wrap_NoiseBleach, r); break;
        case 78: reset_library_unit (*wrap_NoiseChlorine, r); break;
        case 79: reset_library_unit (*wrap_Phaser, r); break;
        case 80: reset_library_unit (*wrap_Phaser2, r); break;
        case 81: reset_library_unit (*wrap_PitchShift1, r); break;
        case 82: reset_library_unit (*wrap_ZavodEzud, r); break;
        case 83: reset_library_unit (*wrap_SpeakerEmu, r); break;
        case 84: reset_library_unit (*wrap_Squeezer, r); break;
        case 85: reset_library_unit (*wrap_Tremolo, r); break;
        case 86: reset_library_unit (*wrap_Wah, r); break;
        case 87: reset_library_unit (*wrap_Wah2, r); break;
        case 88: reset_library_unit (*wrap_Rorevizov, r); break;
        case 89: reset_library_unit (*wrap_SpectralFreeze, r); break;
        case 90: reset_library_unit (*wrap_VelvetFreeze, r); break;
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
            if (wrap_Rorevizov != nullptr && wrap_Rorevizov->unit != nullptr)
                wrap_Rorevizov->unit->clear_buffers();
            break;
        default: break; // the other types keep their audio state
    }
}
