#include "Layout/LayoutEngine.hpp"

#include "Analysis/ImageAnalyzer.hpp"
#include "Layout/Fonts.hpp"
#include "Layout/Print.hpp"
#include "Layout/RectMath.hpp"
#include "Storage/BookPaths.hpp"

#include <system_error>
#include <utility>

namespace plumet {

namespace fs = std::filesystem;

LayoutEngine::LayoutEngine(Book book, std::optional<fs::path> root)
    : book_(std::move(book)), root_(std::move(root)) {
    Fonts::registerBundled();
}

Size LayoutEngine::trim() const { return {book_.trim.width * 72, book_.trim.height * 72}; }

std::optional<fs::path> LayoutEngine::imageURL(const Page &page, std::string_view lang) const {
    auto picture = page.imagePath(lang);
    if (!picture || !root_)
        return std::nullopt;
    return BookPaths::pictureFile(*root_, *picture);
}

const ImageAnalysis *LayoutEngine::analysis(const fs::path &file) {
    std::string key = file.string();
    {
        std::lock_guard guard(cacheLock_);
        if (auto found = analyses_.find(key); found != analyses_.end())
            return found->second.get();
    }
    std::shared_ptr<const FolderHandle> held;
    std::optional<fs::path> cacheDir = analysesFolder(held);
    ImageAnalyzer::Analysis made = ImageAnalyzer::analysis(file, cacheDir);
    std::lock_guard guard(cacheLock_);
    return analyses_.emplace(key, std::move(made)).first->second.get();
}

void LayoutEngine::keepAnalysesIn(const std::shared_ptr<const FolderHandle> &folder) {
    std::lock_guard guard(cacheLock_);
    keptIn_ = folder;
}

std::optional<fs::path>
LayoutEngine::analysesFolder(std::shared_ptr<const FolderHandle> &held) const {
    std::optional<fs::path> folder;
    {
        std::lock_guard guard(cacheLock_);
        if (keptIn_)
            held = keptIn_->lock();
        if (held)
            folder = held->path();
        else if (!keptIn_)
            folder = root_;
    }
    if (!folder)
        return std::nullopt;
    return BookPaths::cacheFolder(*folder);
}

static Size pixelSize(const ImageAnalysis &a) {
    return {static_cast<double>(a.pixelWidth), static_cast<double>(a.pixelHeight)};
}

// The analysis of the picture at `url`; null without a picture or an analysis.
const ImageAnalysis *LayoutEngine::pictureAnalysis(const std::optional<fs::path> &url) {
    return url ? analysis(*url) : nullptr;
}

std::optional<Rect> LayoutEngine::placedPicture(const ImageAnalysis *a, const Page &page) const {
    if (!a)
        return std::nullopt;
    return Print::imageRect(pixelSize(*a), trim(), page.spread);
}

std::optional<Rect> LayoutEngine::imageRect(const Page &page, std::string_view lang) {
    return placedPicture(pictureAnalysis(imageURL(page, lang)), page);
}

const PageRaster &LayoutEngine::raster(const Page &page, std::string_view lang) {
    return rasterOf(pictureAnalysis(imageURL(page, lang)), page);
}

const PageRaster &LayoutEngine::rasterOf(const ImageAnalysis *a, const Page &page) {
    // A raster follows from the picture's analysis and the side of a spread
    // the page shows, so pages whose pictures have the same content (one
    // file copied in several times is analysed once) share one.
    RasterKey key{a, page.spread ? int(*page.spread) : -1};
    {
        std::lock_guard guard(cacheLock_);
        if (auto found = rasters_.find(key); found != rasters_.end())
            return found->second;
    }
    PageRaster made(trim(), a, placedPicture(a, page));
    std::lock_guard guard(cacheLock_);
    return rasters_.emplace(key, std::move(made)).first->second;
}

PageLayout LayoutEngine::layout(const Page &page, std::string_view lang,
                                std::optional<double> size) {
    double textSize = size ? *size : book_.sizeFor(lang);

    PageLayout result;
    result.pageID = page.id;
    result.lang = std::string(lang);
    result.size = textSize;
    // The picture's path is looked up once: finding it resolves every link
    // on the way.
    result.imageURL = imageURL(page, lang);
    const ImageAnalysis *a = pictureAnalysis(result.imageURL);
    result.imageRect = placedPicture(a, page);
    result.pictureFlaw = a ? a->flaw : PictureFlaw::none;
    if (a && result.imageRect) {
        const Rect &picture = *result.imageRect;
        Size pageSize = trim();
        result.ppi = Print::ppi(pixelSize(*a), pageSize, page.spread);
        for (const auto &word : a->words) {
            Rect box{picture.x + word.box.x * picture.width,
                     picture.y + word.box.y * picture.height, word.box.w * picture.width,
                     word.box.h * picture.height};
            // Words wholly in the bleed or on the other half of a spread are dropped.
            if (RectMath::intersects(box, {0, 0, pageSize.width, pageSize.height}))
                result.pictureWords.push_back(word.text);
        }
    }

    // Only text is laid out on the raster: a page of picture alone needs none.
    const PageRaster *pageRaster = page.blocks.empty() ? nullptr : &rasterOf(a, page);
    std::vector<Rect> avoid;
    for (const TextBlock &block : page.blocks) {
        const std::string *text = block.text.get(lang);
        BlockLayout b =
            layoutBlock(block, text ? *text : std::string(), textSize, *pageRaster, avoid);
        // Later clouds avoid this block's cloud, or its text when it has none.
        if (b.bubble)
            avoid.push_back(b.bubble->core);
        else if (!b.lines.empty())
            avoid.push_back(b.textBounds);
        // Taken after the avoid entry on purpose: the avoid list keeps the
        // bounds as they came out of the layout.
        if (b.textBounds == Rect{} && !b.lines.empty())
            b.textBounds = b.lines.front().bounds();
        result.blocks.push_back(std::move(b));
    }
    return result;
}

} // namespace plumet
