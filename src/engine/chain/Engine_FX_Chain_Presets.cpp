#include "engine/chain/Engine_FX_Chain.h"

#include "engine/chain/PresetLocks.h"
#include "engine/chain/PresetText.h"
#include "modulation/SG.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>

namespace
{
// The caller's path buffer: 511 bytes of UTF-8 and the terminating zero.
constexpr size_t kPathBufferBytes = 512;

/// A value 0..1 as the short keys store it: floor(value x 100000 + 0.5).
int coded_value (float value)
{
    const double v = std::isfinite (value) ? juce::jlimit (0.0, 1.0, (double) value) : 0.0;
    return (int) std::floor (v * 100000.0 + 0.5);
}

bool same_ids (const SG_DATA* a, const SG_DATA* b)
{
    return a->ID_RK == b->ID_RK && a->ID_LV == b->ID_LV && a->ID_FX == b->ID_FX && a->ID_SG == b->ID_SG;
}

bool is_usable_entry (const SG* entry)
{
    return entry != nullptr && entry->data != nullptr && ! entry->data->excluded;
}

/// "PI" .. "PU": the grid and editor settings written with a node's shapes.
void fill_grid_settings (juce::XmlElement& element, const SG_DATA* d)
{
    element.setAttribute ("PI", d->SG_GRID_XY_LINK);
    element.setAttribute ("PJ", d->SG_GRID_X);
    element.setAttribute ("PK", d->SG_GRID_Y);
    element.setAttribute ("PL", d->SG_GRID_SNAP);
    element.setAttribute ("PM", d->SG_PENCIL_MODE);
    element.setAttribute ("PU", d->SG_SHAPE_MORPH_MODE);
}

void fill_shapes (juce::XmlElement& element, SG* tree)
{
    auto* shapes = element.createNewChildElement ("all_shapes");
    const int count = (int) tree->SG_LFO_SHAPE.size();
    shapes->setAttribute ("HS", count);
    for (int i = 0; i < count; ++i)
        tree->fill_XML_LFO_SHAPE (shapes, i, "SH" + juce::String (i));
}

/// The element of one preset-covered generator: values from the tree node, "HS" from the entry.
void fill_preset_element (juce::XmlElement& element, SG* tree, const SG* entry)
{
    const SG_DATA* d = tree->data;
    const bool hasShape = entry->data->SG_MODE == 0 || entry->data->SG_MODE == 1;
    if (d->SG_MODE == 0 && d->SG_GUI_POS_CURRENT_IN != 0.0f)
        element.setAttribute ("PA", coded_value (d->SG_GUI_POS_CURRENT_IN));
    element.setAttribute ("HS", hasShape ? 1 : 0);
    if (hasShape)
        fill_grid_settings (element, d);
    if (d->SG_MIDIMAP_CH > 0)
    {
        element.setAttribute ("MCH", d->SG_MIDIMAP_CH);
        element.setAttribute ("MCC", d->SG_MIDIMAP_CC);
    }
    if (d->SG_MODE == 6)
    {
        if (d->METAFLOAT != 0.0f)
            element.setAttribute ("PW0", coded_value (d->METAFLOAT));
        if (d->METAINT != -1)
            element.setAttribute ("PX0", d->METAINT);
        if (d->METABOOL)
            element.setAttribute ("PY0", 1);
    }
    if (hasShape)
        fill_shapes (element, tree);
}

// A curve of the front panel that no preset index covers keeps its drawing in an element of its
// own, named by the node's ids: "CURVE" reads as element number 0, which every reader of the
// numbered elements skips, so files without it load as they always did, and a preset without it
// (every factory preset) leaves the curve as it is. It holds no value: a curve's value comes from
// what drives it, and the published ones travel in the host state's "HV" attributes.
const char* const kCurveElement = "CURVE";

/// The tree node of a panel curve whose drawing goes into a "CURVE" element, or null.
SG* drawn_curve_of (Engine_FX_Chain& chain, const SG* entry)
{
    const SG_DATA* e = entry->data;
    const bool drawn = e->SG_MODE == 0 || e->SG_MODE == 1;
    if (e->SG_VPG[KALB_VPG_PRESET] != -1 || ! drawn || e->ID_LV < 0)
        return nullptr;
    SG* tree = chain.get_SG (e->ID_RK, e->ID_LV, e->ID_FX, e->ID_SG);
    // Only the curves keep drawn shapes: a preset read gives every other panel node the plain ramp.
    if (tree == nullptr || tree->data == nullptr || tree->data->SG_GUI_SHOWS_AS != 5 || tree->SG_LFO_SHAPE.empty())
        return nullptr;
    return tree;
}

void fill_curve_element (juce::XmlElement& element, SG* tree)
{
    const SG_DATA* d = tree->data;
    element.setAttribute ("RK", d->ID_RK);
    element.setAttribute ("LV", d->ID_LV);
    element.setAttribute ("FX", d->ID_FX);
    element.setAttribute ("SG", d->ID_SG);
    element.setAttribute ("HS", 1);
    fill_grid_settings (element, d);
    fill_shapes (element, tree);
}

/// The panel curve a "CURVE" element names: a node of the tree's own list, on the panel, drawn as a
/// curve and covered by no preset index (a numbered element holds those); null for anything else.
SG* find_drawn_curve (Engine_FX_Chain& chain, const juce::XmlElement& element)
{
    for (const char* id : { "RK", "LV", "FX", "SG" })
        if (! element.hasAttribute (id))
            return nullptr;
    const int levelId = element.getIntAttribute ("LV");
    if (levelId < 0)
        return nullptr; // a slot's own generator, never on the panel
    SG* node = chain.get_SG (element.getIntAttribute ("RK"), levelId, element.getIntAttribute ("FX"),
                             element.getIntAttribute ("SG"));
    if (node == nullptr || node->data == nullptr)
        return nullptr;
    const SG_DATA& d = *node->data;
    if (! d.SG_IS_CONNECTED_TO_MASTER || d.SG_VPG[KALB_VPG_PRESET] != -1 || d.SG_GUI_SHOWS_AS != 5)
        return nullptr;
    return node;
}

/// The UTF-8 text of the root's device name (at most its buffer, zero-terminated or not).
juce::String device_name_text (const char* name, size_t capacity)
{
    size_t length = 0;
    while (length < capacity && name[length] != 0)
        ++length;
    return juce::String::fromUTF8 (name, (int) length);
}
} // namespace

// ---------------------------------------------------------------- preset XML

void Engine_FX_Chain::fill_XML_KALB_PRESET (juce::XmlElement* preset, int editorHeight, bool withPresetState)
{
    if (preset == nullptr)
        return;
    const bool hasEntries = MASTER_SG_LIST != nullptr && ! MASTER_SG_LIST->empty();
    // The host state keeps the preset name and the editor height even for a tree without knobs.
    if (! hasEntries && ! withPresetState)
        return;

    auto* data = preset->createNewChildElement ("Preset_Data");
    data->setAttribute ("SHO", "1");
    if (editorHeight > 0)
        data->setAttribute ("GUIH", editorHeight);
    if (withPresetState)
    {
        data->setAttribute ("LP", (preset_modified ? "*" : "") + preset_name);
        data->setAttribute ("FV", preset_favourite ? "1" : "0");
    }
    if (! hasEntries)
        return;

    for (auto* entry : *MASTER_SG_LIST)
    {
        if (! is_usable_entry (entry))
            continue;
        if (entry->data->SG_VPG[KALB_VPG_PRESET] == -1)
        {
            if (SG* curve = drawn_curve_of (*this, entry))
                fill_curve_element (*data->createNewChildElement (kCurveElement), curve);
            continue;
        }
        const auto* e = entry->data;
        SG* tree = get_SG (e->ID_RK, e->ID_LV, e->ID_FX, e->ID_SG);
        if (tree == nullptr || tree->data == nullptr)
            continue;
        const auto k = (juce::int64) e->SG_VPG[KALB_VPG_PRESET] + 1;
        auto* element = data->createNewChildElement ("PR" + juce::String (k));
        fill_preset_element (*element, tree, entry);
    }
    if (withPresetState)
        HOST_PARAM_write_unstored_values (*data);
}

int Engine_FX_Chain::get_preset_master_position (SG* node)
{
    if (node == nullptr || node->data == nullptr || MASTER_SG_LIST == nullptr)
        return -1;
    const auto* d = node->data;
    const int count = (int) MASTER_SG_LIST->size();
    // The cache covers levels 0..511 and generator indices 0..15; other nodes are looked up.
    const bool cached = d->ID_LV >= 0 && d->ID_LV < kLevels && d->ID_SG >= 0 && d->ID_SG < kCachedGenerators;
    if (cached)
    {
        const int position = sg_lookup[1][d->ID_LV][d->ID_SG];
        if (position >= 0 && position < count)
        {
            const SG* entry = (*MASTER_SG_LIST)[(size_t) position];
            if (is_usable_entry (entry) && same_ids (entry->data, d))
                return position;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const SG* entry = (*MASTER_SG_LIST)[(size_t) i];
        if (is_usable_entry (entry) && same_ids (entry->data, d))
        {
            if (cached)
                sg_lookup[1][d->ID_LV][d->ID_SG] = i;
            return i;
        }
    }
    return -1;
}

void Engine_FX_Chain::Load_XML_KALB_PRESET (juce::XmlElement* presetData, bool applyLocks)
{
    if (presetData == nullptr)
        return;

    const bool shortKeys = presetData->getBoolAttribute ("SHO", false);
    const int height = presetData->getIntAttribute ("GUIH", 0);
    const auto lastPreset = presetData->getStringAttribute ("LP");
    preset_favourite = presetData->getBoolAttribute ("FV", false);

    if (height > 0 && lastPreset.length() > 2)
    {
        preset_modified = lastPreset.startsWith ("*");
        preset_name = preset_modified ? lastPreset.fromFirstOccurrenceOf ("*", false, false) : lastPreset;
        host_state_name_set = true;
        host_state_height = height;
        host_state_name = preset_name;
    }

    bool userLocks[kUserLockFlags];
    _VEXO_get_all_lock_user (userLocks);
    const int lockMode = value_lock_mode >= 0 && value_lock_mode <= 3 ? value_lock_mode : -1;

    if (SG_LIST == nullptr || MASTER_SG_LIST == nullptr)
        return;

    auto locked = [&] (int position)
    {
        if (! applyLocks || lockMode < 0)
            return false;
        const SG_DATA* entry = (*MASTER_SG_LIST)[(size_t) position]->data;
        return lockMode == 3 ? position < kUserLockFlags && entry->SG_IS_MASTER && userLocks[position]
                             : KALB_lock_set_protects (lockMode, entry->SG_VPG[KALB_VPG_LOCK]);
    };

    for (auto* element : presetData->getChildIterator())
    {
        if (element->getTagName() == kCurveElement)
        {
            SG* curve = find_drawn_curve (*this, *element);
            const int position = curve != nullptr ? get_preset_master_position (curve) : -1;
            if (position >= 0 && ! locked (position))
                curve->load_XML_PRESET_SHAPES (element, shortKeys);
            continue;
        }
        const int k = KALB_preset_element_number (element->getTagName());
        if (k <= 0)
            continue;

        SG* node = nullptr;
        for (auto* candidate : *SG_LIST)
            if (candidate != nullptr && candidate->data != nullptr && candidate->data->SG_IS_CONNECTED_TO_MASTER
                && candidate->data->SG_VPG[KALB_VPG_PRESET] == k - 1)
            {
                node = candidate;
                break;
            }
        if (node == nullptr)
            continue;

        const int position = get_preset_master_position (node);
        if (position < 0)
            continue; // not on the front panel: not loaded

        if (locked (position))
            continue;
        node->load_XML_this_PRESET (element, shortKeys, false);
    }
}

// ---------------------------------------------------------------- preset files

bool Engine_FX_Chain::Save_VEXO_Preset (char* path, bool firstFlag, const char* folder, bool favourite)
{
    return Write_VEXO_Preset (Capture_VEXO_Preset (path, firstFlag, folder, favourite));
}

Engine_FX_Chain::PresetSave Engine_FX_Chain::Capture_VEXO_Preset (char* path, bool firstFlag, const char* folder,
                                                                  bool favourite)
{
    PresetSave save;
    if (path == nullptr)
        return save;

    const auto presetPath = juce::String (juce::CharPointer_UTF8 (path));
    const juce::String folderText = folder != nullptr ? juce::String (juce::CharPointer_UTF8 (folder)) : juce::String();
    // Names typed into the browser build these paths: none may lead out of its folder.
    if (! PresetText_is_safe_preset_path (presetPath) || ! PresetText_is_safe_folder_text (folderText))
        return save;

    // Only the file's own extension changes; ".txt" inside folder names stays.
    const auto xmlPath = PresetText_swap_extension (presetPath, ".txt", ".xml");
    if ((size_t) xmlPath.getNumBytesAsUTF8() >= kPathBufferBytes)
        return save; // a cut path would name another file
    xmlPath.copyToUTF8 (path, kPathBufferBytes);

    const juce::File xmlFile (xmlPath);
    save.text_file = juce::File (PresetText_swap_extension (xmlPath, ".xml", ".txt"));
    save.make_folder = folder != nullptr;

    juce::XmlElement preset ("PRESET");
    fill_XML_KALB_PRESET (&preset, 0, false);
    juce::AudioProcessor::copyXmlToBinary (preset, save.binary);

    save.device_name = device_name_text (device_name, sizeof (device_name));
    save.entry_name = xmlFile.getFileName();
    save.tail_name = folderText + xmlFile.getFileNameWithoutExtension();
    save.first_flag = firstFlag;
    save.favourite = favourite;
    save.ok = true;
    return save;
}

bool Engine_FX_Chain::Write_VEXO_Preset (const PresetSave& save)
{
    if (! save.ok)
        return false;
    if (save.make_folder)
    {
        const auto parent = save.text_file.getParentDirectory();
        if (! parent.isDirectory())
            parent.createDirectory();
    }
    const auto text = PresetText_build (save.device_name, save.binary, save.entry_name, save.tail_name, save.first_flag,
                                        save.favourite);
    return PresetText_replace_file (save.text_file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> Engine_FX_Chain::Load_VEXO_Preset (const char* path,
                                                                     std::unique_ptr<juce::XmlElement> xml)
{
    int result = PRESET_TEXT_OK;
    if (xml == nullptr)
    {
        juce::MemoryBlock text;
        result = PresetText_read_file (path, text);
        if (result == PRESET_TEXT_OK)
            result = PresetText_decode (static_cast<const char*> (text.getData()), text.getSize(), xml);
    }
    Apply_VEXO_Preset (std::move (xml), result);
    return nullptr;
}

void Engine_FX_Chain::Apply_VEXO_Preset (std::unique_ptr<juce::XmlElement> xml, int readResult)
{
    auto post_error = [this] (int code)
    { ___POST (false, code, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr, nullptr); };

    if (readResult != PRESET_TEXT_OK || xml == nullptr)
    {
        post_error (readResult != PRESET_TEXT_OK ? readResult : PRESET_TEXT_NOT_XML);
        return;
    }

    const bool isPreset = xml->getTagName().equalsIgnoreCase ("PRESET");
    if (isPreset)
    {
        HOST_PARAM_init_all_values_before_preset_Load();
        Load_XML_KALB_PRESET (xml->getFirstChildElement(), true);
    }
    xml.reset();
    HOST_PARAM_update_all_values_after_preset_Load();
    if (! isPreset)
        post_error (PRESET_TEXT_NOT_PRESET);
}
