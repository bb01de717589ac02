// The 64-float exchange block the multiband noise gate shares with its caller through its
// output channel 20: what each index carries, from the gate's side. Entries 24..39 and 54..63
// are not read.
#pragma once

namespace vad::pi::nzbl::exchange
{

constexpr int size = 64;            ///< floats in the block
constexpr int nbr_bands = 8;

// Read by the gate.
constexpr int link_src = 0;         ///< + band: source band of the band's link (truncated; outside 0..7 no link)
constexpr int link_mode = 8;        ///< + band: link mode 0..1 (0.5 no link)
constexpr int bypass = 16;          ///< + band: the band passes untouched when exactly 1
constexpr int solo = 40;            ///< + band: the band is soloed when exactly 1
constexpr int invert = 48;          ///< every band gain g becomes 1 - g when exactly 1
constexpr int gate_amount = 49;     ///< target of the gating mix, 0..1
constexpr int removed_out = 50;     ///< removed-signal copies kept when not 0, written when exactly 1
constexpr int monitor_band = 51;    ///< band sent to the monitor outputs (truncated)
constexpr int monitor_on = 52;      ///< the monitor outputs are written when not 0
constexpr int split_detect = 53;    ///< each channel gates on its own band levels when exactly 1; otherwise
                                    ///< both channels gate together on the mean of their levels

// Written by the gate (values of the last processed channel).
constexpr int gain_final = 0;       ///< + band: final gain at the block's end
constexpr int gain_detector = 8;    ///< + band: detector gain at the block's end
constexpr int meter = 16;           ///< + band: band meter

// Output channels of the processing record.
constexpr int out_removed = 2;      ///< + channel: removed signal (may be null)
constexpr int out_monitor_0 = 4;    ///< + band: monitor of channel 0
constexpr int out_monitor_1 = 12;   ///< + band: monitor of channel 1
constexpr int out_exchange = 20;    ///< the exchange block
constexpr int nbr_out_full = 21;    ///< outputs a record carries for the exchange to be used

/// The block used when the caller gives none (or for an entry that is not a number): no link,
/// no bypass, solo or inversion, full gating, no removed or monitor output.
inline void fill_default (float blk[size]) noexcept
{
    for (int i = 0; i < size; ++i)
        blk[i] = 0;
    for (int b = 0; b < nbr_bands; ++b)
    {
        blk[link_src + b] = -1;
        blk[link_mode + b] = 0.5f;
    }
    blk[gate_amount] = 1;
}

} // namespace vad::pi::nzbl::exchange
