#pragma once

#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG_Data.h"

#include <vector>

namespace juce
{
class XmlElement;
class String;
class File;
} // namespace juce

// A node attached below a shape generator (filled by the chain).
struct SG_CHILD
{
    int32_t level;      // child's level
    int32_t effect;     // child's effect index
    int32_t generator;  // child's generator index
    float x;            // child's editor x position
    bool flag;          // worked out by the chain
    int32_t port;       // port through which the child is attached, -1 when it follows
};

// One shape generator: a node of the modulation tree with its settings record, its drawn shapes
// (shape 0 is the follow curve), the morph lists derived from them and a cached morphed shape.
class SG
{
public:
    SG_DATA* data = nullptr;                              // settings and run-time values (owned)
    std::vector<KALB_SHAPE_Store*> SG_LFO_SHAPE;          // owned shapes; shape 0 the follow curve
    std::vector<KALB_SHAPE_Store*> SG_LFO_MORPH_START;    // entry i: shape i matched to shape i + 1
    std::vector<KALB_SHAPE_Store*> SG_LFO_MORPH_END;      // entry i: shape i + 1 matched to shape i
    std::vector<SG_CHILD*> childs;                        // owned child entries
    std::vector<SG*> leafs;                               // deepest descendants (not owned)
    std::vector<SG*> leafs_to_ports;                      // the same, stopping at wired ports (not owned)
    std::vector<KALB_SHAPE_Store*>* shape_backup = nullptr; // owned copies for undo, or null
    KALB_SHAPE_Store* SG_LFO_SHAPE_MORPHED = nullptr;     // shape at the current morph position (owned)
    KALB_SHAPE_Store* pending_shape = nullptr;            // shape handed to the knob feed (owned)
    float last_morph_position = -1.0f;                    // morph position of the cached morphed shape
    int32_t last_shape_count = -1;                        // shape count of the cached morphed shape
    bool morph_dirty = false;                             // forces a rebuild of the morphed shape
    bool detached = false;                                // removed from its level by the chain

    // The most shapes a node keeps, and the most segments a shape read from XML keeps.
    static constexpr int kMaxShapes = 10;
    static constexpr int kMaxSegments = 1024;

    // A new node: zeroed record with Proc class -1, then init_SG.
    SG();
    // A copy of source: record, detached mark, deep copies of the shapes, rebuilt morph lists.
    explicit SG (const SG* source);
    ~SG();
    SG (const SG&) = delete;
    SG& operator= (const SG&) = delete;

    // Fresh lists, one straight shape, the record's start values, the morphed shape built once.
    void init_SG();
    // Deletes every shape of the shape list.
    void clear_SG_LFO_SHAPE();
    // Appends a child entry.
    void add_child (int level, int effect, int generator, int port, float x, bool flag);
    // Deletes every child entry and empties both leaf lists.
    void delete_childs();
    // A new copy of shape 0 (the straight default shape when there is none); the caller owns it.
    KALB_SHAPE_Store* get_Current_Follow_Curve() const;
    // The simple-shape kind 0..9, worked out on first use and cached in the record (read inline:
    // every evaluator asks for it in every block).
    int is_in_out_fast_process() { return data->fast_kind != -1 ? data->fast_kind : classify_fast_process(); }
    // Works the simple-shape kind out and caches it in the record.
    int classify_fast_process();
    // Forgets the cached simple-shape kind (called whenever the shapes change).
    void invalidate_fast_process() { data->fast_kind = -1; }

    // ---- morphing
    // Rebuilds both morph lists from the shapes, sets the dirty flag and forgets the fast-path kind.
    void Update_Morph();
    // A new shape tracing sparse with as many segments as dense; the caller owns it.
    static KALB_SHAPE_Store* Create_Morph_Extra_Point (const KALB_SHAPE_Store* sparse, const KALB_SHAPE_Store* dense);
    // A new shape at the current morph position; the caller owns it.
    KALB_SHAPE_Store* get_Current_Morph_Mix();
    // A new mix of morph start entry lower with end entry upper - 1 at fraction x; the caller owns it.
    KALB_SHAPE_Store* get_Morph_Mix (int lower, int upper, float x, int mode);
    // Writes the shape at the current morph position into target, reusing its segments.
    void mix_Current_Morph_Into (KALB_SHAPE_Store* target);
    // Writes the mix of morph start entry lower with end entry upper - 1 into target.
    void mix_Morph_Into (KALB_SHAPE_Store* target, int lower, int upper, float x, int mode);
    // The cached morphed shape (owned by the node), rebuilt when needed; may set *changed. A shape
    // that stands is returned inline: every evaluator asks for it in every block.
    KALB_SHAPE_Store* Update_SG_LFO_SHAPE_MORPHED (bool* changed, bool force)
    {
        const float p = data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH];
        if (force || morph_dirty || ! (p == last_morph_position)
            || static_cast<int> (SG_LFO_SHAPE.size()) != last_shape_count || SG_LFO_SHAPE_MORPHED == nullptr)
            return rebuild_SG_LFO_SHAPE_MORPHED (changed, force);
        last_morph_position = p;
        return SG_LFO_SHAPE_MORPHED;
    }
    // Update_SG_LFO_SHAPE_MORPHED's rebuild of the morphed shape, and its answer to a force.
    KALB_SHAPE_Store* rebuild_SG_LFO_SHAPE_MORPHED (bool* changed, bool force);
    // Delete every shape of the morph start list.
    void clear_SG_LFO_MORPH_START();
    // Delete every shape of the morph end list.
    void clear_SG_LFO_MORPH_END();
    // The eased morph weight of a fraction x (mode 1).
    static float eased_morph_weight (float x);

    // ---- XML and shape files
    // Reads a shape generator element (short or long keys); null gives every default.
    void load_XML_this (juce::XmlElement* element, bool shortKeys);
    // Replaces the shapes by those of an "all_shapes" element; null changes nothing.
    void load_XML_ALL_LFO_SHAPE (juce::XmlElement* shapes);
    // A new shape read from a shape element (values checked), or null; the caller owns it.
    static KALB_SHAPE_Store* load_XML_LFO_SHAPE (juce::XmlElement* shape);
    // Appends shape index to parent as an element called name.
    void fill_XML_LFO_SHAPE (juce::XmlElement* parent, int index, const juce::String& name);
    // Applies a preset's per-node element.
    void load_XML_this_PRESET (juce::XmlElement* element, bool shortKeys, bool);
    // The part of a preset's per-node element that a drawing makes: "HS" and, when it is set, the
    // grid and editor settings and the shapes. The node's value is left as it is.
    void load_XML_PRESET_SHAPES (juce::XmlElement* element, bool shortKeys);
    // Writes shape index as a binary "OneShape" file through a hidden sibling and a rename, so the
    // old file stays whole on failure; true when the file now holds the shape.
    bool Save_Shape_to_Path (juce::String& path, int index);
    // A new shape read from a shape file (a regular file of at most 1 MB, safe binary XML), or null.
    static KALB_SHAPE_Store* Load_Current_Shape_from_Path (juce::String& path);
    // A new shape read from "Clipboard.xml" in the given shapes folder, or null.
    static KALB_SHAPE_Store* Load_Current_Shape_from_Clipboard (const juce::File& shapesFolder);

private:
    void delete_shape_backup();
};
