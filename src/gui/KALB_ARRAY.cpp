/*
 * Lays child components out in a strip and lets the user reorder them by dragging, with the motion
 * driven by a timer that sleeps when nothing changes. Mouse handlers record the press, pick a
 * target slot and set goals; step then moves the rectangles once per tick, applies them to the
 * components and tells the parent. Start_Drag_Comp must have built the order tables before
 * refresh_Current_Unit_Order can use them. mouseUp applies the chosen table row to items, and the
 * parent hears of it once the motion has ended.
 */
#include "gui/KALB_ARRAY.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"

#include <cmath>

namespace kalb_array
{
int along (const juce::Rectangle<int>& r, bool vertical) { return vertical ? r.getY() : r.getX(); }
int extent (const juce::Rectangle<int>& r, bool vertical) { return vertical ? r.getHeight() : r.getWidth(); }
juce::Rectangle<int> with_along (juce::Rectangle<int> r, bool vertical, int c)
{
    return vertical ? r.withY (c) : r.withX (c);
}
} // namespace kalb_array

KALB_ARRAY::KALB_ARRAY (float, float, float, float, float, float, bool, float, float, bool)
{
    shadow = std::make_unique<KALB_ARRAY_SHADOW>();
    adding = true;
    addAndMakeVisible (*shadow);
    shadow->setBounds (0, 0, 768, 232);
    adding = false;
    last_tick_ms = KALB_gui_now();
    startTimer (15);
    shadow->setVisible (false);
}

KALB_ARRAY::~KALB_ARRAY()
{
    // The timer stops first so that no tick meets half-destroyed state. items goes before the
    // shadow, so a childrenChanged caused by deleting the shadow finds nothing to prune.
    stopTimer();
    items.clear();
    shadow.reset();
}

// Places a new child behind the last one with the divisor 1.5: in a vertical strip 300 wide it
// gets a height of 200. The second argument is ignored, and sizes are evened out only by the next
// refresh_comp_sizes.
void KALB_ARRAY::COMP_ADD (juce::Component* child, float, int id)
{
    if (child == nullptr)
        return;
    auto item = std::make_unique<KALB_ARRAY_ITEM>();
    item->component = child;
    item->id = id;
    item->from = item->to = item->current = child->getBounds();
    // A child that comes during a drag invalidates the drag's order tables.
    if (drag_index >= 0)
        cancel_drag();
    // Called for its side effect: total_size becomes the sum of the current extents, which is
    // where the new child starts.
    get_Current_Size();
    // addAndMakeVisible can call childrenChanged before the child has an entry in items; the flag
    // keeps prune_children from acting in the middle of the insertion.
    adding = true;
    addAndMakeVisible (child);
    adding = false;
    const juce::Rectangle<int> bounds = vertical
        ? juce::Rectangle<int> (0, (int) total_size, getWidth(), (int) ((float) getWidth() / 1.5f))
        : juce::Rectangle<int> ((int) total_size, 0, (int) ((float) getHeight() / 1.5f), getHeight());
    child->setBounds (bounds);
    item->from = item->to = item->current = bounds;
    item->size_divisor = 1.5f;
    items.push_back (std::move (item));
    wake();
}

// Packs the children from 0 without gaps in items order. from, to and current become equal, so a
// glide still running ends where the child already is.
void KALB_ARRAY::refresh_comp_sizes()
{
    const int n = (int) items.size();
    if (equal_sizes && n > 0)
    {
        // Up to ten children each take the cross extent divided by 1.5. From eleven on the divisor
        // grows with the count, which holds the total nearly constant: at width 300, ten children
        // take 10 * 200 = 2000 and twenty take 20 * 100 = 2000.
        const float d = n < 11 ? 1.5f : 0.15f * (float) n;
        for (auto& item : items)
            item->size_divisor = d;
    }
    int pos = 0;
    for (auto& item : items)
    {
        juce::Rectangle<int> b;
        if (vertical)
        {
            const int e = (int) ((float) getWidth() / item->size_divisor);
            b = { 0, pos, getWidth(), e };
            pos += e;
        }
        else
        {
            const int e = (int) ((float) getHeight() / item->size_divisor);
            b = { pos, 0, e, getHeight() };
            pos += e;
        }
        item->from = item->to = item->current = b;
        if (item->component != nullptr)
        {
            item->component->setBounds (b);
            item->component->setVisible (true);
        }
    }
}

int KALB_ARRAY::get_Current_Size()
{
    total_size = total_size_target = 0.0f;
    for (auto& item : items)
    {
        total_size += (float) kalb_array::extent (item->current, vertical);
        total_size_target += (float) kalb_array::extent (item->to, vertical);
    }
    return (int) total_size_target;
}

// Builds tables for every target slot, so that later pointer moves need only a lookup. It does
// nothing for an index out of range or while a child is still lifted or gliding, so callers test
// drag_index afterwards to see whether the drag began.
void KALB_ARRAY::Start_Drag_Comp (int k)
{
    const int n = (int) items.size();
    if (k < 0 || k >= n)
        return;
    for (auto& item : items)
        if (item->lift != 0.0f || item->moving)
            return;
    drag_index = k;
    drag_slot = k;
    drag_child_count = (size_t) n;
    for (int i = 0; i < n; ++i)
    {
        auto& item = *items[(size_t) i];
        item.lifted = i == k;
        if (item.component != nullptr)
            item.current = item.component->getBounds();
    }
    // The dragged child is drawn above its siblings. Raising it alone gives the same stacking as
    // sending every other child back, without reordering the whole child list once per child.
    if (auto* c = items[(size_t) k]->component)
    {
        c->setAlwaysOnTop (false);
        c->toFront (false);
    }
    // One order per target slot: quadratic in the child count, sized to it (no fixed limit).
    drag_orders.assign ((size_t) n, std::vector<int> ((size_t) n));
    drag_positions.assign ((size_t) n, std::vector<int> ((size_t) n + 1));
    // Row s lists the children in their old order with k put at place s. For n = 4 and k = 1, row
    // 2 is {0, 2, 1, 3}. Row 3 is {0, 2, 3, 1}, completed after the inner loop because no other
    // child follows k. Row k is the unchanged order.
    for (int s = 0; s < n; ++s)
    {
        auto& order = drag_orders[(size_t) s];
        int j = 0;
        for (int i = 0; i < n; ++i)
        {
            if (i == k)
                continue;
            if (j == s)
                order[(size_t) j++] = k;
            order[(size_t) j++] = i;
        }
        if (j == s)
            order[(size_t) j++] = k;
        // positions is indexed by child, not by place. With extents of 200 and the order {0, 2, 1,
        // 3} it becomes {0, 400, 200, 600, 800}, the last entry being the total.
        auto& positions = drag_positions[(size_t) s];
        int c = 0;
        for (int i = 0; i < n; ++i)
        {
            const int child = order[(size_t) i];
            positions[(size_t) child] = c;
            c += kalb_array::extent (items[(size_t) child]->from, vertical);
        }
        positions[(size_t) n] = c;
    }
    wake();
}

void KALB_ARRAY::refresh_Current_Unit_Order (int x, int y)
{
    const int n = (int) items.size();
    if (drag_index < 0 || drag_index >= n || (size_t) n != drag_child_count)
        return;
    const int c = vertical ? y : x;
    // Slots are measured against the layout at the start of the drag, not against the moving
    // rectangles, so a pointer position gives the same slot while children glide. With three
    // children of 200, 450 falls in slot 2, and so does anything from 600 on.
    const auto& P = drag_positions[(size_t) drag_index];
    // The slots of the current order: the children in order drag_orders[drag_index], each at its start.
    const auto& order = drag_orders[(size_t) drag_index];
    int slot = 0;
    if (c < 0)
        slot = 0;
    else if (c >= P[(size_t) n])
        slot = n - 1;
    else
        for (int j = 0; j < n; ++j)
        {
            const int start = P[(size_t) order[(size_t) j]];
            const int end = j + 1 < n ? P[(size_t) order[(size_t) j + 1]] : P[(size_t) n];
            if (start <= c && c < end)
            {
                slot = j;
                break;
            }
        }
    if (slot == drag_slot)
        return;
    drag_slot = slot;
    const auto& target = drag_positions[(size_t) slot];
    for (int i = 0; i < n; ++i)
    {
        auto& item = *items[(size_t) i];
        // A child that must move starts from where it is now, even in the middle of an earlier
        // glide, so a change of slot causes no jump. The dragged child glides to its slot too and
        // does not follow the pointer.
        if (target[(size_t) i] != kalb_array::along (item.current, vertical))
        {
            item.from = item.current;
            item.to = kalb_array::with_along (item.to, vertical, target[(size_t) i]);
            item.moving = true;
            item.move_progress = 0.0f;
        }
    }
    wake();
}

// Gives up the drag without reordering: the children snap back to the layout in items order. lift
// and lifted stay as they are, so that step can lower the raised child.
void KALB_ARRAY::cancel_drag()
{
    if (drag_index < 0)
        return;
    ++drags_cancelled;
    gesture_cancelled = true; // the rest of this press moves nothing
    drag_index = -1;
    drag_slot = -1;
    drag_orders.clear();
    drag_positions.clear();
    for (auto& item : items)
        item->moving = false;
    refresh_comp_sizes();
}

// Compares addresses only and dereferences no child, so an entry may point to a component already
// deleted. Outside a drag the remaining children keep their bounds until the next layout.
bool KALB_ARRAY::prune_children()
{
    if (adding)
        return false;
    // A child that left the strip is forgotten (its pointer is never used again); a count change
    // during a drag gives the drag up without reordering. The framework tells about removals only
    // for children on screen, so the handlers check as well.
    const size_t before = items.size();
    items.erase (std::remove_if (items.begin(), items.end(),
                                 [this] (const std::unique_ptr<KALB_ARRAY_ITEM>& item)
                                 { return item->component == nullptr || getIndexOfChildComponent (item->component) < 0; }),
                 items.end());
    if (items.size() == before)
        return false;
    if (drag_index >= 0)
        cancel_drag();
    return true;
}

void KALB_ARRAY::childrenChanged()
{
    prune_children();
}

void KALB_ARRAY::resized()
{
    if (getWidth() > 0 && getHeight() > 0)
        refresh_comp_sizes();
}

void KALB_ARRAY::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;
    // The timer stops while the strip is hidden; being painted means it is visible again, so the
    // animation may go on.
    wake();
    if (drop_hover_alpha > 0.0f)
    {
        g.setColour (juce::Colours::grey.withAlpha (KALB_alpha_byte (drop_hover_alpha)));
        g.setFont (KALB_font ("Tahoma", "Regular", juce::jlimit (0.1f, 10000.0f, (float) W)));
        g.drawText ("+", 0, H - W, W, W, juce::Justification::centred, false);
    }
}

void KALB_ARRAY::timerCallback()
{
    bool idle = items.empty() || ! isVisible();
    for (auto* p = getParentComponent(); p != nullptr && ! idle; p = p->getParentComponent())
        idle = ! p->isVisible() || ! p->isEnabled();
    const auto now = KALB_gui_now();
    if (idle)
    {
        last_tick_ms = now;
        stopTimer();
        return;
    }
    // The unsigned 32-bit difference survives a wrap of the millisecond counter: from 4294967290
    // to 10 gives 16 ms, so dt is 0.016.
    const float dt = (float) (juce::uint32) (now - last_tick_ms) * 0.001f;
    last_tick_ms = now;
    step (dt);
    // At rest every further tick would change nothing: the timer sleeps until a press, a drag over
    // the strip, a new child or a paint wakes it.
    if (at_rest())
        stopTimer();
}

bool KALB_ARRAY::at_rest() const
{
    // moved counts as unrest because its report is posted by a tick. The exact comparison of the
    // alpha works since step clamps it to precisely 0 or 1.
    if (drag_index >= 0 || left_down || moved || drop_hover_alpha != (drop_hover ? 1.0f : 0.0f))
        return false;
    for (const auto& item : items)
        if (item->moving || item->lifted || item->lift > 0.0f)
            return false;
    return true;
}

void KALB_ARRAY::wake()
{
    if (! isTimerRunning())
    {
        // Without a fresh start time the whole sleep would count as one tick and could finish a
        // glide at once.
        last_tick_ms = KALB_gui_now();
        startTimer (15);
    }
}

void KALB_ARRAY::step (float dt)
{
    prune_children();
    const float before = drop_hover_alpha;
    drop_hover_alpha = juce::jlimit (0.0f, 1.0f, drop_hover_alpha + (drop_hover ? 5.0f : -5.0f) * dt);
    if (drop_hover_alpha != before)
        repaint();

    // A press held for more than 0.35 seconds starts a drag without any movement; at ticks of 15
    // ms that is the 24th. A cancelled gesture is left out, so the same press cannot start another
    // drag.
    if (drag_index == -1 && left_down && ! gesture_cancelled)
    {
        press_hold += dt;
        if (press_hold > 0.35f)
        {
            if (press_index >= 0)
            {
                Start_Drag_Comp (press_index);
                if (drag_index >= 0)
                    refresh_Current_Unit_Order (press_x, press_y);
            }
            return;
        }
    }

    bool busy = drag_index >= 0;
    for (auto& item : items)
        busy = busy || item->moving || item->lift > 0.0f;
    if (! busy)
    {
        shadow->setVisible (false);
        // The reorder is reported only when all motion has ended, and the flag is cleared so that
        // this happens once.
        if (moved)
        {
            moved = false;
            if (auto* parent = getParentComponent())
                parent->postCommandMessage (5265);
        }
        return;
    }
    if (auto* parent = getParentComponent())
        parent->postCommandMessage (2069);

    for (auto& item : items)
    {
        if (! item->moving)
            continue;
        // A glide lasts a quarter of a second. The lifted child uses the fourth root of the
        // progress and so runs ahead: at 0.0625 it has covered half the way, its siblings a
        // sixteenth.
        item->move_progress += 4.0f * dt;
        if (item->move_progress >= 1.0f)
        {
            item->move_progress = 1.0f;
            item->moving = false;
        }
        const float p = item->lifted ? std::pow (item->move_progress, 0.25f) : item->move_progress;
        const int c = (int) ((float) kalb_array::along (item->from, vertical) * (1.0f - p)
                             + (float) kalb_array::along (item->to, vertical) * p);
        item->current = kalb_array::with_along (item->current, vertical, c);
    }
    for (auto& item : items)
    {
        if (item->lifted)
        {
            // The lift rises to 1 in about 56 ms and sinks as fast after the drag. lifted stays
            // set meanwhile, which keeps the child above its shadow.
            if (drag_index >= 0)
                item->lift = juce::jmin (1.0f, item->lift + 18.0f * dt);
            else
            {
                item->lift -= 18.0f * dt;
                if (item->lift < 0.0f)
                {
                    item->lift = 0.0f;
                    item->lifted = false;
                }
            }
        }
        // Lift enlarges the component's bounds but not current, so hit tests and layout ignore it.
        // At full lift and a lift_scale of 0.05, a child of 200 by 100 grows by 10 at each side
        // and by 5 above and below.
        const float g = item->lift * lift_scale;
        const float w = (float) item->current.getWidth(), h = (float) item->current.getHeight();
        if (item->component != nullptr)
            item->component->setBounds (juce::roundToInt ((float) item->current.getX() - g * w),
                                        juce::roundToInt ((float) item->current.getY() - g * h),
                                        juce::roundToInt (juce::jmax (w + 2.0f * g * w, 0.0f)),
                                        juce::roundToInt (juce::jmax (h + 2.0f * g * h, 0.0f)));
    }
    for (int i = 0; i < (int) items.size(); ++i)
    {
        auto& item = *items[(size_t) i];
        if (! item.lifted)
            continue;
        if (item.lift > 0.0f && item.component != nullptr)
        {
            // After a drop drag_slot is -1, but items is already in the new order, so i is the
            // slot. The last place gets a flatter shadow: at width 300 and full lift, 17 high
            // instead of 32.
            const int slot = drag_slot >= 0 ? drag_slot : i;
            const float f = slot == (int) items.size() - 1 ? 0.05f : 0.1f;
            shadow->setBounds (0, item.component->getBottom(), getWidth(), (int) (item.lift * f * (float) getWidth() + 2.0f));
            shadow->setVisible (true);
            // The order matters: the shadow goes above the siblings first, then the child above
            // the shadow.
            shadow->toFront (false);
            item.component->toFront (false);
        }
        else
            shadow->setVisible (false);
    }
}

int KALB_ARRAY::child_at (int x, int y) const
{
    for (int i = 0; i < (int) items.size(); ++i)
        if (items[(size_t) i]->current.contains (x, y))
            return i;
    return -1;
}

void KALB_ARRAY::mouseDown (const juce::MouseEvent& e)
{
    if (locked)
        return;
    const auto p = e.getEventRelativeTo (this).getPosition();
    const int k = child_at (p.x, p.y);
    left_down = e.mods.isLeftButtonDown();
    gesture_cancelled = false;
    wake();
    // A second button pressed on the child already held leaves the press data alone; press_index
    // returns to -1 on release.
    if (k == press_index && k >= 0)
        return;
    if (e.mods.isRightButtonDown())
    {
        clicked_index = k;
        if (auto* parent = getParentComponent())
            parent->postCommandMessage (5267);
        return;
    }
    press_index = k;
    press_x = p.x, press_y = p.y;
    press_hold = 0.0f;
    clicked_index = k;
    if (e.mods.isLeftButtonDown())
        if (auto* parent = getParentComponent())
            parent->postCommandMessage (5266);
}

void KALB_ARRAY::mouseDrag (const juce::MouseEvent& e)
{
    prune_children();
    if (locked || gesture_cancelled || e.mods.isRightButtonDown())
        return;
    const auto p = e.getEventRelativeTo (this).position;
    // The pointer must be further from the press point than a fifth of the pressed child's height:
    // more than 40 pixels for a height of 200, or more than 5 when no child was pressed.
    const float t = press_index >= 0 && press_index < (int) items.size()
                        ? (float) items[(size_t) press_index]->current.getHeight() / 5.0f
                        : 5.0f;
    if ((float) juce::roundToInt (p.getDistanceFrom ({ (float) press_x, (float) press_y })) <= t)
        return;
    if (drag_index < 0)
    {
        const int k = child_at (juce::roundToInt (p.x), juce::roundToInt (p.y));
        if (k >= 0)
            Start_Drag_Comp (k);
    }
    if (drag_index >= 0)
        refresh_Current_Unit_Order (juce::roundToInt (p.x), juce::roundToInt (p.y));
    wake();
}

void KALB_ARRAY::mouseUp (const juce::MouseEvent&)
{
    prune_children();
    // The button state is cleared even for a locked strip, otherwise at_rest could not become
    // true.
    left_down = false;
    wake();
    if (locked)
        return;
    press_index = -1;
    if (drag_index < 0)
        return;
    const int n = (int) items.size();
    if ((size_t) n != drag_child_count || drag_slot < 0 || drag_slot >= n)
    {
        cancel_drag();
        return;
    }
    // order[i] is the old index of the child that goes to place i: with {0, 2, 1, 3} the third
    // child becomes the second. Each index occurs once, so no pointer is moved twice or lost.
    // Running glides continue, since their state lives in the items.
    const auto order = drag_orders[(size_t) drag_slot];
    std::vector<std::unique_ptr<KALB_ARRAY_ITEM>> reordered;
    reordered.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
        reordered.push_back (std::move (items[(size_t) order[(size_t) i]]));
    items = std::move (reordered);
    last_order = order;
    last_order_count = n;
    drag_index = -1;
    drag_slot = -1;
    moved = true;
}

void KALB_ARRAY::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (locked)
        return;
    const auto p = e.getEventRelativeTo (this).getPosition();
    if (child_at (p.x, p.y) >= 0)
        if (auto* parent = getParentComponent())
            parent->postCommandMessage (5268);
}

void KALB_ARRAY::hover_children (int over)
{
    for (int i = 0; i < (int) items.size(); ++i)
        if (auto* c = items[(size_t) i]->component)
            c->postCommandMessage (i == over ? 5277 : 5278);
}

void KALB_ARRAY::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    hover_children (child_at (p.x, p.y));
}

void KALB_ARRAY::mouseEnter (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->postCommandMessage (5030);
    mouseMove (e);
}

void KALB_ARRAY::mouseExit (const juce::MouseEvent& e)
{
    // Moving onto a child's own control (a thumbnail's close cross) is no exit: hiding the cross
    // would put the pointer back on the strip, which shows it again, without end.
    if (getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        return;
    hover_children (-1);
}

// A linked source lights the plus sign wherever it is; an unlinked one does so only beside the
// children and otherwise selects the child under it. A source component deleted meanwhile gives
// null and is treated as unlinked.
void KALB_ARRAY::drag_over (const SourceDetails& details)
{
    auto* source = dynamic_cast<Source*> (details.sourceComponent.get());
    const int k = child_at (details.localPosition.x, details.localPosition.y);
    if (source == nullptr || source->link == nullptr)
    {
        resized();
        relayout_on_exit = false;
        if (k < 0)
            drop_hover = true;
        else
        {
            drop_hover = false;
            clicked_index = k;
            if (auto* parent = getParentComponent())
                parent->postCommandMessage (5266);
        }
    }
    else
    {
        drop_hover = true;
        resized();
        relayout_on_exit = true;
    }
    wake();
    repaint();
}

bool KALB_ARRAY::isInterestedInDragSource (const SourceDetails&)
{
    // Every drag is shown: a source that is no Source counts as a plain (unlinked) one that
    // carries no drop codes, so it lights the "+" and selects the child under it, and its drop
    // posts nothing.
    return true;
}

void KALB_ARRAY::itemDragEnter (const SourceDetails& details) { drag_over (details); }
void KALB_ARRAY::itemDragMove (const SourceDetails& details) { drag_over (details); }

void KALB_ARRAY::itemDragExit (const SourceDetails&)
{
    drop_hover = false;
    wake();
    if (relayout_on_exit)
    {
        relayout_on_exit = false;
        resized();
        refresh_comp_sizes();
    }
}

void KALB_ARRAY::itemDropped (const SourceDetails& details)
{
    auto* source = dynamic_cast<Source*> (details.sourceComponent.get());
    wake();
    if (source == nullptr)
    {
        drop_hover = false;
        return;
    }
    auto* parent = getParentComponent();
    // An unlinked source picks its code by the place of the drop, while a linked one posts
    // drop_on_child in either case. Without a parent nothing is posted.
    if (source->link == nullptr)
    {
        drop_hover = false;
        const bool on_child = child_at (details.localPosition.x, details.localPosition.y) >= 0;
        if (parent != nullptr)
            parent->postCommandMessage (on_child ? source->drop_on_child : source->drop_elsewhere);
    }
    else if (parent != nullptr)
        parent->postCommandMessage (source->drop_on_child);
}
