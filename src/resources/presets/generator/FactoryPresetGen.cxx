// Build-time generator of the factory preset bundle.
//
// Reads the readable factory preset description (FactoryPresets.xml) and writes a C++ source with
// one complete preset text file per preset, "INIT" first: "VEXO Ostrel 15_PRESET:", the Base64 of
// a ZIP whose one entry "<name>.xml" holds the binary "PRESET" XML, ":END", folder and name, and
// the tag "(A00)".
//
// usage: FactoryPresetGen <FactoryPresets.xml> <output.cpp>
//
// Values in the description may be written as the panel shows them ("G2", "Aeol", "16th", "WS 3"):
// the generator finds the knob position whose display text that is, with the plug-in's own label
// functions, so a text that the knob cannot show is an error rather than a silent wrong value.

#include "labels/KALB_Labels.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

namespace
{
[[noreturn]] void fail (const juce::String& message)
{
    throw std::runtime_error (message.toStdString());
}

// A value 0..1 in the preset's short form: the value times 100000, whole.
int coded (double v)
{
    return (int) std::floor (v * 100000.0 + 0.5);
}

// How a master's attribute in a preset row is read.
struct Master
{
    juce::String attribute; // attribute name in the preset rows
    int pr = 0;             // element number: the master's preset index + 1
    juce::String form;      // "value", "text", "switch" or "shape"
    int code = -1;          // label code of a "text" master
    double fallback = 0.0;  // value when a row leaves the attribute out
    juce::String fallbackShape; // pattern a "shape" master falls back to
    int gridX = 16, gridY = 16; // editor grid written with the shapes
};

// The straight shape every knob reads.
const char* const kStraight = "0,0 1,1";

// Knob position 0..1 whose display text for label code `code` is `text`: the middle of the range
// of positions that show it.
double value_of_text (int code, const juce::String& text, const juce::String& where)
{
    constexpr int steps = 4000;
    int first = -1, last = -1;
    for (int i = 0; i <= steps; ++i)
    {
        juce::String shown;
        UNIT_get_LABEL (false, shown, code, (float) i / (float) steps);
        if (shown.trim() == text.trim())
        {
            if (first < 0)
                first = i;
            last = i;
        }
        else if (first >= 0)
        {
            break;
        }
    }
    if (first < 0)
        fail (where + ": no knob position shows \"" + text + "\" for label code " + juce::String (code));
    return 0.5 * (first + last) / steps;
}

// "x,y x,y ..." -> the shape element: straight segments between consecutive points; equal x makes
// a vertical jump (a zero-length segment is left out).
std::unique_ptr<juce::XmlElement> shape_element (const juce::String& points, int index, const juce::String& where)
{
    juce::StringArray pairs;
    pairs.addTokens (points, " ", "");
    pairs.removeEmptyStrings();
    std::vector<std::pair<double, double>> p;
    for (const auto& pair : pairs)
    {
        if (! pair.containsChar (','))
            fail (where + ": point \"" + pair + "\" is not x,y");
        const double x = pair.upToFirstOccurrenceOf (",", false, false).getDoubleValue();
        const double y = pair.fromFirstOccurrenceOf (",", false, false).getDoubleValue();
        if (x < 0.0 || x > 1.0 || y < 0.0 || y > 1.0)
            fail (where + ": point \"" + pair + "\" lies outside 0..1");
        if (! p.empty() && x < p.back().first)
            fail (where + ": points must not go back in x");
        p.emplace_back (x, y);
    }
    if (p.size() < 2 || p.front().first != 0.0 || p.back().first != 1.0)
        fail (where + ": a shape runs from x 0 to x 1");

    auto shape = std::make_unique<juce::XmlElement> ("SH" + juce::String (index));
    int n = 0;
    for (size_t i = 1; i < p.size(); ++i)
    {
        if (p[i].first == p[i - 1].first)
            continue;
        auto* s = shape->createNewChildElement ("S" + juce::String (n++));
        s->setAttribute ("a", p[i - 1].first * 64.0);
        s->setAttribute ("b", std::floor (p[i - 1].second * 100000.0));
        s->setAttribute ("e", p[i].first * 64.0);
        s->setAttribute ("f", std::floor (p[i].second * 100000.0));
    }
    shape->setAttribute ("nos", n);
    shape->setAttribute ("ST", 0.0);
    shape->setAttribute ("SP", 1.0);
    shape->setAttribute ("LI", 0);
    // Attribute order as the plug-in writes it: the count and settings before the segments.
    auto ordered = std::make_unique<juce::XmlElement> (shape->getTagName());
    for (const char* k : { "nos", "ST", "SP", "LI" })
        ordered->setAttribute (k, shape->getStringAttribute (k));
    for (auto* s : shape->getChildIterator())
        ordered->addChildElement (new juce::XmlElement (*s));
    return ordered;
}

// The binary XML form of juce::AudioProcessor::copyXmlToBinary: "VC2!", the text length, the
// single-line text and a terminating zero.
juce::MemoryBlock binary_xml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (0);
        xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    auto* words = static_cast<juce::uint32*> (block.getData());
    words[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (block.getSize() - 9));
    return block;
}

juce::String preset_text (const juce::XmlElement& preset, const juce::String& folder, const juce::String& name)
{
    const juce::MemoryBlock binary = binary_xml (preset);
    juce::MemoryBlock zip;
    {
        juce::MemoryOutputStream out (zip, false);
        juce::ZipFile::Builder builder;
        // A fixed entry time: the same description always gives the same bytes.
        builder.addEntry (new juce::MemoryInputStream (binary, false), 9, name + ".xml",
                          juce::Time (2020, 0, 1, 12, 0, 0, 0, true));
        builder.writeToStream (out, nullptr);
    }
    juce::String text ("VEXO Ostrel 15_PRESET:");
    text << juce::Base64::toBase64 (zip.getData(), zip.getSize()) << ":END";
    if (folder.isNotEmpty())
        text << folder << "/";
    text << name << "(A00)";
    return text;
}

struct Description
{
    std::vector<Master> masters;
    std::map<juce::String, juce::String> patterns;
};

Description read_description (const juce::XmlElement& root)
{
    Description d;
    std::set<int> numbers;
    for (auto* m : root.getChildWithTagNameIterator ("MASTER"))
    {
        Master master;
        master.attribute = m->getStringAttribute ("attribute");
        master.pr = m->getIntAttribute ("pr", -1);
        master.form = m->getStringAttribute ("form");
        master.code = m->getIntAttribute ("code", -1);
        master.fallback = m->getDoubleAttribute ("default", 0.0);
        master.fallbackShape = m->getStringAttribute ("default_shape");
        master.gridX = m->getIntAttribute ("grid_x", 16);
        master.gridY = m->getIntAttribute ("grid_y", 16);
        const auto where = "master \"" + master.attribute + "\"";
        if (master.attribute.isEmpty() || master.pr < 1)
            fail (where + ": needs an attribute name and a pr number of 1 or more");
        if (! numbers.insert (master.pr).second)
            fail (where + ": PR" + juce::String (master.pr) + " given twice");
        if (master.form != "value" && master.form != "text" && master.form != "switch" && master.form != "shape")
            fail (where + ": form must be value, text, switch or shape");
        if (master.form == "text" && master.code < 0)
            fail (where + ": a text master needs its label code");
        d.masters.push_back (master);
    }
    for (auto* p : root.getChildWithTagNameIterator ("PATTERN"))
        d.patterns[p->getStringAttribute ("name")] = p->getStringAttribute ("points");
    return d;
}

// One "PR<k>" element of a preset row.
juce::XmlElement* preset_element (const Description& d, const Master& m, const juce::XmlElement& row,
                                  const juce::String& where)
{
    double value = m.fallback;
    juce::String shapePoints = kStraight;
    const juce::String given = row.getStringAttribute (m.attribute);
    const bool has = row.hasAttribute (m.attribute);
    const auto here = where + ", " + m.attribute;

    if (m.form == "value")
    {
        if (has)
            value = given.getDoubleValue();
        if (! (value >= 0.0 && value <= 1.0))
            fail (here + ": values lie in 0..1");
    }
    else if (m.form == "switch")
    {
        if (has && given != "on" && given != "off")
            fail (here + ": a switch is on or off");
        value = has ? (given == "on" ? 1.0 : 0.0) : m.fallback;
    }
    else if (m.form == "text")
    {
        if (has)
            value = value_of_text (m.code, given, here);
    }
    else // shape
    {
        const juce::String name = has ? given : m.fallbackShape;
        const auto it = d.patterns.find (name);
        if (it == d.patterns.end())
            fail (here + ": no pattern \"" + name + "\"");
        shapePoints = it->second;
        if (row.hasAttribute (m.attribute + "_value"))
            value = row.getDoubleAttribute (m.attribute + "_value");
    }

    auto* e = new juce::XmlElement ("PR" + juce::String (m.pr));
    if (value != 0.0)
        e->setAttribute ("PA", coded (value));
    e->setAttribute ("HS", 1);
    e->setAttribute ("PI", m.gridX == m.gridY ? 1 : 0);
    e->setAttribute ("PJ", m.gridX);
    e->setAttribute ("PK", m.gridY);
    e->setAttribute ("PL", m.form == "shape" ? 1 : 0);
    e->setAttribute ("PM", 0);
    e->setAttribute ("PU", 1);
    auto* shapes = e->createNewChildElement ("all_shapes");
    shapes->setAttribute ("HS", 1);
    shapes->addChildElement (shape_element (shapePoints, 0, here).release());
    return e;
}

juce::String cpp_literal (const juce::String& text)
{
    juce::String out ("\"");
    for (auto c : text)
    {
        if (c == '"' || c == '\\')
            out << "\\" << juce::String::charToString (c);
        else if (c < 0x20 || c > 0x7e)
            fail ("preset texts are plain ASCII");
        else
            out << juce::String::charToString (c);
    }
    return out + "\"";
}

juce::String generate (const juce::XmlElement& root)
{
    const Description d = read_description (root);
    if (d.masters.empty())
        fail ("the description names no MASTER");

    juce::StringArray texts;
    std::set<juce::String> names;
    std::set<juce::String> contents;
    for (auto* row : root.getChildWithTagNameIterator ("PRESET"))
    {
        const auto folder = row->getStringAttribute ("folder");
        const auto name = row->getStringAttribute ("name");
        const auto full = folder.isEmpty() ? name : folder + "/" + name;
        const auto where = "preset \"" + full + "\"";
        if (name.isEmpty() || name.containsAnyOf ("/\\:()") || folder.containsAnyOf ("/\\:()") || name == "..")
            fail (where + ": a name or folder may not hold / \\ : ( )");
        if (! names.insert (full).second)
            fail (where + ": given twice");
        if (texts.isEmpty() && full != "INIT")
            fail ("the first preset must be INIT");

        juce::XmlElement preset ("PRESET");
        auto* data = preset.createNewChildElement ("Preset_Data");
        data->setAttribute ("SHO", "1");
        for (const auto& m : d.masters)
            data->addChildElement (preset_element (d, m, *row, where));

        const auto body = data->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        if (! contents.insert (body).second)
            fail (where + ": sounds exactly like an earlier preset");
        texts.add (preset_text (preset, folder, name));
    }
    if (texts.isEmpty())
        fail ("the description holds no PRESET");

    juce::String cpp;
    cpp << "// Generated from the factory preset description; do not edit.\n"
        << "#include \"resources/FactoryPresetBundle.h\"\n\n"
        << "const char* const PRESET_BUNDLE_STRINGS[] = {\n";
    for (const auto& t : texts)
        cpp << "    " << cpp_literal (t) << ",\n";
    cpp << "};\n\nconst int PRESET_BUNDLE_COUNT = " << texts.size() << ";\n";
    return cpp;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <FactoryPresets.xml> <output.cpp>\n", argv[0]);
        return 2;
    }
    try
    {
        juce::XmlDocument document (juce::File (juce::String::fromUTF8 (argv[1])));
        auto root = document.getDocumentElement();
        if (root == nullptr)
            fail ("cannot read the description: " + document.getLastParseError());
        const auto cpp = generate (*root);
        const juce::File output (juce::String::fromUTF8 (argv[2]));
        // An unchanged bundle leaves the file (and what depends on it) alone.
        if (output.existsAsFile() && output.loadFileAsString() == cpp)
            return 0;
        if (! output.replaceWithText (cpp, false, false, "\n"))
            fail ("cannot write " + output.getFullPathName());
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "FactoryPresetGen: %s\n", e.what());
        return 1;
    }
    return 0;
}
