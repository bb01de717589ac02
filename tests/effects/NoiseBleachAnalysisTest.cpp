// The "Noise Bleach" analysis by behaviour, in slots with the real gate: "GATE", "CLEAN" and
// "BLEACH" put levels worked out from each band's meter history on the "SUB" knobs (checked
// against a history the test keeps itself) and so gate the noise floor of material they have
// heard; a press waits for full histories, the strongest of two presses wins, solo keeps the other
// bands, "Dry/Wet" at 0 forgets everything; the records follow the gate and stay in the unit (no
// block posts them to the editor).

#include "NoiseBleachTestSupport.h"

#include "modulation/SG.h"
#include "messages/COMMAND_POST.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace noise_bleach_analysis_test
{
using namespace noise_bleach_test_support;

constexpr int kHistory = 256;
constexpr int kBlocksToFill = 8 * kHistory; // one band looked at per block

/// A noise floor of rms 0.003 with broadband bursts of rms 0.2 in the first 0.5 s of every 2 s:
/// gaps long enough for the gate's detector to fall from a burst to the floor.
struct BurstMaterial
{
    double rate;
    size_t period, burst;
    std::mt19937 rng { 3 };
    std::uniform_real_distribution<float> u { -1.0f, 1.0f };
    size_t at = 0;

    explicit BurstMaterial (double r) : rate (r), period ((size_t) (2.0 * r)), burst ((size_t) (0.5 * r)) {}

    bool in_burst (size_t i) const { return i % period < burst; }

    /// Where the level is measured: the middle half of each burst, the last third of each gap.
    bool measured (size_t i, bool bursts) const
    {
        const size_t phase = i % period;
        if (bursts)
            return phase >= burst / 4 && phase < 3 * burst / 4;
        return phase >= burst + 2 * (period - burst) / 3;
    }

    /// The next n samples.
    void next (float* x, int n)
    {
        const float floorAmp = 0.003f * std::sqrt (3.0f), burstAmp = 0.2f * std::sqrt (3.0f);
        for (int i = 0; i < n; ++i, ++at)
            x[i] = floorAmp * u (rng) + (in_burst (at) ? burstAmp * u (rng) : 0.0f);
    }
};

/// The level the rules give band b for `button` from the last 256 entries of its history, -1 for
/// none: "BLEACH" clamp(c max 0.46), "CLEAN" clamp(c max 0.33), "GATE" clamp(c mean 0.4), only
/// when the minimum is below the maximum and the mean above 0.001.
float expected_level (int button, int band, const std::vector<float>& h)
{
    static const float bleachC[8] = { 2.26f, 1.8f, 1.6f, 1.4f, 1.24f, 1.15f, 1.11f, 0.9f };
    static const float cleanC[8] = { 2.3f, 1.85f, 1.7f, 1.5f, 1.25f, 1.15f, 1.1f, 1.0f };
    static const float gateC[8] = { 2.0f, 1.8f, 1.6f, 1.4f, 1.3f, 1.2f, 1.1f, 1.0f };
    if (h.size() < (size_t) kHistory)
        return -1.0f;
    float lo = 1e30f, hi = -1e30f;
    double sum = 0.0;
    for (size_t i = h.size() - kHistory; i < h.size(); ++i)
    {
        lo = std::min (lo, h[i]);
        hi = std::max (hi, h[i]);
        sum += h[i];
    }
    const float mean = (float) (sum / kHistory);
    if (! (lo < hi) || ! (mean > 0.001f))
        return -1.0f;
    auto clamp = [] (float v) { return std::min (1.0f, std::max (0.0f, v)); };
    if (button == kBleachButton)
        return clamp (bleachC[band] * hi * 0.46f);
    if (button == kCleanButton)
        return clamp (cleanC[band] * hi * 0.33f);
    return clamp (gateC[band] * mean * 0.4f);
}

/// A Noise Bleach slot with every band open ("SUB" 0) that keeps its own history of the meter the
/// gate reported for the band the unit looked at in each block.
struct AnalysedSlot : BleachSlot
{
    std::vector<float> meter_history[8];

    explicit AnalysedSlot (double rate = 44100.0) : BleachSlot (rate)
    {
        slot.fx->set_unit_call_hook (nullptr, nullptr);
        // Every "SUB" knob at 0, and its evaluator with it.
        set_all_thresholds (0.0);
        for (int b = 0; b < 8; ++b)
            node (bleach_sub (b)).SG_GUI_POS_CURRENT_IN = 0.0f;
    }

    SG_DATA& node (int k) const { return *(*slot.fx->sg_list)[(size_t) k]->data; }

    /// One block of the same signal on both channels; the output lands in outLeft.
    void block (const float* in, float* outLeft, int n)
    {
        std::vector<float> l (in, in + n), r (in, in + n);
        const int band = unit().analysis_band;
        slot.process (l.data(), r.data(), n);
        const float m = unit().information[16 + band];
        meter_history[band].push_back (m > 0.0f ? std::min (m, 10.0f) : 0.0f);
        if (outLeft != nullptr)
            std::copy (l.begin(), l.end(), outLeft);
    }

    /// `blocks` blocks of the material; the output is returned.
    std::vector<float> play (BurstMaterial& m, int blocks)
    {
        std::vector<float> out ((size_t) blocks * 64);
        float x[64];
        for (int b = 0; b < blocks; ++b)
        {
            m.next (x, 64);
            block (x, out.data() + (size_t) b * 64, 64);
        }
        return out;
    }

    /// The value of band b's "SUB" knob.
    float sub (int band) const { return node (bleach_sub (band)).SG_GUI_POS_CURRENT_IN; }

    /// What the knobs' evaluators do in the next block: take each "SUB" knob's value.
    void take_knob_values()
    {
        for (int b = 0; b < 8; ++b)
            set (bleach_sub (b), sub (b));
    }

    /// Plays `blocks` blocks: the knobs stay at 0 until the last, which puts the levels of
    /// `button` on them.
    void expect_answer_in_last_of (BurstMaterial& m, int blocks, int button)
    {
        play (m, blocks - 1);
        for (int b = 0; b < 8; ++b)
            ASSERT_EQ (sub (b), 0.0f) << b;
        play (m, 1);
        for (int b = 0; b < 8; ++b)
            EXPECT_NEAR (sub (b), expected_level (button, b, meter_history[b]), 1e-6f) << b;
    }

    /// One block with `button` pressed (on for this block, off afterwards).
    void press (int button, BurstMaterial& m)
    {
        set (button, 1.0f);
        play (m, 1);
        set (button, 0.0f);
    }
};

/// Rms of x over the measured parts of its bursts (or of its gaps); x[0] is at material position
/// `start`.
double material_rms (const std::vector<float>& x, const BurstMaterial& m, size_t start, bool bursts)
{
    double acc = 0.0;
    size_t count = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (m.measured (start + i, bursts))
        {
            acc += (double) x[i] * x[i];
            ++count;
        }
    return std::sqrt (acc / (double) std::max<size_t> (count, 1));
}

TEST (NoiseBleachAnalysis, EachButtonPutsTheRulesLevelsOnTheKnobsAndGatesTheNoiseFloor)
{
    // Heard with every band open, the material passes whole (the bank's all-pass sum). After a
    // press the knobs gate the floor between the bursts and keep the bursts.
    const double rate = 44100.0;
    struct Case
    {
        int button;
        double floor_db;      // the floor's level afterwards, at most
        double burst_loss_db; // what the bursts may lose, at most
    };
    // Measured: the floor falls by 36, 49 and 52 dB, the bursts by 0.04, 0.05 and 0.5 dB.
    std::vector<double> floors;
    for (const Case c : { Case { kGateButton, -25.0, 0.5 }, Case { kCleanButton, -35.0, 0.5 },
                          Case { kBleachButton, -40.0, 1.5 } })
    {
        SCOPED_TRACE (c.button);
        AnalysedSlot s (rate);
        BurstMaterial m (rate);
        const std::vector<float> before = s.play (m, kBlocksToFill + 60);
        for (int b = 0; b < 8; ++b)
            ASSERT_EQ (s.sub (b), 0.0f);

        s.press (c.button, m);
        for (int b = 0; b < 8; ++b)
        {
            const float want = expected_level (c.button, b, s.meter_history[b]);
            EXPECT_GT (want, 0.0f) << b;
            EXPECT_NEAR (s.sub (b), want, 1e-6f) << b;
        }

        // From the next block on the knobs' values reach the gate.
        s.take_knob_values();
        const size_t afterStart = m.at;
        const std::vector<float> after = s.play (m, (int) (2 * m.period / 64));
        const std::vector<float> lastPeriod (after.end() - (long) m.period, after.end());
        const size_t lastStart = afterStart + after.size() - m.period;
        const double floorBefore = material_rms (before, m, 0, false);
        const double burstBefore = material_rms (before, m, 0, true);
        const double floorAfter = material_rms (lastPeriod, m, lastStart, false);
        const double burstAfter = material_rms (lastPeriod, m, lastStart, true);
        EXPECT_NEAR (floorBefore, 0.003, 0.0003);
        EXPECT_NEAR (burstBefore, 0.2, 0.01);
        floors.push_back (20.0 * std::log10 (floorAfter / floorBefore));
        EXPECT_LT (floors.back(), c.floor_db);
        EXPECT_GT (20.0 * std::log10 (burstAfter / burstBefore), -c.burst_loss_db);
    }
    // "GATE" gates least, "BLEACH" most.
    ASSERT_EQ (floors.size(), 3u);
    EXPECT_GT (floors[0], floors[1]);
    EXPECT_GT (floors[1], floors[2]);
}

TEST (NoiseBleachAnalysis, APressWaitsUntilEveryHistoryIsFull)
{
    AnalysedSlot s;
    BurstMaterial m (44100.0);
    s.play (m, 20);
    s.press (kGateButton, m);
    // Histories fill one band per block: band 7 takes its 256th entry in block 2047.
    s.expect_answer_in_last_of (m, kBlocksToFill - 21, kGateButton);
    // Answered once: the knobs keep what they are set to afterwards.
    for (int b = 0; b < 8; ++b)
        s.node (bleach_sub (b)).SG_GUI_POS_CURRENT_IN = 0.0f;
    s.play (m, 40);
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ (s.sub (b), 0.0f) << b;
}

TEST (NoiseBleachAnalysis, TheStrongestButtonPressedInOneBlockWins)
{
    struct Case
    {
        std::vector<int> pressed;
        int wins;
    };
    const Case cases[] = { { { kGateButton, kBleachButton }, kBleachButton },
                           { { kGateButton, kCleanButton }, kCleanButton },
                           { { kCleanButton, kBleachButton, kGateButton }, kBleachButton } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.wins);
        AnalysedSlot s;
        BurstMaterial m (44100.0);
        s.play (m, kBlocksToFill);
        for (int button : c.pressed)
            s.set (button, 1.0f);
        s.play (m, 1);
        for (int b = 0; b < 8; ++b)
            EXPECT_NEAR (s.sub (b), expected_level (c.wins, b, s.meter_history[b]), 1e-6f) << b;
    }
}

TEST (NoiseBleachAnalysis, WhileABandIsSoloedOnlySoloedBandsGetLevels)
{
    AnalysedSlot s;
    BurstMaterial m (44100.0);
    s.set (bleach_solo (2), 1.0f);
    s.set (bleach_solo (6), 1.0f);
    s.play (m, kBlocksToFill);
    s.press (kCleanButton, m);
    for (int b = 0; b < 8; ++b)
    {
        if (b == 2 || b == 6)
            EXPECT_NEAR (s.sub (b), expected_level (kCleanButton, b, s.meter_history[b]), 1e-6f) << b;
        else
            EXPECT_EQ (s.sub (b), 0.0f) << b;
        EXPECT_EQ (s.unit().analysis.suggested[b] < 0.0f, b != 2 && b != 6) << b;
    }
}

TEST (NoiseBleachAnalysis, DryWetAtZeroForgetsTheRecords)
{
    AnalysedSlot s;
    BurstMaterial m (44100.0);
    s.play (m, kBlocksToFill - 100);
    s.set (kDryWet, 0.0f);
    s.play (m, 100);

    const auto& a = s.unit().analysis;
    for (int b = 0; b < 8; ++b)
    {
        EXPECT_EQ (a.history_count[b], 0) << b;
        EXPECT_EQ (a.meters[b], 0.0f) << b;
        EXPECT_EQ (a.waveform_length[b], 0) << b;
        EXPECT_EQ (a.values[b][2], 0.0f) << b;
    }
    // A press now is answered only after 2048 blocks heard anew.
    s.set (kDryWet, 1.0f);
    s.press (kBleachButton, m);
    s.expect_answer_in_last_of (m, kBlocksToFill - 1, kBleachButton);
}

TEST (NoiseBleachAnalysis, RecordsFollowTheGate)
{
    // A 2828 Hz tone (band 5) on both channels: band 5's display waveform carries it, band 0's
    // next to nothing; every block's values are the exchange entries of its band.
    const double rate = 44100.0;
    struct Case
    {
        float amplitude;
        bool waveform;
    };
    for (const Case c : { Case { 0.5f, true }, Case { 3.0f, true }, Case { 0.5f, false } })
    {
        SCOPED_TRACE (testing::Message() << c.amplitude << (c.waveform ? " with" : " without") << " waveforms");
        AnalysedSlot s (rate);
        s.slot.fx->compute_waveforms = c.waveform;
        const std::vector<float> x = bleach_tones (64 * 400, { kBleachCentre[5] }, rate, c.amplitude);
        std::vector<float> y (64);
        const auto& a = s.unit().analysis;
        for (size_t p = 0; p < x.size(); p += 64)
        {
            const int band = s.unit().analysis_band;
            s.block (x.data() + p, y.data(), 64);
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ (a.values[band][k], s.unit().information[8 * k + band]) << band;
            ASSERT_EQ (a.history[1][band][(a.history_next[band] + kHistory - 1) % kHistory],
                       std::min (10.0f, std::max (0.0f, s.unit().information[band])));
            ASSERT_EQ (a.waveform_length[band], 64);
        }
        float peak5 = 0.0f, low5 = 0.0f, peak0 = 0.0f;
        for (int i = 0; i < 64; ++i)
        {
            peak5 = std::max (peak5, a.waveform[5][i]);
            low5 = std::min (low5, a.waveform[5][i]);
            peak0 = std::max (peak0, std::fabs (a.waveform[0][i]));
        }
        if (! c.waveform)
        {
            EXPECT_EQ (peak5, 0.0f);
            EXPECT_EQ (low5, 0.0f);
        }
        else if (c.amplitude > 1.0f)
        {
            EXPECT_EQ (peak5, 1.0f); // limited to -1..1
            EXPECT_EQ (low5, -1.0f);
        }
        else
        {
            EXPECT_NEAR (peak5, c.amplitude, 0.06f);
            EXPECT_LT (peak0, 0.01f);
        }
        EXPECT_EQ (s.unit().analysis.histories_full(), false);
        EXPECT_EQ (a.history_count[5], 50);
    }
}

TEST (NoiseBleachAnalysis, MetersHoldRisesAndFallOneUnitPerSecond)
{
    const double rate = 48000.0;
    AnalysedSlot s (rate);
    const std::vector<float> x = bleach_tones (64 * 200, { kBleachCentre[5] }, rate, 0.5);
    std::vector<float> y (64);
    for (size_t p = 0; p < x.size(); p += 64)
        s.block (x.data() + p, y.data(), 64);
    const auto& a = s.unit().analysis;
    EXPECT_GE (a.meters[5], s.unit().information[16 + 5]);
    const float silence[64] = {};
    int falling = 0;
    for (int k = 0; k < 200; ++k)
    {
        const float before = a.meters[5];
        s.block (silence, y.data(), 64);
        const float gate = s.unit().information[16 + 5];
        const float fallen = std::max (0.0f, before - (float) (64.0 / rate));
        ASSERT_EQ (a.meters[5], gate > fallen ? gate : fallen) << k;
        if (a.meters[5] == fallen && fallen > 0.0f)
            ++falling;
    }
    EXPECT_GT (falling, 100); // the gate's own meter falls faster than one unit a second
}

TEST (NoiseBleachAnalysis, TheSlotRecordsWithoutPostingToTheEditor)
{
    // The records are the unit's own; nothing in the editor reads them, so no block posts them,
    // whether or not the waveforms are computed.
    const double rate = 44100.0;
    for (bool waveforms : { true, false })
    {
        SCOPED_TRACE (waveforms);
        AnalysedSlot s (rate);
        s.slot.fx->compute_waveforms = waveforms;
        BurstMaterial m (rate);
        const int blocks = (int) (rate / 64.0); // one second
        std::vector<COMMAND_POST*> out;
        for (int b = 0; b < blocks; ++b)
        {
            s.play (m, 1);
            s.slot.fx->fill_all_posts (&out);
            ASSERT_TRUE (out.empty()) << b;
        }
        for (int b = 0; b < 8; ++b)
            EXPECT_GT (s.unit().analysis.history_count[b], 0) << b;
    }
}
} // namespace noise_bleach_analysis_test
