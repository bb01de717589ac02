// The ring and amplitude modulator measured on its output: the mode table (sum and difference
// frequencies, replacement, re-slicing), pitch accuracy, stereo factors, crossfades, portamento,
// hard sync with its hold-off, input-following FM, rate limits and bad input.

#include "ModUnitTestSupport.h"

#include "../engine/SlotProcessTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using namespace mod_unit_test;

// Wet gain law 0.5 x 10^(1.8 w - 1).
double ringWetGain (double w)
{
    return 0.5 * std::pow (10.0, 1.8 * w - 1.0);
}

// Note value for note index n (0..127) and oscillator value for index s.
float ringNoteValue (int n) { return (float) n / 127.0f; }

std::unique_ptr<Didadu_FX_RingMod> ringMake (double rate)
{
    return std::make_unique<Didadu_FX_RingMod> (rate, 64, nullptr);
}

Stereo ringRun (Didadu_FX_RingMod& u, const RingArgs& a, const Stereo& in, int block = 64, const int* words = nullptr)
{
    return render_blocks (in, block, [&] (float* l, float* r, int, int n) { a.run (u, l, r, words, n); });
}
} // namespace

// OFF passes the input through the wet-gain law; R multiplies by the oscillator (energy at the sum
// and difference frequencies only); O and O12 replace the input by the oscillator at half level.
TEST (RingMod, ModeTableShapesTheSpectrum)
{
    const double rate = 44100.0, fin = 1000.0;
    const int note = 57; // 220 Hz
    const double fosc = note_hz (note);
    const Stereo in = ostrel_probe::make_sine ((int) rate / 2, rate, fin, 0.5);
    const double w = ringWetGain (0.5);
    const int from = 4096;
    struct Case { int mode; std::vector<double> present; std::vector<double> absent; double level; };
    const Case cases[] = {
        { 0, { fin }, { fosc, fin + fosc }, 0.5 * w },
        { 1, { fin - fosc, fin + fosc }, { fin, fosc }, 0.25 * w },
        { 2, { fin - fosc / 2, fin + fosc / 2 }, { fin, fosc / 2, fin + fosc }, 0.25 * w },
        { 5, { fosc }, { fin, fosc / 2 }, 0.5 * w },
        { 6, { fosc / 2 }, { fin, fosc }, 0.5 * w },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        auto u = ringMake (rate);
        RingArgs a;
        a.mode = c.mode;
        a.note.set (ringNoteValue (note));
        const Stereo out = ringRun (*u, a, in);
        for (double hz : c.present)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (tone (out.ch[ch], rate, hz, from), c.level, 0.02 * c.level) << hz;
        for (double hz : c.absent)
            EXPECT_LT (tone (out.ch[0], rate, hz, from), 1e-3 * c.level) << hz;
    }
    // OFF is exactly the input times the wet gain once the first call's fade-in is over.
    auto u = ringMake (rate);
    RingArgs a;
    a.mode = 0;
    const Stereo out = ringRun (*u, a, in);
    for (int i = 256; i < 4096; ++i)
        ASSERT_NEAR (out.ch[0][(size_t) i], in.ch[0][(size_t) i] * (float) w, 1e-6) << i;
}

// Dry/Wet mixes the input by the law min(1, 2 - 2x) and the wet signal by min(1, 2x); Volume scales
// the wet signal; a steady Dry/Wet of 0 leaves the input exactly.
TEST (RingMod, DryWetAndVolumeLaws)
{
    const double rate = 44100.0;
    const Stereo in = ostrel_probe::make_sine (8192, rate, 1000.0, 0.5);
    struct Case { float dryWet; float volume; double dry; double wet; };
    for (const Case& c : { Case { 0.25f, 1.0f, 1.0, 0.5 }, Case { 0.75f, 0.5f, 0.5, 0.5 }, Case { 1.0f, 0.25f, 0.0, 0.25 } })
    {
        auto u = ringMake (rate);
        RingArgs a;
        a.mode = 0;
        a.dryWet.set (c.dryWet);
        a.volume.set (c.volume);
        const Stereo out = ringRun (*u, a, in);
        const double expected = c.dry + c.wet * ringWetGain (0.5);
        for (int i = 256; i < 8192; i += 97)
            ASSERT_NEAR (out.ch[1][(size_t) i], in.ch[1][(size_t) i] * expected, 1e-5) << c.dryWet;
    }
    auto u = ringMake (rate);
    RingArgs a;
    a.dryWet.set (0.0f);
    const Stereo out = ringRun (*u, a, in);
    EXPECT_EQ (out.ch[0], in.ch[0]);
    EXPECT_EQ (u->on_off_level, 0.0f);
}

// Mode F holds a slice of two periods of the target frequency after the trigger and loops it when
// the input falls silent; F12 loops a slice twice as long.
TEST (RingMod, SliceModesLoopTheCapturedInput)
{
    // 440 Hz at 44 kHz: a slice of exactly 200 samples (two periods), played at speed 1.
    const double rate = 44000.0;
    const int note = 69;
    for (int mode : { 3, 4 })
    {
        SCOPED_TRACE (mode);
        auto u = ringMake (rate);
        RingArgs a;
        a.mode = mode;
        a.note.set (ringNoteValue (note));
        a.wetGain.set ((float) ((1.0 + std::log10 (2.0)) / 1.8)); // wet gain 1
        Stereo noise = ostrel_probe::make_noise (8192, 0.3, 7);
        TriggerWords trig;
        trig.set (0, 1);
        TriggerWords none;
        // Noise in, a capture at the last noise block, then silence in.
        render_blocks (noise, 64, [&] (float* l, float* r, int start, int n) {
            a.run (*u, l, r, start == 8192 - 64 ? trig.w : none.w, n);
        });
        const Stereo out = ringRun (*u, a, make_silence (8192), 64, none.w);
        const int period = (int) std::floor (rate / (note_hz (note) / (mode == 4 ? 4.0 : 2.0)));
        const auto level = ostrel_probe::measure_level (out.ch[0], 2048);
        EXPECT_GT (level.rms_db, -20.0);
        // The loop repeats every slice length, and not at the other mode's length.
        double same = 0.0, other = 0.0, energy = 0.0;
        const int otherPeriod = mode == 3 ? 2 * period : period / 2;
        for (int i = 2048; i < 6000; ++i)
        {
            const double x = out.ch[0][(size_t) i];
            energy += x * x;
            same += std::pow (x - out.ch[0][(size_t) (i + period)], 2.0);
            if (mode == 4)
                other += std::pow (x - out.ch[0][(size_t) (i + otherPeriod)], 2.0);
        }
        EXPECT_LT (same, 0.01 * energy);
        if (mode == 4)
            EXPECT_GT (other, 0.3 * energy);
    }
}

// Mode O plays the Part's frequency, the linear blend of the note table, within 1 cent at 44.1 and
// 48 kHz from 30 Hz to 5 kHz.
TEST (RingMod, OscillatorPitchWithinOneCent)
{
    struct Case { int note; float finePost; };
    const Case cases[] = { { 23, 0.5f }, { 30, 0.625f }, { 45, 0.5f }, { 57, 0.55f }, { 69, 0.5f }, { 81, 0.6f },
                           { 93, 0.5f }, { 105, 0.5f }, { 111, 0.5f } };
    for (double rate : { 44100.0, 48000.0 })
    {
        // One unit per rate: with no slide the pitch moves at once from case to case.
        auto u = ringMake (rate);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "note " << c.note << " at " << rate);
            RingArgs a;
            a.note.set (ringNoteValue (c.note));
            a.finePost.set (c.finePost);
            const Stereo out = ringRun (*u, a, make_silence ((int) (rate * 0.35)));
            const double t = c.note + 4.0 * (c.finePost - 0.5);
            const int t0 = (int) std::floor (t);
            const double expected = note_hz (t0) * (1.0 - (t - t0)) + note_hz (t0 + 1) * (t - t0);
            EXPECT_NEAR (cents (crossing_frequency (out.ch[0], rate, 2048), expected), 0.0, 1.0);
            EXPECT_NEAR (cents (crossing_frequency (out.ch[1], rate, 2048), expected), 0.0, 1.0);
        }
    }
}

// At 192 kHz the pitch table's linear steps are coarse for low rates: still within 12 cents at
// 30 Hz and within 1 cent from 220 Hz up.
TEST (RingMod, OscillatorPitchAt192kHz)
{
    const double rate = 192000.0;
    struct Case { int note; double bound; };
    for (const Case& c : { Case { 23, 12.0 }, Case { 57, 1.0 }, Case { 93, 1.0 } })
    {
        auto u = ringMake (rate);
        RingArgs a;
        a.note.set (ringNoteValue (c.note));
        const Stereo out = ringRun (*u, a, make_silence ((int) (rate * 0.4)));
        EXPECT_NEAR (cents (crossing_frequency (out.ch[0], rate, 4096), note_hz (c.note)), 0.0, c.bound) << c.note;
    }
}

// L/R detunes the channels by q(1 - S) and q(S); an octave-down mode halves both.
TEST (RingMod, StereoFactorsDetuneTheChannels)
{
    const double rate = 48000.0;
    EXPECT_EQ (Didadu_FX_RingMod::stereo_factor (0.5002), 1.0);
    EXPECT_EQ (Didadu_FX_RingMod::stereo_factor (0.4998), 1.0);
    struct Case { float lr; int mode; };
    for (const Case& c : { Case { 0.75f, 5 }, Case { 0.1f, 5 }, Case { 1.0f, 6 } })
    {
        auto u = ringMake (rate);
        RingArgs a;
        a.mode = c.mode;
        a.note.set (ringNoteValue (69));
        a.leftRight.set (c.lr);
        const Stereo out = ringRun (*u, a, make_silence (24000));
        const double base = 440.0 / (c.mode == 6 ? 2.0 : 1.0);
        const double leftHz = base * Didadu_FX_RingMod::stereo_factor (1.0 - c.lr);
        const double rightHz = base * Didadu_FX_RingMod::stereo_factor (c.lr);
        EXPECT_NEAR (cents (crossing_frequency (out.ch[0], rate, 2048), leftHz), 0.0, 1.0) << c.lr;
        EXPECT_NEAR (cents (crossing_frequency (out.ch[1], rate, 2048), rightHz), 0.0, 1.0) << c.lr;
    }
}

// Moving OSC crossfades the two oscillators over 20 ms: the new one's gain rises by 50 / rate per
// sample, the old one's falls, and both sound in between.
TEST (RingMod, OscillatorChangeCrossfadesOver20ms)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        auto u = ringMake (rate);
        RingArgs a;
        a.note.set (ringNoteValue (57));
        ringRun (*u, a, make_silence (4096));
        EXPECT_EQ (u->osc->gain[0], 1.0f);
        a.osc = 28;
        const int fadeSamples = (int) std::ceil (0.02 * rate);
        int done = 0;
        float buf[2][64] = {};
        while (u->osc->gain[28] < 1.0f && done < 10 * fadeSamples)
        {
            a.run (*u, buf[0], buf[1], nullptr, 16);
            done += 16;
            if (u->osc->gain[28] < 1.0f)
            {
                EXPECT_NEAR (u->osc->gain[28] + u->osc->gain[0], 1.0f, 1e-3f);
                EXPECT_TRUE (u->osc->fading());
            }
        }
        EXPECT_NEAR (done, fadeSamples, 16) << rate;
        EXPECT_EQ (u->osc->gain[0], 0.0f);
        a.run (*u, buf[0], buf[1], nullptr, 16);
        EXPECT_FALSE (u->osc->fading());
    }
}

// A mode change takes two calls: the old mode fades out to 0 over the first, the new one fades in
// over the second; the third plays unfaded.
TEST (RingMod, ModeChangeFadesOutThenIn)
{
    const double rate = 44100.0;
    auto u = ringMake (rate);
    RingArgs a;
    a.mode = 0;
    a.osc = 28; // a square: |oscillator| is 1 but at its edges
    const float x = 0.5f;
    const float w = (float) ringWetGain (0.5);
    Stereo dc = ostrel_probe::make_dc (64 * 8, x);
    ringRun (*u, a, dc);
    a.mode = 5;
    a.note.set (ringNoteValue (69));
    float l[64], r[64];
    std::fill (l, l + 64, x);
    std::fill (r, r + 64, x);
    a.run (*u, l, r, nullptr, 64);
    for (int k = 0; k < 64; ++k)
        ASSERT_NEAR (l[k], x * w * (float) (63 - k) / 64.0f, 1e-6f) << k;
    EXPECT_EQ (u->mode, 0);
    std::fill (l, l + 64, x);
    std::fill (r, r + 64, x);
    a.run (*u, l, r, nullptr, 64);
    EXPECT_EQ (u->mode, 5);
    for (int k = 0; k < 64; ++k)
        ASSERT_LE (std::fabs (l[k]), 0.6f * w * (float) (k + 1) / 64.0f) << k; // the square's overshoot
    // Undoing a change during its fade-out fades the kept mode back in rather than jumping.
    ringRun (*u, a, dc);
    ringRun (*u, a, dc);
    std::fill (l, l + 64, x);
    std::fill (r, r + 64, x);
    a.run (*u, l, r, nullptr, 64);
    EXPECT_GT (std::fabs (l[0]), 0.4f * w);
    a.mode = 0;
    a.run (*u, l, r, nullptr, 64);
    a.mode = 5;
    std::fill (l, l + 64, x);
    std::fill (r, r + 64, x);
    a.run (*u, l, r, nullptr, 64);
    EXPECT_EQ (u->mode, 5);
    EXPECT_LT (std::fabs (l[0]), 0.6f * w / 64.0f);
}

// Portamento: after the target jumps an octave, the rate grows by a factor e every 8 x^4 seconds
// until it reaches the target, never beyond; a slide of 0 is instant; Sl Dw acts downward.
TEST (RingMod, PortamentoGlidesExponentiallyWithoutOvershoot)
{
    const double rate = 44100.0;
    struct Case { float slide; int from, to; };
    for (const Case& c : { Case { 0.5f, 57, 69 }, Case { 0.6f, 81, 69 }, Case { 0.0f, 57, 81 } })
    {
        SCOPED_TRACE (testing::Message() << c.slide << " " << c.from << " -> " << c.to);
        auto u = ringMake (rate);
        RingArgs a;
        a.slideUp = c.to > c.from ? c.slide : 0.0f;
        a.slideDown = c.to < c.from ? c.slide : 0.0f;
        a.note.set (ringNoteValue (c.from));
        ringRun (*u, a, make_silence (640));
        a.note.set (ringNoteValue (c.to));
        const double target = 1024.0 * note_hz (c.to) / rate;
        const double tau = 8.0 * std::pow ((double) c.slide, 4.0);
        const double expectedSeconds = tau * std::fabs (std::log (note_hz (c.to) / note_hz (c.from)));
        int blocks = 0;
        float l[64] = {}, r[64] = {};
        while (u->glide_rate != target && blocks < 100000)
        {
            a.run (*u, l, r, nullptr, 64);
            ++blocks;
            if (c.to > c.from)
                ASSERT_LE (u->glide_rate, target);
            else
                ASSERT_GE (u->glide_rate, target);
        }
        EXPECT_NEAR (blocks * 64.0 / rate, expectedSeconds, 64.0 / rate + 0.01 * expectedSeconds + 1e-9);
        // Then it stays and sounds at the target.
        const Stereo out = ringRun (*u, a, make_silence (8192));
        EXPECT_EQ (u->glide_rate, target);
        EXPECT_NEAR (cents (crossing_frequency (out.ch[0], rate, 512), note_hz (c.to)), 0.0, 1.0);
    }
}

namespace
{
// A mode O slot with OSYNC on at `rate`, fed a sine of `hz`; returns the output and the count of
// restarts of the selected oscillator (both channels).
// The parameters the unit reads at their defaults, Dry/Wet 1 and On.
void ringSlotDefaults (slot_test::PreparedSlot& slot)
{
    const std::pair<int, float> defaults[] = { { 0, 0.1f }, { 1, 0.5f }, { 2, 0.0f }, { 3, 0.0f }, { 4, 0.5f },
        { 5, 0.0f }, { 6, 1.0f }, { 7, 1.0f }, { 8, 0.0f }, { 9, 0.0f }, { 10, 1.0f }, { 11, 0.5f }, { 12, 0.5f },
        { 13, 0.5f }, { 15, 0.5f }, { 18, 0.0f }, { 19, 0.0f }, { 22, 0.0f }, { 23, 0.0f }, { 25, 0.0f } };
    for (const auto& d : defaults)
        slot.set (d.first, d.second);
}

std::pair<Stereo, int64_t> ringSyncRun (double rate, double hz, int samples, float phase = 0.0f)
{
    // Half a sample of phase, so that every rising crossing falls between two samples.
    Stereo in = make_silence (samples);
    for (int k = 0; k < samples; ++k)
        in.ch[0][(size_t) k] = in.ch[1][(size_t) k] = (float) (0.5 * std::sin (2.0 * M_PI * hz * (k + 0.5) / rate));
    slot_test::PreparedSlot slot (7, rate);
    slot.fx->set_unit_call_hook (nullptr, nullptr);
    ringSlotDefaults (slot);
    slot.set (0, ringNoteValue (64)); // 329.6 Hz: no multiple of the input
    slot.set (3, 1.0f);
    slot.set (5, 5.0f / 6.0f);
    slot.set (6, 1.0f);
    slot.set (7, 1.0f);
    slot.set (25, phase);
    Stereo out = render_blocks (in, 64, [&] (float* l, float* r, int, int n) { slot.process (l, r, n); });
    return { out, slot.fx->unit_RingMod->osc->sync_count };
}
} // namespace

// Hard sync restarts the oscillator at every rising input crossing, unless it comes within twice the
// crossfade length (16 x rate / 44100) after a restart: at 44.1, 192 and 384 kHz, a crossing
// spacing just below the hold-off syncs every second crossing, just above it every crossing.
TEST (RingMod, SyncRestartsAtRisingCrossingsWithHoldOff)
{
    for (double rate : { 44100.0, 192000.0, 384000.0 })
    {
        const int length = (int) (16.0 * rate / 44100.0);
        const int holdOff = 2 * length;
        for (double spacing : { 0.9, 1.2 })
        {
            SCOPED_TRACE (testing::Message() << rate << " spacing " << spacing);
            const double hz = rate / (spacing * holdOff);
            const int samples = (int) (0.1 * rate);
            const auto [out, count] = ringSyncRun (rate, hz, samples);
            const double crossings = hz * samples / rate;
            const double expected = 2.0 * (spacing < 1.0 ? crossings / 2.0 : crossings);
            EXPECT_NEAR ((double) count, expected, 6.0);
            const auto level = ostrel_probe::measure_level (out.ch[0]);
            EXPECT_EQ (level.non_finite, 0);
        }
        slot_test::PreparedSlot slot (7, rate);
        EXPECT_EQ (slot.fx->unit_RingMod->osc->sync_length, length);
        EXPECT_EQ (slot.fx->unit_RingMod->osc->chain (38, 1).sync.buffer.size(), (size_t) length);
    }
}

// With a 100 Hz input the synced oscillator repeats once per input cycle, whatever its own pitch.
TEST (RingMod, SyncedOscillatorFollowsTheInputPeriod)
{
    const double rate = 44100.0;
    const auto [out, count] = ringSyncRun (rate, 100.0, 22050, 0.25f);
    EXPECT_NEAR ((double) count, 2.0 * 50.0, 2.0);
    double diff = 0.0, energy = 0.0;
    for (int i = 4410; i < 22050 - 441; ++i)
    {
        const double x = out.ch[0][(size_t) i];
        energy += x * x;
        diff += std::pow (x - out.ch[0][(size_t) (i + 441)], 2.0);
    }
    EXPECT_LT (diff, 1e-4 * energy);
    EXPECT_GT (energy, 100.0);
}

// IFM moves the pitch by clamp(128 (v - 0.5), -64, 64) x (|L| + |R|) semitones of the first
// sample of each 8-sample piece.
TEST (RingMod, FrequencyModulationFollowsTheInputLevel)
{
    const double rate = 44100.0;
    struct Case { float ifm; double level; };
    for (const Case& c : { Case { 0.75f, 0.25 }, Case { 0.25f, 0.1 }, Case { 0.6f, 0.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.ifm << " level " << c.level);
        slot_test::PreparedSlot slot (7, rate);
        slot.fx->set_unit_call_hook (nullptr, nullptr);
        ringSlotDefaults (slot);
        slot.set (0, ringNoteValue (57));
        slot.set (5, 5.0f / 6.0f);
        slot.set (6, 1.0f);
        slot.set (15, c.ifm);
        // DC input: the oscillator replaces it.
        Stereo in = ostrel_probe::make_dc (22050, c.level);
        Stereo out = render_blocks (in, 64, [&] (float* l, float* r, int, int n) { slot.process (l, r, n); });
        const double t = 57.0 + std::clamp (128.0 * (c.ifm - 0.5), -64.0, 64.0) * 2.0 * c.level;
        const int t0 = (int) std::floor (t);
        const double expected = note_hz (t0) * (1.0 - (t - t0)) + note_hz (t0 + 1) * (t - t0);
        EXPECT_NEAR (cents (crossing_frequency (out.ch[0], rate, 4096), expected), 0.0, 1.0);
    }
}

// The oscillator rate stays in 0.01 .. 511 table samples per sample: at 8 kHz note 127 hits the top
// limit exactly.
TEST (RingMod, RateLimits)
{
    auto u = ringMake (8000.0);
    RingArgs a;
    a.note.set (1.0f);
    a.pitch.set (1.0f);
    ringRun (*u, a, make_silence (256));
    EXPECT_EQ (u->glide_rate, 511.0);
    auto low = ringMake (384000.0);
    a.note.set (0.0f);
    a.pitch.set (0.0f);
    a.mode = 6;
    ringRun (*low, a, make_silence (256));
    EXPECT_NEAR (low->glide_rate, 1024.0 * note_hz (0) / 384000.0, 1e-12);
    EXPECT_GE (low->glide_rate, 0.01);
}

// Rates from 2 to 384 kHz, blocks of 1 to 64, input of +-1e5 and parameters at their extremes or
// not a number: the output stays finite and the rate within its limits in every mode.
TEST (RingMod, BadInputStaysFinite)
{
    const float nan = std::nanf ("");
    for (double rate : { 2000.0, 44100.0, 384000.0 })
    {
        // One unit per rate through every mode and extreme in turn (so also through their fades).
        auto u = ringMake (rate);
        for (int mode = 0; mode <= 6; ++mode)
            for (float extreme : { 0.0f, 1.0f, nan })
            {
                SCOPED_TRACE (testing::Message() << rate << " mode " << mode << " x " << extreme);
                RingArgs a;
                a.mode = mode;
                a.osc = 38;
                a.oscSync = true;
                for (Values* v : { &a.note, &a.pitch, &a.leftRight, &a.finePost, &a.pitchPost, &a.wetGain, &a.ifm })
                    v->set (extreme);
                a.slideUp = a.slideDown = a.phase = a.flux = extreme;
                Stereo in = ostrel_probe::make_sine (400, rate, 300.0, 1.0e5);
                TriggerWords trig;
                trig.set (3, 1);
                int block = 1;
                const Stereo out = render_blocks (in, 64, [&] (float* l, float* r, int, int n) {
                    for (int s = 0; s < n;)
                    {
                        const int m = std::min (block, n - s);
                        a.run (*u, l + s, r + s, trig.w, m);
                        s += m;
                        block = block % 64 + 7;
                    }
                });
                EXPECT_EQ (ostrel_probe::measure_level (out.ch[0]).non_finite, 0);
                EXPECT_EQ (ostrel_probe::measure_level (out.ch[1]).non_finite, 0);
                if (u->glide_rate > 0.0)
                {
                    EXPECT_GE (u->glide_rate, 0.01);
                    EXPECT_LE (u->glide_rate, 511.0);
                }
            }
    }
}

// Switching off fades to the input over 200 samples, then the unit leaves the audio alone.
TEST (RingMod, OnOffFadesOverTwoHundredSamples)
{
    auto u = ringMake (44100.0);
    RingArgs a;
    a.note.set (ringNoteValue (69));
    ringRun (*u, a, make_silence (1024));
    EXPECT_EQ (u->on_off_level, 1.0f);
    a.on = false;
    const Stereo in = ostrel_probe::make_sine (512, 44100.0, 1000.0, 0.5);
    const Stereo out = ringRun (*u, a, in, 50);
    EXPECT_EQ (u->on_off_level, 0.0f);
    for (int i = 210; i < 512; ++i)
        ASSERT_EQ (out.ch[0][(size_t) i], in.ch[0][(size_t) i]) << i;
    EXPECT_NE (out.ch[0][100], in.ch[0][100]);
}
