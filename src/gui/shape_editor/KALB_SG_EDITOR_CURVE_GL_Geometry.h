#pragma once

#include "gui/KALB_FONTS.h"
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_GL.h"

#include <algorithm>
#include <cmath>

// The canvas's drawing geometry of one paint: the curve area, the zoom mapping Z of area pixels,
// the whole-pixel curve mapping Xc, Yc and the inset mapping SX, SY of screen fractions.
namespace kalb_canvas_geometry
{
inline float draw_clamp (float v, float lo, float hi) { return std::isfinite (v) ? std::min (hi, std::max (lo, v)) : lo; }

/// A colour with alpha a (0..1, to the nearest byte).
inline juce::Colour draw_alpha (juce::Colour c, float a)
{
    return c.withAlpha ((juce::uint8) std::lrint (draw_clamp (a, 0.0f, 1.0f) * 255.0f));
}

/// A font of the editor's font map, its height kept inside JUCE's limits.
inline juce::Font draw_font (const juce::String& family, const juce::String& style, float height)
{
    return KALB_font (family, style, draw_clamp (height, 0.1f, 10000.0f));
}

struct Geometry
{
    float W = 0, H = 0, Aw = 0, Ah = 0, x0 = 0, y0 = 0, V = 1, vs = 0, xL = 0, wZ = 0, u = 0, n = 0;
    float afx = 1, afy = 1, aw = 1, ah = 1;
    /// The zoomed position of area pixel p.
    float Z (float p) const { return x0 + Aw * (((p - x0) / Aw - vs) / V); }
    float Xc (float x) const { return std::ceil (x0) + ((x - vs) / V) * (n + 1.0f); }
    float Yc (float y) const { return y0 + (1.0f - y) * Ah; }
    float SX (float p) const
    {
        const float k = afx - 1.0f / aw;
        return W * (k * p + 1.0f / aw + (1.0f - k) / 2.0f);
    }
    float SY (float q) const
    {
        const float k = afy - 0.5f / ah;
        return H * (k * q + (1.0f - k) / 2.0f - 0.5f / ah);
    }
};

inline Geometry make (const KALB_SG_EDITOR_CURVE_GL& c)
{
    Geometry geo;
    geo.W = (float) c.getWidth(), geo.H = (float) c.getHeight();
    geo.Aw = c.area_fx * geo.W, geo.Ah = c.area_fy * geo.H;
    geo.x0 = geo.W / 2 - geo.Aw / 2, geo.y0 = geo.H / 2 - geo.Ah / 2;
    geo.V = std::max (0.01f, c.view_width), geo.vs = c.view_start;
    geo.xL = geo.Z (geo.x0), geo.wZ = geo.Aw / geo.V;
    geo.u = 0.0007f * geo.Aw;
    geo.n = std::floor (geo.x0 + geo.Aw) - std::ceil (geo.x0);
    geo.afx = c.area_fx, geo.afy = c.area_fy, geo.aw = std::max (1.0f, c.area_w), geo.ah = std::max (1.0f, c.area_h);
    return geo;
}
} // namespace kalb_canvas_geometry
