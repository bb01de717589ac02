/*
 * Runs a stereo block through an eight-band noise gate, in place, and keeps band readings from
 * which suggested levels are worked out. filter() notes button presses and scales the auxiliary
 * pair first, because both must happen even in blocks that skip the gate. run_gate() then turns
 * the band levels into events, fills the exchange array, processes, and lets record_analysis()
 * read one band. Dry/wet mixing and the on/off fade follow, using input copies taken before the
 * gate overwrote the buffers. analysis_band ties the steps together: it selects the monitored band
 * before processing and moves on only after that band is recorded.
 */
#include "effects/own/noise_bleach/Didadu_FX_Noise_Bleach.h"

#include "dsp/piapi/ProcInfo.h"
#include "effects/own/FX_DryWetFade.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace xchg = vad::pi::nzbl::exchange;

// Constants the gate gets every block: no link source, link mode 1, no band bypassed.
constexpr float kBleachNoLink = -1.0f;
constexpr float kBleachLinkMode = 1.0f;

// Multiplies n samples by g, which then glides by step towards target without passing it; a g
// already at the target scales the block (0 or below clears it). Returns the g reached.
float bleach_glide_gain (float* a, float* b, float g, float target, float step, int n)
{
    // An exact comparison is enough, because the min and max in the glide below land on the target
    // itself.
    if (g == target)
    {
        if (g <= 0.0f)
        {
            // Writing zeros gives silence even where the input holds infinities or non-numbers,
            // which a multiplication by 0 would not.
            std::fill (a, a + n, 0.0f);
            std::fill (b, b + n, 0.0f);
        }
        else
            for (int i = 0; i < n; ++i)
            {
                a[i] *= g;
                b[i] *= g;
            }
        return g;
    }
    // The gain is applied before it moves, so the first sample still gets the old one. From 0
    // towards 1 in steps of 0.001, a 64-sample block ends at about 0.064 and the next block
    // continues there.
    for (int i = 0; i < n; ++i)
    {
        a[i] *= g;
        b[i] *= g;
        g = g < target ? std::min (g + step, target) : std::max (g - step, target);
    }
    return g;
}
} // namespace

Didadu_FX_Noise_Bleach::Didadu_FX_Noise_Bleach (double sampleRate)
    : sample_rate (sampleRate), period ((float) (1.0 / sampleRate)), gate (new vad::pi::nzbl::NoiseBleach (host))
{
    for (auto& v : vectors)
        v.assign ((size_t) kVectorSize, 0.0f);
    // Channel 0's eight bands come first, then channel 1's, each at a fixed stride of kMaxBlock
    // whatever the block's length.
    monitor_buffers.assign ((size_t) (2 * kBands * kMaxBlock), 0.0f);
    // Levels lie in 0..1, so -1 matches none of them and the first run sends all nine parameters.
    std::fill (std::begin (last_sent), std::end (last_sent), -1.0f);
    int latency = 0;
    gate->reset (sampleRate, block_length, latency);
}

// Taking the levels lowers the flag, so each answer is handed over once. On false, `levels` is
// left untouched. An answer not yet taken is replaced if a later press is answered first.
bool Didadu_FX_Noise_Bleach::take_suggested_levels (float levels[kBands])
{
    if (! suggestions_ready)
        return false;
    suggestions_ready = false;
    std::copy (std::begin (analysis.suggested), std::end (analysis.suggested), levels);
    return true;
}

void Didadu_FX_Noise_Bleach::filter (float* left, float* right, float* auxLeft, float* auxRight, const int*,
                                     const float* sub0, int sub0Varies, bool solo0, const float* sub1, int sub1Varies,
                                     bool solo1, const float* sub2, int sub2Varies, bool solo2, const float* sub3,
                                     int sub3Varies, bool solo3, const float* sub4, int sub4Varies, bool solo4,
                                     const float* sub5, int sub5Varies, bool solo5, const float* sub6, int sub6Varies,
                                     bool solo6, const float* sub7, int sub7Varies, bool solo7, bool lrLink,
                                     bool gateButton, bool cleanButton, bool bleachButton, float general,
                                     const float* dryWet, int dryWetVaries, bool on, int, int n, bool computeWaveforms)
{
    using fx_dry_wet::unit_range;
    // The copies and monitor buffers hold kMaxBlock samples, so a longer block would overrun them.
    // Such a block passes unchanged, and its button states are not seen either.
    if (n < 1 || n > kMaxBlock)
        return;
    waveform_flag = computeWaveforms;
    // A press counts in whatever block it comes; its answer waits for processed blocks.
    analysis.take_buttons (gateButton, cleanButton, bleachButton);
    const bool hasAux = auxLeft != nullptr && auxRight != nullptr;
    const float firstMix = unit_range (dryWet[0], 1.0f);

    // The auxiliary pair follows the first "Dry/Wet" value, gliding over up to 1000 samples.
    if (hasAux)
        aux_gain = bleach_glide_gain (auxLeft, auxRight, aux_gain, firstMix, kAuxStep, n);

    // The main pair already is the dry signal here, so it stays as it came. The on/off level does
    // not move during these blocks; a fade under way resumes where it stopped.
    if (dryWetVaries == 0 && firstMix == 0.0f)
    {
        // Cleared once, not with every skipped block.
        if (! analysis.empty)
            analysis.clear();
        return;
    }

    // Fully off, the input passes untouched and the analysis keeps its records. Switching on lifts
    // the level one step off zero, so this block already goes through the gate and the fade can
    // begin.
    if (on_off_level == 0.0f)
    {
        if (! on)
            return;
        on_off_level = fx_dry_wet::kOnOffStep;
    }
    std::copy (left, left + n, dry_copy[0]);
    std::copy (right, right + n, dry_copy[1]);
    // The second condition catches the block in which the switch goes off while the level is still
    // 1.
    const bool fading = on_off_level < 1.0f || ! on;
    if (fading)
    {
        std::copy (left, left + n, fade_copy[0]);
        std::copy (right, right + n, fade_copy[1]);
    }

    const float* const subs[kBands] = { sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7 };
    const int subVaries[kBands] = { sub0Varies, sub1Varies, sub2Varies, sub3Varies,
                                    sub4Varies, sub5Varies, sub6Varies, sub7Varies };
    const bool solos[kBands] = { solo0, solo1, solo2, solo3, solo4, solo5, solo6, solo7 };
    run_gate (left, right, hasAux ? auxLeft : nullptr, hasAux ? auxRight : nullptr, subs, subVaries, solos, lrLink,
              unit_range (general, 1.0f), n);

    if (dryWetVaries != 0 || firstMix != 1.0f)
        fx_dry_wet::mix_dry_wet (left, right, dry_copy[0], dry_copy[1], dryWet, dryWetVaries, firstMix, 1.0f, n);
    // Fading after the dry/wet mix makes the crossfade run between the untouched input and the
    // complete effect.
    if (fading)
        on_off_level = fx_dry_wet::fade_on_off (left, right, fade_copy[0], fade_copy[1], on_off_level, on, n);
}

void Didadu_FX_Noise_Bleach::run_gate (float* left, float* right, float* auxLeft, float* auxRight,
                                       const float* const* subs, const int* subVaries, const bool* solos,
                                       bool lrLink, float general, int n)
{
    using fx_dry_wet::unit_range;
    const bool hasAux = auxLeft != nullptr;

    // Parameter events at the block's start: the global level stays at its top, the band levels
    // follow "0 SUB" .. "7 SUB"; an unchanged, steady value sends nothing.
    int eventCount = 0;
    for (int p = 0; p < kUnitParams; ++p)
    {
        // Parameter 0 is the global level, so band b is parameter b + 1: p = 3 reads subs[2]. Only
        // the block's first value is used.
        const float value = p == 0 ? 1.0f : unit_range (subs[p - 1][0], 1.0f);
        const bool varies = p > 0 && subVaries[p - 1] != 0;
        // A varying level is sent every block even if its first value repeats. With one event per
        // parameter at most, the nine-entry arrays cannot overflow.
        if (value == last_sent[p] && ! varies)
            continue;
        last_sent[p] = value;
        events[eventCount] = vad::piapi::EventTs::make_param (0, p, value);
        event_list[eventCount] = &events[eventCount];
        ++eventCount;
    }

    // The exchange block, filled anew every block.
    std::fill (std::begin (information), std::end (information), 0.0f);
    for (int b = 0; b < kBands; ++b)
    {
        information[xchg::link_src + b] = kBleachNoLink;
        information[xchg::link_mode + b] = kBleachLinkMode;
        information[xchg::bypass + b] = 0.0f;
        information[24 + b] = -1.0f; // a group the gate does not read
        information[xchg::solo + b] = solos[b] ? 1.0f : 0.0f;
    }
    information[xchg::invert] = 0.0f;
    information[xchg::split_detect] = lrLink ? 0.0f : 1.0f;
    information[xchg::gate_amount] = general;
    information[xchg::removed_out] = hasAux ? 1.0f : 0.0f;
    // The gate must be told the band before it processes, since record_analysis() afterwards reads
    // the monitor buffers of this same index.
    information[xchg::monitor_band] = (float) analysis_band;
    information[xchg::monitor_on] = waveform_flag ? 1.0f : 0.0f;

    std::copy (left, left + n, vectors[kInLeft].begin());
    std::copy (right, right + n, vectors[kInRight].begin());
    if (hasAux)
    {
        std::copy (auxLeft, auxLeft + n, vectors[kAuxInLeft].begin());
        std::copy (auxRight, auxRight + n, vectors[kAuxInRight].begin());
    }
    // The auxiliary entries are set even without a pair; the channel count of 2 then keeps their
    // old contents out of the input.
    const float* sources[4] = { vectors[kInLeft].data(), vectors[kInRight].data(), vectors[kAuxInLeft].data(),
                                vectors[kAuxInRight].data() };
    float* destinations[xchg::nbr_out_full];
    destinations[0] = vectors[kOutLeft].data();
    destinations[1] = vectors[kOutRight].data();
    destinations[xchg::out_removed] = vectors[kAuxOutLeft].data();
    destinations[xchg::out_removed + 1] = vectors[kAuxOutRight].data();
    for (int k = 0; k < 2 * kBands; ++k)
        destinations[xchg::out_monitor_0 + k] = monitor_buffers.data() + (size_t) (k * kMaxBlock);
    // The exchange array travels as an output channel but works both ways: it carries the settings
    // filled in above and comes back with the gains and meters the analysis reads.
    destinations[xchg::out_exchange] = information;

    vad::piapi::ProcInfo proc;
    proc.in_buf_arr = sources;
    proc.out_buf_arr = destinations;
    proc.nbr_in_chn = hasAux ? 4 : 2;
    proc.nbr_out_chn = xchg::nbr_out_full;
    proc.nbr_spl = n;
    proc.evt_arr = event_list;
    proc.nbr_evt = eventCount;
    sent_events = eventCount;
    gate->process_block (proc);

    std::copy (vectors[kOutLeft].begin(), vectors[kOutLeft].begin() + n, left);
    std::copy (vectors[kOutRight].begin(), vectors[kOutRight].begin() + n, right);
    if (hasAux)
    {
        std::copy (vectors[kAuxOutLeft].begin(), vectors[kAuxOutLeft].begin() + n, auxLeft);
        std::copy (vectors[kAuxOutRight].begin(), vectors[kAuxOutRight].begin() + n, auxRight);
    }
    record_analysis (solos, n);
    // Only processed blocks advance the band, so a full round takes eight of them.
    analysis_band = (analysis_band + 1) % kBands;
}

void Didadu_FX_Noise_Bleach::record_analysis (const bool* solos, int n)
{
    // The band's two monitor buffers: channel 0 at analysis row b, channel 1 at row 8 + b.
    const float* bandLeft = monitor_buffers.data() + (size_t) (analysis_band * kMaxBlock);
    // For band 3 the left signal starts at float 192 and the right at (8 + 3) * 64 = 704.
    const float* bandRight = monitor_buffers.data() + (size_t) ((kBands + analysis_band) * kMaxBlock);
    analysis.record_block (analysis_band, information, bandLeft, bandRight, waveform_flag, n, sample_rate);
    recorded_band = analysis_band;
    // The flag is only raised here, so an answer survives later blocks until it is taken.
    if (analysis.suggest (solos))
        suggestions_ready = true;
}
