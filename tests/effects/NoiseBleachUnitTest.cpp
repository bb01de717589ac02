// The "Noise Bleach" unit by behaviour, in slots built from "FX" elements, with the real noise
// gate: band-limited tones kept or removed band by band as "SUB" sets each threshold, the
// slot's defaults closing every band, the removed signal in the auxiliary pair and that pair's
// gain slew, solo, "GENERAL", "LR Link", the exchange block the gate receives, the events sent,
// dry/wet, the on/off fade, rate changes and bad input. The analysis ("GATE", "CLEAN", "BLEACH"
// and the records) is in NoiseBleachAnalysisTest.cpp.

#include "NoiseBleachTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace noise_bleach_unit_test
{
using namespace noise_bleach_test_support;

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

TEST (NoiseBleachUnit, ExchangeBlockCarriesTheSettings)
{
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
        EXPECT_EQ (x[48], 0.0f);                    // never the gate's inversion
        EXPECT_EQ (x[53], link ? 0.0f : 1.0f);      // each channel on its own levels unless linked
        EXPECT_FLOAT_EQ (x[49], 0.7f);
        EXPECT_EQ (x[50], 0.0f); // no auxiliary pair
        EXPECT_EQ (x[52], 1.0f); // the slot's waveform setting is on
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (x[24 + k], -1.0f);
            EXPECT_EQ (x[32 + k], 0.0f);
            EXPECT_EQ (x[40 + k], 0.0f);
        }
    }
}

TEST (NoiseBleachUnit, LrLinkGatesBothChannelsTogether)
{
    // A 707 Hz tone (band 3) of amplitude 0.5 on the left and 0.005 on the right, band 3's
    // threshold 0.01 (every other band open). Linked, both channels gate on the mean of their
    // levels, which opens the band: the quiet right channel keeps its tone, with the same gain as
    // the left. Unlinked, the right channel gates on its own level, which is below the threshold:
    // its tone goes. The left channel opens the band either way.
    const double rate = 44100.0;
    for (bool link : { true, false })
    {
        SCOPED_TRACE (link);
        BleachSlot b (rate);
        b.set_all_thresholds (0.0);
        b.set (bleach_sub (3), bleach_sub_for (0.01));
        b.set (kLrLink, link ? 1.0f : 0.0f);
        std::vector<float> l = bleach_tones (24576, { kBleachCentre[3] }, rate, 0.5);
        std::vector<float> r = bleach_tones (24576, { kBleachCentre[3] }, rate, 0.005);
        b.run (l, r);
        EXPECT_NEAR (bleach_tone_db (l, kBleachCentre[3], rate, 0.5), 0.0, 0.5);
        if (link)
            EXPECT_NEAR (bleach_tone_db (r, kBleachCentre[3], rate, 0.005), 0.0, 0.5);
        else
            EXPECT_LT (bleach_tone_db (r, kBleachCentre[3], rate, 0.005), -30.0); // what bands 2 and 4 pass of it
    }
}

TEST (NoiseBleachUnit, LibrarySlotGatesBothChannelsTogether)
{
    // "QMR Noise Bleach" (type 77) has no link, solo, monitor or removed-signal controls: its
    // gate runs with two outputs, both channels on the mean of their levels. The tones of the
    // linked case above: the quiet right channel keeps its tone.
    const double rate = 44100.0;
    std::vector<float> defaults (11, 0.0f);
    defaults[0] = 1.0f;                     // global level 1
    defaults[1 + 3] = bleach_sub_for (0.01); // band 3's level
    defaults[9] = 1.0f;                     // Dry/Wet
    defaults[10] = 1.0f;                    // On
    UnitSlot b (77, rate, defaults);
    std::vector<float> l = bleach_tones (24576, { kBleachCentre[3] }, rate, 0.5);
    std::vector<float> r = bleach_tones (24576, { kBleachCentre[3] }, rate, 0.005);
    b.run (l, r);
    EXPECT_NEAR (bleach_tone_db (l, kBleachCentre[3], rate, 0.5), 0.0, 0.5);
    EXPECT_NEAR (bleach_tone_db (r, kBleachCentre[3], rate, 0.005), 0.0, 0.5);
    // Closed for both when the pair is quiet.
    std::vector<float> ql = bleach_tones (24576, { kBleachCentre[3] }, rate, 0.005), qr = ql;
    b.run (ql, qr);
    EXPECT_LT (bleach_tone_db (ql, kBleachCentre[3], rate, 0.005), -30.0);
    EXPECT_LT (bleach_tone_db (qr, kBleachCentre[3], rate, 0.005), -30.0);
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
