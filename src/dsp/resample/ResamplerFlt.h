// Plays a looped mip-mapped sample at any pitch: reads the level that suits the pitch at a
// 32.32 position through a polyphase interpolator, at twice the output rate for pitches of 0
// and above (then decimated), and crossfades over 64 samples when the level changes.
#pragma once

#include "dsp/resample/Downsampler2Flt.h"
#include "dsp/resample/InterpPack.h"
#include "dsp/resample/MipMapFlt.h"

#include <cstdint>
#include <vector>

namespace rskit
{

class ResamplerFlt
{
public:
    // Output samples per pass.
    static constexpr long BLOCK_LEN = 128;
    // Length of a level crossfade in output samples.
    static constexpr long FADE_LEN = 64;
    // One octave in the 16.16 pitch.
    static constexpr int64_t OCTAVE = 65536;

    // Zeroed state, step 2^31, the decimator's coefficients and the scratch.
    ResamplerFlt();
    virtual ~ResamplerFlt() = default;

    // Binds the interpolators (not owned).
    void set_interp(const InterpPack &interp) { _interp = &interp; }
    // Binds a complete sample (not owned): level 0, position 0, pitch 0.
    void set_sample(const MipMapFlt &spl);
    // Pitch in octaves (16.16) relative to the sample's own rate.
    void set_pitch(int64_t pitch);
    // Pitch in octaves (16.16).
    int64_t get_pitch() const { return _pitch; }
    // Restarts at pos (32.32, in level 0 samples) and clears the decimator.
    void set_playback_pos(int64_t pos);
    // Current position (32.32) in samples of the current level.
    int64_t get_playback_pos() const { return _cur.pos; }
    // Renders nbr_spl output samples (silence while no sample or interpolators are bound).
    void interpolate_block(float *dst_ptr, long nbr_spl);

    // Current level.
    int get_level() const { return _cur.level; }
    // Current step (32.32) per interpolated sample.
    int64_t get_step() const { return _cur.step; }
    // True while a level crossfade runs.
    bool is_fading() const { return _fading; }

    // True when both would render the same samples from here on: the same sample, interpolators,
    // pitch, positions, crossfade and decimator state.
    bool same_state(const ResamplerFlt &other) const;
    // Takes the other's whole playing state (as if it had rendered what the other rendered).
    void copy_state(const ResamplerFlt &other);

private:
    struct PlayState
    {
        bool operator==(const PlayState &o) const
        {
            return pos == o.pos && step == o.step && level == o.level && len == o.len && data == o.data
                   && ovrspl == o.ovrspl && loop == o.loop;
        }

        int64_t pos = 0;
        int64_t step = int64_t(1) << 31;
        int level = 0;
        long len = 0;
        const float *data = nullptr;
        bool ovrspl = true;
        bool loop = true;
    };

    int level_of(int64_t pitch) const;
    static int64_t step_of(int64_t pitch, int level);
    void bind_level(PlayState &s, int level) const;
    void start_fade();
    void render(PlayState &s, float *pair_ptr, long nbr_spl) const;

    std::vector<float> _buf;
    const MipMapFlt *_sample = nullptr;
    const InterpPack *_interp = nullptr;
    Downsampler2Flt _dwnspl;
    PlayState _cur;
    PlayState _prev;
    int64_t _pitch = 0;
    bool _level_changed = false;
    bool _fading = false;
    long _fade_pos = 0;
};

} // namespace rskit
