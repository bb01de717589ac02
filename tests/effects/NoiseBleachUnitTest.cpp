// The "Noise Bleach" unit by behaviour, in slots built from "FX" elements, with the real noise
// gate: band-limited tones kept or removed band by band as "SUB" sets each threshold, the
// slot's defaults closing every band, the removed signal in the auxiliary pair and that pair's
// gain slew, solo, "GENERAL", the exchange block the gate receives, the events sent, dry/wet,
// the on/off fade, rate changes and bad input.

#include "DelayReverbTestSupport.h"

#include "effects/Didadu_FX_Noise_Bleach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace noise_bleach_unit_test
{
using namespace delay_reverb_test;

constexpr int kLrLink = 16;
constexpr int kGeneral = 20;
constexpr int kDryWet = 32;
constexpr int kOn = 33;
constexpr int bleach_sub (int band) { return 2 * band; }
constexpr int bleach_solo (int band) { return 2 * band + 1; }

/// Centres (geometric) of the eight bands "20-125" .. "8k-20k".
constexpr double kBleachCentre[8] = { 50.0, 177.0, 354.0, 707.0, 1414.0, 2828.0, 5657.0, 12649.0 };

/// The normalised band level that gives the natural threshold `thr` (global level 1): linear
/// to 1/256 at 0.25, then logarithmic to 16 at 1.
float bleach_sub_for (double thr)
{
    if (thr <= 1.0 / 256.0)
        return (float) (0.25 * thr * 256.0);
    return (float) (0.25 + 0.75 * std::log (thr * 256.0) / std::log (4096.0));
}

std::vector<float> bleach_defaults()
{
    std::vector<float> d (34, 0.0f);
    for (int b = 0; b < 8; ++b)
        d[(size_t) bleach_sub (b)] = 1.0f;
    d[kGeneral] = 1.0f;
    d[kDryWet] = 1.0f;
    d[kOn] = 1.0f;
    return d;
}

/// A Noise Bleach slot with the slot's defaults.
struct BleachSlot : UnitSlot
{
    explicit BleachSlot (double rate = 44100.0) : UnitSlot (12, rate, bleach_defaults()) {}
    Didadu_FX_Noise_Bleach& unit() { return *slot.fx->unit_NoiseBleach; }

    /// Every band's threshold `thr`.
    void set_all_thresholds (double thr)
    {
        for (int b = 0; b < 8; ++b)
            set (bleach_sub (b), bleach_sub_for (thr));
    }

    /// Runs the main pair and an auxiliary pair through the slot in blocks of 64.
    void run_with_aux (std::vector<float>& l, std::vector<float>& r, std::vector<float>& al, std::vector<float>& ar)
    {
        auto& s = slot;
        for (size_t p = 0; p < l.size(); p += 64)
        {
            const int n = (int) std::min<size_t> (64, l.size() - p);
            s.fx->process_Stereo (l.data() + p, r.data() + p, al.data() + p, ar.data() + p, nullptr, nullptr,
                                  s.triggers, &s.position, &s.follow_transport, &s.transport_offset, true, nullptr,
                                  s.midi, 0, 0, nullptr, n, false, false);
        }
    }
};

std::vector<float> bleach_tones (size_t n, std::initializer_list<double> hz, double rate, double amplitude = 0.5)
{
    std::vector<float> v (n, 0.0f);
    for (double f : hz)
        for (size_t i = 0; i < n; ++i)
            v[i] += (float) (amplitude * std::sin (2.0 * 3.14159265358979323846 * f * (double) i / rate));
    return v;
}

/// Level of the tone at `hz` over the last `span` samples, dB against amplitude `ref`.
double bleach_tone_db (const std::vector<float>& x, double hz, double rate, double ref, size_t span = 8192)
{
    double c = 0.0, s = 0.0;
    const size_t from = x.size() - span;
    for (size_t i = from; i < x.size(); ++i)
    {
        const double ph = 2.0 * 3.14159265358979323846 * hz * (double) i / rate;
        c += x[i] * std::cos (ph);
        s += x[i] * std::sin (ph);
    }
    const double amp = 2.0 * std::sqrt (c * c + s * s) / (double) span;
    return 20.0 * std::log10 (std::max (amp, 1e-12) / ref);
}

TEST (NoiseBleachUnit, EachBandKeepsOrRemovesItsToneByItsThreshold)
{
    // A tone of amplitude 0.5 (rms 0.354) at a band's centre: a threshold of rms / 40 opens the
    // band fully (20 times the threshold and more), one of twice the rms closes it.
    const double rate = 44100.0, rms = 0.5 / std::sqrt (2.0);
    for (int band : { 0, 3, 6 })
    {
        for (bool open : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "band " << band << (open ? " open" : " closed"));
            BleachSlot b (rate);
            b.set_all_thresholds (open ? rms / 40.0 : 2.0 * rms);
            std::vector<float> l = bleach_tones (24576, { kBleachCentre[band] }, rate), r = l;
            b.run (l, r);
            const double db = bleach_tone_db (l, kBleachCentre[band], rate, 0.5);
            if (open)
                EXPECT_NEAR (db, 0.0, 1.0);
            else
                EXPECT_LT (db, -40.0);
            EXPECT_EQ (l, r);
        }
    }
}

TEST (NoiseBleachUnit, ClosingOneBandRemovesOnlyItsToneAndTheAuxiliaryPairGetsWhatWasRemoved)
{
    // Tones in bands 1 and 5; band 1 closed, the rest open. The main pair keeps the 2828 Hz tone;
    // the auxiliary pair comes back with the 177 Hz tone the gate took out.
    const double rate = 48000.0, rms = 0.25 / std::sqrt (2.0);
    BleachSlot b (rate);
    b.set_all_thresholds (rms / 40.0);
    b.set (bleach_sub (1), bleach_sub_for (4.0 * rms));
    std::vector<float> l = bleach_tones (32768, { kBleachCentre[1], kBleachCentre[5] }, rate, 0.25), r = l;
    std::vector<float> al (l.size(), 0.0f), ar (l.size(), 0.0f);
    b.run_with_aux (l, r, al, ar);
    EXPECT_NEAR (bleach_tone_db (l, kBleachCentre[5], rate, 0.25), 0.0, 1.0);
    EXPECT_LT (bleach_tone_db (l, kBleachCentre[1], rate, 0.25), -40.0);
    EXPECT_NEAR (bleach_tone_db (al, kBleachCentre[1], rate, 0.25), 0.0, 1.5);
    EXPECT_LT (bleach_tone_db (al, kBleachCentre[5], rate, 0.25), -30.0);
    EXPECT_EQ (b.unit().information[50], 1.0f);
}

TEST (NoiseBleachUnit, SlotDefaultsCloseEveryBand)
{
    // Every "SUB" at 1 and "GENERAL" 1: thresholds of 16, far above any normal signal.
    BleachSlot b;
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    std::vector<float> l (16384), r (16384);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = u (rng);
    b.run (l, r);
    EXPECT_LT (peak (std::vector<float> (l.end() - 4096, l.end())), 1e-3);
    for (int band = 0; band < 8; ++band)
        EXPECT_EQ (b.unit().information[band], 0.0f) << band; // final gains
}

TEST (NoiseBleachUnit, GeneralZeroFadesTheGatingOutAndThresholdsInBetweenGiveTheGainLaw)
{
    const double rate = 44100.0, rms = 0.5 / std::sqrt (2.0);
    // "GENERAL" 0: the gating mix glides to 0 over 1000 samples and every band opens.
    BleachSlot g (rate);
    g.set (kGeneral, 0.0f);
    std::vector<float> l = bleach_tones (16384, { kBleachCentre[3] }, rate), r = l;
    g.run (l, r);
    EXPECT_NEAR (bleach_tone_db (l, kBleachCentre[3], rate, 0.5), 0.0, 1.0);
    EXPECT_EQ (g.unit().information[49], 0.0f);

    // A threshold of rms / sqrt(20): the band's gain ((20 / 19) (1 - 1 / 4.47))^4, about 0.45.
    BleachSlot m (rate);
    m.set_all_thresholds (rms / std::sqrt (20.0));
    std::vector<float> a = bleach_tones (24576, { kBleachCentre[3] }, rate), c = a;
    m.run (a, c);
    const float detector = m.unit().information[8 + 3];
    EXPECT_GT (detector, 0.3f);
    EXPECT_LT (detector, 0.6f);
    EXPECT_NEAR (bleach_tone_db (a, kBleachCentre[3], rate, 0.5), 20.0 * std::log10 (0.45), 2.5);
}

TEST (NoiseBleachUnit, SoloKeepsOnlyTheSoloedBand)
{
    const double rate = 44100.0, rms = 0.25 / std::sqrt (2.0);
    BleachSlot b (rate);
    b.set_all_thresholds (rms / 40.0);
    b.set (bleach_solo (5), 1.0f);
    std::vector<float> l = bleach_tones (16384, { kBleachCentre[1], kBleachCentre[5] }, rate, 0.25), r = l;
    b.run (l, r);
    EXPECT_NEAR (bleach_tone_db (l, kBleachCentre[5], rate, 0.25), 0.0, 1.0);
    EXPECT_LT (bleach_tone_db (l, kBleachCentre[1], rate, 0.25), -40.0);
    EXPECT_EQ (b.unit().information[40 + 5], 1.0f);
    EXPECT_EQ (b.unit().information[40 + 1], 0.0f);
}

TEST (NoiseBleachUnit, ExchangeBlockCarriesTheSettingsAndLrLinkChangesNothing)
{
    std::vector<float> outputs[2];
    for (bool link : { false, true })
    {
        SCOPED_TRACE (link);
        BleachSlot b;
        b.set_all_thresholds (0.01);
        b.set (kLrLink, link ? 1.0f : 0.0f);
        b.set (kGeneral, 0.7f);
        std::mt19937 rng (6);
        std::uniform_real_distribution<float> u (-0.3f, 0.3f);
        std::vector<float> l (4096), r (4096);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = u (rng);
            r[i] = 0.2f * u (rng);
        }
        for (size_t p = 0; p < l.size(); p += 64)
        {
            std::vector<float> bl (l.begin() + (long) p, l.begin() + (long) p + 64), br (r.begin() + (long) p, r.begin() + (long) p + 64);
            const int band = b.unit().analysis_band;
            b.run (bl, br);
            std::copy (bl.begin(), bl.end(), l.begin() + (long) p);
            ASSERT_EQ (b.unit().information[51], (float) band);
            ASSERT_EQ (b.unit().analysis_band, (band + 1) % 8);
        }
        const float* x = b.unit().information;
        EXPECT_EQ (x[48], 0.0f); // never the gate's inversion
        EXPECT_FLOAT_EQ (x[49], 0.7f);
        EXPECT_EQ (x[50], 0.0f); // no auxiliary pair
        EXPECT_EQ (x[52], 1.0f); // the slot's waveform setting is on
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (x[24 + k], -1.0f);
            EXPECT_EQ (x[32 + k], 0.0f);
            EXPECT_EQ (x[40 + k], 0.0f);
        }
        outputs[link ? 1 : 0] = l;
    }
    EXPECT_EQ (outputs[0], outputs[1]);
}

TEST (NoiseBleachUnit, EventsGoOutOnlyForChangedOrMovingLevels)
{
    BleachSlot b;
    b.run_silence (64);
    EXPECT_EQ (b.unit().sent_events, 9); // the first block sends every parameter
    b.run_silence (64);
    EXPECT_EQ (b.unit().sent_events, 0);
    b.set (bleach_sub (3), 0.4f);
    b.run_silence (64);
    EXPECT_EQ (b.unit().sent_events, 1);
    EXPECT_EQ (b.unit().last_sent[4], 0.4f);
    b.run_silence (64);
    EXPECT_EQ (b.unit().sent_events, 0);
    // A varying buffer sends its first value every block, even when unchanged.
    b.ramp (bleach_sub (6), 0.4f, 0.9f);
    b.run_silence (64);
    b.run_silence (64);
    EXPECT_EQ (b.unit().sent_events, 1);
    EXPECT_EQ (b.unit().last_sent[7], 0.4f);
}

TEST (NoiseBleachUnit, DryWetZeroSkipsTheGateAndTheAuxiliaryGainGlides)
{
    // "Dry/Wet" constantly 0: the block is untouched and the gate does not run.
    BleachSlot b;
    b.set (kDryWet, 0.0f);
    std::vector<float> l (640, 0.25f), r (640, -0.25f);
    b.run (l, r);
    EXPECT_EQ (l, std::vector<float> (640, 0.25f));
    EXPECT_EQ (r, std::vector<float> (640, -0.25f));
    EXPECT_EQ (b.unit().analysis_band, 0);
    EXPECT_EQ (b.unit().on_off_level, 0.0f);

    // Off from the start: the main pair stays untouched, the auxiliary pair is scaled by a gain
    // rising from 0 by 0.001 per sample to the first "Dry/Wet" value, then held.
    BleachSlot a;
    a.set (kOn, 0.0f);
    a.set (kDryWet, 0.6f);
    std::vector<float> ml (1280, 0.5f), mr (1280, 0.5f), al (1280, 1.0f), ar (1280, -1.0f);
    a.run_with_aux (ml, mr, al, ar);
    EXPECT_EQ (ml, std::vector<float> (1280, 0.5f));
    for (size_t i = 0; i < al.size(); ++i)
    {
        const float g = std::min (0.6f, 0.001f * (float) i);
        ASSERT_NEAR (al[i], g, 1e-4f) << i;
        ASSERT_NEAR (ar[i], -g, 1e-4f) << i;
    }
    EXPECT_EQ (a.unit().aux_gain, 0.6f);
    // Down to 0 the pair is cleared once the gain reaches it.
    a.set (kDryWet, 0.0f);
    std::vector<float> bl (1280, 1.0f), br (1280, 1.0f);
    a.run_with_aux (ml, mr, bl, br);
    EXPECT_NEAR (bl[100], 0.5f, 1e-4f);
    EXPECT_EQ (bl.back(), 0.0f);
    // One auxiliary pointer alone is no pair: nothing scaled, 0 at index 50.
    BleachSlot one;
    std::vector<float> x (64, 0.1f), y (64, 0.1f), aux (64, 1.0f);
    one.slot.fx->process_Stereo (x.data(), y.data(), aux.data(), nullptr, nullptr, nullptr, one.slot.triggers,
                                 &one.slot.position, &one.slot.follow_transport, &one.slot.transport_offset, true,
                                 nullptr, one.slot.midi, 0, 0, nullptr, 64, false, false);
    EXPECT_EQ (aux, std::vector<float> (64, 1.0f));
    EXPECT_EQ (one.unit().information[50], 0.0f);
}

TEST (NoiseBleachUnit, DryWetAndTheOnOffFade)
{
    // Every band closed: the processed signal is 0, so the output shows the dry gain alone.
    struct Case { float mix; float dry; };
    for (const auto& c : { Case { 0.25f, 1.0f }, Case { 0.5f, 1.0f }, Case { 0.75f, 0.5f }, Case { 1.0f, 0.0f } })
    {
        SCOPED_TRACE (c.mix);
        BleachSlot b;
        b.set (kDryWet, c.mix);
        std::vector<float> l (16384, 0.0f), r (16384, 0.0f);
        b.run (l, r); // past the fade-in
        std::vector<float> x = bleach_tones (8192, { 700.0 }, 44100.0, 0.1), y = x;
        const std::vector<float> in = x;
        b.run (x, y);
        double err = 0.0;
        for (size_t i = 4096; i < x.size(); ++i)
            err = std::max (err, (double) std::fabs (x[i] - c.dry * in[i]));
        EXPECT_LT (err, 2e-3);
    }
    // Switched off: 200 samples of fade, then the block is left as it is.
    BleachSlot b;
    b.set_all_thresholds (1e-4);
    b.run_silence (512);
    b.set (kOn, 0.0f);
    std::vector<float> l (256, 0.3f), r (256, 0.3f);
    b.run (l, r);
    EXPECT_EQ (b.unit().on_off_level, 0.0f);
    std::vector<float> c (640, 0.3f), d (640, -0.3f);
    b.run (c, d);
    EXPECT_EQ (c, std::vector<float> (640, 0.3f));
    EXPECT_EQ (d, std::vector<float> (640, -0.3f));
}

TEST (NoiseBleachUnit, RateChangesKeepTheBandsAndExtremeInputStaysFinite)
{
    // At every rate a tone in band 4 is removed by its closed band and kept by an open one.
    const double rms = 0.5 / std::sqrt (2.0);
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        BleachSlot b (44100.0);
        b.slot.fx->prepareToPlay (rate, 64, 1, nullptr);
        EXPECT_EQ (b.unit().gate->get_sample_freq(), (float) rate);
        b.set_all_thresholds (rms / 40.0);
        b.set (bleach_sub (4), bleach_sub_for (2.0 * rms));
        std::vector<float> l = bleach_tones ((size_t) (rate * 0.4), { kBleachCentre[4], kBleachCentre[7] }, rate), r = l;
        b.run (l, r);
        EXPECT_LT (bleach_tone_db (l, kBleachCentre[4], rate, 0.5), -40.0);
        EXPECT_NEAR (bleach_tone_db (l, kBleachCentre[7], rate, 0.5), 0.0, 1.0);
    }

    // The bands add up to an all-pass of the input: an open gate's output is bounded by a small
    // multiple of the input peak.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; int signal; float sub; };
    const Case cases[] = { { "zero", 0, 0.1f }, { "+1e5", 1, 0.1f }, { "-1e5", 2, 1.0f }, { "random", 3, 0.3f },
                           { "nan parameters", 3, nan } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BleachSlot b;
        for (int band = 0; band < 8; ++band)
            b.set (bleach_sub (band), c.sub);
        b.set (kGeneral, std::isnan (c.sub) ? nan : 1.0f);
        b.set (kDryWet, std::isnan (c.sub) ? nan : 0.8f);
        std::mt19937 rng (8);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        std::vector<float> l (8192), r (8192);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = c.signal == 0 ? 0.0f : c.signal == 1 ? 1e5f : c.signal == 2 ? -1e5f : u (rng);
            r[i] = -l[i];
        }
        const double in = std::max (peak (l), 1e-30);
        b.run (l, r);
        EXPECT_TRUE (all_finite (l));
        EXPECT_TRUE (all_finite (r));
        EXPECT_LE (peak (l), 4.0 * in);
        EXPECT_LE (peak (r), 4.0 * in);
        if (std::isnan (c.sub))
        {
            EXPECT_EQ (b.unit().last_sent[1], 1.0f); // the band level's default
        }
    }
}
} // namespace noise_bleach_unit_test
