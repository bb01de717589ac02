/*
 * Runs the commands of a unit probe: it lists the library's units, describes one unit's parameters
 * and latencies, or sends a test signal or WAV file through one and prints measurements.
 * probe_main checks the command and resolves the unit key before it dispatches, so the describe
 * and run commands rely on a known type. Results go to `out` and faults to `err`. The return value
 * serves as a status: 0 for success, 1 for bad usage or options, 2 for an unknown unit, 3 for a
 * WAV file that cannot be read or written.
 */
#include "ProbeCommands.h"

#include "UnitRunner.h"
#include "dsp/pi/ParamStateSet.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "effects/library/LibraryUnitRegistry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ostrel_probe
{

namespace probe_detail
{
const int kLatencyRates[] = { 44100, 48000, 88200, 96000, 192000 };

// Six significant digits without trailing zeros: 0.5 prints as 0.5 and 1234567 as 1.23457e+06.
std::string num (double v)
{
    char buf[64];
    std::snprintf (buf, sizeof (buf), "%.6g", v);
    return buf;
}

// Line breaks, quotes and backslashes are escaped so that a value stays on one output line and its
// end can be found. Other bytes, such as those of a degree sign, pass unchanged.
std::string quoted (const std::string& s)
{
    std::string r = "\"";
    for (char c : s)
    {
        if (c == '\n')
            r += "\\n";
        else if (c == '"' || c == '\\')
            r += std::string ("\\") + c;
        else
            r += c;
    }
    return r + "\"";
}

// n line breaks give n + 1 parts, empty ones included. The result therefore has at least one
// element, which callers rely on when they take [0].
std::vector<std::string> split_lines (const std::string& s)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s)
    {
        if (c == '\n')
        {
            parts.push_back (cur);
            cur.clear();
        }
        else
            cur += c;
    }
    parts.push_back (cur);
    return parts;
}

// A unit type from "61" or "compex"; 0 when unknown.
int find_type (const std::string& key)
{
    char* end = nullptr;
    const long t = std::strtol (key.c_str(), &end, 10);
    // The whole key must be a number to count as a type. Something like "61x" goes on to the
    // lookup by id.
    if (end != key.c_str() && *end == '\0')
        return library_unit_row ((int) t) != nullptr ? (int) t : 0;
    const LibraryUnitRow* row = library_unit_row_by_id (key.c_str());
    return row != nullptr ? row->type : 0;
}

// False for empty text, trailing characters, infinity and NaN. v is overwritten even then, so use
// it only after a true result.
bool parse_double (const std::string& s, double& v)
{
    char* end = nullptr;
    v = std::strtod (s.c_str(), &end);
    return end != s.c_str() && *end == '\0' && std::isfinite (v);
}

int cmd_list (std::ostream& out)
{
    for (const auto& row : kLibraryUnitRows)
        out << row.type << " " << row.id << " " << quoted (row.display_name) << " built\n";
    return 0;
}

int cmd_describe (int type, std::ostream& out)
{
    // Dereferenced without a check: the type must have come from find_type as non-zero.
    const LibraryUnitRow& row = *library_unit_row (type);
    const auto desc = library_unit_make_desc (type);
    vad::PluginPoolHostMini host;
    const auto unit = library_unit_make (type, host);
    // This can be null, and the ramp time is then printed as 0.
    const auto* states = library_unit_state_set (type, *unit);
    const auto info = desc->get_info();
    out << "unit " << type << " id=" << quoted (info.unique_id) << " name=" << quoted (split_lines (info.name)[0])
        << " class=" << quoted (row.unit_class) << " built\n";
    out << "names";
    for (const auto& n : split_lines (info.name))
        out << " " << quoted (n);
    out << "\ntags";
    for (const auto& t : info.tag_list)
        out << " " << quoted (t);
    out << "\nchannel_mode " << info.chn_mode << "\n";
    int ni = 0, no = 0, ns = 0;
    desc->get_nbr_io (ni, no, ns);
    out << "io inputs=" << ni << " outputs=" << no << " side=" << ns << "\n";
    const int count = desc->get_nbr_param (vad::piapi::ParamCateg_GLOBAL);
    out << "params " << count << " forwarded=" << row.nbr_forwarded << "\n";
    for (int i = 0; i < count; ++i)
    {
        const auto& p = desc->get_param_info (vad::piapi::ParamCateg_GLOBAL, i);
        // The default is read from the newly made unit, not from the descriptor, and has to be
        // read before anything changes the unit. It is normalised, hence the conversion to a
        // natural value below.
        const double nrm_default = unit->get_param_val (vad::piapi::ParamCateg_GLOBAL, i, 0);
        out << "param " << i << " name=" << quoted (split_lines (p.get_name (0))[0]) << " unit="
            << quoted (split_lines (p.get_unit (0))[0]) << " min=" << num (p.get_nat_min())
            << " max=" << num (p.get_nat_max()) << " default=" << num (p.conv_nrm_to_nat (nrm_default)) << "\n";
        out << "  names";
        for (const auto& n : split_lines (p.get_name (0)))
            out << " " << quoted (n);
        const bool discrete = p.get_range() == vad::piapi::ParamDescInterface::Range_DISCRETE;
        out << "\n  range=" << (discrete ? "discrete" : "continuous") << " categ=" << p.get_categ()
            << " flags=" << p.get_flags()
            << " ramp=" << num (states != nullptr ? states->use_state (i).ramp_time : 0.0) << "\n";
        if (discrete)
        {
            out << "  labels";
            // Rounding inwards keeps each k inside the natural range: 0 to 8 gives nine labels.
            // The loop stops after 256 to bound the output.
            const int lo = (int) std::ceil (p.get_nat_min());
            const int hi = (int) std::floor (p.get_nat_max());
            for (int k = lo; k <= hi && k - lo < 256; ++k)
                out << " " << quoted (p.conv_nat_to_str ((double) k, 512));
            out << "\n";
        }
        out << "  texts";
        // Three positions show how the normalised range maps to text. The middle one reveals a
        // curve, as it then differs from the midpoint of the limits.
        for (double x : { 0.0, 0.5, 1.0 })
            out << " " << num (x) << "=" << quoted (p.conv_nat_to_str (p.conv_nrm_to_nat (x), 512));
        out << "\n";
    }
    for (int rate : kLatencyRates)
    {
        int latency = 0;
        // The unit is reset anew for each rate because its latency may depend on it. reset hands
        // the figure back through its last argument.
        unit->reset ((double) rate, 64, latency);
        out << "latency " << rate << " " << latency << "\n";
    }
    return 0;
}

bool read_wav (const std::string& path, Stereo& in, double& rate, std::ostream& err)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (juce::String (path))));
    if (reader == nullptr)
    {
        err << "cannot read " << path << "\n";
        return false;
    }
    // The length is capped at 2^26 frames, about 25 minutes at 44100 Hz. The minimum is taken in
    // 64 bits before the cast, so a longer file cannot overflow the int.
    const int n = (int) std::min<juce::int64> (reader->lengthInSamples, 1 << 26);
    // At least one channel is allocated, which keeps the source index below from becoming -1.
    juce::AudioBuffer<float> buf ((int) std::max (1u, reader->numChannels), n);
    reader->read (&buf, 0, n, 0, true, true);
    for (int c = 0; c < 2; ++c)
    {
        // A mono file feeds both channels; from a file with more than two, the first two are used.
        const int src = std::min (c, buf.getNumChannels() - 1);
        in.ch[c].assign (buf.getReadPointer (src), buf.getReadPointer (src) + n);
    }
    // The file's rate is only passed back; the samples are not resampled.
    rate = reader->sampleRate;
    return true;
}

bool write_wav (const std::string& path, const Stereo& s, double rate, std::ostream& err)
{
    // A relative path is taken from the working directory.
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path)));
    // A file stream appends to what is there: start from an empty file.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        err << "cannot write " << path << "\n";
        return false;
    }
    juce::WavAudioFormat wav;
    // Two channels at 32 bits, which JUCE writes as float, so peaks above 1 are kept.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    // The stream still belongs to the unique_ptr here, so this early return frees it. It may be
    // released only once a writer exists, or it would leak or be deleted twice.
    if (writer == nullptr)
    {
        err << "cannot write " << path << "\n";
        return false;
    }
    stream.release(); // the writer owns it now
    const float* chans[2] = { s.ch[0].data(), s.ch[1].data() };
    return writer->writeFromFloatArrays (chans, 2, s.size());
}

// Options are parsed in full before a unit is made, then --set values are converted, the input is
// built, the unit is run and each output is measured.
int cmd_run (int type, const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    RunSettings settings;
    double seconds = 1.0;
    std::string input = "sine:1000:0.5";
    std::string out_path;
    std::vector<std::pair<int, double>> sets;
    // args[0] is the command and args[1] the unit. From there on the arguments are read in pairs,
    // as each option takes exactly one value.
    for (size_t k = 2; k < args.size(); ++k)
    {
        const std::string& a = args[k];
        if (k + 1 >= args.size())
        {
            err << "missing value after " << a << "\n";
            return 1;
        }
        const std::string& v = args[++k];
        double d = 0.0;
        // The range check is part of the condition, so a value out of range falls through to the
        // last branch: "--rate 500" is reported as a bad option.
        if (a == "--rate" && parse_double (v, d) && d >= 1000.0 && d <= 768000.0)
            settings.rate = d;
        else if (a == "--block" && parse_double (v, d) && d >= 1.0 && d <= 65536.0)
            settings.block = (int) d;
        else if (a == "--seconds" && parse_double (v, d) && d > 0.0 && d <= 600.0)
            seconds = d;
        else if (a == "--in")
            input = v;
        else if (a == "--out")
            out_path = v;
        else if (a == "--set" && v.find ('=') != std::string::npos)
        {
            double index = 0.0, nat = 0.0;
            // "3=0.25" splits at the first '=' into parameter 3 and natural value 0.25.
            const auto eq = v.find ('=');
            if (! parse_double (v.substr (0, eq), index) || ! parse_double (v.substr (eq + 1), nat))
            {
                err << "bad --set " << v << "\n";
                return 1;
            }
            // Only collected here, since checking the index and converting the value need the
            // descriptor.
            sets.emplace_back ((int) index, nat);
        }
        else
        {
            err << "bad option " << a << " " << v << "\n";
            return 1;
        }
    }

    const auto desc = library_unit_make_desc (type);
    const int count = desc->get_nbr_param (vad::piapi::ParamCateg_GLOBAL);
    for (const auto& s : sets)
    {
        // The check must come before get_param_info, which is called with this index.
        if (s.first < 0 || s.first >= count)
        {
            err << "no parameter " << s.first << "\n";
            return 1;
        }
        const auto& p = desc->get_param_info (vad::piapi::ParamCateg_GLOBAL, s.first);
        // Users give natural values, but the run settings hold normalised ones.
        settings.param.emplace_back (s.first, (float) p.conv_nat_to_nrm (s.second));
    }

    // At the largest accepted settings, 600 s at 768000 Hz, this is 460800000 and still fits an
    // int.
    const int n = (int) std::lround (seconds * settings.rate);
    Stereo in;
    double tone_freq = 0.0;
    bool impulse = false;
    const auto parts = [&input] {
        std::vector<std::string> p;
        std::string cur;
        for (char c : input)
            if (c == ':')
                p.push_back (cur), cur.clear();
            else
                cur += c;
        p.push_back (cur);
        return p;
    }();
    double a = 0.0, b = 0.0;
    if (parts[0] == "impulse" && parts.size() == 1)
    {
        in = make_impulse (n, 0, 1.0f);
        // Makes the latency line also show the peak found in output 0, to set beside the latency
        // the unit reports.
        impulse = true;
    }
    else if (parts[0] == "sine" && parts.size() == 3 && parse_double (parts[1], a) && parse_double (parts[2], b))
    {
        in = make_sine (n, settings.rate, a, b);
        // A frequency above 0 also turns on the tone measurements below; for other inputs only the
        // levels are printed.
        tone_freq = a;
    }
    else if (parts[0] == "noise" && parts.size() == 2 && parse_double (parts[1], a))
        in = make_noise (n, a);
    else if (parts[0] == "dc" && parts.size() == 2 && parse_double (parts[1], a))
        in = make_dc (n, a);
    else if (parts[0] == "wav" && parts.size() >= 2)
    {
        double file_rate = 0.0;
        // The path is taken from the whole text after "wav:", not from the split parts, so a path
        // that contains colons stays intact.
        if (! read_wav (input.substr (4), in, file_rate, err))
            return 3;
        // A differing rate brings a note, not an error: the samples are then processed as if
        // recorded at settings.rate.
        if (std::fabs (file_rate - settings.rate) > 0.5)
            err << "note: the file's rate " << file_rate << " differs from --rate " << settings.rate << "\n";
    }
    else
    {
        err << "bad --in " << input << "\n";
        return 1;
    }

    // Declared before the unit, so it is destroyed after it.
    vad::PluginPoolHostMini host;
    auto unit = library_unit_make (type, host);
    const RunResult r = run_unit (*unit, in, settings);
    // The start is skipped so that transients do not colour the figures: 0.1 s, but at most a
    // quarter of the output. At 44100 Hz, one second skips 4410 samples, while 0.2 s skips 2205 of
    // 8820.
    const int from = std::min (r.out.size() / 4, (int) (0.1 * settings.rate));
    out << "unit " << type << " " << library_unit_row (type)->id << " rate=" << num (settings.rate)
        << " block=" << settings.block << " samples=" << r.out.size() << "\n";
    out << "latency reported=" << r.latency;
    if (impulse)
        out << " impulse_peak=" << find_peak (r.out.ch[0]);
    out << "\n";
    for (int c = 0; c < 2; ++c)
    {
        const Level l = measure_level (r.out.ch[c], from);
        out << "out" << c << " rms_db=" << format_db (l.rms_db) << " peak=" << num (l.peak) << " dc=" << num (l.dc)
            << " subnormals=" << l.subnormals << " non_finite=" << l.non_finite << "\n";
        if (tone_freq > 0.0)
        {
            // Input and output are measured over the same stretch, so the start phase cancels and
            // the gain refers to the level actually fed in.
            const Tone ti = measure_tone (in.ch[c], settings.rate, tone_freq, from);
            const Tone to = measure_tone (r.out.ch[c], settings.rate, tone_freq, from);
            double ph = (to.phase - ti.phase) * 180.0 / 3.14159265358979323846;
            // Wraps the difference into -180 to 180 degrees: 270 becomes -90.
            ph = std::remainder (ph, 360.0);
            // If either amplitude is zero, -999 stands in for the gain, which avoids a division by
            // zero or the logarithm of zero.
            const double g = ti.amplitude > 0.0 && to.amplitude > 0.0 ? 20.0 * std::log10 (to.amplitude / ti.amplitude) : -999.0;
            const Harmonics h = measure_harmonics (r.out.ch[c], settings.rate, tone_freq, 10, from);
            out << "out" << c << " gain_db=" << format_db (g) << " phase_deg=" << num (ph)
                << " harmonic_db=" << format_db (h.harmonic_db) << " other_db=" << format_db (h.other_db) << "\n";
        }
    }
    if (! out_path.empty())
    {
        // The measurements are already printed by now, so a failed write changes the status to 3
        // but loses no results.
        if (! write_wav (out_path, r.out, settings.rate, err))
            return 3;
        out << "wrote " << out_path << "\n";
    }
    return 0;
}

void usage (std::ostream& err)
{
    err << "usage: ostrel_unit_probe list\n"
           "       ostrel_unit_probe describe <id|type>\n"
           "       ostrel_unit_probe run <id|type> [--rate R] [--block N] [--set <i>=<natural>]...\n"
           "           [--in impulse|sine:<Hz>:<amp>|noise:<rms>|dc:<v>|wav:<path>] [--seconds S] [--out <file.wav>]\n";
}
} // namespace probe_detail

int probe_main (const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty())
    {
        probe_detail::usage (err);
        return 1;
    }
    if (args[0] == "list" && args.size() == 1)
        return probe_detail::cmd_list (out);
    // "describe" takes the unit key and nothing more, while "run" may be followed by options.
    // Other forms end in the usage text and status 1.
    if ((args[0] == "describe" && args.size() == 2) || (args[0] == "run" && args.size() >= 2))
    {
        const int type = probe_detail::find_type (args[1]);
        if (type == 0)
        {
            err << "unknown unit " << args[1] << "\n";
            return 2;
        }
        return args[0] == "describe" ? probe_detail::cmd_describe (type, out)
                                     : probe_detail::cmd_run (type, args, out, err);
    }
    probe_detail::usage (err);
    return 1;
}

} // namespace ostrel_probe
