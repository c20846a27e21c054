#include "Window/PageImage.hpp"

#include "Desktop/QtImage.hpp"

#include "Analysis/ImageAnalyzer.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Layout/Print.hpp"
#include "Render/ImageCache.hpp"
#include "Render/PageRenderer.hpp"
#include "Storage/BookPaths.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>

namespace plumet {

QSize PageImage::pixelSize(double trimWidth, double trimHeight, int pixelSide) {
    double longer = std::max(trimWidth, trimHeight);
    if (!(longer > 0) || pixelSide < 1)
        return {};
    // The nudge keeps a quotient such as 259.99999 from losing the last pixel.
    double scale = (pixelSide + 1e-6) / longer;
    QSize size(int(std::floor(trimWidth * scale)), int(std::floor(trimHeight * scale)));
    if (size.width() < 1 || size.height() < 1)
        return {};
    return size;
}

// The picture without text: what a page shows until its picture is analysed.
static QImage pictureAlone(const Page &page, const std::filesystem::path &picture, Size trim,
                           QSize size, int maxPixels) {
    auto decoded = ImageCache::image(picture, maxPixels);
    std::optional<Size> pixels = ImageCache::pixelSize(picture);
    if (!decoded || !pixels) {
        QImage white(size, QImage::Format_RGB32);
        white.fill(Qt::white);
        return white;
    }
    return Desktop::toQImage(PageRenderer::pictureImage(
        decoded, Print::imageRect(*pixels, trim, page.spread), trim, size.width(), size.height()));
}

// Whether the picture's analysis is ready, remembered once it is: asking the
// analyser reads and hashes the whole file, too slow to repeat for every
// step of a drag. A file changed since (another time or size) is asked anew.
static bool analysisReady(const std::filesystem::path &picture,
                          const std::optional<std::filesystem::path> &cache) {
    static std::mutex lock;
    static std::set<std::string> ready;
    std::error_code error;
    auto time = std::filesystem::last_write_time(picture, error);
    auto bytes = std::filesystem::file_size(picture, error);
    if (error)
        return ImageAnalyzer::isReady(picture, cache);
    std::string key = picture.string() + "|" + std::to_string(time.time_since_epoch().count()) +
                      "|" + std::to_string(bytes);
    {
        std::lock_guard guard(lock);
        if (ready.count(key))
            return true;
    }
    if (!ImageAnalyzer::isReady(picture, cache))
        return false;
    std::lock_guard guard(lock);
    ready.insert(key);
    return true;
}

bool PageImage::isReady(const Page &page, const LayoutEngine &engine, std::string_view lang) {
    try {
        std::optional<std::filesystem::path> picture = engine.imageURL(page, lang);
        if (!picture)
            return true;
        std::optional<std::filesystem::path> cache;
        if (engine.root())
            cache = BookPaths::cacheFolder(*engine.root());
        return analysisReady(*picture, cache);
    } catch (...) {
        return true;
    }
}

QImage PageImage::render(const Page &page, LayoutEngine &engine, std::string_view lang,
                         int pixelSide) {
    Size trim = engine.trim();
    QSize size = pixelSize(trim.width, trim.height, pixelSide);
    if (size.isEmpty())
        return {};
    // Pictures are decoded a little larger than they are shown, for a sharp
    // downscale.
    int maxPixels = int(pixelSide * 2.2);
    // A page that cannot be drawn (a picture analysis that fails, memory)
    // shows white where it would be; nothing of it reaches the author.
    try {
        if (!isReady(page, engine, lang)) {
            if (std::optional<std::filesystem::path> picture = engine.imageURL(page, lang))
                return pictureAlone(page, *picture, trim, size, maxPixels);
        }
        PageLayout layout = engine.layout(page, lang);
        return Desktop::toQImage(PageRenderer::image(layout, trim, size.width(), size.height(),
                                                     PageRenderer::Layer::all, maxPixels, true));
    } catch (...) {
        return {};
    }
}

} // namespace plumet
