/*
 * Checks an export's target and resolution, then runs the kind's export with a layouter that
 * notes, per page of the reading order, a missing picture or cut text. It gathers those notes
 * after the kind's own warnings, sorted by page number. `exportBook` supplies a layout engine for
 * the call; `renderPNG` draws one page.
 */
#include "Export/Exporter.hpp"
#include "Export/ExporterCutText.hpp"
#include "Export/ExporterPictureWarning.hpp"
#include "Export/ExporterSteps.hpp"

#include "History/Snapshot/SnapshotHistory.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Platform/Graphics/Bitmap.hpp"
#include "Render/PageRenderer.hpp"
#include "Storage/BookPaths.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace plumet::Exporter {

namespace fs = std::filesystem;

// Where the book's own files live; an export never goes there.
static constexpr std::string_view bookFolders[] = {"pages", ".cache", ".git",
                                                   SnapshotHistory::folderName};

// Works in two passes: first on the path as named, for links leading out of the book, then on the
// resolved real paths, for what lies inside the book.
void checkTarget(const fs::path &root, const fs::path &to) {
    auto refuse = [&](const std::string &why) {
        throw ExportError(7, "Cannot export to " + to.string() + ": " + why);
    };
    fs::path absoluteRoot = fs::absolute(root).lexically_normal();
    fs::path named = fs::absolute(to).lexically_normal().lexically_relative(absoluteRoot);
    // Only a target named lexically inside the root is checked for a link on the way that leads
    // out of the book.
    if (!named.empty() && *named.begin() != "..") {
        if (auto link = BookPaths::linkOut(root, named))
            refuse(link->string() + " in the book is a link to a place outside it.");
    }
    std::error_code error;
    fs::path realRoot = fs::canonical(root, error);
    // A root or target that cannot be resolved ends the check without refusing.
    if (error)
        return;
    fs::path real = fs::weakly_canonical(to, error);
    if (error)
        return;
    fs::path inside = real.lexically_relative(realRoot);
    // A real target outside the real root is always allowed.
    if (inside.empty() || *inside.begin() == "..")
        return;
    const fs::path top = *inside.begin();
    if (inside == ".")
        refuse("that is the folder of the book itself.");
    if (std::find(std::begin(bookFolders), std::end(bookFolders), top) != std::end(bookFolders))
        refuse("that lies in a folder of the book itself.");
    // Outside "exports" only an existing name is refused, and `symlink_status` makes a dangling
    // link count as existing: root/notes.txt is refused, root/new.pdf is allowed.
    if (top != "exports" && fs::exists(fs::symlink_status(real, error)))
        refuse("that is a file or folder of the book itself.");
}

Result exportWith(const Book &book, const std::filesystem::path &root, std::string_view lang,
                  Kind kind, const std::filesystem::path &to, double dpi,
                  const PageLayouter &layout) {
    // Checked first, so a refused target causes no writing.
    checkTarget(root, to);
    // Zero, negative or not-a-number resolutions would make empty pictures
    // and a "successful" export of nothing.
    if (!(dpi > 0) || !std::isfinite(dpi))
        throw ExportError(6, "The resolution must be a positive number of pixels per inch.");
    int threads = flattenThreads();
    // Every page is laid out once, for its picture and text; a page printed
    // without its picture or with its text cut is noted on the way, so that
    // the author hears of it.
    std::map<std::string, int> numbers; // page id → position in reading order
    // The size is read before the insertion, so the first page gets 1; a repeated id keeps its
    // first number and takes no new one.
    for (const Page &page : book.orderedPages())
        numbers.emplace(page.id, int(numbers.size()) + 1);
    std::map<int, std::vector<std::string>> noted;
    PageLayouter noting = [&](const Page &page) {
        PageLayout laid = layout(page);
        auto number = numbers.find(page.id);
        // A page outside the reading order is laid out but gives no warnings.
        if (number == numbers.end())
            return laid;
        std::vector<std::string> &warnings = noted[number->second];
        // A page laid out again keeps only its latest warnings.
        warnings.clear();
        if (auto warning = pictureWarning(number->second, page, lang, laid, root))
            warnings.push_back(std::move(*warning));
        if (auto warning = cutTextWarning(number->second, laid))
            warnings.push_back(std::move(*warning));
        return laid;
    };
    Result result;
    switch (kind) {
    case Kind::amazonInterior:
        result = interior(book, noting, lang, to, dpi, threads);
        break;
    case Kind::amazonCover:
        result = cover(book, root, lang, to, dpi);
        break;
    case Kind::home:
        result = home(book, noting, lang, to, threads);
        break;
    case Kind::images:
        // The page pictures' resolution is capped at `imagesMaxDPI`.
        result = images(book, noting, lang, to, std::min(dpi, imagesMaxDPI), threads);
        break;
    }
    // The map is ordered by page number, so these warnings follow reading order.
    for (auto &[number, warnings] : noted)
        std::move(warnings.begin(), warnings.end(), std::back_inserter(result.warnings));
    return result;
}

Result exportBook(const Book &book, const std::filesystem::path &root, std::string_view lang,
                  Kind kind, const std::filesystem::path &to, double dpi) {
    // The engine registers the application's fonts and belongs to this call.
    LayoutEngine engine(book, root);
    std::string edition(lang);
    // `edition` owns a copy of the language that lives for the whole call, and the layouter refers
    // to it.
    return exportWith(book, root, lang, kind, to, dpi, [&engine, &edition](const Page &page) {
        return engine.layout(page, edition);
    });
}

std::shared_ptr<RGBAImage> renderPNG(const Page &page, LayoutEngine &engine, std::string_view lang,
                                     double dpi, std::optional<double> size) {
    // A zero, negative, infinite or not-a-number resolution gives null instead of an empty
    // picture.
    if (!(dpi > 0) || !std::isfinite(dpi))
        return nullptr;
    Size trim = engine.trim();
    // Points become whole pixels, e.g. 144 dpi on a 432-point trim gives floor(2 × 432) = 864.
    double width = std::floor(dpi / 72 * trim.width);
    double height = std::floor(dpi / 72 * trim.height);
    // A NaN size fails these tests too, and a size of a million pixels or more gives null.
    if (!(width >= 1 && height >= 1 && width < 1e6 && height < 1e6))
        return nullptr;
    std::optional<Bitmap> bitmap = Bitmap::create(int(width), int(height));
    if (!bitmap)
        return nullptr;
    PageLayout layout = engine.layout(page, lang, size);
    Canvas canvas = bitmap->canvas();
    PageRenderer::draw(layout, trim, canvas, Rect{0, 0, width, height}, PageRenderer::Layer::all,
                       2 * int(std::max(width, height)), true);
    return bitmap->image();
}

} // namespace plumet::Exporter
