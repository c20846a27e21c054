#include "Layout/Print.hpp"

#include <algorithm>

namespace plumet::Print {

Rect safeRect(Size trim) { return {safe, safe, trim.width - 2 * safe, trim.height - 2 * safe}; }

// The area the picture must cover. A spread's box spans both pages; the right
// page sees it shifted left by one page width, so it shows the right half.
static Rect bleedBox(Size trim, std::optional<SpreadSide> spread) {
    double width = spread ? 2 * trim.width + 2 * bleed : trim.width + 2 * bleed;
    double x = spread == SpreadSide::right ? -bleed - trim.width : -bleed;
    return {x, -bleed, width, trim.height + 2 * bleed};
}

Rect imageRect(Size pixels, Size trim, std::optional<SpreadSide> spread) {
    Rect box = bleedBox(trim, spread);
    if (!(pixels.width > 0 && pixels.height > 0))
        return box;
    double scale = std::max(box.width / pixels.width, box.height / pixels.height);
    double width = pixels.width * scale;
    double height = pixels.height * scale;
    double centreX = box.x + box.width / 2;
    double centreY = box.y + box.height / 2;
    return {centreX - width / 2, centreY - height / 2, width, height};
}

double ppi(Size pixels, Size trim, std::optional<SpreadSide> spread) {
    Rect rect = imageRect(pixels, trim, spread);
    return pixels.width / (rect.width / 72);
}

} // namespace plumet::Print
