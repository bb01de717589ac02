/*
 * Builds a master and the slave units against one shared host and resets them all again when the
 * rate changes. The constructor and set_Samplerate both derive the two per-sample steps from the
 * rate, so a change to either formula belongs in both. A block moves only the on/off level and
 * leaves the audio and the units alone.
 */
#include "effects/MR_FreezeMachine.h"

#include "effects/UnitAllocation.h"

MR_FreezeMachine::MR_FreezeMachine (double sampleRate, long)
{
    for (auto& v : vectors)
        v.assign (1024, 0.0f);
    int latency = 0;
    master.reset (new LibraryUnitStandIn (host, "specfreeze", 14));
    // largest_block already holds its in-class 64, since member initialisers run before this body.
    // The latency handed to the resets is not read afterwards.
    master->reset (sampleRate, largest_block, latency);
    for (auto& slave : slaves)
    {
        slave.reset (new LibraryUnitStandIn (host, "specfreeze", 14));
        slave->reset (sampleRate, largest_block, latency);
    }
    release_step = (10.0f / (float) sampleRate) * 4.0f;
    scan_slew_step = 500.0f / (float) sampleRate;
    sample_rate = sampleRate;
    on_off_level = 0.0f;
    dry_left.assign (64, 0.0f);
    dry_right.assign (64, 0.0f);
}

void MR_FreezeMachine::set_Samplerate (double sampleRate)
{
    int latency = 0;
    master->reset (sampleRate, 64, latency);
    for (auto& slave : slaves)
        slave->reset (sampleRate, 64, latency);
    sample_rate = sampleRate;
    // Equals the constructor's (10 / rate) x 4, about 0.00083 at 48000 Hz. The on/off level is
    // kept, so a rate change does not restart the fade.
    release_step = 40.0f / (float) sampleRate;
    scan_slew_step = 500.0f / (float) sampleRate;
}

double MR_FreezeMachine::filter_FreezeMachine (float*, float*, const float*, int64_t, float, bool,
                                               const float*, int64_t, float, float, float, float, bool, float,
                                               float, const float*, int64_t, const float*, int64_t,
                                               const float*, int64_t, const float*, int64_t, float,
                                               const float*, int64_t, float, const float*, int64_t,
                                               const float*, int64_t, const float*, int64_t, int, float,
                                               const float*, int64_t, int, bool, float, bool, bool, bool, float,
                                               float, float, float, float, float, float, float, float, float,
                                               float, float, const float*, int64_t, const float*, int64_t,
                                               const float*, int64_t, const float*, int64_t, int,
                                               const float*, int64_t, bool on, int64_t n)
{
    // From level 0, 64 samples with the switch on reach about 0.325: the initial raise to 0.005,
    // then 64 steps of 0.005.
    unit_follow_on_switch (on_off_level, on, n);
    return 0.0;
}
