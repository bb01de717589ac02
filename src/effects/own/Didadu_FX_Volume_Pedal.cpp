#include "effects/own/Didadu_FX_Volume_Pedal.h"

#include "effects/UnitAllocation.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Index within 0..length-1 for any integer (C++ % keeps the sign of the dividend).
inline int wrap_index (int64_t i, int length)
{
    const int64_t m = i % length;
    return (int) (m < 0 ? m + length : m);
}

constexpr float kSqrt2 = 1.4142135f;
constexpr float kHalfPi = 1.5707964f;
} // namespace

// ---------------------------------------------------------------------------------- short delay

void Volume_Short_Delay::set_Samplerate (double sampleRate)
{
    rate = sampleRate;
    const size_t size = (size_t) unit_sample_count (sampleRate * longest) + 5;
    line_left.assign (size, 0.0f);
    line_right.assign (size, 0.0f);
    write_position = 0;
    current = target = (float) (unit_sample_count (std::ceil (sampleRate * time)) + 3);
}

void Volume_Short_Delay::set_time (float seconds)
{
    float t = seconds;
    if (t > longest)
        t = longest;
    if (t < 0.0f)
        t = 0.0f;
    time = t;
    target = (float) (unit_sample_count (std::ceil (rate * (double) t)) + 3);
}

void Volume_Short_Delay::process (float& left, float& right)
{
    if (current == 3.0f && target == 3.0f)
        return;
    if (target != current)
    {
        const float distance = std::fabs (target - current);
        current += target > current ? 0.1f : -0.1f;
        if (distance <= 0.9f)
            current = target;
    }
    const int length = (int) line_left.size();
    const int k = (int) current;
    const float f = current - (float) k;
    const int ia = wrap_index ((int64_t) write_position - k, length);
    const int ib = wrap_index ((int64_t) write_position - k - 1, length);
    float outLeft = line_left[(size_t) ia];
    float outRight = line_right[(size_t) ia];
    if (f != 0.0f)
    {
        // Between the sample k back and the one k + 1 back, so the delay is exactly `current`.
        outLeft = (1.0f - f) * outLeft + f * line_left[(size_t) ib];
        outRight = (1.0f - f) * outRight + f * line_right[(size_t) ib];
    }
    line_left[(size_t) write_position] = left;
    line_right[(size_t) write_position] = right;
    left = outLeft;
    right = outRight;
    write_position = wrap_index ((int64_t) write_position + 1, length);
}

// ------------------------------------------------------------------------------------------ unit

Didadu_FX_Volume_Pedal::Didadu_FX_Volume_Pedal (double sampleRate, Volume_Capture_Options options)
    : sample_rate (sampleRate), period (1.0 / sampleRate),
      capture_worker (std::make_unique<Volume_Capture_Worker> (std::move (options)))
{
    short_delay.set_Samplerate (sampleRate);
}

Didadu_FX_Volume_Pedal::~Didadu_FX_Volume_Pedal()
{
    // The worker finishes an export it is writing on its own thread; the buffers it writes are
    // its own by then.
    capture_worker.reset();
    free_capture();
}

void Didadu_FX_Volume_Pedal::free_capture()
{
    unit_free (capture_left);
    unit_free (capture_right);
    capture_left = capture_right = nullptr;
}

void Didadu_FX_Volume_Pedal::pan_gains (int law, float x, float& left, float& right)
{
    switch (law)
    {
        case 1:
            left = kSqrt2 * std::sqrt (std::clamp (1.0f - x, 0.0f, 1.0f));
            right = kSqrt2 * std::sqrt (std::clamp (x, 0.0f, 1.0f));
            break;
        case 2:
            left = kSqrt2 * std::cos (x * kHalfPi);
            right = kSqrt2 * std::sin (x * kHalfPi);
            break;
        case 3:
            left = std::clamp (2.0f - 2.0f * x, 0.0f, 1.0f);
            right = std::clamp (2.0f * x, 0.0f, 1.0f);
            break;
        default:
            left = x >= 0.5f ? 2.0f - 2.0f * x : 1.5f - x;
            right = x <= 0.5f ? 2.0f * x : x + 0.5f;
            break;
    }
}

bool Didadu_FX_Volume_Pedal::start_capture (const juce::AudioPlayHead::CurrentPositionInfo* position)
{
    // The buffers of a capture that waits for its export (now cancelled) go back to the worker
    // to be freed: the audio thread neither allocates nor frees them.
    Volume_Capture_Store held { capture_left, capture_right, capture_buffer_length, sample_rate };
    if (! held.empty() && ! capture_worker->can_give_back())
        return false;
    Volume_Capture_Store store;
    if (! capture_worker->take_store (sample_rate, store))
        return false;
    capture_worker->give_back (held); // the slot is free: only this thread fills it
    recorded_length = 0;
    bar = 0.0;
    capture_left = store.left;
    capture_right = store.right;
    capture_buffer_length = store.capacity;
    recording = true;
    export_pending = false;

    if (position == nullptr)
        return true;
    const int numerator = std::clamp (position->timeSigNumerator, 1, 64);
    const double tempo = position->bpm;
    const double seconds = position->timeInSeconds;
    if (! (tempo > 0.0) || ! std::isfinite (tempo) || ! std::isfinite (seconds))
        return true; // no usable bar: the capture starts at offset 0 of bar 0
    const double barSeconds = 1.0 / (tempo / 60.0 / numerator);
    const double p = (seconds + (double) 1e-5f) / barSeconds;
    const double b = std::floor (p);
    const double offset = (p - b) * barSeconds * sample_rate;
    if (! std::isfinite (b) || ! std::isfinite (offset))
        return true;
    bar = b;
    recorded_length = std::min (unit_sample_count (offset), capture_buffer_length - 1);
    return true;
}

void Didadu_FX_Volume_Pedal::write_capture (const float* left, const float* right, const float* dryWet,
                                            int dryWetVaries, int n)
{
    const int64_t q = recorded_length % capture_buffer_length;
    for (int i = 0; i < n; ++i)
    {
        const float d = dryWet[dryWetVaries != 0 ? i : 0];
        capture_left[q + i] = left[i] * d;
        capture_right[q + i] = right[i] * d;
    }
    recorded_length += std::min<int64_t> (capture_buffer_length - recorded_length, n);
    recorded_length = std::min (recorded_length, capture_buffer_length);
}

void Didadu_FX_Volume_Pedal::start_export()
{
    if (recorded_length >= capture_buffer_length - 1)
        recorded_length = capture_buffer_length - 1;
    if (capture_worker->exporting())
        return; // an earlier file is still being written: try again next block

    // The worker finds the export folder and builds the name from the clock and the bar, so the
    // audio thread touches no file and builds no text.
    Volume_Capture_Export job;
    job.store = { capture_left, capture_right, capture_buffer_length, sample_rate };
    job.length = recorded_length;
    job.clock = juce::Time::currentTimeMillis() % 1000000;
    job.bar = (int) (bar + 1.0);
    job.rate = (int) sample_rate;
    if (! capture_worker->post_export (job))
        return;
    recording = false;
    export_pending = false;
    bar = 0.0;
    capture_left = capture_right = nullptr;
    capture_buffer_length = 0;
    recorded_length = 0;
}

void Didadu_FX_Volume_Pedal::filter (float* left, float* right, const int*,
                                     const juce::AudioPlayHead::CurrentPositionInfo* position, const float* level,
                                     int levelVaries, const float* pan, int panVaries, const float* dryWet,
                                     int dryWetVaries, bool wetRec, bool exportOn, bool mainDryWet, float* dryLeft,
                                     float* dryRight, bool polarityInvert, float shift, bool readAhead, int panLaw,
                                     const float* fine, int fineVaries, int fineRange, bool fineOn, bool hasDelay,
                                     bool on, int n)
{
    main_dry_wet = mainDryWet;
    read_ahead = readAhead;
    active = false;
    if (n <= 0)
        return;
    n = std::min (n, kBlock); // the slot passes one sub-block

    // Fine level: gains into the unit's own buffer, never into the evaluator's.
    const float* gain = level;
    int gainVaries = levelVaries;
    if (fineOn)
    {
        const float range = (float) fineRange;
        const int count = fineVaries != 0 ? n : 1;
        for (int i = 0; i < count; ++i)
            fine_gain[i] = std::pow (10.0f, ((fine[i] - 0.5f) * range) / 20.0f);
        gain = fine_gain;
        gainVaries = fineVaries != 0 ? 1 : 0;
    }

    polarity_inverted = polarityInvert;
    shift_value = shift;
    if (hasDelay)
        short_delay.set_time (0.1f * shift);

    // "WET REC" arms the capture: the worker keeps buffers for the current rate ready meanwhile.
    capture_worker->keep_ready (sample_rate, wetRec);
    if (wetRec && ! recording && export_pending && recorded_length > 100)
        start_export();

    if (on && on_off_level == 0.0f)
        on_off_level = 0.005f;
    if (! on && on_off_level == 0.0f)
        return;
    active = true;

    const bool dryFromChain = mainDryWet && dryLeft != nullptr && dryRight != nullptr;
    // The shortcuts also wait for a polarity sweep back to +1 to finish: skipping it would click
    // and leave the gain inverted for the next processed block.
    if (! wetRec && ! polarityInvert && ! hasDelay && on && on_off_level >= 1.0f && gainVaries == 0
        && panVaries == 0 && dryWetVaries == 0 && polarity_gain == 1.0f)
    {
        const float g = gain[0], d = dryWet[0], p = pan[0];
        bool done = true;
        if (g >= 0.99999f && d >= 0.99999f && p == 0.5f)
        {
        }
        else if (g <= 1e-7f && d >= 0.99999f)
        {
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
        }
        else if (d <= 1e-7f)
        {
            if (dryFromChain)
            {
                std::copy (dryLeft, dryLeft + n, left);
                std::copy (dryRight, dryRight + n, right);
            }
        }
        else
        {
            done = false;
        }
        if (done && ! fineOn)
            return;
    }

    // Dry signal and the copy for the on/off fade.
    std::copy (dryFromChain ? dryLeft : left, (dryFromChain ? dryLeft : left) + n, dry_left);
    std::copy (dryFromChain ? dryRight : right, (dryFromChain ? dryRight : right) + n, dry_right);
    const bool fading = on_off_level < 1.0f || ! on;
    if (fading)
    {
        std::copy (left, left + n, fade_copy[0]);
        std::copy (right, right + n, fade_copy[1]);
    }

    // Capture: start, write, stop.
    // A capture starts once the worker has its buffers ready (at once when "WET REC" was on
    // before "Export"; a few milliseconds later when both come on together).
    if (wetRec && exportOn && ! recording && ! capture_worker->exporting())
        start_capture (position);
    if (wetRec && recording && recorded_length < capture_buffer_length)
        write_capture (left, right, dryWet, dryWetVaries, n);
    if (recording && ! exportOn)
    {
        recording = false;
        export_pending = true;
    }

    // Pan and level.
    float panLeft = 1.0f, panRight = 1.0f;
    pan_gains (panLaw, pan[0], panLeft, panRight);
    for (int i = 0; i < n; ++i)
    {
        if (panVaries != 0)
            pan_gains (panLaw, pan[i], panLeft, panRight);
        const float g = gain[gainVaries != 0 ? i : 0];
        left[i] *= panLeft * g;
        right[i] *= panRight * g;
    }

    if (hasDelay)
        for (int i = 0; i < n; ++i)
            short_delay.process (left[i], right[i]);

    // Polarity: sweeps 0.005 per sample between +1 and -1.
    if (polarity_inverted)
    {
        if (polarity_gain != -1.0f)
        {
            for (int i = 0; i < n; ++i)
            {
                left[i] *= polarity_gain;
                right[i] *= polarity_gain;
                polarity_gain = std::max (-1.0f, polarity_gain - 0.005f);
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                left[i] = -left[i];
                right[i] = -right[i];
            }
        }
    }
    else if (polarity_gain != 1.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            left[i] *= polarity_gain;
            right[i] *= polarity_gain;
            polarity_gain = std::min (1.0f, polarity_gain + 0.005f);
        }
    }

    if (dryWetVaries != 0 || dryWet[0] != 1.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            const float d = dryWet[dryWetVaries != 0 ? i : 0];
            const float dryGain = std::min (1.0f, 2.0f - 2.0f * d);
            const float wetGain = std::min (1.0f, 2.0f * d);
            left[i] = dry_left[i] * dryGain + left[i] * wetGain;
            right[i] = dry_right[i] * dryGain + right[i] * wetGain;
        }
    }

    if (fading)
    {
        for (int i = 0; i < n; ++i)
        {
            const float v = on_off_level;
            left[i] = (1.0f - v) * fade_copy[0][i] + v * left[i];
            right[i] = (1.0f - v) * fade_copy[1][i] + v * right[i];
            on_off_level = on ? std::min (1.0f, on_off_level + 0.005f) : std::max (0.0f, on_off_level - 0.005f);
        }
    }
}
