/*
 * Composes the warnings for page and cover pictures that print incomplete or not at all, out of
 * shared sentence pieces. pictureWarning decides from a page's layout which case holds. When the
 * layout names no picture, it falls back to unreadablePictureWarning, which asks UnusablePicture
 * whether the file the page shows in the edition can be looked at. unreadablePictures runs that
 * check across the book in reading order.
 */
#include "Export/ExporterPictureWarning.hpp"

#include "Check/UnusablePicture.hpp"
#include "Export/Exporter.hpp"

namespace plumet::Exporter {

// "ends early; the <printed> is printed with part of its picture missing."
static std::string partMissingEnd(std::string_view printed) {
    return " ends early; the " + std::string(printed) +
           " is printed with part of its picture missing.";
}

// "page <number>: the picture file <shown>"
static std::string pageStart(int pageNumber, std::string_view shown) {
    return "page " + std::to_string(pageNumber) + ": the picture file " + std::string(shown);
}

static std::string withoutIt(std::string_view why) {
    return " cannot be used: " + std::string(why) + "; the page is printed without it.";
}

std::optional<std::string> unreadablePictureWarning(int pageNumber, const Page &page,
                                                    std::string_view lang,
                                                    const std::filesystem::path &root) {
    std::optional<std::string> shown = page.imagePath(lang);
    if (!shown)
        return std::nullopt;
    std::optional<std::string> why = UnusablePicture::unreadable(root, *shown);
    if (!why)
        return std::nullopt;
    return pageStart(pageNumber, *shown) + withoutIt(*why);
}

std::vector<std::string> unreadablePictures(const Book &book, const std::filesystem::path &root,
                                            std::string_view lang, const Page *page) {
    std::vector<std::string> warnings;
    // Every ordered page is counted before the filter, so a single page keeps its reading-order
    // number: the third page is still reported as page 3.
    int number = 0;
    for (const Page &ordered : book.orderedPages()) {
        ++number;
        if (page && ordered.id != page->id)
            continue;
        if (auto warning = unreadablePictureWarning(number, ordered, lang, root))
            warnings.push_back(std::move(*warning));
    }
    return warnings;
}

std::optional<std::string> pictureWarning(int pageNumber, const Page &page, std::string_view lang,
                                          const PageLayout &layout,
                                          const std::filesystem::path &root) {
    // Without an image URL the layout says nothing about the picture, so only a file that cannot
    // be looked at is reported.
    if (!layout.imageURL)
        return unreadablePictureWarning(pageNumber, page, lang, root);
    // The layout places a picture only once it has its analysis, which a
    // file that does not decode never has.
    if (layout.imageRect && !layout.picturePartMissing)
        return std::nullopt;
    // The file is shown as the page names it, falling back to the layout's URL when the page names
    // none in this edition.
    std::string start =
        pageStart(pageNumber, page.imagePath(lang).value_or(layout.imageURL->string()));
    // A placed picture that reaches here has part of it missing. An unplaced one gave no usable
    // picture, and UnusablePicture supplies the reason.
    if (layout.imageRect)
        return start + partMissingEnd("page");
    return start + withoutIt(UnusablePicture::reason(*layout.imageURL));
}

std::string coverPictureWarning(std::string_view panel, std::string_view shown,
                                std::string_view why) {
    return "the " + std::string(panel) + " cover's picture file " + std::string(shown) +
           " cannot be used: " + std::string(why) + "; the cover is printed without it.";
}

std::string coverPartMissingWarning(std::string_view panel, std::string_view shown) {
    return "the " + std::string(panel) + " cover's picture file " + std::string(shown) +
           partMissingEnd("cover");
}

} // namespace plumet::Exporter
