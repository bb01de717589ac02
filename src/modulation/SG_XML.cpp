// Reading and writing shape generator elements, shapes and shape files.
#include "modulation/SG.h"
#include "modulation/SG_XML_Keys.h"
#include "modulation/ShapeImport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>

namespace
{
juce::String key (const char* k)
{
    return juce::translate (k);
}

juce::String indexed_key (const char* k, int i)
{
    // Only the bare name is translated and the number is appended afterwards, so "S" and 3 give
    // "S3" when "S" has no translation.
    return juce::translate (k) + juce::String (i);
}

// Panel parameters 52 and 53 default by the shows-as value 0..6 (other values: 0).
float panel_param_default (int index, int showsAs)
{
    static const float p52[] = { 1, 1, 0, 0, 0, 0, 1 };
    static const float p53[] = { 0.341f, 0.341f, 0, 0, 0, 0, 0.341f };
    if (showsAs < 0 || showsAs > 6)
        return 0.0f;
    if (index == 52)
        return p52[showsAs];
    if (index == 53)
        return p53[showsAs];
    return 0.0f;
}

// Keeps at most 127 bytes of the UTF-8 text, cut at a character boundary, NUL-terminated.
void copy_text (char* field, const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    size_t n = std::strlen (utf8);
    if (n > static_cast<size_t> (SG_TEXT_SIZE - 1))
    {
        n = static_cast<size_t> (SG_TEXT_SIZE - 1);
        // If a three-byte character starts at byte 126, utf8[127] is a continuation byte, so n
        // drops to 126, where the lead byte stops the loop and the whole character is left out.
        while (n > 0 && (static_cast<unsigned char> (utf8[n]) & 0xC0) == 0x80)
            --n; // utf8[n] continues a character: cut before that character
    }
    std::memcpy (field, utf8, n);
    field[n] = '\0';
}

// A colour is a decimal cut to a whole number whose low 32 bits are kept (ARGB above 2^31 too).
int32_t colour_bits (double v)
{
    if (! std::isfinite (v))
        return 0;
    // Reduced to the 32-bit range first, because casting a double outside it to uint32_t is
    // undefined. 4278190080 and -16777216 both end as the bits FF000000.
    double w = std::fmod (std::trunc (v), 4294967296.0);
    if (w < 0)
        w += 4294967296.0;
    return static_cast<int32_t> (static_cast<uint32_t> (w));
}

// Typed access to the attributes of one element, with a fallback for absent ones. A null element
// makes every read return its fallback, which load_XML_this relies on to reset fields. shortKeys
// affects only how value() decodes numbers; choosing the attribute name is left to the caller.
struct Reader
{
    juce::XmlElement* element;
    bool shortKeys;

    bool has (const juce::String& k) const { return element != nullptr && element->hasAttribute (k); }

    int integer (const juce::String& k, int fallback) const
    {
        return has (k) ? shape_import::read_atoi (element->getStringAttribute (k)) : fallback;
    }

    float value (const juce::String& k, float fallback) const
    {
        if (! has (k))
            return fallback;
        const juce::String text = element->getStringAttribute (k);
        double v;
        if (shortKeys)
        {
            // With short keys a fraction is stored as a whole number of hundred-thousandths: 34100
            // means 0.341.
            const int n = shape_import::read_atoi (text);
            if (n == -1)
                return fallback; // -1 counts as absent
            v = static_cast<double> (n) / 100000.0;
        }
        else
            v = shape_import::read_double (text);
        return shape_import::finite_float_or (v, fallback);
    }

    // Unlike value(), this never applies the hundred-thousandths scale, even with short keys.
    double decimal (const juce::String& k, double fallback) const
    {
        if (! has (k))
            return fallback;
        const double v = shape_import::read_double (element->getStringAttribute (k));
        return std::isfinite (v) ? v : fallback;
    }

    bool flag (const juce::String& k, bool fallback) const
    {
        return element != nullptr ? element->getBoolAttribute (k, fallback) : fallback;
    }
};

// The offset counts bytes from the start of SG_DATA, while index counts elements of T. Nothing
// checks the cast, so the kind in a key table row must match the real type of the field at its
// offset.
template <typename T>
T* field_at (SG_DATA* d, size_t offset, int index)
{
    return reinterpret_cast<T*> (reinterpret_cast<char*> (d) + offset) + index;
}
} // namespace

// Walks the key table and writes every field it lists, so an absent attribute resets its field
// instead of keeping the old value. Table order matters, since some rows use fields that must
// already have been loaded.
void SG::load_XML_this (juce::XmlElement* element, bool shortKeys)
{
    const Reader r { element, shortKeys };
    SG_DATA* d = data;
    for (int row = 0; row < SG_XML_KEY_COUNT; ++row)
    {
        const SG_XML_Key& k = SG_XML_KEYS[row];
        const char* name = shortKeys ? k.shortKey : k.longKey;
        for (int i = 0; i < k.count; ++i)
        {
            // Single fields use the bare name; arrays use the name followed by 0 to count - 1.
            const juce::String attr = k.count == 1 ? key (name) : indexed_key (name, i);
            switch (k.kind)
            {
                case SG_XML_Kind::integer:
                    *field_at<int32_t> (d, k.offset, i) = r.integer (attr, static_cast<int> (k.fallback));
                    break;
                case SG_XML_Kind::value:
                    *field_at<float> (d, k.offset, i) = r.value (attr, static_cast<float> (k.fallback));
                    break;
                // The default depends on SG_GUI_SHOWS_AS as it stands at this moment, so that
                // field's row must come earlier in the table for the loaded value to count.
                case SG_XML_Kind::panelParam:
                    *field_at<float> (d, k.offset, i) = r.value (attr, panel_param_default (i, d->SG_GUI_SHOWS_AS));
                    break;
                case SG_XML_Kind::flag:
                    *field_at<bool> (d, k.offset, i) = r.flag (attr, k.fallback != 0.0);
                    break;
                case SG_XML_Kind::text:
                    copy_text (field_at<char> (d, k.offset, 0), r.has (attr) ? element->getStringAttribute (attr) : juce::String());
                    break;
                case SG_XML_Kind::decimal:
                    *field_at<double> (d, k.offset, i) = r.decimal (attr, k.fallback);
                    break;
                // Read as a double, which holds every 32-bit value exactly, including those too
                // large for a signed int. An absent colour is 0, whatever the row's fallback.
                case SG_XML_Kind::colour:
                    *field_at<int32_t> (d, k.offset, i) = r.has (attr) ? colour_bits (r.decimal (attr, 0.0)) : 0;
                    break;
            }
        }
        // The test below compares the follow targets with the node's own IDs once this row is
        // stored, so the rows of those four fields must come before it.
        if (k.offset == offsetof (SG_DATA, SG_COLOR_DEFAULT))
        {
            // A node does not follow itself.
            if (d->CONNECTED_TO_CHILD_GUI_FOLLOW_LV == d->ID_LV && d->CONNECTED_TO_CHILD_GUI_FOLLOW_SG == d->ID_SG)
                d->CONNECTED_TO_CHILD_GUI_FOLLOW_LV = d->CONNECTED_TO_CHILD_GUI_FOLLOW_SG = -1;
        }
        else if (k.offset == offsetof (SG_DATA, SG_IS_MASTER))
            invalidate_fast_process();
    }
    // Repeated after the loop because rows following SG_IS_MASTER have changed the data since the
    // call made there.
    invalidate_fast_process();

    // A null element resets the fields above but leaves the shapes as they are.
    if (element == nullptr)
        return;
    // Shapes come after the fields because load_XML_ALL_LFO_SHAPE reads SG_IS_CONNECTED_TO_MASTER
    // and SG_GUI_SHOWS_AS. Without an "all_shapes" child it receives null and keeps the present
    // list.
    load_XML_ALL_LFO_SHAPE (element->getChildByName (key ("all_shapes")));
    Update_Morph();
}

void SG::load_XML_ALL_LFO_SHAPE (juce::XmlElement* shapes)
{
    if (shapes == nullptr)
        return;
    // From here on the old shapes are gone, so a count of zero or less leaves the node with an
    // empty list.
    clear_SG_LFO_SHAPE();
    // A node connected to a master gets one default ramp and the stored shapes are ignored, unless
    // it shows as 5.
    if (data->SG_IS_CONNECTED_TO_MASTER && data->SG_GUI_SHOWS_AS != 5)
    {
        SG_LFO_SHAPE.push_back (KALB_SHAPE_Store::make_default_ramp());
        return;
    }
    int count = -1;
    if (shapes->hasAttribute (key ("shape_size")))
        count = shape_import::read_atoi (shapes->getStringAttribute (key ("shape_size")));
    // -1 stands for "not given", so a stored shape_size of -1 also falls through to "HS".
    if (count == -1)
        count = shapes->hasAttribute (key ("HS")) ? shape_import::read_atoi (shapes->getStringAttribute (key ("HS"))) : 0;
    if (count <= 0)
        return;

    // A missing child ends the list, so no index beyond the number of children can be read.
    const size_t limit = std::min (static_cast<size_t> (count), static_cast<size_t> (shapes->getNumChildElements()));
    // The limit bounds this index by what the element really holds: a shape_size of 1000000 with 3
    // children gives 3.
    std::vector<juce::XmlElement*> byIndex;
    shape_import::index_children (shapes, key ("SH"), limit, byIndex);
    for (size_t i = 0; i < limit && SG_LFO_SHAPE.size() < static_cast<size_t> (kMaxShapes); ++i)
    {
        if (byIndex[i] == nullptr)
            break;
        // A shape that fails to load is skipped, and later ones move down: if SH1 is broken, SH2
        // lands at index 1. Only a missing child ends the loop early, and the cap counts loaded
        // shapes, not children.
        if (auto* s = load_XML_LFO_SHAPE (byIndex[i]))
            SG_LFO_SHAPE.push_back (s);
    }
}

// Builds one shape from its element, both for node lists and for single shape files. The caller
// owns the result; null means there was no element or a segment was missing.
KALB_SHAPE_Store* SG::load_XML_LFO_SHAPE (juce::XmlElement* shape)
{
    if (shape == nullptr)
        return nullptr;
    const Reader r { shape, false };
    const int nos = r.integer (key ("nos"), 1);
    auto* result = new KALB_SHAPE_Store();
    result->start = shape_import::checked_start (r.has (key ("ST")) ? shape_import::read_double (shape->getStringAttribute (key ("ST"))) : 0.0);
    result->speed = shape_import::checked_speed (r.has (key ("SP")) ? shape_import::read_double (shape->getStringAttribute (key ("SP"))) : 1.0);
    result->linked = r.flag (key ("LI"), false);

    // A count above kMaxSegments is cut to it, and the segments beyond are ignored. A count of
    // zero or less gives 0, which leads to the default line below.
    const size_t limit = nos > 0 ? std::min (static_cast<size_t> (nos), static_cast<size_t> (kMaxSegments)) : 0;
    std::vector<juce::XmlElement*> byIndex;
    shape_import::index_children (shape, key ("S"), limit, byIndex);
    result->segments.reserve (limit);
    for (size_t j = 0; j < limit; ++j)
    {
        const juce::XmlElement* s = byIndex[j];
        if (s == nullptr)
        {
            delete result; // a missing segment drops the whole shape
            return nullptr;
        }
        auto num = [s] (const char* k, double fallback) {
            const juce::String a = key (k);
            return s->hasAttribute (a) ? shape_import::read_double (s->getStringAttribute (a)) : fallback;
        };
        // Undoes the units of fill_XML_LFO_SHAPE: x comes in 64ths and the rest in
        // hundred-thousandths, so a = 32 gives x 0.5 and b = 25000 gives y 0.25. With all six
        // attributes absent the segment is the straight line from (0, 0) to (1, 1).
        result->segments.push_back (shape_import::checked_segment (num ("a", 0.0) / 64.0, num ("b", 0.0) * 0.00001,
                                                                   num ("c", 50000.0) * 0.00001, num ("d", 50000.0) * 0.00001,
                                                                   num ("e", 64.0) / 64.0, num ("f", 100000.0) * 0.00001));
    }
    if (result->segments.empty())
        result->push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f));
    return result;
}

// Adds the shape as a child of parent, or adds nothing for a bad index or a shape without
// segments. Save_Shape_to_Path detects that case by the missing child.
void SG::fill_XML_LFO_SHAPE (juce::XmlElement* parent, int index, const juce::String& name)
{
    if (parent == nullptr || index < 0 || static_cast<size_t> (index) >= SG_LFO_SHAPE.size())
        return;
    const KALB_SHAPE_Store* shape = SG_LFO_SHAPE[static_cast<size_t> (index)];
    if (shape->segments.empty())
        return;
    auto* e = new juce::XmlElement (name);
    e->setAttribute (key ("nos"), static_cast<int> (shape->segments.size()));
    e->setAttribute (key ("ST"), static_cast<double> (shape->start));
    e->setAttribute (key ("SP"), static_cast<double> (shape->speed));
    e->setAttribute (key ("LI"), shape->linked ? 1 : 0);
    int j = 0;
    for (const auto* s : shape->segments)
    {
        // Numbered S0, S1 and so on without gaps, because the loader drops the whole shape when
        // one number is missing.
        auto* g = e->createNewChildElement (indexed_key ("S", j++));
        // x in 64ths (not rounded), y and bends in hundred-thousandths rounded down.
        g->setAttribute (key ("a"), static_cast<double> (s->x1 * 64.0f));
        // A y of 0.123456 is written as 12345 and reads back as 0.12345.
        g->setAttribute (key ("b"), static_cast<double> (std::floor (s->y1 * 100000.0f)));
        // A bend of exactly 0.5 is left out, as the loader's default of 50000 restores it.
        if (s->xc != 0.5f)
            g->setAttribute (key ("c"), static_cast<double> (std::floor (s->xc * 100000.0f)));
        if (s->yc != 0.5f)
            g->setAttribute (key ("d"), static_cast<double> (std::floor (s->yc * 100000.0f)));
        g->setAttribute (key ("e"), static_cast<double> (s->x2 * 64.0f));
        g->setAttribute (key ("f"), static_cast<double> (std::floor (s->y2 * 100000.0f)));
    }
    // The parent takes ownership of the element here, and no return lies between its creation and
    // this call.
    parent->addChildElement (e);
}

void SG::load_XML_this_PRESET (juce::XmlElement* element, bool shortKeys, bool)
{
    if (element == nullptr)
        return;
    const Reader r { element, shortKeys };
    auto pick = [shortKeys] (const char* longKey, const char* shortKey) { return key (shortKeys ? shortKey : longKey); };
    SG_DATA* d = data;
    // Stored in all three position fields before the shapes are loaded, so the Update_Morph call
    // made there runs with the preset's position in place.
    const float in = r.value (pick ("SG_GUI_POS_CURRENT_IN", "PA"), 0.0f);
    d->SG_GUI_POS_CURRENT_IN = d->SG_GUI_POS_CURRENT_OUT = d->SG_GUI_POS_FOLLOW_OUT = in;

    load_XML_PRESET_SHAPES (element, shortKeys);

    // The mode is the node's own, not read from the preset. In other modes the three META fields
    // keep their values.
    if (d->SG_MODE == 6)
    {
        d->METAFLOAT = r.value (pick ("METAFLOAT0", "PW0"), 0.0f);
        d->METAINT = r.integer (pick ("METAINT0", "PX0"), -1);
        d->METABOOL = r.flag (pick ("METABOOL0", "PY0"), false);
    }
}

void SG::load_XML_PRESET_SHAPES (juce::XmlElement* element, bool shortKeys)
{
    if (element == nullptr)
        return;
    const Reader r { element, shortKeys };
    auto pick = [shortKeys] (const char* longKey, const char* shortKey) { return key (shortKeys ? shortKey : longKey); };
    SG_DATA* d = data;
    // An absent flag counts as true. When it is false the grid settings and shapes stay untouched
    // and only the morph is updated.
    if (r.flag (pick ("has_shape", "HS"), true))
    {
        d->SG_GRID_XY_LINK = r.integer (pick ("SG_GRID_XY_LINK", "PI"), 1);
        d->SG_GRID_X = r.integer (pick ("SG_GRID_X", "PJ"), 16);
        d->SG_GRID_Y = r.integer (pick ("SG_GRID_Y", "PK"), 16);
        d->SG_GRID_SNAP = r.integer (pick ("SG_GRID_SNAP", "PL"), 0);
        d->SG_PENCIL_MODE = r.integer (pick ("SG_PENCIL_MODE", "PM"), 0);
        d->SG_SHAPE_MORPH_MODE = r.integer (pick ("SG_SHAPE_MORPH_MODE", "PU"), 1);
        // The child has the same name with long and short keys, so pick is not used.
        if (auto* shapes = element->getChildByName (key ("all_shapes")))
        {
            load_XML_ALL_LFO_SHAPE (shapes);
            Update_Morph();
        }
    }
    else
        Update_Morph();
}
