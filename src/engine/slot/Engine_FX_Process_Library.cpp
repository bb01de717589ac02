// Branches of the library-unit slots (types 60..91). 28 types make the standard call; the Compex
// (61) picks one of two operations, the Moog filter (76) reads its mode, the spectral freeze (89)
// cuts its block at rising freeze triggers and the freeze machine (91) takes a note from the MIDI.

#include "engine/slot/Engine_FX.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Midi_Note.h"
#include "engine/slot/Slot_Read.h"
#include "modulation/SG_Processor.h"

#include <algorithm>
#include <type_traits>

Slot_Wrapper_Values Engine_FX::wrapper_values (int k, int start) const
{
    return { values (k) + start };
}

int64_t Engine_FX::wide_varies (int k) const
{
    return (int64_t) varies (k);
}

template <class Wrapper, class Method, size_t... J>
void Engine_FX::run_pairs_call (const char* operation, Wrapper* wrapper, Method method, float* left, float* right,
                                bool on, int n, std::index_sequence<J...>)
{
    // Element J of the flat list: the values of parameter J / 2 when J is even, else its flag.
    auto element = [this] (auto j) {
        constexpr size_t index = decltype (j)::value;
        if constexpr (index % 2 == 0)
            return wrapper_values ((int) (index / 2));
        else
            return wide_varies ((int) (index / 2));
    };
    run_unit (operation, wrapper, method, left, right, element (std::integral_constant<size_t, J>())..., on,
              (int64_t) n);
}

template <int N, class Wrapper, class Method>
void Engine_FX::run_standard_call (const char* operation, Wrapper* wrapper, Method method, float* left, float* right,
                                   int n)
{
    static_assert (N >= 2, "a library type has at least Dry/Wet and On");
    run_pairs_call (operation, wrapper, method, left, right, on_switch (N - 1), n,
                    std::make_index_sequence<2 * (N - 1)>());
}

void Engine_FX::process_library_unit (float* left, float* right, const juce::MidiBuffer& midi, int n)
{
    using slot_read::choice_index;
    auto v = [this] (int k) { return wrapper_values (k); };
    auto f = [this] (int k) { return wide_varies (k); };
    const int64_t length = n;

// The 28 wrappers of the standard call are all named MR_<Unit>::filter_<Unit> in wrap_<Unit>.
#define OSTREL_STANDARD_CALL(N, Unit) \
    run_standard_call<N> ("MR_" #Unit "::filter_" #Unit, wrap_##Unit, &MR_##Unit::filter_##Unit, left, right, n)

    switch (unit_type)
    {
        case 60: OSTREL_STANDARD_CALL (16, ColorMe); break;
        case 62: OSTREL_STANDARD_CALL (12, Delay); break;
        case 63: OSTREL_STANDARD_CALL (7, DiodeClipper); break;
        case 64: OSTREL_STANDARD_CALL (16, Dist3); break;
        case 65: OSTREL_STANDARD_CALL (5, DistApf); break;
        case 66: OSTREL_STANDARD_CALL (20, Disto2x); break;
        case 67: OSTREL_STANDARD_CALL (3, DistoPwm); break;
        case 68: OSTREL_STANDARD_CALL (5, DistoPwm2); break;
        case 69: OSTREL_STANDARD_CALL (5, DistoSimple); break;
        case 70: OSTREL_STANDARD_CALL (5, DistTone); break;
        case 71: OSTREL_STANDARD_CALL (13, Flancho); break;
        case 72: OSTREL_STANDARD_CALL (10, Freeverb); break;
        case 73: OSTREL_STANDARD_CALL (3, FrequencyShifter); break;
        case 74: OSTREL_STANDARD_CALL (22, HarmTrem); break;
        case 75: OSTREL_STANDARD_CALL (28, HyperComb); break;
        case 77: OSTREL_STANDARD_CALL (11, NoiseBleach); break;
        case 78: OSTREL_STANDARD_CALL (27, NoiseChlorine); break;
        case 79: OSTREL_STANDARD_CALL (17, Phaser); break;
        case 80: OSTREL_STANDARD_CALL (20, Phaser2); break;
        case 81: OSTREL_STANDARD_CALL (4, PitchShift1); break;
        case 82: OSTREL_STANDARD_CALL (21, ZavodEzud); break;
        case 83: OSTREL_STANDARD_CALL (9, SpeakerEmu); break;
        case 84: OSTREL_STANDARD_CALL (7, Squeezer); break;
        case 85: OSTREL_STANDARD_CALL (7, Tremolo); break;
        case 86: OSTREL_STANDARD_CALL (4, Wah); break;
        case 87: OSTREL_STANDARD_CALL (4, Wah2); break;
        case 88: OSTREL_STANDARD_CALL (22, Rorevizov); break;
        case 90: OSTREL_STANDARD_CALL (15, VelvetFreeze); break;

        case 61:
            // "limiter On" runs the gain stage alone; the compressor then gets no parameters.
            if (on_switch (7))
                run_unit ("MR_Cpx::filter_Gain", wrap_Cpx, &MR_Cpx::filter_Gain, left, right, v (5), f (5), first (8),
                          v (9), f (9), on_switch (10), length);
            else
                run_unit ("MR_Cpx::filter_Compex", wrap_Cpx, &MR_Cpx::filter_Compex, left, right, v (0), f (0), v (1),
                          f (1), v (2), f (2), v (3), f (3), v (4), f (4), v (5), f (5), v (6), f (6), v (9), f (9),
                          on_switch (10), length);
            break;

        case 76:
            // The mode is floor((x + 0.05) x 10) within 0..10, the choice index of 11; "LIN" (13)
            // comes before "Dry/Wet" (11) and "On" (12).
            run_unit ("MR_MoogLpf::filter_MoogLpf", wrap_MoogLpf, &MR_MoogLpf::filter_MoogLpf, left, right,
                      choice_index (first (0), 11), v (1), f (1), v (2), f (2), v (3), f (3), v (4), f (4), v (5),
                      f (5), v (6), f (6), v (7), f (7), v (8), f (8), v (9), f (9), v (10), f (10), on_switch (13),
                      v (11), f (11), on_switch (12), length);
            break;

        case 89:
            process_spectral_freeze (left, right, n);
            break;

        case 91:
        {
            const int note = slot_midi::freeze_note (midi);
            // "MULTI" (29), "BIP" (47) and the envelope "A" .. "R" (48..52) are not passed.
            run_unit ("MR_FreezeMachine::filter_FreezeMachine", wrap_FreezeMachine,
                      &MR_FreezeMachine::filter_FreezeMachine, left, right, values (0), f (0), first (1),
                      on_switch (2), values (3), f (3), first (4), first (5), first (6), first (7), on_switch (8),
                      first (9), first (10), values (11), f (11), values (12), f (12), values (13), f (13),
                      values (14), f (14), first (15), values (16), f (16), first (17), values (18), f (18),
                      values (19), f (19), values (20), f (20), choice_index (first (21), 39), first (22),
                      values (23), f (23), choice_index (first (24), 38), on_switch (25), first (26), on_switch (27),
                      on_switch (28), on_switch (30), first (31), first (32), first (33), first (34), first (35),
                      first (36), first (37), first (38), first (39), first (40), first (41), first (42), values (43),
                      f (43), values (44), f (44), values (45), f (45), values (46), f (46), note, values (53), f (53),
                      on_switch (54), length);
            break;
        }

        default:
            break;
    }
#undef OSTREL_STANDARD_CALL
}

void Engine_FX::process_spectral_freeze (float* left, float* right, int n)
{
    // One call over samples [a, a + count): buffers from sample a; a varying parameter's values,
    // "CRY RAD" and "On" from entry a, a constant one's from entry 0.
    auto call = [&] (int a, int count) {
        auto at = [&] (int k) { return varies (k) != 0 ? a : 0; };
        auto v = [&] (int k) { return wrapper_values (k, at (k)); };
        auto f = [this] (int k) { return wide_varies (k); };
        run_unit ("MR_SpectralFreeze::filter_SpectralFreeze", wrap_SpectralFreeze,
                  &MR_SpectralFreeze::filter_SpectralFreeze, left + a, right + a, v (0), f (0), v (1), f (1), v (2),
                  f (2), v (3), f (3), v (4), f (4), v (5), f (5), v (6), f (6), v (7), f (7), v (8), f (8), v (9),
                  f (9), v (10), f (10), v (11), f (11), v (12), f (12), values (13)[at (13)], v (15), f (15),
                  slot_read::is_on (values (16)[at (16)]), (int64_t) count);
    };

    // Cut points: 0, every rising edge of the four freeze triggers in a block they end high, and n.
    // At most 32 edges per trigger fit in 64 samples, so 4 x 32 + 2 entries hold every list.
    constexpr int kMaxCuts = 4 * (SG_Processor::kBlock / 2) + 2;
    if (n <= 1 || n > SG_Processor::kBlock)
    {
        call (0, n);
        return;
    }
    int cuts[kMaxCuts];
    int count = 0;
    cuts[count++] = 0;
    for (int trigger : { 0, 2, 4, 6 })
    {
        const float* x = values (trigger);
        if (varies (trigger) == 0 || ! (x[0] < 0.5f) || ! (x[n - 1] >= 0.5f))
            continue;
        for (int i = 1; i < n && count < kMaxCuts - 1; ++i)
            if (x[i - 1] < 0.5f && x[i] >= 0.5f)
                cuts[count++] = i;
    }
    cuts[count++] = n;
    if (count < 3)
    {
        call (0, n);
        return;
    }
    std::sort (cuts, cuts + count);
    for (int p = 0; p + 1 < count; ++p)
        if (cuts[p + 1] > cuts[p])
            call (cuts[p], cuts[p + 1] - cuts[p]);
}
