#pragma once

#include "Analysis/ImageAnalysis.hpp"
#include "Analysis/ImageAnalyzer.hpp"
#include "Analysis/PageRaster.hpp"
#include "Base/FolderHandle.hpp"
#include "Base/Geometry.hpp"
#include "Layout/BlockLayout.hpp"
#include "Layout/LightArea.hpp"
#include "Layout/LineFlow.hpp"
#include "Layout/PageLayout.hpp"
#include "Model/Book.hpp"
#include "Model/NRect.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// Lays out the pages of one book: every text block of a page, for one
// edition and one text size, on the page's picture. Made from a snapshot of
// the book and its folder; keeps the analysis of every picture file and the
// raster of every picture and spread side it has met, so that laying out
// many pages, editions and sizes reuses the picture work.
//
// An engine may live as long as its book value does and serve several
// threads at once: the book never changes, and the two caches are locked
// (a picture is analysed outside the lock, so one slow picture holds up no
// other page; two threads meeting a new picture together may both analyse
// it, and the first result is kept). A picture file changed on disk is
// seen by a new engine. Its results are plain values that may cross threads.
class LayoutEngine {
  public:
    using Params = LineFlow::Params;
    using Flow = LineFlow::Flow;
    using Shape = LightArea::Shape;

    // `root` is the book folder; without one no picture is found.
    LayoutEngine(Book book, std::optional<std::filesystem::path> root);

    const Book &book() const { return book_; }
    const std::optional<std::filesystem::path> &root() const { return root_; }

    // The page size in points.
    Size trim() const;

    // The page's picture file for the edition when it exists. A path that is
    // absolute or leads out of the book folder counts as no picture: page
    // files must not make the system read files elsewhere.
    std::optional<std::filesystem::path> imageURL(const Page &page, std::string_view lang) const;

    // The file's analysis, asked once per engine (a failed one too); it lives
    // as long as the engine. Its cache file is read and kept in the book
    // folder's cache (ImageAnalyzer::analysis): the one at `root`, or the
    // folder held for the engine (`keepAnalysesIn`).
    const ImageAnalysis *analysis(const std::filesystem::path &file);

    // The book's folder as its user holds it open while work inside it runs
    // (BookSession::holdFolder), or none when the user found the folder no
    // longer the book's: the analyses are kept in it from now on, while the
    // user holds it, and in memory only after, or with none; never at
    // `root`, which may name another folder by then. The engine outlives
    // the work and never holds the folder itself, which would keep its
    // number from a folder made after it.
    void keepAnalysesIn(const std::shared_ptr<const FolderHandle> &folder);

    // The cache folder the analyses are kept in now, absent when they are
    // kept in memory only; `held` holds the folder that holds it while the
    // caller uses the path.
    std::optional<std::filesystem::path>
    analysesFolder(std::shared_ptr<const FolderHandle> &held) const;

    // Where the page's picture is drawn, absent without picture or analysis.
    std::optional<Rect> imageRect(const Page &page, std::string_view lang);

    // The page's raster for the edition; pages with the same picture content
    // and spread side share it. The reference lives as long as the engine.
    const PageRaster &raster(const Page &page, std::string_view lang);

    // Every block of the page in page order at `size` (absent: the edition's
    // size); later blocks' clouds avoid the earlier blocks.
    PageLayout layout(const Page &page, std::string_view lang,
                      std::optional<double> size = std::nullopt);

    // One block with `text` (its text for the edition, or empty) at `size`.
    BlockLayout layoutBlock(const TextBlock &block, const std::string &text, double size,
                            const PageRaster &raster, const std::vector<Rect> &avoid) const;

    // How many characters of the block's kind of text fit into the block.
    int capacity(const Page &page, const TextBlock &block, std::string_view lang,
                 std::optional<double> size = std::nullopt);

    // A suggested text place where the picture is light and calm.
    std::optional<NRect> detectTextArea(const Page &page, std::string_view lang);

    // The text parameters of a block at `size`, from the book's style.
    Params params(double size) const;

    // The padding around a block's text at `size`, points: the style's
    // padding, never less than 0.45 of the size.
    double padding(double size) const;

  private:
    const ImageAnalysis *pictureAnalysis(const std::optional<std::filesystem::path> &url);
    // Where a picture of that analysis is drawn on the page; absent without one.
    std::optional<Rect> placedPicture(const ImageAnalysis *a, const Page &page) const;
    const PageRaster &rasterOf(const ImageAnalysis *a, const Page &page);

    Book book_;
    std::optional<std::filesystem::path> root_;
    // Entries are only ever added, so references to them stay valid.
    mutable std::mutex cacheLock_;
    // Absent until the engine's user first holds its folder for it.
    std::optional<std::weak_ptr<const FolderHandle>> keptIn_;
    // A raster's analysis (null: none) and spread side (-1: none).
    using RasterKey = std::pair<const ImageAnalysis *, int>;
    std::map<RasterKey, PageRaster> rasters_;
    std::map<std::string, ImageAnalyzer::Analysis> analyses_; // null: the analysis failed
};

} // namespace plumet
