#pragma once

// The recorder's slot records and the work it does on finished slots: normalising, the five
// reorder metrics with the note detection, compacting the store after a delete or a reorder, and
// the trimmed frames an export writes. Everything here works on a stereo store of interleaved
// frames (left, right) and runs on the recorder's worker (or inline in tests).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RealFft;

/// One recording slot.
struct ZOR_Slot
{
    int index = 0;           ///< the slot's number 0..127
    int new_index = -1;      ///< source slot of this position during a reorder or a delete (-1 none)
    int64_t start = 0;       ///< first frame in the store
    int64_t end = 0;         ///< one past the last frame
    bool current = false;    ///< the next recording goes to this slot
    bool filled = false;     ///< the slot is taken
    bool selected = false;
    bool clipped = false;    ///< a recorded sample exceeded +-1
    float peak = 0.0f;
    float loudness = 0.0f;
    int64_t length = 0;
    float creation = 0.0f;   ///< creation number: the order in which recordings ended
    float frequency = 0.0f;  ///< detected pitch in Hz (0 = not analysed)
    int note = 0;            ///< detected note 0..127 (a fresh record holds its own index)
    int measured = -1;       ///< 1 once the current reorder computed its metric
    float metric = 0.0f;     ///< the metric of the current reorder
};

namespace zor2
{
constexpr int kSlotCount = 128;
/// Frames of a slot's fade-in and fade-out.
constexpr int kFadeFrames = 50;
/// Frames of one analysis chunk.
constexpr int kChunkFrames = 256;
/// Shortest slot that a falling level finishes.
constexpr int64_t kShortestSlot = 257;
/// Points of the note detection's transform.
constexpr int kNoteFftLength = 131072;

/// Reorder modes, numbered as the switches that start them.
enum ReorderMode
{
    kReorderPeak = 12,
    kReorderLoudness = 13,
    kReorderLength = 14,
    kReorderDate = 15,
    kReorderNote = 16
};

/// Makes all 128 records fresh: own index, no source, note = index, everything else 0 or false.
void make_fresh (ZOR_Slot* slots);

/// Frequency of MIDI note i: 13.75 x 2^((i - 9) / 12) (entry 69 = 440).
float note_frequency (int note);

/// "C", "C#", ... "B" of note mod 12 followed by the octave note / 12 in decimal (60 -> "C5",
/// 120 -> "C10").
std::string note_name (int note);

/// The largest |sample| of both channels over frames [start, end).
float slot_peak (const float* store, int64_t start, int64_t end);

/// Mean over a = start, start + 5, ... while a < end - 50 of the peak of frames a + 1 .. a + 49
/// (0 when there are none).
float slot_loudness (const float* store, int64_t start, int64_t end);

/// Scales every filled, selected slot except the current one to a peak of 1 when its peak is
/// above 0.001, clearing its clipped flag; `normalised[i]` tells which slots were scaled.
void normalise_selected (float* store, ZOR_Slot* slots, bool* normalised);

/// Work memory of the note detection, built on first use by the thread that detects.
struct NoteWork
{
    NoteWork();
    ~NoteWork();
    std::unique_ptr<RealFft> fft;
    std::vector<float> window;
    std::vector<float> spectrum;
    std::vector<float> magnitude;
};

/// The period test: 1000 x the mean over windows (every 10 frames while the window start is below
/// end - 2P) of sum |m(w + t) - m(w + t + P)|, t < P, divided by P, where P = floor(rate /
/// note_frequency(note)) (at least 1) and m the mono mix. Returns false when `stop` was raised.
bool period_test (const float* store, int64_t start, int64_t end, double rate, int note, const std::atomic<bool>& stop,
                  float& result);

/// Detects the slot's note and frequency (frequency = the note's table frequency). Returns false
/// when `stop` was raised before it finished (the slot is then unchanged).
bool detect_note (const float* store, ZOR_Slot& slot, double rate, NoteWork& work, const std::atomic<bool>& stop);

/// Computes the metric of `mode` for every filled slot except the current one (note detection
/// for slots not analysed yet), sorts the measured slots and sets the destinations' new indexes.
/// Returns false when `stop` was raised.
bool compute_reorder (const float* store, ZOR_Slot* slots, int mode, bool invert, double rate, NoteWork& work,
                      const std::atomic<bool>& stop);

/// Delete: every filled, unselected slot except the current one keeps its number, every other
/// slot gets no source.
void mark_kept_unselected (ZOR_Slot* slots);

/// Rebuilds the slot set from the new indexes: the kept slots' frames are moved down in store order
/// (gaps closed), each record goes to its destination with its new bounds. Returns the new write
/// position, the sum of the kept lengths.
int64_t rebuild_on_new_index (float* store, ZOR_Slot* slots);

/// Export trimming of frames [start, end): false when the slot is to be skipped; else first and
/// last (exclusive) frames.
bool trim_for_export (const float* store, int64_t start, int64_t end, bool stereo, int64_t& first, int64_t& last);

} // namespace zor2
