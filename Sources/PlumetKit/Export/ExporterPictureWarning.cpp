#include "Export/ExporterPictureWarning.hpp"

#include "Check/UnusablePicture.hpp"

namespace plumet::Exporter {

std::optional<std::string> pictureWarning(int pageNumber, const Page &page, std::string_view lang,
                                          const PageLayout &layout) {
    // The layout places a picture only once it has its analysis, which a
    // file that does not decode never has.
    if (!layout.imageURL || layout.imageRect)
        return std::nullopt;
    std::string shown = page.imagePath(lang).value_or(layout.imageURL->string());
    return "page " + std::to_string(pageNumber) + ": the picture file " + shown +
           " cannot be used: " + UnusablePicture::reason(*layout.imageURL) +
           "; the page is printed without it.";
}

std::string coverPictureWarning(std::string_view panel, std::string_view shown,
                                const std::filesystem::path &file) {
    return "the " + std::string(panel) + " cover's picture file " + std::string(shown) +
           " cannot be used: " + UnusablePicture::reason(file) +
           "; the cover is printed without it.";
}

} // namespace plumet::Exporter
