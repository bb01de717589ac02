/*
 * Draws the preset browser's icon, logo and link mark from SVG data built into the program. The
 * icon is parsed anew on each call and handed to the caller as a drawable. The two marks go
 * through image_from_svg, which renders a 512 x 115 bitmap and shares it through the ImageCache
 * under a hash.
 */
#include "gui/presets/PresetBrowserResources.h"

#include "KALB_ImageData.h"

std::unique_ptr<juce::Drawable> PresetBrowser_pack_icon()
{
    return juce::Drawable::createFromImageData (KALB_ImageData::preset_pack_svg,
                                                (size_t) KALB_ImageData::preset_pack_svgSize);
}

namespace preset_browser_resources
{
juce::Image image_from_svg (const char* data, int size, juce::int64 hash)
{
    // The hash alone identifies a picture, so each SVG needs its own value; with a shared one, the
    // picture cached first would be returned for both.
    auto image = juce::ImageCache::getFromHashCode (hash);
    if (image.isValid())
        return image;
    auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
    if (drawable == nullptr)
        return {};
    image = juce::Image (juce::Image::ARGB, 512, 115, true);
    {
        // The picture's own canvas (its view box) fills the image, not the bounds of what it
        // draws: the link mark is a small arrow at the right end of a wide transparent canvas.
        juce::Rectangle<float> canvas { 0.0f, 0.0f, 512.0f, 115.0f };
        if (auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get()))
            if (! composite->getContentArea().isEmpty())
                canvas = composite->getContentArea();
        juce::Graphics g (image);
        drawable->draw (g, 1.0f,
                        juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                            .getTransformToFit (canvas, { 0.0f, 0.0f, 512.0f, 115.0f }));
    }
    // A failed parse has returned before this point and leaves nothing cached, so the next call
    // tries again.
    juce::ImageCache::addImageToCache (image, hash);
    return image;
}
} // namespace preset_browser_resources

juce::Image PresetBrowser_logo_image()
{
    return preset_browser_resources::image_from_svg (KALB_ImageData::preset_bar_logo_svg,
                                                     KALB_ImageData::preset_bar_logo_svgSize, 0x7e5a10601);
}

juce::Image PresetBrowser_link_image()
{
    return preset_browser_resources::image_from_svg (KALB_ImageData::preset_bar_link_svg,
                                                     KALB_ImageData::preset_bar_link_svgSize, 0x7e5a10602);
}
