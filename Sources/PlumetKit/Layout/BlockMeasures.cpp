/*
 * Computes the measures a laid-out block shares: text height, bounds and longest line, plus
 * contrast and roughness behind the text, taken in finish from the raster.
 */
#include "Layout/BlockMeasures.hpp"

#include "Analysis/PageRaster.hpp"
#include "Base/Unicode.hpp"

#include <algorithm>

namespace plumet::BlockMeasures {

double textHeight(const std::vector<LaidLine> &lines) {
    if (lines.empty())
        return 0;
    // Example: first baseline 20 with ascent 10 and last baseline 60 with descent 4 give 64 − 10 =
    // 54.
    return (lines.back().baseline + lines.back().descent) -
           (lines.front().baseline - lines.front().ascent);
}

Rect boundsOrZero(const std::vector<LaidLine> &lines) {
    auto bounds = LineFlow::textBounds(lines);
    return bounds ? *bounds : Rect{};
}

int longestLineChars(const std::vector<LaidLine> &lines) {
    std::size_t longest = 0;
    for (const LaidLine &line : lines)
        longest = std::max(longest, Unicode::graphemeCount(line.text));
    return static_cast<int>(longest);
}

RGBColor textColor(const LineFlow::Params &p) {
    return {static_cast<float>(p.color.r), static_cast<float>(p.color.g),
            static_cast<float>(p.color.b)};
}

void finish(BlockLayout &layout, const PageRaster &raster, const LineFlow::Params &p) {
    RGBColor text = textColor(p);
    float textLum = ColorMath::relativeLuminance(text.r, text.g, text.b);
    if (layout.bubble) {
        const RGBColor &c = layout.bubble->color;
        layout.worstContrast =
            ColorMath::contrast(textLum, ColorMath::relativeLuminance(c.r, c.g, c.b));
        // Returning here leaves busyBehind as it was.
        return;
    }
    // 21 is the highest contrast ratio, so a layout without lines keeps 21 and roughness 0.
    float worst = 21;
    float rough = 0;
    for (const LaidLine &line : layout.lines) {
        // The lowest contrast against each line's mean luminance and the highest standard
        // deviation across the lines win.
        auto s = raster.stats(line.bounds());
        worst = std::min(worst, ColorMath::contrast(textLum, s.lum));
        rough = std::max(rough, s.std);
    }
    layout.worstContrast = worst;
    layout.busyBehind = rough;
}

} // namespace plumet::BlockMeasures
