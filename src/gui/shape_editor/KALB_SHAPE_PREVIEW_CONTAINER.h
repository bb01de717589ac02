#pragma once

#include "gui/shape_editor/KALB_SG_EDITOR_CLOSE.h"
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER_RATE.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class SG;
class fast_Bezier;
class KALB_SHAPE_Store;

/// The thumbnail of one stored shape, or of a whole morph entry (its shapes in `entry_generator`).
/// Strip thumbnails (properties panel, library strip) show shape `position` of the bound shape
/// generator, ignore clicks on themselves and take 5277 / 5278 from the strip (show / hide the close
/// cross). Library thumbnails (`set_library (true)`) take hover, press (`press_id`), double click
/// (`double_click_id`), release (5260), five rating stars kept in a file beside `preview_path`, and
/// animate a morph entry while hovered. Messages for the panel (5259 close, 5274 speed, 5056 entry
/// files moved to the trash) go to the parent's parent. Its timer runs only while something animates.
class KALB_SHAPE_PREVIEW_CONTAINER : public juce::Component,
                                     public juce::Timer,
                                     public juce::DragAndDropTarget
{
public:
    static constexpr int kMaxColumns = 1024;

    KALB_SHAPE_PREVIEW_CONTAINER (SG* sg, int rack, int level, int effectIndex, int generatorIndex, int position,
                                  fast_Bezier* bezier);
    ~KALB_SHAPE_PREVIEW_CONTAINER() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int code) override;
    bool isInterestedInDragSource (const SourceDetails&) override { return false; }
    void itemDropped (const SourceDetails&) override {}
    void timerCallback() override;

    /// Binds `sg` (its four ids too); with `reloadShape` shows a copy of its shape `position`
    /// when it has one. Null unbinds.
    void update_SG_Current (SG* sg, bool reloadShape);
    /// Shows a copy of `source` (the caller keeps it; null changes nothing) and sets the rate
    /// editor's speed without notification.
    void Update_Shape_from_engine (KALB_SHAPE_Store* source);
    /// Appends a shape to the morph entry (ownership passes here); at most 10 shapes, further ones
    /// and null are dropped.
    void add_Container_LFO_SHAPE (KALB_SHAPE_Store* store);
    /// Sets the shape file this thumbnail stands for and reads its rating file.
    void set_preview_Path (juce::String& path);
    /// Recomputes the shown shape of a morph entry and the column values; repaints.
    void Update_Shape_to_pixel();

    /// Starts a white flash of strength `level` (0.8 plain, 1.16 blinking) now.
    void start_flash (float level);
    /// Shows the rate editor instead of the painted rate badge (lays out and repaints).
    void set_rate_shown (bool shown);
    /// Makes this a library thumbnail (takes its own clicks) or a strip thumbnail.
    void set_library (bool library);
    /// Whether the selected look applies (hovered library thumbnail, or the selected shape).
    bool is_selected() const;
    /// The rating file of a shape file: its path up to the last ".xml" (any case) plus ".txt".
    static juce::File get_rating_file (const juce::String& shape_path);
    /// A rating file's reading: the leading decimal integer of its first bytes, 0 when missing,
    /// a folder, or holding no number.
    static int read_rating_file (const juce::File& file);
    /// Writes `rating` (1..9) to the file through a hidden sibling renamed over it, or removes the
    /// file for 0. False when it could not (an old rating then stays).
    static bool write_rating_file (const juce::File& file, int rating);

    int SG_address[4] = { 0, 0, 0, 0 };
    SG* SG_Current = nullptr;
    fast_Bezier* bezier = nullptr;
    std::array<float, kMaxColumns> column_values {};
    int column_count = 0;
    std::unique_ptr<KALB_SHAPE_Store> shape;
    juce::Path star_path;
    std::unique_ptr<SG> entry_generator;
    float entry_phase = 0.0f;
    bool entry_playing = false;
    int position = 0;
    bool delete_mark = false;
    bool library_flag = false;
    bool hovered = false;
    bool selection_highlight = false;
    juce::String preview_path;
    juce::String shape_name;
    int press_id = -1, drop_id = -1, double_click_id = -1;
    juce::uint32 flash_time = 0;
    float flash_level = 0.0f;
    int rating = -1;
    bool trash_look = false;
    float speed = 1.0f;
    bool rate_shown = false;
    bool speed_changed = false;
    std::unique_ptr<KALB_SG_EDITOR_CLOSE> close_button;
    std::unique_ptr<KALB_SHAPE_PREVIEW_CONTAINER_RATE> rate_editor;

private:
    void check_column_count();
    void update_entry_shape();
    void update_column_values();
    void move_entry_files_to_trash();
    int star_at (juce::Point<int> p, bool& in_star_row) const;
    void post_to_grandparent (int code);
    void update_timer();
};
