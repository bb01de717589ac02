// Velvet freeze: descriptor and curves, the hash, threshold, crossfade and dry curves, capture
// of a windowed grain and its normalised playback, onset density, the channels' shared onset
// pattern, crossfade weights, dry modes, grain-size changes while playing, the reset that keeps
// frozen slots, one or no input and bad input.

#include "units/vfreeze/VelvetFreeze.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vfreeze_test
{

using namespace vad::pi::vfreeze;
using unit_rig::Rig;
using unit_rig::Signal;

// The sum is kept in double so that long stretches lose no precision. The range is half open and
// must not be empty: with to equal to from, the division gives 0 / 0.
double vfreeze_rms(const Signal& x, size_t from, size_t to)
{
    double e = 0;
    for (size_t i = from; i < to; ++i)
        e += double(x[i]) * x[i];
    return std::sqrt(e / double(to - from));
}

TEST(VelvetFreezeDesc, MatchesTheParameterTable)
{
    VelvetFreezeDesc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "velvetfreeze");
    EXPECT_EQ(info.name, "Velvet freeze\nVelv freeze\nVelFrz");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "spectral" }));
    // Each row ends in a natural value and the text expected for it: a gain of 0.5 reads -6.0 and
    // 2 reads +6.0, while the crossfade position 4 reads 400.0.
    unit_rig::check_param_table<VelvetFreeze>({
        { 0, "Slot 0 freeze\nS0 freeze\nS0 frz\nS0F", "", 0, 1, 0, 0, 0, 1, "On" },
        { 1, "Slot 0 gain\nS0 gain\nS0G", "dB", 0, 2, 0, 0, 1, 0.5, "-6.0" },
        { 2, "Slot 1 freeze\nS1 freeze\nS1 frz\nS1F", "", 0, 1, 0, 0, 0, 0, "Off" },
        { 3, "Slot 1 gain\nS1 gain\nS1G", "dB", 0, 2, 0, 0, 1, 2, "+6.0" },
        { 4, "Slot 2 freeze\nS2 freeze\nS2 frz\nS2F", "", 0, 1, 0, 0, 0, 1, "On" },
        { 5, "Slot 2 gain\nS2 gain\nS2G", "dB", 0, 2, 0, 0, 1, 1, "+0.0" },
        { 6, "Slot 3 freeze\nS3 freeze\nS3 frz\nS3F", "", 0, 1, 0, 0, 0, 1, "On" },
        { 7, "Slot 3 gain\nS3 gain\nS3G", "dB", 0, 2, 0, 0, 1, 1, "+0.0" },
        { 8, "Crossfade\nXFade\nXFd", "", 0, 4, 0, 0, 0, 4, "400.0" },
        { 9, "Crossfade gain\nXFade gain\nXfd gain\nXfG", "dB", 0, 2, 0, 0, 0, 1, "+0.0" },
        { 10, "Dry mode\nDMode\nDrM", "", 0, 2, 0, 0, 0, 1, "Cut" },
        { 11, "Grain size\nGr size\nGSz", "ms", 0.03125, 0.5, 0, 0, 0.25, 0.125, "125" },
        { 12, "Density\nDens\nDns", "", 4, 64, 0, 0, 32, 16, "16.0" },
    });
    auto nat = [&](int p, double x) { return d.get_param_info(vad::piapi::ParamCateg_GLOBAL, p).conv_nrm_to_nat(x); };
    // Each tenth of the knob is a factor of sqrt(2), about 3 dB, ending at 2. A normalised 0.8
    // therefore gives 2 / 2 = 1, which the crossfade test relies on. k = 0 is left out because the
    // table's minimum is 0, while this formula would give 0.0625 there.
    for (int k = 1; k <= 10; ++k)
        EXPECT_NEAR(nat(1, k / 10.0), 2 * std::pow(std::sqrt(2.0), k - 10), 1e-9) << k;
    for (int k = 0; k <= 4; ++k)
    {
        EXPECT_NEAR(nat(Param_GRAIN_SIZE, k / 4.0), 0.03125 * std::pow(2.0, k), 1e-12) << k;
        EXPECT_NEAR(nat(Param_DENSITY, k / 4.0), 4 * std::pow(2.0, k), 1e-9) << k;
    }
    // Between two octave points the density is linear: 0.125 lies halfway from 4 to 8 and gives 6,
    // where a purely exponential curve would give 5.66.
    EXPECT_NEAR(nat(Param_DENSITY, 0.125), 6, 1e-9);
}

TEST(VelvetFreeze, HashThresholdFadeAndDryCurves)
{
    // The hash of 0 is 0; of 1 a known mix of both multiplies.
    EXPECT_EQ(VelvetFreeze::hash_impulse(0), 0u);
    // The expected value is mixed step by step in uint32_t, so both multiplications wrap modulo
    // 2^32. The first shift leaves 1 unchanged, since 1 >> 16 is 0.
    uint32_t x = 1;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    EXPECT_EQ(VelvetFreeze::hash_impulse(1), x);
    // D / N of 2^32, low bit cleared.
    EXPECT_EQ(VelvetFreeze::compute_threshold(32, 11025), (uint32_t(double(32.0f / 11025.0f) * 4294967296.0 + 0.5)) & ~1u);
    EXPECT_EQ(VelvetFreeze::compute_threshold(1, 2) & 1u, 0u);
    // More than one onset per sample saturates instead of wrapping to 0.
    EXPECT_EQ(VelvetFreeze::compute_threshold(64, 62), 0xFFFFFFFEu);
    EXPECT_FLOAT_EQ(VelvetFreeze::fade_of(0), 1.0f);
    // Two equal halves give 2 x 0.70245^2 = 0.98687, the dip at the middle of a crossfade. That is
    // why the power bound in the loop below starts at 0.986 and not at 1.
    EXPECT_NEAR(VelvetFreeze::fade_of(0.5f), 0.70245f, 1e-5f);
    EXPECT_NEAR(VelvetFreeze::fade_of(1), 0.0f, 1e-7f);
    for (float d = 0; d <= 1.0f; d += 0.05f)
    {
        const float p = VelvetFreeze::fade_of(d) * VelvetFreeze::fade_of(d) + VelvetFreeze::fade_of(1 - d) * VelvetFreeze::fade_of(1 - d);
        EXPECT_GE(p, 0.986f) << d;
        // The curve's power sum peaks at 1.0034 near d = 0.15 and 0.85 (+0.015 dB).
        EXPECT_LE(p, 1.0035f) << d;
    }
    EXPECT_EQ(VelvetFreeze::dry_shape_of(0), 0.0f);
    // The curve must already sit at exactly 1 when it reaches 0.8, and must still be 1 at the end.
    EXPECT_EQ(VelvetFreeze::dry_shape_of(0.8f), 1.0f);
    EXPECT_EQ(VelvetFreeze::dry_shape_of(1), 1.0f);
}

TEST(VelvetFreeze, CaptureTakesTheLastGrainWindowedAndPlaysItAtItsLevel)
{
    const double fs = 44100;
    Rig<VelvetFreeze> rig(fs);
    // With the dry path muted, the output holds nothing but the frozen slot.
    rig.set_nat(Param_DRY_MODE, DryMode_MUTE);
    rig.set_nat(Param_GRAIN_SIZE, 0.0625);
    // 8192 samples are more than the 2756 of one grain, so the history holds sine over the whole
    // length the capture looks back.
    const Signal x = unit_rig::sine(440, fs, 8192, 0.5);
    rig.run_mono(x);
    // The freeze is set between two runs, so the capture happens in the first block of the next
    // one.
    rig.set_nrm(Param_SLOT0_FREEZE, 1.0f);
    const Signal y = rig.run_mono(Signal(size_t(fs), 0.0f));
    const auto& slot = rig.unit->use_chn(0).slot_arr[0];
    ASSERT_EQ(slot.state, VelvetFreeze::SlotState_PLAYING);
    const int len = int(std::lround(0.0625 * fs));
    // This must stay an ASSERT: the loop below indexes the grain up to len and would read out of
    // bounds if the size differed.
    ASSERT_EQ(int(slot.grain.size()), len);
    // The grain is the last len samples before the capture block's end, times sin^2(i pi / L);
    // the capture block is the first of y, whose input is silence.
    const size_t end = 8192 + 64;
    for (int i = 0; i < len; i += 37)
    {
        const size_t at = end - size_t(len) + size_t(i);
        const float in = at < 8192 ? x[at] : 0.0f;
        // The window is 0 at i = 0 and reaches 1 at i = len / 2 = 1378.
        const double w = std::pow(std::sin(unit_rig::pi * i / len), 2);
        ASSERT_NEAR(slot.grain[size_t(i)], in * w, 2e-5) << i;
    }
    // Normalised to the grain's RMS (taken before the window) once the follower has settled.
    EXPECT_NEAR(vfreeze_rms(y, size_t(0.3 * fs), y.size()), slot.grain_rms, 0.15 * slot.grain_rms);
    EXPECT_GT(slot.grain_rms, 0.1f);
    EXPECT_LE(unit_rig::peak(y), 16 * 2 * 0.5f * 40);
    // Ring: the power of two above L + 62.
    EXPECT_EQ(slot.ring_size, 4096);
}

TEST(VelvetFreeze, OnsetsOccurAtTheDensityPerGrainLengthAndBothChannelsShareThem)
{
    const double fs = 44100;
    Rig<VelvetFreeze> rig(fs);
    rig.set_nat(Param_DENSITY, 16);
    // The two seeds make the channels' audio differ. Their grains must then differ too, while the
    // onset counter and threshold have to stay equal.
    Signal l = unit_rig::noise(16384, 0.5, 1), r = unit_rig::noise(16384, 0.5, 2);
    rig.run(l, r);
    rig.set_nrm(Param_SLOT0_FREEZE, 1.0f);
    rig.run(Signal(64, 0.0f), Signal(64, 0.0f));
    const auto& s0 = rig.unit->use_chn(0).slot_arr[0];
    const auto& s1 = rig.unit->use_chn(1).slot_arr[0];
    EXPECT_EQ(s0.imp_counter, s1.imp_counter);
    EXPECT_EQ(s0.imp_threshold, s1.imp_threshold);
    EXPECT_NE(s0.grain, s1.grain);
    // Count onsets over many grain lengths with the unit's own hash and threshold.
    const uint32_t thr = s0.imp_threshold;
    const int len = int(s0.grain.size());
    int onsets = 0;
    // 200 grain lengths at a density of 16 should hold about 3200 onsets. The random spread is
    // near 57, so the tolerance of 1 per grain, 200 in total, is wide enough for a sound hash and
    // still catches a wrong threshold.
    const int span = 200 * len;
    // An onset falls wherever the hash of the sample counter is at or below the threshold. Counter
    // 0 always qualifies, because its hash is 0.
    for (int i = 0; i < span; ++i)
        onsets += VelvetFreeze::hash_impulse(uint32_t(i)) <= thr;
    EXPECT_NEAR(double(onsets) / 200, 16.0, 1.0);
}

TEST(VelvetFreeze, CrossfadeWeighsNeighbouringSlots)
{
    // Two slots from the same input; gains 0, so only the crossfade gain sounds.
    auto level = [](float pos, float xgain_nrm) {
        Rig<VelvetFreeze> rig;
        rig.set_nat(Param_DRY_MODE, DryMode_MUTE);
        // The slot gains are the odd parameters 1, 3, 5 and 7. At 0 they remove each slot's own
        // contribution.
        for (int s = 0; s < 4; ++s)
            rig.set_nat(2 * s + 1, 0.0);
        rig.set_nat(Param_XFADE, pos);
        rig.set_nrm(Param_XFADE_GAIN, xgain_nrm);
        rig.run_mono(unit_rig::noise(22050, 0.5, 3));
        rig.set_nrm(Param_SLOT0_FREEZE, 1.0f);
        const Signal y = rig.run_mono(Signal(22050, 0.0f));
        return vfreeze_rms(y, 11025, 22050) / rig.unit->use_chn(0).slot_arr[0].grain_rms;
    };
    // A normalised 0.8 is a crossfade gain of 1, and position 0 gives slot 0 its full weight.
    EXPECT_NEAR(level(0, 0.8f), 1.0, 0.15);
    // Position 4 wraps round to slot 0, so it must sound the same as position 0.
    EXPECT_NEAR(level(4, 0.8f), 1.0, 0.15);
    // Halfway to slot 1 the weight is fade_of(0.5). Slot 1 is not frozen and adds nothing.
    EXPECT_NEAR(level(0.5f, 0.8f), 0.70245, 0.12);
    // 1.5 lies between slots 1 and 2, more than one step from slot 0, so slot 0 gets no weight.
    EXPECT_LT(level(1.5f, 0.8f), 1e-6);
    EXPECT_LT(level(0, 0.0f), 1e-6);
}

TEST(VelvetFreeze, DryModesMixCutAndMute)
{
    const Signal x = unit_rig::sine(500, 44100, 44100, 0.5);
    struct Case
    {
        int mode;
        bool freeze;
        double dry_level; // expected share of the dry sine at the end
    };
    // Mix keeps the dry signal even while a slot is frozen, Cut passes it only until one is, and
    // Mute drops it even with none frozen.
    for (const Case& c : { Case { DryMode_MIX, true, 1 }, Case { DryMode_CUT, false, 1 }, Case { DryMode_CUT, true, 0 },
                           Case { DryMode_MUTE, false, 0 } })
    {
        Rig<VelvetFreeze> rig;
        rig.set_nat(Param_DRY_MODE, c.mode);
        rig.set_nat(Param_SLOT0_GAIN, 0.0); // the frozen slot itself is silent
        rig.run_mono(Signal(x.begin(), x.begin() + 22050));
        if (c.freeze)
            rig.set_nrm(Param_SLOT0_FREEZE, 1.0f);
        // The second half continues the sine where the first stopped, so the only change the unit
        // sees is the freeze.
        const Signal y = rig.run_mono(Signal(x.begin() + 22050, x.end()));
        // The measured stretch starts 11025 samples after the freeze, past the end of the dry
        // ramp, and holds exactly 125 cycles of 500 Hz.
        const double a = std::abs(unit_rig::tone(y, 500, 44100, 11025, 22050));
        EXPECT_NEAR(a, 0.5 * c.dry_level, 0.01) << c.mode << " " << c.freeze;
    }
}

TEST(VelvetFreeze, GrainSizeChangesApplyAtTheNextCaptureAndTheDryRampAtOnce)
{
    Rig<VelvetFreeze> rig;
    rig.run_mono(unit_rig::noise(22050, 0.5, 4));
    rig.set_nrm(Param_SLOT0_FREEZE, 1.0f);
    rig.run_mono(Signal(64, 0.0f));
    const auto& slot = rig.unit->use_chn(0).slot_arr[0];
    // The length is copied because slot is a reference into the unit and follows later captures.
    const size_t len = slot.grain.size();
    EXPECT_EQ(len, 11025u);
    rig.set_nat(Param_GRAIN_SIZE, 0.0625);
    rig.set_nat(Param_DENSITY, 8);
    rig.run_mono(Signal(64, 0.0f));
    EXPECT_EQ(slot.grain.size(), len);
    // The new density applies to the playing slot at once, but is spread over the length of the
    // grain it holds: 8 / 11025, not 8 / 2756.
    EXPECT_EQ(slot.imp_threshold, VelvetFreeze::compute_threshold(8, int(len)));
    EXPECT_EQ(rig.unit->use_chn(0).dry.len, (2756 + 1) / 2);
    // A block has to run with the freeze off before it is set again. The slot captures anew only
    // on that change, as the unchanged grain above shows.
    rig.set_nrm(Param_SLOT0_FREEZE, 0.0f);
    rig.run_mono(Signal(64, 0.0f));
    rig.set_nrm(Param_SLOT0_FREEZE, 1.0f);
    rig.run_mono(Signal(64, 0.0f));
    EXPECT_EQ(slot.grain.size(), 2756u);
}

TEST(VelvetFreeze, ResetKeepsFrozenSlotsAndEmptiesRingsAndHistories)
{
    Rig<VelvetFreeze> rig;
    rig.set_nat(Param_DRY_MODE, DryMode_MUTE);
    rig.run_mono(unit_rig::noise(22050, 0.5, 5));
    rig.set_nrm(Param_SLOT0_FREEZE, 1.0f);
    rig.run_mono(Signal(4096, 0.0f));
    const auto& slot = rig.unit->use_chn(0).slot_arr[0];
    // Grain and RMS are copied before the reset, since slot would show the values after it.
    const std::vector<float> grain = slot.grain;
    const float rms = slot.grain_rms;
    int lat = 0;
    rig.unit->reset(44100, 64, lat);
    EXPECT_EQ(slot.state, VelvetFreeze::SlotState_PLAYING);
    EXPECT_EQ(slot.grain, grain);
    EXPECT_EQ(slot.grain_rms, rms);
    // The onset pattern starts again from its first sample, although the grain itself is kept.
    EXPECT_EQ(slot.imp_counter, 0u);
    EXPECT_EQ(slot.flw_ms, 0.0f);
    for (float v : slot.ring)
        ASSERT_EQ(v, 0.0f);
    for (float v : rig.unit->use_chn(0).history)
        ASSERT_EQ(v, 0.0f);
    // Still sounding at its level after the reset.
    const Signal y = rig.run_mono(Signal(44100, 0.0f));
    EXPECT_NEAR(vfreeze_rms(y, 22050, 44100), rms, 0.2 * rms);
    // A capture right after a reset takes silence, not the audio from before it.
    rig.set_nrm(Param_SLOT0_FREEZE + 2, 1.0f);
    rig.unit->reset(44100, 64, lat);
    rig.run_mono(Signal(64, 0.0f));
    EXPECT_EQ(rig.unit->use_chn(0).slot_arr[1].grain_rms, 0.0f);
}

TEST(VelvetFreeze, ThreeOutputsCopyOutputZeroAndNoInputGivesSilence)
{
    Rig<VelvetFreeze> rig;
    const Signal x = unit_rig::noise(64, 0.5, 6);
    // The third buffer is filled with 5 so that an output the unit never writes cannot pass as a
    // copy.
    Signal o0(64), o1(64), o2(64, 5.0f);
    const float* in[2] = { x.data(), x.data() };
    float* out[3] = { o0.data(), o1.data(), o2.data() };
    rig.block(in, out, 64, 2, 3);
    EXPECT_EQ(o2, o0);
    // The buffers still hold the previous block, so a peak of exactly 0 shows that the unit
    // overwrote them without reading any input.
    rig.block(nullptr, out, 64, 0, 2);
    EXPECT_EQ(unit_rig::peak(o0), 0.0f);
    EXPECT_EQ(unit_rig::peak(o1), 0.0f);
}

TEST(VelvetFreeze, BadInputGivesFiniteBoundedOutput)
{
    const float nan = std::nanf("");
    // These are normalised values. The first set freezes all four slots with the longest grain and
    // highest density, the second pairs the shortest grain with that density, and the third feeds
    // NaN and values outside 0 to 1 into the parameters themselves.
    const std::vector<unit_rig::Setting> settings = {
        { { 0, 1.0f }, { 2, 1.0f }, { 4, 1.0f }, { 6, 1.0f }, { Param_DENSITY, 1.0f }, { Param_GRAIN_SIZE, 1.0f } },
        { { 0, 1.0f }, { Param_DENSITY, 1.0f }, { Param_GRAIN_SIZE, 0.0f }, { Param_XFADE_GAIN, 1.0f },
          { Param_DRY_MODE, 0.5f } },
        { { 0, nan }, { 1, nan }, { Param_GRAIN_SIZE, nan }, { Param_DENSITY, 7.0f }, { Param_XFADE, -3.0f },
          { Param_DRY_MODE, nan }, { 2, 1.0f } },
    };
    const double rates[] = { 44100.0, 2000.0, 192000.0, 8000.0 };
    const int blocks[] = { 64, 1, 0, 63, 65 };
    int k = 0;
    for (const auto& s : settings)
        for (const auto& sig : unit_rig::bad_signals(8192))
        {
            const double fs = rates[k % 4];
            const int blk = blocks[(k / 4 + k) % 5];
            ++k;
            Rig<VelvetFreeze> rig(fs, 64);
            for (const auto& kv : s)
                rig.set_nrm(kv.first, kv.second);
            const auto out = rig.run(sig.second, sig.second, blk);
            const float pk = std::max(unit_rig::peak(out[0]), unit_rig::peak(out[1]));
            EXPECT_LE(pk, 1e9f) << "signal " << sig.first << " rate " << fs << " block " << blk;
        }
}

} // namespace vfreeze_test
