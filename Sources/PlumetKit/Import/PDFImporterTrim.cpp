#include "Import/PDFImporter.hpp"

#include <cmath>

namespace plumet::PDFImporter {

// Pages are matched within 3 points; bleed is 9 points on a side.
static constexpr double tolerance = 3;
static constexpr double bleed = 9;

static bool near(double a, double b) { return std::abs(a - b) < tolerance; }

TrimDetection detectTrim(Size pageSize) {
    double W = pageSize.width;
    double H = pageSize.height;
    for (const TrimSize &trim : TrimSize::all()) {
        double tw = trim.width * 72;
        double th = trim.height * 72;
        // Bleed on the outer side only, and at top and bottom.
        if (near(W, tw + bleed) && near(H, th + 2 * bleed))
            return {trim, (W - tw) / 2, bleed};
        // Bleed on all four sides.
        if (near(W, tw + 2 * bleed) && near(H, th + 2 * bleed))
            return {trim, bleed, bleed};
        if (near(W, tw) && near(H, th))
            return {trim, 0, 0};
    }
    if (std::abs(W - H) < 20)
        return {TrimSize::named("square-8.5"), 0, 0};
    return {TrimSize::named("letter"), 0, 0};
}

std::string trimNote(Size pageSize, const TrimSize &trim, int pageCount) {
    // Cut towards zero; a box too large for an integer is damage, shown as 0.
    auto whole = [](double v) {
        return std::to_string(std::isfinite(v) && std::abs(v) < 1e15 ? static_cast<long long>(v)
                                                                     : 0);
    };
    return "Page " + whole(pageSize.width) + "\u00D7" + whole(pageSize.height) +
           " pt \u2192 trim " + trim.name + ", " + std::to_string(pageCount) + " pages.";
}

} // namespace plumet::PDFImporter
