/*
 * Keeps a private copy of one shape, or a mix of a morph entry's shapes, and samples it into one
 * value per drawing column. Update_Shape_to_pixel runs the two steps in order: update_entry_shape
 * rewrites `shape` from the entry, then update_column_values reads it. Nothing is sampled until a
 * layout has set column_count. Mouse events and child commands change flags here and go on as
 * numbered messages to the parent or its parent. The flash and the hover animation share one timer
 * and one clock, flash_time.
 */
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "gui/presets/PresetTrash.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/SG_Data.h"
#include "files/SafeFileIO.h"
#include "modulation/fast_Bezier.h"

#include <cmath>

namespace shape_preview
{
/// A shape value that may be read safely: anything not finite counts as 0.
float finite_or_zero (float v) { return std::isfinite (v) ? v : 0.0f; }

/// The drawing column of x among n columns, clamped to 0..n - 1.
int column_of (float x, int n)
{
    // The clamp happens in double, before the cast, so a huge x cannot overflow the int. With 100
    // columns, 0.255 falls in column 25, and 1.0 gives 100, which is clamped to 99.
    const double k = std::floor ((double) finite_or_zero (x) * (double) n);
    return (int) juce::jlimit (0.0, (double) (n - 1), k);
}
} // namespace shape_preview

KALB_SHAPE_PREVIEW_CONTAINER::KALB_SHAPE_PREVIEW_CONTAINER (SG* sg, int rack, int level, int effectIndex,
                                                            int generatorIndex, int pos, fast_Bezier* table)
    : SG_Current (sg), bezier (table), position (pos)
{
    SG_address[0] = rack, SG_address[1] = level, SG_address[2] = effectIndex, SG_address[3] = generatorIndex;
    shape = std::make_unique<KALB_SHAPE_Store>();
    close_button = std::make_unique<KALB_SG_EDITOR_CLOSE>();
    close_button->setOpaque (false);
    addAndMakeVisible (*close_button);
    close_button->setVisible (false);
    rate_editor = std::make_unique<KALB_SHAPE_PREVIEW_CONTAINER_RATE>();
    addAndMakeVisible (*rate_editor);
    rate_editor->setVisible (rate_shown); // as the layout will leave it; a hidden editor runs no timer

    const float star[10][2] = { { 0.0f, 4.23f },          { 5.8778524f, 8.0901699f },  { 4.0229692f, 1.3071419f },
                                { 9.510565f, -3.0901699f }, { 2.4863312f, -3.4221419f }, { 0.0f, -10.0f },
                                { -2.4863322f, -3.4221419f }, { -9.510565f, -3.090171f }, { -4.022969f, 1.3071419f },
                                { -5.8778496f, 8.090173f } };
    // The points alternate between inner corners at radius 4.23 and tips at radius 10 around the
    // origin, with one tip pointing up.
    star_path.startNewSubPath (star[0][0], star[0][1]);
    for (int i = 1; i < 10; ++i)
        star_path.lineTo (star[i][0], star[i][1]);
    star_path.closeSubPath();

    setInterceptsMouseClicks (false, true);
    // No timer yet: it runs only while a flash or the hover animation runs.
}

KALB_SHAPE_PREVIEW_CONTAINER::~KALB_SHAPE_PREVIEW_CONTAINER()
{
    stopTimer();
    shape.reset();
    entry_generator.reset();
    close_button.reset();
    rate_editor.reset();
}

void KALB_SHAPE_PREVIEW_CONTAINER::post_to_grandparent (int code)
{
    // postCommandMessage delivers later, after the current handler has returned. Without two
    // levels of parents the message is dropped.
    if (auto* parent = getParentComponent())
        if (auto* grandparent = parent->getParentComponent())
            grandparent->postCommandMessage (code);
}

void KALB_SHAPE_PREVIEW_CONTAINER::update_SG_Current (SG* sg, bool reloadShape)
{
    SG_Current = sg;
    // Unbinding leaves the old ids and the last shown shape in place.
    if (sg == nullptr || sg->data == nullptr)
        return;
    SG_address[0] = sg->data->ID_RK, SG_address[1] = sg->data->ID_LV;
    SG_address[2] = sg->data->ID_FX, SG_address[3] = sg->data->ID_SG;
    if (! reloadShape || position < 0 || position >= (int) sg->SG_LFO_SHAPE.size())
        return;
    if (auto* source = sg->SG_LFO_SHAPE[(size_t) position])
    {
        KALB_SHAPE_Store copy (source);
        Update_Shape_from_engine (&copy);
        repaint();
    }
}

void KALB_SHAPE_PREVIEW_CONTAINER::Update_Shape_from_engine (KALB_SHAPE_Store* source)
{
    if (source == nullptr)
        return;
    // The old shape is destroyed before the copy is made, so `source` must not be this thumbnail's
    // own `shape`.
    shape = std::make_unique<KALB_SHAPE_Store>();
    shape->copy_from_store (source);
    // A start or speed that is not a number is shown as the defaults.
    if (! std::isfinite (shape->start))
        shape->start = 0.0f;
    if (! std::isfinite (shape->speed))
        shape->speed = 1.0f;
    speed = shape->speed;
    rate_editor->set_CURRENT_SHAPE_SPEED (shape->speed, false);
    // The layout resamples only when the column count changes, so the explicit update after it is
    // needed for a new shape at an unchanged size. If a morph entry holds shapes, that update
    // replaces the copy with the entry's mix.
    resized();
    Update_Shape_to_pixel();
}

void KALB_SHAPE_PREVIEW_CONTAINER::add_Container_LFO_SHAPE (KALB_SHAPE_Store* store)
{
    if (store == nullptr)
        return;
    // Taking ownership first means that a shape refused by the size limit is deleted on return.
    std::unique_ptr<KALB_SHAPE_Store> owned (store);
    if (entry_generator == nullptr)
    {
        entry_generator = std::make_unique<SG>();
        entry_generator->clear_SG_LFO_SHAPE();
    }
    if ((int) entry_generator->SG_LFO_SHAPE.size() >= SG::kMaxShapes)
        return;
    entry_generator->SG_LFO_SHAPE.push_back (owned.release());
    entry_generator->Update_Morph();
}

void KALB_SHAPE_PREVIEW_CONTAINER::set_preview_Path (juce::String& path)
{
    preview_path = path;
    rating = read_rating_file (get_rating_file (preview_path));
    repaint();
}

juce::File KALB_SHAPE_PREVIEW_CONTAINER::get_rating_file (const juce::String& shape_path)
{
    // The last ".xml" is cut in any case, along with whatever follows it: "/a/Pad0.XML" gives
    // "/a/Pad0.txt". A path without it just gets ".txt" appended.
    const int cut = shape_path.toLowerCase().lastIndexOf (".xml");
    const auto stem = cut >= 0 ? shape_path.substring (0, cut) : shape_path;
    // juce::File expects an absolute path, so an empty or relative one yields the null file, which
    // reads as rating 0 and refuses writing.
    if (! juce::File::isAbsolutePath (stem))
        return {}; // no shape file, no rating
    return juce::File (stem + juce::translate (".txt"));
}

int KALB_SHAPE_PREVIEW_CONTAINER::read_rating_file (const juce::File& file)
{
    if (! file.existsAsFile())
        return 0;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return 0;
    // A rating is one digit; a few bytes are enough whatever the file holds.
    char bytes[16] = {};
    // Parsing skips white space, takes one sign and then stops at the first non-digit: " 4" gives
    // 4, "abc" gives 0. A failed read leaves nothing to parse, and the limit of nine digits keeps
    // the number within an int.
    const int got = in.read (bytes, (int) sizeof (bytes) - 1);
    int i = 0;
    while (i < got && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < got && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';
    int value = 0;
    for (int digits = 0; i < got && bytes[i] >= '0' && bytes[i] <= '9' && digits < 9; ++i, ++digits)
        value = value * 10 + (bytes[i] - '0');
    return negative ? -value : value;
}

bool KALB_SHAPE_PREVIEW_CONTAINER::write_rating_file (const juce::File& file, int value)
{
    if (file == juce::File() || file.isDirectory())
        return false;
    // Removing a rating that has no file counts as success, so the caller may clear its own copy.
    if (value <= 0)
        return ! file.existsAsFile() || file.deleteFile();
    return PresetText_replace_file (file, juce::String (value));
}

void KALB_SHAPE_PREVIEW_CONTAINER::move_entry_files_to_trash()
{
    if (! preview_path.endsWith ("0.xml"))
        return;
    // Dropping "0.xml" leaves the stem shared by the entry's files: "Pad0.xml" leads to Pad0.xml
    // up to Pad9.xml. A missing number is skipped and does not end the search.
    const auto stem = preview_path.dropLastCharacters (5);
    for (int k = 0; k <= 9; ++k)
    {
        const juce::File file (stem + juce::String (k) + juce::translate (".xml"));
        if (! file.existsAsFile())
            continue;
        const auto rating_file = get_rating_file (file.getFullPathName());
        // The user's files go to the trash, never away for good; the rating goes with its shape.
        if (PresetTrash_move (file) && rating_file.existsAsFile())
            PresetTrash_move (rating_file);
    }
}

void KALB_SHAPE_PREVIEW_CONTAINER::handleCommandMessage (int code)
{
    switch (code)
    {
        case 5000:
            // A library thumbnail moves its files itself and then reports it; a strip thumbnail
            // deletes nothing and only marks itself. The message carries no sender, so delete_mark
            // is what tells the receiver which thumbnail is meant.
            if (library_flag)
            {
                move_entry_files_to_trash();
                post_to_grandparent (5056);
            }
            else
            {
                delete_mark = true;
                post_to_grandparent (5259);
            }
            break;
        case 5274:
            speed = rate_editor->speed;
            post_to_grandparent (5274);
            // Setting this after the post is early enough, because the message is delivered only
            // once this handler has returned.
            speed_changed = true;
            break;
        case 5277:
            close_button->setVisible (true);
            repaint();
            break;
        case 5278:
            close_button->setVisible (false);
            repaint();
            break;
        default:
            break;
    }
}

void KALB_SHAPE_PREVIEW_CONTAINER::start_flash (float level)
{
    flash_level = level;
    // Resetting the clock keeps idle time out of the first tick, which could otherwise use up the
    // whole flash.
    flash_time = KALB_gui_now();
    update_timer();
    repaint();
}

void KALB_SHAPE_PREVIEW_CONTAINER::set_rate_shown (bool shown)
{
    rate_shown = shown;
    // The layout applies rate_shown to the editor. With a width or height below 1 it returns
    // early, and the change waits for the next layout.
    resized();
    repaint();
}

void KALB_SHAPE_PREVIEW_CONTAINER::set_library (bool library)
{
    library_flag = library;
    setInterceptsMouseClicks (library, true);
}

void KALB_SHAPE_PREVIEW_CONTAINER::update_timer()
{
    // The timer is started only when stopped, since startTimer on a running one would begin its
    // interval anew.
    const bool animating = flash_level > 0.0f || entry_playing;
    if (animating && ! isTimerRunning())
        startTimer (10);
    else if (! animating && isTimerRunning())
        stopTimer();
}

void KALB_SHAPE_PREVIEW_CONTAINER::timerCallback()
{
    const auto now = KALB_gui_now();
    if (! isEnabled() || ! isShowing())
    {
        // Frozen while hidden; the next paint starts the timer again.
        flash_time = now;
        stopTimer();
        return;
    }
    // The unsigned difference survives a wrap of the counter: from 4294967290 to 4 is 10 ms.
    const auto elapsed = (float) (juce::uint32) (now - flash_time);
    flash_time = now;
    if (flash_level > 0.0f)
    {
        // The flash loses 0.00148 per millisecond, so a level of 0.8 lasts about 540 ms.
        flash_level = juce::jmax (0.0f, flash_level - 0.37f * 0.004f * elapsed);
        repaint();
    }
    if (entry_playing)
    {
        // The phase runs from 0 to 2 in two seconds: up to 1 it walks forward through the shapes,
        // then back. Subtracting 2 keeps the remainder, so 2.01 goes on at 0.01; after a long
        // stall the value may still exceed 5 and restarts at 0.
        entry_phase += 0.001f * elapsed;
        if (entry_phase > 2.0f)
            entry_phase -= 2.0f;
        if (entry_phase > 5.0f)
            entry_phase = 0.0f;
        Update_Shape_to_pixel();
    }
    update_timer();
}

bool KALB_SHAPE_PREVIEW_CONTAINER::is_selected() const
{
    if (library_flag)
        return hovered;
    if (SG_Current == nullptr || SG_Current->data == nullptr)
        return false;
    const int n = (int) SG_Current->SG_LFO_SHAPE.size();
    const float v = SG_Current->data->SGC_GUI_CURRENT_IN[4];
    int selected = 0;
    // Written as a negated comparison so that a value that is not a number also selects the first
    // shape.
    if (n <= 0 || ! (v > 0.0f))
        selected = 0;
    else if (v >= 1.0f)
        selected = n - 1;
    else if (n > 1)
        selected = juce::jlimit (0, n - 1, (int) std::floor ((v + 0.5f / (float) (n - 1)) * (float) (n - 1)));
    return position == selected;
}

void KALB_SHAPE_PREVIEW_CONTAINER::check_column_count()
{
    // Eight pixels of the width are not sampled, and the result stays within 1..kMaxColumns: width
    // 100 gives 92, width 5 gives 1.
    const int count = juce::jmin (juce::jmax (getWidth(), 9), kMaxColumns + 8) - 8;
    if (count != column_count)
    {
        column_count = count;
        Update_Shape_to_pixel();
    }
}

void KALB_SHAPE_PREVIEW_CONTAINER::Update_Shape_to_pixel()
{
    update_entry_shape();
    update_column_values();
    repaint();
}

void KALB_SHAPE_PREVIEW_CONTAINER::update_entry_shape()
{
    if (entry_generator == nullptr || entry_generator->SG_LFO_SHAPE.empty())
        return;
    auto& shapes = entry_generator->SG_LFO_SHAPE;
    const int n = (int) shapes.size();
    if (n == 1)
    {
        shape->copy_from_store (shapes[0]);
        return;
    }
    const float phase = std::isfinite (entry_phase) ? entry_phase : 0.0f;
    // Folds the phase into a forward and backward position; the clamp also catches phases above 2.
    const float b = juce::jlimit (0.0f, 1.0f, phase <= 1.0f ? phase : 2.0f - phase);
    const int m = n - 1;
    const float d = 1.0f / (float) m;
    int f = 0;
    if (b >= 1.0f)
        f = m;
    else if (b > 0.0f)
        f = juce::jlimit (0, m, (int) std::floor ((b + 0.5f * d) * (float) m));
    // Here f is the shape nearest to b and l its position. With three shapes, b = 0.6 gives f = 1
    // and l = 0.5, so shapes 1 and 2 mix at 0.2; b = 0.3 also gives f = 1, and shapes 0 and 1 mix
    // at 0.6. Setting l to exactly 1 for the last shape rules out b > l there, so f + 1 stays in
    // range.
    const float l = f == m ? 1.0f : (float) f * d;
    const int mode = entry_generator->data->SG_SHAPE_MORPH_MODE;
    // The mix is written straight into the shown shape, reusing its segments: a hover tick
    // allocates nothing once the shape has its segments.
    if (b == l)
        shape->copy_from_store (shapes[(size_t) f]);
    else if (b > l)
        entry_generator->mix_Morph_Into (shape.get(), f, f + 1, (b - (float) f * d) / d, mode);
    else
        entry_generator->mix_Morph_Into (shape.get(), f - 1, f, (b - (float) (f - 1) * d) / d, mode);
}

void KALB_SHAPE_PREVIEW_CONTAINER::update_column_values()
{
    using shape_preview::finite_or_zero;
    const int N = column_count;
    if (N < 1)
        return;
    const auto& segments = shape->segments;
    const int M = (int) segments.size();
    if (M == 0)
    {
        column_values.fill (0.0f);
        return;
    }
    // -1 marks a column as free; the curve pass fills only those.
    column_values.fill (-1.0f);

    // Anchors: each segment's start value in its column (the next one when already taken).
    for (int i = 0; i < M; ++i)
    {
        // Writing the start values first keeps segments narrower than a column visible, which
        // sampling at column positions could step over.
        const auto* s = segments[(size_t) i];
        const int k = shape_preview::column_of (s->x1, N);
        if (column_values[(size_t) k] == -1.0f)
            column_values[(size_t) k] = finite_or_zero (s->y1);
        else
            column_values[(size_t) juce::jmin (k + 1, N - 1)] = finite_or_zero (s->y1);
    }
    // Sampling stops at (N - 1) / N and never reaches 1, so the end value is set here, over any
    // anchor in that column.
    column_values[(size_t) (N - 1)] = finite_or_zero (segments[(size_t) (M - 1)]->y2);

    // Curves: one forward walk through the segments fills the columns the anchors left free.
    fast_Bezier* table = bezier;
    // j only moves forward, so the walk needs the segments in ascending x order and costs about N
    // + M steps.
    int j = 0;
    for (int p = 0; p < N && j < M; ++p)
    {
        const float x = (float) p / (float) N;
        float value = 0.0f;
        bool past_end = false;
        // An x exactly on a boundary belongs to the next segment, and zero-width segments are
        // skipped.
        while (x >= finite_or_zero (segments[(size_t) j]->x2))
            if (++j >= M)
            {
                past_end = true;
                break;
            }
        if (past_end)
        {
            value = 0.5f;
        }
        else
        {
            const auto* s = segments[(size_t) j];
            const float x1 = finite_or_zero (s->x1), x2 = finite_or_zero (s->x2);
            const float y1 = finite_or_zero (s->y1), y2 = finite_or_zero (s->y2);
            const float xc = juce::jlimit (0.0f, 1.0f, finite_or_zero (s->xc));
            const float yc = juce::jlimit (0.0f, 1.0f, finite_or_zero (s->yc));
            // An x in a gap before the segment is pulled to its edge, so the curve is not
            // evaluated outside its range.
            const float at = juce::jmax (juce::jmin (x, juce::jmax (x1, x2)), juce::jmin (x1, x2));
            // Without a table the segment is drawn as a straight line, ignoring xc and yc: from 0
            // to 1 between x 0.2 and 0.6, x = 0.3 gives 0.25.
            value = table != nullptr ? table->get_Y_01_from_X_01_DATA (at, x1, x2, y1, y2, xc, yc, x2 - x1, y2 - y1)
                                     : y1 + (y2 - y1) * (x2 > x1 ? (at - x1) / (x2 - x1) : 1.0f);
            value = finite_or_zero (value);
        }
        if (column_values[(size_t) p] == -1.0f)
            column_values[(size_t) p] = value;
    }
    if (library_flag)
        speed = shape->speed;
}

int KALB_SHAPE_PREVIEW_CONTAINER::star_at (juce::Point<int> p, bool& in_star_row) const
{
    const int h = getHeight(), w = getWidth();
    // Star size comes from the height, but spacing and row position come from the width. At 240 by
    // 100, a is 24.5 and b is 40: the row spans y 22.95 to 47.45 and star 2 spans x 67.75 to
    // 92.25. A point between two stars returns 0 with in_star_row set.
    const float a = 0.7f * (float) juce::roundToInt (0.35 * h);
    const float b = (float) juce::roundToInt (w / 6.0);
    const float c = 0.5f * a, y0 = 0.88f * b - c;
    in_star_row = (float) p.y >= y0 && (float) p.y < y0 + a;
    if (! in_star_row)
        return 0;
    for (int k = 1; k <= 5; ++k)
    {
        const float left = (float) k * b - c;
        if ((float) p.x >= left && (float) p.x < left + a)
            return k;
    }
    return 0;
}

void KALB_SHAPE_PREVIEW_CONTAINER::mouseEnter (const juce::MouseEvent&)
{
    if (! library_flag)
        return;
    hovered = true;
    if (entry_generator != nullptr)
    {
        // Each hover starts from the entry's first shape, with the clock reset so that idle time
        // does not advance it.
        entry_phase = 0.0f;
        entry_playing = true;
        flash_time = KALB_gui_now();
        update_timer();
    }
    repaint();
}

void KALB_SHAPE_PREVIEW_CONTAINER::mouseExit (const juce::MouseEvent&)
{
    if (! library_flag)
        return;
    hovered = false;
    if (entry_generator != nullptr)
    {
        entry_phase = 0.0f;
        entry_playing = false;
        // With the phase back at 0 this shows the first shape again. The timer goes on if a flash
        // is still fading.
        Update_Shape_to_pixel();
        update_timer();
    }
    repaint();
}

void KALB_SHAPE_PREVIEW_CONTAINER::mouseDown (const juce::MouseEvent& e)
{
    if (! library_flag)
        return;
    bool in_row = false;
    const int star = star_at (e.getPosition(), in_row);
    if (preview_path.length() >= 3 && star > 0)
    {
        // Clicking the current rating clears it: 3 on 3 writes 0, which removes the file. The
        // shown rating changes only if the file operation succeeded, so the two stay in step.
        const int wanted = rating == star ? 0 : star;
        if (write_rating_file (get_rating_file (preview_path), wanted))
            rating = wanted;
        repaint();
        // A click on a star posts no press_id and starts no flash, though its release still posts
        // 5260.
        return;
    }
    if (auto* parent = getParentComponent())
        parent->postCommandMessage (press_id);
    start_flash (0.8f);
}

void KALB_SHAPE_PREVIEW_CONTAINER::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! library_flag)
        return;
    bool in_row = false;
    // Two quick clicks on a star only toggle the rating and do not count as a double click on the
    // shape.
    if (star_at (e.getPosition(), in_row) > 0)
        return;
    if (auto* parent = getParentComponent())
        parent->postCommandMessage (double_click_id);
    start_flash (0.8f);
}

void KALB_SHAPE_PREVIEW_CONTAINER::mouseUp (const juce::MouseEvent&)
{
    if (! library_flag)
        return;
    KALB_post_to_parent (*this, 5260);
    repaint();
}

void KALB_SHAPE_PREVIEW_CONTAINER::resized()
{
    const double w = getWidth(), h = getHeight();
    if (w < 1 || h < 1)
        return;
    const auto r = [] (double v) { return juce::roundToInt (v); };
    // Both sides come from the width, so the cross stays square at any aspect ratio.
    close_button->setBounds (r (0.73 * w), r (0.12 * h), r (0.16 * w), r (0.16 * w));
    check_column_count();
    // The editor's height is a quarter of the width, capped just under half the height: 100 by 80
    // gives 25.
    rate_editor->setBounds (r (0.1 * w), r (0.4 * h), r (0.8 * w), r (juce::jmin (0.25 * w, 0.49999997 * h)));
    rate_editor->setVisible (rate_shown);
}
