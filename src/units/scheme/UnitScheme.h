// The common frame of every library unit and of its descriptor.
//
// A unit `Foo` with descriptor `FooDesc` derives `class Foo : public vad::pi::UnitScheme<Foo, FooDesc>`
// and `class FooDesc : public vad::pi::UnitDescScheme`. The descriptor's constructor passes its
// parameter count, id, names, tags, channel mode and pin counts to UnitDescScheme, then creates each
// parameter descriptor with `add<TplXxx>(index, constructor arguments...)` and sets its display,
// category and flags on the reference it returns. The unit's constructor takes the host reference
// (the base builds `desc`, `state_set` and `param_proc`), wires its change flags with
// `observe_all()` (one group) or `observe_group(flag, {indices})` (several groups), sets its
// defaults with `set_default_nat` / `set_default_nrm` and its ramps with `set_ramp`, then builds its
// own members. It then provides, as public or friend-visible members the base calls:
//   `void reset_unit(int max_block_len, int& latency)`  its own preparation (step 5 of a reset);
//   `void update_param(bool force)`                     polls the flags (`take_master_flag`,
//                                                       `take_flag`) and recomputes its groups;
//   `void clear_buffers()`                              clears its signal-path state;
//   `int process_piece(const vad::piapi::ProcInfo& p)`  runs one piece (1..max_block_len samples,
//                                                       no events) and returns the number of
//                                                       output channels it wrote; the frame copies
//                                                       output 0 into every output from there on.
// `nbr_chn_common(p)` is the usual min(inputs, outputs). The base does the rest: the reset's
// parameter snaps and pending jump, the block frame (events, ramps, update, clear, channels),
// 0-sample blocks (events only) and blocks longer than the reset's largest (run in pieces).
// Parameter reads limited to the descriptor's range: `param_nat_end`, `param_nat_tgt`, `param_index`.
#pragma once

#include "dsp/mix/Align.h"
#include "dsp/pi/ParamDescSet.h"
#include "dsp/pi/ParamProcSimple.h"
#include "dsp/pi/ParamStateSet.h"
#include "dsp/piapi/HostInterface.h"
#include "dsp/piapi/PluginDescInterface.h"
#include "dsp/piapi/PluginInterface.h"
#include "dsp/vbase/util/Notification.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vad::pi
{

/// Descriptor base: identity, pin counts and the shared parameter descriptors.
class UnitDescScheme : public piapi::PluginDescInterface
{
public:
    /// The parameter list for `nbr_param` global parameters and the identity, returned by
    /// do_get_info in this order: unique id, names (newline-separated), tags, channel mode.
    UnitDescScheme(int nbr_param, const char* unique_id, const char* name, std::vector<std::string> tags,
                   int chn_mode = 0, int nbr_in = 1, int nbr_out = 1)
        : _desc_set(nbr_param, 0), _nbr_in(nbr_in), _nbr_out(nbr_out)
    {
        _info.unique_id = unique_id;
        _info.name = name;
        _info.tag_list = std::move(tags);
        _info.chn_mode = chn_mode;
    }

    /// The parameter list the unit's state set is built from.
    const ParamDescSet& use_desc_set() const noexcept { return _desc_set; }

protected:
    /// Creates descriptor T from `args`, stores it shared at `index` and returns it for its
    /// display, category and flag settings.
    template <class T, class... Args>
    T& add(int index, Args&&... args)
    {
        auto sptr = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *sptr;
        _desc_set.add_glob(index, std::move(sptr));
        return ref;
    }

    piapi::PluginIdentity do_get_info() const override { return _info; }
    void do_get_nbr_io(int& nbr_i, int& nbr_o, int& nbr_s) const override
    {
        nbr_i = _nbr_in;
        nbr_o = _nbr_out;
        nbr_s = 0;
    }
    int do_get_nbr_param(piapi::ParamCateg categ) const override { return _desc_set.get_nbr_param(categ); }
    const piapi::ParamDescInterface& do_get_param_info(piapi::ParamCateg categ, int index) const override
    {
        return _desc_set.use_param(categ, index);
    }

private:
    ParamDescSet _desc_set;
    piapi::PluginIdentity _info;
    int _nbr_in;
    int _nbr_out;
};

/// Unit base (CRTP): the scheme's members in their order and the reset and block frames.
template <class Unit, class Desc>
class UnitScheme : public piapi::PluginInterface
{
public:
    /// Largest number of channels a piece of a split block can address.
    static constexpr int max_piece_chn = 32;

    /// The unit's parameter list (for tests and the labels).
    const Desc& use_desc() const noexcept { return desc; }
    /// The live parameter states.
    const ParamStateSet& use_state_set() const noexcept { return state_set; }
    /// The rate of the last reset (44100 before).
    float get_sample_freq() const noexcept { return sample_freq; }
    /// The largest block of the last reset (64 before).
    int get_max_block_len() const noexcept { return max_block_len; }

protected:
    /// Keeps the host and builds `desc` from `desc_args` (most descriptors take none), then the
    /// parameter states from the descriptor's list.
    template <class... DescArgs>
    explicit UnitScheme(piapi::HostInterface& host_ref, DescArgs&&... desc_args)
        : host(host_ref), desc(std::forward<DescArgs>(desc_args)...), param_proc(state_set)
    {
        dsp::mix::Align::setup();
        state_set.init(piapi::ParamCateg_GLOBAL, desc.use_desc_set());
    }

    // ---------------------------------------------------------------- constructor helpers
    /// One group: the master flag observes every parameter.
    void observe_all()
    {
        for (int i = 0; i < state_set.get_nbr_param(); ++i)
            state_set.use_observable(i).add_observer(param_change_flag);
    }

    /// One of several groups: `group` observes the listed parameters and forwards to the master.
    void observe_group(vbase::util::NotificationFlagCascadeSingle& group, std::initializer_list<int> indices)
    {
        for (int i : indices)
            state_set.use_observable(i).add_observer(group);
        group.add_observer(param_change_flag);
    }

    /// Default as a natural value, converted by the parameter's descriptor.
    void set_default_nat(int index, double nat) { state_set.set_val_nat(desc.use_desc_set(), index, nat); }
    /// Default as a normalised value.
    void set_default_nrm(int index, double nrm) { state_set.set_val(index, nrm); }
    /// Ramp time in seconds (step factor 1 / (t x 44100) until the first reset).
    void set_ramp(int index, double seconds) { state_set.set_ramp_time(index, seconds); }

    // ---------------------------------------------------------------- update_param helpers
    /// True (and the master flag cleared) when the master flag is set; else `force`.
    bool take_master_flag(bool force) noexcept { return take_flag(param_change_flag, force); }
    /// True (and the flag cleared) when `flag` is set; else `force`.
    static bool take_flag(vbase::util::NotificationFlagInterface& flag, bool force) noexcept
    {
        if (flag.get_state())
        {
            flag.reset();
            return true;
        }
        return force;
    }

    // ---------------------------------------------------------------- parameter reads
    /// Block-end natural value, limited to the descriptor's range (a descriptor may extend past
    /// its ends for values the wrapper forwards from outside 0..1).
    double param_nat_end(int index) const { return limit_to_range(index, state_set.get_val_end_nat(index)); }
    /// Block-start natural value, limited likewise.
    double param_nat_beg(int index) const { return limit_to_range(index, state_set.get_val_beg_nat(index)); }
    /// Target natural value, limited likewise.
    double param_nat_tgt(int index) const { return limit_to_range(index, state_set.get_val_tgt_nat(index)); }

    /// A rounded index of an enumeration or integer parameter from its target: nearest integer
    /// limited to 0..count-1, `dflt` for a value that is not a number.
    int param_index(int index, int count, int dflt) const { return clamp_index(param_nat_tgt(index), count, dflt); }

    /// Nearest integer of `v` limited to 0..count-1, `dflt` when `v` is not a number.
    static int clamp_index(double v, int count, int dflt) noexcept
    {
        if (!(v == v))
            return dflt;
        const double r = std::floor(v + 0.5);
        if (r < 0.0)
            return 0;
        if (r > double(count - 1))
            return count - 1;
        return int(r);
    }

    /// min(inputs, outputs), the channels most units process.
    static int nbr_chn_common(const piapi::ProcInfo& p) noexcept
    {
        return std::max(0, std::min(int(p.nbr_in_chn), int(p.nbr_out_chn)));
    }

    // ---------------------------------------------------------------- the frames
    int do_get_state() const override { return state; }

    double do_get_param_val(piapi::ParamCateg, int index, int) const override
    {
        if (index < 0 || index >= state_set.get_nbr_param())
            return 0.0;
        return state_set.get_val_tgt(index);
    }

    int do_reset(double fs, int max_len, int& latency) override
    {
        latency = 0;
        // A rate that is not a positive number counts as the default 44100 Hz.
        if (!(fs > 0.0) || !std::isfinite(fs))
            fs = 44100.0;
        sample_freq = float(fs);
        inv_fs = 1.0f / sample_freq;
        max_block_len = std::max(1, max_len);
        // Snap every parameter to its target, notify and mark it, twice.
        state_set.set_sample_freq(fs);
        state_set.set_sample_freq(fs);
        self().reset_unit(max_block_len, latency);
        param_proc.request_jump();
        state = 1;
        return 0;
    }

    void do_process_block(piapi::ProcInfo& info) override
    {
        param_proc.handle_msg(info);
        const int n_total = info.nbr_spl;
        if (n_total <= 0)
        {
            // Events only: a clear request is honoured, ramps do not move.
            if (param_proc.is_clear())
                self().clear_buffers();
            return;
        }
        if (n_total <= max_block_len)
        {
            run_piece(info, n_total, param_proc.is_clear());
            return;
        }
        // Longer than the reset's largest block: pieces of at most that length.
        const int nbr_in = std::min(int(info.nbr_in_chn), max_piece_chn);
        const int nbr_out = std::min(int(info.nbr_out_chn), max_piece_chn);
        const float* in_arr[max_piece_chn] = {};
        float* out_arr[max_piece_chn] = {};
        piapi::ProcInfo piece = info;
        piece.in_buf_arr = in_arr;
        piece.out_buf_arr = out_arr;
        piece.nbr_in_chn = nbr_in;
        piece.nbr_out_chn = nbr_out;
        piece.evt_arr = nullptr;
        piece.nbr_evt = 0;
        bool clear = param_proc.is_clear();
        for (int pos = 0; pos < n_total; pos += max_block_len)
        {
            const int n = std::min(max_block_len, n_total - pos);
            for (int c = 0; c < nbr_in; ++c)
                in_arr[c] = info.in_buf_arr[c] + pos;
            for (int c = 0; c < nbr_out; ++c)
                out_arr[c] = info.out_buf_arr[c] + pos;
            piece.nbr_spl = n;
            run_piece(piece, n, clear);
            clear = false;
        }
    }

    // ---------------------------------------------------------------- members, in the scheme's order
    piapi::HostInterface& host;                      ///< kept, not used
    int state = 0;                                   ///< 0 constructed, 1 after the first reset
    Desc desc;                                       ///< the unit's own descriptor
    ParamStateSet state_set;                         ///< live state of every global parameter
    ParamProcSimple param_proc;                      ///< applies events; jump and clear requests
    float sample_freq = 44100.0f;                    ///< rate of the last reset
    float inv_fs = 1.0f / 44100.0f;                  ///< 1 / sample_freq
    vbase::util::NotificationFlag param_change_flag; ///< master change flag
    int max_block_len = 64;                          ///< largest block of the last reset

private:
    Unit& self() noexcept { return static_cast<Unit&>(*this); }

    double limit_to_range(int index, double nat) const
    {
        const piapi::ParamDescInterface& d = desc.use_desc_set().use_param(piapi::ParamCateg_GLOBAL, index);
        const double lo = d.get_nat_min();
        const double hi = d.get_nat_max();
        if (!(nat == nat))
            return nat;
        return std::min(std::max(nat, std::min(lo, hi)), std::max(lo, hi));
    }

    void run_piece(const piapi::ProcInfo& piece, int n, bool clear)
    {
        state_set.process_block(n);
        self().update_param(false);
        if (clear)
            self().clear_buffers();
        const int written = std::max(0, self().process_piece(piece));
        if (written >= 1 && piece.nbr_out_chn > written)
            for (int c = written; c < piece.nbr_out_chn; ++c)
                if (piece.out_buf_arr[c] != piece.out_buf_arr[0])
                    std::memcpy(piece.out_buf_arr[c], piece.out_buf_arr[0], sizeof(float) * size_t(n));
    }
};

} // namespace vad::pi
