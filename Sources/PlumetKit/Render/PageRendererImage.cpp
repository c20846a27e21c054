/*
 * Makes standalone page pictures: each function creates a bitmap of the requested size, paints
 * into it and returns its image, or null when Bitmap::create gives none. `image` lets drawOnWhite
 * do the white, with the whole bitmap as both destination and paper. `pictureImage` fills the
 * bitmap white first, then draws the picture scaled from trim points to pixels and clipped to the
 * trim.
 */
#include "Render/PageRenderer.hpp"

#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/Graphics/Canvas.hpp"

namespace plumet::PageRenderer {

// A white bitmap of the size.
static std::optional<Bitmap> whitePage(int width, int height) {
    std::optional<Bitmap> bitmap = Bitmap::create(width, height);
    if (bitmap)
        bitmap->canvas().fill(Rect{0, 0, double(width), double(height)}, TextColor{1, 1, 1, 1});
    return bitmap;
}

std::shared_ptr<RGBAImage> image(const PageLayout &layout, Size trim, int width, int height,
                                 Layer layer, std::optional<int> maxImagePixels, bool clipToTrim) {
    std::optional<Bitmap> bitmap = Bitmap::create(width, height);
    if (!bitmap)
        return nullptr;
    Canvas canvas = bitmap->canvas();
    Rect paper{0, 0, double(width), double(height)};
    drawOnWhite(layout, trim, canvas, paper, layer, maxImagePixels, clipToTrim, paper);
    return bitmap->image();
}

std::shared_ptr<RGBAImage> pictureImage(std::shared_ptr<const RGBAImage> picture, Rect rect,
                                        Size trim, int width, int height) {
    std::optional<Bitmap> bitmap = whitePage(width, height);
    if (!bitmap)
        return nullptr;
    // A trim with a zero side would make the scale divide by zero, so the result stays a plain
    // white page.
    if (picture && trim.width > 0 && trim.height > 0) {
        Canvas canvas = bitmap->canvas();
        // For example, a width of 1200 pixels over a 600-point trim gives 2 pixels per point.
        canvas.scale(width / trim.width, height / trim.height);
        canvas.clip(Rect{0, 0, trim.width, trim.height});
        drawImage(std::move(picture), rect, canvas);
    }
    return bitmap->image();
}

} // namespace plumet::PageRenderer
