// The sound of every factory preset through the whole processor: each one is loaded into a fresh
// template chain, a host plays at 120 BPM in 4/4, and a test signal (a 110 Hz saw at -12 dBFS
// plus white noise at -40 dBFS, the noise independent per channel) runs through it, followed by
// silence. The output must stay finite, within +6 dBFS and no louder once the input stops; a preset
// that keeps the chain dry must leave the signal. How far each output differs from the input
// (D_spec: the largest octave-band level difference, 125 Hz..8 kHz, Welch with a 4096-point Hann
// window; D_env: the share of 50 ms frames more than 3 dB apart) must reach 3 dB or 10 %, and the
// mean of each channel, over the signal and over the silence, must stay within -30 dBFS.
//
// Set OSTREL_RENDER_DIR to a folder to also write every preset's output there as a WAV file
// ("<number> <folder> - <name>.wav", with "input.wav" beside them) for listening and spectra, and
// OSTREL_PRESET_TABLE to print every preset's measures. With OSTREL_RENDER_FLOAT set the files are
// 32-bit float, the samples exactly as rendered; OSTREL_RENDER_REFERENCE names a folder of such
// files from another build, and every render is then compared with its file there (a null test):
// the largest difference is printed and must stay at or below -120 dBFS.

#include "ShellTestSupport.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/PresetText.h"
#include "resources/FactoryPresetBundle.h"
#include "messages/CommandRing.h"
#include "shell/FactoryPresets.h"
#include "units/rfft/RealFft.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace factory_preset_sound
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
// A second and a half of signal and half a second of silence keep the 210 renders short enough
// for every test run; the first half second (the start-up fade, the first captures) is left out of
// the comparison.
constexpr int kSignalSamples = 3 * 48000 / 2;
constexpr int kSilenceSamples = 48000 / 2;
constexpr int kTotalSamples = kSignalSamples + kSilenceSamples;
constexpr int kMeasureStart = 48000 / 2;
constexpr int kFrame = 2400;             // 50 ms level frames
constexpr int kWelchLength = 4096;
constexpr double kPi = 3.14159265358979323846;
constexpr int kPresetsPerGroup = 30;

// Octave bands from 125 Hz to 8 kHz (centres; edges a half octave either side).
constexpr std::array<double, 7> kBandCentres { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

using Stereo = std::array<std::vector<float>, 2>;

Stereo make_test_signal()
{
    Stereo x;
    std::mt19937 random (2026);
    std::normal_distribution<float> gauss (0.0f, 0.01f); // -40 dBFS RMS
    for (auto& c : x)
        c.assign ((size_t) kTotalSamples, 0.0f);
    for (int i = 0; i < kSignalSamples; ++i)
    {
        const double t = (double) i / kRate;
        const float saw = (float) (0.25 * (2.0 * std::fmod (t * 110.0, 1.0) - 1.0)); // -12 dBFS peak
        for (auto& c : x)
            c[(size_t) i] = saw + gauss (random);
    }
    return x;
}

/// Mean power per octave band of x[start, start + length) by Welch's method (Hann, half overlap).
std::array<double, kBandCentres.size()> band_powers (const std::vector<float>& x, int start, int length)
{
    static const RealFft fft (kWelchLength);
    std::vector<float> window ((size_t) kWelchLength), frame ((size_t) kWelchLength), spectrum ((size_t) kWelchLength);
    for (int i = 0; i < kWelchLength; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * kPi * i / kWelchLength));
    std::vector<double> psd ((size_t) kWelchLength / 2 + 1, 0.0);
    for (int s = start; s + kWelchLength <= start + length; s += kWelchLength / 2)
    {
        for (int i = 0; i < kWelchLength; ++i)
            frame[(size_t) i] = x[(size_t) (s + i)] * window[(size_t) i];
        fft.do_fft (spectrum.data(), frame.data());
        for (int k = 0; k <= kWelchLength / 2; ++k)
        {
            const double re = spectrum[(size_t) k];
            const double im = (k > 0 && k < kWelchLength / 2) ? spectrum[(size_t) (kWelchLength / 2 + k)] : 0.0;
            psd[(size_t) k] += re * re + im * im;
        }
    }
    std::array<double, kBandCentres.size()> bands {};
    for (size_t b = 0; b < kBandCentres.size(); ++b)
    {
        const double lo = kBandCentres[b] / std::sqrt (2.0), hi = kBandCentres[b] * std::sqrt (2.0);
        double e = 1e-30;
        for (int k = 1; k <= kWelchLength / 2; ++k)
        {
            const double f = k * kRate / kWelchLength;
            if (f >= lo && f < hi)
                e += psd[(size_t) k];
        }
        bands[b] = e;
    }
    return bands;
}

/// Level in dB of the mean square of x[start, start + length).
double level_db (const std::vector<float>& x, int start, int length)
{
    double e = 1e-30;
    for (int i = start; i < start + length; ++i)
        e += (double) x[(size_t) i] * x[(size_t) i];
    return 10.0 * std::log10 (e / length);
}

double mean (const std::vector<float>& x, int start, int length)
{
    double s = 0.0;
    for (int i = start; i < start + length; ++i)
        s += x[(size_t) i];
    return s / length;
}

/// What the check measures of one preset's output against the input.
struct Measures
{
    bool finite = true;
    double peak = 0.0;
    double spectralDb = 0.0;  // D_spec: the largest |band level difference|, dB
    double envelopeShare = 0.0; // D_env: share of 50 ms frames more than 3 dB apart
    std::array<double, 2> dcSignal {}, dcSilence {};
    double loudestSignalFrameDb = -300.0, loudestSilenceFrameDb = -300.0;
    double outputDb = -300.0, inputDb = -300.0; // levels over seconds 1..3
};

Measures measure (const Stereo& in, const Stereo& out)
{
    Measures m;
    for (const auto& c : out)
        for (float v : c)
        {
            m.finite = m.finite && std::isfinite (v);
            m.peak = std::max (m.peak, (double) std::fabs (v));
        }
    if (! m.finite)
        return m;
    const int measured = kSignalSamples - kMeasureStart;
    int frames = 0, apart = 0;
    double inEnergy = 0.0, outEnergy = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        const auto a = band_powers (in[(size_t) c], kMeasureStart, measured);
        const auto b = band_powers (out[(size_t) c], kMeasureStart, measured);
        for (size_t k = 0; k < a.size(); ++k)
            m.spectralDb = std::max (m.spectralDb, std::fabs (10.0 * std::log10 (b[k] / a[k])));
        for (int s = kMeasureStart; s + kFrame <= kSignalSamples; s += kFrame, ++frames)
            if (std::fabs (level_db (out[(size_t) c], s, kFrame) - level_db (in[(size_t) c], s, kFrame)) > 3.0)
                ++apart;
        for (int s = 0; s + kFrame <= kSignalSamples; s += kFrame)
            m.loudestSignalFrameDb = std::max (m.loudestSignalFrameDb, level_db (out[(size_t) c], s, kFrame));
        for (int s = kSignalSamples; s + kFrame <= kTotalSamples; s += kFrame)
            m.loudestSilenceFrameDb = std::max (m.loudestSilenceFrameDb, level_db (out[(size_t) c], s, kFrame));
        m.dcSignal[(size_t) c] = mean (out[(size_t) c], 0, kSignalSamples);
        m.dcSilence[(size_t) c] = mean (out[(size_t) c], kSignalSamples, kSilenceSamples);
        inEnergy += std::pow (10.0, level_db (in[(size_t) c], kMeasureStart, measured) / 10.0);
        outEnergy += std::pow (10.0, level_db (out[(size_t) c], kMeasureStart, measured) / 10.0);
    }
    m.envelopeShare = (double) apart / frames;
    m.inputDb = 10.0 * std::log10 (inEnergy / 2.0);
    m.outputDb = 10.0 * std::log10 (outEnergy / 2.0);
    return m;
}

/// The knob element "PR<number>" of a decoded preset ("PRESET" > "Preset_Data" > "PR<number>").
const juce::XmlElement* preset_knob (const juce::XmlElement& preset, int number)
{
    const auto* data = preset.getChildByName ("Preset_Data");
    return data != nullptr ? data->getChildByName ("PR" + juce::String (number)) : nullptr;
}

/// A knob's value 0..1 (stored times 100000; a missing value is 0).
double preset_knob_value (const juce::XmlElement& preset, int number)
{
    const auto* knob = preset_knob (preset, number);
    return knob != nullptr ? knob->getDoubleAttribute ("PA", 0.0) / 100000.0 : 0.0;
}

/// True when every segment of the knob's first drawn shape lies at 0.
bool preset_shape_is_zero (const juce::XmlElement& preset, int number)
{
    const auto* knob = preset_knob (preset, number);
    const auto* shapes = knob != nullptr ? knob->getChildByName ("all_shapes") : nullptr;
    const auto* shape = shapes != nullptr ? shapes->getChildByName ("SH0") : nullptr;
    if (shape == nullptr || shape->getNumChildElements() == 0)
        return false;
    for (const auto* segment : shape->getChildIterator())
        if (segment->getDoubleAttribute ("b", 1.0) != 0.0 || segment->getDoubleAttribute ("f", 1.0) != 0.0)
            return false;
    return true;
}

// Element numbers of the knobs that decide whether the chain's main dry/wet ever opens.
constexpr int kKnobDryWetSequencer = 8;
constexpr int kKnobFullSignal = 28;
constexpr int kKnobDryWetMax = 30;
constexpr int kKnobWetOnly = 32;

/// Whether the preset's values keep the chain dry all along: D/W Max at 0, or a dry/wet pattern
/// at 0 with Full Signal and WET ONLY off.
bool keeps_chain_dry (const juce::XmlElement& preset)
{
    if (preset_knob_value (preset, kKnobDryWetMax) == 0.0)
        return true;
    return preset_shape_is_zero (preset, kKnobDryWetSequencer) && preset_knob_value (preset, kKnobFullSignal) < 0.5
           && preset_knob_value (preset, kKnobWetOnly) < 0.5;
}

/// A fresh template processor with a host that plays at 120 BPM in 4/4 (a JUCE initialiser must
/// be alive around it).
struct PresetRenderer
{
    KALBAudioProcessor processor;
    shell_test::FakePlayHead head;

    PresetRenderer()
    {
        head.info.setBpm (120.0);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        head.info.setIsPlaying (true);
        processor.setPlayHead (&head);
        processor.prepareToPlay (kRate, kBlock);
    }
    ~PresetRenderer() { processor.setPlayHead (nullptr); }

    /// Loads `preset` and renders `in` through it, the host playing from bar 1; the output in `out`,
    /// error posts in `error`.
    void render (std::unique_ptr<juce::XmlElement> preset, const Stereo& in, Stereo& out, std::string& error);
};

void PresetRenderer::render (std::unique_ptr<juce::XmlElement> preset, const Stereo& in, Stereo& out,
                             std::string& error)
{
    processor.root_chain->Load_VEXO_Preset (nullptr, std::move (preset));
    std::vector<COMMAND_POST*> posts;
    processor.fill_all_posts (&posts);
    processor.root_chain->COMMAND_get_ENGINE_POST_To_GUI (&posts);
    for (auto* post : posts)
        if (post->code >= 526 && post->code <= 535)
            error += "posted error " + std::to_string (post->code) + " ";
    KALB_free_all (posts);

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (auto& c : out)
        c.assign ((size_t) kTotalSamples, 0.0f);
    for (int start = 0; start < kTotalSamples; start += kBlock)
    {
        const int n = std::min (kBlock, kTotalSamples - start);
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, in[(size_t) c].data() + start, n);
        head.info.setTimeInSamples (start);
        head.info.setTimeInSeconds (start / kRate);
        head.info.setPpqPosition (start / kRate * 2.0);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            std::memcpy (out[(size_t) c].data() + start, buffer.getReadPointer (c), sizeof (float) * (size_t) n);
    }
}

bool env_set (const char* name)
{
    const char* v = std::getenv (name);
    return v != nullptr && *v != 0;
}

void write_wav (const juce::String& fileName, const Stereo& x)
{
    if (! env_set ("OSTREL_RENDER_DIR"))
        return;
    const juce::File folder (std::getenv ("OSTREL_RENDER_DIR"));
    folder.createDirectory();
    const auto file = folder.getChildFile (juce::File::createLegalFileName (fileName));
    file.deleteFile();
    juce::WavAudioFormat wav;
    const int bits = env_set ("OSTREL_RENDER_FLOAT") ? 32 : 24;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), kRate, 2, (unsigned int) bits, {}, 0));
    if (writer == nullptr)
        return;
    const float* channels[2] = { x[0].data(), x[1].data() };
    writer->writeFromFloatArrays (channels, 2, (int) x[0].size());
}

/// The null test against another build's render of the same preset (OSTREL_RENDER_REFERENCE): the
/// largest sample difference in dBFS (-inf for identical samples), printed, at most -120 dBFS.
void compare_with_reference (const juce::String& name, const juce::String& fileName, const Stereo& x)
{
    if (! env_set ("OSTREL_RENDER_REFERENCE"))
        return;
    const auto file = juce::File (std::getenv ("OSTREL_RENDER_REFERENCE"))
                          .getChildFile (juce::File::createLegalFileName (fileName));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << name << ": no reference file " << file.getFullPathName();
    ASSERT_EQ (reader->bitsPerSample, 32u) << name << ": the reference is not a float render";
    ASSERT_EQ (reader->numChannels, 2u) << name;
    ASSERT_EQ (reader->lengthInSamples, (juce::int64) x[0].size()) << name;
    juce::AudioBuffer<float> ref (2, (int) x[0].size());
    ASSERT_TRUE (reader->read (&ref, 0, ref.getNumSamples(), 0, true, true)) << name;
    double largest = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < ref.getNumSamples(); ++i)
            largest = std::max (largest, std::fabs ((double) x[(size_t) c][(size_t) i] - ref.getSample (c, i)));
    const double db = largest > 0.0 ? 20.0 * std::log10 (largest) : -HUGE_VAL;
    std::printf ("null test %-52s %8.1f dBFS\n", name.toRawUTF8(), db);
    EXPECT_LE (db, -120.0) << name << ": differs from the reference render by " << db << " dBFS";
}
} // namespace factory_preset_sound

namespace factory_preset_sound
{
/// Decodes a preset text; null when it does not decode.
std::unique_ptr<juce::XmlElement> decode_preset (const char* text)
{
    std::unique_ptr<juce::XmlElement> xml;
    if (PresetText_decode (text, std::strlen (text), xml) != PRESET_TEXT_OK)
        return nullptr;
    return xml;
}

/// Renders one preset and checks what every preset must give: no error post, finite samples within
/// +6 dBFS, a level above -60 dBFS over the compared part, silence after the signal no louder than
/// its loudest frame, no channel mean above -30 dBFS in the signal or the silence, and for a preset
/// whose values keep the chain dry every band within 0.5 dB of the input, for any other an audible
/// change (D_spec >= 3 dB or D_env >= 10 %).
void check_preset (const juce::String& name, std::unique_ptr<juce::XmlElement> preset, const Stereo& in,
                   const juce::String& wavName)
{
    const bool dry = keeps_chain_dry (*preset);
    Stereo out;
    std::string error;
    PresetRenderer renderer;
    renderer.render (std::move (preset), in, out, error);
    EXPECT_TRUE (error.empty()) << name << ": " << error;
    write_wav (wavName, out);
    compare_with_reference (name, wavName, out);
    const Measures m = measure (in, out);
    if (std::getenv ("OSTREL_PRESET_TABLE") != nullptr)
        std::printf ("%-52s Dspec %5.1f dB Denv %3.0f %% peak %5.2f out %6.1f dB in %6.1f dB dc %+.4f %+.4f / "
                     "%+.4f %+.4f silence %6.1f dB loudest %6.1f dB\n",
                     name.toRawUTF8(), m.spectralDb, 100.0 * m.envelopeShare, m.peak, m.outputDb, m.inputDb,
                     m.dcSignal[0], m.dcSignal[1], m.dcSilence[0], m.dcSilence[1], m.loudestSilenceFrameDb,
                     m.loudestSignalFrameDb);
    ASSERT_TRUE (m.finite) << name << ": a sample that is not a number";
    EXPECT_LE (m.peak, 2.0) << name << ": past +6 dBFS";
    EXPECT_GT (m.outputDb, -60.0) << name << ": silent";
    EXPECT_LE (m.loudestSilenceFrameDb, m.loudestSignalFrameDb) << name << ": louder once the input stops";
    const double dcLimit = std::pow (10.0, -30.0 / 20.0);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_LE (std::fabs (m.dcSignal[(size_t) c]), dcLimit)
            << name << ": channel " << c << " has a DC of " << 20.0 * std::log10 (std::fabs (m.dcSignal[(size_t) c]))
            << " dBFS over the signal";
        EXPECT_LE (std::fabs (m.dcSilence[(size_t) c]), dcLimit)
            << name << ": channel " << c << " has a DC of " << 20.0 * std::log10 (std::fabs (m.dcSilence[(size_t) c]))
            << " dBFS once the input stops";
    }
    if (dry)
    {
        EXPECT_LE (m.spectralDb, 0.5) << name << ": keeps the chain dry, yet changes a band";
        return;
    }
    EXPECT_TRUE (m.spectralDb >= 3.0 || m.envelopeShare >= 0.1)
        << name << ": no audible change, D_spec " << m.spectralDb << " dB, D_env " << 100.0 * m.envelopeShare << " %";
}
} // namespace factory_preset_sound

// The presets in groups of 30, so that the test shards share them out.
class FactoryPresetSoundGroup : public ::testing::TestWithParam<int>
{
};

TEST_P (FactoryPresetSoundGroup, EveryPresetRendersTheTestSignalCleanly)
{
    using namespace factory_preset_sound;
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    const Stereo in = make_test_signal();
    if (GetParam() == 0)
        write_wav ("input.wav", in);
    const int first = GetParam() * kPresetsPerGroup;
    for (int i = first; i < std::min (PRESET_BUNDLE_COUNT, first + kPresetsPerGroup); ++i)
    {
        const char* text = PRESET_BUNDLE_STRINGS[i];
        const auto name = factory_preset_name (text);
        auto preset = decode_preset (text);
        ASSERT_NE (preset, nullptr) << name << ": does not decode";
        ASSERT_EQ (preset->getNumChildElements(), 1) << name;
        EXPECT_EQ (preset->getFirstChildElement()->getNumChildElements(), 17) << name << ": the 17 preset knobs";
        check_preset (name, std::move (preset), in,
                      juce::String (i).paddedLeft ('0', 3) + " " + name.replace ("/", " - ") + ".wav");
    }
}

INSTANTIATE_TEST_SUITE_P (FactoryPresetSound, FactoryPresetSoundGroup,
                          ::testing::Range (0, (PRESET_BUNDLE_COUNT + factory_preset_sound::kPresetsPerGroup - 1)
                                                   / factory_preset_sound::kPresetsPerGroup));

TEST (FactoryPresetSound, APresetThatKeepsTheChainDryLeavesTheSignal)
{
    // INIT with D/W Max at 0: the chain's main dry/wet never opens.
    using namespace factory_preset_sound;
    ostrel_test::ScopedTestHome home;
    const Stereo in = make_test_signal();
    auto preset = decode_preset (PRESET_BUNDLE_STRINGS[0]);
    ASSERT_NE (preset, nullptr);
    auto* knob = const_cast<juce::XmlElement*> (preset_knob (*preset, kKnobDryWetMax));
    ASSERT_NE (knob, nullptr);
    knob->removeAttribute ("PA");
    ASSERT_TRUE (keeps_chain_dry (*preset));
    juce::ScopedJuceInitialiser_GUI juce;
    check_preset ("INIT with D/W Max 0", std::move (preset), in, "dry.wav");
}
