#pragma once

#include "gui/KALB_ARRAY.h"
#include "gui/KALB_SG_SELECTOR.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CLOSE.h"
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER.h"
#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SG;
class fast_Bezier;

/// A thumbnail of the shape library: a shape thumbnail that the library's strip accepts as a drag
/// source. A plain one (a factory shape or a shape of the selected entry) is dropped on a strip
/// thumbnail or beside them; a linked one (a morph entry) anywhere on the strip.
class KALB_SG_EDITOR_LOAD_THUMB : public KALB_SHAPE_PREVIEW_CONTAINER, public KALB_ARRAY::Source
{
public:
    KALB_SG_EDITOR_LOAD_THUMB (SG* sg, const int address[4], int position, fast_Bezier* bezier, bool morph_entry);

    /// Gives the thumbnail its three command ids: pressed, dropped on a strip thumbnail, and
    /// double-clicked or dropped beside the strip's thumbnails (a morph entry posts its second id
    /// wherever it is dropped on the strip).
    void set_ids (int pressed, int dropped_on, int dropped_beside);

    const bool morph_entry;
};

using KALB_SG_EDITOR_LOAD_LIST = std::vector<std::unique_ptr<KALB_SG_EDITOR_LOAD_THUMB>>;

/// The library view of the shape editor: the factory shapes (or the shapes of the chosen morph entry) at the
/// top, the morph entries of the edited generator's kind folder below on pages of 13 columns, and on the
/// right a strip of the edited generator's shapes to drop on, reorder, select or delete. Gestures become
/// engine commands (kCommandShapeReplace, kCommandShapeSetApply, kCommandShapeAppend, kCommandShapeDelete,
/// kCommandShapesReorder, kCommandShapeSelect); the generator comes back changed through `update_SG_Current`.
/// With a modifier key held, a click on a morph entry moves its set to the trash.
class KALB_SG_EDITOR_LOAD : public juce::Component,
                            public POST_COMMAND,
                            public juce::Timer,
                            public juce::DragAndDropContainer
{
public:
    KALB_SG_EDITOR_LOAD (const int address[4], SG* sg, fast_Bezier* bezier);
    ~KALB_SG_EDITOR_LOAD() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int code) override;
    /// Follows the modifier keys (trash mode) while the library is shown and enabled.
    void timerCallback() override;
    void visibilityChanged() override;
    void enablementChanged() override;
    /// The key poll while the library shows, and the slower one while the pointer is away from
    /// the plug-in's windows. Hidden or disabled (itself, its frame, or a parent) it stops.
    static constexpr int kLibraryTickMs = 10, kLibraryAwayTickMs = 200;
    /// The poll again, at once and at the full rate (the frame calls it when it shows again).
    void resume_tick();
    /// True while the poll is stopped for a hidden or disabled library.
    bool is_asleep() const { return asleep; }

    /// Takes the trash keys as they are now into `trash_mode` and the entries' look.
    void poll_trash_keys();

    /// Binds the library to a new copy of the edited generator (not owned) and rebuilds the strip.
    void update_SG_Current (SG* sg);
    /// Reads the kind folder again: factory shapes, the shape files and their morph entries,
    /// sorted and laid out.
    void Load_All_Shapes();
    /// Sorts the morph entries by `sort_mode`, renumbers them and lays the library out.
    void SORT_MORPH_SHAPES();
    /// Deletes every library thumbnail (the strip stays).
    void Delete_All_Shapes();
    /// Shows the strip thumbnails' shapes again from the bound generator.
    void refresh_thumbnails();

    /// Fills `list` with one thumbnail per shape of the entry's generator (ids 10000 + i ...).
    void Load_SELECTED_Shape (KALB_SG_EDITOR_LOAD_LIST& list, int, int, int, fast_Bezier* table,
                              KALB_SHAPE_PREVIEW_CONTAINER* entry);
    /// Highlights morph entry `index` of `list` and shows its shapes in the upper area.
    void Select_PREVIEW_CONTAINER (KALB_SG_EDITOR_LOAD_LIST& list, int index, bool);
    /// Lays out one list on the 13-column grid from `top` (a fraction of the height).
    void resize_shapes (KALB_SG_EDITOR_LOAD_LIST& list, float top, bool paged);

    /// The page row's text: "page/pages", and how many files could not be read when there are.
    juce::String page_text() const;

    int SG_address[4] = { 0, 0, 0, 0 };
    SG* SG_Current = nullptr;
    fast_Bezier* bezier = nullptr;
    float upper_top = 0.2f;
    float morph_top = 0.4f;
    bool show_factory = true;
    int selected_morph = -1;
    int factory_count = 0;
    int single_count = 0;
    int morph_count = 0;
    int unreadable_count = 0;       ///< "*.xml" entries of the folder that did not read as shapes
    int page = 0, last_page = 0, per_page = 0;
    int sg_kind = 0;
    float library_width = 0.85f;
    bool trash_mode = false;
    int sort_mode = 0;
    KALB_SG_EDITOR_LOAD_LIST factory_shapes, selected_shapes, single_shapes, morph_shapes;
    std::unique_ptr<KALB_SHAPE_PREVIEW_CONTAINER> strip_thumbnails[10];
    std::unique_ptr<KALB_SG_SELECTOR> sort_selector;
    std::unique_ptr<KALB_SG_SELECTOR_ARROW> page_left, page_right;
    std::unique_ptr<KALB_SG_EDITOR_CLOSE> close_button;
    std::unique_ptr<KALB_ARRAY> strip;

    SG* edited = nullptr;             ///< the generator last bound (as `SG_Current`)
    int rebinds = 0, thumbnail_refreshes = 0, loads = 0; ///< counts of binds, refreshes, loads
    int drags_started = 0;            ///< drags handed to the container
    int paints = 0;                   ///< paints of the library's own background (diagnostics)

private:
    KALB_SG_EDITOR_LOAD_LIST& upper_list() { return show_factory ? factory_shapes : selected_shapes; }
    void make_library_thumbnail (KALB_SG_EDITOR_LOAD_THUMB& t, int base, int n);
    void highlight (KALB_SG_EDITOR_LOAD_LIST& list, int n);
    void clear_all_highlights();
    void start_drag (KALB_SG_EDITOR_LOAD_THUMB& t);
    void choose_sort_mode();
    void trash_entry (int n);
    void add_upper_shape (int n);
    void drop_upper_shape (int n);
    void take_morph_entry (int n, bool and_close);
    void delete_marked_strip_thumbnail();
    void reorder_strip();
    void select_strip_thumbnail();
    void clear_strip();
    int strip_count() const;
    bool asleep = false;  ///< the poll stopped while hidden or disabled
};
