/*
 * Resets two slice engines at a rate change, and handles ownership and the on switch for three
 * effect units. Each unit owns its slice engine, and two of them also own a modulation oscillator
 * that can be released ahead of the unit itself. The block calls leave the audio alone and only
 * move the unit's fade level after the on switch.
 */
#include "effects/Didadu_FX_SliceUnits.h"

#include "effects/UnitAllocation.h"

// Abandons a capture or playback under way: a sample position kept from the old rate would stand
// for a different time at the new one.
void FLUX_for_ring::set_Samplerate (double sampleRate)
{
    sample_rate = sampleRate;
    period = 1.0 / sampleRate;
    capture_position = play_position = counter = 0;
    capturing = playing = false;
}

// Besides stopping the capture, this puts the gain back to 1, so no earlier level outlives a rate
// change.
void FLUX_for_flux::set_Samplerate (double sampleRate)
{
    sample_rate = sampleRate;
    period = 1.0 / sampleRate;
    capture_position = play_position = 0;
    capturing = false;
    gain = 1.0f;
}

Didadu_FX_RingMod::Didadu_FX_RingMod (double sampleRate, int, fast_Bezier* curves)
    : sample_rate (sampleRate), curve_table (curves)
{
    osc = new Unit_Mod_OSC();
    flux = new FLUX_for_ring();
}

Didadu_FX_RingMod::~Didadu_FX_RingMod()
{
    delete_OSC();
    delete flux;
}

void Didadu_FX_RingMod::delete_OSC()
{
    ++delete_osc_count;
    delete osc;
    // Without the null, the destructor's own call would free the oscillator twice. The count still
    // rises: one call beforehand plus destruction makes 2.
    osc = nullptr;
}

void Didadu_FX_RingMod::filter (float*, float*, const int*, const float*, int, const float*, int, bool,
                                const float*, int, float, const float*, int, const float*, int,
                                const float*, int, const float*, int, const float*, int, int, int, int, int,
                                bool, bool, bool, bool, float, const float*, int, float, float, float, float,
                                bool, const float*, int, bool on, int n, bool, bool)
{
    unit_follow_on_switch (on_off_level, on, n);
}

Didadu_FX_Flux::Didadu_FX_Flux (double sampleRate, fast_Bezier* curves) : sample_rate (sampleRate), curve_table (curves)
{
    flux = new FLUX_for_flux();
}

Didadu_FX_Flux::~Didadu_FX_Flux()
{
    delete flux;
}

void Didadu_FX_Flux::filter (float*, float*, const int*, const float*, int, const float*, int, const float*, int,
                             const float*, int, const float*, const float*, int, int, const float*, int, int,
                             const float*, int, bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
}

Didadu_FX_Ostrel2::Didadu_FX_Ostrel2 (double sampleRate, int, fast_Bezier* curves)
    : sample_rate (sampleRate), curve_table (curves)
{
    osc = new Unit_Mod_OSC();
    flux = new FLUX_for_Ostrel2();
}

// The curve table is shared, so it is left to its owner.
Didadu_FX_Ostrel2::~Didadu_FX_Ostrel2()
{
    delete_OSC();
    delete flux;
}

void Didadu_FX_Ostrel2::delete_OSC()
{
    ++delete_osc_count;
    delete osc;
    osc = nullptr;
}

void Didadu_FX_Ostrel2::filter (float*, float*, const int*, int, float, int, const float*, int, bool,
                                const float*, int, int, int, float, float, bool, const float*, int,
                                const float*, int, const float*, int, const float*, int, const float*, int,
                                bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
}
