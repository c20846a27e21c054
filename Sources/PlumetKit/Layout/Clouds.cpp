#include "Layout/Clouds.hpp"

#include "Analysis/PageRaster.hpp"
#include "Layout/BlockMeasures.hpp"
#include "Layout/RectMath.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

namespace plumet::Clouds {

std::uint64_t seed(std::string_view blockID) {
    std::uint64_t value = seedStart;
    for (char c : blockID) {
        value ^= static_cast<unsigned char>(c);
        value *= seedPrime;
    }
    return value;
}

static float finiteOrWhite(float c) { return std::isfinite(c) ? c : 1.0f; }

RGBColor color(RGBColor behind, RGBColor text) {
    float r = finiteOrWhite(behind.r);
    float g = finiteOrWhite(behind.g);
    float b = finiteOrWhite(behind.b);

    // Desaturate: pull each component 45 % of the way to the grey mean.
    float mean = (r + g + b) / 3.0f;
    float baseR = mean + (r - mean) * 0.55f;
    float baseG = mean + (g - mean) * 0.55f;
    float baseB = mean + (b - mean) * 0.55f;

    float textLum = ColorMath::relativeLuminance(text.r, text.g, text.b);
    RGBColor result;
    // In single precision t runs 0.55, 0.60, … 0.95 and then passes 1, so
    // the loop tries nine colours at most and never reaches white.
    float t = 0.55f;
    while (true) {
        result = {baseR + (1.0f - baseR) * t, baseG + (1.0f - baseG) * t,
                  baseB + (1.0f - baseB) * t};
        float shapeLum = ColorMath::relativeLuminance(result.r, result.g, result.b);
        t = t + 0.05f;
        if (shapeLum >= 0.8f && ColorMath::contrast(textLum, shapeLum) >= 7.0f)
            break;
        if (t > 1.0f)
            break;
    }
    return result;
}

double trialWidth(double maxW, double minW, int j) {
    double step = maxW - minW;
    return maxW - step * j / 9;
}

Rect candidateCore(const Rect &inner, double cw, double ch, int h, int v) {
    return {inner.x + (inner.width - cw) * h / 10, inner.y + (inner.height - ch) * v / 8, cw, ch};
}

double score(double hiddenSubject, bool coversEarlierBlock, const Rect &core, const Rect &region,
             const Rect &inner) {
    double diag = std::max(1.0, std::hypot(region.width, region.height));
    double distance = std::hypot(RectMath::midX(core) - RectMath::midX(region),
                                 RectMath::midY(core) - RectMath::midY(region));
    // A subject weight that is not a number (a damaged analysis) counts as
    // full subject, so the other terms still order the candidates.
    double hidden = std::isnan(hiddenSubject) ? 1.0 : hiddenSubject;
    double total = 6 * hidden + (coversEarlierBlock ? 4.0 : 0.0) + 0.35 * distance / diag +
                   0.05 * core.height / inner.height;
    if (std::isnan(total))
        return std::numeric_limits<double>::infinity();
    return total;
}

BubbleShape makeBubble(const Rect &core, const PageRaster &raster, const LineFlow::Params &p,
                       BubbleShape::Style style, std::string_view seedText) {
    Rect sample = RectMath::insetBy(core, -0.15 * core.width, -0.15 * core.height);
    auto s = raster.stats(sample);
    BubbleShape shape;
    shape.core = core;
    shape.color = color({s.r, s.g, s.b}, BlockMeasures::textColor(p));
    shape.feather = std::max(0.08 * core.height, 6.0);
    shape.style = style;
    shape.seed = seed(seedText);
    return shape;
}

namespace {

struct Candidate {
    double score = 0;
    Rect core;
    LineFlow::Flow flow;
};

} // namespace

// Every line moved from the trial flow (whose text starts at top0) into the
// core: pad below its top, centred (or left-aligned) in its inner width.
static std::vector<LaidLine> moveIntoCore(LineFlow::Flow flow, const Rect &core, double pad,
                                          Align align) {
    std::vector<LaidLine> lines = std::move(flow.lines);
    double top0 = lines.front().baseline - lines.front().ascent;
    for (LaidLine &line : lines) {
        line.baseline = core.y + pad - top0 + line.baseline;
        line.x = align == Align::left ? core.x + pad
                                      : core.x + pad + (core.width - 2 * pad - line.width) / 2;
    }
    return lines;
}

static bool coversAny(const Rect &core, const std::vector<Rect> &avoid) {
    return std::any_of(avoid.begin(), avoid.end(),
                       [&](const Rect &r) { return RectMath::intersects(core, r); });
}

// How deep a trial flow needs to go: a width whose text is taller than
// `room` is skipped, so its flow may stop as soon as that is certain. A line
// whose top lies below this depth, less one advance, starts more than `room`
// below the first line's glyph top (which lies at most one paragraph gap per
// leading unit and half an advance below 0), and the text's last line ends
// below its own top. Widths that fit are thus set exactly as to the end.
static double trialDepth(const std::vector<TextUnit> &units, const LineFlow::Params &p,
                         double room) {
    constexpr double unbounded = 100000;
    std::size_t leading = 0;
    while (leading < units.size() && units[leading].text.empty())
        ++leading;
    double gap = std::max(0.0, p.size * p.lineHeight * p.paraSpacing);
    double advance = p.size * p.lineHeight * std::max(1.0, p.headingScale);
    double depth = room + double(leading) * gap + 1.5 * advance;
    return std::isfinite(depth) ? std::min(depth, unbounded) : unbounded;
}

void flowInBubble(BlockLayout &layout, LineFlow::ShapedText &text, const Rect &region,
                  const PageRaster &raster, double pad, const std::vector<Rect> &avoid,
                  std::string_view seedText) {
    const std::vector<TextUnit> &units = text.units();
    const LineFlow::Params &p = text.params();
    double feather = std::max(0.8 * pad, 6.0);
    Rect inner = RectMath::insetBy(region, feather / 2, feather / 2);
    double maxW = std::min(52 * text.averageCharWidth(), inner.width - 2 * pad);
    // Written so that a width that is not a number counts as too narrow.
    if (!(maxW > 3 * p.size)) {
        layout.overflow = true;
        layout.overflowText = TextUnits::join(units);
        return;
    }
    double minW = std::min(std::max(7 * p.size, 0.32 * (inner.width - 2 * pad)), maxW);

    const double depth = trialDepth(units, p, inner.height + 0.5 - 2 * pad);
    std::optional<Candidate> best;
    for (int j = 0; j < widthTrials; ++j) {
        double w = trialWidth(maxW, minW, j);
        auto f = LineFlow::flow(text, {.top = 0, .bottom = depth}, LineFlow::Band{0, w});
        if (f.overflowUnit || f.lines.empty())
            continue;
        double tw = 0;
        for (const LaidLine &line : f.lines)
            tw = std::max(tw, line.width);
        double cw = tw + 2 * pad;
        if (cw > inner.width + 0.5)
            continue;
        double ch = BlockMeasures::textHeight(f.lines) + 2 * pad;
        if (ch > inner.height + 0.5)
            continue;
        bool improved = false;
        for (int v = 0; v < positionRows; ++v) {
            for (int h = 0; h < positionColumns; ++h) {
                Rect core = candidateCore(inner, cw, ch, h, v);
                double hidden =
                    raster.subjectShare(RectMath::insetBy(core, -0.4 * feather, -0.4 * feather));
                double s = score(hidden, coversAny(core, avoid), core, region, inner);
                // Ties keep the earlier candidate: wider widths, higher rows,
                // further left.
                if (!best || s < best->score) {
                    best = Candidate{s, core, {}};
                    improved = true;
                }
            }
        }
        if (improved)
            best->flow = std::move(f);
    }

    if (best) {
        const Rect core = best->core;
        std::tie(layout.fittedText, layout.overflowText) = LineFlow::splitText(units, best->flow);
        layout.lines = moveIntoCore(std::move(best->flow), core, pad, p.align);
        layout.overflow = false;
        layout.textBounds = BlockMeasures::boundsOrZero(layout.lines);
        layout.maxLineChars = BlockMeasures::longestLineChars(layout.lines);
        layout.fill = core.height / inner.height;
        layout.bubble = makeBubble(core, raster, p, BubbleShape::Style::cloud, seedText);
        layout.bubble->feather = feather;
        layout.subjectOverlap = raster.subjectShare(core);
        return;
    }

    // The text is too long for the region at every width: set it from the
    // inner top, unbalanced, with overflow where it runs out.
    double cx = RectMath::midX(inner);
    auto f = LineFlow::flow(
        text, {.top = inner.y + pad, .bottom = RectMath::maxY(inner) - pad, .balance = false},
        LineFlow::Band{cx - maxW / 2, cx + maxW / 2});
    std::tie(layout.fittedText, layout.overflowText) = LineFlow::splitText(units, f);
    layout.overflow = f.overflowUnit.has_value();
    layout.lines = std::move(f.lines);
    layout.textBounds = BlockMeasures::boundsOrZero(layout.lines);
    layout.fill =
        inner.height > 0 && !layout.lines.empty() ? layout.textBounds.height / inner.height : 0;
    layout.maxLineChars = BlockMeasures::longestLineChars(layout.lines);
    if (auto set = LineFlow::textBounds(layout.lines); set && set->width > 0 && set->height > 0) {
        layout.bubble = makeBubble(RectMath::insetBy(*set, -pad, -pad), raster, p,
                                   BubbleShape::Style::cloud, seedText);
        layout.bubble->feather = feather;
    }
}

} // namespace plumet::Clouds
