/*
 * Decodes bytes into shape edits and checks each result, so that one input replays the same edits
 * wherever it runs. run_input builds a new Harness, and its step reads an operation number,
 * snapshots the geometry, performs the edit on the single RecordingEdit and compares shape, undo
 * list and messages with that snapshot. Settings such as the grid, the draw widths and the clock
 * stay in the edit state between steps, so an earlier step can influence a later one. Edits go
 * through run_edit, a begin_gesture and end_gesture pair, or Global_Functions, and step demands
 * the same undo copy and messages from all three.
 */
#pragma once

// Runs the shape editor's edits from a stream of bytes, the way the canvas runs them, and checks
// the shape's invariants after each finished edit. Shared by the property test and the fuzzer.

#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_EDIT.h"
#include "modulation/KALB_SHAPE_Check.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/SG_Data.h"
#include "modulation/fast_Bezier.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace shape_edit_ops
{
/// The edit state with the frame's messages recorded.
class RecordingEdit : public KALB_SG_EDITOR_CURVE_EDIT
{
public:
    RecordingEdit()
    {
        // Fixed seeds 100 to 103 replace anything time dependent, so random edits repeat from run
        // to run. The seeds are stored as well as used, because seed_randoms_from_clock derives
        // its values from them.
        for (int i = 0; i < 4; ++i)
        {
            random_seeds[i] = 100 + i;
            randoms[i].setSeed (random_seeds[i]);
        }
    }
    // The codes are kept in order and are not cleared here. Harness::step therefore remembers the
    // list's length before an edit and looks only at what was added after it.
    void post_to_frame (int code) override { posts.push_back (code); }
    bool is_shift_down() const override { return shift; }
    // Time moves only when a caller adds to clock, which makes the shake timing a function of the
    // input instead of the machine's speed.
    uint32_t get_millisecond_counter() const override { return clock; }
    void set_mouse_cursor (int type) override { cursor = type; }
    // Repeatable stand-ins of the clock-seeded and the process-wide generators.
    void seed_randoms_from_clock() override
    {
        // Derives a second fixed seed from each stored one: 100 gives 100 * 31 + 7 = 3107. As
        // random_seeds is left unchanged, a second call restarts the same sequences.
        for (int i = 0; i < 4; ++i)
            randoms[i].setSeed (random_seeds[i] * 31 + 7);
    }
    juce::Random& get_step_random() override { return step_random; }
    juce::Random step_random { 12345 };
    std::vector<int> posts;
    bool shift = false;
    uint32_t clock = 10000;
    int cursor = 0;

    /// What the frame does before a global function: outside block mode the selection and the
    /// ranges are cleared.
    void frame_global_function (int n)
    {
        // Block mode keeps its range and selection, since the function is meant to act on them.
        // Otherwise leftovers from an earlier selection or rubber band would still be in place
        // when Global_Functions runs.
        if (! block_mode)
        {
            shape.clear_selection();
            rubber_start = rubber_end = sel_start = sel_end = 0.0f;
            layer_dirty[3] = true;
        }
        Global_Functions (&shape, n);
    }
};

/// Reads values from a byte stream; past its end every read gives 0. Callers read into named
/// values first: the order of reads inside one call's arguments would differ between compilers,
/// and a fuzz input must mean the same edits in the fuzzer and in the replaying test.
class ByteReader
{
public:
    // Borrows the buffer, which has to outlive the reader.
    ByteReader (const uint8_t* data, size_t size) : bytes (data), left (size) {}
    bool empty() const { return left == 0; }
    uint8_t byte()
    {
        // An edit that runs out of bytes midway still completes on zeros. Through unit() such a
        // zero selects kind 0, so the remaining unit values are NaN and not 0.
        if (left == 0)
            return 0;
        --left;
        return *bytes++;
    }
    // Gives 0..n-1, for example byte 200 with n = 16 gives 8. One byte is consumed, so no result
    // exceeds 255 even for a larger n. For n of 0 or less no byte is read, which also avoids a
    // modulo by zero.
    int small (int n) { return n > 0 ? byte() % n : 0; }
    // Mostly values in 0..1, sometimes the awkward ones.
    float unit()
    {
        // Kinds 0 to 7 cost one byte and yield a fixed value; kinds 8 to 15 cost three. The bytes
        // 8, 128, 0 give 32768 / 65535, just above 0.5. The high and low bytes are read in
        // separate statements to fix their order.
        const uint8_t kind = byte();
        switch (kind % 16)
        {
            case 0: return std::numeric_limits<float>::quiet_NaN();
            case 1: return std::numeric_limits<float>::infinity();
            case 2: return -1000.0f;
            case 3: return 1000.0f;
            case 4: return 0.0f;
            case 5: return 1.0f;
            case 6: return -0.25f;
            case 7: return 1.25f;
            default: break;
        }
        const int high = byte();
        const int low = byte();
        return (float) ((high << 8) | low) / 65535.0f;
    }
    int grid()
    {
        // Mixes usable grids, including the limits 2 and 64, with values such as 0, -3, 65 and
        // 1000000. After set_grid has taken one of those, step still expects a grid within 2..64.
        static const int values[] = { 0, -3, 1, 1000000, 2, 3, 4, 7, 8, 16, 24, 32, 64, 65, 128, 5 };
        return values[byte() % 16];
    }

private:
    const uint8_t* bytes;
    size_t left;
};

/// The harness: one edit state, its table, and the checks.
class Harness
{
public:
    // The table is borrowed and has to outlive the harness. The area of 400 x 200 makes one pixel
    // 0.0025 of the shape's width and 0.005 of its height. The ramp's store is freed when the
    // constructor ends.
    explicit Harness (fast_Bezier& table)
    {
        edit.bezier = &table;
        edit.area_w = 400.0f;
        edit.area_h = 200.0f;
        std::unique_ptr<KALB_SHAPE_Store> ramp (KALB_SHAPE_Store::make_default_ramp());
        edit.load_from_store (ramp.get());
    }

    /// Runs one edit chosen by the reader; returns an empty text when every invariant holds.
    std::string step (ByteReader& in)
    {
        // The snapshot has to come before anything is executed, because the undo copy is later
        // compared with it. The two counts below serve the same before and after comparison.
        before.take (edit.shape);
        const int undo_before = edit.history.get_undo_count();
        const size_t posts_before = edit.posts.size();
        // Operations 0 and 1 are setup and skip the undo and message checks. Numbers 2 to 15 count
        // as edits, even when they happen to change nothing.
        const int op = in.small (16);
        bool edited = true;
        // Cleared for every step, so the permission that a start marker gesture gives does not
        // carry over to the next edit.
        start_may_change = false;
        std::string name = "op " + std::to_string (op);
        switch (op)
        {
            case 0: load (in); edited = false; break;
            case 1:
            {
                const int gx = in.grid(), gy = in.grid();
                edit.set_grid (gx, gy);
                edited = false;
                break;
            }
            default: run (op, in); break;
        }
        std::string fault = kalb_shape::find_invariant_fault (edit.shape);
        if (! fault.empty())
            return name + ": " + fault;
        if (edit.get_grid_x() < 2 || edit.get_grid_x() > 64 || edit.get_grid_y() < 2 || edit.get_grid_y() > 64)
            return name + ": grid outside 2..64";
        // Start and speed are compared exactly. Only a load may replace both, and only a start
        // marker gesture may move the start; any other difference means an edit touched something
        // outside its job.
        if ((edit.shape.start != before.start && ! start_may_change) || edit.shape.speed != before.speed)
            if (op != 0)
                return name + ": start or speed changed";
        // The finite test is needed on its own, because a NaN start would pass both range
        // comparisons.
        if (! std::isfinite (edit.shape.start) || edit.shape.start < -1.0f || edit.shape.start > 1.0f)
            return name + ": start outside -1..1";
        if (edited)
        {
            if (edit.history.get_undo_count() > ChangesManager<KALB_SHAPE>::kMaxEntries)
                return name + ": undo list too long";
            // The count has to grow by at least one until the list is full, after which it may
            // stay at kMaxEntries. With a full list the count proves nothing, and the comparison
            // with peek_undo below has to show that a new copy was made.
            if (edit.history.get_undo_count() < std::min (undo_before + 1, ChangesManager<KALB_SHAPE>::kMaxEntries))
                return name + ": no undo copy";
            if (! before.matches (edit.history.peek_undo()))
                return name + ": undo copy differs from the shape before";
            // The first new message has to be 5046 and the last 5005, with any others between
            // them. The size test comes first so that the index posts_before is valid.
            if (edit.posts.size() < posts_before + 2 || edit.posts[posts_before] != 5046 || edit.posts.back() != 5005)
                return name + ": messages not 5046 ... 5005";
        }
        return {};
    }

    RecordingEdit edit;
    /// A generator whose Sync and Rate ports the random functions read (borrowed, may be null).
    SG* sg_for_rate = nullptr;

private:
    /// The geometry of the shape before a step, kept in one reused buffer: a step costs no
    /// allocation of its own beyond the edit's.
    struct Geometry
    {
        std::vector<std::array<float, 6>> points;
        bool link = false;
        float start = 0.0f, speed = 1.0f;

        // clear() keeps the vector's capacity, so later snapshots of similar size reuse the
        // memory.
        void take (const KALB_SHAPE& shape)
        {
            points.clear();
            for (const auto* s : shape.segments)
                if (s != nullptr)
                    points.push_back ({ s->x1, s->y1, s->bend_x, s->bend_y, s->x2, s->y2 });
            link = shape.link;
            start = shape.start;
            speed = shape.speed;
        }

        /// The same test as KALB_SHAPE::same_geometry.
        bool matches (const KALB_SHAPE* shape) const
        {
            // The sizes are compared before the loop, so one index is valid for both lists. The
            // comparison is exact, without tolerance: an undo copy has to restore the same floats.
            // A NaN coordinate would not even match itself.
            if (shape == nullptr || shape->segments.size() != points.size() || shape->link != link || shape->start != start
                || shape->speed != speed)
                return false;
            for (size_t i = 0; i < points.size(); ++i)
            {
                const auto* s = shape->segments[i];
                const std::array<float, 6> p { s->x1, s->y1, s->bend_x, s->bend_y, s->x2, s->y2 };
                if (p != points[i])
                    return false;
            }
            return true;
        }
    };

    Geometry before;
    bool start_may_change = false;

    void load (ByteReader& in)
    {
        KALB_SHAPE_Store stored;
        const int kind = in.small (6);
        // Kind 0 loads an empty store, kind 1 loads 1024 to 1026 segments, and the other kinds
        // load 1 to 24.
        int n = kind == 0 ? 0 : kind == 1 ? 1024 + in.small (3) : 1 + in.small (24);
        for (int i = 0; i < n; ++i)
        {
            if (kind == 1)
            {
                // Evenly spaced segments of zero width, as both ends get the same x. With n =
                // 1024, segment 512 lies at 0.5 and the last one at 1023/1024, still below 1.
                const float x = (float) i / (float) n;
                stored.push_segment (new KALB_SHAPE_SEGMENT_Store (x, 0.5f, 0.5f, 0.5f, x, 0.5f));
            }
            else if (kind == 2)
            {
                // Vertical steps at arbitrary positions: unsorted, possibly equal, outside 0..1 or
                // NaN. Declarators are initialised from left to right, so the three reads keep
                // their order.
                const float x = in.unit(), y1 = in.unit(), y2 = in.unit();
                stored.push_segment (new KALB_SHAPE_SEGMENT_Store (x, y1, 0.5f, 0.5f, x, y2));
            }
            else
            {
                float v[6];
                for (auto& value : v)
                    value = in.unit();
                stored.push_segment (new KALB_SHAPE_SEGMENT_Store (v[0], v[1], v[2], v[3], v[4], v[5]));
            }
        }
        stored.linked = (in.byte() & 1) != 0;
        edit.load_from_store (&stored);
    }

    // Three of eight choices are far or negative pixels. The rest scale unit(), so 0.5 of an
    // extent of 400 is 200, but NaN and infinity can come through too. Callers that convert to int
    // have to limit the value first.
    float pixel (ByteReader& in, float extent)
    {
        switch (in.small (8))
        {
            case 0: return -1.0e6f;
            case 1: return 1.0e6f;
            case 2: return -extent;
            default: return in.unit() * extent;
        }
    }

    void run (int op, ByteReader& in)
    {
        auto& shape = edit.shape;
        auto* table = edit.bezier;
        const int n = shape.count();
        switch (op)
        {
            case 2:
            {
                const float x = in.unit();
                edit.run_edit ([&] { shape.Chop_Segment (x, table); });
                break;
            }
            case 3:
            {
                // The index covers -1 to n, one place outside the list at each end, to exercise
                // the refusal of bad indices along with the valid ones.
                const int index = in.small (n + 2) - 1;
                const float t = in.unit(), y = in.unit();
                edit.run_edit ([&] {
                    // For a valid index t is a fraction of the segment: with x1 = 0.25, width 0.25
                    // and t = 0.5 the point goes to x = 0.375. A non-finite t becomes 0.5 here,
                    // while an invalid index passes t on unchanged.
                    if (index >= 0 && index < n)
                    {
                        const auto* s = shape.segments[(size_t) index];
                        shape.insert_point_in_segment (index, s->x1 + (std::isfinite (t) ? t : 0.5f) * s->width, y, true);
                    }
                    else
                        shape.insert_point_in_segment (index, t, y, true);
                    shape.Repare_in_case_lot_of_point_mess (false);
                });
                break;
            }
            case 4:
            {
                // A pattern of one to four equal segments across 0..1. Its x positions are in
                // order, but levels and bends may be awkward values, so it is repaired before it
                // is inserted.
                KALB_SHAPE pattern;
                const int m = 1 + in.small (4);
                for (int i = 0; i < m; ++i)
                {
                    const float y1 = in.unit(), bx = in.unit(), by = in.unit(), y2 = in.unit();
                    pattern.push_segment (new KALB_SHAPE_SEGMENT ((float) i / m, y1, bx, by, (float) (i + 1) / m, y2));
                }
                pattern.Repare_in_case_lot_of_point_mess (false);
                const float a = in.unit(), b = in.unit();
                const bool cut = (in.byte() & 1) != 0;
                edit.run_edit ([&] {
                    // The range ends a and b may be reversed or not finite. With cut set, the
                    // shape is first chopped at both, so the insertion also gets tried where
                    // points have just been made at its borders.
                    if (cut)
                    {
                        shape.Chop_Segment (a, table);
                        shape.Chop_Segment (b, table);
                    }
                    // This flag is the only read among the arguments, so the unspecified
                    // evaluation order cannot change the meaning of an input. The repair follows
                    // at once, inside the same edit, because the insertion itself leaves it out.
                    shape.insert_shape_STEP_no_repare (&pattern, a, b, (in.byte() & 1) != 0);
                    shape.Repare_in_case_lot_of_point_mess (false);
                });
                break;
            }
            case 5:
            {
                const float a = in.unit(), b = in.unit();
                // Ranges from -100 to 155, so negative levels are tried as well.
                const int level = (int) in.byte() - 100;
                const bool loose = (in.byte() & 1) != 0;
                edit.run_edit ([&] { shape.SIMPLIFY (a, b, level, loose); });
                break;
            }
            case 6:
            {
                const bool right = (in.byte() & 1) != 0;
                edit.run_edit ([&] { shape.do_Shift (right); });
                break;
            }
            case 7:
            {
                const float low = in.unit(), high = in.unit();
                edit.run_edit ([&] { shape.function_Normalize (low, high); });
                break;
            }
            case 8: edit.run_edit ([&] { shape.function_DIV (table); }); break;
            case 9:
            {
                // The division below relies on a grid of at least 2, which step checks after every
                // operation. With g = 8 and cell = 3 the cell runs from 0.375 to 0.5.
                const int g = edit.get_grid_x();
                const int cell = in.small (g);
                const float level = in.unit(), pointer = in.unit();
                const bool line = (in.byte() & 1) != 0;
                edit.run_edit ([&] {
                    const float a = (float) cell / (float) g, b = (float) (cell + 1) / (float) g;
                    if (line)
                        shape.draw_step_Lin (a, b, pointer, level, table);
                    else
                        shape.draw_step_H (a, b, level, table);
                });
                break;
            }
            case 10:
            {
                // These settings stay in shape_draw after the step, so later strokes can use them
                // too. update_from_current_tools has to follow the assignments to take them up.
                auto& draw = *edit.shape_draw;
                draw.peak_on_grid = (in.byte() & 1) != 0;
                draw.rise_width = in.unit();
                draw.fall_width = in.unit();
                draw.rise_bend_x = in.unit();
                draw.fall_bend_y = in.unit();
                draw.update_from_current_tools();
                // Gives -4 to 135, so steps before the first cell and beyond the largest grid of
                // 64 occur.
                const int step = in.small (140) - 4;
                const float level = in.unit(), dx = in.unit(), dy = in.unit();
                // Read in a statement of its own, because the operands of the multiplication below
                // may be evaluated in either order. A quarter of the multiplier bytes turn, for
                // instance, 9 repeats into 9000.
                const float repeats_base = (float) in.small (10);
                const float repeats = repeats_base * (in.byte() % 4 == 0 ? 1000.0f : 1.0f);
                const float level_step = in.unit() - 0.5f;
                const int grid = in.grid();
                edit.run_edit ([&] { draw.Insert_Step (step, level, dx, dy, dx, dy, table, repeats, level_step, &shape, grid); });
                break;
            }
            // A pencil stroke that calls PENCIL_Draw directly, without the button and mode
            // handling of GL_mouseDrag; the pencil gesture in gesture() takes that other way.
            case 11:
            {
                edit.tool = 1 + in.small (5);
                edit.grid_snap = (in.byte() & 1) != 0;
                edit.shape_draw->peak_on_grid = (in.byte() & 1) != 0;
                edit.pencil_bend[0] = in.unit();
                edit.pencil_bend[1] = in.unit();
                edit.pencil_press_x = pixel (in, edit.area_w);
                edit.pencil_press_y = pixel (in, edit.area_h);
                const int moves = 1 + in.small (4);
                edit.begin_gesture();
                for (int k = 0; k < moves; ++k)
                {
                    const float px = pixel (in, edit.area_w), py = pixel (in, edit.area_h);
                    // Converting NaN, infinity or a huge float to int is undefined, so the value
                    // is limited first. fmin returns its other argument for NaN, which therefore
                    // ends up as 1000000.
                    edit.PENCIL_Draw ((int) std::fmax (-1.0e6f, std::fmin (1.0e6f, px)), (int) std::fmax (-1.0e6f, std::fmin (1.0e6f, py)));
                    edit.keep_step_within_limit();
                }
                edit.end_gesture();
                break;
            }
            case 12: drag (in); break;
            case 13:
            {
                // Values 2 and 3 both clean the segments and differ only in the flag passed to the
                // repair. The index again reaches one place outside the list at either end.
                const int which = in.small (4);
                const int index = in.small (n + 2) - 1;
                const bool first = (in.byte() & 1) != 0;
                edit.run_edit ([&] {
                    if (which == 0)
                        shape.remove_point_X1 (index);
                    else if (which == 1)
                        shape.link_unlink (index, first);
                    else
                        shape.Clean_Segment();
                    shape.Repare_in_case_lot_of_point_mess (which == 3);
                });
                break;
            }
            case 15: functions (in); break;
            // Operation 14 is the one that arrives here. It goes through run_edit, so an undo copy
            // and both messages are required although only the selection changes.
            default:
            {
                // A rubber band selection: no edit of the shape, but the selection must stay sane.
                kalb_shape::Rect r { in.unit(), in.unit() - 0.5f, in.unit(), in.unit() * 2.0f };
                edit.run_edit ([&] { shape.Selection_Point_Select (r, true, (in.byte() & 1) != 0); });
                break;
            }
        }
    }

    // The global functions, the roll by an amount, the random shapes and the canvas's drag steps.
    void functions (ByteReader& in)
    {
        auto& shape = edit.shape;
        const int which = in.small (4);
        if (which == 0)
        {
            // Repeats 1 and 15 and adds 0, 16 and -1, so numbers just outside the run of 1 to 15
            // are passed too.
            static const int numbers[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 16, -1, 1, 15 };
            const int n = numbers[in.small (20)];
            edit.tool = in.small (6);
            edit.shift = (in.byte() & 1) != 0;
            edit.block_mode = in.small (3) == 0;
            const int repeat = in.small (20) - 2;
            // The repeat is -2 to 16 as read; the value 17 stands in the stream for the extreme of
            // 100000.
            edit.function_repeat = repeat > 16 ? 100000 : repeat;
            edit.pencil_bend[0] = in.unit();
            edit.pencil_bend[1] = in.unit();
            edit.step_random.setSeed (in.byte());
            if (edit.block_mode)
            {
                edit.sel_start = kalb_shape::clamp_point (in.unit(), 0.0f);
                edit.sel_end = kalb_shape::clamp_point (in.unit(), 1.0f);
                if (edit.sel_start > edit.sel_end)
                    std::swap (edit.sel_start, edit.sel_end);
                edit.Reselect();
            }
            else if ((in.byte() & 3) == 0)
            {
                // The levels -0.01 to 1.02 enclose the whole range 0..1, so x alone decides what
                // is selected. frame_global_function clears this selection again, which puts that
                // clearing to work. A braced list evaluates its reads from left to right.
                kalb_shape::Rect r { in.unit(), -0.01f, in.unit(), 1.02f };
                shape.Selection_Point_Select (r, true, false);
            }
            // The generator is borrowed and shared between inputs. Both ports are written before
            // edit.sg points to it, so values left by an earlier input do not influence this
            // function.
            if (sg_for_rate != nullptr)
            {
                sg_for_rate->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = in.unit();
                sg_for_rate->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = in.unit();
                edit.sg = (in.byte() & 1) != 0 ? sg_for_rate : nullptr;
            }
            // No run_edit surrounds these calls, so the undo copy and the messages that step looks
            // for have to come from Global_Functions itself.
            if (edit.block_mode)
                edit.Global_Functions (&shape, n);
            else
                edit.frame_global_function (n);
            // Later steps use the same edit state and expect these modes off. Tool and bend are
            // left as they are.
            edit.block_mode = false;
            edit.shift = false;
            edit.function_repeat = -1;
            edit.sg = nullptr;
        }
        else if (which == 1)
        {
            // Three quarters of the amounts are multiples of 1/32 from -1 to 1, for example 48
            // gives 16/32 = 0.5. The others come from unit() and can be far outside that range or
            // NaN.
            const float amount = in.small (4) == 0 ? in.unit() * 2.0f - 1.0f : (float) (in.small (65) - 32) / 32.0f;
            const int repeat = in.small (6) - 1;
            edit.function_repeat = repeat;
            edit.run_edit ([&] { edit.Global_Functions_Shift (&shape, amount); });
            edit.function_repeat = -1;
        }
        else if (which == 2)
        {
            const int kind = in.small (6) - 1;
            edit.grid_snap = (in.byte() & 1) != 0;
            for (auto& seed : edit.random_seeds)
                seed = (int64_t) in.byte() * 977;
            edit.run_edit ([&] { edit.Randomize (&shape, kind); });
            edit.grid_snap = false;
        }
        else
            gesture (in);
    }

    // One gesture through the canvas's drag step: the press as the canvas makes it, a few
    // movements, the release.
    void gesture (ByteReader& in)
    {
        auto& shape = edit.shape;
        const int n = shape.count();
        // Kinds 0 and 4 press a point, 4 in block mode; 1 starts a Drag_Start_XC drag, 2 a band, 3
        // moves the start marker and 5 draws with the pencil. The modes are set before
        // begin_gesture, and the matching drag start follows it.
        const int kind = in.small (6);
        edit.grid_snap = (in.byte() & 1) != 0;
        edit.snap_label = (in.byte() & 1) != 0;
        edit.snap_strength = (in.byte() & 1) != 0 ? 3 : 0;
        edit.block_mode = kind == 4;
        edit.points_visible = ! edit.block_mode;
        edit.block_click = 0;
        const float zoom = in.small (3) == 0 ? 0.25f : 1.0f;
        // The four view fields have to agree: with a zoom of 0.25 the view runs from 0 to 0.25 and
        // its inverse width is 4.
        edit.view_start = 0.0f;
        edit.view_end = zoom;
        edit.view_width = zoom;
        edit.view_width_inv = 1.0f / zoom;
        const float press_x = pixel (in, edit.area_w), press_y = pixel (in, edit.area_h);
        edit.Generate_Move_All_Select_Grid (false);
        edit.begin_gesture();
        if (kind == 0 || kind == 4)
        {
            if (edit.block_mode)
            {
                edit.sel_start = kalb_shape::clamp_point (in.unit(), 0.0f);
                edit.sel_end = kalb_shape::clamp_point (in.unit(), 1.0f);
                if (edit.sel_start > edit.sel_end)
                    std::swap (edit.sel_start, edit.sel_end);
                edit.Reselect();
            }
            // The extra value n falls back to the last segment. This needs a shape with at least
            // one segment, as n - 1 would otherwise be -1.
            const int k = std::min (in.small (n + 1), n - 1);
            shape.Drag_Start_X1 (k, (int) edit.area_w, (int) edit.area_h);
            // The shape's last point is no segment's start, so its press position has to be
            // recorded separately when it moves along with the selection.
            if (shape.segments.back()->selected_end && shape.segments[(size_t) k]->selected_start)
                shape.Drag_Start_End ((int) edit.area_w, (int) edit.area_h);
            // Emptied first, or the lines of earlier gestures would remain. A grid of 8 gives nine
            // lines, both borders included.
            edit.grid_snap_x.clear();
            edit.grid_snap_y.clear();
            for (int g = 0; g <= edit.get_grid_x(); ++g)
                edit.grid_snap_x.push_back ((float) g / (float) edit.get_grid_x());
            for (int g = 0; g <= edit.get_grid_y(); ++g)
                edit.grid_snap_y.push_back ((float) g / (float) edit.get_grid_y());
            // The pressed point in pixels. Pixel y runs downwards while levels run upwards, so
            // level 0.4 in an area of 200 lies at 120.
            edit.grid_snap_x_start = shape.segments[(size_t) k]->x1 * edit.area_w;
            edit.grid_snap_y_start = (1.0f - shape.segments[(size_t) k]->y1) * edit.area_h;
            edit.glow_index[5] = in.small (2) == 0 ? -1 : k;
        }
        else if (kind == 1)
        {
            const int index = std::min (in.small (n + 1), n - 1);
            const float zoom_in = in.unit();
            shape.Drag_Start_XC (index, (int) edit.area_w, (int) edit.area_h, 1.0f + zoom_in);
        }
        else if (kind == 2)
        {
            edit.dragging_points = true;
            edit.block_mode = (in.byte() & 1) != 0;
            // In block mode exactly one of the two edges is being moved; outside it neither is.
            // The second byte is read only in block mode, because && stops early.
            edit.reselect_left = edit.block_mode && (in.byte() & 1) != 0;
            edit.reselect_right = edit.block_mode && ! edit.reselect_left;
        }
        else if (kind == 3)
        {
            edit.start_drag = true;
            edit.start_at_press = shape.start;
            // Lets step accept a moved start for this one step; the check for a finite value in
            // -1..1 still applies.
            start_may_change = true;
        }
        else
        {
            edit.pencil_drawing = true;
            edit.tool = 1 + in.small (4);
            edit.pencil_press_x = press_x;
            edit.pencil_press_y = press_y;
            edit.shape_draw->peak_on_grid = (in.byte() & 1) != 0;
            // The byte is tested before the tool, so it is consumed whatever the tool is.
            if ((in.byte() & 3) == 0 && (edit.tool == 2 || edit.tool == 3))
                shape.Drag_Start_XC (std::min (in.small (n + 1), n - 1), (int) edit.area_w, (int) edit.area_h, 1.0f);
        }
        const int moves = 1 + in.small (6);
        for (int m = 0; m < moves; ++m)
        {
            const float x = pixel (in, edit.area_w), y = pixel (in, edit.area_h);
            const int flags = in.byte();
            // Shift and the left button vary independently for each movement, so a gesture also
            // contains movements without the button.
            const int mods = ((flags & 1) ? juce::ModifierKeys::shiftModifier : 0)
                             | ((flags & 2) ? juce::ModifierKeys::leftButtonModifier : 0);
            // One byte supplies the time, so a movement advances the clock by 0 to 255 ms. That
            // covers both quick reversals that count as a shake and slow ones that do not.
            edit.clock += (uint32_t) in.small (300);
            // The sideways offset is scaled to the view: 40 pixels in a view of width 0.25 count
            // as 10. The vertical offset is not scaled. Both are measured from the press, not from
            // the previous movement.
            edit.GL_mouseDrag (juce::ModifierKeys (mods), x, y, (x - press_x) * edit.view_width, y - press_y, press_x, press_y);
            edit.keep_step_within_limit();
        }
        // The release.
        shape.end_drag();
        // The edit state outlives the gesture, so each mode it switched on is cleared here;
        // otherwise the next step would start in the middle of a drag.
        edit.dragging_points = edit.start_drag = edit.pencil_drawing = edit.rubber_on = false;
        edit.reselect_left = edit.reselect_right = false;
        edit.block_mode = false;
        edit.points_visible = true;
        edit.snap_strength = 0;
        edit.glow_index[5] = -1;
        edit.tool = 0;
        // The repair comes before end_gesture, so it still belongs to the edit that is being
        // closed.
        shape.Repare_in_case_lot_of_point_mess (false);
        edit.end_gesture();
    }

    void drag (ByteReader& in)
    {
        auto& shape = edit.shape;
        const int n = shape.count();
        // Kind 0 drags a point, 1 uses Drag_Start_XC, 2 the shape's end and 3 a block. The
        // movements call shape.Drag directly, which leaves out the dead zones and locks of the
        // canvas's drag step.
        const int kind = in.small (4);
        const bool block = kind == 3;
        if (block)
        {
            edit.block_mode = true;
            edit.sel_start = in.unit();
            edit.sel_end = in.unit();
            // The negated comparison also swaps when either end is NaN, since every ordered
            // comparison with NaN is false. Both ends are then passed through clamp_point before
            // Reselect uses them.
            if (! (edit.sel_start <= edit.sel_end))
                std::swap (edit.sel_start, edit.sel_end);
            edit.sel_start = kalb_shape::clamp_point (edit.sel_start, 0.0f);
            edit.sel_end = kalb_shape::clamp_point (edit.sel_end, 1.0f);
            edit.Reselect();
        }
        else
        {
            edit.block_mode = false;
            kalb_shape::Rect r { in.unit(), -0.01f, in.unit(), 1.02f };
            shape.Selection_Point_Select (r, true, false);
        }
        const int index = in.small (n + 1);
        edit.begin_gesture();
        if (kind == 0 || block)
        {
            // A press on a point selects it unless it is part of the selection.
            int k = std::min (index, n - 1);
            // Without a break the last selected start point wins. If the block contains none, k
            // keeps the index from the stream.
            if (block)
                for (int j = 0; j < n; ++j)
                    if (shape.segments[(size_t) j]->selected_start)
                        k = j;
            shape.Drag_Start_X1 (k, (int) edit.area_w, (int) edit.area_h);
            if (shape.segments.back()->selected_end && shape.segments[(size_t) k]->selected_start)
                shape.Drag_Start_End ((int) edit.area_w, (int) edit.area_h);
        }
        else if (kind == 1)
            shape.Drag_Start_XC (std::min (index, n - 1), (int) edit.area_w, (int) edit.area_h, 1.0f + in.unit());
        else
            shape.Drag_Start_End ((int) edit.area_w, (int) edit.area_h);
        const int moves = 1 + in.small (4);
        // A grid of 0 stands for no snapping. The grid_snap setting may come from an earlier
        // pencil step.
        const int gx = edit.grid_snap ? edit.get_grid_x() : 0, gy = edit.grid_snap ? edit.get_grid_y() : 0;
        // The condition groups as (block && bit), so other drags get a tilt of 0 and consume no
        // byte for it.
        const float tilt = block && (in.byte() & 1) ? in.unit() - 0.5f : 0.0f;
        for (int m = 0; m < moves; ++m)
        {
            // Subtracting half the area lets movements go both ways: pixel 300 of 400 becomes +100
            // and pixel 100 becomes -100.
            const float dx = pixel (in, edit.area_w) - edit.area_w * 0.5f, dy = pixel (in, edit.area_h) - edit.area_h * 0.5f;
            shape.Drag (dx, dy, gx, gy, ! block, edit.sel_start, edit.sel_end, tilt);
            edit.keep_step_within_limit();
        }
        shape.end_drag();
        shape.Repare_in_case_lot_of_point_mess (false);
        edit.end_gesture();
        edit.block_mode = false;
    }
};

/// The most edits one fuzz input runs. Every input starts from the default ramp; the edits before
/// a fault matter through the shape and settings they leave, and the load and grid edits set
/// those directly (any shape of up to 1026 segments in one step). Each further edit repeats work
/// on ever larger shapes, milliseconds under the sanitizers for a few hundred segments: with 64
/// edits an input ran about 26 times a second, with 8 about 160.
constexpr int kFuzzInputSteps = 8;

/// Runs the edits of one input on a fresh harness, at most max_steps of them; returns an empty
/// text when every invariant held, else the step and its fault.
inline std::string run_input (fast_Bezier& table, SG* sg_for_rate, const uint8_t* data, size_t size, int max_steps)
{
    // A new harness for each input keeps shape, undo list and settings from leaking into the next
    // one, so a fault can be replayed from its bytes alone.
    Harness harness (table);
    harness.sg_for_rate = sg_for_rate;
    ByteReader in (data, size);
    // A step that begins with a single byte left still runs to its end on zeros. Empty input runs
    // no step and returns an empty text.
    for (int step = 0; step < max_steps && ! in.empty(); ++step)
    {
        const std::string fault = harness.step (in);
        // Stops at the first fault, since later steps would only work on a shape that is already
        // broken. Step numbers count from 0.
        if (! fault.empty())
            return "step " + std::to_string (step) + ": " + fault;
    }
    return {};
}
} // namespace shape_edit_ops
