#include "Base/OrderedPipeline.hpp"
#include "Export/ExportError.hpp"
#include "Export/ExporterSteps.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/Graphics/BitmapPool.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Render/PageRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace plumet::Exporter {

namespace {
struct PagePicture {
    bool drawn = false;                           // false: no bitmap, the page is skipped
    std::optional<std::vector<std::uint8_t>> png; // absent: it could not be encoded
};
} // namespace

// Runs a step of the folder's replacement. What stands at the target and is
// no folder, or a folder the pages cannot replace whole, is the export's own
// refusal; other failures are the file system's, passed on.
template <typename Step> static void replacing(const std::filesystem::path &folder, Step step) {
    try {
        step();
    } catch (const std::system_error &error) {
        using FileSystem::Refusal;
        const std::error_code &code = error.code();
        if (code == FileSystem::errorCode(Refusal::notFolder))
            throw cannotWrite(folder, code);
        if (code == FileSystem::errorCode(Refusal::holdsFolder) ||
            code == FileSystem::errorCode(Refusal::otherFileSystem))
            throw ExportError(1, cannotWrite(folder, code).message() +
                                     "; choose a folder for the page pictures alone");
        throw;
    }
}

// One PNG file per page, "page-01.png" on, numbered by the page's position
// even when an earlier page could not be made. The pages go into a new
// folder that takes the target's place once they are all written: a failed
// or killed export leaves the earlier pictures as they were, never a mix of
// old and new pages.
Result images(const Book &book, const PageLayouter &layout, std::string_view /*lang*/,
              const std::filesystem::path &folder, double dpi, int threads) {
    std::optional<FileSystem::ReplacementFolder> pictures;
    replacing(folder, [&] { pictures.emplace(folder); });
    Size trim = book.trim.pointSize();
    std::vector<Page> pages = book.orderedPages();
    int width = int(dpi / 72 * trim.width);
    int height = int(dpi / 72 * trim.height);
    BitmapPool bitmaps(width, height);

    auto prepare = [&](int i) { return layout(pages[std::size_t(i)]); };
    auto work = [&](PageLayout &page) -> PagePicture {
        std::optional<BitmapPool::Lease> bitmap = bitmaps.take();
        if (!bitmap)
            return {};
        Canvas canvas = (*bitmap)->canvas();
        Rect whole{0, 0, double(width), double(height)};
        PageRenderer::drawOnWhite(page, trim, canvas, whole, PageRenderer::Layer::all,
                                  2 * std::max(width, height), true, whole);
        try {
            return {true, ImageCodec::encodeOpaquePNG(*(*bitmap)->image())};
        } catch (const ImageCodecError &) {
            return {true, std::nullopt};
        }
    };
    Result result;
    int position = 0;
    auto consume = [&](PageLayout &, PagePicture &picture) {
        ++position;
        if (!picture.drawn)
            return;
        char name[32];
        std::snprintf(name, sizeof name, "page-%02d.png", position);
        std::filesystem::path file = folder / name;
        if (!picture.png)
            throw pngError(5, file);
        try {
            pictures->add(name,
                          std::string_view(reinterpret_cast<const char *>(picture.png->data()),
                                           picture.png->size()));
        } catch (const std::system_error &error) {
            throw pngError(5, file, error.code());
        }
        result.files.push_back(file);
    };
    runOrdered(int(pages.size()), threads, prepare, work, consume);
    replacing(folder, [&] { pictures->commit(FileSystem::Durability::synced); });

    result.pages = int(result.files.size());
    result.notes.push_back(std::to_string(result.files.size()) + " PNG files at " +
                           std::to_string(int(dpi)) + " ppi.");
    return result;
}

} // namespace plumet::Exporter
