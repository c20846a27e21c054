/*
 * Does all its work in the constructor: it gathers the pages that have a picture, then renders
 * each and writes it as "<page id>.png" into the work folder.
 */
#include "AI/LearnRenders.hpp"

#include "Export/Exporter.hpp"
#include "Layout/LayoutEngine.hpp"

namespace plumet {

LearnRenders::LearnRenders(const Book &book, const std::filesystem::path &root, double dpi)
    : folder_("plumet-learn-") {
    for (const Page &page : book.orderedPages()) {
        if (page.image)
            pages_.push_back(page);
    }
    LayoutEngine engine(book, root);
    std::string lang = book.mainLanguage();
    for (const Page &page : pages_) {
        auto image = Exporter::renderPNG(page, engine, lang, dpi);
        // A page that fails to render is passed over, so `renders_` can be shorter than `pages_`
        // and an index into one need not match the other.
        if (!image)
            continue;
        std::filesystem::path file = folder_.path() / (page.id + ".png");
        Exporter::writePNG(*image, file);
        renders_.push_back(file);
    }
}

} // namespace plumet
