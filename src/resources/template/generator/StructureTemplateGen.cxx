// Build-time generator of the built-in structure template.
//
// Reads the readable template source (StructureTemplate.xml), expands it into the "KLFX" document
// the chain loads (short keys, values as integers times 100000), wraps the document in the binary
// XML form of juce::AudioProcessor::copyXmlToBinary ("VC2!", 32-bit length, text, NUL), encodes it
// as padded standard Base64 and writes a C++ source with the text in pieces of 512 characters,
// together with the master-to-slot-parameter mapping table of the source.
//
// usage: StructureTemplateGen <source.xml> <output.cpp>
//
// The tool needs no JUCE: it links only the slot's parameter tables and the shape generator key
// table, so the slot elements it writes carry the same names, label codes and kinds as the slot.

#include "engine/slot/FX_Layout.h"
#include "engine/slot/FX_ParamTables.h"
#include "modulation/SG_XML_Keys.h"
#include "resources/template/generator/TemplateEncoding.h"
#include "resources/template/generator/TemplateXml.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace template_gen;

// ------------------------------------------------------------------ values of the source

double number (const Element& e, const std::string& key, double fallback)
{
    const std::string* v = e.find (key);
    if (v == nullptr)
        return fallback;
    char* end = nullptr;
    const double d = std::strtod (v->c_str(), &end);
    if (end == v->c_str() || *end != '\0' || ! std::isfinite (d))
        fail ("attribute " + key + " is not a number: \"" + *v + "\"", e.line);
    return d;
}

int integer (const Element& e, const std::string& key, int fallback)
{
    const double d = number (e, key, fallback);
    if (d != std::floor (d))
        fail ("attribute " + key + " must be a whole number", e.line);
    return (int) d;
}

std::vector<double> numbers (const std::string& text, int line)
{
    std::vector<double> out;
    std::string t = text;
    for (char& c : t)
        if (c == ',')
            c = ' ';
    std::istringstream in (t);
    std::string word;
    while (in >> word)
    {
        char* end = nullptr;
        const double d = std::strtod (word.c_str(), &end);
        if (*end != '\0' || ! std::isfinite (d))
            fail ("not a number: " + word, line);
        out.push_back (d);
    }
    return out;
}

// "L/g" -> level and generator index.
std::pair<int, int> node_address (const std::string& text, int line)
{
    const size_t slash = text.find ('/');
    if (slash == std::string::npos)
        fail ("node address \"" + text + "\" must read level/generator", line);
    return { std::atoi (text.substr (0, slash).c_str()), std::atoi (text.substr (slash + 1).c_str()) };
}

// A value 0..1 in the short key form: the value times 100000, whole.
std::string short_value (double v)
{
    return std::to_string ((long long) std::llround (v * 100000.0));
}

const SG_XML_Key& key_row (const char* longKey)
{
    for (int i = 0; i < SG_XML_KEY_COUNT; ++i)
        if (std::string (SG_XML_KEYS[i].longKey) == longKey)
            return SG_XML_KEYS[i];
    fail (std::string ("no shape generator key ") + longKey);
}

// Writes one shape generator field by its long key in the short form.
void put (Element& sg, const char* longKey, double v, int index = -1)
{
    const SG_XML_Key& k = key_row (longKey);
    const std::string name = index < 0 ? std::string (k.shortKey) : std::string (k.shortKey) + std::to_string (index);
    switch (k.kind)
    {
        case SG_XML_Kind::value:
        case SG_XML_Kind::panelParam: sg.set (name, short_value (v)); break;
        case SG_XML_Kind::integer:
        case SG_XML_Kind::flag: sg.set (name, std::to_string ((long long) std::llround (v))); break;
        case SG_XML_Kind::colour: sg.set (name, std::to_string ((unsigned long long) v)); break;
        case SG_XML_Kind::decimal:
        {
            std::ostringstream o;
            o << v;
            sg.set (name, o.str());
            break;
        }
        case SG_XML_Kind::text: fail (std::string ("text key ") + longKey + " written as a number");
    }
}

void put_text (Element& sg, const char* longKey, const std::string& text)
{
    if (text.size() > 127)
        fail (std::string (longKey) + " longer than 127 bytes: " + text);
    sg.set (key_row (longKey).shortKey, text);
}

// ------------------------------------------------------------------ ports and operations

const char* const kPortNames[18] = { "In",    "Up",   "Down", "Inertia", "MORPH", "Rate", "Sync",  "REC",  "Retrig",
                                     "Resync", "A",   "D",    "S",       "R",     "Trig", "Other", "Proc", "Mixer" };

int port_number (const std::string& name, int line)
{
    for (int p = 0; p < 18; ++p)
        if (name == kPortNames[p])
            return p;
    fail ("unknown port " + name, line);
}

// Operations of the "Proc" port that the template uses, by the names the editor shows.
int operation_number (const std::string& name, int line)
{
    static const std::map<std::string, int> ops = { { "Thru", 0 }, { "+", 1 },   { "-", 3 },       { "Mult", 5 },
                                                    { "Min", 8 },  { "Max", 9 }, { "CrossFade", 14 }, { "+/- 1", 37 } };
    const auto it = ops.find (name);
    if (it == ops.end())
        fail ("operation " + name + " is not one the template may use", line);
    return it->second;
}

// ------------------------------------------------------------------ shapes

// "x,y x,y ..." -> straight segments between consecutive points (equal x: a vertical jump).
void add_shape (Element& shapes, int index, const Element& shape)
{
    const std::vector<double> v = numbers (shape.text ("points"), shape.line);
    if (v.size() < 4 || v.size() % 2 != 0)
        fail ("a shape needs at least two x,y points", shape.line);
    const size_t n = v.size() / 2;
    if (v[0] != 0.0 || v[2 * (n - 1)] != 1.0)
        fail ("a shape must run from x 0 to x 1", shape.line);
    Element* sh = shapes.add ("SH" + std::to_string (index));
    sh->set ("nos", std::to_string (n - 1));
    sh->set ("ST", "0");
    sh->set ("SP", "1");
    sh->set ("LI", "0");
    for (size_t j = 0; j + 1 < n; ++j)
    {
        const double x1 = v[2 * j], y1 = v[2 * j + 1], x2 = v[2 * j + 2], y2 = v[2 * j + 3];
        if (x2 < x1 || y1 < 0 || y1 > 1 || y2 < 0 || y2 > 1)
            fail ("shape points must rise in x and stay within 0..1 in y", shape.line);
        if (std::fabs (x1 * 64 - std::round (x1 * 64)) > 1e-9 || std::fabs (x2 * 64 - std::round (x2 * 64)) > 1e-9)
            fail ("shape x positions must be multiples of 1/64", shape.line);
        Element* s = sh->add ("S" + std::to_string (j));
        s->set ("a", std::to_string ((long long) std::llround (x1 * 64)));
        s->set ("b", std::to_string ((long long) std::llround (y1 * 100000)));
        s->set ("e", std::to_string ((long long) std::llround (x2 * 64)));
        s->set ("f", std::to_string ((long long) std::llround (y2 * 100000)));
    }
}

void add_shapes (Element& sg, const Element& node)
{
    std::vector<const Element*> list;
    for (const auto& c : node.children)
        if (c->name == "SHAPE")
            list.push_back (c.get());
    if (list.empty())
        return;
    Element* shapes = sg.add ("all_shapes");
    shapes->set ("shape_size", std::to_string (list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        add_shape (*shapes, (int) i, *list[i]);
}

// ------------------------------------------------------------------ the document

struct Grid
{
    int columns = 12, rows = 4;
    double margin = 0.01;
    double left = 0.0; ///< the grid starts here (fraction of the width): the left part is the arc's screen
    /// Name and value placement of the elements (fractions as the panel reads them): knobs carry
    /// their name under the knob, switches and curves at their centre.
    double knob_name_y = 0.5, name_size = 0.25, curve_name_size = 0.25, value_size = 0.25;
    double knob_value_y = 0.5, value_y = 0.5;
};

struct Mapping
{
    int level, generator, slot, parameter;
};

struct Generated
{
    std::string xml;
    std::vector<Mapping> mapping;
};

void put_rect (Element& sg, const Grid& grid, const Element& node)
{
    const std::vector<double> cell = numbers (node.text ("cell"), node.line);
    if (cell.size() != 2 && cell.size() != 4)
        fail ("cell must read \"column row\" or \"column row columns rows\"", node.line);
    const double col = cell[0], row = cell[1];
    const double spanX = cell.size() == 4 ? cell[2] : 1.0, spanY = cell.size() == 4 ? cell[3] : 1.0;
    if (col < 0 || row < 0 || col + spanX > grid.columns || row + spanY > grid.rows)
        fail ("cell outside the panel grid", node.line);
    const double cw = (1.0 - grid.left) / grid.columns, ch = 1.0 / grid.rows;
    put (sg, "SG_MASTER_GUI_X", grid.left + col * cw + grid.margin);
    put (sg, "SG_MASTER_GUI_Y", row * ch + grid.margin);
    put (sg, "SG_MASTER_GUI_W", spanX * cw - 2 * grid.margin);
    put (sg, "SG_MASTER_GUI_H", spanY * ch - 2 * grid.margin);
}

// The colours of a "colours" list, slot by slot from 0. A curve given only its light and dark
// colour (0 and 1) also gets them in the slots the shape editor and its thumbnails draw with, in
// the roles the panel gives them on the tile (light line, dark fill): grid 8 dark, snapped grid 9
// and selection 12 light, fill 3 dark, line 4 light. Left at 0 these would take the automatic
// colour of the level's colour index, which is not the tile's.
void put_colours (Element& sg, const Element& source, bool curve = false)
{
    const std::string* c = source.find ("colours");
    if (c == nullptr)
        return;
    std::istringstream in (*c);
    std::string word;
    std::vector<double> colours;
    while (in >> word)
    {
        if (colours.size() >= 13)
            fail ("at most 13 colours", source.line);
        colours.push_back ((double) std::stoull (word, nullptr, 16));
    }
    for (size_t i = 0; i < colours.size(); ++i)
        put (sg, "SG_COLOR_", colours[i], (int) i);
    if (curve && colours.size() == 2)
    {
        const double light = colours[0], dark = colours[1];
        const std::pair<int, double> editor[] = { { 3, dark }, { 4, light }, { 8, dark }, { 9, light }, { 12, light } };
        for (const auto& [slot, colour] : editor)
            put (sg, "SG_COLOR_", colour, slot);
    }
}

// One master structure node.
void write_master (Element& structure, int index, int level, const Element& node, const Grid& grid,
                   const std::string& levelColours)
{
    Element* sg = structure.add ("SG" + std::to_string (index));
    const int g = integer (node, "generator", -1);
    if (g < 0 || g > 15)
        fail ("generator index 0..15 expected", node.line);
    put (*sg, "ID_RK", 0);
    put (*sg, "ID_LV", level);
    put (*sg, "ID_FX", 0);
    put (*sg, "ID_SG", g);
    put_text (*sg, "SG_NAME", node.text ("name"));
    if (node.has ("label"))
        put_text (*sg, "SG_FINAL_LABEL", node.text ("label"));
    if (node.has ("host"))
        put (*sg, "SG_VPG[KALB_VPG_VST]", integer (node, "host", -1));
    if (node.has ("preset"))
        put (*sg, "SG_VPG[KALB_VPG_PRESET]", integer (node, "preset", -1));
    if (node.has ("lock"))
    {
        const int group = integer (node, "lock", -1);
        if (group < 0 || group > 6)
            fail ("lock group 0..6 expected", node.line);
        if (! node.has ("preset"))
            fail ("a lock group only acts on a node that presets store", node.line);
        put (*sg, "SG_VPG[KALB_VPG_LOCK]", group);
    }
    if (node.has ("parent"))
    {
        const auto parent = node_address (node.text ("parent"), node.line);
        put (*sg, "CONNECTED_TO_PARENT_SG", parent.second);
        put (*sg, "CONNECTED_TO_PARENT_LV", parent.first);
    }
    put (*sg, "SG_IS_CONNECTED_TO_MASTER", 1);
    // The structure view: one box per generator index across the level's row.
    put (*sg, "SG_GUI_X", 0.05 + 0.3 * g);
    put (*sg, "SG_GUI_W", 0.25);
    put_rect (*sg, grid, node);
    // The name and value boxes; a node may size its own name ("name_size").
    const int shows = integer (node, "shows_as", 0);
    const bool knob = shows == 0 || shows == 1 || shows == 6;
    put (*sg, "SG_MASTER_FINAL_LABEL_Y", knob ? grid.knob_name_y : 0.5);
    put (*sg, "SG_MASTER_FINAL_LABEL_HSIZE", number (node, "name_size", shows == 4 || shows == 5 ? grid.curve_name_size : grid.name_size));
    put (*sg, "SG_MASTER_FINAL_UNIT_Y", knob ? grid.knob_value_y : grid.value_y);
    put (*sg, "SG_MASTER_FINAL_UNIT_HSIZE", grid.value_size);
    const int mode = node.text ("mode", "FLW") == "LFO" ? 1 : 0;
    put (*sg, "SG_MODE", mode);
    const double value = number (node, "value", 0.0);
    put (*sg, "SG_GUI_POS_CURRENT_IN", value);
    put (*sg, "SG_GUI_POS_CURRENT_OUT", value);
    put (*sg, "SG_GUI_POS_FOLLOW_OUT", value);
    put (*sg, "SG_GUI_POS_DEFAULT", number (node, "default", value));
    if (node.has ("sync"))
        put (*sg, "SG_SYNC", integer (node, "sync", 0));
    // A generator that writes trigger codes (its grid ticks, segment starts and grid cells) into the
    // chain's trigger words, which units such as the Flux capture on.
    if (node.has ("generates_triggers"))
    {
        const int on = integer (node, "generates_triggers", 0);
        if (on != 0 && on != 1)
            fail ("generates_triggers is 0 or 1", node.line);
        if (on == 1 && node.text ("mode", "FLW") != "LFO")
            fail ("only a generator in LFO mode runs through its shape and can write trigger codes", node.line);
        put (*sg, "SG_GENERATES_KALB_TRIGS", on);
    }
    put (*sg, "SG_GUI_SHOWS_AS", integer (node, "shows_as", 0));
    if (node.has ("shows_as_forced"))
        put (*sg, "SG_GUI_SHOWS_AS_FORCED", integer (node, "shows_as_forced", -1));
    put (*sg, "SG_UNIT", integer (node, "code", 0));
    const bool curve = shows == 5;
    if (node.has ("colours"))
        put_colours (*sg, node, curve);
    else if (! levelColours.empty())
    {
        Element c;
        c.set ("colours", levelColours);
        put_colours (*sg, c, curve);
    }
    // A stepped knob: FFX_PARAM 48 = steps / 100 snaps edits and wheel turns to that many positions
    // and draws the ring as a marker; any value strictly between 0 and 1 opens the value list of a
    // choice knob on a right click.
    if (node.has ("steps"))
    {
        const double steps = number (node, "steps", 0.0);
        if (! (steps > 0.0 && steps < 1.0))
            fail ("steps lies strictly between 0 and 1", node.line);
        if (! knob)
            fail ("only knobs take steps", node.line);
        put (*sg, "FFX_PARAM", steps, 48);
    }

    // Ports: "Port=generator" wires a node of the same level; "Port=value" sets the port's knob.
    double proc = -1.0;
    if (node.has ("operation"))
        proc = operation_number (node.text ("operation"), node.line) / 47.0;
    std::istringstream in (node.text ("ports"));
    std::string item;
    std::set<int> used;
    while (in >> item)
    {
        const size_t eq = item.find ('=');
        if (eq == std::string::npos)
            fail ("port entry " + item + " must read Port=generator or Port=#value", node.line);
        const int p = port_number (item.substr (0, eq), node.line);
        if (! used.insert (p).second)
            fail ("port " + item.substr (0, eq) + " given twice", node.line);
        const std::string v = item.substr (eq + 1);
        if (! v.empty() && v[0] == '#')
        {
            const double knob = std::strtod (v.c_str() + 1, nullptr);
            put (*sg, "SGC_GUI_CURRENT_IN", knob, p);
            put (*sg, "SGC_GUI_CURRENT_OUT", knob, p);
            put (*sg, "SGC_GUI_FOLLOW_OUT", knob, p);
        }
        else
            put (*sg, "SGC_P", std::atoi (v.c_str()), p);
    }
    if (proc >= 0.0)
    {
        put (*sg, "SGC_GUI_CURRENT_IN", proc, 16);
        put (*sg, "SGC_GUI_CURRENT_OUT", proc, 16);
        put (*sg, "SGC_GUI_FOLLOW_OUT", proc, 16);
    }
    add_shapes (*sg, node);
}

// One slot parameter element: the slot's own definition of the parameter, the template's value
// and, when the mapping names it, the parent link to its master.
void write_slot_parameter (Element& fx, int slot, int type, const std::string& unitName, int k, const double* value,
                           const Mapping* link)
{
    const FX_TYPE_PARAMS* table = FX_get_type_params (type);
    const FX_PARAM_ROW& row = table->rows[k];
    Element* sg = fx.add ("SG" + std::to_string (k));
    put (*sg, "ID_RK", 0);
    put (*sg, "ID_LV", -1);
    put (*sg, "ID_FX", slot);
    put (*sg, "ID_SG", k);
    put_text (*sg, "SG_NAME", std::string (row.name) + ":" + unitName);
    if (link != nullptr)
    {
        put (*sg, "CONNECTED_TO_PARENT_SG", link->generator);
        put (*sg, "CONNECTED_TO_PARENT_LV", link->level);
    }
    const FX_RECT r = FX_control_rect (*table, type, k);
    put (*sg, "SG_GUI_X", r.x);
    put (*sg, "SG_GUI_Y", r.y);
    put (*sg, "SG_GUI_W", r.w);
    put (*sg, "SG_GUI_H", r.h);
    put (*sg, "SG_MODE", row.mode);
    const double v = value != nullptr ? *value : row.def;
    put (*sg, "SG_GUI_POS_CURRENT_IN", v);
    put (*sg, "SG_GUI_POS_CURRENT_OUT", v);
    put (*sg, "SG_GUI_POS_FOLLOW_OUT", v);
    put (*sg, "SG_GUI_POS_DEFAULT", v);
    put (*sg, "SG_GUI_SHOWS_AS", row.shows_as);
    put (*sg, "SG_GUI_SHOWS_IS", row.shows_as);
    put (*sg, "SG_UNIT", row.label);
}

const Element* child (const Element& e, const std::string& name)
{
    for (const auto& c : e.children)
        if (c->name == name)
            return c.get();
    return nullptr;
}

Generated generate (const Element& src)
{
    if (src.name != "STRUCTURE_TEMPLATE")
        fail ("the source's root element must be STRUCTURE_TEMPLATE");
    Generated out;

    Element klfx;
    klfx.name = "KLFX";
    Element* all = klfx.add ("ALL_FX");

    // Panel settings.
    const Element* panel = child (src, "PANEL");
    if (panel == nullptr)
        fail ("PANEL missing");
    Grid grid;
    grid.columns = integer (*panel, "grid_columns", 12);
    grid.rows = integer (*panel, "grid_rows", 4);
    grid.margin = number (*panel, "cell_margin", 0.01);
    grid.left = number (*panel, "left_margin", 0.0);
    if (grid.left < 0.0 || grid.left >= 1.0)
        fail ("left_margin must lie in 0..1");
    grid.knob_name_y = number (*panel, "knob_name_y", 0.5);
    grid.knob_value_y = number (*panel, "knob_value_y", 0.5);
    grid.name_size = number (*panel, "name_size", 0.25);
    grid.curve_name_size = number (*panel, "curve_name_size", grid.name_size);
    grid.value_y = number (*panel, "value_y", 0.5);
    grid.value_size = number (*panel, "value_size", 0.25);
    Element* pgui = all->add ("PGUI");
    pgui->set ("SHO", "1");
    pgui->set ("A", short_value (number (*panel, "proportion", 6.5)));
    pgui->set ("B", std::to_string (integer (*panel, "proportion_lock", 0)));
    pgui->set ("C", std::to_string (integer (*panel, "opengl", 0)));
    pgui->set ("D", std::to_string (integer (*panel, "edited_element", 0)));
    pgui->set ("F", "2");
    pgui->set ("G", short_value (number (*panel, "screen_division", 0.75)));
    pgui->set ("Gf", short_value (number (*panel, "screen_division_follow", 0.75)));
    pgui->set ("H", panel->text ("device_name"));

    // The mapping table, checked before it is applied.
    std::map<std::pair<int, int>, Mapping> bySlotParameter;
    if (const Element* mapping = child (src, "MAPPING"))
        for (const auto& m : mapping->children)
        {
            if (m->name != "MAP")
                fail ("MAPPING holds only MAP rows", m->line);
            const auto master = node_address (m->text ("master"), m->line);
            Mapping row { master.first, master.second, integer (*m, "slot", -1), integer (*m, "param", -1) };
            if (! bySlotParameter.emplace (std::make_pair (row.slot, row.parameter), row).second)
                fail ("slot " + std::to_string (row.slot) + " parameter " + std::to_string (row.parameter)
                          + " follows two masters",
                      m->line);
            out.mapping.push_back (row);
        }

    // Slots.
    const Element* slots = child (src, "SLOTS");
    if (slots == nullptr)
        fail ("SLOTS missing");
    Element* fxchain = all->add ("FXC")->add ("FXCHAIN");
    int slotCount = 0;
    std::map<int, int> typeOfSlot;
    for (const auto& s : slots->children)
    {
        if (s->name != "SLOT")
            fail ("SLOTS holds only SLOT elements", s->line);
        const int i = slotCount++;
        const int type = integer (*s, "type", -1);
        const FX_TYPE_PARAMS* table = FX_get_type_params (type);
        if (table == nullptr)
            fail ("unit type without a parameter table", s->line);
        typeOfSlot[i] = type;
        Element* fx = fxchain->add ("FX" + std::to_string (i));
        fx->set ("A", "0");
        fx->set ("B", "-1");
        fx->set ("C", std::to_string (i));
        fx->set ("D", std::to_string (type));
        std::map<int, double> values;
        for (const auto& v : s->children)
        {
            if (v->name != "VALUE")
                fail ("SLOT holds only VALUE elements", v->line);
            const int k = integer (*v, "param", -1);
            if (k < 0 || k >= table->count)
                fail ("parameter index outside the unit type", v->line);
            values[k] = number (*v, "value", 0.0);
        }
        for (int k = 0; k < table->count; ++k)
        {
            const auto link = bySlotParameter.find ({ i, k });
            const auto value = values.find (k);
            if (link == bySlotParameter.end() && value == values.end())
                continue; // the slot's own definition stands
            write_slot_parameter (*fx, i, type, s->text ("unit_name"), k,
                                  value != values.end() ? &value->second : nullptr,
                                  link != bySlotParameter.end() ? &link->second : nullptr);
        }
    }
    fxchain->set ("A", std::to_string (slotCount));
    for (const auto& m : out.mapping)
    {
        const auto t = typeOfSlot.find (m.slot);
        if (t == typeOfSlot.end() || m.parameter < 0 || m.parameter >= FX_get_type_params (t->second)->count)
            fail ("mapping names slot " + std::to_string (m.slot) + " parameter " + std::to_string (m.parameter)
                  + ", which the chain does not have");
    }

    // Master structure and level settings.
    Element* structure = all->add ("SGC")->add ("SGCHAIN")->add ("Structure");
    int masters = 0;
    std::set<int> hostIndices, presetIndices;
    std::set<std::pair<int, int>> addresses;
    int expectedLevel = 0;
    for (const auto& l : src.children)
    {
        if (l->name != "LEVEL")
            continue;
        const int level = integer (*l, "number", -1);
        if (level != expectedLevel++)
            fail ("levels must be numbered 0, 1, 2, ... in order", l->line);
        const std::string j = std::to_string (level);
        pgui->set ("EP" + j, short_value (number (*l, "size", 13.0)));
        pgui->set ("EC" + j, std::to_string (integer (*l, "colour", 21)));
        pgui->set ("ES" + j, "1");
        pgui->set ("EN" + j, l->text ("name"));
        for (const auto& n : l->children)
        {
            if (n->name != "NODE")
                fail ("LEVEL holds only NODE elements", n->line);
            if (n->has ("host") && ! hostIndices.insert (integer (*n, "host", -1)).second)
                fail ("host index " + n->text ("host") + " given twice", n->line);
            if (n->has ("preset") && ! presetIndices.insert (integer (*n, "preset", -1)).second)
                fail ("preset index " + n->text ("preset") + " given twice", n->line);
            if (! addresses.insert ({ level, integer (*n, "generator", -1) }).second)
                fail ("generator index given twice on one level", n->line);
            write_master (*structure, masters++, level, *n, grid, l->text ("colours"));
        }
    }
    structure->set ("As", std::to_string (masters));
    for (const auto& m : out.mapping)
        if (addresses.count ({ m.level, m.generator }) == 0)
            fail ("mapping names master " + std::to_string (m.level) + "/" + std::to_string (m.generator)
                  + ", which the structure does not have");

    // The nine fixed visual shape generators.
    static const char* const fixedNames[] = { "SG_BACK",       "SG_FRONT",      "SG_PLAQUE",     "SG_PLAQUE2",
                                              "SG_SUPERFORM1", "SG_SUPERFORM2", "SG_SUPERFORM3", "SG_SUPERFORM4",
                                              "SG_SUPERFORM5" };
    for (const char* name : fixedNames)
    {
        const Element* f = nullptr;
        for (const auto& c : src.children)
            if (c->name == "FIXED" && c->text ("element") == name)
                f = c.get();
        if (f == nullptr)
            fail (std::string ("FIXED element ") + name + " missing");
        Element* sg = all->add (name);
        put_text (*sg, "SG_NAME", f->text ("name"));
        put_text (*sg, "SG_FINAL_LABEL", f->text ("name"));
        put (*sg, "SG_GUI_SHOWS_AS", integer (*f, "shows_as", 0));
        put_rect (*sg, grid, *f);
        put_colours (*sg, *f);
    }

    out.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    write_element (klfx, out.xml);
    return out;
}

// ------------------------------------------------------------------ binary form and Base64
std::string cpp_source (const Generated& g)
{
    const std::string text = base64 (binary_form (g.xml));
    constexpr size_t pieceLength = 512;
    std::ostringstream o;
    o << "// Generated at build time from src/resources/template/StructureTemplate.xml; do not edit.\n"
      << "#include \"resources/template/StructureTemplate.h\"\n\n"
      << "const char* const HEXFILETOLOAD_HASH[] = {\n";
    size_t pieces = 0;
    for (size_t p = 0; p < text.size(); p += pieceLength, ++pieces)
        o << "    \"" << text.substr (p, pieceLength) << "\",\n";
    o << "};\n\nconst int HEXFILETOLOAD_HASH_COUNT = " << pieces << ";\n\n"
      << "const TEMPLATE_MAPPING_ROW TEMPLATE_MAPPING[] = {\n";
    for (const auto& m : g.mapping)
        o << "    { " << m.level << ", " << m.generator << ", " << m.slot << ", " << m.parameter << " },\n";
    o << "};\n\nconst int TEMPLATE_MAPPING_COUNT = " << g.mapping.size() << ";\n";
    return o.str();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <template source.xml> <output.cpp>\n", argv[0]);
        return 2;
    }
    try
    {
        std::ifstream in (argv[1], std::ios::binary);
        if (! in)
            fail (std::string ("cannot read ") + argv[1]);
        std::stringstream text;
        text << in.rdbuf();
        Parser parser (text.str());
        const Generated g = generate (*parser.parse_document());
        const std::string source = cpp_source (g);
        std::ofstream out (argv[2], std::ios::binary | std::ios::trunc);
        out << source;
        if (! out)
            fail (std::string ("cannot write ") + argv[2]);
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
