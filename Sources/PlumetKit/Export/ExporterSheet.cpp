/*
 * Draws a contact sheet: each ordered page is rendered by renderPNG and placed in a square cell on
 * a light grey ground, filled row by row across the given number of columns. It returns null when
 * the bitmap cannot be made.
 */
#include "Export/Exporter.hpp"

#include "Layout/LayoutEngine.hpp"
#include "Platform/Graphics/Bitmap.hpp"

#include <cstdint>

namespace plumet::Exporter {

// The sheet's geometry in pixels: square cells on a grey ground.
static constexpr int sheetCell = 300;
static constexpr int sheetPitch = 308;
static constexpr int sheetMargin = 8;

std::shared_ptr<RGBAImage> contactSheet(const Book &book, LayoutEngine &engine,
                                        std::string_view lang, long long columns) {
    std::vector<Page> pages = book.orderedPages();
    long long count = static_cast<long long>(pages.size());
    // Rows round up: 10 pages in 4 columns give 3 rows, a sheet of 4 × 308 + 8 = 1240 by 3 × 308 +
    // 8 = 932 pixels, with an 8 px gap around each cell.
    long long rows = columns > 0 ? (count + columns - 1) / columns : 0;
    long long width = columns * sheetPitch + sheetMargin;
    long long height = rows * sheetPitch + sheetMargin;
    bool fits = width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX;
    std::optional<Bitmap> bitmap = fits ? Bitmap::create(int(width), int(height)) : std::nullopt;
    if (!bitmap)
        return nullptr;
    Canvas canvas = bitmap->canvas();
    canvas.fill(Rect{0, 0, double(width), double(height)}, TextColor{0.85, 0.85, 0.85, 1});
    double dpi = sheetCell / book.trim.width;
    for (long long i = 0; i < count; ++i) {
        auto image = renderPNG(pages[std::size_t(i)], engine, lang, dpi);
        // A page that does not render leaves its cell grey.
        if (!image)
            continue;
        double x = double(i % columns * sheetPitch + sheetMargin);
        double y = double(i / columns * sheetPitch + sheetMargin);
        canvas.drawImage(image, Rect{x, y, sheetCell, sheetCell});
    }
    return bitmap->image();
}

} // namespace plumet::Exporter
