#pragma once

#include "engine/chain/ChainPayloads.h"
#include "gui/KALB_OPENGL_FINAL_FX_Mouse.h"
#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

struct KALB_HOST_PARAM;
class KALB_SHAPE_Store;
class KALB_SHAPE_Short;

/// Option tags of an element's label that the engine's option record does not keep, parsed once
/// per element when a list is taken.
struct FFX_PANEL_OPTIONS
{
    std::vector<int> hide_numbers; ///< the number of every ":H(" n ")" tag, in label order
    bool no_curve_draw = false;    ///< ":NOCURVEDRAW:"
    bool show_db_visual = false;   ///< ":SHOWDBVISU:"
    int flux_arc = -1;             ///< d of "FLUXARC" d, -1 none
    int morph_menu = -1;           ///< d of "MORPHMENU" ... d, -1 none
};

/// A new element with the drawing fields of `source` (ids, kind, rectangle, grid, label placement,
/// colours, parameters, positions, texts and trail); never its curve, never its option record.
FFX_Element* FFX_Element_copy (const FFX_Element* source);

/// Writes the 256 value-lock flags to "userlock.txt" in the Preferences folder through a temporary
/// sibling, so a failed write keeps the old file. Returns whether the file was replaced.
bool _VEXO_set_all_lock_user (const bool locks[256]);

/// Help text `index` (0..39; empty outside), as the help bar shows it.
juce::String KALB_OPENGL_FINAL_FX_help_text (int index, bool packs_exist, const juce::String& export_folder = {});
/// The update drop hint of a version 101..199 ("Drop to Update to 1.0.5"); empty for others.
juce::String KALB_OPENGL_FINAL_FX_update_hint (int version);

/// The about panel's format name of a host wrapper type ("VST3", "LV2"; a blank for none).
juce::String KALB_OPENGL_FINAL_FX_format_name (int wrapper_type);

/// The emphasis of a hovered knob's "+" value text at hover level `level`: 0 below 0.3, then
/// 0.7 * min(1, level - 0.3).
inline float KALB_hover_emphasis (float level) { return level < 0.3f ? 0.0f : 0.7f * juce::jmin (1.0f, level - 0.3f); }

/// The uniforms of the lightning arc for one frame.
struct KALB_ARC_UNIFORMS
{
    float location_x = 0, location_y = 0.5f, zoom = 1.2f, note = 0, volume = 0, lightning = 0, maximize = 0.195f;
    float ellipse_w = 0.183f, ellipse_h = 0.8f, colorred = 1, colorblue = 0.5f;
};

inline bool operator== (const KALB_ARC_UNIFORMS& a, const KALB_ARC_UNIFORMS& b)
{
    return a.location_x == b.location_x && a.location_y == b.location_y && a.zoom == b.zoom && a.note == b.note
        && a.volume == b.volume && a.lightning == b.lightning && a.maximize == b.maximize && a.ellipse_w == b.ellipse_w
        && a.ellipse_h == b.ellipse_h && a.colorred == b.colorred && a.colorblue == b.colorblue;
}

/// What the OpenGL pass draws left of the element drawing: the target's size, the background
/// quad's extent (the whole panel behind the about panel), and the arc with its uniforms.
struct LEFT_PART_KEY
{
    int width = 0, height = 0;
    bool whole = false, arc = false;
    KALB_ARC_UNIFORMS uniforms;
    bool operator== (const LEFT_PART_KEY& o) const
    {
        return width == o.width && height == o.height && whole == o.whole && arc == o.arc && (! arc || uniforms == o.uniforms);
    }
};

/// The arc's uniforms from its ten inputs (each 0..1), the strike flag, the target size and two
/// draws of a uniform 0..1 generator (used only in strike mode).
KALB_ARC_UNIFORMS KALB_arc_uniforms (const float inputs[10], bool strike, float W, float H, float r1, float r2);

/// The arc shader's text, as embedded; empty when the plug-in carries none.
juce::String KALB_arc_shader_text();

/// The front panel: the element list the engine describes, the tables derived from it, the edits
/// that reach host parameters, and the cached drawing of the elements.
class KALB_OPENGL_FINAL_FX : public juce::Component, public POST_COMMAND, public juce::Timer, public juce::OpenGLRenderer
{
public:
    static constexpr int kMaxElements = 255; ///< the largest list taken
    static constexpr int kSlots = 256;       ///< slots of every per-element table

    KALB_OPENGL_FINAL_FX();
    ~KALB_OPENGL_FINAL_FX() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;
    /// The panel takes every key while it has the keyboard focus (a click gives it that): none
    /// reaches the host.
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool is_down) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

    // ---- the OpenGL pass (rendering thread)
    void newOpenGLContextCreated() override { initialise(); }
    void renderOpenGL() override { render(); }
    void openGLContextClosing() override { shutdown(); }
    void initialise();
    void render();
    void shutdown();
    /// Attaches the OpenGL context once the panel shows on a screen and the desktop allows it.
    void attach_opengl_when_shown();
    /// Looks up the "FLUXARC" elements once and takes the arc inputs from the list (steps of the
    /// render pass; the caller holds `FFX_List_lock`). Returns the strike flag.
    bool update_arc_inputs();

    // ---- element list and derived tables

    /// Takes a kPostPanelElements list (the panel owns it from the call on): true when taken, false for null
    /// or a list over 255 elements, which is freed whole while the current list stays.
    bool set_FFX_List_And_Rebuilt_OPENGL (FFX_Element_List* list);
    /// A kPostKnobUpdate element update; the panel takes `shape` and `trail` and frees them.
    void set_FFX_UPDATE_OPENGL (int pos, int grid_x, int grid_y, int shapes, float in, float out, float follow,
                                bool live, KALB_SHAPE_Store* shape, KALB_KNOB_ANIMATION* trail);
    /// Sets element `pos`'s value text (copied, 127 bytes at most, cut on a character); `text` may be null.
    void set_FFX_Label_Value (int pos, const char* text, bool force);
    void update_HIDE_SHOW_FFX();
    void update_ACTIVE_OR_SLAVE();
    void update_VISUAL_DST_SRC();
    void delete_HIDE_SHOW_FFX_MAP();
    void clear_and_delete_FFX_ALL_ELEMENTS();
    /// Sets the element's redraw flag (inside the list) and asks for a repaint of its rectangle.
    void mark_element (int pos);
    /// Marks every element and the layers 0..3 and 5, and asks for a repaint.
    void mark_all_for_redraw();
    /// What the left part covers on the panel: the background quad and the arc (the whole panel
    /// behind the about panel).
    juce::Rectangle<int> left_part_area() const;
    /// The part of the panel an update of element `pos` repaints (its live drawing); empty for none.
    juce::Rectangle<int> element_repaint_area (int pos) const;
    /// The element at `index`, or null.
    FFX_Element* get_element (int index) const;

    // ---- edits, options, locks, preferences

    /// One edit of element `pos` (modes 0..4); false when refused, else whether the label begins
    /// with "+" or "*".
    bool _____Set_Parameter_from_GUI (bool unused, bool to_host, int pos, int mode, float value);
    bool FFX_PROPS_ALLOW_EDIT (int pos);
    bool FFX_PROPS_NOCURVEDRAW (int pos);
    /// New copies of `element`, one per button of a grid; the caller owns them. Null when empty.
    static std::vector<FFX_Element*>* get_Button_Sub_Element (const FFX_Element* element, int columns, int rows,
                                                             int extra, float margin_x, float margin_y);
    /// Applies preference `index` (0..23); `from_user` for a change the user made.
    void set_Preference (int index, bool value, bool from_user);
    /// Ends every change gesture the panel opened (closing editor, lost mouse).
    void end_open_gestures();

    // ---- drawing

    /// Paints the panel: the layer images for the current size, the elements, then the overlay.
    void FFX_OR_paint (juce::Graphics& g);
    /// Draws the elements: seven cached layers, their composite and the live pass.
    void FFX_OR_render (juce::Graphics& g);

    // ---- the element list (message thread writes; the render pass reads under the lock)
    std::vector<FFX_Element*> FFX_ALL_ELEMENTS;
    std::mutex FFX_List_lock;
    std::array<KALB_SHAPE_Short*, kSlots> FFX_SHORT_SHAPES {};
    std::array<FFX_PANEL_OPTIONS, kSlots> PANEL_OPTIONS;
    std::vector<bool> FFX_REDRAW = std::vector<bool> (kSlots, true);
    std::vector<float> VALUE_SHOW_TIME; ///< per element of the list: emphasis of the value text
    bool LAYER_DIRTY[7] = {};
    bool FFX_ACTIVE[kSlots];
    std::array<std::vector<int>, kSlots> HIDE_LINKS, SHOW_LINKS;
    bool HIDE_FFX[kSlots] = {};
    bool SHOW_FFX_SET[kSlots] = {};
    bool SHOW_FFX_VALUE[kSlots] = {};
    int VISUAL_SRC[kSlots], VISUAL_DST[kSlots], VISUAL_MODE[kSlots];
    float VISUAL_VALUES[kSlots][4];
    bool LIVE_FLAG[kSlots] = {};
    float FLASH_SHAPE_A[7] = {}, FLASH_SHAPE_B[7] = {};
    bool FLASH_SHAPE_B_ON = false;
    juce::uint32 FLASH_COLOUR = 0;
    int FULL_REDRAW_COUNTDOWN = -1;
    int TRAIL_FLAG = 0;
    std::vector<KALB_HOST_PARAM*>* HOST_PARAMS = nullptr;

    // ---- edits and preferences
    float EDIT_START_VALUE = 0.0f;
    bool USER_LOCK[kSlots] = {};
    bool USER_LOCK_RELOAD = true;
    bool PREF_FULL_GL = true;
    bool PREF_WHEEL_KNOBS = false;
    bool PREF_HIDE_CURSOR = false;
    bool PREF_WAVE_GLOW = true;
    bool PREF_FAST_ANIMATION = true;
    bool PREF_HALF_GLOW = false;
    bool PREF_HIGH_CONTRAST = false;
    bool PREF_RIGHT_CLICK_MENU = false;
    int timer_period_ms = 5; ///< the animation timer's period (5 ms; 1 or 35 ms by preference 13)
    int PANEL_SIZE = -1;     ///< width the layer images were made for; -1 rebuilds them
    int panel_height = -1;   ///< height the layer images were made for

    // ---- interaction state (set by the mouse handlers and the timer)
    bool DRAG_ACTIVE = false;
    int DRAG_INDEX = -1;
    int RELEASE_INDEX = -1;
    float KNOB_GLOW_LEVEL = 0.0f, KNOB_GLOW_PULSE = 0.0f, KNOB_GLOW_GAIN = 0.0f;
    bool DRAG_FINE = false;        ///< the held knob moves in fine steps (its glow pulses)
    float KNOB_GLOW_PHASE = 0.0f;  ///< phase of the fine-edit pulse
    bool HOVER_ACTIVE = false;
    int HOVER_INDEX = -1;
    float HOVER_LEVEL = 0.0f;
    bool PRESS_ACTIVE = false;
    int PRESS_INDEX = -1;
    bool WHEEL_ACTIVE = false;
    int WHEEL_INDEX = -1;
    float LOCK_MODE_LEVEL[4] = {};
    float FLASH_LEVEL = 0.0f;
    float LAYER_OPACITY[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };

    // ---- state the editor and the main window write
    bool ENGINE_RUNNING = false;
    float BLACK_LEVEL = 1.0f;
    int HOVER_HELP_INDEX = -1;
    int HELP_INDEX = -1;
    bool HELP_OR_SETTINGS_OPEN = false;
    juce::String HELP_TEXT;
    int HELP_TEXT_ID = -1;
    bool LOCK_MODE_FLAGS[4] = {};
    bool VALUE_LOCK_MARKS[4] = {};    ///< value lock mode 0..3 at editor creation
    bool FIRST_PRESET_FLAG = false;
    bool PACKS_EXIST = false;
    int SCALE_MASK = 0;
    int SCALE_ROOT = 0;
    bool HOST_PLAYING = false;
    bool FOLLOWS_TRANSPORT = false;
    bool about_open = false;
    float about_alpha = 0.0f;  ///< about panel fade; above 0 it covers the panel
    int wrapper_type = 0;      ///< the host wrapper type (juce::AudioProcessor::WrapperType)

    // ---- hover
    bool HOVER_NOTHING = true;
    bool CURVE_HOVER_ON = false;
    int CURVE_HOVER_INDEX = -1;
    float CURVE_HOVER_LEVEL = 0.0f, CURVE_PRESS_LEVEL = 0.0f;
    bool CURVE_BUTTON_HOVER = false;
    bool KNOB_ARROW_ON = false, KNOB_ARROW_LEFT = false;
    juce::Point<float> KNOB_ARROW_CENTRE;
    float KNOB_ARROW_INNER = 0.0f, KNOB_ARROW_OUTER = 0.0f;
    char device_name[128] = {};

    // ---- OpenGL
    juce::OpenGLContext gl_context;
    std::unique_ptr<juce::OpenGLGraphicsContextCustomShader> arc_shader;
    juce::OpenGLTexture background_texture;
    bool arc_scan_pending = true;
    int arc_element[10] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    float arc_value[10] = {};
    std::atomic<bool> arc_strike { false }; ///< the last frame's strike flag (rendering thread)
    std::atomic<bool> arc_striking { false }; ///< the arc strikes: each frame draws it anew (rendering thread)
    std::atomic<bool> gl_drawing { false }; ///< the OpenGL pass draws the left fifth (shader compiled)
    std::atomic<int> gl_frames { 0 };       ///< frames rendered (diagnostics and tests)
    std::atomic<int> arc_passes { 0 };      ///< arc shader fills (diagnostics and tests)
    std::atomic<int> left_part_draws { 0 }; ///< drawings of the background quad and the arc (diagnostics and tests)
    std::atomic<int> textures_uploaded { 0 }; ///< background pictures uploaded into the texture (diagnostics and tests)
    std::atomic<int> screen_clears { 0 };   ///< frames that cleared the screen under the panel's picture (diagnostics and tests)
    KALB_ARC_UNIFORMS arc_uniforms;         ///< the last frame's uniforms (rendering thread)
    float arc_signature = 0.0f;             ///< the arc inputs the last frame request saw (message thread)

    // ---- frame gate and list requests (message thread)
    juce::uint32 last_frame_ms = 0;
    int list_request_count = 0;
    int frames_since_start = 0; ///< animation frames (diagnostics)
    float redraw_delay = 0.0f;
    /// RING_A: the double-click flash, RING_B: the knob's step arrow (set by the mouse handlers).
    float RING_A_LEVEL = 0.0f, RING_B_LEVEL = 0.0f;
    bool RING_A_LEFT = false, RING_B_LEFT = false;
    juce::Point<float> RING_A_CENTRE, RING_B_CENTRE;
    float RING_A_INNER = 0.0f, RING_A_SIZE = 0.0f, RING_B_INNER = 0.0f, RING_B_SIZE = 0.0f;

    int UPDATE_DROP_VERSION = -1;
    float UPDATE_DROP_LEVEL = 0.0f, PACK_DROP_LEVEL = 0.0f, PRESET_DROP_LEVEL = 0.0f;
    float HELP_LEVEL = 0.0f;
    juce::String EXPORT_FOLDER; ///< shown by help text 11
    bool PACK_DROP_SHOWN = false;
    juce::String PACK_DROP_NAME;
    bool PRESET_DROP_SHOWN = false;
    juce::String PRESET_DROP_NAME;

    bool preferences[24] = {};
    int hide_show_updates = 0; ///< recomputations of the hide and show flags (diagnostics)
    int layers_rasterised = 0; ///< cached layer images drawn again (diagnostics and tests)
    int composites_made = 0;   ///< compositions of the cached layers into one image (diagnostics and tests)

    // ---- drawing state
    juce::Image LAYER_IMAGES[8];
    juce::Image BACKGROUND_IMAGE; ///< drawn from the list; a new list draws it again
    juce::Image ABOUT_IMAGE;
    juce::Image GLOW_IMAGE; ///< the trail dots' glow, made with the layer images (half size by preference 14)
    int glow_images_made = 0; ///< how often the glow was computed (diagnostics and tests)
    /// The glow sprite of `size` x `size` pixels: white, its alpha falling steeply from the centre.
    static juce::Image make_glow_image (int size);
    float panel_aspect = 1.0f;

    /// Moves every fade by `dt` seconds; true while something still moves.
    bool step_fades (float dt);
    /// Whether a level differs from its target (the timer must run).
    bool fades_pending() const;
    /// Whether element `i`'s "+" value text is held shown (hovered, pressed, dragged or wheeled).
    bool value_text_held (int i) const;
    /// The timer ticks one animation frame spans: the frame gate over the timer period, rounded up.
    int ticks_per_frame() const;
    /// The fade time of a frame `since_frame_ms` after the previous one: one timer period per frame
    /// at the timer's own pace, stretched in proportion when the ticks come late.
    float frame_fade_time (juce::uint32 since_frame_ms) const;
    /// Starts the animation timer when it sleeps.
    void wake();
    /// One animation frame of the timer (after the frame gate); true while something still moves.
    bool animation_frame (float dt);
    /// Whether the arc inputs changed since the last frame request; the OpenGL pass then renders.
    bool arc_inputs_changed();

    // ---- mouse editing and menus (KALB_OPENGL_FINAL_FX_Mouse.cpp, KALB_OPENGL_FINAL_FX_Menus.cpp)
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    /// Ends a mouse edit whose panel is no longer showing (hidden, detached) mid-gesture.
    void end_mouse_edit_when_hidden();
    /// Switches master `master` (0..31) on: every element that is that master and is off goes to 1.
    void Activate_Master (int master);
    /// Rebuilds the master tables from the list's ":ISUNITSRC(n)" and ":ISUNITDST(n)" tags.
    void build_master_tables();
    void refresh_master_values();
    /// Switches on every master that element `pos` needs and that is off; true when one was.
    bool switch_on_masters_of (int pos);
    /// One step of the mouse timer: fades of the double-click flash and the wheel, the menus.
    void mouse_timer_step();
    void show_lock_menu();
    void show_morph_menu();
    void show_value_menu();
    void take_lock_menu_result (int result);
    void take_morph_menu_result (int result);
    /// Ends an open knob edit and its change gesture (lost mouse, closing panel, replaced list).
    void cancel_mouse_edit();
    FFX_MOUSE_STATE mouse;

private:
    juce::uint32 last_tick_ms = 0;
    std::mutex background_lock; ///< guards `BACKGROUND_IMAGE` between the message and rendering threads
    juce::Image gl_background;  ///< the picture the texture holds (rendering thread)
    /// The background quad and the arc as last drawn: an OpenGL image that the 2-D painting
    /// composites where it repaints the left part (rendering thread).
    struct
    {
        juce::Image image;
        LEFT_PART_KEY key;
        bool valid = false;
    } left_part;
    /// Whether the left part's image exists at the key's size (made when it does not).
    bool left_part_cached (const LEFT_PART_KEY& key);
    /// Draws the left part's image into the panel's painting (the OpenGL painting only).
    void paint_left_part (juce::Graphics& g);
    /// The OpenGL painting fills opaque black where the rest of the paint may leave the picture
    /// see-through (outside `opaque`, the part the paint covers with opaque pixels), except where
    /// the pass draws the left part on the screen itself: the screen then needs no clearing under
    /// the picture, and every pixel shows as it did over the cleared screen.
    void fill_under_picture (juce::Graphics& g, juce::Rectangle<int> opaque);
    /// The pass draws the left part straight onto the screen (no frame buffer of its own could be
    /// made): the painting leaves that part see-through (rendering thread).
    std::atomic<bool> left_part_on_screen { false };
    /// The panel's cached picture may hold see-through pixels: the pass clears the screen under it
    /// (true until a whole paint made it opaque; rendering thread).
    std::atomic<bool> picture_see_through { true };

    /// Draws the background quad and the arc into frame buffer `target` (0: the screen, as it
    /// stands); false when the arc could not be drawn this time.
    bool draw_left_part (const LEFT_PART_KEY& key, unsigned int target);
    juce::Image left_fifth, left_fifth_source; ///< the left fifth of the picture at the panel's size, and its source
    void draw_flash_and_rings (juce::Graphics& g);
    /// Asks for a repaint of element `pos`'s rectangle (what its live drawing covers) at the next
    /// animation frame.
    void repaint_element (int pos);
    juce::RectangleList<int> frame_area; ///< what the next animation frame repaints, rectangle by rectangle
    /// Asks for `area` to be repainted by the next animation frame (the frame gate bounds the
    /// frames; the frame repaints each of its rectangles, not their bounds).
    void request_frame (juce::Rectangle<int> area);
    void make_short_shape (int pos, const KALB_SHAPE_Store* source);
    void parse_panel_options (int pos);
    bool label_starts_with_plus_or_star (const FFX_Element& e) const;
    void post (int code, float f0, int i0);

    void paint_about (juce::Graphics& g);
    void take_help_text (int j, const FFX_Element& e);
    void decide_knob_arrow (int j, const FFX_Element& e, float dx, float r, juce::Point<float> centre);

    // drawing helpers
    void draw_layer_background (juce::Graphics& g);
    void make_background (juce::Graphics& g);
    void draw_name (juce::Graphics& g, const FFX_Element& e, bool dark_on_lit);
    void draw_buttons (juce::Graphics& g, int index, FFX_Element& e);
    void draw_knob (juce::Graphics& g, int index, const FFX_Element& e);
    void draw_value_text (juce::Graphics& g, int index, FFX_Element& e);
    void draw_lock_marker (juce::Graphics& g, int index, const FFX_Element& e);
    void draw_curve_grid (juce::Graphics& g, int index, const FFX_Element& e);
    void draw_curve (juce::Graphics& g, int index, const FFX_Element& e);
    void draw_curve_live (juce::Graphics& g, int index, const FFX_Element& e);
    /// What element `index`'s live drawing may cover: its repaint area, with a display's level bar.
    juce::Rectangle<int> live_drawing_area (int index) const;
    void draw_curve_hover (juce::Graphics& g, const FFX_Element& e);
    void draw_trail_dots (juce::Graphics& g, int index, const FFX_Element& e, float thick);
    void draw_overlay (juce::Graphics& g);

    std::vector<int> open_gestures; ///< host indices with a change gesture the panel began

    // mouse editing helpers
    bool knob_hit (const FFX_Element& e, juce::Point<int> p, float* dx = nullptr, float* r = nullptr) const;
    bool rect_hit (const FFX_Element& e, juce::Point<int> p) const;
    bool element_takes_mouse (int i);
    void end_knob_edit();
    bool press_is_current();
    bool toggle_user_lock (int index);
    void wake_mouse_timer();
    void start_master_flash (const FFX_Element& e);
    /// Raises the morph-shape menu for a display; false when none could be (no shape, a box open).
    bool request_morph_menu (int display_index, int source_index, float position, const KALB_SHAPE_Short* shape);
    void clear_morph_selection();
    void post_morph (int code, int i0, KALB_SHAPE_Store* shape);
    void start_with_morph (bool ranged);
};
