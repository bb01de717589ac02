// Loudspeaker cabinet colouring: a fixed cascade of bilinear-transformed analogue sections
// chosen by type ("0" with adjustable mid and treble shelves, "1A", "1B"), then a short
// feed-forward comb (y = x + level x[n - 24] at 44.1 kHz). A channel selector keeps the dry
// input on the deselected channel.
#pragma once

#include "dsp/delay/DelayLineData.h"
#include "dsp/iir/BiquadPackSimd.h"
#include "units/scheme/UnitScheme.h"
#include "units/spkem/SpeakerEmuDesc.h"
#include "units/spkem/SpeakerEmuTables.h"

#include <array>

namespace vad::pi::spkem
{

class SpeakerEmu final : public UnitScheme<SpeakerEmu, SpeakerEmuDesc>
{
public:
    static constexpr int _max_nbr_chn = 2;
    using Section = speaker_tables::Section;

    /// Defaults: type "0", mid +7 dB at 1700 Hz, treble -33 dB at 6500 Hz, comb 0.31, all channels.
    explicit SpeakerEmu (piapi::HostInterface& host);

    /// The analogue sections of a type as the unit uses them (type "0" with its computed shelves).
    const Section* use_sections (int type) const noexcept { return filter_specs[size_t (type)].data(); }
    static int get_nbr_sections (int type) noexcept { return speaker_tables::kNbrSectionsOfType[type]; }
    int get_type() const noexcept { return type_cur; }
    int get_comb_delay() const noexcept { return comb_delay; }
    int get_chn_mask() const noexcept { return chn_mask; }
    const dsp::iir::BiquadPackSimd& use_pack() const noexcept { return biq_pack; }

    // ---- called by the scheme's frames
    void reset_unit (int max_block_len, int& latency);
    void update_param (bool force);
    void clear_buffers() noexcept;
    int process_piece (const piapi::ProcInfo& proc);

private:
    void update_shelves() noexcept;
    void update_filter() noexcept;
    void lay_out (int nbr_chn) noexcept;

    int nbr_chn_cur = 0;
    int chn_mask = ~0;
    dsp::iir::BiquadPackSimd biq_pack;
    std::array<std::array<Section, speaker_tables::kMaxSections>, speaker_tables::kNbrTypes> filter_specs {};
    std::array<dsp::dly::DelayLineData<float>, _max_nbr_chn> comb_lines;
    int comb_delay = 24;
    int comb_pos = 0;
    int type_cur = 0;
    float mid_freq_cur = 1700;
    float mid_level_cur = 2.23872113f;
    float treble_freq_cur = 6500;
    float treble_level_cur = 0.0223872121f;
    float comb_level_cur = 0.31f;
};

} // namespace vad::pi::spkem
