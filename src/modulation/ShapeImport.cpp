/*
 * Turns text and numbers from outside into values the shape code can use, replacing or clamping
 * what is out of range instead of reporting an error. The checked functions share one clamp that
 * treats NaN separately, and index_children sorts numbered child elements into slots.
 */
#include "modulation/ShapeImport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace shape_import
{
int read_atoi (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (! p.isEmpty() && p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    long long v = 0;
    // One above the largest int, so that -2147483648 can still be reached. A longer run of digits
    // stays at this cap, which also keeps v * 10 from overflowing; a positive result is then cut
    // to 2147483647.
    const long long cap = static_cast<long long> (std::numeric_limits<int>::max()) + 1;
    while (! p.isEmpty() && *p >= '0' && *p <= '9')
    {
        v = std::min (cap, v * 10 + static_cast<long long> (*p - '0'));
        ++p;
    }
    if (negative)
        v = -v;
    v = std::min<long long> (std::numeric_limits<int>::max(), std::max<long long> (std::numeric_limits<int>::min(), v));
    return static_cast<int> (v);
}

double read_double (const juce::String& text)
{
    auto p = text.getCharPointer();
    return juce::CharacterFunctions::readDoubleValue (p);
}

float finite_float_or (double v, float fallback)
{
    // A finite double such as 1e39 does not fit a float, so the range is tested before the cast.
    if (! std::isfinite (v) || std::fabs (v) > static_cast<double> (std::numeric_limits<float>::max()))
        return fallback;
    return static_cast<float> (v);
}

namespace
{
float clamped_or (double v, double lo, double hi, float fallback)
{
    // NaN needs its own test, because the clamp below would turn it into lo instead of the
    // fallback.
    if (std::isnan (v))
        return fallback;
    return static_cast<float> (std::min (hi, std::max (lo, v)));
}
} // namespace

float checked_start (double v)
{
    return clamped_or (v, -kStartLimit, kStartLimit, 0.0f);
}

float checked_speed (double v)
{
    return clamped_or (v, -kSpeedLimit, kSpeedLimit, 1.0f);
}

KALB_SHAPE_SEGMENT_Store* checked_segment (double x1, double y1, double xc, double yc, double x2, double y2)
{
    return new KALB_SHAPE_SEGMENT_Store (clamped_or (x1, 0.0, 1.0, 0.0f), clamped_or (y1, 0.0, 1.0, 0.0f),
                                         clamped_or (xc, 0.0, 1.0, 0.5f), clamped_or (yc, 0.0, 1.0, 0.5f),
                                         clamped_or (x2, 0.0, 1.0, 1.0f), clamped_or (y2, 0.0, 1.0, 1.0f));
}

void index_children (const juce::XmlElement* parent, const juce::String& prefix, size_t limit,
                     std::vector<juce::XmlElement*>& out)
{
    // Cleared before the early return, so the caller gets limit null entries even without a
    // parent.
    out.assign (limit, nullptr);
    if (parent == nullptr || limit == 0)
        return;
    const int plen = prefix.length();
    for (auto* child : parent->getChildIterator())
    {
        const juce::String& tag = child->getTagName();
        const int len = tag.length();
        // At most nine digits fit an index without overflow; leading zeros name no index.
        if (len <= plen || len - plen > 9 || ! tag.substring (0, plen).equalsIgnoreCase (prefix))
            continue;
        const juce::String digits = tag.substring (plen);
        if (! digits.containsOnly ("0123456789") || (digits.length() > 1 && digits[0] == '0'))
            continue;
        const auto i = static_cast<size_t> (digits.getLargeIntValue());
        // The first of several children with the same index wins. The pointers still belong to the
        // parent element.
        if (i < limit && out[i] == nullptr)
            out[i] = child;
    }
}
} // namespace shape_import
