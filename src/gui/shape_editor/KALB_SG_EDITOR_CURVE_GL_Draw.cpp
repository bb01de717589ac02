/*
 * Painting runs from paint through OR_render, which redraws stale masks with draw_layer, colours
 * them into an opaque composite, copies that to the screen and adds overlays and labels. A mask
 * stores only coverage; its colour and most fades are applied while compositing, so they can
 * change without redrawing the shape. The layer_dirty flags drive the work: entries 0 to 9 ask for
 * a mask, entry 10 for the composite. layer_bounds and layer_used, written when a mask is redrawn,
 * tell the compositor what it can leave out. Masks must be finished before they are composited,
 * and layers are stacked in index order.
 */
#include "gui/KALB_FONTS.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL_Geometry.h"
#include "labels/KALB_Labels.h"
#include "modulation/SG.h"
#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The canvas draws its rarely changing content into ten single-channel masks, colours them into
// one composite only when a mask was redrawn, and draws the moving overlays over that composite.
namespace kalb_canvas_draw
{
using kalb_canvas_geometry::draw_alpha;
using kalb_canvas_geometry::draw_clamp;
void draw_vline (juce::Graphics& g, float x, float y_from, float y_to, float width)
{
    g.drawLine (x, y_from, x, y_to, width);
}

/// The bits of a float, for an exact comparison of what was drawn with.
uint32_t draw_float_bits (float v)
{
    uint32_t bits;
    // Copying the bytes avoids reading a float through an integer pointer, which the language
    // leaves undefined. Compared this way, 0.0f and -0.0f count as different, and a NaN equals
    // itself when its bits match.
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

/// The smallest rectangle that holds every non-zero pixel of a single-channel image (empty when
/// the image holds nothing). Rows are tested eight bytes at a time.
juce::Rectangle<int> draw_mask_bounds (const juce::Image& mask)
{
    const int w = mask.getWidth(), h = mask.getHeight();
    if (w < 1 || h < 1)
        return {};
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
    // left and right start inverted, so the first non-empty row is searched across its full width.
    // Later rows can only widen the range.
    int top = -1, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* row = data.getLinePointer (y);
        int x = 0;
        bool found = false;
        for (; x + 8 <= w; x += 8)
        {
            uint64_t word;
            std::memcpy (&word, row + x, sizeof (word));
            if (word != 0)
            {
                found = true;
                break;
            }
        }
        // This covers the columns left after the last group of eight. With a width of 20 the word
        // loop tests columns 0 to 15 and this one tests 16 to 19.
        if (! found)
            for (; x < w; ++x)
                if (row[x] != 0)
                {
                    found = true;
                    break;
                }
        if (! found)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        // Columns already inside [left, right] need no look: only the margins are searched.
        for (int l = 0; l < left; ++l)
            if (row[l] != 0)
            {
                left = l;
                break;
            }
        for (int r = w - 1; r > right; --r)
            if (row[r] != 0)
            {
                right = r;
                break;
            }
    }
    if (top < 0)
        return {};
    // right and bottom are the last occupied pixels, while a rectangle's far edges are exclusive,
    // hence the added one. A single pixel at column 3, row 5 gives left 3, top 5, right 4, bottom
    // 6, which is a 1 by 1 area.
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}
} // namespace kalb_canvas_draw

void KALB_SG_EDITOR_CURVE_GL::paint (juce::Graphics& g)
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    // A paint of a part of the canvas leaves the rest as it was: only a whole one (within a pixel,
    // for a scaled display) catches up with every change.
    if (g.getClipBounds().expanded (1).contains (getLocalBounds()))
        paint_changed = partial_since_full = false;
    // The requests are cleared before drawing starts, so one raised while drawing is not lost.
    feed_repaint_due = false;
    repaint_asked = {};
    OR_render (g);
    draw_labels (g);
    feed_marks_painted = feed_marks_bounds();
}

// Brings the masks and the composite up to date, then draws them. Calls with nothing dirty only
// copy the composite and draw the overlays.
void KALB_SG_EDITOR_CURVE_GL::OR_render (juce::Graphics& g)
{
    using namespace kalb_canvas_draw;
    const int Wi = getWidth(), Hi = getHeight();
    const auto composite_format = composite_rgb ? juce::Image::RGB : juce::Image::ARGB;
    // A new size or composite format invalidates everything kept here. The fresh masks are
    // transparent, so their bounds are reset to empty to match, and every dirty flag is raised to
    // have the content drawn again.
    if (Wi != cached_w || Hi != cached_h || layer_images[10].getFormat() != composite_format)
    {
        cached_w = Wi, cached_h = Hi;
        for (int i = 0; i < 10; ++i)
        {
            layer_images[i] = juce::Image (juce::Image::SingleChannel, Wi, Hi, true);
            layer_bounds[i] = {};
        }
        // The composite is always opaque: an RGB image gives the same pixels and copies faster.
        layer_images[10] = juce::Image (composite_rgb ? juce::Image::RGB : juce::Image::ARGB, Wi, Hi, true);
        base_composite = juce::Image();
        base_key.clear();
        for (bool& d : layer_dirty)
            d = true;
    }
    const KALB_SHAPE& drawn = morph_shape_shown ? morph_shape : shape;
    // This mode returns before any mask is touched. Dirty flags stay raised, so pending redraws
    // are done when sg_mode drops to 3 or below.
    if (sg_mode > 3)
    {
        g.fillAll (juce::Colour (9, 9, 9));
        return;
    }

    // The view rule runs before the geometry is taken, so this geometry and the one draw_layer
    // builds for itself start from the same view state.
    apply_view_rule();
    const auto geo = kalb_canvas_geometry::make (*this);

    bool any = false, lower_redrawn = false;
    for (int i = 0; i < 10; ++i)
        any |= layer_dirty[i];
    // This has to be read before the redraw loop, which lowers the flags it looks at.
    for (int i = 0; i < 5; ++i)
        lower_redrawn |= layer_dirty[i] && layer_images[i].isValid();
    if (any)
    {
        layer_dirty[10] = true;
        for (int i = 0; i < 10; ++i)
        {
            if (! layer_dirty[i] || ! layer_images[i].isValid())
                continue;
            // Outside its bounds a mask is already transparent: only the old content is cleared.
            if (! layer_bounds[i].isEmpty())
                layer_images[i].clear (layer_bounds[i]);
            {
                // The inner block ends the mask's drawing context before draw_mask_bounds reads
                // the pixels. The flag is lowered ahead of draw_layer, so a request raised during
                // the drawing survives to the next call.
                juce::Graphics mask (layer_images[i]);
                layer_dirty[i] = false;
                ++layer_redraws[i];
                mask.setColour (juce::Colours::white);
                draw_layer (i, mask);
            }
            layer_bounds[i] = draw_mask_bounds (layer_images[i]);
        }
    }
    auto& composite = layer_images[10];
    // A change of colour or fade alone redraws no mask. It shows only if layer_dirty[10] is raised
    // as well, because the comparison of base_key sits inside this block.
    if (composite.isValid() && layer_dirty[10])
    {
        ++layer_redraws[10];
        // Points, handles and rings are hidden while the morph shape is shown, unless grid_snap is
        // on. draw_layer uses the same condition, and the two must stay in step.
        const bool points_shown = ! (morph_shape_shown && ! grid_snap);
        // Picks the colour and visibility of one layer, then pours that colour through its mask.
        // The alpha chosen here multiplies the coverage already stored in the mask.
        auto fill_layer = [&] (juce::Graphics& c, int i) {
            if (! layer_images[i].isValid())
                return;
            bool draw = true;
            switch (i)
            {
                case 0: c.setColour (grid_snap ? palette[2] : palette[1]); break;
                case 1: draw = ! grid_snap && snap_label && scale_mask != 0; c.setColour (juce::Colours::orange); break;
                case 2:
                {
                    const auto p4 = palette[4];
                    const auto dark = juce::Colour ((juce::uint8) (p4.getRed() / 1.4f), (juce::uint8) (p4.getGreen() / 1.4f),
                                                    (juce::uint8) (p4.getBlue() / 1.4f));
                    draw = block_mode && block_fade > 0.0f;
                    c.setColour (draw_alpha (dark, block_fade));
                    break;
                }
                case 3: c.setColour (juce::Colours::lightgreen.interpolatedWith (juce::Colours::royalblue, 0.64f)); break;
                case 4:
                    draw = rubber_fade * points_fade > 0.0f;
                    c.setColour (draw_alpha (juce::Colours::royalblue, rubber_fade * points_fade));
                    break;
                case 5:
                {
                    // The gradient runs from the top to the bottom of the plot. Its lower alpha
                    // goes from 0.37 to 0.777 as block_gradient_fade rises, reaching about 0.57 at
                    // one half. At 1 it nearly equals the upper 198/255, so the fill looks flat.
                    const auto base = palette[3].interpolatedWith (palette[4], block_gradient_fade);
                    c.setGradientFill (juce::ColourGradient (
                        draw_alpha (base, 198.0f / 255.0f), 0.0f, geo.y0,
                        draw_alpha (base, (1.0f - block_gradient_fade) * 0.37f + 0.777f * block_gradient_fade), 0.0f,
                        geo.y0 + geo.Ah, false));
                    break;
                }
                case 6: c.setColour (juce::Colours::white); break;
                case 7:
                    draw = points_shown;
                    c.setColour (draw_alpha (juce::Colours::white, 1.0f - 0.5f * block_gradient_fade));
                    break;
                case 8:
                    draw = points_shown;
                    c.setColour (tool == 2 || tool == 3 ? juce::Colours::orange.interpolatedWith (juce::Colours::yellow, 0.5f)
                                                        : juce::Colour (0xFFCC9999));
                    break;
                case 9: draw = points_shown; c.setColour (juce::Colours::white); break;
                default: break;
            }
            // A mask adds nothing where it is transparent: it is filled only over its bounds, and a
            // mask that holds nothing is left out.
            const auto& b = layer_bounds[i];
            // The final argument uses the image's alpha as a stencil for the current colour or
            // gradient. The clipped image is placed back at its own offset, so the mask stays
            // aligned with the canvas.
            if (draw && layer_used[i] && ! b.isEmpty())
                c.drawImageAt (layer_images[i].getClippedImage (b), b.getX(), b.getY(), true);
        };
        // Layers 0 to 4 keep still while the curve is dragged: the composite after them is kept and
        // copied, and built again only when one of them was redrawn or a colour they take changed.
        const std::vector<uint32_t> key { (uint32_t) grid_snap, (uint32_t) snap_label, (uint32_t) scale_mask,
                                          palette[1].getARGB(), palette[2].getARGB(), palette[4].getARGB(),
                                          (uint32_t) block_mode, draw_float_bits (block_fade),
                                          draw_float_bits (rubber_fade * points_fade) };
        if (lower_redrawn || ! base_composite.isValid() || base_composite.getFormat() != composite.getFormat()
            || base_composite.getBounds() != composite.getBounds() || base_key != key)
        {
            // The base is allocated without clearing, as the fill below covers every pixel with an
            // opaque colour.
            if (! base_composite.isValid() || base_composite.getFormat() != composite.getFormat()
                || base_composite.getBounds() != composite.getBounds())
                base_composite = juce::Image (composite.getFormat(), Wi, Hi, false);
            juce::Graphics b (base_composite);
            b.fillAll (juce::Colours::black.brighter (0.037f));
            for (int i = 0; i < 5; ++i)
                fill_layer (b, i);
            base_key = key;
        }
        {
            // Both images have the same format and size by now, so rows can be copied as raw
            // bytes. Only the pixels are copied, not the padding a row may have: 800 pixels with a
            // stride of 3 make 2400 bytes. The block releases both pixel views before a drawing
            // context is opened on the composite.
            const juce::Image::BitmapData from (base_composite, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData to (composite, juce::Image::BitmapData::writeOnly);
            const size_t row_bytes = (size_t) from.pixelStride * (size_t) from.width;
            for (int y = 0; y < from.height; ++y)
                std::memcpy (to.getLinePointer (y), from.getLinePointer (y), row_bytes);
        }
        juce::Graphics c (composite);
        for (int i = 5; i < 10; ++i)
            fill_layer (c, i);
        layer_dirty[10] = false;
    }
    if (! layer_dirty[10] && composite.isValid())
        g.drawImageAt (composite, 0, 0);
    if (drawn.segments.empty())
        return;
    draw_overlays (g);
}

// Draws the coverage of one layer into a mask that the caller has cleared. In a single-channel
// image only the alpha of a colour has an effect, so white with different alphas gives stronger
// and weaker parts within one layer.
void KALB_SG_EDITOR_CURVE_GL::draw_layer (int layer, juce::Graphics& g)
{
    using namespace kalb_canvas_draw;
    const KALB_SHAPE& drawn = morph_shape_shown ? morph_shape : shape;
    const auto geo = kalb_canvas_geometry::make (*this);
    const float W = geo.W, x0 = geo.x0, y0 = geo.y0, Aw = geo.Aw, Ah = geo.Ah, u = geo.u;
    const bool points_shown = ! (morph_shape_shown && ! grid_snap);
    // Curve, points, handles and rings are left out when there are no segments or when geo.n is
    // below 8.
    const bool has_curve = ! drawn.segments.empty() && geo.n >= 8.0f;
    // A case that breaks off early leaves this false, and the compositor then skips the layer.
    // When a condition such as a fade rising from zero makes a layer appear, its mask must
    // therefore be marked dirty.
    layer_used[layer] = false;

    auto vertical_grid = [&] (bool scale_style) {
        const float step = Aw / (float) grid_x;
        float p = x0;
        for (int i = 0; i <= grid_x; ++i, p += step)
        {
            const float z = geo.Z (p);
            float width = u;
            if (! scale_style)
            {
                const float f = (p - x0) / Aw;
                if (grid_x >= 12 && grid_x % 4 == 0
                    && (std::fabs (f - 0.25f) < 0.01f || std::fabs (f - 0.5f) < 0.01f || std::fabs (f - 0.75f) < 0.01f))
                    width = 3.7f * u;
                g.setColour (juce::Colours::white);
            }
            else
                g.setColour (draw_alpha (juce::Colours::white, i == 0 || i == grid_x ? 0.8f : 0.4f));
            draw_vline (g, z, y0, y0 + Ah, width);
        }
    };
    const float hl = draw_clamp (geo.Z (x0), 0.0f, W), hr = draw_clamp (geo.Z (x0 + Aw), 0.0f, W);

    switch (layer)
    {
        case 0:
        {
            layer_used[0] = true;
            float v = sg != nullptr && sg->data != nullptr ? sg->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] : 0.0f;
            // A rate that is not finite becomes 1, which selects no bands.
            if (! std::isfinite (v))
                v = 1.0f;
            int bands = 0; // 4 quarters, 3 thirds, 2 halves
            if (v < 1.0f)
            {
                if (v <= 0.0f)
                    bands = 4;
                else
                {
                    // Adding half a step before the floor rounds the rate to the nearest 1/24. A
                    // rate of 0.01 gives 0 and quarters, 0.04 gives 1 and thirds, 0.125 gives 3
                    // and halves; other steps give no bands.
                    const int i = std::min (24, (int) std::floor ((v + 1.0f / 48.0f) * 24.0f));
                    bands = i == 0 ? 4 : i == 1 ? 3 : i == 3 ? 2 : 0;
                }
            }
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x3B));
            // Takes fractions of the plot's width and maps them through the view. A band starting
            // beyond the right edge is skipped, and one that is partly outside is cut at the
            // canvas.
            auto band = [&] (float a, float b) {
                const float l = geo.Z (x0 + a * Aw), r = geo.Z (x0 + b * Aw);
                if (l < W)
                    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (draw_clamp (l, 0, W), y0, draw_clamp (r, 0, W), y0 + Ah));
            };
            if (bands == 4)
                band (0.0f, 0.25f), band (0.5f, 0.75f);
            else if (bands == 3)
                band (0.0f, 1.0f / 3.0f), band (2.0f / 3.0f, 1.0f);
            else if (bands == 2)
                band (0.0f, 0.5f);
            // With snap_label on and grid_snap off, this layer holds just the bands, and layer 1
            // supplies the lines when scale_mask is not zero.
            if (grid_snap || ! snap_label)
            {
                vertical_grid (false);
                g.setColour (juce::Colours::white);
                // With tools 1 to 4 and no grid snapping, only the top and bottom lines are drawn
                // in place of the full set of rows.
                if (tool >= 1 && tool <= 4 && ! grid_snap)
                {
                    g.drawLine (hl, y0, hr, y0, u);
                    g.drawLine (hl, y0 + Ah, hr, y0 + Ah, u);
                }
                else
                    for (int k = 0; k <= grid_y; ++k)
                    {
                        const float y = y0 + (float) k * Ah / (float) grid_y;
                        g.drawLine (hl, y, hr, y, u);
                    }
            }
            break;
        }
        case 1:
            if (grid_snap || ! snap_label || scale_mask == 0)
                break;
            layer_used[1] = true;
            for (int k = 0; k <= 96; ++k)
            {
                const int entry = k % 12 == 0 ? 2 : ((scale_mask >> (k % 12)) & 1) != 0 ? 1 : 0;
                if (entry == 0)
                    continue;
                g.setColour (draw_alpha (juce::Colours::white, entry == 2 ? 0.8f : 0.5f));
                const float y = y0 + Ah - (float) k * Ah / 96.0f;
                g.drawLine (hl, y, hr, y, 1.7f * u);
            }
            vertical_grid (true);
            break;
        case 2:
        {
            if (! block_mode)
                break;
            layer_used[2] = true;
            const float xs = std::max (-3.0f, geo.xL);
            float left = xs, width = geo.wZ;
            if (xs + geo.wZ > W + 3.0f)
            {
                left = std::min (W + 3.0f, xs);
                width = (W + 3.0f) - left;
            }
            // drawRect puts its line inside the rectangle, so growing it by 3u on each side
            // centres the 6u border on the edge of the area.
            g.drawRect (juce::Rectangle<float> (left - 3 * u, y0 - 3 * u, std::max (0.0f, width + 6 * u), std::max (0.0f, Ah + 6 * u)),
                        6 * u);
            break;
        }
        case 3:
        {
            layer_used[3] = (block_op_end != block_op_start && block_op_fade > 0.0f) || (block_mode && sel_start != sel_end);
            // Turns two plot fractions into a full-height rectangle kept within the plot. Callers
            // pass the smaller fraction first, since a selection may have been made from right to
            // left.
            auto span = [&] (float a, float b) {
                const float l = draw_clamp (geo.Z (x0 + a * Aw), x0, x0 + Aw), r = draw_clamp (geo.Z (x0 + b * Aw), x0, x0 + Aw);
                return juce::Rectangle<float>::leftTopRightBottom (l, y0, std::max (l, r), y0 + Ah);
            };
            if (block_op_end != block_op_start && block_op_fade > 0.0f)
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
                g.fillRect (span (std::min (block_op_start, block_op_end), std::max (block_op_start, block_op_end)));
            }
            if (block_mode && sel_start != sel_end)
            {
                const auto r = span (std::min (sel_start, sel_end), std::max (sel_start, sel_end));
                g.setColour (draw_alpha (juce::Colours::white, (1.0f - points_fade) * block_gradient_fade * 0.22f));
                g.fillRect (r);
                if (! r.isEmpty())
                {
                    // The outline weakens from 0.9 to 0.5 as hover_point_fade rises. This fade and
                    // those in the fill above are stored in the mask, so a change of theirs shows
                    // only after layer 3 is redrawn.
                    g.setColour (draw_alpha (juce::Colours::white, 0.5f * hover_point_fade + 0.9f * (1.0f - hover_point_fade)));
                    g.drawRect (r, 3.7f * u);
                }
            }
            break;
        }
        case 4:
        {
            if (! (rubber_fade * points_fade > 0.0f))
                break;
            layer_used[4] = true;
            // The coverage is constant because fill_layer applies the fade. While the fade stays
            // above zero, a step of it needs a new composite but no new mask.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x38));
            const float ax = geo.SX ((rubber_start - view_start) / geo.V), ay = geo.SY (rubber_start_y);
            const float bx = geo.SX ((rubber_end - view_start) / geo.V), by = geo.SY (rubber_end_y);
            // Building the rectangle from two corner points accepts them in either order, so a
            // drag in any direction works.
            g.fillRect (juce::Rectangle<float> (juce::Point<float> (ax, ay), juce::Point<float> (bx, by)));
            break;
        }
        case 5:
        {
            // Counts whole pixel columns between the plot's edges: from 10.3 with a width of 100
            // it is 110 - 11 = 99. The negated comparison also rejects a NaN.
            const float nZ = std::floor (geo.xL + geo.wZ) - std::ceil (geo.xL);
            if (! (nZ >= 8.0f) || drawn.segments.empty())
                break;
            layer_used[5] = true;
            // Only the visible columns are evaluated: the rest would be skipped anyway.
            const float first = std::ceil (geo.xL);
            // Column b lies at canvas position first + b. With first at -200, nZ at 1000 and a
            // canvas 600 wide, b runs from 200 to 799, which is canvas columns 0 to 599. t still
            // divides by the full width, so zooming does not shift the curve.
            const int b_from = (int) std::max (0.0f, -first), b_to = (int) std::min (nZ + 1.0f, W - 1.0f - first);
            auto& evaluated = const_cast<KALB_SHAPE&> (drawn);
            for (int b = b_from; b <= b_to; ++b)
            {
                const float c = first + (float) b;
                if (c < 0.0f || c >= W)
                    continue;
                const float t = (float) b / (nZ + 1.0f);
                const float v = evaluated.get_value_at_X_Position (t, bezier);
                const float y = y0 + (1.0f - draw_clamp (v, 0.0f, 1.0f)) * Ah;
                // A value of 0 puts y on the bottom edge and leaves nothing to fill.
                if (y < y0 + Ah)
                    g.fillRect (juce::Rectangle<float> (c, y, 1.0f, y0 + Ah - y));
            }
            break;
        }
        case 6:
        {
            if (! has_curve)
                break;
            layer_used[6] = true;
            juce::Path path;
            for (const auto* s : drawn.segments)
            {
                if (s->width == 0.0f && s->height == 0.0f)
                    continue;
                // bend_x and bend_y are fractions of the segment's size: a start of 0, a width of
                // 0.5 and a bend of 0.5 put the control point at 0.25. Both control points of the
                // cubic are this one point. Layer 8 computes the same position for its handles, so
                // the two must change together.
                const float bx = geo.Xc (s->x1 + s->bend_x * s->width), by = geo.Yc (s->y1 + s->bend_y * s->height);
                path.startNewSubPath (geo.Xc (s->x1), geo.Yc (s->y1));
                path.cubicTo (bx, by, bx, by, geo.Xc (s->x2), geo.Yc (s->y2));
            }
            g.strokePath (path, juce::PathStrokeType (std::max (1.7f, 2.8f * u), juce::PathStrokeType::mitered,
                                                      juce::PathStrokeType::butt));
            break;
        }
        case 7:
        {
            if (! has_curve || ! points_shown)
                break;
            layer_used[7] = true;
            const float d = 0.0217f * Ah;
            auto dot = [&] (float x, float y) { g.fillEllipse (x - d / 2, y - d / 2, d, d); };
            // Each segment gives only its start point, as the next one begins where the line goes
            // on. The final end point is added after the loop.
            for (const auto* s : drawn.segments)
                dot (geo.Xc (s->x1), geo.Yc (s->y1));
            const auto* last = drawn.segments.back();
            dot (geo.Xc (last->x2), geo.Yc (last->y2));
            // With link set and the whole shape in view, one more dot is drawn a diameter to the
            // left of the first point.
            if (drawn.link && view_start == 0.0f && view_end == 1.0f)
                dot (geo.Xc (drawn.segments.front()->x1) - d, geo.Yc (drawn.segments.front()->y1));
            break;
        }
        case 8:
        {
            if (! has_curve || ! points_shown)
                break;
            layer_used[8] = true;
            // Magnification from the zoom range, limited to 100 by the lower bound of 0.01. A
            // handle appears once its weight times k exceeds 0.5: a weight of 0.2 is hidden
            // without zoom, but a zoom range of 0.25 gives k = 4 and 0.8, which shows it.
            const float k = zoom_on ? 1.0f / std::max (0.01f, zoom_end - zoom_start) : 1.0f;
            const bool pencil = tool == 2 || tool == 3;
            for (const auto* s : drawn.segments)
            {
                if ((s->width == 0.0f && s->height == 0.0f) || ! (s->handle_weight * k > 0.5f))
                    continue;
                const float bx = geo.Xc (s->x1 + s->bend_x * s->width), by = geo.Yc (s->y1 + s->bend_y * s->height);
                // Reached only with grid_snap on, since points_shown is false otherwise. The morph
                // shape gets small rings of fixed size without lines to the end points.
                if (! pencil && morph_shape_shown)
                {
                    const float d = 0.017f * Ah;
                    g.setColour (juce::Colours::white);
                    g.drawEllipse (bx - d / 2, by - d / 2, d, d, 2.5f * u);
                    continue;
                }
                const float P = pencil ? 0.064f : 0.046f, Q = pencil ? 0.046f : 0.017f;
                // fade_bend blends the resting size Q into the larger size P. Without the pencil,
                // a fade of 0.5 and a height of 400 give 0.0315 * 400 = 12.6 pixels.
                const float d = Ah * (P * s->fade_bend + Q * (1.0f - s->fade_bend));
                if (pencil)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.28f));
                    g.fillEllipse (bx - d / 2, by - d / 2, d, d);
                    g.setColour (juce::Colours::white);
                    g.drawEllipse (bx - d / 2, by - d / 2, d, d, 2.5f * u);
                }
                else
                {
                    g.setColour (juce::Colours::white);
                    g.drawEllipse (bx - d / 2, by - d / 2, d, d, 2.5f * u);
                    g.drawLine (bx, by, geo.Xc (s->x1), geo.Yc (s->y1), 0.41f);
                    g.drawLine (bx, by, geo.Xc (s->x2), geo.Yc (s->y2), 0.41f);
                }
            }
            break;
        }
        case 9:
        {
            if (! has_curve || ! points_shown)
                break;
            layer_used[9] = true;
            const float sz = Ah * (0.048f * hover_point_fade + 0.034f * (1.0f - hover_point_fade));
            // The ring grows with its fade: 0.4 of sz at 0, 0.7 at 0.5 and the full size from 1
            // upwards.
            auto ring = [&] (float x, float y, float f) {
                const float o = f >= 1.0f ? 0.0f : (1.0f - f) * 0.3f * sz;
                const float d = std::max (0.0f, sz - 2 * o);
                g.drawEllipse (x - d / 2, y - d / 2, d, d, 3.4f * u);
            };
            const int count = drawn.count();
            for (int i = 0; i < count; ++i)
            {
                const auto* s = drawn.segments[(size_t) i];
                // The first two glow_index entries keep a start ring visible even at zero fade.
                // The last two do the same for an end point, but are compared only with the last
                // segment, the one whose end is drawn here.
                if (s->fade_start > 0.0f || i == glow_index[0] || i == glow_index[1])
                    ring (geo.Xc (s->x1), geo.Yc (s->y1), s->fade_start);
            }
            const auto* last = drawn.segments.back();
            if (last->fade_end > 0.0f || count - 1 == glow_index[2] || count - 1 == glow_index[3])
                ring (geo.Xc (last->x2), geo.Yc (last->y2), last->fade_end);
            break;
        }
        default: break;
    }
}
