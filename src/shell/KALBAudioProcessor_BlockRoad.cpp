/*
 * Carries audio and MIDI from the host through the engine and back, keeping transport, fades,
 * meters and editor traffic in step. processBlock tries the engine lock and, once it has it, cuts
 * the host block into chunks that fit the scratch buffer. A chunk copies its input there, takes in
 * host values and editor commands, settles the transport position, runs in sub-blocks of at most
 * 64 samples and is copied back. When the lock is held elsewhere, the block leaves dry or silent
 * and its MIDI is queued. A preset change is a small state machine on preset_gain and preset_hold
 * that advances per sub-block, so it moves on only while blocks or idle drives run.
 */
#include "shell/KALBAudioProcessor.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/HostParamWriter.h"
#include "modulation/PayloadPool.h"
#include "shell/PresetLoader.h"
#include "shell/TransportMath.h"

#include <cmath>
#include <cstring>

namespace
{
// The arrays start_left, start_right, dry_left and dry_right hold 64 floats and
// KALB_processBlock_SUB copies up to this many samples into them, so a larger value here needs
// larger arrays there.
constexpr int sub_block = 64;

float sanitised (float sample)
{
    return std::isfinite (sample) ? sample : 0.0f;
}

// dest and source may be the same memory, as in pass_through_dry: each sample is read before its
// own place is written.
void copy_sanitised (float* dest, const float* source, int count)
{
    for (int i = 0; i < count; ++i)
        dest[i] = sanitised (source[i]);
}

// Compares absolute values, so -0.8 wins over 0.5; an empty range gives 0.
float peak (const float* samples, int count)
{
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
        largest = juce::jmax (largest, std::abs (samples[i]));
    return largest;
}

// Fields the host leaves out keep the defaults of the reset, not the values of the block before,
// so a host that stops sending its tempo does not leave an old one behind.
void copy_host_position (const juce::AudioPlayHead::PositionInfo& info, juce::AudioPlayHead::CurrentPositionInfo& result)
{
    result.resetToDefault();
    if (const auto sig = info.getTimeSignature())
    {
        result.timeSigNumerator = sig->numerator;
        result.timeSigDenominator = sig->denominator;
    }
    if (const auto loop = info.getLoopPoints())
    {
        result.ppqLoopStart = loop->ppqStart;
        result.ppqLoopEnd = loop->ppqEnd;
    }
    if (const auto frame = info.getFrameRate())
        result.frameRate = *frame;
    if (const auto seconds = info.getTimeInSeconds())
        result.timeInSeconds = *seconds;
    if (const auto barStart = info.getPpqPositionOfLastBarStart())
        result.ppqPositionOfLastBarStart = *barStart;
    if (const auto ppq = info.getPpqPosition())
        result.ppqPosition = *ppq;
    if (const auto origin = info.getEditOriginTime())
        result.editOriginTime = *origin;
    if (const auto bpm = info.getBpm())
        result.bpm = *bpm;
    if (const auto samples = info.getTimeInSamples())
        result.timeInSamples = *samples;
    result.isPlaying = info.getIsPlaying();
    result.isRecording = info.getIsRecording();
    result.isLooping = info.getIsLooping();

    // Later steps divide by the tempo and use the time signature, so unusable values are replaced
    // here: a numerator or denominator of zero or below becomes 4, and a signature of 3/0 is read
    // as 3/4.
    result.bpm = KALB_safe_tempo (result.bpm);
    if (result.timeSigNumerator <= 0)
        result.timeSigNumerator = 4;
    if (result.timeSigDenominator <= 0)
        result.timeSigDenominator = 4;
}
} // namespace

void KALBAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Everything the block hands to the editor takes its memory from the payload stores.
    const KALB_PAYLOAD_POOL_SCOPE payloadStores;
    // One attempt and no waiting, so the audio thread is never held up by work under the lock. The
    // mutex is recursive: a thread that already holds it gets in again.
    std::unique_lock<std::recursive_mutex> lock (engine_lock, std::try_to_lock);
    if (! lock.owns_lock())
    {
        // The message thread is inside the engine (a state restore, the editor's hand-over or its
        // idle drive): this block passes dry rather than waiting. The preset loader applying a
        // preset holds the chain silent instead. Its MIDI waits for the next block that gets the
        // engine.
        ++block_count;
        // Only the bytes are queued, not the sample positions. The next block that gets the engine
        // replays them through handle_midi_event before its own MIDI.
        for (const auto event : midi)
            busy_midi.push (event.data, event.numBytes);
        if (preset_loader != nullptr && preset_loader->is_applying())
            buffer.clear();
        else
            pass_through_dry (buffer);
        return;
    }
    // What came while the engine was held elsewhere goes first, in its order.
    busy_midi.drain ([this] (const juce::uint8* data, int size) { handle_midi_event (data, size); });

    // Blocks longer than announced run in chunks of the prepared scratch size (not the size the
    // previous block left it at).
    const int total = buffer.getNumSamples();
    const int capacity = scratch_capacity;
    if (total <= capacity)
        process_host_chunk (buffer, 0, total, midi);
    else
        for (int start = 0; start < total; start += capacity)
        {
            // With a capacity of 512, a block of 1200 samples runs as 512, 512 and 176 samples
            // from offsets 0, 512 and 1024. The block's MIDI goes whole to the first chunk; the
            // others get idle_midi, emptied after each chunk so nothing left in it reaches the
            // next.
            process_host_chunk (buffer, start, juce::jmin (capacity, total - start), start == 0 ? midi : idle_midi);
            idle_midi.clear();
        }
    // Released before the loader is told, so that block_ended runs without this block's hold on
    // the engine.
    lock.unlock();
    // The loader times its work under the engine lock by the ends of blocks.
    if (preset_loader != nullptr)
        preset_loader->block_ended();
}

void KALBAudioProcessor::pass_through_dry (juce::AudioBuffer<float>& host)
{
    // The dry block gets the same input rule as the scratch copy: non-finite samples become 0.
    for (int c = 0; c < host.getNumChannels(); ++c)
    {
        auto* samples = host.getWritePointer (c);
        copy_sanitised (samples, samples, host.getNumSamples());
    }
    // With mono in and stereo out the input is in channel 0 only. Channel 1 holds nothing
    // meaningful until it gets the copy, made after the clean-up so both sides carry the same
    // samples.
    if (getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() == 2 && host.getNumChannels() >= 2)
        host.copyFrom (1, 0, host, 0, 0, host.getNumSamples());
}

// start is an offset into the host buffer only; the scratch copy of a chunk begins at sample 0.
// The caller holds the engine lock and keeps length within the scratch capacity.
void KALBAudioProcessor::process_host_chunk (juce::AudioBuffer<float>& host, int start, int length, juce::MidiBuffer& midi)
{
    ++block_count;
    if (preset_loader != nullptr)
        preset_loader->pass_deferred();
    // The last argument keeps the memory already allocated when it is large enough, so a length
    // within the prepared capacity allocates nothing here.
    scratch.setSize (2, length, false, false, true);
    scratch.clear();

    play_head = getPlayHead();
    if (play_head != nullptr)
    {
        if (const auto info = play_head->getPosition())
        {
            copy_host_position (*info, *position);
            // The host gives one position for the whole block, so a later chunk moves it on by its
            // offset. At 48000 Hz and 120 BPM, a start of 512 adds about 0.0107 seconds and 512 *
            // 120 / (60 * 48000) = 0.0213 quarter notes.
            if (start > 0)
            {
                position->timeInSamples += start;
                position->timeInSeconds += start / host_sample_rate;
                position->ppqPosition += start * position->bpm / (60.0 * host_sample_rate);
            }
        }
        else
        {
            // A play head that gives no position is treated as none, which makes update_Sync run
            // the internal clock for this chunk.
            play_head = nullptr;
        }
    }

    if (root_chain != nullptr && preset_info_pending)
    {
        // Taken back before the post, so one request leads to one post at most; if no editor is
        // open by then, post_preset_info drops it.
        preset_info_pending = false;
        post_preset_info();
    }

    const int inputs = getTotalNumInputChannels();
    const int outputs = getTotalNumOutputChannels();
    // A buffer flagged as cleared needs no copy, since the scratch was zeroed above. With a mono
    // input, or only one host channel, channel 0 feeds both engine channels.
    if (! host.hasBeenCleared() && host.getNumChannels() > 0)
    {
        const bool monoIn = inputs == 1 && (outputs == 1 || outputs == 2);
        copy_sanitised (scratch.getWritePointer (0), host.getReadPointer (0, start), length);
        if (monoIn || host.getNumChannels() < 2)
            copy_sanitised (scratch.getWritePointer (1), host.getReadPointer (0, start), length);
        else
            copy_sanitised (scratch.getWritePointer (1), host.getReadPointer (1, start), length);
    }

    const juce::ScopedNoDenormals noDenormals;

    const auto now = get_millisecond_counter();
    // Unsigned subtraction stays right when the counter wraps: from 4294967290 to 10 gives 16. A
    // gap above 100 ms forces a resync below.
    const juce::uint32 gap = now - last_block_time.load();
    last_block_time = now;

    if (isSuspended())
    {
        // The host's samples stay as they came and the chunk's MIDI is not handled. The flag makes
        // the next chunk that runs resync the chain.
        resync_pending = true;
        return;
    }

    // Closing the editor keeps the value lock mode: a reopened editor comes back in the same state.
    if (! editor_open)
        Clear_All_POST();
    editor_present = editor_open;

    if (root_chain != nullptr)
        root_chain->HOST_PARAM_update_from_host (gap > 100, host_transport_playing());

    // A block on the audio thread leaves the file work of saves and preferences to the loader; a
    // block the message thread runs itself (an offline render, a test) may do it on the spot.
    file_commands_to_loader = ! juce::MessageManager::existsAndIsCurrentThread();
    COMMAND_RING_Main_POST_Routine_ENGINE (true);
    // True only during the pump above. run_idle_drive pumps the same commands from the message
    // thread and must find it false, so that it carries out file commands itself.
    file_commands_to_loader = false;

    bool clearRequest = false;
    if (root_chain != nullptr)
    {
        // Read after the pump, so a request raised by a command just executed counts in this
        // chunk; cleared at once, so it forces one resync only.
        clearRequest = root_chain->buffer_clear_request;
        root_chain->buffer_clear_request = false;
    }
    update_Sync (play_head == nullptr, resync_pending || gap > 100 || clearRequest);
    resync_pending = false;

    // Set after update_Sync, which has already stored the host's own play state in
    // previous_position. Done earlier, the forced value would hide the host's next start of play
    // from the jump test.
    if (! follow_transport)
        position->isPlaying = true;

    run_knob_feed_tick();

    if (shape_editor_open && root_chain != nullptr)
        root_chain->SG_EDITOR_SGC_Global_Update_to_GUI (shape_editor_rack, shape_editor_level, shape_editor_generator,
                                                        false);

    KALB_processBlock (position.get(), scratch, midi);

    if (host.getNumChannels() > 0)
    {
        // Written back at the chunk's offset. With mono in and mono out only the engine's left
        // channel is used.
        host.copyFrom (0, start, scratch, 0, 0, length);
        if (! (inputs == 1 && outputs == 1) && host.getNumChannels() > 1)
            host.copyFrom (1, start, scratch, 1, 0, length);
    }

    // The window may close while the chunk runs; records collected for it have no reader then and
    // are freed here.
    if (! outgoing->empty() && ! editor_open)
        KALB_free_all (*outgoing);
}

// Host chunks and idle drives share this tick and its time stamp, so together they run it at most
// once every 6 ms with fast animation, or every 66 ms without.
void KALBAudioProcessor::run_knob_feed_tick()
{
    const juce::uint32 interval = preference_fast_animation ? 6 : 66;
    const auto now = get_millisecond_counter();
    if (now - knob_feed_time < interval)
        return;
    knob_feed_time = now;

    if (root_chain == nullptr)
        return;
    if (! shape_editor_open && ! knob_feed_blocked && editor_open)
        root_chain->Update_Knobs_in_SG_CHAIN (position.get());

    // An editor that becomes ready gets everything resent on the next 11 ticks.
    const bool ready = editor_open;
    auto& root = *root_chain;
    if (root.editor_seen == ready)
    {
        // Counts down on each tick even when no editor is ready, but marks the chain only for a
        // ready one.
        if (root.resend_countdown >= 0)
        {
            --root.resend_countdown;
            if (ready)
                root.SG_mark_all_for_resend();
        }
    }
    else if (root.editor_seen)
    {
        root.editor_seen = false;
        if (root.resend_countdown >= 0)
            --root.resend_countdown;
    }
    else
    {
        root.editor_seen = true;
        // This tick marks once, and the ten that follow take the count from 9 to -1 and mark each
        // time, which makes the 11 resends.
        root.resend_countdown = 9;
        root.SG_mark_all_for_resend();
    }
}

// Needs a root chain, which the caller has checked. value_lock_mode is sent one higher, so its
// starting value of -1 arrives as 0.
void KALBAudioProcessor::post_preset_info()
{
    if (! editor_open)
        return;
    auto& root = *root_chain;
    ___POST_4VALUE (false, kPostPresetInfo, false, 0, 0, 0, 0, (float) root.preset_number,
                    (float) (value_lock_mode + 1), 0.0f,
                    0.0f, root.preset_modified ? 1 : 0, root.preset_flag_1 ? 1 : 0, root.preset_flag_2 ? 1 : 0,
                    root.preset_favourite ? 1 : 0, nullptr,
                    COMMAND_POST_copy_text (root.preset_name.toRawUTF8(), 512), nullptr);
}

void KALBAudioProcessor::update_Sync (bool no_play_head, bool resync)
{
    auto& pos = *position;
    // Without a host position the time is built from sample_counter. At 120 BPM a second holds two
    // quarter notes, so 72000 samples at 48000 Hz give 1.5 seconds and a ppq of 3.0.
    if (no_play_head && internal_clock)
    {
        pos.bpm = 120.0;
        pos.timeSigNumerator = 4;
        pos.timeSigDenominator = 4;
        pos.timeInSamples = sample_counter;
        pos.timeInSeconds = (double) sample_counter / sample_rate;
        pos.ppqPosition = pos.timeInSeconds * 2.0;
        pos.isPlaying = true;
    }
    // KALB_processBlock advances the sample counter from this value. Taken after the shift below,
    // it would add the offset again at every block of the internal clock.
    unshifted_time_in_samples = pos.timeInSamples;

    const auto& previous = *previous_position;
    // A changed tempo, or a time before the stored position, counts as a jump. At the same tempo
    // and with time not running back, only the start of play does.
    bool jump = true;
    if (previous.bpm == pos.bpm && pos.timeInSamples >= previous.timeInSamples
        && previous.timeInSeconds <= pos.timeInSeconds)
        jump = pos.isPlaying && ! previous.isPlaying;

    const float f = sixteenth_offset;
    const int m = KALB_sixteenth_step (f);
    // The stored offset starts at -1 while sixteenth_offset starts at 0.5, so the first call with
    // that value counts as a change.
    const bool changed = (f != previous_sixteenth_offset) || jump;
    previous_sixteenth_offset = f;

    // Step 8 means no shift. Otherwise all times move together, so the bar start and the loop keep
    // their distance from the play position: a shift of 0.25 quarter notes at 120 BPM is 0.125
    // seconds, or 6000 samples at 48000 Hz.
    if (m != 8)
    {
        const double quarters = KALB_sixteenth_shift_quarters (m, pos.timeSigNumerator);
        const double seconds = quarters * 60.0 / KALB_safe_tempo (pos.bpm);
        pos.timeInSeconds += seconds;
        pos.timeInSamples += (juce::int64) (seconds * sample_rate);
        pos.ppqPosition += quarters;
        pos.ppqPositionOfLastBarStart += quarters;
        pos.ppqLoopStart += quarters;
        pos.ppqLoopEnd += quarters;
    }

    if (root_chain != nullptr)
        root_chain->update_Sync (position.get(), jump || changed || resync, resync, 0.0);

    *previous_position = pos;
}

bool KALBAudioProcessor::request_midi_preset_switch (const juce::uint8* data, int size)
{
    const int status = data[0];
    const int kind = status & 0xF0;
    // The low four bits hold the channel counted from 0, so 1 is channel 2. System messages carry
    // no channel there and are sorted out first: 0xF1 would otherwise look like a match.
    if (kind == 0xF0 || (status & 0x0F) != 1 || ! preference_midi_preset_load)
        return false;
    // -10 stands for "not present" and fails the >= 0 tests below. The bytes 0x91 0x3C give note
    // 60 and no program; 0xC1 0x05 gives program 5 and no note.
    const int first = size >= 2 ? (data[1] & 0x7F) : -10;
    const int note = kind == 0x90 ? first : -10;
    const int program = kind == 0xC0 ? first : -10;
    for (int i = 0; i < midi_preset_table.count; ++i)
    {
        const bool matches = (note >= 0 && note == midi_preset_table.note[i])
                             || (program >= 0 && program == midi_preset_table.program[i]);
        if (! matches || root_chain == nullptr)
            continue;
        // Loaded at once, without a fade, as soon as the loader has read it; the loader names the
        // preset and tells the editor (see the processor's constructor).
        if (preset_loader != nullptr)
            preset_loader->request (midi_preset_table.path[i], nullptr, true);
    }
    // Also true when no table entry matched: with the preference on, every channel message on
    // channel 2 is kept from the note value, controllers included.
    return true;
}

// Only reads the events; they stay in the buffer, which goes on to process_Stereo with each
// sub-block.
void KALBAudioProcessor::handle_midi (juce::MidiBuffer& midi)
{
    for (const auto event : midi)
        handle_midi_event (event.data, event.numBytes);
}

void KALBAudioProcessor::handle_midi_event (const juce::uint8* data, int size)
{
    // The status byte is read from here on, also in request_midi_preset_switch, which relies on
    // this test.
    if (size < 1)
        return;
    const int kind = data[0] & 0xF0;
    if (request_midi_preset_switch (data, size))
        return;

    // The first data byte of a note-off or controller sets note_value too; key 60 gives 60 / 127 =
    // 0.472. The parameters follow only a note-on with a velocity above 0.
    if (size == 2 || size == 3)
    {
        const int first = data[1] & 0x7F;
        const bool noteOn = kind == 0x90 && size == 3 && (data[2] & 0x7F) > 0;
        note_value = first == 127 ? 1.0f : (float) first / 127.0f;
        if (noteOn)
            for (auto* record : flux_center_note_parameters)
                KALB_HOST_PARAM_WRITER::set_in_gesture (*record, note_value);
    }
}

void KALBAudioProcessor::KALB_processBlock (Position* block_position, juce::AudioBuffer<float>& buffer,
                                            juce::MidiBuffer& midi)
{
    const bool editor = editor_open;
    // Handled whole before the split, so every sub-block sees the note value left by the block's
    // last event, wherever that event lies in the block.
    handle_midi (midi);

    if (buffer.getNumChannels() < 2)
        return;

    const int n = buffer.getNumSamples();
    // The counter advances by the block from its unshifted position, so without a host position
    // the internal 120 BPM clock runs on (also once the idle drive has set the follow flag); the
    // offset shift applies on top at every block.
    if (! follow_transport || play_head == nullptr)
        sample_counter = unshifted_time_in_samples + n;

    if (n <= sub_block)
    {
        KALB_processBlock_SUB (block_position, buffer, midi, 0, n, editor, n);
        return;
    }
    // A block of 200 samples runs as three sub-blocks of 64 from 0, 64 and 128, then the remaining
    // 8 from 192.
    const int whole = n / sub_block;
    for (int k = 0; k < whole; ++k)
        KALB_processBlock_SUB (block_position, buffer, midi, k * sub_block, sub_block, editor, n);
    if (n % sub_block != 0)
        KALB_processBlock_SUB (block_position, buffer, midi, n - n % sub_block, n % sub_block, editor, n);
}

void KALBAudioProcessor::KALB_processBlock_SUB (Position* block_position, juce::AudioBuffer<float>& buffer,
                                                juce::MidiBuffer& midi, juce::int64 start, juce::int64 count,
                                                bool editor, juce::int64 total)
{
    if (count <= 0)
        return;
    const int n = (int) juce::jmin<juce::int64> (count, sub_block);

    // A copy, because the offsets below and the zeroing in the stopped case must not reach the
    // position the next sub-block starts from.
    sub_position = *block_position;
    if (start > 0 && start < total)
    {
        sub_position.timeInSamples += start;
        sub_position.timeInSeconds = (double) sub_position.timeInSamples * seconds_per_sample;
        // The block's own ppq plus the offset in beats, so tempo ramps and loops stay continuous.
        sub_position.ppqPosition = block_position->ppqPosition
                                   + (double) start * KALB_safe_tempo (sub_position.bpm) / (60.0 * host_sample_rate);
    }
    if (sub_block_observer != nullptr)
        sub_block_observer (sub_block_observer_context, start, count);

    float* left = buffer.getWritePointer (0, (int) start);
    float* right = buffer.getWritePointer (1, (int) start);

    // The time adds up over sub-blocks: 64 samples at 44100 Hz are 1.45 ms, so about every 69th
    // posts. Subtracting 100 keeps the remainder, so the average spacing stays at 100 ms. The
    // peaks cover the present sub-block only.
    input_meter_ms += n * ms_per_sample;
    if (input_meter_ms > 100.0)
    {
        input_meter_ms -= 100.0;
        if (editor_open)
            ___POST (false, kPostInputMeter, true, 0, 0, 0, 0, peak (left, n), peak (right, n), 0.0f,
                     sub_position.isPlaying ? 0 : 1, follow_transport ? 1 : 0, 0, nullptr, nullptr);
    }

    // The untouched input, kept for the start-up fade at the end; the engine writes its output
    // over left and right.
    std::memcpy (start_left, left, sizeof (float) * (size_t) n);
    std::memcpy (start_right, right, sizeof (float) * (size_t) n);

    // After a stop the chain keeps running as if in use until transport_wet has come down to 0, so
    // the engine's sound fades into the input instead of breaking off.
    if (sub_position.isPlaying || transport_wet != 0.0f)
    {
        std::memcpy (dry_left, left, sizeof (float) * (size_t) n);
        std::memcpy (dry_right, right, sizeof (float) * (size_t) n);
        std::memset (trigger_table, 0, sizeof (trigger_table));
        if (root_chain != nullptr)
        {
            root_chain->read_ahead = root_chain->get_READAHEAD();
            root_chain->process_Stereo (false, &sub_position, left, right, nullptr, nullptr, dry_left, dry_right,
                                        trigger_table, &follow_transport, &sixteenth_offset, midi, (int) start, n,
                                        nullptr, latency_samples, editor, note_value);
        }

        const bool playing = sub_position.isPlaying;
        // Crossfades input and engine output sample by sample: at w = 0.25 the result is 0.75 of
        // the input and 0.25 of the engine. Once w has reached its end the step is skipped.
        if ((playing && transport_wet < 1.0f) || (! playing && transport_wet > 0.0f))
        {
            float w = transport_wet;
            for (int i = 0; i < n; ++i)
            {
                left[i] = (1.0f - w) * dry_left[i] + w * left[i];
                right[i] = (1.0f - w) * dry_right[i] + w * right[i];
                w = playing ? juce::jmin (1.0f, w + transport_wet_up_step) : juce::jmax (0.0f, w - transport_wet_down_step);
            }
            transport_wet = w;
        }
    }
    else
    {
        // Stopped and faded out: the chain is still called, with its time set to zero and without
        // the dry copies.
        sub_position.ppqPosition = 0.0;
        sub_position.timeInSamples = 0;
        sub_position.timeInSeconds = 0.0;
        sub_position.isPlaying = false;
        if (root_chain != nullptr)
            root_chain->process_Stereo (true, &sub_position, left, right, nullptr, nullptr, nullptr, nullptr,
                                        trigger_table, &follow_transport, &sixteenth_offset, midi, (int) start, n,
                                        nullptr, latency_samples, editor, note_value);
    }

    if (preset_fade_out)
    {
        const float g0 = preset_gain;
        float g = g0;
        for (int i = 0; i < n; ++i)
        {
            left[i] *= g;
            right[i] *= g;
            g = juce::jmax (0.0f, g - preset_gain_step);
        }
        preset_gain = g;
        // Tests the gain the sub-block began with, so the buffers are cleared only after a
        // sub-block that was silent throughout, and the cut cannot be heard.
        if (g0 <= 0.0f && preset_clear_pending)
        {
            if (root_chain != nullptr)
                root_chain->Clear_Buffer_After_Load_Preset();
            preset_clear_pending = false;
        }
        // The hold counts from the sub-block in which the gain reaches 0. At 48000 Hz it is about
        // 8160 samples, or 128 sub-blocks of 64. After that the loader is allowed once, and its
        // answer is checked at every sub-block.
        if (g <= 0.0f)
        {
            if (preset_hold > 0)
                preset_hold -= n;
            if (preset_hold <= 0)
            {
                // The silent point: the loader applies the preset it has read (under the engine
                // lock, between two blocks); the chain stays silent until it has.
                if (! preset_waiting_for_loader && preset_loader != nullptr)
                    preset_loader->allow_apply (preset_request);
                preset_waiting_for_loader = true;
                if (preset_loader == nullptr || preset_loader->is_done (preset_request))
                {
                    // Only the flags change here; the rise from zero begins with the next
                    // sub-block.
                    preset_fade_out = false;
                    preset_waiting_for_loader = false;
                    preset_fade_in = true;
                }
            }
        }
    }
    else if (preset_fade_in)
    {
        float g = preset_gain;
        for (int i = 0; i < n; ++i)
        {
            left[i] *= g;
            right[i] *= g;
            g = juce::jmin (1.0f, g + preset_gain_step);
        }
        preset_gain = g;
        if (g >= 1.0f)
            preset_fade_in = false;
    }

    if (startup_fade && startup_level < 1.0f)
    {
        // Two per second, so the fade lasts about half a second of processed samples. The input
        // falls in a straight line while the output rises with the fourth power: halfway, 0.5 of
        // the input and 0.0625 of the output are heard.
        const auto step = (float) (2.0 * seconds_per_sample);
        float s = startup_level;
        for (int i = 0; i < n; ++i)
        {
            const float s4 = s * s * s * s;
            left[i] = (1.0f - s) * start_left[i] + s4 * left[i];
            right[i] = (1.0f - s) * start_right[i] + s4 * right[i];
            s = juce::jmin (1.0f, s + step);
        }
        startup_level = s;
    }

    output_meter_ms += n * ms_per_sample;
    if (output_meter_ms > 100.0)
    {
        output_meter_ms -= 100.0;
        if (editor_open)
            ___POST (false, kPostOutputMeter, true, 0, 0, 0, 0, peak (left, n), peak (right, n), 0.0f, 1, 0,
                     0, nullptr, nullptr);
    }
}

void KALBAudioProcessor::arm_preset_change (const juce::String& path, std::unique_ptr<juce::XmlElement> read_ahead)
{
    // release() gives up ownership of the tree; request_preset_change hands it to the loader or
    // deletes it.
    request_preset_change (path.toRawUTF8(), read_ahead.release());
}

bool KALBAudioProcessor::wait_for_preset_loader (int timeout_ms)
{
    if (preset_loader == nullptr)
        return true;
    // MIDI of a block that passed dry reaches the loader only in the next block that gets the
    // engine: a switch in it is not asked for yet. Waits until a block can get the engine.
    if (busy_midi.size() > 0)
    {
        // Returns false even when the loader finishes in time, because the queued MIDI needs
        // another block first. The count is in sleeps of 1 ms, so the real wait can be longer than
        // timeout_ms.
        for (int waited = 0; preset_loader->is_applying() && waited < timeout_ms; ++waited)
            juce::Thread::sleep (1);
        return false;
    }
    const auto last = preset_loader->get_last_request();
    // A faded change is applied only once its silence has come: nothing to wait for before that.
    const bool mayApplyNow = last != preset_request || preset_waiting_for_loader;
    // Skipped for a faded change whose silence has not come: the answer is then true at once, with
    // the change still pending.
    for (int waited = 0; mayApplyNow && ! preset_loader->is_done (last); ++waited)
    {
        if (waited >= timeout_ms)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

void KALBAudioProcessor::request_preset_change (const char* path, juce::XmlElement* read_ahead)
{
    // Owns read_ahead from here on: it goes to the loader, or is deleted when there is none.
    if (preset_loader != nullptr)
        preset_request = preset_loader->request (path, read_ahead, false);
    else
        delete read_ahead;
    // Reset so that allow_apply is called again with the new request number. preset_gain is left
    // alone: a change asked for during a fade-in goes down from the level reached, without a step.
    preset_waiting_for_loader = false;
    preset_fade_out = true;
    preset_fade_in = false;
    preset_clear_pending = true;
    preset_hold = (int) (sample_rate * 0.17);
    // A state built for an earlier change describes the wrong preset now, so it no longer counts.
    state_of_preset_left_set = false;
}

// Goes through the same steps as a host chunk, but plays idle_position and drops the audio; what
// it is run for is its effect on the engine and the posts to the editor. It takes no lock itself,
// so the caller must hold the engine lock.
void KALBAudioProcessor::run_idle_drive()
{
    const KALB_PAYLOAD_POOL_SCOPE payloadStores;
    // The editor drives the engine when no blocks come: the host's transport is not playing us.
    if (root_chain != nullptr)
        root_chain->HOST_PARAM_update_from_host (false, false);
    COMMAND_RING_Main_POST_Routine_ENGINE (true);

    bool resync = resync_pending;
    if (root_chain != nullptr && root_chain->buffer_clear_request)
    {
        root_chain->buffer_clear_request = false;
        resync = true;
    }
    update_Sync (play_head == nullptr, resync);
    resync_pending = false;
    // Keeps idle_position marked as not playing in the sub-blocks, so transport_wet runs down to 0
    // and the stopped path takes over.
    follow_transport = true;

    run_knob_feed_tick();
    if (shape_editor_open && root_chain != nullptr)
        root_chain->SG_EDITOR_SGC_Global_Update_to_GUI (shape_editor_rack, shape_editor_level, shape_editor_generator,
                                                        false);
    if (root_chain != nullptr)
    {
        root_chain->warm_up_pulses_left = 3;
        root_chain->warm_up_timer = juce::jmin (root_chain->warm_up_timer, 0.017);
    }

    idle_position.resetToDefault();
    // The drive before left its output in this buffer, so it is silenced each time.
    idle_buffer.clear();
    idle_midi.clear();
    KALB_processBlock (&idle_position, idle_buffer, idle_midi);
    if (root_chain != nullptr && host_hears_moved_values())
        root_chain->HOST_PARAM_settle_followed_values (true); // the editor's timer: the message thread
}
