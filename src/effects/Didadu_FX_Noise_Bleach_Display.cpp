#include "effects/Didadu_FX_Noise_Bleach_Display.h"

#include "modulation/FixedBlockPool.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>
#include <type_traits>

namespace
{
static_assert (std::is_trivially_destructible_v<Didadu_FX_Noise_Bleach_Display>,
               "a snapshot goes back to the store without a destructor");

// Sixteen snapshots of about 18.6 KB: a posting slot takes one every 33 ms of audio, the editor's
// 1 ms pump gives it back within a few; a dozen slots, or an editor that lags half a second, still
// find one.
constexpr int kSnapshots = 16;

struct Noise_Bleach_Display_Store
{
    KALB_FIXED_BLOCK_POOL<sizeof (Didadu_FX_Noise_Bleach_Display), kSnapshots> blocks;
    std::atomic<int> out { 0 };

    Noise_Bleach_Display_Store() { blocks.touch_pages(); }
};

Noise_Bleach_Display_Store& display_store()
{
    // Static storage: a snapshot the editor frees after every processor is gone still goes back.
    static Noise_Bleach_Display_Store store;
    return store;
}
} // namespace

void Didadu_FX_Noise_Bleach_Display::copy_from (const Analysis& a, int newestBand)
{
    newest_band = newestBand;
    for (int b = 0; b < kBands; ++b)
    {
        std::copy (std::begin (a.waveform[b]), std::end (a.waveform[b]), waveform[b]);
        waveform_length[b] = a.waveform_length[b];
        std::copy (std::begin (a.values[b]), std::end (a.values[b]), values[b]);
        const int count = a.history_count[b];
        const int start = count == Analysis::kHistory ? a.history_next[b] : 0;
        for (int h = 0; h < Analysis::kHistories; ++h)
        {
            const float* src = a.history[h][b];
            float* dst = history[h][b];
            std::copy (src + start, src + Analysis::kHistory, dst);
            std::copy (src, src + start, dst + (Analysis::kHistory - start));
        }
        history_count[b] = count;
        meters[b] = a.meters[b];
        suggested[b] = a.suggested[b];
    }
    pending = a.pending;
    answered = a.answered;
}

Didadu_FX_Noise_Bleach_Display* Didadu_FX_Noise_Bleach_Display::take()
{
    auto& store = display_store();
    void* block = store.blocks.take_from_store();
    if (block == nullptr)
        return nullptr;
    store.out.fetch_add (1, std::memory_order_relaxed);
    return new (block) Didadu_FX_Noise_Bleach_Display; // left unwritten: copy_from fills it
}

void Didadu_FX_Noise_Bleach_Display::give_back (void* snapshot) noexcept
{
    if (snapshot == nullptr)
        return;
    auto& store = display_store();
    if (store.blocks.owns (snapshot))
        store.out.fetch_sub (1, std::memory_order_relaxed);
    store.blocks.give_back (snapshot);
}

int Didadu_FX_Noise_Bleach_Display::get_out_count()
{
    return display_store().out.load (std::memory_order_relaxed);
}

void Didadu_FX_Noise_Bleach_Display::prepare()
{
    display_store();
}
