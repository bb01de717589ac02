/*
 * Measures, orders and compacts recordings that lie in one interleaved stereo store, each slot
 * owning a half-open range of frames. A reorder or a delete takes two steps: compute_reorder or
 * mark_kept_unselected writes each destination's source into new_index, then rebuild_on_new_index
 * moves the frames and records accordingly. Rebuild only after compute_reorder returned true,
 * since a stopped run leaves no complete set of sources. Note detection takes a first guess from
 * averaged spectra and settles it with period tests on the samples, polling the stop flag on the
 * way.
 */
#include "effects/own/zor2/ZOR2_Slots.h"

#include "units/rfft/RealFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zor2
{
namespace
{
// Frames between two stop checks of the long analyses.
constexpr int64_t kStopCheckWindows = 256;

float zorMono (const float* store, int64_t frame)
{
    return (store[2 * frame] + store[2 * frame + 1]) * 0.5f;
}
} // namespace

void make_fresh (ZOR_Slot* slots)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        slots[i] = ZOR_Slot {};
        slots[i].index = i;
        slots[i].note = i;
    }
}

float note_frequency (int note)
{
    return (float) (13.75 * std::pow (2.0, (note - 9) / 12.0));
}

std::string note_name (int note)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // A negative note would give a negative remainder and read before the table, so -3 is named
    // C0.
    const int n = std::max (0, note);
    return std::string (names[n % 12]) + std::to_string (n / 12);
}

float slot_peak (const float* store, int64_t start, int64_t end)
{
    float p = 0.0f;
    // Counts samples, not frames: frames 10 to 12 read floats 20 to 23. An empty range gives 0.
    for (int64_t k = 2 * start; k < 2 * end; ++k)
        p = std::max (p, std::fabs (store[k]));
    return p;
}

float slot_loudness (const float* store, int64_t start, int64_t end)
{
    double sum = 0.0;
    int64_t count = 0;
    // A slot of 50 frames or fewer has no window and measures 0. With 61 frames from 0, a takes 0,
    // 5 and 10, and the last window ends at frame 59.
    for (int64_t a = start; a < end - 50; a += 5)
    {
        sum += slot_peak (store, a + 1, a + 50);
        ++count;
    }
    return count > 0 ? (float) (sum / (double) count) : 0.0f;
}

void normalise_selected (float* store, ZOR_Slot* slots, bool* normalised)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        normalised[i] = false;
        ZOR_Slot& s = slots[i];
        if (! s.filled || ! s.selected || s.current)
            continue;
        const float p = slot_peak (store, s.start, s.end);
        // Leaves near-silent slots alone, which rules out a division by zero and keeps the gain
        // below 1000.
        if (! (p > 0.001f))
            continue;
        const float g = 1.0f / p;
        for (int64_t k = 2 * s.start; k < 2 * s.end; ++k)
            store[k] *= g;
        s.clipped = false;
        normalised[i] = true;
    }
}

NoteWork::NoteWork() = default;
NoteWork::~NoteWork() = default;

bool period_test (const float* store, int64_t start, int64_t end, double rate, int note, const std::atomic<bool>& stop,
                  float& result)
{
    // The lag in whole frames, rounded down: note 69 at 44100 Hz gives 44100 / 440 = 100. The
    // minimum of 1 keeps the division at the end valid.
    const int64_t period = std::max<int64_t> (1, (int64_t) (rate / (double) note_frequency (note)));
    double total = 0.0;
    int64_t windows = 0;
    // The last read is frame w + 2 * period - 1, so the bound keeps it inside the slot. A slot of
    // two periods or less has no window and scores 0, the lowest score there is.
    for (int64_t w = start; w < end - 2 * period; w += 10)
    {
        double sum = 0.0;
        for (int64_t t = 0; t < period; ++t)
            sum += std::fabs (zorMono (store, w + t) - zorMono (store, w + t + period));
        total += sum;
        if (++windows % kStopCheckWindows == 0 && stop.load (std::memory_order_relaxed))
            return false;
    }
    // The lower the score, the better the signal repeats at this note's period.
    result = (float) (1000.0 * total / (double) std::max<int64_t> (1, windows) / (double) period);
    return true;
}

bool detect_note (const float* store, ZOR_Slot& slot, double rate, NoteWork& work, const std::atomic<bool>& stop)
{
    constexpr int N = kNoteFftLength;
    if (work.fft == nullptr)
    {
        work.fft = std::make_unique<RealFft> (N);
        work.window.assign (N, 0.0f);
        work.spectrum.assign (N, 0.0f);
        work.magnitude.assign (N / 2, 0.0f);
    }
    // The loop below adds to these sums, so those of the previously analysed slot have to go
    // first.
    std::fill (work.magnitude.begin(), work.magnitude.end(), 0.0f);

    const int64_t start = slot.start;
    const int64_t end = slot.end;
    const float p = slot_peak (store, start, end);
    // E is a position in the store; the window offsets run up to it as if it were a length.
    const int64_t E = end - start <= 80000 ? end : start + 80000;
    const int64_t step = std::max<int64_t> (1, E / 8);
    int windows = 0;
    for (int64_t o = 0; o < E; o += step)
    {
        // Skipped windows count too. A slot from 100000 to 140000 steps by 17500, so 3 of its 8
        // windows hold sound. The divisor is the same for every bin and does not change which one
        // wins.
        ++windows;
        const int64_t first = start + o;
        if (first >= E)
            continue; // a window of zeros adds nothing
        for (int t = 0; t < N; ++t)
        {
            const int64_t pos = first + t;
            work.window[(size_t) t] = pos < E ? zorMono (store, pos) * p : 0.0f;
        }
        work.fft->do_fft (work.spectrum.data(), work.window.data());
        const float* f = work.spectrum.data();
        work.magnitude[0] += std::sqrt (f[0] * f[0] + f[N / 2] * f[N / 2]);
        for (int b = 1; b < N / 2; ++b)
            work.magnitude[(size_t) b] += std::sqrt (f[b] * f[b] + f[N / 2 + b] * f[N / 2 + b]);
        if (stop.load (std::memory_order_relaxed))
            return false;
    }
    for (float& m : work.magnitude)
        m /= (float) windows;

    const float* mag = work.magnitude.data();
    int C = 0;
    for (int b = 1; b < N / 2; ++b)
        if (mag[b] > mag[C])
            C = b;
    const float h = mag[C] * 0.5f;
    // If no lower bin reaches half the peak, the climb below starts just under the peak and ends
    // on it.
    int k = C > 0 ? C - 1 : 0;
    for (int b = 0; b < C; ++b)
        if (mag[b] >= h)
        {
            // The first bin at half level or more is preferred to the loudest, so a fundamental
            // with louder overtones can still be found. With a peak of 10 at bin 1000 and a hump
            // of 6 around bin 500, the search stops on the hump's rising side.
            k = b;
            break;
        }
    while (k + 1 < N / 2 && mag[k + 1] > mag[k])
        ++k;
    const float frequency = (float) (rate * (double) (k + 1) / (double) N);

    // Stays in force when the frequency lies outside notes 1 to 127.
    int J = slot.index;
    for (int n = 1; n <= 126; ++n)
    {
        const float lo = note_frequency (n);
        const float hi = note_frequency (n + 1);
        if (frequency > lo && frequency <= hi)
        {
            // The nearer note in Hz, the lower one on a tie: 450 is 10 from 440 and about 16 from
            // 466.2, so it becomes note 69.
            J = frequency - lo <= hi - frequency ? n : n + 1;
            break;
        }
    }

    // The note above J wraps to 0 at the top, in the comparison as in the choice.
    const int above = (J + 1) % kSlotCount;
    float aJ = 0.0f;
    float aAbove = 0.0f;
    if (! period_test (store, start, end, rate, J, stop, aJ) || ! period_test (store, start, end, rate, above, stop, aAbove))
        return false;
    int O = aJ > aAbove ? above : J;
    if (O >= 12)
    {
        float aLower = 0.0f;
        if (! period_test (store, start, end, rate, O - 12, stop, aLower))
            return false;
        // A signal that repeats every P frames also repeats every 2P, so the octave below tends to
        // fit well anyway and has to win by a clear margin. Scores of 30 and 36 against 15 move
        // the note down, as 30 exceeds 22.5.
        if (std::min (aJ, aAbove) > 1.5f * aLower)
            O -= 12;
    }
    // Written only here, after the last stop check, so a stopped detection leaves the slot as it
    // was.
    slot.note = O;
    slot.frequency = note_frequency (O);
    return true;
}

bool compute_reorder (const float* store, ZOR_Slot* slots, int mode, bool invert, double rate, NoteWork& work,
                      const std::atomic<bool>& stop)
{
    int order[kSlotCount];
    int count = 0;
    for (int i = 0; i < kSlotCount; ++i)
    {
        ZOR_Slot& s = slots[i];
        s.new_index = -1;
        s.measured = -1;
        if (! s.filled || s.current)
            continue;
        switch (mode)
        {
            case kReorderPeak: s.peak = slot_peak (store, s.start, s.end); s.metric = s.peak; break;
            case kReorderLoudness: s.loudness = slot_loudness (store, s.start, s.end); s.metric = s.loudness; break;
            case kReorderLength: s.length = s.end - s.start; s.metric = (float) s.length; break;
            case kReorderDate: s.metric = s.creation; break;
            default:
                // A non-zero frequency marks an analysed slot. Notes found before a stop are
                // therefore kept, and the next call goes on with the rest; the other measured
                // metrics are computed afresh each time.
                if (s.frequency == 0.0f && ! detect_note (store, s, rate, work, stop))
                    return false;
                s.metric = s.frequency;
                break;
        }
        s.measured = 1;
        order[count++] = i;
    }

    // Adjacent swaps into descending order; equal metrics keep their order.
    for (int pass = 0; pass < count; ++pass)
    {
        bool swapped = false;
        for (int k = 0; k + 1 < count; ++k)
            if (slots[order[k]].metric < slots[order[k + 1]].metric)
            {
                std::swap (order[k], order[k + 1]);
                swapped = true;
            }
        if (! swapped)
            break;
    }
    const bool ascendingByDefault = mode == kReorderDate || mode == kReorderNote;
    // The list is in descending order here, so date and note are reversed unless inverted, the
    // other modes only when inverted. Reversing also turns round the order of equal metrics.
    if (ascendingByDefault != invert)
        std::reverse (order, order + count);

    // The index is the destination and the value its source: an order of 5, 2 gives slot 0 the
    // source 5 and slot 1 the source 2. The measured slots thus close up from slot 0.
    for (int k = 0; k < count; ++k)
        slots[k].new_index = order[k];
    for (int k = count; k < kSlotCount; ++k)
        slots[k].new_index = -1;
    return true;
}

void mark_kept_unselected (ZOR_Slot* slots)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        ZOR_Slot& s = slots[i];
        s.new_index = s.filled && ! s.selected && ! s.current ? i : -1;
    }
}

int64_t rebuild_on_new_index (float* store, ZOR_Slot* slots)
{
    // The records are wiped and refilled below while others still have to be read as sources, so
    // the originals are needed to the end.
    ZOR_Slot old[kSlotCount];
    std::copy (slots, slots + kSlotCount, old);

    // Sources in store order, so that every move goes down and never over a frame still to move.
    int sources[kSlotCount];
    // A source may be named only once, as both functions that set new_index ensure. A repeat would
    // be moved again from frames that may already be overwritten.
    int count = 0;
    for (int i = 0; i < kSlotCount; ++i)
        if (old[i].new_index >= 0 && old[i].new_index < kSlotCount)
            sources[count++] = old[i].new_index;
    std::sort (sources, sources + count, [&old] (int a, int b) { return old[a].start < old[b].start; });

    int64_t newStart[kSlotCount] = {};
    int64_t position = 0;
    for (int k = 0; k < count; ++k)
    {
        const ZOR_Slot& s = old[sources[k]];
        const int64_t frames = std::max<int64_t> (0, s.end - s.start);
        // Old and new place may overlap, as when frames 1000 to 5000 move down to 200, hence
        // memmove.
        if (frames > 0 && s.start != position)
            std::memmove (store + 2 * position, store + 2 * s.start, (size_t) (2 * frames) * sizeof (float));
        // Kept by source number. If slots 1 (100 to 300) and 2 (300 to 350) remain, they start at
        // 0 and 200 and the result is 250.
        newStart[sources[k]] = position;
        position += frames;
    }

    make_fresh (slots);
    for (int i = 0; i < kSlotCount; ++i)
    {
        const int a = old[i].new_index;
        if (a < 0 || a >= kSlotCount)
            continue;
        const int64_t frames = std::max<int64_t> (0, old[a].end - old[a].start);
        slots[i] = old[a];
        slots[i].index = i;
        slots[i].new_index = -1;
        // No slot is current after a rebuild, since the fresh records have the flag cleared as
        // well.
        slots[i].current = false;
        slots[i].start = newStart[a];
        slots[i].end = newStart[a] + frames;
    }
    return position;
}

bool trim_for_export (const float* store, int64_t start, int64_t end, bool stereo, int64_t& first, int64_t& last)
{
    int64_t i = start;
    int64_t j = end;
    if (j < i + 10)
        return false;
    auto L = [store] (int64_t f) { return store[2 * f]; };
    auto R = [store] (int64_t f) { return store[2 * f + 1]; };
    // Drops the last frame while, in both channels, at least one of the last two samples is zero,
    // so a lone non-zero sample does not end the trimming. The length condition keeps j - 2 inside
    // the range.
    while (j >= i + 10 && L (j - 1) * L (j - 2) == 0.0f && R (j - 1) * R (j - 2) == 0.0f)
        --j;
    if (stereo)
        while (L (i) < 0.00001f && R (i) < 0.00001f && i < j - 12)
            ++i;
    else
        while (i < j - 12 && L (i) < 0.00001f)
            ++i;
    // The loops above stop 12 frames before the end, so this rejects slots whose tail trimming
    // left too little. A silent slot of 100 frames shrinks to 9 and is skipped, with first and
    // last left untouched.
    if (j - i < 12)
        return false;
    first = i;
    last = j;
    return true;
}

} // namespace zor2
