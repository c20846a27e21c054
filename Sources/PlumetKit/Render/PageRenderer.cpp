#include "Render/PageRenderer.hpp"

#include "Layout/Print.hpp"
#include "Platform/Graphics/Canvas.hpp"
#include "Render/DecodedPicture.hpp"

#include <algorithm>
#include <cmath>

namespace plumet::PageRenderer {

static constexpr TextColor white{1, 1, 1, 1};

void draw(const PageLayout &layout, Size trim, Canvas &canvas, Rect dest, Layer layer,
          std::optional<int> maxImagePixels, bool clipToTrim) {
    double W = trim.width;
    double H = trim.height;
    if (!(W > 0 && H > 0))
        return;
    canvas.save();
    canvas.translate(dest.x, dest.y);
    canvas.scale(dest.width / W, dest.height / H);
    if (clipToTrim)
        canvas.clip(Rect{0, 0, W, H});

    if (layer != Layer::text) {
        std::shared_ptr<const RGBAImage> picture;
        if (layout.imageURL && layout.imageRect)
            picture = decodedPicture(*layout.imageURL, maxImagePixels);
        if (picture)
            canvas.drawImage(std::move(picture), *layout.imageRect);
        else
            canvas.fill(
                Rect{-Print::bleed, -Print::bleed, W + 2 * Print::bleed, H + 2 * Print::bleed},
                white);
        for (const BlockLayout &block : layout.blocks)
            if (block.bubble)
                drawBubble(*block.bubble, canvas, dest.width / W);
    }
    if (layer != Layer::background) {
        for (const BlockLayout &block : layout.blocks)
            for (const LaidLine &line : block.lines)
                if (line.ctLine)
                    canvas.drawLine(*line.ctLine, line.text, line.x, line.baseline);
    }
    canvas.restore();
}

// The whole pixels of `paper` that the picture paints with opaque colour at
// full coverage: its place mapped the way `draw` maps it (a translation and a
// scale), shrunk to whole pixels, within the trim when clipped. Absent when
// the picture is missing, has any pixel that is not opaque, or is larger
// than cairo draws (`draw` leaves it out then).
static std::optional<Rect> pictureCover(const PageLayout &layout, Size trim, Rect dest,
                                        const std::shared_ptr<const RGBAImage> &picture,
                                        bool clipToTrim, Rect paper) {
    if (!layout.imageURL || !layout.imageRect)
        return std::nullopt;
    constexpr int cairoMaxSide = 32767;
    if (!picture || picture->width > cairoMaxSide || picture->height > cairoMaxSide ||
        !std::all_of(picture->pixels.begin(), picture->pixels.end(),
                     [](std::uint32_t p) { return RGBAImage::alpha(p) == 255; }))
        return std::nullopt;
    double sx = dest.width / trim.width;
    double sy = dest.height / trim.height;
    Rect place = *layout.imageRect;
    double left = dest.x + sx * place.x;
    double top = dest.y + sy * place.y;
    double right = dest.x + sx * (place.x + place.width);
    double bottom = dest.y + sy * (place.y + place.height);
    if (clipToTrim) {
        left = std::max(left, dest.x);
        top = std::max(top, dest.y);
        right = std::min(right, dest.x + sx * trim.width);
        bottom = std::min(bottom, dest.y + sy * trim.height);
    }
    left = std::max(std::ceil(left), paper.x);
    top = std::max(std::ceil(top), paper.y);
    right = std::min(std::floor(right), paper.x + paper.width);
    bottom = std::min(std::floor(bottom), paper.y + paper.height);
    if (!(left < right && top < bottom))
        return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

void drawOnWhite(const PageLayout &layout, Size trim, Canvas &canvas, Rect dest, Layer layer,
                 std::optional<int> maxImagePixels, bool clipToTrim, Rect paper) {
    // Held until the page is drawn, so that `draw` finds the same picture
    // rather than decoding it again.
    std::shared_ptr<const RGBAImage> picture;
    if (layer != Layer::text && layout.imageURL && layout.imageRect)
        picture = decodedPicture(*layout.imageURL, maxImagePixels);
    std::optional<Rect> cover = layer == Layer::text || !(trim.width > 0 && trim.height > 0)
                                    ? std::nullopt
                                    : pictureCover(layout, trim, dest, picture, clipToTrim, paper);
    if (!cover) {
        canvas.fill(paper, white);
    } else {
        // The bands above and below the cover, then the two beside it.
        double paperRight = paper.x + paper.width;
        double paperBottom = paper.y + paper.height;
        double coverRight = cover->x + cover->width;
        double coverBottom = cover->y + cover->height;
        for (Rect band : {Rect{paper.x, paper.y, paper.width, cover->y - paper.y},
                          Rect{paper.x, coverBottom, paper.width, paperBottom - coverBottom},
                          Rect{paper.x, cover->y, cover->x - paper.x, cover->height},
                          Rect{coverRight, cover->y, paperRight - coverRight, cover->height}})
            if (band.width > 0 && band.height > 0)
                canvas.fill(band, white);
    }
    draw(layout, trim, canvas, dest, layer, maxImagePixels, clipToTrim);
}

} // namespace plumet::PageRenderer
