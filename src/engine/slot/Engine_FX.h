#pragma once

// One effect slot of the chain: one unit of one of 92 unit types and one shape generator per
// parameter of that type. Every operation goes by the integer unit type: building, deleting and
// looking at the unit through the type's row of the unit table (Slot_Unit_Table.h), rate changes
// and blocks through branches by type. Only the unit pointer of the slot's own type is ever set.

#include "engine/slot/FX_ParamTables.h"
#include "engine/slot/Slot_Unit_Call.h"
#include "messages/COMMAND_POST.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

class fast_Bezier;
class SG;
class SG_Processor;
struct WTS_Structure;

class Didadu_FX_Delay;
class Didadu_FX_Filter;
class Didadu_FX_Distortion;
class Didadu_FX_Flanger;
class Didadu_FX_Phaser;
class Didadu_FX_Freeverb;
class Didadu_FX_Volume_Pedal;
class Didadu_FX_RingMod;
class Didadu_FX_BitRed;
class Didadu_FX_oldFilter;
class Didadu_FX_Reverb;
class Didadu_FX_Flux;
class Didadu_FX_Noise_Bleach;
class Didadu_FX_ZOR2;
class Didadu_FX_Ostrel2;
class MR_FreezeMachine;
class Seed_FX;
class Seed_VOICE;
class MR_ColorMe;
class MR_Cpx;
class MR_Delay;
class MR_DiodeClipper;
class MR_Dist3;
class MR_DistApf;
class MR_Disto2x;
class MR_DistoPwm;
class MR_DistoPwm2;
class MR_DistoSimple;
class MR_DistTone;
class MR_Flancho;
class MR_Freeverb;
class MR_FrequencyShifter;
class MR_HarmTrem;
class MR_HyperComb;
class MR_MoogLpf;
class MR_NoiseBleach;
class MR_NoiseChlorine;
class MR_Phaser;
class MR_Phaser2;
class MR_PitchShift1;
class MR_ZavodEzud;
class MR_SpeakerEmu;
class MR_Squeezer;
class MR_Tremolo;
class MR_Wah;
class MR_Wah2;
class MR_Rorevizov;
class MR_SpectralFreeze;
class MR_VelvetFreeze;

class Engine_FX : public POST_COMMAND
{
public:
    /// Builds the slot from an "FX" element (may be null): ids and unit type from the attributes
    /// ("A".."D" with short keys, else "ID_RK".."ID_SG"), one defined shape generator per parameter,
    /// the unit at `sampleRate`, then the stored children "SG<k>" over the defaults.
    Engine_FX (juce::XmlElement* element, double sampleRate, int blockLength, bool shortKeys, fast_Bezier* curves);
    /// Deletes the unit and the shape generators; the evaluators stay with the chain's list.
    ~Engine_FX();
    Engine_FX (const Engine_FX&) = delete;
    Engine_FX& operator= (const Engine_FX&) = delete;

    /// Applies the rate (only when it or the block-length value changed; creates the unit when it
    /// is missing), then sets the sub-block size of the slot and of every shape generator.
    void prepareToPlay (double sampleRate, int subBlockSize, int blockLength, fast_Bezier* curves);
    /// Stores the rate (below 2000 Hz, or not finite: 44100) and the block-length value and applies
    /// the rate to the unit by its type.
    void set_Samplerate (double sampleRate, int blockLength);
    /// Creates the unit of the slot's type, then applies the rate.
    void Init_FX_Base (double sampleRate, int blockLength, fast_Bezier* curves);
    /// Defines parameter `index` of the slot's type on a fresh shape generator.
    void SG_Init_param (SG* sg, int index);
    /// Builds one evaluator per shape generator into `evaluators`, which owns them; sg_proc refers to them.
    void SG_Process_Construct_LEVEL_FX (std::vector<SG_Processor*>* evaluators, fast_Bezier* curves);
    /// Silences the unit's audio state (types 0, 5, 10 and 88); changes no setting.
    void Clear_Buffers();

    /// Runs one sub-block of at most 64 samples through the unit, in place on left and right. Does
    /// nothing when left is null, the slot was never prepared or the type is outside 0..91. Only
    /// type 12 reads the aux pair, type 6 the dry copies, position and the two outputs; types 7, 11
    /// and 15 the trigger flags; types 16, 18 and 91 a note from the MIDI, 16 and 18 the wave-structure
    /// list. Returns 0.0.
    double process_Stereo (float* left, float* right, float* aux_left, float* aux_right, float* dry_left,
                           float* dry_right, int* trig_flags, juce::AudioPlayHead::CurrentPositionInfo* position,
                           bool* follow_transport, float* transport_offset, bool is_playing,
                           std::vector<WTS_Structure*>* wts_list, juce::MidiBuffer& midi, int midi_offset,
                           int unused_zero, float* unused_pointer, int num_samples, bool unused_flag,
                           bool unused_is_distortion);
    /// Whether the slot is audible: the unit's on/off level above 1e-6, the on switch for types 19
    /// (parameter 3) and 20 (parameter 0), always for 9, 14, 21..59 and unknown types.
    bool get_is_active() const;

    /// Sets a hook that receives every call of the slot to its unit before it runs (null: none).
    void set_unit_call_hook (Slot_Unit_Call_Hook hook, void* context)
    {
        unit_call_hook = hook;
        unit_call_context = context;
    }

    /// True when the type's unit member is set (types without a unit member: false).
    bool has_unit() const;
    /// True when the type has a unit member at all (0..13, 15..18, 60..91).
    static bool type_has_unit (int type);

    int rack_id = 0;   ///< first identifier in the modulation tree ("ID_RK" / "A")
    int level_id = 0;  ///< second identifier ("ID_LV" / "B")
    int fx_id = 0;     ///< effect index ("ID_FX" / "C")

    // Unit pointers, first group (owned; only the one of unit_type is ever set).
    Didadu_FX_oldFilter* unit_LiveControl = nullptr;     ///< type 9
    Didadu_FX_Noise_Bleach* unit_NoiseBleach = nullptr;  ///< type 12
    Didadu_FX_ZOR2* unit_ZOR2 = nullptr;                 ///< type 13
    MR_FreezeMachine* wrap_FreezeMachine = nullptr;      ///< type 91
    MR_FreezeMachine* unit_Vevodave = nullptr;           ///< type 16
    Seed_FX* unit_SeedFX = nullptr;                      ///< type 17
    Seed_VOICE* unit_SeedVoice = nullptr;                ///< type 18

    float midi_fx_seen[7];           ///< "MIDI FX" remembered first values, -1 after each unit creation
    int midi_fx_last_sent = -1;      ///< "MIDI FX" last written message value
    int midi_fx_controller = -1;     ///< "MIDI FX" controller number (0 pitch bend)
    int midi_fx_channel = -1;        ///< "MIDI FX" channel index 0..15
    int midi_fx_step = -1;           ///< "MIDI FX" thinning step
    int param_count = 0;             ///< FX_PARAM_COUNT of the type, 0 outside 0..91
    std::vector<SG*>* sg_list = nullptr;     ///< one shape generator per parameter (owned)
    SG_Processor** sg_proc = nullptr;        ///< evaluator of parameter k (not owned), null until bound
    float midi_fx_last_value = -1.0f; ///< "MIDI FX" last sent value
    bool midi_fx_enabled = false;     ///< "MIDI FX" output flag; nothing sets it

    // Unit pointers, second group.
    Didadu_FX_Delay* unit_Delay = nullptr;               ///< type 0
    Didadu_FX_Filter* unit_Filter = nullptr;             ///< type 1
    Didadu_FX_Distortion* unit_Distortion = nullptr;     ///< type 2
    Didadu_FX_Flanger* unit_Flanger = nullptr;           ///< type 3
    Didadu_FX_Phaser* unit_Phaser = nullptr;             ///< type 4
    Didadu_FX_Freeverb* unit_Freeverb = nullptr;         ///< type 5
    Didadu_FX_Volume_Pedal* unit_Volume = nullptr;       ///< type 6
    Didadu_FX_RingMod* unit_RingMod = nullptr;           ///< type 7
    Didadu_FX_BitRed* unit_BitRed = nullptr;             ///< type 8
    MR_NoiseBleach* wrap_NoiseBleach = nullptr;          ///< type 77
    Didadu_FX_Reverb* unit_Reverb = nullptr;             ///< type 10
    Didadu_FX_Flux* unit_Flux = nullptr;                 ///< type 11
    Didadu_FX_Ostrel2* unit_Ostrel2 = nullptr;           ///< type 15
    MR_ColorMe* wrap_ColorMe = nullptr;                  ///< type 60
    MR_Cpx* wrap_Cpx = nullptr;                          ///< type 61
    MR_Delay* wrap_Delay = nullptr;                      ///< type 62
    MR_DiodeClipper* wrap_DiodeClipper = nullptr;        ///< type 63
    MR_Dist3* wrap_Dist3 = nullptr;                      ///< type 64
    MR_DistApf* wrap_DistApf = nullptr;                  ///< type 65
    MR_Disto2x* wrap_Disto2x = nullptr;                  ///< type 66
    MR_DistoPwm* wrap_DistoPwm = nullptr;                ///< type 67
    MR_DistoPwm2* wrap_DistoPwm2 = nullptr;              ///< type 68
    MR_DistoSimple* wrap_DistoSimple = nullptr;          ///< type 69
    MR_DistTone* wrap_DistTone = nullptr;                ///< type 70
    MR_Flancho* wrap_Flancho = nullptr;                  ///< type 71
    MR_Freeverb* wrap_Freeverb = nullptr;                ///< type 72
    MR_FrequencyShifter* wrap_FrequencyShifter = nullptr; ///< type 73
    MR_HarmTrem* wrap_HarmTrem = nullptr;                ///< type 74
    MR_HyperComb* wrap_HyperComb = nullptr;              ///< type 75
    MR_MoogLpf* wrap_MoogLpf = nullptr;                  ///< type 76
    MR_NoiseChlorine* wrap_NoiseChlorine = nullptr;      ///< type 78
    MR_Phaser* wrap_Phaser = nullptr;                    ///< type 79
    MR_Phaser2* wrap_Phaser2 = nullptr;                  ///< type 80
    MR_PitchShift1* wrap_PitchShift1 = nullptr;          ///< type 81
    MR_ZavodEzud* wrap_ZavodEzud = nullptr;              ///< type 82
    MR_SpeakerEmu* wrap_SpeakerEmu = nullptr;            ///< type 83
    MR_Squeezer* wrap_Squeezer = nullptr;                ///< type 84
    MR_Tremolo* wrap_Tremolo = nullptr;                  ///< type 85
    MR_Wah* wrap_Wah = nullptr;                          ///< type 86
    MR_Wah2* wrap_Wah2 = nullptr;                        ///< type 87
    MR_Rorevizov* wrap_Rorevizov = nullptr;              ///< type 88
    MR_SpectralFreeze* wrap_SpectralFreeze = nullptr;    ///< type 89
    MR_VelvetFreeze* wrap_VelvetFreeze = nullptr;        ///< type 90

    int unit_type = 0;             ///< unit type 0..91 ("ID_SG" / "D"); never changes
    double sample_rate = -1.0;     ///< rate the unit was last prepared for
    int block_size = -1;           ///< sub-block length; below 0: not prepared
    int max_block = 0;             ///< block-length value of the last rate change
    bool compute_waveforms = true; ///< whether units compute the editor's waveforms
    double shared_value = 0.0;     ///< value the chain may hand down (always 0.0)

private:
    /// Hands the call to the hook (when set), then runs it on the unit.
    template <class Unit, class Method, class... Args>
    auto run_unit (const char* operation, Unit* unit, Method method, Args&&... args)
    {
        if (unit_call_hook != nullptr)
            report_unit_call (operation, args...);
        return (unit->*method) (std::forward<Args> (args)...);
    }
    template <class... Args>
    void report_unit_call (const char* operation, const Args&... args) const
    {
        Slot_Unit_Call call;
        call.unit_type = unit_type;
        call.operation = operation;
        (call.add (args), ...);
        unit_call_hook (unit_call_context, call);
    }

    /// Parameter k's evaluator values, flag and first value.
    const float* values (int k) const;
    int varies (int k) const;
    float first (int k) const;
    bool on_switch (int k) const;

    void process_delay_family (float* left, float* right, int n);
    void process_distortion (float* left, float* right, int n);
    void process_ring_mod (float* left, float* right, int* trig_flags, int n);
    void process_utility (float* left, float* right, juce::MidiBuffer& midi, int midi_offset, int n);
    void process_slice_units (float* left, float* right, float* aux_left, float* aux_right, int* trig_flags, int n);
    /// After a Noise Bleach block: suggested levels onto the "SUB" knobs.
    void finish_noise_bleach_block();
    void process_ostrel2 (float* left, float* right, int* trig_flags, int n);
    void process_vevodave (float* left, float* right, std::vector<WTS_Structure*>* wts_list,
                           const juce::MidiBuffer& midi, int n);
    void process_zeri_ri (float* left, float* right, std::vector<WTS_Structure*>* wts_list,
                          const juce::MidiBuffer& midi, int n);
    void process_library_unit (float* left, float* right, const juce::MidiBuffer& midi, int n);
    void process_spectral_freeze (float* left, float* right, int n);
    /// Parameter k's values from entry `start` as a wrapper takes them, and its flag widened to 64 bits.
    Slot_Wrapper_Values wrapper_values (int k, int start = 0) const;
    int64_t wide_varies (int k) const;
    /// The standard call of a library type with N parameters: values and flag of 0..N - 2 (the last
    /// of them "Dry/Wet"), the switch of N - 1 ("On"), the length as a 64-bit integer.
    template <int N, class Wrapper, class Method>
    void run_standard_call (const char* operation, Wrapper* wrapper, Method method, float* left, float* right, int n);
    template <class Wrapper, class Method, size_t... J>
    void run_pairs_call (const char* operation, Wrapper* wrapper, Method method, float* left, float* right,
                         bool on, int n, std::index_sequence<J...>);
    void process_volume (float* left, float* right, float* dry_left, float* dry_right, int* trig_flags,
                         juce::AudioPlayHead::CurrentPositionInfo* position, bool* follow_transport,
                         float* transport_offset, int n);

    Slot_Unit_Call_Hook unit_call_hook = nullptr; ///< receives every unit call, or null
    void* unit_call_context = nullptr;            ///< handed to the hook

    void create_unit (double sampleRate, fast_Bezier* curves);
    void apply_rate_to_unit (double rate);
    void apply_rate_to_own_unit (double rate);
    void delete_unit();
    void delete_parameters();
};
