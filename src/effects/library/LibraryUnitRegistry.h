#pragma once

// The 31 library unit types 60..90: one data row each (id, display name, unit class, the unit's
// parameter count N, the F parameters its wrapper forwards, the slot indices of "Dry/Wet" and
// "On"), and for each type the C++ class that is its unit.
//
// A type's unit class is `LibraryUnitOf<type>::type`, one specialisation per type below. The
// wrapper of the type (MR_*.h, which holds a `std::unique_ptr<LibraryUnitOf<type>::type>`),
// library_unit_make, library_unit_desc, the parameter texts and the unit probe all follow from
// it. A unit class takes the host in its constructor and exposes its descriptor through
// `use_desc()` (the library unit scheme gives both); its descriptor is default-constructible.

#include "dsp/piapi/HostInterface.h"
#include "dsp/piapi/PluginDescInterface.h"
#include "dsp/piapi/PluginInterface.h"
#include "units/colorme/ColorMe.h"
#include "units/cpx/Compex.h"
#include "units/dclip/DiodeClipper.h"
#include "units/distapf/DistApf.h"
#include "units/distpwm2/DistoPwm2.h"
#include "units/moog1/MoogLpf.h"
#include "units/dist1/DistoSimple.h"
#include "units/dist2/Disto2x.h"
#include "units/dist3/Dist3.h"
#include "units/dly1/Delay.h"
#include "units/distpwm/DistoPwm.h"
#include "units/dtone1/DistTone.h"
#include "units/flancho/Flancho.h"
#include "units/freqsh/FrequencyShifter.h"
#include "units/fv/Freeverb.h"
#include "units/hcomb/HyperComb.h"
#include "units/phase1/Phaser.h"
#include "units/phase2/Phaser2.h"
#include "units/psh1/PitchShift1.h"
#include "units/trem1/Tremolo.h"
#include "units/verb2/Rorevizov.h"
#include "units/sfreeze/SpectralFreeze.h"
#include "units/vfreeze/VelvetFreeze.h"
#include "units/tremh/HarmTrem.h"
#include "units/zavod/ZavodEzud.h"
#include "units/lpfs/Squeezer.h"
#include "units/nzbl/NoiseBleach.h"
#include "units/nzcl/NoiseChlorine.h"
#include "units/spkem/SpeakerEmu.h"
#include "units/wah1/Wah.h"
#include "units/wah2/Wah2.h"

#include <memory>
#include <type_traits>
#include <utility>

/// One library unit type.
struct LibraryUnitRow
{
    int type;                  ///< unit type 60..90
    const char* id;            ///< the unit's id string
    const char* display_name;  ///< the name the slot shows for the type
    const char* unit_class;    ///< the unit's class name
    int nbr_param;             ///< N: the unit's parameter count
    int nbr_forwarded;         ///< F: unit parameters 0..F-1 driven by slot parameters 0..F-1
    int dry_wet_index;         ///< slot parameter "Dry/Wet"
    int on_index;              ///< slot parameter "On"
};

constexpr int kLibraryUnitFirstType = 60;
constexpr int kLibraryUnitLastType = 90;
constexpr int kLibraryUnitCount = kLibraryUnitLastType - kLibraryUnitFirstType + 1;

// F is the row's N except for 68 and 75 (their further parameters are never sent) and for the
// types whose wrapper maps its parameters itself (76, 89), given as N here.
inline constexpr LibraryUnitRow kLibraryUnitRows[kLibraryUnitCount] = {
    { 60, "colorme", "QMR Color Me", "vad::pi::colorme::ColorMe", 14, 14, 14, 15 },
    { 61, "compex", "QMR Compex", "vad::pi::cpx::Compex", 7, 7, 9, 10 },
    { 62, "delay1", "QMR Delay", "vad::pi::dly1::Delay", 10, 10, 10, 11 },
    { 63, "dclip", "QMR Diode Clipper", "vad::pi::dclip::DiodeClipper", 4, 4, 5, 6 },
    { 64, "dist3", "QMR Dist 3", "vad::pi::dist3::Dist3", 14, 14, 14, 15 },
    { 65, "distapf", "QMR Dist APF", "vad::pi::distapf::DistApf", 3, 3, 3, 4 },
    { 66, "dist2", "QMR Disto 2X", "vad::pi::dist2::Disto2x", 18, 18, 18, 19 },
    { 67, "distpwm", "QMR Disto PWM", "vad::pi::distpwm::DistoPwm", 1, 1, 1, 2 },
    { 68, "distpwm2", "QMR Disto PWM 2", "vad::pi::distpwm2::DistoPwm2", 18, 3, 3, 4 },
    { 69, "dist1", "QMR Disto Simple", "vad::pi::dist1::DistoSimple", 3, 3, 3, 4 },
    { 70, "dtone1", "QMR Dist Tone", "vad::pi::dtone1::DistTone", 3, 3, 3, 4 },
    { 71, "flancho", "QMR Flancho", "vad::pi::flancho::Flancho", 11, 11, 11, 12 },
    { 72, "freeverb", "QMR Freeverb", "vad::pi::fv::Freeverb", 8, 8, 8, 9 },
    { 73, "freqshift1", "QMR Frequency Shifter", "vad::pi::freqsh::FrequencyShifter", 1, 1, 1, 2 },
    { 74, "harmotremo", "QMR Harmonic Tremolo", "vad::pi::tremh::HarmTrem", 20, 20, 20, 21 },
    { 75, "hypercomb", "QMR Hyper Comb", "vad::pi::hcomb::HyperComb", 46, 26, 26, 27 },
    { 76, "moog1", "QMR Moog LPF", "vad::pi::moog1::MoogLpf", 10, 10, 11, 12 },
    { 77, "noisebleach", "QMR Noise Bleach", "vad::pi::nzbl::NoiseBleach", 9, 9, 9, 10 },
    { 78, "noisechlorine", "QMR Noise Chlorine", "vad::pi::nzcl::NoiseChlorine", 25, 25, 25, 26 },
    { 79, "phaser1", "QMR Phaser", "vad::pi::phase1::Phaser", 15, 15, 15, 16 },
    { 80, "phaser2", "QMR Phaser 2", "vad::pi::phase2::Phaser2", 18, 18, 18, 19 },
    { 81, "psh1", "QMR Pitch Shifter", "vad::pi::psh1::PitchShift1", 2, 2, 2, 3 },
    { 82, "zavod", "QMR Zavod Ezud", "vad::pi::zavod::ZavodEzud", 19, 19, 19, 20 },
    { 83, "spkemu1", "QMR Speaker Emulator", "vad::pi::spkem::SpeakerEmu", 7, 7, 7, 8 },
    { 84, "lpfs", "QMR Squeezer", "vad::pi::lpfs::Squeezer", 5, 5, 5, 6 },
    { 85, "tremolo1", "QMR Tremolo", "vad::pi::trem1::Tremolo", 5, 5, 5, 6 },
    { 86, "wah1", "QMR Wah", "vad::pi::wah1::Wah", 2, 2, 2, 3 },
    { 87, "wah2", "QMR Wah 2", "vad::pi::wah2::Wah2", 2, 2, 2, 3 },
    { 88, "rorevizov", "QMR Rorevizov", "vad::pi::verb2::Rorevizov", 20, 20, 20, 21 },
    { 89, "specfreeze", "QMR Spectral Freeze", "vad::pi::sfreeze::SpectralFreeze", 14, 14, 15, 16 },
    { 90, "velvetfreeze", "QMR Velvet Freeze", "vad::pi::vfreeze::VelvetFreeze", 13, 13, 13, 14 },
};

/// The row of a type 60..90.
constexpr const LibraryUnitRow& library_unit_row_of (int type)
{
    return kLibraryUnitRows[type - kLibraryUnitFirstType];
}

/// The row of a type, or null outside 60..90.
const LibraryUnitRow* library_unit_row (int type);
/// The row whose id is `id`, or null.
const LibraryUnitRow* library_unit_row_by_id (const char* id);

// ---------------------------------------------------------------- the unit class of each type
/// The unit class of a type 60..90 (one line each, with the unit's header included above).
template <int Type>
struct LibraryUnitOf;

template <> struct LibraryUnitOf<62> { using type = vad::pi::dly1::Delay; };
template <> struct LibraryUnitOf<60> { using type = vad::pi::colorme::ColorMe; };
template <> struct LibraryUnitOf<61> { using type = vad::pi::cpx::Compex; };
template <> struct LibraryUnitOf<63> { using type = vad::pi::dclip::DiodeClipper; };
template <> struct LibraryUnitOf<64> { using type = vad::pi::dist3::Dist3; };
template <> struct LibraryUnitOf<65> { using type = vad::pi::distapf::DistApf; };
template <> struct LibraryUnitOf<66> { using type = vad::pi::dist2::Disto2x; };
template <> struct LibraryUnitOf<67> { using type = vad::pi::distpwm::DistoPwm; };
template <> struct LibraryUnitOf<68> { using type = vad::pi::distpwm2::DistoPwm2; };
template <> struct LibraryUnitOf<69> { using type = vad::pi::dist1::DistoSimple; };
template <> struct LibraryUnitOf<70> { using type = vad::pi::dtone1::DistTone; };
template <> struct LibraryUnitOf<71> { using type = vad::pi::flancho::Flancho; };
template <> struct LibraryUnitOf<72> { using type = vad::pi::fv::Freeverb; };
template <> struct LibraryUnitOf<73> { using type = vad::pi::freqsh::FrequencyShifter; };
template <> struct LibraryUnitOf<79> { using type = vad::pi::phase1::Phaser; };
template <> struct LibraryUnitOf<80> { using type = vad::pi::phase2::Phaser2; };
template <> struct LibraryUnitOf<75> { using type = vad::pi::hcomb::HyperComb; };
template <> struct LibraryUnitOf<76> { using type = vad::pi::moog1::MoogLpf; };
template <> struct LibraryUnitOf<77> { using type = vad::pi::nzbl::NoiseBleach; };
template <> struct LibraryUnitOf<78> { using type = vad::pi::nzcl::NoiseChlorine; };
template <> struct LibraryUnitOf<83> { using type = vad::pi::spkem::SpeakerEmu; };
template <> struct LibraryUnitOf<84> { using type = vad::pi::lpfs::Squeezer; };
template <> struct LibraryUnitOf<86> { using type = vad::pi::wah1::Wah; };
template <> struct LibraryUnitOf<87> { using type = vad::pi::wah2::Wah2; };
template <> struct LibraryUnitOf<85> { using type = vad::pi::trem1::Tremolo; };
template <> struct LibraryUnitOf<74> { using type = vad::pi::tremh::HarmTrem; };
template <> struct LibraryUnitOf<82> { using type = vad::pi::zavod::ZavodEzud; };
template <> struct LibraryUnitOf<81> { using type = vad::pi::psh1::PitchShift1; };
template <> struct LibraryUnitOf<88> { using type = vad::pi::verb2::Rorevizov; };
template <> struct LibraryUnitOf<89> { using type = vad::pi::sfreeze::SpectralFreeze; };
template <> struct LibraryUnitOf<90> { using type = vad::pi::vfreeze::VelvetFreeze; };

/// The descriptor class of a unit class (the type its use_desc() returns).
template <class Unit>
using LibraryUnitDescOf = std::remove_cv_t<std::remove_reference_t<decltype (std::declval<const Unit&>().use_desc())>>;

/// A new unit of class `Unit` in the place of type `Type` (not reset), keeping a reference to
/// `host`. A class built from the host, an id and a parameter count (a test's spy) gets the
/// type's id and parameter count; any other class the host alone.
template <int Type, class Unit>
std::unique_ptr<Unit> make_library_unit_as (vad::piapi::HostInterface& host)
{
    if constexpr (std::is_constructible_v<Unit, vad::piapi::HostInterface&, const char*, int>)
        return std::make_unique<Unit> (host, library_unit_row_of (Type).id, library_unit_row_of (Type).nbr_param);
    else
        return std::make_unique<Unit> (host);
}

/// A new unit of the type (not reset), keeping a reference to `host`.
template <int Type>
std::unique_ptr<typename LibraryUnitOf<Type>::type> make_library_unit (vad::piapi::HostInterface& host)
{
    return make_library_unit_as<Type, typename LibraryUnitOf<Type>::type> (host);
}

/// A new descriptor of the type's unit.
template <int Type>
std::unique_ptr<vad::piapi::PluginDescInterface> make_library_unit_desc()
{
    return std::make_unique<LibraryUnitDescOf<typename LibraryUnitOf<Type>::type>>();
}

// ---------------------------------------------------------------- by run-time type
/// True for a type 60..90 (each has its unit); false for other types.
bool library_unit_is_built (int type);
/// A new unit of the type 60..90 (not reset), or null for another type.
std::unique_ptr<vad::piapi::PluginInterface> library_unit_make (int type, vad::piapi::HostInterface& host);
/// A new descriptor of the type's unit, or null for another type.
std::unique_ptr<vad::piapi::PluginDescInterface> library_unit_make_desc (int type);
/// The process-wide descriptor of the type's unit (built on first use, thread-safely, and never
/// changed afterwards), or null for another type.
const vad::piapi::PluginDescInterface* library_unit_desc (int type);
/// The live parameter states of a unit that library_unit_make made for the same type (defaults,
/// ramp times), or null for another type.
const vad::pi::ParamStateSet* library_unit_state_set (int type, const vad::piapi::PluginInterface& unit);
/// Builds every built type's process-wide descriptor now (the processor calls it at construction,
/// so that no descriptor is built on the audio thread).
void library_unit_prepare_descs();
/// Builds the process-wide tables of every built unit class that has them (shaper tables,
/// half-band coefficients) now: the processor calls it at construction, so that no unit built
/// later, on whatever thread, builds them.
void library_unit_prepare_tables();
