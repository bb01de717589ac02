#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>

/// The LV2 host's transport as the processor's play head. A host sends a time:Position on the
/// plug-in's atom input when its transport changes (start, stop, a jump, a new tempo), not in
/// every block; between two positions the transport keeps its state, and while it rolls the
/// position moves on by each block at the host's speed. Until the host has sent a position there
/// is none (the processor's own clock runs).
class KALB_LV2_TRANSPORT : public juce::AudioPlayHead
{
public:
    /// Maps the URIs it reads (the host's map, on the instantiating thread).
    KALB_LV2_TRANSPORT (const LV2_URID_Map& map, double sample_rate);

    /// Audio thread, before the block of `samples`: moves on by the block before, then takes the
    /// time:Position objects of `events` and then of `transport` (either may be null), the last
    /// one holding. Allocates nothing.
    void begin_block (const LV2_Atom_Sequence* events, const LV2_Atom_Sequence* transport, uint32_t samples);

    juce::Optional<PositionInfo> getPosition() const override;

private:
    void take_positions (const LV2_Atom_Sequence* events);
    void take_position (const LV2_Atom_Object& object, int64_t offset);
    bool read_number (const LV2_Atom* atom, double& value) const;

    const double sample_rate;
    LV2_URID atom_object, atom_blank, atom_float, atom_double, atom_int, atom_long;
    LV2_URID time_position, time_frame, time_speed, time_bar, time_bar_beat, time_beat, time_beat_unit,
        time_beats_per_bar, time_beats_per_minute;

    bool known = false;          ///< the host has sent a position
    double frame = 0.0;          ///< samples since the host's start, at the block's start
    double speed = 0.0;          ///< 0 stopped, 1 playing
    double beat = 0.0;           ///< beats (of beat_unit) since the host's start
    double bar_beat = 0.0;       ///< beats since the bar's start
    double bar = 0.0;            ///< bars since the host's start
    double beats_per_bar = 4.0, beat_unit = 4.0, bpm = 120.0;
    uint32_t last_block = 0;     ///< samples of the block before
};
