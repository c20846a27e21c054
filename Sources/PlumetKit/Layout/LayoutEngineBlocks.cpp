// The layout of one text block, and the two estimators built on it: the
// capacity of a block and the suggestion of a text place.

#include "Analysis/ColorMath.hpp"
#include "Base/Unicode.hpp"
#include "Layout/BlockMeasures.hpp"
#include "Layout/Clouds.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Layout/LightArea.hpp"
#include "Layout/Print.hpp"
#include "Layout/RectMath.hpp"
#include "Layout/TextUnits.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace plumet {

LayoutEngine::Params LayoutEngine::params(double size) const {
    return LineFlow::params(book_.style, size);
}

double LayoutEngine::padding(double size) const {
    // fmax passes over a padding that is not a number and keeps the floor.
    return std::fmax(book_.style.padding * 72, 0.45 * size);
}

// Text on a plain band of the zone, with a plate behind it when the bare
// picture there is too busy or too dark to read on.
static void flowInBox(BlockLayout &layout, LineFlow::ShapedText &text, const Rect &region,
                      const PageRaster &raster, double pad, std::string_view seedText) {
    const std::vector<TextUnit> &units = text.units();
    const LayoutEngine::Params &p = text.params();
    Rect box = RectMath::insetBy(region, pad, pad);
    auto band = [&box](double, double) {
        return std::optional<LineFlow::Band>({box.x, RectMath::maxX(box)});
    };
    auto f = LineFlow::flow(text, {.top = box.y, .bottom = RectMath::maxY(box)}, band);
    // Centre the text vertically in the box.
    if (!f.overflowUnit && !f.lines.empty()) {
        const LaidLine &last = f.lines.back();
        double slack = (RectMath::maxY(box) - (last.baseline + last.descent)) * 0.5;
        if (slack > 1)
            f = LineFlow::flow(text, {.top = box.y + slack, .bottom = RectMath::maxY(box)}, band);
    }

    std::tie(layout.fittedText, layout.overflowText) = LineFlow::splitText(units, f);
    layout.overflow = f.overflowUnit.has_value();
    layout.lines = std::move(f.lines);
    layout.textBounds = BlockMeasures::boundsOrZero(layout.lines);
    layout.fill =
        box.height > 0 && !layout.lines.empty() ? layout.textBounds.height / box.height : 0;
    layout.maxLineChars = BlockMeasures::longestLineChars(layout.lines);
    if (layout.lines.empty())
        return;

    Rect set = layout.textBounds;
    auto s = raster.stats(set);
    RGBColor ink = BlockMeasures::textColor(p);
    float textLum = ColorMath::relativeLuminance(ink.r, ink.g, ink.b);
    float contrast = ColorMath::contrast(textLum, s.lum);
    // Written so that a picture value that is not a number gets a plate.
    bool readable = contrast >= 4.5f && s.std <= 0.09f && s.busy <= 0.05f;
    if (readable)
        return;
    layout.bubble =
        Clouds::makeBubble(RectMath::grownBy(set, 0.7 * pad, 0.6 * pad, 0.7 * pad, 0.6 * pad),
                           raster, p, BubbleShape::Style::plate, seedText);
}

// `auto`: the picture's own light area when it holds the text, else a cloud.
// A light area that is found but too small for the text gets the same cloud
// search as a region without one, and the cloud is kept when it sets more of
// the text; on a tie the light area stays, so a text that fits there, or
// that no cloud sets better, is laid out as before.
static void flowAutomatic(BlockLayout &layout, LineFlow::ShapedText &text, const Rect &region,
                          const PageRaster &raster, double pad, const std::vector<Rect> &avoid,
                          std::string_view seedText) {
    auto shape = LightArea::pictureShape(region, raster, pad, 6 * text.params().size, 0.3);
    if (!shape) {
        Clouds::flowInBubble(layout, text, region, raster, pad, avoid, seedText);
        return;
    }
    BlockLayout cloud = layout; // the start values, before the light area changes them
    layout.usesPictureShape = true;
    LightArea::flowInShape(layout, text, *shape, pad);
    if (!layout.overflow)
        return;
    Clouds::flowInBubble(cloud, text, region, raster, pad, avoid, seedText);
    if (Unicode::graphemeCount(cloud.fittedText) > Unicode::graphemeCount(layout.fittedText))
        layout = std::move(cloud);
}

BlockLayout LayoutEngine::layoutBlock(const TextBlock &block, const std::string &text, double size,
                                      const PageRaster &raster,
                                      const std::vector<Rect> &avoid) const {
    Params p = params(size);
    BlockLayout layout;
    layout.blockID = block.id;
    layout.fit = block.fit;

    auto units = TextUnits::parse(text);
    Size page = trim();
    Rect zone = block.zone.cgRect(page);
    auto usable = RectMath::intersection(zone, Print::safeRect(page));
    layout.region = usable ? *usable : zone;

    if (units.empty()) {
        layout.fittedText = text;
        return layout;
    }
    // Written so that a size that is not a number counts as too small.
    if (!usable || !(usable->width > 3 * size) || !(usable->height > 1.5 * size)) {
        layout.overflow = true;
        layout.overflowText = text;
        return layout;
    }
    const Rect region = *usable;
    double pad = padding(size);

    LineFlow::ShapedText shaped(units, p);
    switch (block.fit) {
    case Fit::automatic:
        flowAutomatic(layout, shaped, region, raster, pad, avoid, block.id);
        break;
    case Fit::bubble:
        Clouds::flowInBubble(layout, shaped, region, raster, pad, avoid, block.id);
        break;
    case Fit::box:
        flowInBox(layout, shaped, region, raster, pad, block.id);
        break;
    }
    BlockMeasures::finish(layout, raster, p);
    return layout;
}

int LayoutEngine::capacity(const Page &page, const TextBlock &block, std::string_view lang,
                           std::optional<double> size) {
    double textSize = size ? *size : book_.sizeFor(lang);
    std::string base;
    if (const std::string *own = block.text.get(lang))
        base = *own;
    else if (const std::string *main = block.text.get(book_.mainLanguage()))
        base = *main;
    std::replace(base.begin(), base.end(), '\n', ' ');
    if (base.empty())
        base = "Once upon a time there was a little fox who loved to read books";

    std::size_t baseCount = Unicode::graphemeCount(base);
    std::string sample = base;
    std::size_t count = baseCount;
    while (count < 3000) {
        sample += ' ';
        sample += base;
        count += 1 + baseCount;
    }
    TextBlock filled = block;
    filled.text[std::string(lang)] = sample;
    BlockLayout result = layoutBlock(filled, sample, textSize, raster(page, lang), {});
    return static_cast<int>(Unicode::graphemeCount(result.fittedText));
}

std::optional<NRect> LayoutEngine::detectTextArea(const Page &page, std::string_view lang) {
    const PageRaster &pageRaster = raster(page, lang);
    Size pageSize = trim();
    auto shape = LightArea::pictureShape(Print::safeRect(pageSize), pageRaster, 0, 0, 0.06);
    if (!shape)
        return std::nullopt;
    std::optional<int> r0, r1, c0, c1;
    for (std::size_t i = 0; i < shape->rows.size(); ++i) {
        const auto &run = shape->rows[i];
        if (!run)
            continue;
        int row = static_cast<int>(i);
        if (!r0)
            r0 = row;
        r1 = row;
        c0 = c0 ? std::min(*c0, run->lo) : run->lo;
        c1 = c1 ? std::max(*c1, run->hi) : run->hi;
    }
    if (!r0)
        return std::nullopt;
    double cellW = pageRaster.trim.width / pageRaster.cols;
    double cellH = pageRaster.trim.height / pageRaster.rows;
    Rect area{*c0 * cellW, *r0 * cellH, (*c1 - *c0) * cellW, (*r1 + 1 - *r0) * cellH};
    return NRect::from(area, pageSize).clamped().rounded();
}

} // namespace plumet
