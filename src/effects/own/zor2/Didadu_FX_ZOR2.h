#pragma once

// The "ZOR2" slot recorder (type 13): listens to what passes its slot, cuts it into up to 128
// slots by level detection (optionally sharpened by a spectral-flux onset measure), and lets the
// user select, normalise, delete, reorder and export the slots as AIFF or WAV files into a dated
// folder. The audio passes unchanged (or as the left channel on both sides when "Export Stereo"
// is off).
//
// The audio thread only records into the preallocated store and edits slot records. Normalize,
// Delete, the reorders, Export and opening the export folder run on one worker thread per unit:
// the block hands a job over (a copy of the slot records) through an atomic state and a
// semaphore, with no lock and no allocation, and takes the results at a later block. Actions
// arriving while a job runs wait and then run in their fixed order. Recording pauses while a
// Delete or a reorder rebuilds the store. Between jobs the worker also commits the store's pages
// a little ahead of the write position, so that the first writes into them do not fault on the
// audio thread.

#include "effects/own/zor2/ZOR2_Slots.h"
#include "units/rfft/RealFft.h"

#include <juce_core/juce_core.h>

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

/// Local wall-clock time of an export (month 1..12).
struct ZOR_LocalTime
{
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

/// Shows a folder in the system's file browser; called on the recorder's worker only.
class ZOR_FolderOpener
{
public:
    virtual ~ZOR_FolderOpener() = default;
    /// Opens `folder` (an existing folder).
    virtual void open_folder (const juce::File& folder) = 0;
    /// Collects finished helper processes; called regularly by the worker and at its end.
    virtual void reap() {}
};

/// Runs "xdg-open" from PATH with the folder as its one argument (no shell), and reaps it.
class ZOR_XdgOpener : public ZOR_FolderOpener
{
public:
    ~ZOR_XdgOpener() override;
    void open_folder (const juce::File& folder) override;
    void reap() override;

private:
    static constexpr int kMaxChildren = 8;
    int children[kMaxChildren] = {};
    int child_count = 0;
};

/// What a recorder takes from its surroundings; tests replace each part.
struct ZOR_Environment
{
    /// Frames of the store (26,460,000: 600 s at 44.1 kHz; 138 s at 192 kHz).
    int64_t store_frames = 26460000;
    /// Zeroed allocation of the store (count floats; null on failure); empty: calloc.
    std::function<float* (int64_t)> allocate;
    /// Frees what `allocate` gave; empty: free.
    std::function<void (float*)> release;
    /// Local time for the folder and file names; empty: the system clock.
    std::function<ZOR_LocalTime()> clock;
    /// Folder in which the dated export folder is made; empty: the export folder preference.
    std::function<juce::File()> export_base;
    /// Opener of the export folder; null: xdg-open.
    std::shared_ptr<ZOR_FolderOpener> opener;
    /// Runs every job inside the triggering block instead of on the worker (tests compare both).
    bool inline_jobs = false;
};

class Didadu_FX_ZOR2
{
public:
    /// Allocates the zeroed store (pages committed as recording approaches them) and starts the
    /// worker. When the store cannot be had it stays null and the unit passes its input through.
    explicit Didadu_FX_ZOR2 (double sampleRate);
    Didadu_FX_ZOR2 (double sampleRate, ZOR_Environment environment);
    /// Stops a running job at its next check (a half-written file is removed) and joins the worker.
    ~Didadu_FX_ZOR2();
    Didadu_FX_ZOR2 (const Didadu_FX_ZOR2&) = delete;
    Didadu_FX_ZOR2& operator= (const Didadu_FX_ZOR2&) = delete;

    /// One block in place: the "Record" and "Magic Sens" switches; record gate, record trigger and
    /// decay; the switches of parameters 5 to 23 in order; the record-slots flag (not read);
    /// dry/wet values and flag; the on switch and n samples (1..64).
    void filter (float* left, float* right, bool record, bool magicSens, float recordGate, float recordTrig, float decay,
                 bool resetAll, bool selectAll, bool selectNone, bool selectInvert, bool normalize, bool deleteSlots,
                 bool exportSlots, bool reorderPeak, bool reorderLoudness, bool reorderLength, bool reorderDate,
                 bool reorderNote, bool reorderInvert, bool loopRecord, bool exportAif, bool export24Bit,
                 bool exportStereo, bool loopOneBar, bool loopTwoBars, bool recordSlots, const float* dryWet,
                 int dryWetVaries, bool on, int n);

    /// Analyses the full 256-frame chunk and records it.
    void process_FFT();

    /// True while a job is handed over or its results are not taken yet.
    bool job_pending() const { return job_state.load (std::memory_order_acquire) != kJobIdle || pending_actions != 0; }

    /// Stereo frames of the store at construction by the slot: ten minutes at 44100 Hz.
    static constexpr int64_t kStoreFrames = 26460000;

    double sample_rate;            ///< the unit's sample rate
    double period;                 ///< 1 / rate
    float* store = nullptr;        ///< interleaved stereo store of store_frames frames, or null
    int64_t store_frames = 0;      ///< frames of the store
    float on_off_level = 0.0f;     ///< 0..1 fade of the on switch

    ZOR_Slot slots[zor2::kSlotCount];  ///< the live slot set
    int record_state = 0;          ///< 1 while "Record" is on; cleared when no free slot is left
    float trigger_level = 0.1f;    ///< max("Record Gate", "Record Trig")
    float gate_level = 0.05f;      ///< "Record Gate"
    float threshold = 0.05f;       ///< detection threshold of the current chunk
    float decay = 0.5f;            ///< "Decay"
    int64_t write_position = 0;    ///< next frame of the store
    int64_t pending_start = 0;     ///< start of a detected, not yet triggered recording
    float envelope_left = 0.0f;    ///< peak followers of the two channels
    float envelope_right = 0.0f;
    bool detected = false;
    bool recording = false;
    int current_slot = 0;          ///< slot of the next recording (-1 when all are taken)
    float creation_counter = 0.0f; ///< numbers the slots in the order their recordings end
    bool reorder_invert = false;
    int loop_record_mode = 0;
    float loop_record_value = 0.0f;
    bool loop_done = false;
    bool export_done = false;      ///< the last export finished and made its folder
    double export_timer = 0.0;     ///< ms; counts down from 2000 once an export has finished
    float flux[15] = {};           ///< spectral flux of the current chunk

private:
    enum JobKind
    {
        kJobNormalize,
        kJobDelete,
        kJobReorder,
        kJobExport,
        kJobOpenFolder
    };
    enum JobState
    {
        kJobIdle = 0,
        kJobPosted = 1,
        kJobDone = 2
    };

    /// A job and its results; the audio thread writes it only while idle, the worker only while posted.
    struct Job
    {
        int kind = kJobNormalize;
        int mode = 0;
        bool invert = false;
        bool aif = true;
        bool bits24 = false;
        bool stereo = true;
        double rate = 44100.0;
        ZOR_Slot slots[zor2::kSlotCount];
        int64_t write_position = 0;
        bool normalised[zor2::kSlotCount] = {};
        bool completed = false;  ///< the job ran to its end (not stopped)
        bool export_ok = false;  ///< the dated folder exists
    };

    void start_worker();
    void worker_loop();
    /// The job's work; on the worker, or inline.
    void run_job (Job& job);
    void export_selected (Job& job);
    void open_export_folder();
    /// Hands the job over (or runs it inline and takes its results).
    void post_job();
    /// Takes the results of a finished job.
    void adopt_job();

    /// Runs the waiting actions in their order until one needs the worker; false when the rest of
    /// the block is to be skipped.
    bool run_pending_actions();
    bool any_filled() const;
    bool any_selected() const;
    void select_filled (int how);
    void prepare_job (int kind);
    /// The current slot after a rebuild: the first that is not filled (-1 when none).
    void choose_first_free_slot();

    void write_chunk (bool clipCheck);
    void finish_slot();
    /// (Worker) Commits the store's pages from the published write position on, so that the audio
    /// thread's first writes into them do not fault; pages are never given back before the end.
    void commit_store_ahead();

    ZOR_Environment env;
    float dry_left[64] = {};
    float dry_right[64] = {};
    float input_left[64] = {};
    float input_right[64] = {};
    float chunk[2 * zor2::kChunkFrames] = {};
    int chunk_fill = 0;
    float spectrum_re[16][64] = {};
    float spectrum_im[16][64] = {};
    int ring_index = 0;
    RealFft onset_fft { 128 };
    float onset_in[128] = {};
    float onset_out[128] = {};

    bool magic_sens = false;
    bool export_aif = true;
    bool export_24bit = false;
    bool export_stereo = true;
    bool last_switch[12] = {};     ///< last states of the action switches 5..16
    uint32_t pending_actions = 0;  ///< edges waiting for the worker, bit k = action switch 5 + k
    bool export_timer_running = false;
    bool rebuild_running = false;  ///< a Delete or reorder owns the store and slot set

    Job job;
    std::atomic<int> job_state { kJobIdle };
    std::atomic<bool> stopping { false };
    sem_t wake {};
    bool wake_made = false;
    std::thread worker;

    /// Write position the worker commits the store ahead of (-1: nothing recorded yet), and the
    /// position at which the audio thread last woke the worker for it.
    std::atomic<int64_t> commit_from { -1 };
    int64_t commit_asked_at = -1;

    // Worker-side state.
    int64_t committed_end = 0;     ///< frames of the store committed ahead so far
    bool commit_works = true;      ///< false once the system refused to commit pages
    juce::File export_folder;      ///< folder of the last export
    zor2::NoteWork note_work;
};
