// Photocell phaser ("zavod", unit type 82): per channel an LFO drives a lamp, the lamp a
// photocell, and the photocell tunes a four-stage phase network with saturation and feedback.
// The LFOs run a settable phase apart; the wet signals are crossmixed, panned and mixed with
// the dry input.
#pragma once

#include "dsp/osc/LfoModule.h"
#include "units/scheme/UnitScheme.h"
#include "units/zavod/PhotocellNetwork.h"
#include "units/zavod/ZavodEzudDesc.h"

namespace vad::pi::zavod
{

/// A linear ramp over one block or sub-block, retargeted at block rate.
struct ZavodRamp
{
    int len = 64;
    int remaining = 0;
    float inv_len = 1.0f / 64.0f;
    float beg = 0.0f;
    float cur = 0.0f;
    float tgt = 0.0f;
    float step = 0.0f;

    void retarget(float v) noexcept
    {
        tgt = v;
        step = (v - cur) * inv_len;
        remaining = len;
    }
    void set_length(int n) noexcept
    {
        if (n == len || n <= 0)
            return;
        len = n;
        inv_len = 1.0f / float(n);
        if (remaining > 0 && step != 0.0f)
        {
            step = (tgt - cur) * inv_len;
            remaining = n;
        }
    }
    void advance(int n) noexcept
    {
        beg = cur;
        if (remaining > 0)
        {
            cur += step * float(n);
            remaining -= n;
            if (remaining <= 0)
            {
                remaining = 0;
                step = 0.0f;
                cur = tgt;
            }
        }
    }
    void snap() noexcept
    {
        beg = cur = tgt;
        step = 0.0f;
        remaining = 0;
    }
};

class ZavodEzud : public UnitScheme<ZavodEzud, ZavodEzudDesc>
{
public:
    explicit ZavodEzud(piapi::HostInterface& host);

    /// Lamp drive of a unit value u (clipped to 0..1): 0 at 0, 1 at 1.
    static float drive_of(float u) noexcept;
    /// Pan gains of channel 0 and 1 for a pan position p.
    static void pan_gains(float p, float& g0, float& g1) noexcept;

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// The LFO of channel c.
    const dsp::ctrl::lfo::LfoModule& use_lfo(int c) const { return chn_arr[c & 1].lfo; }
    /// The network of channel c.
    const PhotocellNetwork& use_network(int c) const { return chn_arr[c & 1].net; }

private:
    struct Channel
    {
        dsp::ctrl::lfo::LfoModule lfo;
        ZavodRamp drive;
        ZavodRamp pan;
        PhotocellNetwork net;
    };

    vbase::util::NotificationFlagCascadeSingle mix_flag;
    vbase::util::NotificationFlagCascadeSingle diff_flag;
    vbase::util::NotificationFlagCascadeSingle lfo_flag;
    vbase::util::NotificationFlagCascadeSingle speed_flag;
    vbase::util::NotificationFlagCascadeSingle shape_flag;
    vbase::util::NotificationFlagCascadeSingle phase_flag;
    vbase::util::NotificationFlagCascadeSingle hold_flag;
    vbase::util::NotificationFlagCascadeSingle wave_flag;

    Channel chn_arr[2];
    float stereo_diff = 0.0f;
    float depth = 0.0f;
    float half_width = 0.0f;
    ZavodRamp mix;
    ZavodRamp xmix;
    ZavodRamp fdbk;
    PhotocellRate rate;

    float lfo_drive(const Channel& chn) const noexcept;
    void resync_channel_1() noexcept;
};

} // namespace vad::pi::zavod
