// Ostrel 2 measured on its output: the MOD quantisation through a real slot, pitch and the slot's
// frequency factor, stereo factors without a dead zone, noise (repeatable per unit, on the slice
// input and on the oscillator mix), the trigger grids of its slice engine, sync buffers at high
// rates and bad input.

#include "ModUnitTestSupport.h"

#include "../engine/SlotProcessTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using namespace mod_unit_test;

float ostrelNoteValue (int n) { return (float) n / 127.0f; }

std::unique_ptr<Didadu_FX_Ostrel2> ostrelMake (double rate)
{
    return std::make_unique<Didadu_FX_Ostrel2> (rate, 64, nullptr);
}

Stereo ostrelRun (Didadu_FX_Ostrel2& u, const OstrelArgs& a, const Stereo& in, const int* words = nullptr)
{
    return render_blocks (in, 64, [&] (float* l, float* r, int, int n) { a.run (u, l, r, words, n); });
}
} // namespace

// MOD at 0.15 rings (mode 1, although its label reads the first name of its list); MOD at 0 with
// the stored mode 0 switches the unit off with its fade, so the input passes.
TEST (Ostrel2, ModQuantisationThroughTheSlot)
{
    const double rate = 44100.0;
    slot_test::PreparedSlot slot (15, rate);
    slot.fx->set_unit_call_hook (nullptr, nullptr);
    const std::pair<int, float> defaults[] = { { 2, 0.0f }, { 3, 0.0f }, { 4, 0.0f }, { 5, 1.0f }, { 6, 0.0f },
        { 7, 0.0f }, { 8, 0.0f }, { 11, 0.5f }, { 12, 0.5f } };
    for (const auto& d : defaults)
        slot.set (d.first, d.second);
    slot.set (0, 0.15f);
    slot.set (1, ostrelNoteValue (57));
    slot.set (15, 1.0f);
    slot.set (16, 1.0f);
    Stereo in = ostrel_probe::make_sine (22050, rate, 1000.0, 0.5);
    Stereo out = render_blocks (in, 64, [&] (float* l, float* r, int, int n) { slot.process (l, r, n); });
    EXPECT_EQ (slot.fx->unit_Ostrel2->mode, 1);
    EXPECT_NEAR (tone (out.ch[0], rate, 1000.0 - 220.0, 4096), 0.25, 0.01);
    EXPECT_NEAR (tone (out.ch[0], rate, 1000.0 + 220.0, 4096), 0.25, 0.01);
    EXPECT_LT (tone (out.ch[0], rate, 1000.0, 4096), 1e-3);

    slot.set (0, 0.0f);
    out = render_blocks (in, 64, [&] (float* l, float* r, int, int n) { slot.process (l, r, n); });
    EXPECT_EQ (slot.fx->unit_Ostrel2->mode, 0);
    EXPECT_EQ (slot.fx->unit_Ostrel2->on_off_level, 0.0f);
    EXPECT_FALSE (slot.fx->get_is_active());
    for (int i = 1024; i < 22050; i += 17)
        ASSERT_EQ (out.ch[0][(size_t) i], in.ch[0][(size_t) i]);
}

// Mode O plays the root's note, an octave lower in O12, and the slot's frequency factor multiplies
// the frequency (2: an octave up); 0 means none.
TEST (Ostrel2, PitchAndFrequencyFactor)
{
    const double rate = 48000.0;
    struct Case { int mode; float pitch; double factor; double hz; };
    const Case cases[] = { { 5, 0.5f, 0.0, note_hz (60) }, { 6, 0.5f, 0.0, note_hz (48) },
                           { 5, 0.5f, 2.0, 2.0 * note_hz (60) }, { 5, 0.625f, 0.0, note_hz (72) },
                           { 6, 0.5f, 1.5, 1.5 * note_hz (48) } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.mode << " " << c.pitch << " x" << c.factor);
        auto u = ostrelMake (rate);
        u->shared_value = c.factor;
        OstrelArgs a;
        a.mode = c.mode;
        a.root = ostrelNoteValue (60);
        a.pitch.set (c.pitch);
        const Stereo out = ostrelRun (*u, a, make_silence (24000));
        EXPECT_NEAR (cents (crossing_frequency (out.ch[0], rate, 2048), c.hz), 0.0, 1.0);
        EXPECT_NEAR (tone (out.ch[1], rate, c.hz, 2048), 0.5, 0.01);
    }
}

// P.L/R detunes by q(1 - v) and q(v) with no dead zone: a hair off the centre already splits the
// channels' pitches; the rate stays within 0.01 .. 1023.
TEST (Ostrel2, StereoFactorsHaveNoDeadZone)
{
    auto u = ostrelMake (44100.0);
    OstrelArgs a;
    a.leftRight.set (0.5002f);
    ostrelRun (*u, a, make_silence (128));
    const int s = u->osc->selected;
    EXPECT_GT (u->osc->chain (s, 1).resampler.get_pitch(), u->osc->chain (s, 0).resampler.get_pitch());
    a.leftRight.set (0.8f);
    const Stereo out = ostrelRun (*u, a, make_silence (22050));
    const double base = note_hz (FLUX_Pitch_Front::note_from_value (0.47f));
    EXPECT_NEAR (cents (crossing_frequency (out.ch[0], 44100.0, 2048), base * Didadu_FX_Flux::rate_factor (0.2)), 0.0, 1.0);
    EXPECT_NEAR (cents (crossing_frequency (out.ch[1], 44100.0, 2048), base * Didadu_FX_Flux::rate_factor (0.8)), 0.0, 1.0);
    // At 2 kHz the top note asks for more than 1023 table samples per sample.
    auto low = ostrelMake (2000.0);
    a.root = 1.0f;
    a.pitch.set (1.0f);
    ostrelRun (*low, a, make_silence (256));
    EXPECT_EQ (low->last_rate, 1023.0);
}

// O.Noise at 1 in a slice mode captures noise at 0.17 of full scale and none of the input; two units
// give the same noise, and a rate change restarts it.
TEST (Ostrel2, NoiseIsRepeatablePerUnit)
{
    const double rate = 44100.0;
    Stereo in = ostrel_probe::make_sine (8192, rate, 500.0, 0.8);
    OstrelArgs a;
    a.mode = 3;
    a.root = ostrelNoteValue (69);
    a.noise.set (1.0f);
    a.trigger = 13; // "Points"
    TriggerWords trig, none;
    trig.set (10, 1);
    auto first = ostrelMake (rate);
    auto second = ostrelMake (rate);
    // One capture, in the block at 4096.
    auto captureOnce = [&] (Didadu_FX_Ostrel2& u) {
        return render_blocks (in, 64, [&] (float* l, float* r, int start, int n) {
            a.run (u, l, r, start == 4096 ? trig.w : none.w, n);
        });
    };
    const Stereo one = captureOnce (*first);
    const Stereo two = captureOnce (*second);
    EXPECT_EQ (one.ch[0], two.ch[0]);
    EXPECT_EQ (one.ch[1], two.ch[1]);
    EXPECT_NE (one.ch[0], one.ch[1]);
    // The slice holds uniform noise of peak 0.17 (RMS 0.17 / sqrt 3) and no trace of the input.
    const auto& e = *first->flux;
    const int b = e.current_bank;
    ASSERT_TRUE (e.has_slice[b]);
    std::vector<float> slice (e.bank[b][0], e.bank[b][0] + e.slice_length[b]);
    const auto sliceLevel = ostrel_probe::measure_level (slice);
    EXPECT_NEAR (std::pow (10.0, sliceLevel.rms_db / 20.0), 0.17 / std::sqrt (3.0), 0.015);
    EXPECT_LE (sliceLevel.peak, 0.1701);
    EXPECT_LT (tone (one.ch[0], rate, 500.0, 6000), 0.003);

    first->set_Samplerate (rate);
    second->set_Samplerate (rate);
    EXPECT_EQ (first->noise_state, Didadu_FX_Ostrel2::kNoiseSeed);
    // Half noise on the oscillator mix: signal gain 1, noise gain 0.17.
    OstrelArgs o;
    o.noise.set (0.5f);
    auto u = ostrelMake (rate);
    const Stereo mixed = ostrelRun (*u, o, make_silence (22050));
    const double hz = note_hz (FLUX_Pitch_Front::note_from_value (0.47f));
    EXPECT_NEAR (tone (mixed.ch[0], rate, hz, 4096), 0.5, 0.01);
    double residual = 0.0;
    const auto clean = [&] {
        auto v = ostrelMake (rate);
        OstrelArgs c;
        return ostrelRun (*v, c, make_silence (22050));
    }();
    for (int i = 4096; i < 22050; ++i)
        residual += std::pow (mixed.ch[0][(size_t) i] - clean.ch[0][(size_t) i], 2.0);
    // The noise passes the output stage's x 0.5: RMS 0.5 x 0.17 / sqrt 3.
    EXPECT_NEAR (std::sqrt (residual / (22050 - 4096)), 0.5 * 0.17 / std::sqrt (3.0), 0.005);
}

// The Trigs grid picks the trigger bit: a capture starts only on a word with the grid's bit, at that
// sample; "Off" never captures.
TEST (Ostrel2, TriggerGridsSelectCaptures)
{
    struct Case { int trigger; int bits; bool captures; };
    const Case cases[] = { { 13, 1, true }, { 13, 256, false }, { 7, 256, true }, { 7, 4, false },
                           { 1, 4, true }, { 12, 8192, true }, { 0, 0x3FFF, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "grid " << c.trigger << " bits " << c.bits);
        auto u = ostrelMake (44100.0);
        OstrelArgs a;
        a.mode = 3;
        a.trigger = c.trigger;
        a.root = ostrelNoteValue (69);
        ostrelRun (*u, a, ostrel_probe::make_noise (1024, 0.3, 3));
        EXPECT_FALSE (u->flux->has_slice[0] || u->flux->has_slice[1]);
        TriggerWords trig;
        trig.set (10, c.bits);
        float l[64], r[64];
        std::fill (l, l + 64, 0.25f);
        std::fill (r, r + 64, 0.25f);
        a.run (*u, l, r, trig.w, 64);
        EXPECT_EQ (u->flux->has_slice[0] || u->flux->has_slice[1], c.captures);
    }
}

// The sync crossfade buffers hold int(32 x rate / 44100) samples (139 at 192 kHz, 278 at 384 kHz)
// and sync runs clean there; the restarts follow the input.
TEST (Ostrel2, SyncBuffersFollowTheRate)
{
    for (double rate : { 44100.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        auto u = ostrelMake (rate);
        const int length = (int) (32.0 * rate / 44100.0);
        EXPECT_EQ (u->osc->sync_length, length);
        EXPECT_EQ (u->osc->chain (0, 0).sync.buffer.size(), (size_t) length);
        OstrelArgs a;
        a.oscSync = true;
        const double hz = rate / (3.0 * length); // every crossing beyond the hold-off
        const int samples = (int) (0.05 * rate);
        Stereo in = make_silence (samples);
        for (int k = 0; k < samples; ++k)
            in.ch[0][(size_t) k] = in.ch[1][(size_t) k] = (float) std::sin (2.0 * M_PI * hz * (k + 0.5) / rate);
        const Stereo out = ostrelRun (*u, a, in);
        EXPECT_NEAR ((double) u->osc->sync_count, 2.0 * hz * samples / rate, 4.0);
        EXPECT_EQ (ostrel_probe::measure_level (out.ch[0]).non_finite, 0);
    }
}

// Bad input: +-1e5, parameters not a number or at their ends, every mode and rate: finite output.
TEST (Ostrel2, BadInputStaysFinite)
{
    const float nan = std::nanf ("");
    for (double rate : { 2000.0, 96000.0, 384000.0 })
    {
        auto u = ostrelMake (rate);
        for (int mode = 0; mode <= 6; ++mode)
            for (float extreme : { 0.0f, 1.0f, nan })
            {
                SCOPED_TRACE (testing::Message() << rate << " mode " << mode << " x " << extreme);
                u->shared_value = extreme == 1.0f ? 1.0e300 : -3.0;
                OstrelArgs a;
                a.mode = mode;
                a.osc = 21;
                a.oscSync = true;
                a.trigger = 13;
                a.root = a.flux = extreme;
                for (Values* v : { &a.noise, &a.volume, &a.pitch, &a.leftRight })
                    v->set (extreme);
                TriggerWords trig;
                trig.set (5, 1);
                Stereo in = ostrel_probe::make_sine (256, rate, 300.0, 1.0e5);
                const Stereo out = ostrelRun (*u, a, in, trig.w);
                EXPECT_EQ (ostrel_probe::measure_level (out.ch[0]).non_finite, 0);
                EXPECT_EQ (ostrel_probe::measure_level (out.ch[1]).non_finite, 0);
                EXPECT_GE (u->last_rate < 0.0 ? 0.01 : u->last_rate, 0.01);
                EXPECT_LE (u->last_rate, 1023.0);
            }
    }
}
