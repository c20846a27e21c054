#include "Export/ExporterPictureWarning.hpp"

#include "Check/UnusablePicture.hpp"

namespace plumet::Exporter {

// How a picture that falls short is printed on the <printed> (page or
// cover): "ends early; the page is printed with part of its picture
// missing." or "is damaged; the page is printed with part of its picture
// garbled.".
static std::string flawEnd(PictureFlaw flaw, std::string_view printed) {
    const bool damaged = flaw == PictureFlaw::damaged;
    return std::string(damaged ? " is damaged" : " ends early") + "; the " + std::string(printed) +
           " is printed with part of its picture " + (damaged ? "garbled." : "missing.");
}

std::optional<std::string> pictureWarning(int pageNumber, const Page &page, std::string_view lang,
                                          const PageLayout &layout) {
    if (!layout.imageURL)
        return std::nullopt;
    // The layout places a picture only once it has its analysis, which a
    // file that does not decode never has.
    if (layout.imageRect && layout.pictureFlaw == PictureFlaw::none)
        return std::nullopt;
    std::string start = "page " + std::to_string(pageNumber) + ": the picture file " +
                        page.imagePath(lang).value_or(layout.imageURL->string());
    if (layout.imageRect)
        return start + flawEnd(layout.pictureFlaw, "page");
    return start + " cannot be used: " + UnusablePicture::reason(*layout.imageURL) +
           "; the page is printed without it.";
}

std::string coverPictureWarning(std::string_view panel, std::string_view shown,
                                const std::filesystem::path &file) {
    return "the " + std::string(panel) + " cover's picture file " + std::string(shown) +
           " cannot be used: " + UnusablePicture::reason(file) +
           "; the cover is printed without it.";
}

std::string coverFlawWarning(std::string_view panel, std::string_view shown, PictureFlaw flaw) {
    return "the " + std::string(panel) + " cover's picture file " + std::string(shown) +
           flawEnd(flaw, "cover");
}

} // namespace plumet::Exporter
