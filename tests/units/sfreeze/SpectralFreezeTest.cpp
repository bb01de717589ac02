// Spectral freeze: descriptor and maps, the geometry per rate, the framing of both channels, the
// capture and playback of a sine on a bin centre, silence and zero gain, crystallisation, the
// comb, the makeup gain and the automatic level, slot restarts, the copy from a master, one or
// no input, the top bin at 96 kHz and bad input.

#include "units/sfreeze/SpectralFreeze.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sfreeze_test
{

using namespace vad::pi::sfreeze;
using unit_rig::Rig;
using unit_rig::Signal;

// Exercises the spectral freeze unit through a test rig that sets parameters, runs signals in
// blocks and gives access to the unit's inner state. Most audio tests follow one path: play a
// lead-in, switch slot 0 on, keep feeding the signal until the snapshot is captured, then feed
// silence so that what sounds comes from the slot. Test tones sit on exact bin centres, which lets
// their level be read back at a single frequency. Other tests check state numbers, ring contents
// and makeup directly. Time positions matter throughout, because the two channels work on hops of
// 1024 samples set 512 apart.
constexpr double sfreeze_fs = 44100.0;

// A sine on the centre of bin k at 44.1 kHz.
Signal sfreeze_bin_sine(int k, size_t n, double amp, double fs = sfreeze_fs)
{
    // Bin k completes exactly k periods in one transform length of 4096; bin 100 at 44.1 kHz is
    // about 1076.7 Hz.
    return unit_rig::sine(double(k) * fs / SpectralFreeze::fft_len, fs, n, amp);
}

// Amplitude of the component at bin k over y[from..from + len).
double sfreeze_amp_at(const Signal& y, int k, size_t from, size_t len, double fs = sfreeze_fs)
{
    // Callers pass lengths of 4096 or 8192, whole periods for any bin, so a tone on one bin does
    // not leak into the reading of another.
    return std::abs(unit_rig::tone(y, double(k) * fs / SpectralFreeze::fft_len, fs, from, from + len));
}

// Captures x (both channels) into slot 0 switched on after `lead` samples, then plays silence
// for `play` samples: returns the left output of the playback part.
Signal sfreeze_freeze_and_play(Rig<SpectralFreeze>& rig, const Signal& x, size_t lead, size_t play)
{
    rig.run(Signal(x.begin(), x.begin() + long(lead)), Signal(x.begin(), x.begin() + long(lead)));
    // The switch falls between two runs, so the slot sees it at the start of the next block. The
    // rest of x must outlast the capture, which takes up to 2048 samples when the lead is a
    // multiple of the hop.
    rig.set_nrm(Param_SLOT0_FREEZE, 1.0f);
    const Signal rest(x.begin() + long(lead), x.end());
    rig.run(rest, rest);
    const Signal z(play, 0.0f);
    return rig.run(z, z)[0];
}

// Every bad signal at every setting, each at one of the rates and block lengths in turn (the
// whole product would take a minute): finite output within `bound`.
void sfreeze_check_bad_input(const std::vector<unit_rig::Setting>& settings, float bound)
{
    const double rates[] = { 44100.0, 2000.0, 192000.0, 8000.0 };
    const int blocks[] = { 64, 1, 0, 63, 65 };
    int k = 0;
    for (const auto& s : settings)
        for (const auto& sig : unit_rig::bad_signals(8192))
        {
            const double fs = rates[k % 4];
            const int blk = blocks[(k / 4 + k) % 5];
            ++k;
            // A fresh rig for each combination keeps the damage of one signal from reaching the
            // next.
            Rig<SpectralFreeze> rig(fs, 64);
            for (const auto& kv : s)
                rig.set_nrm(kv.first, kv.second);
            const auto out = rig.run(sig.second, sig.second, blk);
            const float pk = std::max(unit_rig::peak(out[0]), unit_rig::peak(out[1]));
            // s is a reference into settings, so the pointer difference gives its index for the
            // failure message.
            EXPECT_LE(pk, bound) << "signal " << sig.first << " rate " << fs << " block " << blk << " setting #"
                                 << (&s - settings.data());
        }
}

TEST(SpectralFreezeDesc, MatchesTheParameterTable)
{
    SpectralFreezeDesc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "specfreeze");
    EXPECT_EQ(info.name, "Spectral freeze\nSpec freeze\nSpeFrz");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "spectral" }));
    EXPECT_EQ(info.chn_mode, 0);
    // The last two columns pair a natural value with its printed text: a gain of 2 prints as +6.0
    // dB and 0.5 as -6.0.
    unit_rig::check_param_table<SpectralFreeze>({
        { 0, "Slot 0 freeze\nS0 freeze\nS0 frz\nS0F", "", 0, 1, 0, 0, 0, 1, "On" },
        { 1, "Slot 0 gain\nS0 gain\nS0G", "dB", 0, 2, 0, 0, 1, 1, "+0.0" },
        { 2, "Slot 1 freeze\nS1 freeze\nS1 frz\nS1F", "", 0, 1, 0, 0, 0, 0, "Off" },
        { 3, "Slot 1 gain\nS1 gain\nS1G", "dB", 0, 2, 0, 0, 1, 2, "+6.0" },
        { 4, "Slot 2 freeze\nS2 freeze\nS2 frz\nS2F", "", 0, 1, 0, 0, 0, 1, "On" },
        { 5, "Slot 2 gain\nS2 gain\nS2G", "dB", 0, 2, 0, 0, 1, 0.5, "-6.0" },
        { 6, "Slot 3 freeze\nS3 freeze\nS3 frz\nS3F", "", 0, 1, 0, 0, 0, 1, "On" },
        { 7, "Slot 3 gain\nS3 gain\nS3G", "dB", 0, 2, 0, 0, 1, 1, "+0.0" },
        { 8, "Crossfade\nXFade\nXFd", "", 0, 4, 0, 0, 0, 2, "200.0" },
        { 9, "Crossfade gain\nXFade gain\nXfd gain\nXfG", "dB", 0, 2, 0, 0, 0, 1, "+0.0" },
        { 10, "Dry mode\nDMode\nDrM", "", 0, 2, 0, 0, 0, 2, "Mute" },
        { 11, "Phasing speed\nPhasing spd\nPhasing\nPhase\nPha", "Hz", 0, 20, 0, 0, 0, 1, "1.000" },
        { 12, "Crystalise amount\nCrystalise amt\nCrystalise\nCrystal\nCryst\nCr", "%", 0, 1, 0, 1, 0, 0.5, "50.0" },
        { 13, "Crystalise radius", "bins", 1, 16, 0, 0, 16, 16, "16" },
    });
    auto nat = [&](int p, double x) { return d.get_param_info(vad::piapi::ParamCateg_GLOBAL, p).conv_nrm_to_nat(x); };
    // From 0.1 upwards each tenth multiplies the gain by the square root of 2, about 3 dB: 0.8
    // gives 1 and 1.0 gives 2.
    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR(nat(1, i / 10.0), std::pow(2.0, i / 2.0 - 4), 1e-9) << i;
    // Below 0.1 the map runs in a straight line down to zero, so 0.05 gives half the value at 0.1.
    EXPECT_NEAR(nat(1, 0.05), 0.5 * std::pow(2.0, -3.5), 1e-9);
    // The speed map is checked at its decade points 0.01, 0.1 and 10 Hz; 0.95 must give 15,
    // halfway between 10 and the maximum of 20.
    EXPECT_NEAR(nat(Param_PHASING_SPEED, 0.1), 0.01, 1e-9);
    EXPECT_NEAR(nat(Param_PHASING_SPEED, 0.3), 0.1, 1e-9);
    EXPECT_NEAR(nat(Param_PHASING_SPEED, 0.9), 10, 1e-9);
    EXPECT_NEAR(nat(Param_PHASING_SPEED, 0.95), 15, 1e-9);
    // Halfway between 1 and 16 is 8.5, which must round up to 9.
    EXPECT_EQ(nat(Param_CRYST_RADIUS, 0.5), 9);
}

TEST(SpectralFreeze, TopBinAndVectorBoundFollowTheRate)
{
    struct Case
    {
        double fs;
        int e, v;
    };
    // The expected top bins fit a 20 kHz ceiling rounded up, 20000 x 4096 / 44100 = 1857.6 giving
    // 1858, and stop at 2048, half the transform. The second number is the largest 1 + 4n not
    // above the first, so the bins from 1 up to it form whole groups of four.
    for (const Case& c : { Case { 44100, 1858, 1857 }, Case { 48000, 1707, 1705 }, Case { 96000, 854, 853 },
                           Case { 32000, 2048, 2045 } })
    {
        Rig<SpectralFreeze> rig(c.fs);
        EXPECT_EQ(rig.unit->get_top_bin(), c.e) << c.fs;
        EXPECT_EQ(rig.unit->get_vec_bound(), c.v) << c.fs;
        EXPECT_EQ(rig.latency, 0);
    }
}

TEST(SpectralFreeze, WindowIsThePeriodicHann)
{
    Rig<SpectralFreeze> rig;
    const auto& w = rig.unit->use_window();
    ASSERT_EQ(w.size(), 4096u);
    // The periodic form divides by 4096, not 4095, so the closing zero is not stored and shifted
    // copies add up evenly.
    for (size_t i = 0; i < w.size(); i += 31)
        EXPECT_NEAR(w[i], std::pow(std::sin(unit_rig::pi * double(i) / 4096), 2), 2e-5) << i;
}

TEST(SpectralFreeze, ChannelsAnalyseAndSynthesiseOnTheirStaggeredHops)
{
    // Slot 0 on in the first block: channel 0 stores its phasors at 1024, completes at 2048 and
    // adds its first frozen frame at 2112; channel 1 completes at 1536 and starts at 1600.
    Rig<SpectralFreeze> rig;
    rig.set_nrm(Param_SLOT0_FREEZE, 1.0f);
    const Signal x = sfreeze_bin_sine(100, 4096, 0.5);
    auto state_after = [&](size_t end) {
        return std::make_pair(rig.unit->use_chn(0).slot_arr[0].state, rig.unit->use_chn(1).slot_arr[0].state);
    };
    // Compares with exact zero: before its first frozen frame a channel must have added nothing at
    // all to its ring.
    auto ring_empty = [&](int c) {
        for (float v : rig.unit->use_chn(c).syn_ring)
            if (v != 0)
                return false;
        return true;
    };
    struct Expect
    {
        size_t end;
        int s0, s1;
        bool ring0_empty, ring1_empty;
    };
    // Most events are bracketed: the row before 1024 ends at 960, one block of 64 earlier, and
    // must still show the old state. This pins each step to its block.
    const Expect steps[] = {
        { 512, 1, 2, true, true },    { 960, 1, 2, true, true },    { 1024, 2, 2, true, true },
        { 1472, 2, 2, true, true },   { 1536, 2, 3, true, true },   { 1600, 2, 3, true, false },
        { 2048, 3, 3, true, false },  { 2112, 3, 3, false, false },
    };
    size_t pos = 0;
    for (const Expect& e : steps)
    {
        // Only the samples since the last stop are fed, so the sine continues without a break
        // across the rows.
        rig.run(Signal(x.begin() + long(pos), x.begin() + long(e.end)), Signal(x.begin() + long(pos), x.begin() + long(e.end)));
        pos = e.end;
        SCOPED_TRACE(e.end);
        EXPECT_EQ(state_after(pos), std::make_pair(e.s0, e.s1));
        EXPECT_EQ(ring_empty(0), e.ring0_empty);
        EXPECT_EQ(ring_empty(1), e.ring1_empty);
    }
    EXPECT_EQ(rig.unit->use_chn(0).slot_arr[0].frame_count, 2);
}

TEST(SpectralFreeze, InputPassesUntilTheFirstSynthesisFrameThenFadesWithin2048Samples)
{
    Rig<SpectralFreeze> rig;
    const Signal x = unit_rig::noise(8192, 0.5, 3);
    const auto y = rig.run(x, x);
    // Exact equality, not closeness: until its first synthesis frame a channel has to hand its
    // input through untouched.
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(y[0][i], x[i]) << i;
    // Channel 1's first synthesis frame is at 576.
    for (size_t i = 0; i < 576; ++i)
        ASSERT_EQ(y[1][i], x[i]) << i;
    // No slot is frozen here, yet the input must fade away. Each channel gets 2048 samples from
    // its own first frame, at 64 for channel 0 and 576 for channel 1.
    EXPECT_LT(unit_rig::peak(y[0], 64 + 2048), 1e-7f);
    EXPECT_LT(unit_rig::peak(y[1], 576 + 2048), 1e-7f);
    // Gain curve ends.
    EXPECT_EQ(SpectralFreeze::dry_gain_of(0), 0.0f);
    EXPECT_EQ(SpectralFreeze::dry_gain_of(1), 1.0f);
    // Muted for good, also across a reset.
    int lat = 0;
    rig.unit->reset(44100, 64, lat);
    const auto y2 = rig.run(x, x);
    EXPECT_LT(unit_rig::peak(y2[0]), 1e-7f);
}

TEST(SpectralFreeze, FrozenSineOnABinCentrePlaysAtItsAmplitudeTimesTheGainWithContinuousPhase)
{
    for (double gain : { 1.0, 0.5 })
    {
        Rig<SpectralFreeze> rig;
        rig.set_nat(Param_SLOT0_GAIN, gain);
        const Signal x = sfreeze_bin_sine(100, 3 * 4096, 0.5);
        // After the switch 8192 samples of sine remain, so both channels finish capturing well
        // before the silence begins.
        const Signal y = sfreeze_freeze_and_play(rig, x, 4096, 16384);
        // Steady from the start of the silent part; one clean line at the sine's frequency.
        const double a = sfreeze_amp_at(y, 100, 4096, 8192);
        // A tolerance of 0.03 on 0.5 is 6 percent; scaling it with the gain keeps it equally
        // strict for both cases.
        EXPECT_NEAR(a, 0.5 * gain, 0.03 * gain) << gain;
        double e = 0;
        for (size_t i = 4096; i < 12288; ++i)
            e += double(y[i]) * y[i];
        const double rms = std::sqrt(e / 8192);
        // A pure sine of amplitude a has an RMS of a / sqrt(2). Phase jumps between overlapping
        // frames would spread energy to other frequencies and raise the RMS above that.
        EXPECT_NEAR(a / std::sqrt(2.0), rms, 0.02 * rms) << "energy outside the line";
        // The level stays.
        EXPECT_NEAR(sfreeze_amp_at(y, 100, 12288, 4096), a, 0.01 * a);
    }
}

TEST(SpectralFreeze, SilenceCaptureAndZeroGainPlayNothingButCountFrames)
{
    {
        Rig<SpectralFreeze> rig;
        const Signal y = sfreeze_freeze_and_play(rig, Signal(8192, 0.0f), 4096, 8192);
        // Silence must give exactly zero, and the slot must still reach the playing state: an
        // empty snapshot is a valid one.
        EXPECT_EQ(unit_rig::peak(y), 0.0f);
        const auto& slot = rig.unit->use_chn(0).slot_arr[0];
        EXPECT_EQ(slot.state, SpectralFreeze::SlotState_PLAYING);
        for (int k = 1; k < rig.unit->get_top_bin(); ++k)
        {
            ASSERT_EQ(slot.spec[size_t(k)], 0.0f);
        }
    }
    Rig<SpectralFreeze> rig;
    rig.set_nat(Param_SLOT0_GAIN, 0.0);
    const Signal y = sfreeze_freeze_and_play(rig, sfreeze_bin_sine(100, 8192, 0.5), 4096, 8192);
    EXPECT_LT(unit_rig::peak(y, 2048), 1e-7f);
    // The silent part alone spans 8192 / 1024 = 8 hops, so a slot with zero gain has to keep
    // counting frames as if it were heard.
    EXPECT_GE(rig.unit->use_chn(0).slot_arr[0].frame_count, 8);
}

TEST(SpectralFreeze, CrystallisationKeepsPeaksWithoutALargerNeighbourWithinTheRadius)
{
    // Bin 110 (amplitude 0.05) lies 10 bins above the louder bin 100 (0.5): radius 16 removes it,
    // radius 4 keeps it with the peak at the same half amplitude.
    auto ratio = [](int radius) {
        Rig<SpectralFreeze> rig;
        // Full amount, so a bin that loses to a louder neighbour is removed rather than merely
        // lowered.
        rig.set_nrm(Param_CRYST_AMOUNT, 1.0f);
        rig.set_nat(Param_CRYST_RADIUS, radius);
        Signal x = sfreeze_bin_sine(100, 3 * 4096, 0.5);
        const Signal x2 = sfreeze_bin_sine(110, 3 * 4096, 0.05);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += x2[i];
        const Signal y = sfreeze_freeze_and_play(rig, x, 4096, 12288);
        EXPECT_GT(sfreeze_amp_at(y, 100, 4096, 8192), 0.1);
        EXPECT_FLOAT_EQ(rig.unit->get_makeup(), 2.0f);
        // Dividing by bin 100 cancels the makeup of 2 and the equal loss of both peaks. What
        // remains is the input ratio 0.05 / 0.5 = 0.1, or nearly nothing when radius 16 reaches
        // across the 10 bins.
        return sfreeze_amp_at(y, 110, 4096, 8192) / sfreeze_amp_at(y, 100, 4096, 8192);
    };
    EXPECT_LT(ratio(16), 0.002);
    EXPECT_NEAR(ratio(4), 0.1, 0.01);
}

TEST(SpectralFreeze, CombKeepsEverySeventeenthBinAndMakesUpItsLoss)
{
    Rig<SpectralFreeze> rig;
    rig.set_nrm(Param_XFADE, 1.0f);
    rig.set_nrm(Param_XFADE_GAIN, 1.0f);
    // Tones on bins 35 (kept: 1 + 2 x 17) and 40 (removed).
    Signal x = sfreeze_bin_sine(35, 3 * 4096, 0.2);
    const Signal x2 = sfreeze_bin_sine(40, 3 * 4096, 0.2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += x2[i];
    const Signal y = sfreeze_freeze_and_play(rig, x, 4096, 12288);
    // The kept bins lie two further apart than this spacing value: 15 goes with a step of 17. Bin
    // 40 is 39 above the first kept bin, not a multiple of 17, and drops out.
    EXPECT_EQ(rig.unit->get_comb_spacing(), 15);
    EXPECT_FLOAT_EQ(rig.unit->get_makeup(), 3.25f);
    const double a35 = sfreeze_amp_at(y, 35, 4096, 8192);
    const double a40 = sfreeze_amp_at(y, 40, 4096, 8192);
    EXPECT_LT(a40, 1e-3 * a35);
    // Bin 35 alone of its lobe, times the makeup: the centre bin is half the windowed sine.
    EXPECT_GT(a35, 0.2);
}

TEST(SpectralFreeze, MakeupFollowsTheSlotGainsAndTheAutomaticLevelMutesAtTargetZero)
{
    {
        Rig<SpectralFreeze> rig;
        rig.run_mono(Signal(64, 0.0f));
        EXPECT_FLOAT_EQ(rig.unit->get_makeup(), 1.0f);
        // Parameters 1, 3, 5 and 7 are the four slot gains. Normalised 0.1 is 2^-3.5, about 0.088,
        // and with all of them that low the makeup must rise from 1 to 4.
        for (int s = 0; s < 4; ++s)
            rig.set_nrm(2 * s + 1, 0.1f);
        rig.run_mono(Signal(64, 0.0f));
        EXPECT_FLOAT_EQ(rig.unit->get_makeup(), 4.0f);
    }
    Rig<SpectralFreeze> rig;
    // In this mode the phasing speed acts as the level target. Left at its default the playback
    // must vanish, and at normalised 1 in the second rig it must sound.
    rig.set_nat(Param_DRY_MODE, DryMode_MUTE);
    const Signal y = sfreeze_freeze_and_play(rig, sfreeze_bin_sine(100, 8192, 0.5), 4096, 8192);
    EXPECT_LT(unit_rig::peak(y, 4096), 1e-7f);
    // A target of 1 holds the playback's bin level at 0.007.
    Rig<SpectralFreeze> rig2;
    rig2.set_nat(Param_DRY_MODE, DryMode_MUTE);
    rig2.set_nrm(Param_PHASING_SPEED, 1.0f);
    const Signal y2 = sfreeze_freeze_and_play(rig2, sfreeze_bin_sine(100, 8192, 0.5), 4096, 8192);
    EXPECT_GT(unit_rig::peak(y2, 4096), 1e-3f);
    EXPECT_TRUE(std::isfinite(unit_rig::peak(y2)));
}

TEST(SpectralFreeze, SwitchingOffAndOnRecapturesAndOnWhilePlayingChangesNothing)
{
    Rig<SpectralFreeze> rig;
    sfreeze_freeze_and_play(rig, sfreeze_bin_sine(100, 8192, 0.5), 4096, 4096);
    // A reference into the unit, so the checks below read the live slot after every run; mag is a
    // copy and keeps the old magnitude.
    const auto& slot = rig.unit->use_chn(0).slot_arr[0];
    ASSERT_EQ(slot.state, SpectralFreeze::SlotState_PLAYING);
    const float mag = slot.spec[100];
    // The input is silent by now, so a wrongly repeated capture would leave the playing state or
    // lose the stored magnitude.
    rig.set_nrm(Param_SLOT0_FREEZE, 1.0f);
    rig.run_mono(Signal(1024, 0.0f));
    EXPECT_EQ(slot.state, SpectralFreeze::SlotState_PLAYING);
    EXPECT_EQ(slot.spec[100], mag);
    rig.set_nrm(Param_SLOT0_FREEZE, 0.0f);
    rig.run_mono(Signal(64, 0.0f));
    EXPECT_EQ(slot.state, SpectralFreeze::SlotState_OFF);
    rig.set_nrm(Param_SLOT0_FREEZE, 1.0f);
    rig.run_mono(Signal(64, 0.0f));
    EXPECT_EQ(slot.state, SpectralFreeze::SlotState_WAIT_FIRST);
    // The new capture takes the new (silent) input.
    rig.run_mono(Signal(4096, 0.0f));
    EXPECT_EQ(slot.state, SpectralFreeze::SlotState_PLAYING);
    EXPECT_EQ(slot.spec[100], 0.0f);
}

TEST(SpectralFreeze, CopyFromAMasterPlaysTheSameSnapshotFromItsFrameCount)
{
    Rig<SpectralFreeze> master;
    sfreeze_freeze_and_play(master, sfreeze_bin_sine(100, 8192, 0.5), 4096, 4096);
    Rig<SpectralFreeze> slave;
    // The slave has only ever heard noise, so the sine measured at the end can come from nowhere
    // but the copied snapshot.
    slave.run_mono(unit_rig::noise(2048, 0.5, 4));
    slave.unit->set_all_bins_from_master(nullptr, *master.unit, 0);
    for (int c = 0; c < 2; ++c)
    {
        const auto& a = master.unit->use_chn(c).slot_arr[0];
        const auto& b = slave.unit->use_chn(c).slot_arr[0];
        EXPECT_EQ(b.state, a.state);
        EXPECT_EQ(b.frame_count, a.frame_count);
        EXPECT_EQ(b.gain, a.gain);
        EXPECT_EQ(b.spec, a.spec);
        for (float v : slave.unit->use_chn(c).syn_ring)
            ASSERT_EQ(v, 0.0f);
        // Each channel returns to its own starting hop position, which keeps the offset between
        // the two channels after the copy.
        EXPECT_EQ(slave.unit->use_chn(c).syn_hop_pos, slave.unit->use_chn(c).syn_hop_init);
    }
    // The slave sounds the snapshot.
    const Signal y = slave.run_mono(Signal(8192, 0.0f));
    EXPECT_NEAR(sfreeze_amp_at(y, 100, 4096, 4096), 0.5, 0.03);
}

TEST(SpectralFreeze, OneInputCopiesChannelZeroAndNoInputGivesSilence)
{
    Rig<SpectralFreeze> rig;
    const Signal x = unit_rig::noise(4096, 0.5, 5);
    // The filler of 7 in the second output shows up if the unit leaves it unwritten.
    Signal o0(x.size()), o1(x.size(), 7.0f);
    for (size_t pos = 0; pos < x.size(); pos += 64)
    {
        // The array has a single entry, so the unit must take the count of 1 at its word and not
        // read a second pointer.
        const float* in[1] = { x.data() + pos };
        float* out[2] = { o0.data() + pos, o1.data() + pos };
        rig.block(in, out, 64, 1, 2);
    }
    // Equality holds for every sample only if output 1 is a copy; processed by itself, channel 1
    // would start its fade 512 samples later.
    EXPECT_EQ(o0, o1);
    float l[64], r[64];
    std::fill(l, l + 64, 3.0f);
    std::fill(r, r + 64, 3.0f);
    float* out[2] = { l, r };
    // With a count of 0 the input array may be null, and the old contents of both outputs must be
    // overwritten with zeros.
    rig.block(nullptr, out, 64, 0, 2);
    EXPECT_EQ(unit_rig::peak(Signal(l, l + 64)), 0.0f);
    EXPECT_EQ(unit_rig::peak(Signal(r, r + 64)), 0.0f);
}

TEST(SpectralFreeze, NothingAboveTheTopBinIsCapturedAt96kHz)
{
    const double fs = 96000;
    Rig<SpectralFreeze> rig(fs);
    // At 96 kHz bin 900 is about 21.1 kHz and lies above the top bin of 854. Bin 100, near 2.3
    // kHz, serves as the control that must still play at 0.5.
    Signal x = sfreeze_bin_sine(900, 3 * 4096, 0.5, fs);
    const Signal low = sfreeze_bin_sine(100, 3 * 4096, 0.5, fs);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += low[i];
    const Signal y = sfreeze_freeze_and_play(rig, x, 4096, 12288);
    EXPECT_NEAR(sfreeze_amp_at(y, 100, 4096, 8192, fs), 0.5, 0.03);
    EXPECT_LT(sfreeze_amp_at(y, 900, 4096, 8192, fs), 1e-4);
    EXPECT_EQ(rig.unit->use_chn(0).slot_arr[0].spec[900], 0.0f);
}

TEST(SpectralFreeze, PolynomialArcTangentAndSineStayCloseToTheLibrary)
{
    // The angles stop just short of pi on either side, because there the arc tangent jumps by a
    // whole turn and a tiny error would look huge.
    for (double a = -3.1; a < 3.1; a += 0.05)
        EXPECT_NEAR(SpectralFreeze::atan2_approx(float(std::sin(a)), float(std::cos(a))), a, 0.011) << a;
    // The argument is in turns, not radians: 0.25 stands for a quarter turn and must give about 1.
    for (double t = -0.5; t <= 0.5; t += 0.01)
        EXPECT_NEAR(SpectralFreeze::sin_approx(float(t)), std::sin(2 * unit_rig::pi * t), 0.002) << t;
}

TEST(SpectralFreeze, BadInputGivesFiniteBoundedOutput)
{
    const float nan = std::nanf("");
    // The settings are all four slots on, the same with crystallisation and comb at their maximum,
    // the automatic level at its highest target, and NaN or out-of-range parameter values. The
    // bound of 1e9 only rules out runaway growth and infinities; it says nothing about a sensible
    // level.
    sfreeze_check_bad_input(
        {
            { { 0, 1.0f }, { 2, 1.0f }, { 4, 1.0f }, { 6, 1.0f } },
            { { 0, 1.0f }, { 2, 1.0f }, { 4, 1.0f }, { 6, 1.0f }, { Param_CRYST_AMOUNT, 1.0f },
              { Param_CRYST_RADIUS, 1.0f }, { Param_XFADE, 1.0f }, { Param_XFADE_GAIN, 1.0f }, { 1, 1.0f } },
            { { 0, 1.0f }, { Param_DRY_MODE, 1.0f }, { Param_PHASING_SPEED, 1.0f } },
            { { 0, nan }, { 1, nan }, { Param_CRYST_AMOUNT, nan }, { Param_CRYST_RADIUS, nan }, { Param_XFADE, 9.0f },
              { Param_XFADE_GAIN, -2.0f }, { Param_DRY_MODE, nan }, { Param_PHASING_SPEED, 5.0f }, { 2, 3.0f } },
        },
        1e9f);
}

} // namespace sfreeze_test
