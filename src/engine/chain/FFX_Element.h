#pragma once

#include "messages/COMMAND_POST.h"
#include "modulation/PayloadPool.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class KALB_SHAPE_Store;
class SG;

/// One front-panel element as the engine describes it: a snapshot of one node of the root's master list (a
/// master knob or a fixed visual node) with the options parsed from its final label. Made on the heap by the
/// panel feed; the front panel owns it once the kPostPanelElements record is delivered.
struct FFX_Element
{
    static constexpr int kTextSize = 128;   ///< bytes of every text field, terminator included
    static constexpr int kColours = 13;     ///< panel colours
    static constexpr int kParams = 64;      ///< panel display parameters
    static constexpr int kGroups = 4;       ///< panel group flags
    static constexpr int kOptions = 73;     ///< options of the option record
    static constexpr int32_t kOptionUnset = -2; ///< an option that no tag set

    int32_t sg_level = -1;                  ///< level of the node
    int32_t sg_index = -1;                  ///< generator index of the node
    int32_t host_param_index = -1;          ///< position in the host parameter list, -1 none
    int32_t kind = 0;                       ///< element type (see FFX_ELEMENT_TYPE)
    float x = 0.0f, y = 0.0f, w = 0.1f, h = 0.04f; ///< rectangle as fractions of the panel
    int32_t grid_x = 16;                    ///< editor grid columns of the node
    int32_t grid_y = 16;                    ///< editor grid rows of the node
    int32_t shape_count = 1;                ///< shapes in the node's shape list
    float label_x = 0.5f, label_y = 0.5f, label_size = 0.0f, label_font = 0.0f; ///< value label box
    float unit_x = 0.0f, unit_y = 0.0f, unit_size = 0.0f, unit_font = 0.0f;     ///< unit label box
    float proportion = 1.0f;                ///< the root chain's panel proportion
    bool visible = true;                    ///< the node's editor flag
    float colours[kColours][4] = {};        ///< red, green, blue, alpha per colour, each 0..255
    float FFX_PARAM[kParams] = {};          ///< panel display parameters
    bool FFX_GROUP[kGroups] = {};           ///< panel group flags
    float value = 0.0f;                     ///< the node's current in (knob value)
    float out_value = 0.0f;                 ///< the node's current out
    float live_value = 0.0f;                ///< the node's follow out, as the engine plays it
    float default_value = 0.0f;             ///< the node's default value
    int32_t label_code = 0;                 ///< label code of the value text
    int32_t lock_groups = -1;               ///< lock group of the node
    int32_t manual_index = -1;              ///< manual index; 991..999 for the fixed visual elements
    int32_t preset_index = -1;              ///< preset index; 991..999 for the fixed visual elements
    char label[kTextSize] = {};             ///< the node's final label with its option tags (UTF-8)
    char value_text[kTextSize] = {};        ///< value label (UTF-8)
    char value_text_copy[kTextSize] = {};   ///< the same text
    float glow = 0.0f;                      ///< flash level, the panel's own
    float trail_feed[6] = {};               ///< the node's display feed: two (position, value, strength) entries
    int32_t trail_slot = 0;                 ///< display feed entry written last
    bool trail_active = false;              ///< first display feed flag
    bool trail_strike = false;              ///< second display feed flag
    KALB_SHAPE_Store* curve = nullptr;      ///< owned shape drawn by curve elements, or null
    int64_t panel_state = 0;                ///< the panel's own
    bool panel_state_flag = false;          ///< the panel's own
    int32_t options[kOptions];              ///< option record parsed from the label; -2 = not set

    /// A new element with the start values: every option -2, no curve.
    FFX_Element();
    /// Frees the curve.
    ~FFX_Element();
    FFX_Element (const FFX_Element&) = delete;
    FFX_Element& operator= (const FFX_Element&) = delete;

    /// The panel feed makes elements on the audio thread: from the payload stores there.
    KALB_PAYLOAD_POOLED_NEW

    /// Parses the final label into the option record. Options 0..18 are worked out only while
    /// they hold -2; every other option is overwritten.
    void set_all_FFX_PROPS_FINAL_LABEL();
    /// n of the k-th (from 0) ":S(" n ")" in the final label; -1 when there are fewer than k + 1.
    int get_SHOW_FFX_PRESET (int k) const;

    /// Fills every field the feed takes from `node` (which may get its morph lists rebuilt for a
    /// morph curve), with the root's panel proportion. The option record is left alone.
    void fill_from_SG (SG* node, float panelProportion);

    /// The element type of a node's shows-as value and mode.
    static int32_t element_type_for (int32_t showsAs, int32_t mode);
    /// The manual and preset index of a fixed visual node's shows-as value (991..999), or -1.
    static int32_t fixed_index_for (int32_t showsAs);
};

/// Element types of the front panel (the `kind` field).
enum FFX_ELEMENT_TYPE : int32_t
{
    FFX_TYPE_NONE = 0,
    FFX_TYPE_BACK = 1,
    FFX_TYPE_SUPERFORM_1 = 2,   ///< SUPERFORM 1..5 are 2..6
    FFX_TYPE_PLAQUE_1 = 7,
    FFX_TYPE_PLAQUE_2 = 8,
    FFX_TYPE_CURVE = 9,
    FFX_TYPE_MORPH_CURVE = 10,
    FFX_TYPE_SHAPE_OTHER = 11,
    FFX_TYPE_KNOB = 17,
    FFX_TYPE_SWITCH = 23,
    FFX_TYPE_FRONT = 29,
    FFX_TYPE_TOP = 35           ///< shows-as 11 and 15, drawn after FRONT
};

/// The list of elements posted with code kPostPanelElements; made on the audio thread, its memory comes from
/// the payload stores there.
struct FFX_Element_List : std::vector<FFX_Element*, KALB_PAYLOAD_ALLOCATOR<FFX_Element*>>
{
    using Base = std::vector<FFX_Element*, KALB_PAYLOAD_ALLOCATOR<FFX_Element*>>;

    FFX_Element_List() = default;
    FFX_Element_List (std::initializer_list<FFX_Element*> elements) : Base (elements) {}
    explicit FFX_Element_List (const std::vector<FFX_Element*>& elements) : Base (elements.begin(), elements.end()) {}

    KALB_PAYLOAD_POOLED_NEW
};

/// Frees a kPostPanelElements list that no front panel took over, elements included.
inline void FFX_Element_List_free (FFX_Element_List* list)
{
    if (list == nullptr)
        return;
    for (auto* element : *list)
        delete element;
    delete list;
}

/// A kPostPanelElements list as a record's payload: the record owns it, elements included, until a front
/// panel takes it over (and nulls the record's payload).
inline COMMAND_PAYLOAD FFX_Element_List_payload (FFX_Element_List* list)
{
    const COMMAND_POST_deleter free_list = [] (void* p)
    { FFX_Element_List_free (static_cast<FFX_Element_List*> (p)); };
    return { list, list != nullptr ? free_list : nullptr };
}
