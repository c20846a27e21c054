#include "Base/OrderedPipeline.hpp"
#include "Export/ExportError.hpp"
#include "Export/ExporterSteps.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/Graphics/BitmapPool.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Render/PageRenderer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <system_error>

namespace plumet::Exporter {

namespace {
struct PagePicture {
    bool drawn = false;                           // false: no bitmap, the page is skipped
    std::optional<std::vector<std::uint8_t>> png; // absent: it could not be encoded
};
} // namespace

static std::string pictureName(int position) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%02d.png", position);
    return name;
}

// The position a page picture's name gives, exactly as `pictureName` writes
// it ("page-07.png", "page-100.png", never "page-7.png" nor "page-007.png");
// absent for any other name.
static std::optional<int> picturePosition(std::string_view name) {
    constexpr std::string_view prefix = "page-";
    constexpr std::string_view suffix = ".png";
    if (!name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    int position = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
    if (error != std::errc() || end != digits.data() + digits.size() || position < 1 ||
        pictureName(position) != name)
        return std::nullopt;
    return position;
}

// Removes from the folder what the written pictures leave over: the page
// pictures of an earlier export that this one did not write (a longer
// book's last pages), each only while it is a regular file and never
// through a link, and what killed exports left of their replacements.
// Nothing else in the folder is touched. A picture that cannot be removed
// stays.
static void removeLeftOver(const std::filesystem::path &folder, const std::set<int> &written) {
    FileSystem::removeRegularFiles(folder, [&](std::string_view name) {
        std::optional<int> position = picturePosition(name);
        return position && !written.contains(*position);
    });
    FileSystem::removeLeftoverReplacements(
        folder, [](std::string_view name) { return picturePosition(name).has_value(); });
}

// One PNG file per page, "page-01.png" on, numbered by the page's position
// even when an earlier page could not be made. Each picture replaces its
// file whole, so that a failed or killed export leaves every file the
// earlier picture or the new one; once all are written, the page pictures
// they do not replace go, and the folder holds the new pictures alone.
Result images(const Book &book, const PageLayouter &layout, std::string_view /*lang*/,
              const std::filesystem::path &folder, double dpi, int threads) {
    try {
        FileSystem::prepareFolder(folder);
    } catch (const std::filesystem::filesystem_error &) {
        throw; // the file system's own error, as it is
    } catch (const std::system_error &error) {
        throw cannotWrite(folder, error.code());
    }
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
    std::set<int> written;
    int position = 0;
    auto consume = [&](PageLayout &, PagePicture &picture) {
        ++position;
        if (!picture.drawn)
            return;
        std::filesystem::path file = folder / pictureName(position);
        if (!picture.png)
            throw pngError(5, file);
        std::optional<FileSystem::ReplacementFile> replacement;
        try {
            replacement.emplace(file, FileSystem::ReplacementFile::Target::regularFile);
        } catch (const std::system_error &error) {
            throw pngError(4, file, error.code());
        }
        try {
            replacement->write(std::string_view(reinterpret_cast<const char *>(picture.png->data()),
                                                picture.png->size()));
            replacement->commit(FileSystem::Durability::synced);
        } catch (const std::system_error &error) {
            throw pngError(5, file, error.code());
        }
        written.insert(position);
        result.files.push_back(file);
    };
    runOrdered(int(pages.size()), threads, prepare, work, consume);
    removeLeftOver(folder, written);

    result.pages = int(result.files.size());
    result.notes.push_back(std::to_string(result.files.size()) + " PNG files at " +
                           std::to_string(int(dpi)) + " ppi.");
    return result;
}

} // namespace plumet::Exporter
