#include "Analysis/ColorMath.hpp"
#include "Check/UnusablePicture.hpp"
#include "Export/ExportNames.hpp"
#include "Export/Exporter.hpp"
#include "Export/ExporterPictureWarning.hpp"
#include "Export/ExporterSteps.hpp"
#include "Layout/Fonts.hpp"
#include "Layout/LineFlow.hpp"
#include "Layout/Print.hpp"
#include "Layout/RectMath.hpp"
#include "Layout/TextUnits.hpp"
#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/Graphics/PDFWriter.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Render/PageRenderer.hpp"
#include "Storage/BookPaths.hpp"

#include <algorithm>
#include <cmath>

namespace plumet::Exporter {

double spineWidth(int pages) {
    int counted = std::max(pages, Print::minPages);
    if (counted % 2 == 1)
        ++counted;
    return counted * Print::spinePerPageColor;
}

// The front cover's picture: the first page's picture for the edition when
// the cover names none or names that page's own picture, else the named one.
static std::optional<std::string> frontPicture(const Book &book, std::string_view lang) {
    std::vector<Page> pages = book.orderedPages();
    const Page *first = pages.empty() ? nullptr : &pages.front();
    const std::optional<std::string> &front = book.cover.front;
    if (!front || (first && first->image == *front))
        return first ? first->imagePath(lang) : std::nullopt;
    return front;
}

// The picture scaled to cover the panel, centred, cut off where it overhangs.
// A file that is there but gives no picture leaves the panel to the back
// colour, and one that ends early is drawn with what is missing in grey; the
// warning for either goes to `warnings`. Decoded here, once, rather than
// through the pages' shared pictures: the cover is drawn on its own and
// needs to know whether its picture is whole.
static void fillPanel(Canvas &canvas, const std::filesystem::path &root,
                      const std::optional<std::string> &path, Rect panel, std::string_view side,
                      std::vector<std::string> &warnings) {
    if (!path)
        return;
    std::optional<std::filesystem::path> file = BookPaths::pictureFile(root, *path);
    if (!file) {
        if (std::optional<std::string> why = UnusablePicture::unreadable(root, *path))
            warnings.push_back(coverPictureWarning(side, *path, *why));
        return;
    }
    std::optional<ImageCodec::Decoded> decoded = ImageCodec::decodeFileChecked(*file);
    if (!decoded) {
        warnings.push_back(coverPictureWarning(side, *path, UnusablePicture::reason(*file)));
        return;
    }
    if (decoded->partMissing)
        warnings.push_back(coverPartMissingWarning(side, *path));
    auto picture = std::make_shared<const RGBAImage>(std::move(decoded->picture));
    double scale = std::max(panel.width / picture->width, panel.height / picture->height);
    double w = picture->width * scale;
    double h = picture->height * scale;
    canvas.save();
    canvas.clip(panel);
    canvas.drawImage(std::move(picture),
                     Rect{RectMath::midX(panel) - w / 2, RectMath::midY(panel) - h / 2, w, h});
    canvas.restore();
}

namespace {
struct BackText {
    std::vector<LaidLine> lines;
    bool overflow = false;
    double size = 0;
};
} // namespace

// The blurb set in the book's text style inside the back panel's text box,
// lines no wider than about 46 characters, balanced, centred on the box.
static BackText setBackText(const Book &book, std::string_view lang, Size trim) {
    BackText result;
    Fonts::registerBundled();
    const std::string *text = book.cover.backText.get(lang);
    if (!text || text->empty())
        return result;
    LineFlow::Params p = LineFlow::params(book.style, book.sizeFor(lang));
    result.size = p.size;

    // The back trim inset by the safe margin and 18 points more, and at the
    // bottom also by the barcode box's height: (54, 54, W − 90, H − 176.4).
    const double inset = Print::safe + 18;
    Rect box{Print::bleed + inset, Print::bleed + inset, trim.width - 2 * inset,
             trim.height - 2 * inset - Print::barcode.height};
    std::vector<TextUnit> units = TextUnits::parse(*text);
    double width = std::min(box.width, 46 * LineFlow::averageCharWidth(units, p));
    double centre = RectMath::midX(box);
    LineFlow::Band band{centre - width / 2, centre + width / 2};
    LineFlow::Flow flow =
        LineFlow::flow(units, p, {.top = box.y, .bottom = box.y + box.height},
                       [band](double, double) -> std::optional<LineFlow::Band> { return band; });
    result.lines = std::move(flow.lines);
    result.overflow = flow.overflowUnit.has_value();
    return result;
}

// The full-wrap cover: back panel, spine and front panel side by side with
// bleed around the outside, flattened into one picture, the back text above
// it as text. Nothing goes on the spine.
Result cover(const Book &book, const std::filesystem::path &root, std::string_view lang,
             const std::filesystem::path &file, double dpi) {
    const double bleed = Print::bleed;
    Size trim = book.trim.pointSize();
    int pageCount = int(book.order.size());
    double spine = spineWidth(pageCount);
    double panel = trim.width + bleed;
    Size wrap{panel + spine + panel, trim.height + 2 * bleed};

    PDFWriter writer = pdfContext(file, wrap, book.titleFor(lang) + " — cover");
    Canvas &page = writer.beginPage(wrap);

    double k = dpi / 72;
    std::optional<Bitmap> bitmap = Bitmap::create(int(k * wrap.width), int(k * wrap.height));
    if (!bitmap)
        throw ExportError(2, "Cannot create the cover's picture in memory.");
    BackText back = setBackText(book, lang, trim);
    std::vector<std::string> warnings;
    {
        Canvas canvas = bitmap->canvas();
        canvas.scale(k, k);
        RGBColor backColor = ColorMath::parse(book.cover.backColor);
        canvas.fill(Rect{0, 0, wrap.width, wrap.height},
                    TextColor{backColor.r, backColor.g, backColor.b, 1});
        fillPanel(canvas, root, frontPicture(book, lang),
                  Rect{panel + spine, 0, panel, wrap.height}, "front", warnings);
        fillPanel(canvas, root, book.cover.back, Rect{0, 0, panel, wrap.height}, "back", warnings);
        if (std::optional<Rect> bounds = LineFlow::textBounds(back.lines)) {
            double grow = std::max(0.9 * back.size, 14.0);
            BubbleShape cloud;
            cloud.core = RectMath::insetBy(*bounds, -grow, -grow);
            cloud.color = RGBColor{1.0f, 0.975f, 0.93f};
            cloud.feather = 14;
            cloud.style = BubbleShape::Style::cloud;
            cloud.seed = 7;
            PageRenderer::drawBubble(cloud, canvas, k);
        }
    }
    std::optional<Flattened> flat = flatten(*bitmap);
    bitmap.reset();
    if (!flat)
        throw ExportError(3, "Cannot make the cover's flattened picture.");
    page.drawJPEG(std::move(flat->jpeg), Rect{0, 0, wrap.width, wrap.height});
    for (const LaidLine &line : back.lines)
        if (line.ctLine)
            page.drawLine(*line.ctLine, line.text, line.x, line.baseline);
    finishPDF(writer, file);

    Result result;
    result.files = {file};
    result.pages = 1;
    result.notes.push_back(
        "Full wrap " + fmtIn(wrap.width) + " × " + fmtIn(wrap.height) + " in: back + spine " +
        fmtIn(spine) + " in (" + std::to_string(std::max(pageCount, Print::minPages)) +
        " pages, colour paper) + front, 0.125 in bleed. No spine text below " +
        std::to_string(Print::spineTextMinPages) +
        " pages; the barcode box (2 × 1.2 in, back bottom right) is left clear.");
    if (back.overflow)
        result.notes.push_back("The back cover text does not fit; shorten it.");
    result.warnings = std::move(warnings);
    return result;
}

} // namespace plumet::Exporter
