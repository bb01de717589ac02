// Rewrites the parameter part of the LV2 bundle's dsp.ttl after JUCE's helper has written it:
//  - the scale points of a discrete parameter carry their value on the parameter's own range (the
//    helper writes them on 0..1 while the range, the default and the values the plug-in takes and
//    reports are the real ones: a choice of 9 runs 0..8);
//  - lv2:minimum, lv2:maximum, lv2:default and rdf:value are written as decimals, those of an
//    integer (choice) parameter as integers;
//  - a maintainer e-mail written without a scheme becomes a mailto: IRI (a bare address would be
//    resolved against the file's own location);
//  - an atom input for the host's transport (time:Position) follows JUCE's own ports;
//  - every parameter becomes a control input port after it, in the order the helper
//    lists them (the order of the processor's parameters, which the plug-in's entry points give
//    the same port numbers): its identifier is the port symbol, its name, range, default and
//    scale points go with it, and a choice is an integer port. The patch:writable and
//    patch:readable lists go: a host keeps, saves and restores the values as its ports;
//  - with the plug-in binary given, a port whose value texts (those the plug-in shows every host)
//    are its own value followed by a unit ("25.0 %") gets that unit, rendered as the texts are;
//    a port whose texts are no such number (a frequency along a curve, "L50.0") gets none;
//  - the plug-in gets an effect class besides lv2:Plugin, so a host can sort it.
// Usage: ostrel_lv2_ttl_fix <dsp.ttl> [<plug-in binary>]   (rewritten in place; exit 1 with a
// message on a fault)

#include "lv2/Lv2ParameterTexts.h"

#include <lv2/core/lv2.h>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The class a host sorts the plug-in under: every parameter of every effect is driven by its own
// modulation shape.
constexpr const char* plugin_class = "lv2:ModulatorPlugin";

std::string integer_text (double v)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%lld", (long long) std::llround (v));
    return text;
}

std::string decimal_text (double v)
{
    char text[64];
    const double rounded = std::round (v);
    if (std::fabs (v - rounded) <= 1e-6 * std::fmax (1.0, std::fabs (v)))
        std::snprintf (text, sizeof (text), "%.1f", rounded);
    else
        std::snprintf (text, sizeof (text), "%.9g", v);
    return text;
}

// A line "<indent><key> <number><rest>": the number's position and value.
bool find_number_after (const std::string& line, const std::string& key, size_t& start, size_t& end, double& value)
{
    const auto at = line.find (key + " ");
    if (at == std::string::npos || line.find_first_not_of ('\t') != at)
        return false;
    start = at + key.size() + 1;
    end = line.find_first_of (" \t;.", start);
    // A decimal point belongs to the number; only a point followed by nothing ends the statement.
    while (end != std::string::npos && line[end] == '.' && end + 1 < line.size() && std::isdigit ((unsigned char) line[end + 1]))
        end = line.find_first_of (" \t;", end + 1);
    if (end == std::string::npos)
        end = line.size();
    const std::string number = line.substr (start, end - start);
    char* stop = nullptr;
    value = std::strtod (number.c_str(), &stop);
    return ! number.empty() && stop != nullptr && *stop == '\0' && std::isfinite (value);
}

std::string with_number (const std::string& line, size_t start, size_t end, double value, bool integer)
{
    std::string rest = line.substr (end);
    if (rest == "\t ;") // the helper's separator before a choice's properties
        rest = " ;";
    return line.substr (0, start) + (integer ? integer_text (value) : decimal_text (value)) + rest;
}

// ---------------------------------------------------------------- units from the value texts

struct Probe
{
    float value;
    std::string text;
};
using Texts = std::map<std::string, std::vector<Probe>>; // by port symbol

void take_text (void* context, const char* symbol, float value, const char* text)
{
    (*static_cast<Texts*> (context))[symbol].push_back ({ value, text });
}

// Loads the plug-in binary and asks it for its parameters' texts; false with a message.
bool read_texts (const std::string& binary, Texts& texts)
{
    void* library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::cerr << "ostrel_lv2_ttl_fix: cannot load " << binary << ": " << dlerror() << "\n";
        return false;
    }
    auto descriptorOf = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (dlsym (library, "lv2_descriptor"));
    const LV2_Descriptor* descriptor = descriptorOf != nullptr ? descriptorOf (0) : nullptr;
    const auto* answer = descriptor != nullptr && descriptor->extension_data != nullptr
                           ? static_cast<const KALB_LV2_PARAMETER_TEXTS*> (descriptor->extension_data (KALB_LV2_PARAMETER_TEXTS_URI))
                           : nullptr;
    if (answer == nullptr || answer->each_text == nullptr || answer->each_text (&texts, take_text) != 0)
    {
        std::cerr << "ostrel_lv2_ttl_fix: " << binary << " gives no parameter texts\n";
        return false;
    }
    // The library stays loaded: its statics end with the process, as JUCE's helper leaves them.
    return true;
}

std::string turtle_string (const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The unit of a port whose every text is its value written with `decimals` digits after the point
// and one and the same unit after it ("25.0 %"); empty when the texts are anything else.
std::string unit_of (const std::vector<Probe>& probes)
{
    if (probes.size() < 2)
        return {};
    std::string unit;
    bool spaced = false;
    int decimals = -1;
    for (const auto& probe : probes)
    {
        const char* text = probe.text.c_str();
        while (*text == ' ')
            ++text;
        char* end = nullptr;
        const double number = std::strtod (text, &end);
        if (end == text || ! (std::isdigit ((unsigned char) *text) || *text == '-' || *text == '+'))
            return {};
        const char* point = std::find (text, (const char*) end, '.');
        const int digits = point == end ? 0 : (int) (end - point - 1);
        const char* rest = end;
        const bool space = *rest == ' ';
        while (*rest == ' ')
            ++rest;
        const std::string tail = rest;
        if (tail.empty() || std::any_of (tail.begin(), tail.end(), [] (char c) { return std::isdigit ((unsigned char) c); }))
            return {};
        if (decimals < 0)
        {
            unit = tail;
            spaced = space;
            decimals = digits;
        }
        else if (tail != unit || space != spaced || digits != decimals)
            return {};
        if (std::fabs (number - probe.value) > 0.5 * std::pow (10.0, -decimals) + 1e-6 * std::fabs (probe.value))
            return {};
    }
    std::string render = "%." + std::to_string (decimals) + "f" + (spaced ? " " : "");
    for (const char c : unit)
        render += c == '%' ? std::string ("%%") : std::string (1, c);
    return "\t\tunits:unit [ a units:Unit ; rdfs:label \"" + turtle_string (unit) + "\" ; units:symbol \""
         + turtle_string (unit) + "\" ; units:render \"" + turtle_string (render) + "\" ] ;";
}

struct ParameterBlock
{
    bool has_minimum = false, has_maximum = false;
    double minimum = 0.0, maximum = 1.0;
};

bool ends_with (const std::string& line, const std::string& tail)
{
    return line.size() >= tail.size() && line.compare (line.size() - tail.size(), tail.size(), tail) == 0;
}

bool is_symbol (const std::string& text)
{
    if (text.empty() || std::isdigit ((unsigned char) text[0]))
        return false;
    for (const char c : text)
        if (! std::isalnum ((unsigned char) c) && c != '_')
            return false;
    return true;
}

// Turns the parameter blocks into control input ports of the plug-in; false with a message on a
// file whose layout is not the helper's.
bool parameters_to_ports (std::vector<std::string>& lines, const std::string& path, const Texts& texts,
                          int& portsMade, int& unitsGiven)
{
    std::vector<std::vector<std::string>> ports;
    std::vector<std::string> kept;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const bool parameter = line.rfind ("plug:", 0) == 0 && i + 1 < lines.size()
                            && lines[i + 1] == "\ta lv2:Parameter ;";
        if (! parameter)
        {
            // The plug-in's lists of writable and readable parameters end with their " ;".
            if (line == "\tpatch:writable" || line == "\tpatch:readable")
            {
                while (i < lines.size() && ! ends_with (lines[i], " ;"))
                    ++i;
                continue;
            }
            kept.push_back (line);
            continue;
        }

        const std::string symbol = line.substr (5);
        if (! is_symbol (symbol))
        {
            std::cerr << "ostrel_lv2_ttl_fix: parameter " << symbol << " cannot be a port symbol in " << path << "\n";
            return false;
        }
        std::string name;
        std::vector<std::string> body;
        size_t j = i + 2;
        for (; j < lines.size(); ++j)
        {
            std::string property = lines[j];
            const bool last = ends_with (property, " .");
            if (last)
                property.replace (property.size() - 1, 1, ";");
            if (property.rfind ("\trdfs:label \"", 0) == 0 && name.empty())
                name = property.substr (13, property.rfind ('"') - 13);
            else if (property.rfind ("\trdfs:range ", 0) != 0)
            {
                const auto at = property.find ("lv2:portProperty lv2:enumeration");
                if (at != std::string::npos)
                    property.insert (at + 32, " , lv2:integer");
                body.push_back ("\t" + property);
            }
            if (last)
                break;
        }
        if (j == lines.size() || name.empty())
        {
            std::cerr << "ostrel_lv2_ttl_fix: parameter " << symbol << " without a name or an end in " << path << "\n";
            return false;
        }
        std::vector<std::string> port { "\t\ta lv2:InputPort , lv2:ControlPort ;", "", "\t\tlv2:symbol \"" + symbol + "\" ;",
                                        "\t\tlv2:name \"" + name + "\" ;" };
        const bool choice = std::any_of (body.begin(), body.end(), [] (const std::string& l)
                                         { return l.find ("lv2:enumeration") != std::string::npos; });
        const auto probes = texts.find (symbol);
        if (! choice && probes != texts.end())
        {
            const auto unit = unit_of (probes->second);
            if (! unit.empty())
            {
                port.push_back (unit);
                ++unitsGiven;
            }
        }
        port.insert (port.end(), body.begin(), body.end());
        ports.push_back (port);
        i = j;
        if (i + 1 < lines.size() && lines[i + 1].empty())
            ++i;
    }
    if (ports.empty())
    {
        std::cerr << "ostrel_lv2_ttl_fix: no parameter in " << path << " (already rewritten?)\n";
        return false;
    }

    // JUCE's port list ends "\t] ;" before the options; the new ports follow its last port.
    int nextIndex = 0;
    size_t listEnd = kept.size();
    for (size_t i = 0; i < kept.size(); ++i)
    {
        size_t start = 0, end = 0;
        double value = 0.0;
        if (kept[i].rfind ("\t\tlv2:index ", 0) == 0 && find_number_after (kept[i], "lv2:index", start, end, value))
            nextIndex = std::max (nextIndex, (int) value + 1);
        if (kept[i] == "\t] ;" && i + 1 < kept.size() && kept[i + 1] == "\topts:supportedOption")
            listEnd = i;
    }
    if (listEnd == kept.size() || nextIndex == 0)
    {
        std::cerr << "ostrel_lv2_ttl_fix: no port list to extend in " << path << "\n";
        return false;
    }
    // The transport input: an atom input for the host's time:Position alone, before the parameters.
    std::vector<std::string> added { "\t] , [",
                                     "\t\ta lv2:InputPort , atom:AtomPort ;",
                                     "\t\tatom:bufferType atom:Sequence ;",
                                     "\t\tatom:supports time:Position ;",
                                     "\t\tlv2:index " + std::to_string (nextIndex++) + " ;",
                                     "\t\tlv2:symbol \"transport\" ;",
                                     "\t\tlv2:name \"Transport\" ;",
                                     "\t\tlv2:portProperty lv2:connectionOptional ;" };
    for (auto& port : ports)
    {
        port[1] = "\t\tlv2:index " + std::to_string (nextIndex++) + " ;";
        added.push_back ("\t] , [");
        added.insert (added.end(), port.begin(), port.end());
    }
    kept.insert (kept.begin() + (std::ptrdiff_t) listEnd, added.begin(), added.end());
    lines = std::move (kept);
    portsMade = (int) ports.size();
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: ostrel_lv2_ttl_fix <dsp.ttl> [<plug-in binary>]\n";
        return 1;
    }
    const std::string path = argv[1];
    Texts texts;
    if (argc == 3 && ! read_texts (argv[2], texts))
        return 1;
    std::vector<std::string> lines;
    {
        std::ifstream in (path);
        if (! in)
        {
            std::cerr << "ostrel_lv2_ttl_fix: cannot read " << path << "\n";
            return 1;
        }
        for (std::string line; std::getline (in, line);)
            lines.push_back (line);
    }

    // A choice (an enumeration) is an integer port: its numbers are written as integers.
    std::vector<bool> integerBlock (lines.size(), false);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].rfind ("plug:", 0) != 0)
            continue;
        size_t end = i;
        bool choice = false;
        for (; end < lines.size() && ! lines[end].empty(); ++end)
            if (lines[end].find ("lv2:portProperty lv2:enumeration") != std::string::npos)
                choice = true;
        std::fill (integerBlock.begin() + (std::ptrdiff_t) i, integerBlock.begin() + (std::ptrdiff_t) end, choice);
    }

    ParameterBlock block;
    bool inParameter = false;
    bool classGiven = false;
    int scalePoints = 0;
    for (size_t at = 0; at < lines.size(); ++at)
    {
        auto& line = lines[at];
        const bool integer = integerBlock[at];
        if (line == "\ta lv2:Plugin ;" && ! inParameter && ! classGiven)
        {
            line = std::string ("\ta lv2:Plugin , ") + plugin_class + " ;";
            classGiven = true;
            continue;
        }
        if (line.rfind ("plug:", 0) == 0)
        {
            inParameter = true;
            block = {};
            continue;
        }
        if (line.empty())
        {
            inParameter = false;
            continue;
        }

        size_t start = 0, end = 0;
        double value = 0.0;
        if (line.find ("foaf:mbox <") != std::string::npos && line.find ("mailto:") == std::string::npos)
        {
            const auto open = line.find ('<');
            line.insert (open + 1, "mailto:");
        }
        if (! inParameter)
            continue;

        if (find_number_after (line, "lv2:minimum", start, end, value))
        {
            block.has_minimum = true;
            block.minimum = value;
            line = with_number (line, start, end, value, integer);
        }
        else if (find_number_after (line, "lv2:maximum", start, end, value))
        {
            block.has_maximum = true;
            block.maximum = value;
            line = with_number (line, start, end, value, integer);
        }
        else if (find_number_after (line, "lv2:default", start, end, value))
        {
            line = with_number (line, start, end, value, integer);
        }
        else if (find_number_after (line, "rdf:value", start, end, value))
        {
            if (! block.has_minimum || ! block.has_maximum)
            {
                std::cerr << "ostrel_lv2_ttl_fix: a scale point before its parameter's range in " << path << "\n";
                return 1;
            }
            if (value < -1e-6 || value > 1.0 + 1e-6)
            {
                std::cerr << "ostrel_lv2_ttl_fix: scale point value " << value << " is not on 0..1 in " << path
                          << " (already rewritten?)\n";
                return 1;
            }
            // The helper printed i / (steps - 1) in float; the point is step i of the range.
            const double span = block.maximum - block.minimum;
            double step = value * span;
            if (std::fabs (span - std::round (span)) < 1e-9 && std::fabs (step - std::round (step)) < 1e-3)
                step = std::round (step);
            line = with_number (line, start, end, block.minimum + step, integer);
            ++scalePoints;
        }
    }

    if (! classGiven)
    {
        std::cerr << "ostrel_lv2_ttl_fix: no plug-in class line in " << path << "\n";
        return 1;
    }
    int portsMade = 0, unitsGiven = 0;
    if (! parameters_to_ports (lines, path, texts, portsMade, unitsGiven))
        return 1;

    const std::string temporary = path + ".fixing";
    {
        std::ofstream out (temporary, std::ios::trunc);
        for (const auto& line : lines)
            out << line << "\n";
        if (! out)
        {
            std::cerr << "ostrel_lv2_ttl_fix: cannot write " << temporary << "\n";
            return 1;
        }
    }
    if (std::rename (temporary.c_str(), path.c_str()) != 0)
    {
        std::cerr << "ostrel_lv2_ttl_fix: cannot replace " << path << "\n";
        return 1;
    }
    std::cout << "ostrel_lv2_ttl_fix: " << scalePoints << " scale points on their parameters' ranges, " << portsMade
              << " parameters as ports, " << unitsGiven << " with units\n";
    return 0;
}
