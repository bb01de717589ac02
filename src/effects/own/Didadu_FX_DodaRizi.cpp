// The "DodaRizi" reverb: colour filter, send, four long all-passes and an eight-tap line per
// channel.

#include "effects/own/Didadu_FX_Reverbs.h"

#include "effects/own/FX_DryWetFade.h"

#include <cmath>
#include <cstring>

namespace
{
// Both masks wrap an index with a bitwise and, which works only while kAllPassSize and kTapSize
// are powers of two; a negative index such as -1 then lands on the last slot.
constexpr int kDodaAllPassMask = Didadu_FX_Reverb::kAllPassSize - 1;
constexpr int kDodaTapMask = Didadu_FX_Reverb::kTapSize - 1;
constexpr size_t kDodaChannelStore =
    (size_t) Didadu_FX_Reverb::kAllPassCount * Didadu_FX_Reverb::kAllPassSize + Didadu_FX_Reverb::kTapSize;

// Construction lengths of the four all-passes of both channels, in samples.
constexpr int kDodaInitialLengths[Didadu_FX_Reverb::kAllPassCount] = { 1912, 3559, 4909, 7474 };

// Adds and takes away 1e-18: a recursive state far below audibility becomes exactly 0.
inline double doda_flush (double x)
{
    // For x = 1e-40 the sum is exactly 1e-18 and the result 0, while 0.5 comes back unchanged.
    // This keeps decaying feedback out of the denormal range, where arithmetic can be slow.
    // Compiler options that reassociate floating-point sums would fold it away.
    return (x + 1.0e-18) - 1.0e-18;
}

// A length in samples from a non-negative product, kept inside `limit`.
inline int doda_length (double samples, int limit)
{
    // The negated test also sends NaN to 0. The limit applies before the cast, because converting
    // a double beyond the range of int is undefined.
    if (! (samples > 0.0))
        return 0;
    return (int) std::min (samples, (double) limit);
}
} // namespace

const double Didadu_FX_Reverb::kAllPassBase[kAllPassCount] = { 19.0, 80.0, 130.0, 225.0 };
const double Didadu_FX_Reverb::kTapBase[kTapCount] = { 0.0253, 0.029, 0.0322, 0.038, 0.043, 0.05, 0.053, 0.07 };

// One zeroed allocation holds both channels, each as its all-pass buffers followed by its tap
// line; the channel pointers are views into it and own nothing. The six floats are ignored: both
// spreads start at 0.5.
Didadu_FX_Reverb::Didadu_FX_Reverb (double sampleRate, float, float, float, float, float, float)
    : store (new double[2 * kDodaChannelStore]())
{
    for (int ch = 0; ch < 2; ++ch)
    {
        Channel& c = channels[ch];
        double* next = store.get() + (size_t) ch * kDodaChannelStore;
        for (int k = 0; k < kAllPassCount; ++k)
        {
            c.allpasses[k].buffer = next;
            c.allpasses[k].length = kDodaInitialLengths[k];
            next += kAllPassSize;
        }
        c.taps_line = next;
        set_offsets (c, 0.5f, 0.5f);
    }
    // Comes after set_offsets, because the tap lengths are computed from tap_offset.
    set_Samplerate (sampleRate);
}

void Didadu_FX_Reverb::set_offsets (Channel& c, float r1, float r2)
{
    c.spread_1 = r1;
    c.spread_2 = r2;
    double whole = 0.0;
    const double u = std::modf (std::fabs (125.22545 * (double) r1), &whole);
    const double w = 100.0 * (double) r2;
    for (auto& o : c.allpass_offset)
        o = (float) (3.0 * u + w);
    for (auto& o : c.tap_offset)
        o = (float) (0.02 * u + w);
}

void Didadu_FX_Reverb::set_Samplerate (double sampleRate)
{
    sample_rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    // At 44100 Hz with both spreads at 0.5 the first tap is (50.0123 + 0.0253) x 441 = 22066.6,
    // rounded up to 22067 samples, about half a second.
    for (auto& c : channels)
        for (int k = 0; k < kTapCount; ++k)
            c.tap_length[k] = doda_length (std::ceil (((double) c.tap_offset[k] + kTapBase[k]) * sample_rate * 0.01),
                                           1 << 30);
}

void Didadu_FX_Reverb::set_new_size (float x)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        Channel& c = channels[ch];
        // The two constants make the channels differ slightly: at x = 8.5 and spreads of 0.5 the
        // last all-pass comes to 10130 samples on the left and 10131 on the right, before the
        // limit.
        const double a = (double) x + (ch == 0 ? 0.01 : 0.011);
        for (int k = 0; k < kAllPassCount; ++k)
            c.allpasses[k].length =
                doda_length (((double) c.allpass_offset[k] + kAllPassBase[k]) * a * 4.3, kAllPassSize - 2);
    }
    Clear_Buffers();
}

// tap_position keeps its value, which makes no difference while the whole line is 0. The delays
// that were sounding are lost, so a resize cuts the reverb tail.
void Didadu_FX_Reverb::Clear_Buffers()
{
    ++clear_count;
    std::memset (store.get(), 0, 2 * kDodaChannelStore * sizeof (double));
    for (auto& c : channels)
        for (auto& a : c.allpasses)
        {
            a.position = 0;
            a.last_output = 0.0;
        }
}

void Didadu_FX_Reverb::run_channel (Channel& c, float* samples, const float* send, int sendVaries, float firstSend,
                                    int n)
{
    const bool coloured = colour.low_mix != 0.0f || colour.high_mix != 0.0f;
    double* const line = c.taps_line;
    for (int i = 0; i < n; ++i)
    {
        float x = samples[i];
        if (coloured)
            x = colour.step (c.colour_state, x, band_limit);
        const float gain = sendVaries != 0 ? fx_dry_wet::unit_range (send[i], 1.0f) : firstSend;
        double a = (double) x * (double) gain;
        // Feedback reads length + 1 samples back, the output length samples back. With length 3,
        // gain g and cleared buffers, a lone 1 gives -g at once, 1 three samples later and -g x g
        // after four. b[p] is written before the output read, so a length of 0 reads the new w.
        for (auto& ap : c.allpasses)
        {
            double* const b = ap.buffer;
            const int p = ap.position;
            const double w = doda_flush (a + kAllPassGain * b[(p - ap.length - 1) & kDodaAllPassMask]);
            b[p] = w;
            const double out = doda_flush (b[(p - ap.length) & kDodaAllPassMask] - kAllPassGain * w);
            ap.last_output = out;
            ap.position = (p + 1) & kDodaAllPassMask;
            a = out;
        }
        // tap_position is only read here: both channels must write at the same place, so filter()
        // advances it after the second one. Unsigned arithmetic keeps the subtraction of a tap
        // length well defined when it wraps.
        const unsigned write = (unsigned) (tap_position + i);
        line[write & kDodaTapMask] = a;
        double sum = 0.0;
        for (int k = 0; k < kTapCount; ++k)
            sum += line[(write - (unsigned) c.tap_length[k]) & kDodaTapMask];
        samples[i] = (float) (kTapGain * sum);
    }
}

void Didadu_FX_Reverb::filter (float* left, float* right, const float* send, int sendVaries, const float* dryWet,
                               int dryWetVaries, float colourValue, float size, float leftSpread1, float leftSpread2,
                               float rightSpread1, float rightSpread2, bool on, int n)
{
    using fx_dry_wet::unit_range;
    if (n < 1 || n > 64)
        return;
    // While the unit is off at level 0 nothing runs and nothing is cleared, so the stored tail
    // resumes when it is switched on. The first step lifts the level off 0 to start the fade.
    if (on_off_level == 0.0f)
    {
        if (! on)
            return;
        on_off_level = fx_dry_wet::kOnOffStep;
    }
    std::copy (left, left + n, dry_copy[0]);
    std::copy (right, right + n, dry_copy[1]);
    const bool fading = on_off_level < 1.0f || ! on;
    if (fading)
    {
        std::copy (left, left + n, fade_copy[0]);
        std::copy (right, right + n, fade_copy[1]);
    }

    const float c = unit_range (colourValue, 0.5f);
    if (! colour_applied || c != colour.colour)
    {
        colour = Reverb_Colour_Rule::at (c, sample_rate);
        colour_applied = true;
    }

    // A new size and new offsets in the same block give one resize: the lengths and the cleared
    // buffers are those of the two resizes in turn.
    bool resize = false;
    const float x = 17.0f * unit_range (size, 0.5f);
    if (x != last_size)
    {
        last_size = x;
        resize = true;
    }
    const float spreads[2][2] = { { leftSpread1, leftSpread2 }, { rightSpread1, rightSpread2 } };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float r1 = unit_range (spreads[ch][0], 0.5f);
        const float r2 = unit_range (spreads[ch][1], 0.5f);
        if (r1 != channels[ch].spread_1 || r2 != channels[ch].spread_2)
        {
            set_offsets (channels[ch], r1, r2);
            resize = true;
        }
    }
    if (resize)
        set_new_size (last_size);

    const float firstSend = unit_range (send[0], 1.0f);
    run_channel (channels[0], left, send, sendVaries, firstSend, n);
    run_channel (channels[1], right, send, sendVaries, firstSend, n);
    // Moves on once for both channels, by the n samples each has written.
    tap_position = (tap_position + n) & kDodaTapMask;

    const float firstMix = unit_range (dryWet[0], 1.0f);
    if (dryWetVaries != 0 || firstMix != 1.0f)
        fx_dry_wet::mix_dry_wet (left, right, dry_copy[0], dry_copy[1], dryWet, dryWetVaries, firstMix, 1.0f, n);
    // Runs last, so that the fade covers the mixed result; the returned level decides whether the
    // next block is skipped.
    if (fading)
        on_off_level = fx_dry_wet::fade_on_off (left, right, fade_copy[0], fade_copy[1], on_off_level, on, n);
}
