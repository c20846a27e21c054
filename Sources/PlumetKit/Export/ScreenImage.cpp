#include "Export/ScreenImage.hpp"

#include "Analysis/ImageAnalyzer.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Layout/Print.hpp"
#include "Render/ImageCache.hpp"
#include "Render/PageRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <mutex>
#include <set>
#include <string>

namespace plumet::ScreenImage {

namespace fs = std::filesystem;

std::optional<PixelSize> pixelSize(Size trim, int pixelSide) {
    double longer = std::max(trim.width, trim.height);
    if (!(longer > 0) || pixelSide < 1)
        return std::nullopt;
    // The nudge keeps a quotient such as 259.99999 from losing the last pixel.
    double scale = (pixelSide + 1e-6) / longer;
    PixelSize size{int(std::floor(trim.width * scale)), int(std::floor(trim.height * scale))};
    if (size.width < 1 || size.height < 1)
        return std::nullopt;
    return size;
}

// A picture file as it was when its analysis was found ready.
struct ReadyFile {
    std::string path;
    fs::file_time_type::rep time = 0;
    std::uintmax_t bytes = 0;

    auto operator<=>(const ReadyFile &) const = default;
};

// Whether the picture's analysis is ready, remembered once it is: asking the
// analyser reads and hashes the whole file, too slow to repeat for every
// step of a drag. A file changed since (another time or size) is asked anew.
static bool analysisReady(const fs::path &picture, const std::optional<fs::path> &cache) {
    static std::mutex lock;
    static std::set<ReadyFile> ready;
    std::error_code error;
    auto time = fs::last_write_time(picture, error);
    auto bytes = fs::file_size(picture, error);
    if (error)
        return ImageAnalyzer::isReady(picture, cache) || ImageAnalyzer::gaveNoPicture(picture);
    ReadyFile file{picture.string(), time.time_since_epoch().count(), bytes};
    {
        std::lock_guard guard(lock);
        if (ready.count(file))
            return true;
    }
    // A picture that was tried and gave none never gets an analysis: the
    // page is laid out without it rather than waiting for ever.
    if (!ImageAnalyzer::isReady(picture, cache) && !ImageAnalyzer::gaveNoPicture(picture))
        return false;
    std::lock_guard guard(lock);
    ready.insert(std::move(file));
    return true;
}

bool isReady(const Page &page, const LayoutEngine &engine, std::string_view lang) {
    try {
        std::optional<fs::path> picture = engine.imageURL(page, lang);
        if (!picture)
            return true;
        // Where the engine keeps its analyses: never at its root once the
        // folder there is no longer the book's.
        std::shared_ptr<const FolderHandle> held;
        return analysisReady(*picture, engine.analysesFolder(held));
    } catch (...) {
        return true;
    }
}

// The picture without text where it prints; a white page when the picture
// cannot be decoded.
static std::shared_ptr<RGBAImage> pictureAlone(const Page &page, const fs::path &picture, Size trim,
                                               PixelSize size, int maxPixels) {
    auto decoded = ImageCache::image(picture, maxPixels);
    std::optional<Size> pixels = ImageCache::pixelSize(picture);
    if (!decoded || !pixels)
        return PageRenderer::pictureImage(nullptr, {}, trim, size.width, size.height);
    return PageRenderer::pictureImage(decoded, Print::imageRect(*pixels, trim, page.spread), trim,
                                      size.width, size.height);
}

std::shared_ptr<RGBAImage> render(const Page &page, LayoutEngine &engine, std::string_view lang,
                                  int pixelSide) {
    Size trim = engine.trim();
    std::optional<PixelSize> size = pixelSize(trim, pixelSide);
    if (!size)
        return nullptr;
    int maxPixels = int(pixelSide * 2.2);
    if (!isReady(page, engine, lang)) {
        if (std::optional<fs::path> picture = engine.imageURL(page, lang))
            return pictureAlone(page, *picture, trim, *size, maxPixels);
    }
    return PageRenderer::image(engine.layout(page, lang), trim, size->width, size->height,
                               PageRenderer::Layer::all, maxPixels, true);
}

} // namespace plumet::ScreenImage
