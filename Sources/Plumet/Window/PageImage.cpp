#include "Window/PageImage.hpp"

#include "Desktop/QtImage.hpp"

#include "Export/ScreenImage.hpp"

namespace plumet {

QSize PageImage::pixelSize(double trimWidth, double trimHeight, int pixelSide) {
    std::optional<ScreenImage::PixelSize> size =
        ScreenImage::pixelSize(Size{trimWidth, trimHeight}, pixelSide);
    if (!size)
        return {};
    return QSize(size->width, size->height);
}

bool PageImage::isReady(const Page &page, const LayoutEngine &engine, std::string_view lang) {
    return ScreenImage::isReady(page, engine, lang);
}

QImage PageImage::render(const Page &page, LayoutEngine &engine, std::string_view lang,
                         int pixelSide) {
    // A page that cannot be drawn (a picture analysis that fails, memory)
    // shows white where it would be; nothing of it reaches the author.
    try {
        return Desktop::toQImage(ScreenImage::render(page, engine, lang, pixelSide));
    } catch (...) {
        return {};
    }
}

} // namespace plumet
