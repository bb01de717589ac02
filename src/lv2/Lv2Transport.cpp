/*
 * Turns the position objects in LV2 atom sequences into a running count of frames, beats and bars,
 * and converts that count to JUCE's units on request. Each begin_block first extrapolates the
 * count to the new block's start, then lets take_positions find position objects and take_position
 * overwrite whatever they carry. getPosition only reads the result, so begin_block has to run
 * first in each block. The counters describe the start of the current block, and beats are counted
 * in beat_unit, not in quarter notes.
 */
#include "lv2/Lv2Transport.h"

#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <utility>

// The rate is a divisor in the beat and seconds arithmetic, so a zero or negative one is replaced
// by 44100. Mapping the URIs here leaves only integer comparisons for the block-by-block work.
KALB_LV2_TRANSPORT::KALB_LV2_TRANSPORT (const LV2_URID_Map& map, double rate)
    : sample_rate (rate > 0.0 ? rate : 44100.0)
{
    auto id = [&map] (const char* uri) { return map.map (map.handle, uri); };
    atom_object = id (LV2_ATOM__Object);
    atom_blank = id (LV2_ATOM__Blank);
    atom_float = id (LV2_ATOM__Float);
    atom_double = id (LV2_ATOM__Double);
    atom_int = id (LV2_ATOM__Int);
    atom_long = id (LV2_ATOM__Long);
    time_position = id (LV2_TIME__Position);
    time_frame = id (LV2_TIME__frame);
    time_speed = id (LV2_TIME__speed);
    time_bar = id (LV2_TIME__bar);
    time_bar_beat = id (LV2_TIME__barBeat);
    time_beat = id (LV2_TIME__beat);
    time_beat_unit = id (LV2_TIME__beatUnit);
    time_beats_per_bar = id (LV2_TIME__beatsPerBar);
    time_beats_per_minute = id (LV2_TIME__beatsPerMinute);
}

// Accepts the four numeric atom types, since a property's type is taken from the atom itself. The
// size is checked before the body is read, and an infinity or NaN is refused because it would stay
// in the running counters. On false, `value` is untouched, and a null atom (property not sent)
// counts as false.
bool KALB_LV2_TRANSPORT::read_number (const LV2_Atom* atom, double& value) const
{
    if (atom == nullptr)
        return false;
    double v = 0.0;
    if (atom->type == atom_float && atom->size >= sizeof (float))
        v = reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
    else if (atom->type == atom_double && atom->size >= sizeof (double))
        v = reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
    else if (atom->type == atom_int && atom->size >= sizeof (int32_t))
        v = reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
    else if (atom->type == atom_long && atom->size >= sizeof (int64_t))
        v = (double) reinterpret_cast<const LV2_Atom_Long*> (atom)->body;
    else
        return false;
    if (! std::isfinite (v))
        return false;
    value = v;
    return true;
}

void KALB_LV2_TRANSPORT::begin_block (const LV2_Atom_Sequence* events, const LV2_Atom_Sequence* transport,
                                      uint32_t samples)
{
    // The block before has played at the speed it had.
    if (known && speed != 0.0)
    {
        const double moved = last_block * speed;
        frame += moved;
        // Samples become quarter notes through the tempo, then beats of beat_unit. At 48000 Hz,
        // 120 bpm and a unit of 8, 48000 samples are 2 quarters, hence 4 beats.
        const double beats = moved * bpm / (60.0 * sample_rate) * beat_unit / 4.0;
        beat += beats;
        bar_beat += beats;
        if (beats_per_bar > 0.0 && bar_beat >= beats_per_bar)
        {
            // More than one bar may pass in a block: with 4 beats per bar, a bar_beat of 9 adds 2
            // bars and leaves 1.
            const double bars = std::floor (bar_beat / beats_per_bar);
            bar += bars;
            bar_beat -= bars * beats_per_bar;
        }
    }
    // Stored for the next call, which advances by this length at whatever speed the positions
    // below leave behind.
    last_block = samples;
    take_positions (events);
    take_positions (transport);
}

void KALB_LV2_TRANSPORT::take_positions (const LV2_Atom_Sequence* events)
{
    if (events == nullptr || events->atom.size < sizeof (LV2_Atom_Sequence_Body))
        return;
    // Events follow the sequence's body, each padded to 8 bytes.
    const auto* bytes = reinterpret_cast<const uint8_t*> (&events->body);
    const uint32_t total = events->atom.size;
    // `at` counts from the sequence's body, which atom.size includes. The loop condition
    // guarantees a whole event header, so the unsigned subtraction below cannot wrap; an event
    // whose body would run past the end stops the scan.
    for (uint32_t at = sizeof (LV2_Atom_Sequence_Body); at + sizeof (LV2_Atom_Event) <= total;)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (bytes + at);
        if (event->body.size > total - at - sizeof (LV2_Atom_Event))
            break;
        if ((event->body.type == atom_object || event->body.type == atom_blank)
            && event->body.size >= sizeof (LV2_Atom_Object_Body))
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype == time_position)
                take_position (*object, event->time.frames);
        }
        // Rounds up to the next multiple of 8: a 16-byte header with a 20-byte body takes 36
        // bytes, so the next event starts 40 further on.
        at += (uint32_t) ((sizeof (LV2_Atom_Event) + event->body.size + 7u) & ~7u);
    }
}

void KALB_LV2_TRANSPORT::take_position (const LV2_Atom_Object& object, int64_t offset)
{
    const LV2_Atom* atomFrame = nullptr;
    const LV2_Atom* atomSpeed = nullptr;
    const LV2_Atom* atomBar = nullptr;
    const LV2_Atom* atomBarBeat = nullptr;
    const LV2_Atom* atomBeat = nullptr;
    const LV2_Atom* atomBeatUnit = nullptr;
    const LV2_Atom* atomBeatsPerBar = nullptr;
    const LV2_Atom* atomBpm = nullptr;
    // Pairs each key with the pointer it fills. A pointer stays null when its property is absent,
    // and a key that occurs twice keeps the later value.
    const std::pair<LV2_URID, const LV2_Atom**> wanted[] = {
        { time_frame, &atomFrame },     { time_speed, &atomSpeed },         { time_bar, &atomBar },
        { time_bar_beat, &atomBarBeat }, { time_beat, &atomBeat },           { time_beat_unit, &atomBeatUnit },
        { time_beats_per_bar, &atomBeatsPerBar }, { time_beats_per_minute, &atomBpm },
    };
    // The properties follow the object's body, each padded to 8 bytes.
    const auto* bytes = reinterpret_cast<const uint8_t*> (&object.body);
    const uint32_t total = object.atom.size;
    for (uint32_t at = sizeof (LV2_Atom_Object_Body); at + sizeof (LV2_Atom_Property_Body) <= total;)
    {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*> (bytes + at);
        if (property->value.size > total - at - sizeof (LV2_Atom_Property_Body))
            break;
        for (const auto& [key, atom] : wanted)
            if (property->key == key)
                *atom = &property->value;
        at += (uint32_t) ((sizeof (LV2_Atom_Property_Body) + property->value.size + 7u) & ~7u);
    }

    // A position lists what changed; the rest stays as it was.
    double v = 0.0;
    if (read_number (atomSpeed, v))
        speed = v;
    // Tempo, beats per bar and beat unit must be positive, otherwise the old value stays;
    // getPosition divides by beat_unit. They are read before the beat because the fallback below
    // multiplies by beats_per_bar.
    if (read_number (atomBpm, v) && v > 0.0)
        bpm = v;
    if (read_number (atomBeatsPerBar, v) && v > 0.0)
        beats_per_bar = v;
    if (read_number (atomBeatUnit, v) && v > 0.0)
        beat_unit = v;
    if (read_number (atomFrame, v))
        frame = v;
    if (read_number (atomBar, v))
        bar = v;
    if (read_number (atomBarBeat, v))
        bar_beat = v;
    if (read_number (atomBeat, v))
        beat = v;
    else if (atomBar != nullptr || atomBarBeat != nullptr)
        beat = bar * beats_per_bar + bar_beat;

    // The position holds from its event on; the block starts that much earlier.
    if (offset > 0 && speed != 0.0)
    {
        // The next begin_block adds the whole block, so the part before the event is taken off
        // here. Frame 1000 at offset 64 with speed 1 becomes 936; after a block of 256 it is 1192,
        // which is 1000 plus the 192 samples that followed the event.
        const double back = (double) offset * speed;
        frame -= back;
        const double beats = back * bpm / (60.0 * sample_rate) * beat_unit / 4.0;
        beat -= beats;
        bar_beat = std::max (0.0, bar_beat - beats);
    }
    known = true;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> KALB_LV2_TRANSPORT::getPosition() const
{
    if (! known)
        return {};
    PositionInfo info;
    info.setIsPlaying (speed != 0.0);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { (int) std::lround (beats_per_bar), (int) std::lround (beat_unit) });
    info.setTimeInSamples ((int64_t) std::floor (frame));
    info.setTimeInSeconds (frame / sample_rate);
    // Quarter notes, as the processor counts them.
    const double quarters = 4.0 / beat_unit;
    info.setPpqPosition (beat * quarters);
    info.setPpqPositionOfLastBarStart ((beat - bar_beat) * quarters);
    info.setBarCount ((int64_t) bar);
    return info;
}
