#include "effects/own/zor2/Didadu_FX_ZOR2.h"

#include "effects/own/FX_DryWetFade.h"
#include "effects/UnitAllocation.h"
#include "effects/workers/WR_Export_Class.h"
#include "effects/workers/ZOR2_Export.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>
#include <xmmintrin.h>

namespace
{
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14 and later
#endif

// The worker keeps this many frames committed beyond the write position (2 MB), and the audio
// thread wakes it for that after every step of frames written (256 kB; at 192 kHz 1.4 s and 0.17 s).
constexpr int64_t kZorCommitAheadFrames = 262144;
constexpr int64_t kZorCommitStepFrames = 32768;

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's annotations (its runtime has them; GCC ships no header).
extern "C" void AnnotateIgnoreReadsBegin (const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd (const char* file, int line);
inline void zor2_ignore_reads_begin() { AnnotateIgnoreReadsBegin (__FILE__, __LINE__); }
inline void zor2_ignore_reads_end() { AnnotateIgnoreReadsEnd (__FILE__, __LINE__); }
#else
inline void zor2_ignore_reads_begin() {}
inline void zor2_ignore_reads_end() {}
#endif

// Highest write position: the last 256-frame chunk always fits behind it.
int64_t zorLastWritePosition (int64_t frames)
{
    return frames - zor2::kChunkFrames;
}

// Bits of the pending actions: bit k is action switch 5 + k.
enum ZorAction : uint32_t
{
    kZorReset = 1u << 0,
    kZorSelectAll = 1u << 1,
    kZorSelectNone = 1u << 2,
    kZorSelectInvert = 1u << 3,
    kZorNormalize = 1u << 4,
    kZorDelete = 1u << 5,
    kZorExport = 1u << 6,
    kZorReorderFirst = 1u << 7 // five bits: peak, loudness, length, date, note
};

// A latched level: the new value when it is a number, else the one before.
float zorFinite (float value, float previous)
{
    return std::isfinite (value) ? value : previous;
}

// True when a sample of the interleaved chunk lies beyond +-1.
bool zorChunkClips (const float* chunk)
{
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 sign = _mm_set1_ps (-0.0f);
    __m128 over = _mm_setzero_ps();
    for (int k = 0; k < 2 * zor2::kChunkFrames; k += 4)
        over = _mm_or_ps (over, _mm_cmpgt_ps (_mm_andnot_ps (sign, _mm_loadu_ps (chunk + k)), one));
    return _mm_movemask_ps (over) != 0;
}

// Frame i of a chunk reads the flux of part (i / 17) mod 15.
struct ZorFluxPart
{
    uint8_t v[zor2::kChunkFrames];
    constexpr ZorFluxPart() : v()
    {
        for (int i = 0; i < zor2::kChunkFrames; ++i)
            v[i] = (uint8_t) ((i / 17) % 15);
    }
};
constexpr ZorFluxPart kZorFluxPart {};

// The peak-hold pass over the interleaved chunk: each follower rises to every value
// (|x| + flux) x 0.01 (with the flux) or |x| (without it) above it, a value that is not a number
// never counts. Returns the first frame at which a follower lies above the threshold, -1 if none.
// Even and odd frames run in the two halves of a vector; their maxima meet at the end.
int zorPeakHold (const float* chunk, const float* flux, float threshold, float& left, float& right)
{
    const float startLeft = left;
    const float startRight = right;
    // A follower that is not a number stays so and never passes the threshold.
    const int live = (std::isnan (startLeft) ? 0 : 0x5) | (std::isnan (startRight) ? 0 : 0xA);
    int e = (startLeft > threshold || startRight > threshold) ? 0 : -1;
    const __m128 sign = _mm_set1_ps (-0.0f);
    const __m128 thr = _mm_set1_ps (threshold);
    const __m128 scale = _mm_set1_ps (0.01f);
    __m128 peak = _mm_setr_ps (startLeft, startRight, startLeft, startRight);
    for (int i = 0; i < zor2::kChunkFrames; i += 2)
    {
        __m128 v = _mm_andnot_ps (sign, _mm_loadu_ps (chunk + 2 * i));
        if (flux != nullptr)
        {
            const float f0 = flux[kZorFluxPart.v[i]];
            const float f1 = flux[kZorFluxPart.v[i + 1]];
            v = _mm_mul_ps (_mm_add_ps (v, _mm_setr_ps (f0, f0, f1, f1)), scale);
        }
        peak = _mm_max_ps (v, peak); // v > peak ? v : peak, lane by lane
        if (e < 0)
        {
            const int above = _mm_movemask_ps (_mm_cmpgt_ps (v, thr)) & live;
            if (above != 0)
                e = (above & 0x3) != 0 ? i : i + 1;
        }
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, peak);
    left = lanes[0] > lanes[2] ? lanes[0] : lanes[2];
    right = lanes[1] > lanes[3] ? lanes[1] : lanes[3];
    return e;
}
} // namespace

Didadu_FX_ZOR2::Didadu_FX_ZOR2 (double sampleRate) : Didadu_FX_ZOR2 (sampleRate, ZOR_Environment {})
{
}

Didadu_FX_ZOR2::Didadu_FX_ZOR2 (double sampleRate, ZOR_Environment environment)
    : sample_rate (sampleRate), period (1.0 / sampleRate), env (std::move (environment))
{
    if (! env.allocate)
        env.allocate = [] (int64_t count) { return unit_zeroed_floats (count); };
    if (! env.release)
        env.release = [] (float* p) { unit_free (p); };
    if (env.opener == nullptr)
        env.opener = std::make_shared<ZOR_XdgOpener>();
    if (env.store_frames > zor2::kChunkFrames)
    {
        store = env.allocate (2 * env.store_frames);
        if (store != nullptr)
            store_frames = env.store_frames;
    }
    zor2::make_fresh (slots);
    slots[0].current = true;
    zor2::make_fresh (job.slots);
    if (! env.inline_jobs)
        start_worker();
}

Didadu_FX_ZOR2::~Didadu_FX_ZOR2()
{
    stopping.store (true);
    if (worker.joinable())
    {
        sem_post (&wake);
        worker.join();
    }
    if (wake_made)
        sem_destroy (&wake);
    env.opener->reap();
    env.release (store);
}

void Didadu_FX_ZOR2::start_worker()
{
    if (sem_init (&wake, 0, 0) != 0)
        return; // without a worker, jobs run inline
    wake_made = true;
    worker = std::thread ([this] { worker_loop(); });
}

void Didadu_FX_ZOR2::worker_loop()
{
    juce::Thread::setCurrentThreadName ("ZOR2 worker");
    while (! stopping.load())
    {
        timespec until {};
        clock_gettime (CLOCK_REALTIME, &until);
        until.tv_nsec += 50 * 1000 * 1000;
        if (until.tv_nsec >= 1000 * 1000 * 1000)
        {
            until.tv_nsec -= 1000 * 1000 * 1000;
            until.tv_sec += 1;
        }
        sem_timedwait (&wake, &until);
        if (stopping.load())
            break;
        env.opener->reap();
        commit_store_ahead();
        if (job_state.load (std::memory_order_acquire) == kJobPosted)
        {
            run_job (job);
            job_state.store (kJobDone, std::memory_order_release);
        }
    }
}

void Didadu_FX_ZOR2::commit_store_ahead()
{
    const int64_t from = commit_from.load (std::memory_order_relaxed);
    if (from < 0 || store == nullptr || ! commit_works)
        return;
    const int64_t begin = std::max (from, committed_end);
    const int64_t end = std::min (store_frames, from + kZorCommitAheadFrames);
    if (begin >= end)
        return;
    // Whole pages inside the store; the kernel fills them (with zeros, as calloc's are) without
    // touching what the audio thread writes meanwhile.
    const uintptr_t page = (uintptr_t) std::max (4096L, sysconf (_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t) (store + 2 * begin) & ~(page - 1);
    const uintptr_t last = (uintptr_t) (store + 2 * end) & ~(page - 1);
    if (last > first && madvise ((void*) first, last - first, MADV_POPULATE_WRITE) != 0)
    {
        commit_works = false; // an older kernel: the audio thread's writes commit the pages
        return;
    }
    // Under shadow paging (some virtual machines) a page's first access from user space still
    // costs tens of microseconds after the kernel has filled it: one read per page takes that
    // here. The reads start a step past the published position, which the audio thread reaches
    // only after waking the worker again; the values are not used.
    // These are relaxed atomic loads of one byte per page whose values nothing reads; the first of
    // those pages may still take the audio thread's plain writes (and so may any page, should the
    // worker lag a whole step behind). The overlap is benign: no value read here is ever used and
    // a read never changes what the audio thread wrote. ThreadSanitizer is told to leave them out.
    const uintptr_t readFrom =
        std::max (first, (uintptr_t) (store + 2 * std::min (end, from + kZorCommitStepFrames)) & ~(page - 1));
    zor2_ignore_reads_begin();
    for (uintptr_t a = readFrom; a < last; a += page)
        (void) __atomic_load_n ((const unsigned char*) a, __ATOMIC_RELAXED);
    zor2_ignore_reads_end();
    committed_end = end;
}

//==============================================================================
// Jobs.

void Didadu_FX_ZOR2::run_job (Job& j)
{
    j.completed = false;
    switch (j.kind)
    {
        case kJobNormalize:
            zor2::normalise_selected (store, j.slots, j.normalised);
            j.completed = true;
            break;
        case kJobDelete:
            zor2::mark_kept_unselected (j.slots);
            j.write_position = zor2::rebuild_on_new_index (store, j.slots);
            j.completed = true;
            break;
        case kJobReorder:
            if (zor2::compute_reorder (store, j.slots, j.mode, j.invert, j.rate, note_work, stopping))
            {
                j.write_position = zor2::rebuild_on_new_index (store, j.slots);
                j.completed = true;
            }
            break;
        case kJobExport: export_selected (j); break;
        case kJobOpenFolder:
            open_export_folder();
            j.completed = true;
            break;
        default: break;
    }
}

void Didadu_FX_ZOR2::prepare_job (int kind)
{
    job.kind = kind;
    job.invert = reorder_invert;
    job.aif = export_aif;
    job.bits24 = export_24bit;
    job.stereo = export_stereo;
    job.rate = sample_rate;
    std::copy (slots, slots + zor2::kSlotCount, job.slots);
    job.write_position = write_position;
    std::fill (job.normalised, job.normalised + zor2::kSlotCount, false);
    job.export_ok = false;
    job.completed = false;
    rebuild_running = kind == kJobDelete || kind == kJobReorder;
    if (kind == kJobExport)
        export_timer_running = false;
}

void Didadu_FX_ZOR2::post_job()
{
    if (env.inline_jobs || ! worker.joinable())
    {
        run_job (job);
        job_state.store (kJobDone, std::memory_order_release);
        adopt_job();
        return;
    }
    job_state.store (kJobPosted, std::memory_order_release);
    sem_post (&wake);
}

void Didadu_FX_ZOR2::adopt_job()
{
    if (job_state.load (std::memory_order_acquire) != kJobDone)
        return;
    switch (job.kind)
    {
        case kJobNormalize:
            for (int i = 0; i < zor2::kSlotCount; ++i)
                if (job.normalised[i])
                    slots[i].clipped = false;
            break;
        case kJobDelete:
        case kJobReorder:
            if (job.completed)
            {
                std::copy (job.slots, job.slots + zor2::kSlotCount, slots);
                write_position = job.write_position;
                // The recording in progress went with the old current slot.
                detected = false;
                recording = false;
                pending_start = write_position;
                choose_first_free_slot();
            }
            break;
        case kJobExport:
            export_done = job.export_ok;
            export_timer_running = true;
            break;
        default: break;
    }
    rebuild_running = false;
    job_state.store (kJobIdle, std::memory_order_release);
}

void Didadu_FX_ZOR2::choose_first_free_slot()
{
    current_slot = -1;
    for (int i = 0; i < zor2::kSlotCount; ++i)
        if (! slots[i].filled)
        {
            current_slot = i;
            slots[i].current = true;
            break;
        }
}

//==============================================================================
// Export (worker).

void Didadu_FX_ZOR2::export_selected (Job& j)
{
    auto now = [this] {
        if (env.clock)
            return env.clock();
        const juce::Time t = juce::Time::getCurrentTime();
        return ZOR_LocalTime { t.getYear(), t.getMonth() + 1, t.getDayOfMonth(), t.getHours(), t.getMinutes(),
                               t.getSeconds() };
    };
    const ZOR_LocalTime ft = now();
    const juce::File base = env.export_base ? env.export_base() : WR_Export_Class::export_folder();
    if (! base.isDirectory())
        return;
    static const char* const months[12] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const juce::String name = "ZOR " + juce::String (ft.day) + " " + juce::translate (months[(ft.month + 11) % 12])
                              + "-" + juce::String (ft.hour) + "h" + juce::String (ft.minute) + "m"
                              + juce::String (ft.second);
    juce::File folder = base.getChildFile (juce::File::createLegalFileName (name));
    if (folder.getParentDirectory() != base)
        return;
    if (folder.existsAsFile())
        folder = folder.getNonexistentSibling (false);
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return;
    if (! folder.isDirectory())
        return;

    const int rate = (int) j.rate;
    const int channels = j.stereo ? 2 : 1;
    const int bits = j.bits24 ? 24 : 16;
    const char* extension = j.aif ? ".aif" : ".wav";
    for (int i = 0; i < zor2::kSlotCount; ++i)
    {
        if (stopping.load())
            return;
        const ZOR_Slot& s = j.slots[i];
        if (! s.selected || ! s.filled || s.current)
            continue;
        juce::String fileName;
        if (s.frequency == 0.0f)
        {
            fileName = "ZOR Slot " + juce::String (i + 1) + extension;
        }
        else
        {
            const ZOR_LocalTime t = now();
            fileName = " Slot " + juce::String (i + 1) + " - " + juce::String (zor2::note_name (s.note)) + " - "
                       + juce::String (t.year) + " " + juce::String (t.month) + " " + juce::String (t.day) + " - "
                       + juce::String (t.hour) + " " + juce::String (t.minute) + " " + juce::String (t.second)
                       + extension;
        }
        int64_t first = 0;
        int64_t last = 0;
        if (! zor2::trim_for_export (store, s.start, s.end, j.stereo, first, last))
            continue;
        zor2::write_export_file (folder, fileName, j.aif, rate, channels, bits, store + 2 * first, last - first,
                                 stopping);
    }
    j.completed = true;
    j.export_ok = true;
    export_folder = folder;
}

void Didadu_FX_ZOR2::open_export_folder()
{
    if (export_folder != juce::File() && export_folder.isDirectory())
        env.opener->open_folder (export_folder);
}

//==============================================================================
// Actions (audio thread).

bool Didadu_FX_ZOR2::any_filled() const
{
    for (const ZOR_Slot& s : slots)
        if (s.filled)
            return true;
    return false;
}

bool Didadu_FX_ZOR2::any_selected() const
{
    for (const ZOR_Slot& s : slots)
        if (s.selected)
            return true;
    return false;
}

// how: 1 select, 0 deselect, 2 toggle; every filled slot except the current one.
void Didadu_FX_ZOR2::select_filled (int how)
{
    for (int i = 0; i < zor2::kSlotCount; ++i)
    {
        ZOR_Slot& s = slots[i];
        if (! s.filled || i == current_slot)
            continue;
        s.selected = how == 2 ? ! s.selected : how == 1;
    }
}

bool Didadu_FX_ZOR2::run_pending_actions()
{
    while (pending_actions != 0)
    {
        if (job_state.load (std::memory_order_acquire) != kJobIdle)
            return true;
        auto take = [this] (uint32_t bit) {
            const bool set = (pending_actions & bit) != 0;
            pending_actions &= ~bit;
            return set;
        };
        if (take (kZorReset))
        {
            write_position = 0;
            pending_start = 0;
            detected = false;
            recording = false;
            envelope_left = 0.0f;
            envelope_right = 0.0f;
            loop_done = false;
            zor2::make_fresh (slots);
            current_slot = 0;
            slots[0].current = true;
            continue;
        }
        if (take (kZorSelectAll))
        {
            select_filled (1);
            continue;
        }
        if (take (kZorSelectNone))
        {
            select_filled (0);
            continue;
        }
        if (take (kZorNormalize))
        {
            if (any_selected())
            {
                prepare_job (kJobNormalize);
                post_job();
            }
            continue;
        }
        if (take (kZorDelete))
        {
            if (any_selected())
            {
                prepare_job (kJobDelete);
                post_job();
            }
            continue;
        }
        if (take (kZorExport))
        {
            if (export_timer <= 0.0)
            {
                export_timer = 2000.0;
                if (! any_filled())
                {
                    export_timer_running = true;
                    return false;
                }
                if (! any_selected())
                    select_filled (1);
                prepare_job (kJobExport);
                post_job();
            }
            else if (export_done)
            {
                export_done = false;
                prepare_job (kJobOpenFolder);
                post_job();
            }
            continue;
        }
        bool reordered = false;
        for (int m = 0; m < 5 && ! reordered; ++m)
            if (take (kZorReorderFirst << m))
            {
                prepare_job (kJobReorder);
                job.mode = zor2::kReorderPeak + m;
                post_job();
                reordered = true;
            }
        if (reordered)
            continue;
        if (take (kZorSelectInvert))
            select_filled (2);
    }
    return true;
}

//==============================================================================
// Block.

void Didadu_FX_ZOR2::filter (float* left, float* right, bool record, bool magicSens, float recordGate,
                             float recordTrig, float decayValue, bool resetAll, bool selectAll, bool selectNone,
                             bool selectInvert, bool normalize, bool deleteSlots, bool exportSlots, bool reorderPeak,
                             bool reorderLoudness, bool reorderLength, bool reorderDate, bool reorderNote,
                             bool reorderInvert, bool loopRecord, bool exportAif, bool export24Bit, bool exportStereo,
                             bool, bool, bool, const float* dryWet, int dryWetVaries, bool on, int n)
{
    if (n <= 0)
        return;
    n = std::min (n, 64);
    if (store == nullptr)
    {
        unit_follow_on_switch (on_off_level, on, n);
        return;
    }

    adopt_job();

    // 1. Latched levels.
    decay = zorFinite (decayValue, decay);
    gate_level = zorFinite (recordGate, gate_level);
    trigger_level = std::max (gate_level, zorFinite (recordTrig, trigger_level));

    // 2. Action edges, run in their fixed order once no job holds the slots.
    const bool switches[12] = { resetAll,   selectAll,       selectNone,    selectInvert, normalize,   deleteSlots,
                                exportSlots, reorderPeak,    reorderLoudness, reorderLength, reorderDate, reorderNote };
    for (int k = 0; k < 12; ++k)
    {
        if (switches[k] && ! last_switch[k])
            pending_actions |= 1u << k;
        last_switch[k] = switches[k];
    }
    if (export_timer > 0.0 && export_timer_running)
        export_timer = std::max (0.0, export_timer - n * 1000.0 / sample_rate);

    // 3. Flags of the block (taken before the actions, which copy them into their jobs).
    reorder_invert = reorderInvert;
    record_state = record ? 1 : 0;
    loop_record_mode = loopRecord ? 1 : 0;
    loop_record_value = record ? 1.0f : 0.0f;
    magic_sens = magicSens;
    export_aif = exportAif;
    export_24bit = export24Bit;
    export_stereo = exportStereo;

    if (! run_pending_actions())
        return;

    // 4. On/off gate.
    if (on && on_off_level == 0.0f)
        on_off_level = 0.005f;
    if (! on && on_off_level == 0.0f)
        return;

    // 5. Copies of the input.
    std::copy (left, left + n, dry_left);
    std::copy (right, right + n, dry_right);
    const bool fading = on_off_level < 1.0f || ! on;
    if (fading)
    {
        std::copy (left, left + n, input_left);
        std::copy (right, right + n, input_right);
    }

    // 6. Analysis chunks (which span blocks).
    for (int i = 0; i < n;)
    {
        const int count = std::min (n - i, zor2::kChunkFrames - chunk_fill);
        float* to = chunk + 2 * chunk_fill;
        const float* second = export_stereo ? right : left;
        for (int k = 0; k < count; ++k)
        {
            to[2 * k] = left[i + k];
            to[2 * k + 1] = second[i + k];
        }
        i += count;
        chunk_fill += count;
        if (chunk_fill == zor2::kChunkFrames)
        {
            process_FFT();
            chunk_fill = 0;
        }
    }

    // 7. Output.
    if (! export_stereo)
        std::copy (dry_left, dry_left + n, right);

    // 8. Mix and on/off crossfade.
    const float firstMix = fx_dry_wet::unit_range (dryWet[0], 1.0f);
    if (dryWetVaries != 0 || firstMix != 1.0f)
        fx_dry_wet::mix_dry_wet (left, right, dry_left, dry_right, dryWet, dryWetVaries, firstMix, 1.0f, n);
    if (fading)
        on_off_level = fx_dry_wet::fade_on_off (left, right, input_left, input_right, on_off_level, on, n);
}

//==============================================================================
// Detection and recording of one chunk.

void Didadu_FX_ZOR2::write_chunk (bool clipCheck)
{
    // Frames go to consecutive positions until the write position reaches the last one; the
    // frames after that all land on it, so only the chunk's final frame stays there.
    const int64_t last = zorLastWritePosition (store_frames);
    const int64_t W = write_position;
    const int copied = W < last ? (int) std::min<int64_t> (zor2::kChunkFrames, last - W) : 0;
    if (copied > 0)
        std::memcpy (store + 2 * W, chunk, sizeof (float) * 2 * (size_t) copied);
    if (copied < zor2::kChunkFrames)
    {
        store[2 * (W + copied)] = chunk[2 * (zor2::kChunkFrames - 1)];
        store[2 * (W + copied) + 1] = chunk[2 * (zor2::kChunkFrames - 1) + 1];
    }
    write_position = W + copied;
    // The worker commits the pages ahead; it is woken again after every kZorCommitStepFrames.
    commit_from.store (write_position, std::memory_order_relaxed);
    if (wake_made && (commit_asked_at < 0 || write_position - commit_asked_at >= kZorCommitStepFrames
                      || write_position < commit_asked_at))
    {
        commit_asked_at = write_position;
        sem_post (&wake);
    }
    // A sample beyond +-1 marks the slot (not a number does not).
    if (clipCheck && current_slot >= 0 && zorChunkClips (chunk))
        slots[current_slot].clipped = true;
}

void Didadu_FX_ZOR2::finish_slot()
{
    ZOR_Slot& s = slots[current_slot];
    const int64_t W = write_position;
    recording = false;
    s.end = W;
    s.current = false;
    s.creation = creation_counter;
    creation_counter += 1.0f;
    for (int k = 0; k < zor2::kFadeFrames; ++k)
    {
        const float g = 0.02f * (float) k;
        store[2 * (W - k)] *= g;
        store[2 * (W - k) + 1] *= g;
    }
    const bool silentStart = store[2 * s.start] == 0.0f && store[2 * s.start + 1] == 0.0f;
    if (export_stereo || ! silentStart)
        for (int k = 0; k < zor2::kFadeFrames; ++k)
        {
            const float g = 0.02f * (float) k;
            store[2 * (s.start + k)] *= g;
            store[2 * (s.start + k) + 1] *= g;
        }

    if (loop_record_mode == 1)
        loop_done = true;
    int next = -1;
    for (int k = 1; k <= zor2::kSlotCount && next < 0; ++k)
    {
        const int candidate = (current_slot + k) % zor2::kSlotCount;
        if (! slots[candidate].filled)
            next = candidate;
    }
    if (next < 0)
    {
        record_state = 0;
        current_slot = -1;
        return;
    }
    current_slot = next;
    ZOR_Slot& ns = slots[next];
    ns.index = next;
    ns.start = W;
    ns.current = true;
    ns.filled = ! (loop_record_mode == 1 && loop_done);
}

void Didadu_FX_ZOR2::process_FFT()
{
    // 1. Decay and threshold.
    float c;
    if (magic_sens)
    {
        c = ((1.0f - decay) * 2.0f + 0.015f) * 0.0768f;
        threshold = gate_level;
    }
    else
    {
        c = ((1.0f - decay) * 2.0f + 0.05f) * ((0.1f + envelope_right) * 0.02048f);
        threshold = (gate_level + trigger_level) * 0.5f;
    }
    envelope_left = envelope_left < c ? 0.0f : envelope_left - c;
    envelope_right = envelope_right < c ? 0.0f : envelope_right - c;

    // 2. Spectral flux over 16 frames of 128 points.
    std::fill (flux, flux + 15, 0.0f);
    if (magic_sens)
    {
        for (int f = 0; f < 128; f += 8)
        {
            for (int t = 0; t < 128; ++t)
                onset_in[t] = (chunk[2 * (f + t)] + chunk[2 * (f + t) + 1]) * 0.5f;
            onset_fft.do_fft (onset_out, onset_in);
            if (onset_out[16] == 0.0f)
                onset_out[16] = onset_out[17];
            for (int b = 0; b < 64; ++b)
            {
                spectrum_re[ring_index][b] = onset_out[b];
                spectrum_im[ring_index][b] = onset_out[64 + b];
            }
            ring_index = (ring_index + 1) % 16;
        }
        for (int k = 0; k < 15; ++k)
        {
            const int a = (ring_index + k) % 16;
            const int b = (ring_index + k + 1) % 16;
            float sum = 0.0f;
            for (int bin = 0; bin < 64; ++bin)
            {
                const float dr = spectrum_re[b][bin] - spectrum_re[a][bin];
                const float di = spectrum_im[b][bin] - spectrum_im[a][bin];
                sum += std::sqrt (dr * dr + di * di);
            }
            flux[k] = sum;
        }
    }

    // 3. Peak-hold envelopes and the onset index.
    int e = zorPeakHold (chunk, magic_sens ? flux : nullptr, threshold, envelope_left, envelope_right);
    if (e < 0)
        e = 0;

    // 4. Start on a zero crossing of a mono recording.
    if (! export_stereo && e >= 2)
        for (int j = e; j >= 2; --j)
        {
            const float a = chunk[2 * j];
            const float b = chunk[2 * (j - 1)];
            const float p = a * b;
            if (p < 0.0f || (p == 0.0f && ! (a == 0.0f && b == 0.0f)))
            {
                chunk[2 * j] = 0.0f;
                chunk[2 * j + 1] = 0.0f;
                e = j;
                break;
            }
        }

    // 5. Decision levels.
    envelope_left = std::min (envelope_left, 1.0f);
    envelope_right = std::min (envelope_right, 1.0f);
    float L = envelope_left;
    float R = envelope_right;
    if (rebuild_running)
        return; // a Delete or reorder owns the store and the slots
    if (loop_record_mode == 1)
        L = R = loop_record_value;
    else if (record_state != 1)
        return;

    // 6. Slot state machine.
    const int64_t W = write_position;
    bool still = false;
    bool toStep4 = false;
    if (! detected)
    {
        if (L > threshold || R > threshold)
        {
            detected = true;
            pending_start = W + e;
        }
        else
        {
            toStep4 = true;
        }
    }
    if (! toStep4)
    {
        if (L < gate_level && R < gate_level)
        {
            detected = false;
            if (recording && current_slot >= 0 && W - slots[current_slot].start >= zor2::kShortestSlot)
                finish_slot();
        }
        else
        {
            if (recording)
            {
                write_chunk (true);
                return;
            }
            still = true;
        }
    }

    if (recording)
        return;
    if (L > trigger_level || R > trigger_level)
    {
        if (current_slot < 0)
            choose_first_free_slot();
        if (current_slot < 0)
        {
            record_state = 0; // every slot is taken: nothing is overwritten
            return;
        }
        recording = true;
        ZOR_Slot& s = slots[current_slot];
        s.index = current_slot;
        s.start = pending_start;
        s.current = true;
        s.filled = true;
        if (still)
            write_chunk (true);
    }
    else if (still && current_slot >= 0)
    {
        write_chunk (false); // the frames between detection and trigger
    }
}
