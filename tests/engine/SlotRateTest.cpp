// What a sample-rate change writes into each type's unit, and what clearing reaches.

#include "SlotTestSupport.h"

#include "effects/AllUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace slot_test;

namespace
{
// The element is freed when this helper returns, so a slot built here must take what it needs from
// it inside the constructor. The rate goes straight to the constructor, which is why some tests
// below check rate fields without a further rate call.
std::unique_ptr<Engine_FX> make_slot (int type, double rate = 44100.0)
{
    auto element = fx_element (type);
    return std::make_unique<Engine_FX> (element.get(), rate, 0, false, nullptr);
}

// Checks p[0] to p[n - 1]. Callers pass line_length + 2 for the delay lines, because the two
// samples past the nominal length belong to the buffer and have to be emptied too.
bool all_zero (const float* p, int64_t n)
{
    return std::all_of (p, p + n, [] (float v) { return v == 0.0f; });
}

// A 64-sample stereo block for a unit's process_block: its buffers (inputs filled with `left`
// and `right`) and the description pointing at them.
struct StereoBlock
{
    // The pointer arrays are members as well, so info can refer to them for the whole life of the
    // block. A caller changes the signal by overwriting the vectors' contents and leaves info
    // alone.
    explicit StereoBlock (float left = 0.0f, float right = 0.0f) : inL (64, left), inR (64, right), outL (64), outR (64)
    {
        info.in_buf_arr = ins;
        info.out_buf_arr = outs;
        info.nbr_in_chn = 2;
        info.nbr_out_chn = 2;
        info.nbr_spl = 64;
    }
    // A copy's info would still point at the pointer arrays of the source block and dangle once
    // that block is gone, so copying is ruled out.
    StereoBlock (const StereoBlock&) = delete;
    StereoBlock& operator= (const StereoBlock&) = delete;

    std::vector<float> inL, inR, outL, outR;
    // Members initialise in declaration order, so the four vectors have to stay declared above
    // these arrays for data() to be valid here. Resizing a vector later could move its storage and
    // leave these pointers stale.
    const float* ins[2] = { inL.data(), inR.data() };
    float* outs[2] = { outL.data(), outR.data() };
    vad::piapi::ProcInfo info;
};
} // namespace

TEST (SlotRate, DelayLinesAreResizedZeroedAndTheStateReset)
{
    // The constructor's lines hold 8 x rate + 10 samples; the rate change that ends the creation
    // replaces them by 8 x rate.
    Didadu_FX_Delay direct (48000.0, 8.0, 0.3);
    EXPECT_EQ (direct.line_length, 384010);

    struct Case { double rate; int64_t length; };
    // The first case repeats the rate the slot was built with: the delay is resized and emptied
    // even when the rate does not change, unlike the flanger further down.
    for (const Case& c : { Case { 44100.0, 352800 }, Case { 48000.0, 384000 }, Case { 96000.0, 768000 },
                           Case { 192000.0, 1536000 } })
    {
        auto fx = make_slot (0, 44100.0);
        auto& u = *fx->unit_Delay;
        // The state is dirtied with values that differ from the expected reset values, so a field
        // the reset skipped shows up. The reference u is used again after prepareToPlay, so the
        // unit object has to survive the rate change while its lines are replaced.
        u.line_left[100] = 1.0f;
        u.running_counter = 99;
        u.running_flag = true;
        u.state_counter = 5;
        u.remembered[2] = 0.5f;
        fx->prepareToPlay (c.rate, 64, 1, nullptr);
        EXPECT_EQ (u.line_length, c.length) << c.rate;
        EXPECT_FLOAT_EQ (u.line_length_f, (float) c.length);
        EXPECT_TRUE (all_zero (u.line_left, u.line_length + 2));
        EXPECT_TRUE (all_zero (u.line_right, u.line_length + 2));
        EXPECT_EQ (u.running_counter, 0);
        EXPECT_FALSE (u.running_flag);
        EXPECT_EQ (u.state_counter, 0);
        // The reset value of a remembered entry is -1, not 0, so zeroing the whole unit would not
        // pass.
        EXPECT_EQ (u.remembered[2], -1.0f);
        EXPECT_EQ (u.longest_delay_seconds, 8.0);
        // At 44100 Hz the two coefficients are 0.0001 and 0.00001. They shrink as the rate grows,
        // for example to about 0.000046 and 0.0000046 at 96000 Hz.
        EXPECT_FLOAT_EQ (u.smoothing[0], (float) (4.41 / c.rate));
        EXPECT_FLOAT_EQ (u.smoothing[1], (float) (0.441 / c.rate));
    }
}

// Samples the gain-only mode's smoother takes to reach a new target.
static int cpx_gain_ramp_samples (MR_Cpx& w)
{
    // The count means something only if the smoother rests at another value than 2. It ends at 2,
    // so a second measurement without a reset in between would return 0.
    w.gain_smoother.setTargetValue (2.0f);
    int steps = 0;
    // The limit turns a ramp that never finishes into a wrong count instead of a hanging test.
    while (w.gain_smoother.isSmoothing() && steps < 100000)
    {
        w.gain_smoother.getNextValue();
        ++steps;
    }
    return steps;
}

TEST (SlotRate, CompressorGainSmootherAndUnitFollowTheRate)
{
    // Both expected counts are 10 ms: 441 / 44100 and 480 / 48000. The first measurement leaves
    // the smoother at 2, so finding current and target at 1 after prepareToPlay shows that the
    // rate change reset it, and it also gives the second measurement its starting point.
    auto fx = make_slot (61);
    EXPECT_EQ (cpx_gain_ramp_samples (*fx->wrap_Cpx), 441);
    fx->wrap_Cpx->last_gain = 0.25f;
    fx->prepareToPlay (48000.0, 64, 0, nullptr);
    EXPECT_EQ (fx->wrap_Cpx->sample_rate, 48000.0);
    EXPECT_EQ (fx->wrap_Cpx->unit->get_sample_freq(), 48000.0f);
    EXPECT_EQ (fx->wrap_Cpx->last_gain, -1.0f);
    EXPECT_EQ (fx->wrap_Cpx->gain_smoother.getCurrentValue(), 1.0f);
    EXPECT_EQ (fx->wrap_Cpx->gain_smoother.getTargetValue(), 1.0f);
    EXPECT_EQ (cpx_gain_ramp_samples (*fx->wrap_Cpx), 480);
}

TEST (SlotRate, LiveControlKeepsAtLeast11025AndItsValuesWhenUnchanged)
{
    // Two rates below the floor and the floor itself give the same stored rate, and the inverse is
    // taken from the raised value, not from the requested one.
    for (double rate : { 2000.0, 8000.0, 11025.0 })
    {
        auto fx = make_slot (9, rate);
        EXPECT_EQ (fx->unit_LiveControl->sample_rate, 11025.0) << rate;
        EXPECT_DOUBLE_EQ (fx->unit_LiveControl->inverse_rate, 1.0 / 11025.0);
    }
    auto fx = make_slot (9, 8000.0);
    fx->unit_LiveControl->inverse_rate = 123.0; // marks "not rewritten"
    // 8000 and 4000 Hz are both raised to 11025, so the stored rate stays the same and the marker
    // survives. The comparison therefore has to use the raised rate; comparing the requested rates
    // would rewrite the inverse here.
    fx->set_Samplerate (4000.0, 0);
    EXPECT_EQ (fx->unit_LiveControl->inverse_rate, 123.0);
    fx->set_Samplerate (22050.0, 0);
    EXPECT_EQ (fx->unit_LiveControl->sample_rate, 22050.0);
    EXPECT_DOUBLE_EQ (fx->unit_LiveControl->inverse_rate, 1.0 / 22050.0);
}

TEST (SlotRate, FlangerLinesAreEmptiedOnlyByAnotherRate)
{
    auto fx = make_slot (3);
    auto& u = *fx->unit_Flanger;
    u.line_left[10] = 0.5f;
    u.write_left = 7;
    u.feedback_right = 0.3f;
    u.wet = 0.8f;
    // Setting the current rate again must leave the line and its write position alone, so running
    // audio is not cut.
    fx->set_Samplerate (44100.0, 0);
    EXPECT_EQ (u.line_left[10], 0.5f);
    EXPECT_EQ (u.write_left, 7);

    fx->set_Samplerate (96000.0, 0);
    EXPECT_TRUE (all_zero (u.line_left.data(), Didadu_FX_Flanger::kLineSize));
    EXPECT_EQ (u.write_left, 0);
    EXPECT_EQ (u.write_right, 0);
    EXPECT_EQ (u.feedback_left, 0.0f);
    EXPECT_EQ (u.feedback_right, 0.0f);
    EXPECT_EQ (u.wet, 0.0f);
    // The limits are 0.5 ms and 2.5 ms in samples. At 96000 Hz the shortest delay is 48 samples
    // and the range is 240 - 48 = 192.
    EXPECT_FLOAT_EQ (u.shortest_samples, 0.5f * 0.001f * 96000.0f);
    EXPECT_FLOAT_EQ (u.range_samples, 2.5f * 0.001f * 96000.0f - 0.5f * 0.001f * 96000.0f);
}

// The slot is built at the start-up rate and prepared at the host's: the sweep must still span
// 50 to 5000 Hz.
TEST (SlotRate, PhaserSweepSpans50To5000HzAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto fx = make_slot (4, 44100.0);
        fx->prepareToPlay (rate, 64, 0, nullptr);
        const auto& u = *fx->unit_Phaser;
        // The sweep limits are stored as fractions of half the rate, so multiplying by rate / 2
        // gives Hz again. A low limit left over from 44100 Hz, 50 / 22050, would read as about 218
        // Hz at 192000 Hz.
        EXPECT_FLOAT_EQ (u.low * (float) (rate / 2), 50.0f) << rate;
        EXPECT_FLOAT_EQ (u.high * (float) (rate / 2), 5000.0f) << rate;
        EXPECT_FLOAT_EQ (u.period, 1.0f / (float) rate);
    }
}

TEST (SlotRate, DistortionFactorsOversamplerAndWorkBuffers)
{
    auto fx = make_slot (2);
    auto& u = *fx->unit_Distortion;
    // Construction may already have initialised the oversampler, so the test counts from here
    // instead of assuming zero.
    const int inits = u.init_processing_count;
    fx->prepareToPlay (48000.0, 64, 0, nullptr);
    // At 44100 Hz factor_a would be 1/64 and factor_b about 1/16. At 48000 Hz they move in
    // opposite directions, to about 0.0170 and 0.0574.
    EXPECT_FLOAT_EQ (u.factor_a, 48000.0f / 2822400.0f);
    EXPECT_FLOAT_EQ (u.factor_b, 1.0f / (48000.0f * 0.00036281178f));
    EXPECT_EQ (u.init_processing_count, inits + 1);
    EXPECT_EQ (u.oversampler->getOversamplingFactor(), 16u);
    // The work buffers hold one 64-sample block at the oversampled rate, 1024 samples a side.
    EXPECT_EQ (u.work_left.size(), 64u * 16u);
    EXPECT_EQ (u.work_right.size(), 64u * 16u);
    // The same rate again still re-prepares the oversampler.
    fx->set_Samplerate (48000.0, 0);
    EXPECT_EQ (u.init_processing_count, inits + 2);
}

TEST (SlotRate, ControlStepsOfRingModAndOstrel2)
{
    struct Case { double rate; int ringInverse, table, ostrelInverse; };
    // 1/s = 16r/44100 and 32r/44100, truncated; table = min(trunc(300r/44100), 2416).
    const Case cases[] = { { 44100.0, 16, 300, 32 }, { 48000.0, 17, 326, 34 }, { 96000.0, 34, 653, 69 },
                           { 192000.0, 69, 1306, 139 }, { 400000.0, 145, 2416, 290 } };
    // At 48000 Hz the untruncated values are 17.41, 326.5 and 34.8, which give 17, 326 and 34. The
    // two inverses are truncated separately: at 192000 Hz 69.66 becomes 69 but 139.3 becomes 139,
    // not twice 69. At 400000 Hz the table would need 2721 entries and stops at 2416.
    for (const auto& c : cases)
    {
        auto ring = make_slot (7, c.rate);
        const auto& r = *ring->unit_RingMod;
        EXPECT_FLOAT_EQ (r.control_step, 44100.0f / (float) (16.0 * c.rate));
        EXPECT_EQ (r.control_step_inverse, c.ringInverse) << c.rate;
        EXPECT_EQ (r.table_length, c.table) << c.rate;
        // The inverse follows the truncated and capped length, so the two fields have to be
        // updated together.
        EXPECT_FLOAT_EQ (r.table_length_inverse, 1.0f / (float) c.table);
        EXPECT_DOUBLE_EQ (r.rate_over_1024, c.rate / 1024.0);
        const float p = 1.0f / (float) c.rate;
        // The coefficient rises towards 1 with the rate, from about 0.934 at 44100 Hz to about
        // 0.984 at 192000 Hz.
        EXPECT_FLOAT_EQ (r.smoothing, 0.00031830987f / (p + 0.00031830987f));
        EXPECT_FLOAT_EQ (r.period_x250, 250.0f * p);
        EXPECT_EQ (r.flux->sample_rate, c.rate);

        auto ostrel = make_slot (15, c.rate);
        const auto& o = *ostrel->unit_Ostrel2;
        EXPECT_EQ (o.control_step_inverse, c.ostrelInverse) << c.rate;
        EXPECT_FLOAT_EQ (o.period_x50, 50.0f * p);
        EXPECT_EQ (o.flux->sample_rate, c.rate);
    }
}

// The window is truncation(rate x 0.015f) with the single-precision constant and a double product:
// 0.015f lies just below 0.015, so 48000 Hz gives 719, not 720.
TEST (SlotRate, VoiceWindowAndUnits)
{
    struct Case { double rate; int window; };
    for (const Case& c : { Case { 44100.0, 661 }, Case { 48000.0, 719 }, Case { 96000.0, 1439 } })
    {
        auto fx = make_slot (18, c.rate);
        const auto& v = *fx->unit_SeedVoice;
        EXPECT_EQ (v.window_length, c.window) << c.rate;
        // The inverse belongs to the truncated window, 1 / 719 at 48000 Hz, not to the exact
        // product.
        EXPECT_DOUBLE_EQ (v.window_inverse, 1.0 / c.window);
        EXPECT_DOUBLE_EQ (v.inverse_rate, 1.0 / c.rate);
        // The scale is 1 at 44100 Hz and falls as the rate rises, to 0.91875 at 48000 Hz.
        EXPECT_FLOAT_EQ (v.rate_scale, (float) (1.0 / c.rate) * 44100.0f);
        for (const auto& unit : v.freezes)
        {
            ASSERT_NE (unit, nullptr);
            EXPECT_EQ (unit->get_state(), 1);
            EXPECT_EQ (unit->get_sample_freq(), (float) c.rate);
        }
    }
}

TEST (SlotRate, OwnUnitsStoreTheirRateFields)
{
    const double r = 96000.0;
    const float p = 1.0f / (float) r;

    auto filter = make_slot (1);
    filter->unit_Filter->svf_right->ic1 = 0.5;
    filter->set_Samplerate (r, 0);
    const auto& f = *filter->unit_Filter;
    EXPECT_EQ (f.sample_rate, r);
    EXPECT_EQ (f.svf_right->ic1, 0.0);
    EXPECT_EQ (f.vowel->get_sample_freq(), (float) r);
    EXPECT_EQ (f.distapf->sample_rate, r);
    EXPECT_EQ (f.distapf->unit->get_sample_freq(), (float) r);
    EXPECT_EQ (f.moog->sample_rate, r);
    EXPECT_EQ (f.moog->unit->get_sample_freq(), (float) r);
    EXPECT_EQ (f.moog->unit->get_max_block_len(), 64);

    auto reverb = make_slot (5);
    EXPECT_EQ (reverb->unit_Freeverb->applied_color, 0.5f); // from the constructor's 50 to the stored 0.5
    reverb->set_Samplerate (r, 0);
    EXPECT_EQ (reverb->unit_Freeverb->sample_rate, r);
    // This count is absolute: building the slot and one rate change together mute each model
    // twice, so an extra mute in either step fails here.
    EXPECT_EQ (reverb->unit_Freeverb->model_left.mute_count, 2);
    EXPECT_EQ (reverb->unit_Freeverb->model_right.mute_count, 2);

    auto volume = make_slot (6);
    volume->set_Samplerate (r, 0);
    EXPECT_EQ (volume->unit_Volume->sample_rate, r);
    EXPECT_DOUBLE_EQ (volume->unit_Volume->period, 1.0 / r);
    EXPECT_EQ (volume->unit_Volume->short_delay.line_left.size(), 9605u); // (int)(96000 x 0.1f) + 5
    EXPECT_EQ (volume->unit_Volume->short_delay.current, 3.0f);

    auto bit = make_slot (8);
    bit->set_Samplerate (r, 0);
    EXPECT_FLOAT_EQ (bit->unit_BitRed->four_periods, (float) (1.0 / r) * 4.0f);

    auto doda = make_slot (10);
    doda->set_Samplerate (r, 0);
    // Tap offsets of random-offset values 0.5: 0.02 x frac(125.22545 x 0.5) + 50 = 50.0122545;
    // ceil((50.0122545 + 0.0253) x 96000 x 0.01) and ceil((50.0122545 + 0.07) x 96000 x 0.01).
    EXPECT_EQ (doda->unit_Reverb->sample_rate, r);
    for (const auto& c : doda->unit_Reverb->channels)
    {
        // For both taps frac(62.612725) = 0.612725 and 0.02 times that is 0.0122545. The products
        // with 960 are about 48036.05 and 48078.96, and rounding up gives 48037 and 48079.
        EXPECT_EQ (c.tap_length[0], 48037);
        EXPECT_EQ (c.tap_length[7], 48079);
    }

    // The Flux engine empties its banks and ring position and takes normalisation 1 again; the
    // noise generator starts from its seed.
    auto flux = make_slot (11);
    // The reference is read again after the rate change, so the engine has to be reset in place
    // rather than replaced.
    auto& e = *flux->unit_Flux->flux;
    e.normalisation_amount = 0.5f;
    e.has_slice[1] = true;
    e.slice_length[1] = 200;
    e.write_position = 123;
    e.peak[0] = 0.7f;
    // Drawing one value moves the generator off its seed; otherwise the seed check below could
    // pass without a reset.
    flux->unit_Flux->next_noise();
    flux->set_Samplerate (r, 0);
    EXPECT_EQ (flux->unit_Flux->sample_rate, r);
    EXPECT_FLOAT_EQ (flux->unit_Flux->period, p);
    EXPECT_EQ (e.sample_rate, r);
    EXPECT_DOUBLE_EQ (e.sample_period, 1.0 / r);
    EXPECT_EQ (e.normalisation_amount, 1.0f);
    EXPECT_FALSE (e.has_slice[1]);
    EXPECT_EQ (e.slice_length[1], 0);
    EXPECT_EQ (e.write_position, 0);
    EXPECT_EQ (e.peak[0], 0.0f);
    EXPECT_EQ (flux->unit_Flux->noise_state, Didadu_FX_Flux::kNoiseSeed);

    auto bleach = make_slot (12);
    bleach->set_Samplerate (r, 0);
    EXPECT_FLOAT_EQ (bleach->unit_NoiseBleach->period, p);
    EXPECT_EQ (bleach->unit_NoiseBleach->sample_rate, r);
    EXPECT_EQ (bleach->unit_NoiseBleach->gate->get_sample_freq(), (float) r);
    EXPECT_EQ (bleach->unit_NoiseBleach->gate->get_max_block_len(), 64);

    auto zor = make_slot (13);
    zor->set_Samplerate (r, 0);
    EXPECT_DOUBLE_EQ (zor->unit_ZOR2->period, 1.0 / r);

    auto seed = make_slot (17);
    seed->set_Samplerate (r, 0);
    EXPECT_EQ (seed->unit_SeedFX->sample_rate, r);
    EXPECT_EQ (seed->unit_SeedFX->flag, 1);
}

TEST (SlotRate, FreezeMachineResetsMasterAndFourSlaves)
{
    for (int type : { 16, 91 })
    {
        auto fx = make_slot (type, 44100.0);
        // Both types run the same class but keep it under different slot pointers, so the rate has
        // to reach it by either route.
        MR_FreezeMachine& m = type == 16 ? *fx->unit_Vevodave : *fx->wrap_FreezeMachine;
        fx->prepareToPlay (48000.0, 64, 0, nullptr);
        EXPECT_EQ (m.sample_rate, 48000.0);
        EXPECT_FLOAT_EQ (m.release_step, 40.0f / 48000.0f);
        EXPECT_FLOAT_EQ (m.scan_slew_step, 500.0f / 48000.0f);
        EXPECT_EQ (m.master->get_sample_freq(), 48000.0f);
        EXPECT_EQ (m.master->get_max_block_len(), 64);
        for (const auto& s : m.slaves)
        {
            EXPECT_EQ (s->get_sample_freq(), 48000.0f);
            EXPECT_EQ (s->get_max_block_len(), 64);
            EXPECT_EQ (s->get_state(), vad::piapi::PluginInterface::State_ACTIVE);
        }
    }
}

TEST (SlotRate, LibraryWrappersAreResetForBlocksOf64WhateverTheBlockValue)
{
    // The constructor's block value varies here while the unit must still be reset for 64 samples,
    // whether the value is zero, smaller or larger.
    for (int blockValue : { 0, 32, 512 })
    {
        auto element = fx_element (65);
        Engine_FX fx (element.get(), 48000.0, blockValue, false, nullptr);
        EXPECT_EQ (fx.wrap_DistApf->unit->get_state(), 1);
        EXPECT_EQ (fx.wrap_DistApf->unit->get_sample_freq(), 48000.0f);
        EXPECT_EQ (fx.wrap_DistApf->unit->get_max_block_len(), 64);
        EXPECT_EQ (fx.wrap_DistApf->max_block_len, 64);
        EXPECT_EQ (fx.wrap_DistApf->on_off_level, 0.0f);
        for (float v : fx.wrap_DistApf->last_sent)
            EXPECT_EQ (v, -1.0f);
    }
    auto comb = make_slot (75);
    EXPECT_EQ (MR_HyperComb::remembered_count, 26);
    EXPECT_EQ (MR_HyperComb::nbr_param, 46);
    comb->set_Samplerate (96000.0, 0);
    EXPECT_EQ (comb->wrap_HyperComb->sample_rate, 96000.0);
    EXPECT_EQ (comb->wrap_HyperComb->unit->get_sample_freq(), 96000.0f);
    auto moog = make_slot (76);
    moog->set_Samplerate (96000.0, 0);
    EXPECT_EQ (moog->wrap_MoogLpf->sample_rate, 96000.0);
    EXPECT_EQ (moog->wrap_MoogLpf->unit->get_sample_freq(), 96000.0f);
    EXPECT_EQ (moog->wrap_MoogLpf->last_mode, -1);
    EXPECT_TRUE (moog->wrap_MoogLpf->fade_in_pending);
}

TEST (SlotClear, ReachesTheUnitsOfTypes0_5_10And88)
{
    auto delay = make_slot (0);
    auto& d = *delay->unit_Delay;
    d.line_left[5] = 0.7f;
    // This is the last sample of the buffer, the second one past line_length; a clear that stopped
    // at line_length would leave it.
    d.line_right[d.line_length + 1] = 0.2f;
    d.state_counter = 3;
    d.remembered[4] = 0.9f;
    const int delayClears = d.clear_count;
    delay->Clear_Buffers();
    EXPECT_EQ (d.clear_count, delayClears + 1);
    EXPECT_TRUE (all_zero (d.line_left, d.line_length + 2));
    EXPECT_TRUE (all_zero (d.line_right, d.line_length + 2));
    EXPECT_EQ (d.state_counter, 0);
    EXPECT_EQ (d.remembered[4], -1.0f);
    EXPECT_FLOAT_EQ (d.smoothing[0], (float) (4.41 / 44100.0));
    EXPECT_FLOAT_EQ (d.smoothing[2], (float) (0.441 / 44100.0));

    auto reverb = make_slot (5);
    const int mutes = reverb->unit_Freeverb->model_left.mute_count;
    reverb->unit_Freeverb->model_left.buffers[3] = 1.0f;
    reverb->Clear_Buffers();
    EXPECT_EQ (reverb->unit_Freeverb->model_left.mute_count, mutes + 1);
    EXPECT_EQ (reverb->unit_Freeverb->model_right.mute_count, mutes + 1);
    EXPECT_EQ (reverb->unit_Freeverb->model_left.buffers[3], 0.0f);

    auto doda = make_slot (10);
    auto& rizi = *doda->unit_Reverb;
    const int clears = rizi.clear_count;
    rizi.channels[1].allpasses[2].buffer[5] = 1.0f;
    rizi.channels[1].allpasses[2].position = 17;
    rizi.channels[0].taps_line[9] = 1.0f;
    doda->Clear_Buffers();
    EXPECT_EQ (rizi.clear_count, clears + 1);
    EXPECT_EQ (rizi.channels[1].allpasses[2].buffer[5], 0.0f);
    EXPECT_EQ (rizi.channels[1].allpasses[2].position, 0);
    EXPECT_EQ (rizi.channels[0].taps_line[9], 0.0f);

    // The plate reverb: a block of signal leaves its reflection rings and tank lines holding
    // audio; the slot's clear empties them.
    auto rorevizov = make_slot (88);
    auto& plate = *rorevizov->wrap_Rorevizov->unit;
    StereoBlock signal (0.5f, -0.25f);
    plate.process_block (signal.info);
    // Looks at the whole reflection ring and at 64 tank positions per channel, one for each sample
    // of the block just processed. It reads the unit through a reference, so the clear has to keep
    // the same object.
    const auto holds_audio = [&plate] {
        bool any = false;
        for (int c = 0; c < 2; ++c)
        {
            for (float v : plate.use_chn (c).ring)
                any = any || v != 0.0f;
            for (int k = 1; k <= 64; ++k)
                any = any || plate.use_tank().use_channel (c).line.use_apf().use_line().read_ring (-k) != 0.0f;
        }
        return any;
    };
    // Without this precondition the final check would also pass on a reverb that had stored
    // nothing.
    ASSERT_TRUE (holds_audio());
    rorevizov->Clear_Buffers();
    EXPECT_FALSE (holds_audio());
}

// After a clear the plate reverb is silent at once: silence in gives exact zeros out, with every
// line, filter and DC-blocker state emptied (a preset load must not let the old tail through).
TEST (SlotClear, PlateReverbGivesExactSilenceAfterTheClear)
{
    auto rorevizov = make_slot (88);
    auto& plate = *rorevizov->wrap_Rorevizov->unit;
    StereoBlock block;
    auto &inL = block.inL, &inR = block.inR, &outL = block.outL, &outR = block.outR;
    auto& info = block.info;
    // The fixed seed makes the noise the same in each run.
    juce::Random random (88);
    // 700 blocks are 44800 samples, a little over a second at 44100 Hz, so the tail has time to
    // build up before the clear.
    for (int b = 0; b < 700; ++b)
    {
        for (int i = 0; i < 64; ++i)
        {
            inL[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
            inR[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
        }
        plate.process_block (info);
    }
    ASSERT_GT (std::abs (outL[10]) + std::abs (outR[10]), 0.0f);

    rorevizov->Clear_Buffers();
    // Filling in place keeps the storage that info points at, so the same description now delivers
    // silence.
    std::fill (inL.begin(), inL.end(), 0.0f);
    std::fill (inR.begin(), inR.end(), 0.0f);
    float loudest = 0.0f;
    for (int b = 0; b < 100; ++b)
    {
        plate.process_block (info);
        for (int i = 0; i < 64; ++i)
            loudest = std::max ({ loudest, std::abs (outL[(size_t) i]), std::abs (outR[(size_t) i]) });
    }
    // The comparison is exact on purpose: a tolerance would hide a faint remainder in a filter or
    // a DC blocker.
    EXPECT_EQ (loudest, 0.0f);
}

TEST (SlotClear, OtherTypesKeepTheirAudioStateAndSettings)
{
    auto flanger = make_slot (3);
    // The flanger's line has to keep its sample through Clear_Buffers; among these tests it is
    // emptied by a change of rate.
    flanger->unit_Flanger->line_left[3] = 0.4f;
    flanger->Clear_Buffers();
    EXPECT_EQ (flanger->unit_Flanger->line_left[3], 0.4f);

    auto delay = make_slot (0);
    // The delay's audio state is emptied by the clear, but its parameter position and the slot's
    // rate are settings and have to stay.
    const float time = param (*delay, 0).SG_GUI_POS_CURRENT_IN;
    delay->Clear_Buffers();
    EXPECT_EQ (param (*delay, 0).SG_GUI_POS_CURRENT_IN, time);
    EXPECT_EQ (delay->sample_rate, 44100.0);
}
