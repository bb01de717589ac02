#pragma once

#include "gui/KALB_ARRAY_SHADOW.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/// One child of a strip and its motion.
struct KALB_ARRAY_ITEM
{
    juce::Component* component = nullptr; ///< the child (not owned)
    int id = 0;                           ///< the owner's identifier
    juce::Rectangle<int> from, to, current;
    bool moving = false;
    float move_progress = 0.0f;
    float lift = 0.0f;
    bool lifted = false;
    float size_divisor = 1.5f;            ///< extent along the strip = cross extent / this
};

/// A strip of children laid out one after another (top to bottom, or left to right) that the user
/// reorders by pressing and dragging a child. It reports to its parent: 5266 left press (or a drag
/// source over a child), 5267 right press, 5268 double-click, 2069 every tick of a drag or glide,
/// 5265 once after a committed reorder (`last_order`), 5030 when the mouse enters; 5277 and 5278
/// go to the children under and not under the mouse.
class KALB_ARRAY : public juce::Component, public juce::Timer, public juce::DragAndDropTarget
{
public:
    /// A drag source that a strip accepts drops from: a link pointer and the two codes it posts.
    struct Source
    {
        virtual ~Source() = default;
        void* link = nullptr;     ///< null: a plain source; set: a linked one
        int drop_on_child = 0;    ///< posted to the parent when dropped on a child
        int drop_elsewhere = 0;   ///< posted when dropped beside the children
    };

    KALB_ARRAY (float, float, float, float, float, float, bool, float, float, bool);
    ~KALB_ARRAY() override;

    void COMP_ADD (juce::Component* child, float size, int id);
    void refresh_comp_sizes();
    int get_Current_Size();
    void Start_Drag_Comp (int k);
    void refresh_Current_Unit_Order (int x, int y);

    void resized() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void childrenChanged() override;

    /// Every drag source is taken; only a Source carries drop codes to post.
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /// The child whose current rectangle holds (x, y), -1 none.
    int child_at (int x, int y) const;
    /// One tick of `dt` seconds (the timer's work; tests call it with a chosen dt).
    void step (float dt);
    /// True when a tick would change nothing: no press, drag, move, lift, report or hover fade.
    bool at_rest() const;

    std::vector<std::unique_ptr<KALB_ARRAY_ITEM>> items;
    bool vertical = true;
    bool equal_sizes = true;
    float lift_scale = 0.05f;
    float total_size = 0.0f, total_size_target = 0.0f;
    std::vector<std::vector<int>> drag_orders;    ///< per slot: the order with the dragged child there
    std::vector<std::vector<int>> drag_positions; ///< per slot: each child's start, then the total
    std::vector<int> last_order;
    int last_order_count = 0;
    bool moved = false;
    int drag_index = -1;
    int press_index = -1;
    int press_x = 0, press_y = 0;
    int drag_slot = -1;
    juce::uint32 last_tick_ms = 0;
    float press_hold = 0.0f;
    bool left_down = false;        ///< the left button is held since a press on the strip
    int clicked_index = -1;
    float drop_hover_alpha = 0.0f;
    bool drop_hover = false;
    bool relayout_on_exit = false;
    bool locked = false;
    int drags_cancelled = 0;       ///< drags given up because children came or went (diagnostics)
    std::unique_ptr<KALB_ARRAY_SHADOW> shadow;

private:
    /// Starts the timer if it sleeps, the interval counted from now.
    void wake();
    void hover_children (int over);
    void drag_over (const SourceDetails& details);
    void cancel_drag();
    bool prune_children();
    size_t drag_child_count = 0;   ///< the child count the running drag's tables were made for
    bool adding = false;
    bool gesture_cancelled = false; ///< a count change ended this press's drag
};
