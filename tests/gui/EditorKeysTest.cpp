// Keys in the real editor: Escape closes the shape editor while "ESC Exits Editor" is on (its
// default), as the close button does; other keys and a closed shape editor leave the key to others.
#include "GuiTestSupport.h"

using namespace gui_test;

namespace
{
struct EditorKeysFixture : public EditorFixture
{
    bool shape_editor_showing() { return main().shape_editor != nullptr && main().shape_editor->isVisible(); }

    void open_shape_editor()
    {
        main().handleCommandMessage (5001); // the engine answers 1002 with 540
        ASSERT_TRUE (run_until ([this] { return shape_editor_showing(); }));
    }
};
} // namespace

TEST_F (EditorKeysFixture, EscapeClosesTheShapeEditorWhileThePreferenceIsOn)
{
    ASSERT_TRUE (run_until ([this] { return main().pref_cache[0]; })) << "\"ESC Exits Editor\" is on by default";
    EXPECT_TRUE (main().escape_closes_editor);
    EXPECT_TRUE (main().getWantsKeyboardFocus()) << "keys no child takes reach the window";
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    EXPECT_FALSE (main().keyPressed (escape)) << "no shape editor: the key is not taken";

    open_shape_editor();
    EXPECT_FALSE (main().keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (shape_editor_showing());
    EXPECT_TRUE (main().keyPressed (escape));
    EXPECT_TRUE (run_until ([this] { return ! shape_editor_showing(); })) << "closed as by its close button";
    EXPECT_TRUE (main().front_panel->isVisible());

    open_shape_editor();
    main().route_preference (0, false, true); // as the engine's post 566 brings it
    EXPECT_FALSE (main().keyPressed (escape));
    run_until ([] { return false; }, 3);
    EXPECT_TRUE (shape_editor_showing()) << "with the preference off Escape does nothing";
}
