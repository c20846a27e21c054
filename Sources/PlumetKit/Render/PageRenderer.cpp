#include "Render/PageRenderer.hpp"

#include "Layout/Print.hpp"
#include "Render/DecodedPicture.hpp"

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

} // namespace plumet::PageRenderer
