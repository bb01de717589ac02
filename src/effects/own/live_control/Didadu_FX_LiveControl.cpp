/*
 * Reads two keys once per block, classifies each key's presses by elapsed audio time, and turns
 * the combinations into MIDI events and changes of song, marker, level and record state. The first
 * ten switched-on blocks only copy the controls into that state; from then on the keys drive it.
 * In each later block the prompt and the display values are updated first, then both analysers
 * run, then at most one command is sent. A command's events are clamped to the current sub-block,
 * so the limit has to be set before anything is sent.
 */
#include "effects/own/live_control/Didadu_FX_LiveControl.h"

#include "effects/own/live_control/Live_Control_Keys.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace live_control_detail
{
double analyser_rate (double rate)
{
    // Zero, negative and NaN rates all fail this test, so the reciprocal taken from the result
    // never divides by zero.
    return rate > 0.0 ? rate : 44100.0;
}

double unit_rate (double rate)
{
    // NaN compares false and so takes the floor as well.
    return rate > 11025.0 ? rate : 11025.0;
}

// Message kinds.
enum Message
{
    kNextSong = 0,
    kStartOrNextMarker = 1,
    kRecordOn = 2,
    kRecordOff = 3,
    kUndo = 4,
    kClear = 5,
    kLevelDown = 6,
    kLevelUp = 7,
    kResetAndStop = 8,
    kSendLevel = 9
};
} // namespace live_control_detail

// inverse_rate is computed from the member sample_rate, which works because sample_rate is
// declared first.
Key_Analyser::Key_Analyser (double sampleRate)
    : sample_rate (live_control_detail::analyser_rate (sampleRate)), inverse_rate (1.0 / sample_rate)
{
}

// A press in progress survives a rate change, because elapsed holds milliseconds and not samples.
void Key_Analyser::set_Samplerate (double sampleRate)
{
    sample_rate = live_control_detail::analyser_rate (sampleRate);
    inverse_rate = 1.0 / sample_rate;
}

void Key_Analyser::reset()
{
    state = kIdle;
    elapsed = 0.0;
}

// Returns a result only in the block where it is decided, and kNothing in the others. One long
// press therefore yields kHold first and kLongHold later.
int Key_Analyser::Process_Key (bool pressed, long samples)
{
    // 441 samples at 44100 Hz make 10 ms; a negative count adds nothing.
    const double delta = (double) std::max (0L, samples) * 1000.0 * inverse_rate;
    const bool down = pressed && ! last_key;
    const bool up = last_key && ! pressed;
    last_key = pressed;
    if (state != kIdle)
        elapsed += delta;

    // While held the time counts twice: a hold after 1.1 s, a long hold after 3.5 s of holding.
    auto count_hold = [&]() {
        elapsed += delta;
        if (elapsed > kHoldMs)
        {
            state = kHeld;
            return (int) kHold;
        }
        return (int) kNothing;
    };

    // Outside idle, elapsed has already grown by one delta here; the pressed and held cases add a
    // second one.
    switch (state)
    {
        // The time counted during the press carries over. A 100 ms press arrives with about 200 ms
        // counted, so the tap is reported some 230 ms after the release, unless a second press
        // comes first.
        case kReleased:
            if (elapsed > kTapMs)
            {
                reset();
                return kTap;
            }
            if (down)
            {
                // The state goes idle while the key is still down. Since last_key stays true,
                // holding this second press starts nothing new until the key is released and
                // pressed again.
                reset();
                return kDoubleTap;
            }
            return kNothing;
        case kPressed:
            if (up)
            {
                state = kReleased;
                return kNothing;
            }
            return pressed ? count_hold() : (int) kNothing;
        case kIdle:
            if (! down)
                return kNothing;
            state = kPressed;
            elapsed = 0.0;
            return count_hold();
        case kHeld:
            if (pressed)
            {
                elapsed += delta;
                if (elapsed > kLongHoldMs)
                {
                    state = kLongHeld;
                    return kLongHold;
                }
            }
            else if (up)
                state = kIdle;
            return kNothing;
        // A long hold has nothing more to report and just waits for the release.
        case kLongHeld:
            if (up)
                state = kIdle;
            return kNothing;
        default:
            return kNothing;
    }
}

Didadu_FX_oldFilter::Didadu_FX_oldFilter (double sampleRate)
    : sample_rate (live_control_detail::unit_rate (sampleRate)), inverse_rate (1.0 / sample_rate),
      key_a (sampleRate), key_b (sampleRate)
{
}

void Didadu_FX_oldFilter::set_Samplerate (double sampleRate)
{
    const double r = live_control_detail::unit_rate (sampleRate);
    // Only the prompt timer uses this rate, and it counts seconds, so it needs no rescaling.
    if (r != sample_rate)
    {
        sample_rate = r;
        inverse_rate = 1.0 / r;
    }
    // The analysers count milliseconds of audio, so they take the rate itself (built at the
    // start-up rate, a slot re-rated to 96 kHz would otherwise hold for 2.4 s before a hold).
    key_a.set_Samplerate (sampleRate);
    key_b.set_Samplerate (sampleRate);
}

void Didadu_FX_oldFilter::queue_prompt (int number)
{
    // A new number replaces a prompt that is still pending and starts from its first sample.
    prompt = std::min (kPromptCount - 1, std::max (0, number));
    prompt_position = 0;
}

void Didadu_FX_oldFilter::play_prompt (float* left, float* right, int n)
{
    if (prompt < 0)
        return;
    const Prompt_Sound& sound = prompt_sounds[prompt];
    if (sound.samples == nullptr || sound.length <= 0)
    {
        // Nothing to say: the prompt ends without touching the audio.
        prompt = -1;
        return;
    }
    // prompt_position persists between calls, so a sound longer than n continues in the next
    // block.
    for (int i = 0; i < n && prompt_position < sound.length; ++i)
        left[i] += sound.samples[prompt_position++] * kPromptGain;
    if (prompt_position >= sound.length)
        prompt = -1;
    // A spoken prompt is heard on both sides.
    std::copy (left, left + n, right);
}

void Didadu_FX_oldFilter::filter (float* left, float* right, juce::MidiBuffer& midi, int midiOffset, int song_in,
                                  int marker_in, bool rec, bool undo, bool clear, bool play, bool stop, bool reset,
                                  float level_in, bool on, int n)
{
    using namespace live_control_detail;
    // While switched off nothing advances: the keys are not read and the start-up latch does not
    // count down.
    if (n <= 0 || ! on)
        return;
    const float v = std::isfinite (level_in) ? std::min (1.0f, std::max (0.0f, level_in)) : (float) kDefaultLevel;
    const int songValue = std::min (15, std::max (0, song_in));
    const int markerValue = std::min (15, std::max (0, marker_in));

    // These blocks seed song, marker, level and record state from the controls. Afterwards the
    // level control only reaches its indicator, and the other controls have no effect. The keys
    // are not read yet, so one held through the latch counts as newly pressed in the first block
    // after it.
    if (latch_count >= 1)
    {
        latched_song = song = songValue;
        latched_marker = marker = markerValue;
        latched_rec = rec;
        latched_undo = undo;
        latched_clear = clear;
        latched_play = play;
        latched_stop = stop;
        latched_reset = reset;
        latched_level = v;
        level = v;
        record_toggle = rec;
        indicator_song = (float) song / 15.0f;
        indicator_marker = (float) marker / 15.0f;
        indicator_level = v;
        indicator_record = rec ? 1.0f : 0.0f;
        flash_undo = undo ? 1.0f : 0.0f;
        flash_clear = clear ? 1.0f : 0.0f;
        flash_play = play ? 1.0f : 0.0f;
        flash_stop = stop ? 1.0f : 0.0f;
        flash_reset = reset ? 1.0f : 0.0f;
        --latch_count;
        return;
    }

    // The timer starts at a full period, so the first prompt is due right after the latch.
    // Subtracting the period instead of zeroing the timer keeps the remainder and avoids drift.
    if (waiting_for_song && marker == 0)
    {
        prompt_timer += (double) n * inverse_rate;
        if (prompt_timer > kPromptPeriod)
        {
            prompt_timer -= kPromptPeriod;
            // Prompts 14 to 29 stand for songs 0 to 15; a pending prompt is not interrupted.
            if (prompt < 0)
                queue_prompt (song + 14);
        }
    }
    play_prompt (left, right, n);

    indicator_song = (float) song / 15.0f;
    indicator_marker = (float) marker / 15.0f;
    indicator_level = v;
    // A flash set to 1 takes about 1000 blocks to fade, so its duration depends on the block size.
    for (float* flash : { &flash_undo, &flash_clear, &flash_reset, &flash_play, &flash_stop })
        if (*flash > 0.0f)
            *flash = std::max (0.0f, *flash - kFlashDecay);

    bool pageUp = false, pageDown = false;
    live_control_keys::read (pageUp, pageDown);
    // Both analysers must run in every block, even when one result goes unused, or their clocks
    // and edge detection would fall behind.
    const int rA = key_a.Process_Key (pageUp, n);
    const int rB = key_b.Process_Key (pageDown, n);
    const bool aHeld = key_a.last_key;
    const bool bHeld = key_b.last_key;

    // Releasing A ends level mode and forgets the last undo. This has to come before the return
    // below, because a release usually gives no result in its own block.
    if (! aHeld)
    {
        if (level_mode)
            queue_prompt (31);
        last_message_was_undo = false;
        level_mode = false;
    }
    if (rA == Key_Analyser::kNothing && rB == Key_Analyser::kNothing)
        return;

    // Events stay inside this sub-block of the host block.
    const int t = std::max (0, midiOffset);
    // With offset 32 and 16 samples the limit is 47, so a message's last event at t + 14 still
    // fits; with 8 samples the limit is 39 and later events gather there.
    event_limit = t + n - 1;
    auto send = [&] (int kind) { Send_LIVE_CONTROL_Message (0, midi, t, false, kind); };

    // B on its own. A long hold has already sent kNextSong at its hold stage; kResetAndStop then
    // sets the song back to 0. A double tap of B alone does nothing.
    if (! aHeld && rA == Key_Analyser::kNothing)
    {
        if (rB == Key_Analyser::kHold)
            return send (kNextSong);
        if (rB == Key_Analyser::kLongHold)
            return send (kResetAndStop);
        if (rB == Key_Analyser::kTap)
            return send (kStartOrNextMarker);
    }
    // Steps back one song without sending MIDI; the next timed prompt uses the new number.
    if (waiting_for_song && rA == Key_Analyser::kDoubleTap && rB == Key_Analyser::kNothing && ! bHeld && song > 0)
    {
        --song;
        return;
    }
    // aHeld is taken in the block where B's result arrives, so A must stay down until B's tap has
    // been decided, not just while B is pressed.
    if (aHeld && level_mode)
    {
        if (rB == Key_Analyser::kHold)
        {
            level = kDefaultLevel;
            send (kSendLevel);
            queue_prompt (30);
            return;
        }
        if (rB == Key_Analyser::kDoubleTap)
            return send (kLevelUp);
        if (rB == Key_Analyser::kTap)
            return send (kLevelDown);
    }
    if (aHeld && ! level_mode)
    {
        if (rB == Key_Analyser::kHold)
        {
            level_mode = true;
            queue_prompt (30);
            return;
        }
        // Within one hold of A, successive double taps alternate between undo and clear, as long
        // as no other message comes between them.
        if (rB == Key_Analyser::kDoubleTap)
            return send (last_message_was_undo ? kClear : kUndo);
        if (rB == Key_Analyser::kTap)
        {
            send (record_toggle ? kRecordOff : kRecordOn);
            record_toggle = ! record_toggle;
        }
    }
}

void Didadu_FX_oldFilter::add_event (juce::MidiBuffer& midi, int status, int data1, int data2, int position)
{
    // A message spans 15 samples from t; in a shorter sub-block its tail gathers at the last
    // sample (JUCE keeps the insertion order of events at one position).
    const juce::uint8 bytes[3] = { (juce::uint8) status, (juce::uint8) (data1 & 0x7f), (juce::uint8) (data2 & 0x7f) };
    midi.addEvent (bytes, 3, std::min (position, event_limit));
}

// Status 0xB0 is a controller change on channel 1; the value drops back to 0 two samples later.
void Didadu_FX_oldFilter::pulse (juce::MidiBuffer& midi, int controller, int p)
{
    add_event (midi, 0xB0, controller, 127, p);
    add_event (midi, 0xB0, controller, 0, p + 2);
}

void Didadu_FX_oldFilter::note_pair (juce::MidiBuffer& midi, int channel, int note, int p)
{
    // MIDI stores channels 1 to 16 as 0 to 15, so song 2, passed as channel 3, gives status 0x92
    // for its note-on.
    const int c = std::min (16, std::max (1, channel)) - 1;
    add_event (midi, 0x90 | c, note, 64, p);
    add_event (midi, 0x80 | c, note, 64, p + 2);
}

int Didadu_FX_oldFilter::level_byte() const
{
    if (level >= 1.0)
        return 127;
    if (! (level > 0.0))
        return 0;
    // Adding 1/254 before scaling adds one half after it, so floor rounds to nearest: 0.8538 gives
    // 108.93 and thus 108.
    return std::min (127, std::max (0, (int) std::floor ((level + 1.0 / 254.0) * 127.0)));
}

void Didadu_FX_oldFilter::Send_LIVE_CONTROL_Message (long, juce::MidiBuffer& midi, int t, bool, int kind)
{
    using namespace live_control_detail;
    // Set before the switch, so any message other than undo clears the memory.
    last_message_was_undo = kind == kUndo;
    switch (kind)
    {
        case kNextSong:
            // Song 15 is the last; a further request changes nothing.
            if (song <= 14)
            {
                waiting_for_song = true;
                ++song;
                marker = 0;
                queue_prompt (12);
                // Starting at 0.9 s delays the prompt with the song number by 1.8 s, leaving room
                // for prompt 12.
                prompt_timer = 0.9;
            }
            break;
        case kStartOrNextMarker:
            if (waiting_for_song)
            {
                // Added in time order, so that events gathered at a short sub-block's last sample
                // keep the order they have in a whole one.
                add_event (midi, 0xB0, 27, 127, t);
                // 108 is the byte level_byte gives for the default level, which is why level can
                // be reset below without another message.
                add_event (midi, 0xB0, 28, 108, t);
                add_event (midi, 0xB0, 27, 0, t + 2);
                // For song 2 and marker 0 with t at 100, this puts note 0 on channel 3 at samples
                // 104 and 106.
                note_pair (midi, song + 1, marker, t + 4);
                if (song == 0 && marker == 0)
                    pulse (midi, 30, t + 8);
                add_event (midi, 0xB0, 31, 127, t + 12);
                add_event (midi, 0xB0, 31, 0, t + 14);
                queue_prompt (13);
                level = kDefaultLevel;
                record_toggle = false;
                last_message_was_undo = false;
                level_mode = false;
                indicator_record = 0.0f;
            }
            else if (marker <= 14)
            {
                ++marker;
                note_pair (midi, song + 1, marker, t);
                queue_prompt (6);
            }
            waiting_for_song = false;
            break;
        case kRecordOn:
            // Written out instead of as two pulses, so insertion order matches time order when a
            // short sub-block gathers the events at one sample.
            add_event (midi, 0xB0, 25, 127, t);
            add_event (midi, 0xB0, 32, 127, t);
            add_event (midi, 0xB0, 25, 0, t + 2);
            add_event (midi, 0xB0, 32, 0, t + 2);
            indicator_record = 1.0f;
            queue_prompt (0);
            break;
        case kRecordOff:
            pulse (midi, 25, t);
            indicator_record = 0.0f;
            queue_prompt (2);
            break;
        case kUndo:
            pulse (midi, 26, t);
            flash_undo = 1.0f;
            queue_prompt (7);
            break;
        case kClear:
            pulse (midi, 27, t);
            flash_clear = 1.0f;
            queue_prompt (8);
            record_toggle = false;
            break;
        case kLevelDown:
        case kLevelUp:
            // A step of 0.01 is 1.27 controller units, so the byte moves by one or two: from 108,
            // up gives 110 and down gives 107.
            level = std::min (1.0, std::max (0.0, level + (kind == kLevelUp ? 0.01 : -0.01)));
            add_event (midi, 0xB0, 28, level_byte(), t);
            queue_prompt (kind == kLevelUp ? 10 : 9);
            break;
        case kResetAndStop:
            // Returns to waiting at song 0 and marker 0, so the next tap of B alone sends the full
            // start sequence, including the controller 30 pulse.
            waiting_for_song = true;
            song = 0;
            marker = 0;
            flash_reset = 1.0f;
            pulse (midi, 29, t);
            note_pair (midi, 1, 0, t + 4);
            pulse (midi, 27, t + 8);
            add_event (midi, 0xB0, 31, 127, t + 12);
            add_event (midi, 0xB0, 31, 0, t + 12);
            break;
        case kSendLevel:
            add_event (midi, 0xB0, 28, level_byte(), t);
            break;
        default:
            break;
    }
}
