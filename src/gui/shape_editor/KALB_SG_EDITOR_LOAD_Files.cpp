// The shape library's lists: the factory shapes, the files of the kind folder and their morph
// entries, the sort orders and the trash move of an entry.
#include "gui/shape_editor/KALB_SG_EDITOR_LOAD.h"

#include "gui/shape_editor/ShapeLibraryFiles.h"
#include "modulation/FactoryShapes.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"

#include <unordered_map>

void KALB_SG_EDITOR_LOAD::make_library_thumbnail (KALB_SG_EDITOR_LOAD_THUMB& t, int base, int n)
{
    t.set_library (true);
    t.set_ids (base + n, base + 10000 + n, base + 20000 + n);
    t.close_button->setVisible (false);
    t.repaint();
}

void KALB_SG_EDITOR_LOAD::Delete_All_Shapes()
{
    for (auto* list : { &factory_shapes, &selected_shapes, &single_shapes, &morph_shapes })
    {
        for (auto& t : *list)
            removeChildComponent (t.get());
        list->clear();
    }
}

void KALB_SG_EDITOR_LOAD::Load_All_Shapes()
{
    ++loads;
    Delete_All_Shapes();
    // The entries are built anew (a trashed or newly saved set shifts the positions): a chosen
    // entry's index would name another set, so the upper area goes back to the factory shapes.
    selected_morph = -1;
    show_factory = true;

    for (int n = 0; n < 12; ++n)
    {
        auto t = std::make_unique<KALB_SG_EDITOR_LOAD_THUMB> (SG_Current, SG_address, n, bezier, false);
        make_library_thumbnail (*t, 10000, n);
        KALB_SHAPE_Store shape;
        shape.start = 0.0f;
        shape.speed = 1.0f;
        _fill_factory_shape (&shape, n, false, false);
        t->Update_Shape_from_engine (&shape);
        addAndMakeVisible (*t);
        factory_shapes.push_back (std::move (t));
    }
    factory_count = 12;

    // Files that do not read as shapes get no thumbnail; they are counted for the page row.
    auto listing = ShapeLibrary_read_folder (ShapeLibrary_kind_folder (sg_kind));
    unreadable_count = listing.unreadable;
    for (size_t i = 0; i < listing.files.size(); ++i)
    {
        auto& file = listing.files[i];
        auto t = std::make_unique<KALB_SG_EDITOR_LOAD_THUMB> (SG_Current, SG_address, (int) i, bezier, false);
        t->shape_name = file.name;
        t->set_preview_Path (file.path);
        make_library_thumbnail (*t, 40000, (int) i);
        t->Update_Shape_from_engine (file.shape.get());
        addChildComponent (*t);
        single_shapes.push_back (std::move (t));
    }
    single_count = (int) single_shapes.size();

    const auto entries = ShapeLibrary_group (listing.files);
    for (size_t m = 0; m < entries.size(); ++m)
    {
        const auto& members = entries[m].members;
        const auto& first = *single_shapes[(size_t) members.front()];
        auto t = std::make_unique<KALB_SG_EDITOR_LOAD_THUMB> (SG_Current, SG_address, (int) m, bezier, true);
        make_library_thumbnail (*t, 40000, (int) m);
        juce::String path = first.preview_path;
        t->set_preview_Path (path);
        t->shape_name = first.shape_name;
        for (int k : members)
            t->add_Container_LFO_SHAPE (new KALB_SHAPE_Store (single_shapes[(size_t) k]->shape.get()));
        t->Update_Shape_to_pixel();
        t->trash_look = trash_mode; // a reload after a trash move happens with the key still held
        addAndMakeVisible (*t);
        morph_shapes.push_back (std::move (t));
    }
    morph_count = (int) morph_shapes.size();

    SORT_MORPH_SHAPES();
    if (SG_Current != nullptr)
        for (auto* list : { &factory_shapes, &single_shapes, &morph_shapes })
            for (auto& t : *list)
                t->update_SG_Current (SG_Current, false);
    resized();
    repaint();
}

void KALB_SG_EDITOR_LOAD::SORT_MORPH_SHAPES()
{
    // Each entry's keys are taken once, so the order is a strict weak one whatever the files do
    // meanwhile; equal keys keep the order of the listing.
    std::vector<ShapeLibrarySortKey> keys;
    keys.reserve (morph_shapes.size());
    for (const auto& t : morph_shapes)
    {
        const int shapes = t->entry_generator != nullptr ? (int) t->entry_generator->SG_LFO_SHAPE.size() : 0;
        keys.push_back ({ t->preview_path, t->rating, juce::jmax (1, shapes) });
    }
    const auto order = ShapeLibrary_sort_order (keys, sort_mode);
    KALB_SG_EDITOR_LOAD_LIST sorted;
    sorted.reserve (morph_shapes.size());
    for (int i : order)
        sorted.push_back (std::move (morph_shapes[(size_t) i]));
    morph_shapes = std::move (sorted);
    for (size_t i = 0; i < morph_shapes.size(); ++i)
    {
        morph_shapes[i]->position = (int) i;
        morph_shapes[i]->set_ids (40000 + (int) i, 50000 + (int) i, 60000 + (int) i);
    }
    resized();
    repaint();
}

void KALB_SG_EDITOR_LOAD::choose_sort_mode()
{
    const int m = sort_selector->current_index;
    if (m == sort_mode)
        return;
    sort_mode = m;
    // A mode that could not be stored still holds while the library lives; the old file stays.
    ShapeLibrary_write_sort_mode (m);
    SORT_MORPH_SHAPES();
}

void KALB_SG_EDITOR_LOAD::trash_entry (int n)
{
    if (n < 0 || n >= (int) morph_shapes.size() || morph_shapes[(size_t) n] == nullptr)
        return;
    auto& entry = *morph_shapes[(size_t) n];
    entry.selection_highlight = true;
    entry.repaint();
    if (ShapeLibrary_trash_entry (entry.preview_path))
        Load_All_Shapes();
}
