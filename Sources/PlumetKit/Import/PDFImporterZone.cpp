/*
 * Places imported text groups on the trim page and chooses their layout. pageBlocks converts each
 * group's PDF rectangle into top-left trim coordinates. It grows that rectangle with zoneAround
 * over the raster's connected light cells near the block and normalises the result into the
 * block's zone. templateFor classifies a normalised zone by its size and centre, and spreadSide
 * marks pages that begin or continue a suggested spread.
 */
#include "Import/PDFImporter.hpp"

#include <algorithm>
#include <vector>

namespace plumet::PDFImporter {

static Rect united(const Rect &a, const Rect &b) {
    double minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
    // Far edges use the absolute width and height, so a rectangle with a negative extent still
    // counts by its size.
    double maxX = std::max(a.minX() + std::abs(a.width), b.minX() + std::abs(b.width));
    double maxY = std::max(a.minY() + std::abs(a.height), b.minY() + std::abs(b.height));
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

Rect zoneAround(const Rect &block, const PageRaster &raster, Size trim) {
    // The window the text place may grow into, cut to the page.
    double left = std::max(0.0, block.minX() - 0.1 * trim.width);
    double top = std::max(0.0, block.minY() - 0.08 * trim.height);
    double right = std::min(trim.width, block.minX() + std::abs(block.width) + 0.1 * trim.width);
    double bottom =
        std::min(trim.height, block.minY() + std::abs(block.height) + 0.08 * trim.height);
    if (right <= left || bottom <= top)
        return block;
    CellRange window = raster.cellRange(Rect{left, top, right - left, bottom - top});
    // A window under three cells either way gives no useful fill, so the block is kept as it is.
    if (window.c1 - window.c0 < 3 || window.r1 - window.r0 < 3)
        return block;

    auto inWindow = [&](int c, int r) {
        return c >= window.c0 && c < window.c1 && r >= window.r0 && r < window.r1;
    };
    auto isLight = [&](int c, int r) {
        // The light flags are row-major over the whole raster, while visited covers only the
        // window and is indexed relative to c0 and r0.
        return raster.light[std::size_t(c) + std::size_t(r) * std::size_t(raster.cols)] == 1;
    };
    int windowCols = window.c1 - window.c0;
    std::vector<bool> visited(std::size_t(windowCols) * std::size_t(window.r1 - window.r0));
    auto visit = [&](int c, int r) {
        visited[std::size_t(c - window.c0) + std::size_t(r - window.r0) * std::size_t(windowCols)] =
            true;
    };
    auto wasVisited = [&](int c, int r) {
        return visited[std::size_t(c - window.c0) +
                       std::size_t(r - window.r0) * std::size_t(windowCols)];
    };

    // Seeds: the light cells under the block itself.
    std::vector<std::pair<int, int>> stack;
    CellRange seeds = raster.cellRange(block);
    // A block narrower or shorter than one cell still seeds the cell it lies in.
    seeds.c1 = std::max(seeds.c1, seeds.c0 + 1);
    seeds.r1 = std::max(seeds.r1, seeds.r0 + 1);
    for (int r = seeds.r0; r < seeds.r1; ++r) {
        for (int c = seeds.c0; c < seeds.c1; ++c) {
            if (inWindow(c, r) && isLight(c, r)) {
                visit(c, r);
                stack.emplace_back(c, r);
            }
        }
    }

    // Fill over the connected light cells of the window.
    bool taken = false;
    int minC = 0, maxC = 0, minR = 0, maxR = 0;
    // Depth-first over four-connected light cells. A cell is marked when pushed, so each enters
    // the stack once, and only the bounding box of the reached cells is kept.
    while (!stack.empty()) {
        auto [c, r] = stack.back();
        stack.pop_back();
        if (!taken) {
            minC = maxC = c;
            minR = maxR = r;
            taken = true;
        }
        minC = std::min(minC, c), maxC = std::max(maxC, c);
        minR = std::min(minR, r), maxR = std::max(maxR, r);
        const std::pair<int, int> neighbours[] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
        for (auto [nc, nr] : neighbours) {
            if (inWindow(nc, nr) && !wasVisited(nc, nr) && isLight(nc, nr)) {
                visit(nc, nr);
                stack.emplace_back(nc, nr);
            }
        }
    }
    // When no light cell lies under the block, the block is returned grown by 12 pt on each side.
    if (!taken)
        return Rect{block.minX() - 12, block.minY() - 12, std::abs(block.width) + 24,
                    std::abs(block.height) + 24};
    // The cell size comes from the raster's own trim, so the box returns to points on the raster's
    // grid.
    double cw = raster.trim.width / raster.cols;
    double ch = raster.trim.height / raster.rows;
    Rect lightRegion{minC * cw, minR * ch, (maxC - minC + 1) * cw, (maxR - minR + 1) * ch};
    // The union keeps the zone at least as large as the block.
    return united(lightRegion, block);
}

Template templateFor(const NRect &zone) {
    // A zone wider than half and taller than 0.42 is a cloud. Otherwise the vertical centre, with
    // y growing down, decides before the horizontal one: y 0.6 with h 0.2 centres at 0.7, giving
    // bottom.
    if (zone.w > 0.5 && zone.h > 0.42)
        return Template::cloud;
    if (zone.y + zone.h / 2 > 0.55)
        return Template::bottom;
    if (zone.y + zone.h / 2 < 0.42)
        return Template::top;
    if (zone.x + zone.w / 2 < 0.45)
        return Template::left;
    if (zone.x + zone.w / 2 > 0.55)
        return Template::right;
    // A smaller zone centred in both directions falls back to a cloud.
    return Template::cloud;
}

} // namespace plumet::PDFImporter

namespace plumet::PDFImporter {

std::vector<TextBlock> pageBlocks(const std::vector<Group> &groups, const PDFRect &box,
                                  const TrimDetection &trim, const PageRaster &raster,
                                  const std::string &lang) {
    Size size = trim.trim.pointSize();
    std::vector<TextBlock> result;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const PDFRect &g = groups[i].rect;
        // PDF y grows upwards, so flipping from box.maxY and subtracting the trim offsets puts the
        // group in trim space with y down.
        Rect onTrim{g.minX - box.minX - trim.offsetX, box.maxY - g.maxY - trim.offsetY, g.width(),
                    g.height()};
        NRect zone = NRect::from(zoneAround(onTrim, raster, size), size).clamped().rounded();
        // A lone group is named text; otherwise the groups are text1, text2, … in input order.
        std::string id = groups.size() == 1 ? "text" : "text" + std::to_string(i + 1);
        result.push_back(TextBlock{.id = id,
                                   .fit = Fit::automatic,
                                   .zone = zone,
                                   .text = TextMap{{lang, groups[i].text}}});
    }
    return result;
}

std::optional<SpreadSide> spreadSide(const Page &page, const Page *previous) {
    // A page that suggests a spread is its left side, even when it follows one.
    if (page.spreadSuggested)
        return SpreadSide::left;
    // The right side is a page showing the same non-empty image as a spread-suggesting previous
    // page.
    if (previous && previous->spreadSuggested && page.image && previous->image == page.image)
        return SpreadSide::right;
    return std::nullopt;
}

} // namespace plumet::PDFImporter
