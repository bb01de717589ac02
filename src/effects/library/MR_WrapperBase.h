#pragma once

// What every library-unit wrapper holds and does: its unit (the class LibraryUnitOf<type> names)
// with the host object the unit keeps a reference to, the sample rate, the on/off level, the dry
// copies, the unit's input and output vectors, one last-sent value and one event record per
// forwarded parameter, and the steps of one block: the on/off and dry/wet gates, the events of
// changed parameters at timestamp 0, the unit run, the dry/wet law min(1, 2w) / min(1, 2 - 2w) and
// the on/off crossfade of 0.005 per sample. The wrappers derive from it without virtual
// operations; the slot always reaches them by their own class. run_standard is the whole block of
// a wrapper without exceptions; the others compose the same steps.

#include "dsp/mix/Align.h"
#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "effects/library/LibraryUnitRegistry.h"
#include "effects/UnitAllocation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

/// A value the wrapper applies itself (dry/wet, a level, an envelope): limited to 0..1, NaN as 0.
inline float wrapper_unit_value (float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

/// `UnitClass` is the class of the wrapped unit: the type's own unit (LibraryUnitOf), or any other
/// scheme unit put in its place, e.g. a test's spy that records what the wrapper sends it.
template <int Type, class UnitClass = typename LibraryUnitOf<Type>::type>
class MR_WrapperBase
{
public:
    /// The wrapped unit's class.
    using Unit = UnitClass;
    /// True when the wrapper holds the type's own unit class.
    static constexpr bool holds_own_unit = std::is_same_v<UnitClass, typename LibraryUnitOf<Type>::type>;
    /// The unit type of this wrapper.
    static constexpr int unit_type = Type;
    /// The unit's parameter count N.
    static constexpr int nbr_param = library_unit_row_of (Type).nbr_param;
    /// Number of forwarded unit parameters F (and of last-sent values).
    static constexpr int remembered_count = library_unit_row_of (Type).nbr_forwarded;
    /// The largest block the unit is reset for and the wrapper works in.
    static constexpr int kBlock = 64;
    /// Room for one event per forwarded parameter and one catch-up event.
    static constexpr int kMaxEvents = remembered_count + 1;

    MR_WrapperBase (const MR_WrapperBase&) = delete;
    MR_WrapperBase& operator= (const MR_WrapperBase&) = delete;

    vad::PluginPoolHostMini host;              ///< pool host of id -1; declared first so it outlives the unit
    int64_t max_block_len = kBlock;            ///< largest block, always 64
    std::unique_ptr<Unit> unit;                ///< the wrapped library unit
    double sample_rate = 0.0;                  ///< the wrapper's sample rate
    float on_off_level = 0.0f;                 ///< 0..1 fade of the on switch; the slot's activity test reads it
    alignas (16) float dry_left[kBlock] = {};  ///< the block's input: dry signal and crossfade bypass
    alignas (16) float dry_right[kBlock] = {}; ///< see dry_left
    alignas (16) float unit_in[2][kBlock] = {};  ///< what the unit reads
    alignas (16) float unit_out[2][kBlock] = {}; ///< what the unit writes
    float last_sent[remembered_count];         ///< value last sent per forwarded parameter, -1 never
    vad::piapi::EventTs events[kMaxEvents];    ///< this block's event records
    const vad::piapi::EventTs* event_list[kMaxEvents] = {}; ///< this block's events, in order
    int nbr_events = 0;                        ///< events in event_list

    /// Rate change: stores the rate and resets the unit for it and blocks of 64 (latency unused).
    void set_rate (double sampleRate)
    {
        sample_rate = sampleRate;
        reset_unit_for_rate();
    }

protected:
    /// Builds the unit, resets it for the rate and blocks of 64, stores the rate and marks every
    /// remembered value unsent.
    explicit MR_WrapperBase (double sampleRate)
    {
        vad::dsp::mix::Align::setup();
        // The type's shared descriptor, read by the parameter texts on any thread, is made here,
        // where the chain is built, rather than at its first text.
        if constexpr (holds_own_unit)
            library_unit_desc (Type);
        unit = make_library_unit_as<Type, Unit> (host);
        sample_rate = sampleRate;
        reset_unit_for_rate();
        on_off_level = 0.0f;
        for (auto& v : last_sent)
            v = -1.0f;
    }
    ~MR_WrapperBase() = default;

    void reset_unit_for_rate()
    {
        int latency = 0;
        unit->reset (sample_rate, kBlock, latency);
    }

    // ---------------------------------------------------------------- the steps of a block
    /// On/off gate: switched on at level 0 starts the fade at 0.005; false (block passes
    /// unchanged, unit frozen) when off at level 0.
    bool pass_on_off_gate (bool on)
    {
        if (on && on_off_level == 0.0f)
            on_off_level = 0.005f;
        return ! (! on && on_off_level == 0.0f);
    }

    /// Dry/wet gate: false (block unchanged, unit not run) when dry/wet is constant at 0.
    static bool pass_dry_wet_gate (const float* dryWet, int64_t dryWetVaries)
    {
        return dryWetVaries != 0 || wrapper_unit_value (dryWet[0]) != 0.0f;
    }

    /// Copies the block into the dry copies (also the crossfade's bypass signal).
    void keep_dry (const float* left, const float* right, int n)
    {
        std::memcpy (dry_left, left, sizeof (float) * (size_t) n);
        std::memcpy (dry_right, right, sizeof (float) * (size_t) n);
    }

    /// Starts this block's event list.
    void clear_events() { nbr_events = 0; }

    /// Appends a parameter event for unit parameter `index`.
    void add_event (int32_t timestamp, int index, float value)
    {
        if (nbr_events >= kMaxEvents)
            return;
        // Field by field in place: a record built on the stack and copied whole is read back
        // with wider loads than its stores, a store-forwarding stall per event.
        vad::piapi::EventTs& e = events[nbr_events];
        e.timestamp = timestamp;
        e.type = vad::piapi::EventType_PARAM;
        e.evt.param.categ = vad::piapi::ParamCateg_GLOBAL;
        e.evt.param.note_id = 0;
        e.evt.param.index = index;
        e.evt.param.val = value;
        event_list[nbr_events] = &events[nbr_events];
        ++nbr_events;
    }

    /// Sends parameter k when it varies or its first value differs from the one last sent (an
    /// exact comparison: a NaN always differs). Values go unchanged, also outside 0..1.
    void send_if_changed (int k, float first, bool varies)
    {
        if (varies || first != last_sent[k])
        {
            add_event (0, k, first);
            last_sent[k] = first;
        }
    }

    /// Copies the block into the unit, runs it with 2 in and 2 out and this block's events
    /// (sorted by timestamp), and copies its outputs back.
    void run_unit (float* left, float* right, int n)
    {
        std::memcpy (unit_in[0], left, sizeof (float) * (size_t) n);
        std::memcpy (unit_in[1], right, sizeof (float) * (size_t) n);
        // Insertion sort, stable: the events of one block are few and almost always in order.
        for (int i = 1; i < nbr_events; ++i)
            for (int j = i; j > 0 && event_list[j - 1]->timestamp > event_list[j]->timestamp; --j)
                std::swap (event_list[j - 1], event_list[j]);
        // Units with a side-chain input (the ladder) find none after the main pair.
        const float* in_arr[4] = { unit_in[0], unit_in[1], nullptr, nullptr };
        float* out_arr[2] = { unit_out[0], unit_out[1] };
        vad::piapi::ProcInfo proc;
        proc.out_buf_arr = out_arr;
        proc.out_aux_arr = nullptr;
        proc.in_buf_arr = in_arr;
        proc.in_aux_arr = nullptr;
        proc.nbr_in_chn = 2;
        proc.in_aux_nbr = -1;
        proc.nbr_out_chn = 2;
        proc.out_aux_nbr = -1;
        proc.reserved = 0;
        proc.nbr_spl = n;
        proc.evt_arr = event_list;
        proc.nbr_evt = nbr_events;
        unit->process_block (proc);
        std::memcpy (left, unit_out[0], sizeof (float) * (size_t) n);
        std::memcpy (right, unit_out[1], sizeof (float) * (size_t) n);
    }

    /// Dry/wet law: wet gain min(1, 2x), dry gain min(1, 2 - 2x), x the sample's value when it
    /// varies, else the first; nothing to do when constant at 1.
    void mix_dry_wet (float* left, float* right, const float* dryWet, int64_t dryWetVaries, int n) const
    {
        if (dryWetVaries == 0)
        {
            const float x = wrapper_unit_value (dryWet[0]);
            if (x == 1.0f)
                return;
            const float wet = std::min (1.0f, 2.0f * x);
            const float dry = std::min (1.0f, 2.0f - 2.0f * x);
            for (int i = 0; i < n; ++i)
            {
                left[i] = left[i] * wet + dry_left[i] * dry;
                right[i] = right[i] * wet + dry_right[i] * dry;
            }
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            const float x = wrapper_unit_value (dryWet[i]);
            const float wet = std::min (1.0f, 2.0f * x);
            const float dry = std::min (1.0f, 2.0f - 2.0f * x);
            left[i] = left[i] * wet + dry_left[i] * dry;
            right[i] = right[i] * wet + dry_right[i] * dry;
        }
    }

    /// On/off crossfade against the block's input, the level moving 0.005 per sample towards
    /// the switch; nothing to do when fully on.
    void crossfade_on_off (float* left, float* right, bool on, int n)
    {
        if (on && on_off_level >= 1.0f)
            return;
        // g moves by 0.005 per sample and stops at 1 (on) or 0 (off); sample i uses g before its step.
        const float g0 = on_off_level;
        const float step = on ? 0.005f : -0.005f;
        for (int i = 0; i < n; ++i)
        {
            const float g = std::min (1.0f, std::max (0.0f, g0 + step * (float) i));
            left[i] = dry_left[i] + g * (left[i] - dry_left[i]);
            right[i] = dry_right[i] + g * (right[i] - dry_right[i]);
        }
        on_off_level = std::min (1.0f, std::max (0.0f, g0 + step * (float) n));
    }

    /// Calls `block(left, right, n, first)` for pieces of at most 64 samples; the value buffers
    /// hold 64 values, so every piece reads them from their start.
    template <class Block>
    static void in_pieces (float* left, float* right, int64_t n, Block&& block)
    {
        for (int64_t pos = 0; pos < n; pos += kBlock)
            block (left + pos, right + pos, (int) std::min<int64_t> (kBlock, n - pos), pos == 0);
    }

    /// One block of a wrapper without exceptions: forwarded values and flags of parameters
    /// 0..F-1, dry/wet, on, n samples.
    void run_standard (float* left, float* right, const float* const* values, const int64_t* varies,
                       const float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        in_pieces (left, right, n, [&] (float* l, float* r, int len, bool) {
            if (! pass_on_off_gate (on) || ! pass_dry_wet_gate (dryWet, dryWetVaries))
                return;
            keep_dry (l, r, len);
            clear_events();
            for (int k = 0; k < remembered_count; ++k)
                send_if_changed (k, values[k][0], varies[k] != 0);
            run_unit (l, r, len);
            mix_dry_wet (l, r, dryWet, dryWetVaries, len);
            crossfade_on_off (l, r, on, len);
        });
    }

    /// One standard block with the wrapper's forwarded parameters given as the slot passes them:
    /// the value buffer and varies flag of parameter 0, of parameter 1, ... up to F - 1.
    template <class... Pairs>
    void run_forwarded (float* left, float* right, const float* dryWet, int64_t dryWetVaries, bool on, int64_t n,
                        Pairs... pairs)
    {
        static_assert (sizeof...(Pairs) == 2 * remembered_count, "one value buffer and one flag per forwarded parameter");
        const float* values[remembered_count];
        int64_t varies[remembered_count];
        int k = 0;
        auto take = [&] (auto x) {
            if constexpr (std::is_pointer_v<decltype (x)>)
                values[k] = x;
            else
                varies[k++] = (int64_t) x;
        };
        (take (pairs), ...);
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Argument K of a forwarding wrapper's pairs: even K a parameter's value buffer, odd K its varies flag.
template <std::size_t K>
using MR_ForwardedArg = std::conditional_t<K % 2 == 0, float*, int64_t>;

/// The indices of a type's forwarded pairs: two arguments per forwarded parameter.
template <int Type>
using MR_ForwardedPairs = std::make_index_sequence<2 * (std::size_t) library_unit_row_of (Type).nbr_forwarded>;

/// Declares the wrapper of a type without exceptions: the class template MR_<NAME>With<Unit> (the
/// type's own unit by default, or a test's spy) and the slot's class MR_<NAME> holding the type's
/// own unit. Both are built from the rate (the second argument, the largest block, is not used:
/// the wrapper always works in pieces of 64) and run one block in place with
/// filter_<NAME> (left, right, v0, f0, v1, f1, ..., dryWet, dryWetVaries, on, n): one value buffer
/// and varies flag per forwarded parameter, as many as the type's row forwards, through
/// run_standard. The argument list is typed from the row, so the slot's call is checked by the
/// compiler as it would be against a list written out by hand.
#define MR_FORWARDING_WRAPPER(TYPE, NAME)                                                                              \
    template <class Unit = LibraryUnitOf<TYPE>::type, class Pairs = MR_ForwardedPairs<TYPE>>                          \
    class MR_##NAME##With;                                                                                            \
    template <class Unit, std::size_t... I>                                                                           \
    class MR_##NAME##With<Unit, std::index_sequence<I...>> : public MR_WrapperBase<TYPE, Unit>                        \
    {                                                                                                                 \
    public:                                                                                                           \
        explicit MR_##NAME##With (double sampleRate, long maxBlock = 64) : MR_WrapperBase<TYPE, Unit> (sampleRate)   \
        {                                                                                                             \
            (void) maxBlock;                                                                                          \
        }                                                                                                             \
        void filter_##NAME (float* left, float* right, MR_ForwardedArg<I>... pairs, float* dryWet,                    \
                            int64_t dryWetVaries, bool on, int64_t n)                                                 \
        {                                                                                                             \
            this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, pairs...);                                 \
        }                                                                                                             \
    };                                                                                                                \
    class MR_##NAME : public MR_##NAME##With<>                                                                        \
    {                                                                                                                 \
    public:                                                                                                           \
        using MR_##NAME##With::MR_##NAME##With;                                                                       \
    }
