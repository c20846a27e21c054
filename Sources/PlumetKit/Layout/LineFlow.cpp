#include "Layout/LineFlow.hpp"

#include "Analysis/ColorMath.hpp"
#include "Base/Unicode.hpp"
#include "Layout/Fonts.hpp"
#include "Platform/TextEngine/Typesetter.hpp"
#include "Platform/TextEngine/UTF16.hpp"

#include <algorithm>
#include <cmath>

namespace plumet {

namespace {

// A line decided but not yet made: its range in the unit, its room and its top.
struct PlannedLine {
    std::size_t start = 0;
    std::size_t count = 0;
    LineFlow::Band band;
    double top = 0;
};

// One attempt at setting a unit.
struct UnitPlan {
    std::vector<PlannedLine> lines;
    double end = 0; // where the unit ends when it was set completely
    bool overflowed = false;
    std::size_t overflowOffset = 0;
    double overflowTop = 0;
};

// Where the room for each line comes from: a function of the line's
// height, or one band for all lines.
struct BandSource {
    const LineFlow::BandFunction *function = nullptr;
    LineFlow::Band constant;

    std::optional<LineFlow::Band> at(double top, double advance) const {
        if (function)
            return (*function)(top, advance);
        return constant;
    }
    bool isConstant() const { return function == nullptr; }
};

// What stays the same for every attempt at one unit.
struct UnitSetting {
    const Typesetter &setter;
    double advance;
    double bottom;
    const BandSource &band;
};

} // namespace

// A style number that would make the flow move down by nothing (or by
// something that is not a number) for ever.
static bool isUsableFactor(double value) { return std::isfinite(value) && value > 0; }

static bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// A break between two letters or digits that Unicode's rules do not allow
// there: the word is wider than the room. Breaks the rules allow (between
// ideographs, after a hyphen) always stand.
static bool cutsWord(const Typesetter &setter, std::size_t end) {
    if (isSurrogate(setter.codeUnit(end - 1)) || isSurrogate(setter.codeUnit(end)))
        return false;
    if (setter.isLineBreakOpportunity(end))
        return false;
    return setter.isAlphanumeric(end - 1) && setter.isAlphanumeric(end);
}

static LineFlow::Band narrowed(LineFlow::Band band, double fraction) {
    double centre = (band.left + band.right) / 2;
    double half = fraction * (band.right - band.left) / 2;
    return {centre - half, centre + half};
}

// Sets the unit from `top` down, line by line, with every band narrowed to
// `fraction` of itself (1 keeps the whole band). Only decides where lines
// break and where they stand; making them is `makeLines`.
static UnitPlan planUnit(const UnitSetting &s, double top, double need, double fraction) {
    UnitPlan plan;
    const std::size_t n = s.setter.length();
    const double step = 0.25 * s.advance;
    std::size_t start = 0;
    double lineTop = top;
    // The room in which the word at `start` was last found too wide: the
    // same room further down cannot hold it either.
    std::optional<LineFlow::Band> tooNarrow;
    while (true) {
        if (lineTop + s.advance > s.bottom + 0.5) {
            plan.overflowed = true;
            plan.overflowOffset = start;
            plan.overflowTop = lineTop;
            return plan;
        }
        auto room = s.band.at(lineTop, s.advance);
        if (room && fraction < 1)
            room = narrowed(*room, fraction);
        if (!room || room->right - room->left < need || room == tooNarrow) {
            // A band that changes with the height may give room lower down.
            if (!s.band.isConstant()) {
                lineTop += step;
                continue;
            }
            // One band for all lines: every lower try fails alike, so step
            // straight down to where the unit overflows, by whole quarter
            // lines to the first top past the bottom.
            double steps = std::floor((s.bottom + 0.5 - s.advance - lineTop) / step);
            if (steps > 1)
                lineTop += (steps - 1) * step;
            while (lineTop + s.advance <= s.bottom + 0.5)
                lineTop += step;
            continue;
        }
        std::size_t count =
            std::max<std::size_t>(1, s.setter.suggestLineBreak(start, room->right - room->left));
        std::size_t end = std::min(n, start + count);
        if (end < n && cutsWord(s.setter, end)) {
            tooNarrow = room;
            lineTop += step;
            continue;
        }
        tooNarrow.reset();
        plan.lines.push_back({start, end - start, *room, lineTop});
        if (end >= n) {
            plan.end = lineTop + s.advance;
            return plan;
        }
        start = end;
        lineTop += s.advance;
    }
}

// Narrows the bands as far as the unit still takes the same number of lines,
// so that a paragraph's lines come out of about equal length.
static UnitPlan balanceUnit(const UnitSetting &s, const UnitPlan &first, double top,
                            double fontSize, double minWidth) {
    const std::size_t lineCount = first.lines.size();
    UnitPlan best = first;
    double lo = 0.5;
    double hi = 1.0;
    for (int round = 0; round < 7; ++round) {
        double fraction = (lo + hi) / 2;
        UnitPlan trial = planUnit(s, top, std::max(3 * fontSize, minWidth * fraction), fraction);
        if (!trial.overflowed && trial.lines.size() == lineCount) {
            best = std::move(trial);
            hi = fraction;
        } else {
            lo = fraction;
        }
    }
    return best;
}

static void makeLines(const Typesetter &setter, const std::vector<PlannedLine> &planned,
                      double advance, Align align, bool heading, std::vector<LaidLine> &out) {
    for (const PlannedLine &p : planned) {
        ShapedLineRef shaped = setter.createLine(p.start, p.count);
        LaidLine line;
        line.width = shaped->width - shaped->trailingWhitespaceWidth;
        line.ascent = shaped->ascent;
        line.descent = shaped->descent;
        line.x = align == Align::left ? p.band.left
                                      : p.band.left + (p.band.right - p.band.left - line.width) / 2;
        // The glyph box is centred vertically in the line's advance.
        line.baseline = p.top + (advance + line.ascent - line.descent) / 2;
        line.text = setter.text(p.start, p.count);
        line.heading = heading;
        line.ctLine = std::move(shaped);
        out.push_back(std::move(line));
    }
}

LineFlow::ShapedText::ShapedText(const std::vector<TextUnit> &units, const Params &p)
    : units_(units), params_(p), setters_(units.size()) {}

LineFlow::ShapedText::~ShapedText() = default;

const Typesetter &LineFlow::ShapedText::setter(std::size_t i) {
    std::unique_ptr<Typesetter> &setter = setters_.at(i);
    if (!setter) {
        const TextUnit &unit = units_[i];
        double fontSize = unit.heading ? params_.size * params_.headingScale : params_.size;
        setter = std::make_unique<Typesetter>(
            unit.text, Fonts::font(params_.font, fontSize, unit.heading), params_.color);
    }
    return *setter;
}

double LineFlow::ShapedText::averageCharWidth() {
    if (!averageCharWidth_)
        averageCharWidth_ = LineFlow::averageCharWidth(units_, params_);
    return *averageCharWidth_;
}

static LineFlow::Flow flowWith(LineFlow::ShapedText &text, const LineFlow::Options &options,
                               const BandSource &band) {
    using LineFlow::Flow;
    const double top = options.top;
    const double bottom = options.bottom;
    const double minWidth = options.minWidth;
    const std::vector<TextUnit> &units = text.units();
    const LineFlow::Params &p = text.params();
    Flow result;
    result.bottom = top;
    if (units.empty())
        return result;
    // Style numbers come from book files: ones that cannot give a line a
    // height leave everything as overflow rather than loop.
    if (!isUsableFactor(p.size) || !isUsableFactor(p.lineHeight) ||
        !isUsableFactor(p.headingScale) || !std::isfinite(top) || !std::isfinite(bottom) ||
        !std::isfinite(p.size * p.headingScale * p.lineHeight)) {
        result.overflowUnit = 0;
        return result;
    }
    const double gap = std::isfinite(p.paraSpacing) ? p.size * p.lineHeight * p.paraSpacing : 0;

    double y = top;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const TextUnit &unit = units[i];
        if (i > 0 && (unit.paragraphStart || unit.heading || units[i - 1].heading))
            y += gap;
        const double fontSize = unit.heading ? p.size * p.headingScale : p.size;
        const double advance = fontSize * p.lineHeight;
        const double need = std::max(minWidth, 3 * fontSize);

        const Typesetter &setter = text.setter(i);
        if (setter.length() == 0)
            continue;

        UnitSetting setting{setter, advance, bottom, band};
        UnitPlan plan = planUnit(setting, y, need, 1.0);
        if (plan.overflowed) {
            makeLines(setter, plan.lines, advance, p.align, unit.heading, result.lines);
            result.overflowUnit = i;
            result.overflowOffset = plan.overflowOffset;
            result.bottom = plan.overflowTop;
            return result;
        }
        if (options.balance && !unit.heading && plan.lines.size() >= 2)
            plan = balanceUnit(setting, plan, y, fontSize, minWidth);
        makeLines(setter, plan.lines, advance, p.align, unit.heading, result.lines);
        y = plan.end;
    }
    result.bottom = y;
    return result;
}

LineFlow::Params LineFlow::params(const BookStyle &style, double size) {
    RGBColor color = ColorMath::parse(style.color);
    Params p;
    p.font = style.font;
    p.size = size;
    p.lineHeight = style.lineHeight;
    p.headingScale = style.headingScale;
    p.paraSpacing = style.paragraphSpacing;
    p.align = style.align;
    p.color = TextColor{color.r, color.g, color.b, 1};
    return p;
}

LineFlow::Flow LineFlow::flow(const std::vector<TextUnit> &units, const Params &p,
                              const Options &options, const BandFunction &band) {
    ShapedText text(units, p);
    return flow(text, options, band);
}

LineFlow::Flow LineFlow::flow(ShapedText &text, const Options &options, const BandFunction &band) {
    return flowWith(text, options, BandSource{&band, {}});
}

LineFlow::Flow LineFlow::flow(const std::vector<TextUnit> &units, const Params &p,
                              const Options &options, Band band) {
    ShapedText text(units, p);
    return flow(text, options, band);
}

LineFlow::Flow LineFlow::flow(ShapedText &text, const Options &options, Band band) {
    return flowWith(text, options, BandSource{nullptr, band});
}

static std::string joinTexts(const std::vector<TextUnit> &units, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from)
            text += ' ';
        text += units[i].text;
    }
    return text;
}

std::pair<std::string, std::string> LineFlow::splitText(const std::vector<TextUnit> &units,
                                                        const Flow &flow) {
    if (!flow.overflowUnit || *flow.overflowUnit >= units.size())
        return {TextUnits::join(units), std::string()};
    const std::size_t u = *flow.overflowUnit;
    const std::size_t offset = flow.overflowOffset;
    std::vector<TextUnit> fitted(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(u));
    std::vector<TextUnit> rest(units.begin() + static_cast<std::ptrdiff_t>(u), units.end());

    if (offset > 0) {
        const TextUnit &cut = units[u];
        const std::size_t length = UTF16::length(cut.text);
        auto sentences = TextUnits::sentences(cut);
        std::size_t used = 0;
        std::size_t fit = 0;
        for (const TextUnit &sentence : sentences) {
            std::size_t t = UTF16::length(sentence.text);
            if (std::min(length, offset) < used + t)
                break;
            used += t + 1; // the space between sentences
            ++fit;
        }
        if (fit > 0 && fit < sentences.size()) {
            fitted.push_back({joinTexts(sentences, 0, fit), cut.heading, cut.paragraphStart});
            rest.front() = {joinTexts(sentences, fit, sentences.size()), cut.heading, true};
        }
    }
    return {TextUnits::join(fitted), TextUnits::join(rest)};
}

double LineFlow::averageCharWidth(const std::vector<TextUnit> &units, const Params &p) {
    if (!isUsableFactor(p.size))
        return 0;
    std::string sample;
    std::size_t characters = 0;
    const std::string all = joinTexts(units, 0, units.size());
    for (std::string_view character : Unicode::graphemes(all)) {
        if (characters == 400)
            break;
        sample += character;
        ++characters;
    }
    if (sample.empty()) {
        sample = "the quick brown fox jumps";
        characters = Unicode::graphemeCount(sample);
    }
    Typesetter setter(sample, Fonts::font(p.font, p.size, false), TextColor{});
    double width = setter.createLine(0, setter.length())->width;
    return width / static_cast<double>(std::max<std::size_t>(1, characters));
}

std::optional<Rect> LineFlow::textBounds(const std::vector<LaidLine> &lines) {
    if (lines.empty())
        return std::nullopt;
    Rect first = lines.front().bounds();
    double minX = first.x, minY = first.y;
    double maxX = first.x + first.width, maxY = first.y + first.height;
    for (const LaidLine &line : lines) {
        Rect r = line.bounds();
        minX = std::min(minX, r.x);
        minY = std::min(minY, r.y);
        maxX = std::max(maxX, r.x + r.width);
        maxY = std::max(maxY, r.y + r.height);
    }
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

} // namespace plumet
