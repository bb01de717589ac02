// Rewrites the parameter part of the LV2 bundle's dsp.ttl after JUCE's helper has written it:
//  - the scale points of a discrete parameter carry their value on the parameter's own range (the
//    helper writes them on 0..1 while the range, the default and the values the plug-in takes and
//    reports are the real ones: a choice of 9 runs 0..8);
//  - lv2:minimum, lv2:maximum, lv2:default and rdf:value are written as decimals;
//  - a maintainer e-mail written without a scheme becomes a mailto: IRI (a bare address would be
//    resolved against the file's own location);
//  - every parameter becomes a control input port after JUCE's own ports, in the order the helper
//    lists them (the order of the processor's parameters, which the plug-in's entry points give
//    the same port numbers): its identifier is the port symbol, its name, range, default and
//    scale points go with it, and a choice is an integer port. The patch:writable and
//    patch:readable lists go: a host keeps, saves and restores the values as its ports.
// Usage: ostrel_lv2_ttl_fix <dsp.ttl>   (rewritten in place; exit 1 with a message on a fault)

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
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

std::string with_number (const std::string& line, size_t start, size_t end, double value)
{
    return line.substr (0, start) + decimal_text (value) + line.substr (end);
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
bool parameters_to_ports (std::vector<std::string>& lines, const std::string& path, int& portsMade)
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
    std::vector<std::string> added;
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
    if (argc != 2)
    {
        std::cerr << "usage: ostrel_lv2_ttl_fix <dsp.ttl>\n";
        return 1;
    }
    const std::string path = argv[1];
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

    ParameterBlock block;
    bool inParameter = false;
    int scalePoints = 0;
    for (auto& line : lines)
    {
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
            line = with_number (line, start, end, value);
        }
        else if (find_number_after (line, "lv2:maximum", start, end, value))
        {
            block.has_maximum = true;
            block.maximum = value;
            line = with_number (line, start, end, value);
        }
        else if (find_number_after (line, "lv2:default", start, end, value))
        {
            line = with_number (line, start, end, value);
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
            line = with_number (line, start, end, block.minimum + step);
            ++scalePoints;
        }
    }

    int portsMade = 0;
    if (! parameters_to_ports (lines, path, portsMade))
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
              << " parameters as ports\n";
    return 0;
}
