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

// The first `bytes` of the text, less the start of a character they would cut.
static std::string_view startOf(const std::string &text, std::size_t bytes) {
    if (bytes >= text.size())
        return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return std::string_view(text).substr(0, bytes);
}

const Typesetter &LineFlow::ShapedText::setUnit(std::size_t i, std::size_t bytes) {
    SetUnit &set = setters_.at(i);
    const TextUnit &unit = units_[i];
    double fontSize = unit.heading ? params_.size * params_.headingScale : params_.size;
    std::string_view held = startOf(unit.text, bytes);
    set.setter = std::make_unique<Typesetter>(
        held, Fonts::font(params_.font, fontSize, unit.heading), params_.color);
    set.held = held.size();
    return *set.setter;
}

const Typesetter &LineFlow::ShapedText::setter(std::size_t i) {
    SetUnit &set = setters_.at(i);
    if (set.setter)
        return *set.setter;
    return setUnit(i, firstHeld);
}

bool LineFlow::ShapedText::isCut(std::size_t i) const {
    const SetUnit &set = setters_.at(i);
    return set.setter && set.held < units_[i].text.size();
}

const Typesetter &LineFlow::ShapedText::widen(std::size_t i) {
    std::size_t held = setters_.at(i).held;
    std::size_t wider = held > units_[i].text.size() / 4 ? units_[i].text.size() : 4 * held;
    return setUnit(i, std::max(wider, firstHeld));
}

double LineFlow::ShapedText::averageCharWidth() {
    if (!averageCharWidth_)
        averageCharWidth_ = LineFlow::averageCharWidth(units_, params_);
    return *averageCharWidth_;
}

// Whether the plan of a unit cut short stopped, full, far enough before the
// cut that the text after it could not have changed what it set.
static bool stoppedBeforeCut(const UnitPlan &plan, const Typesetter &setter) {
    return plan.overflowed &&
           plan.overflowOffset + LineFlow::ShapedText::cutMargin <= setter.length();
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

        const Typesetter *setter = &text.setter(i);
        if (setter->length() == 0)
            continue;

        UnitPlan plan = planUnit({*setter, advance, bottom, band}, y, need, 1.0);
        // Of a unit cut short, what the flow set is the whole unit's only
        // when it stopped well before the cut; otherwise the unit is set
        // again from more of its text.
        while (text.isCut(i) && !stoppedBeforeCut(plan, *setter)) {
            setter = &text.widen(i);
            plan = planUnit({*setter, advance, bottom, band}, y, need, 1.0);
        }
        UnitSetting setting{*setter, advance, bottom, band};
        if (plan.overflowed) {
            makeLines(*setter, plan.lines, advance, p.align, unit.heading, result.lines);
            result.overflowUnit = i;
            result.overflowOffset = plan.overflowOffset;
            result.bottom = plan.overflowTop;
            return result;
        }
        if (options.balance && !unit.heading && plan.lines.size() >= 2)
            plan = balanceUnit(setting, plan, y, fontSize, minWidth);
        makeLines(*setter, plan.lines, advance, p.align, unit.heading, result.lines);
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
        // Only sentences that end before the offset are kept, so only the
        // unit's start is cut into sentences: its first offset + 2 characters,
        // longer than any kept sentence with the space after it. Each of its
        // sentences is one of the whole unit, but for its last one, which
        // may go on and is never kept.
        TextUnit start{std::string(Unicode::firstGraphemes(cut.text, offset + 2)), cut.heading,
                       cut.paragraphStart};
        auto sentences = TextUnits::sentences(start);
        bool whole = start.text.size() == cut.text.size();
        std::size_t candidates =
            whole || sentences.empty() ? sentences.size() : sentences.size() - 1;
        std::size_t used = 0;
        std::size_t fit = 0;
        std::size_t bytes = 0; // of the kept sentences and the space after each
        for (std::size_t i = 0; i < candidates; ++i) {
            std::size_t t = UTF16::length(sentences[i].text);
            if (offset < used + t)
                break;
            used += t + 1; // the space between sentences
            bytes += sentences[i].text.size() + 1;
            ++fit;
        }
        if (fit > 0 && fit < sentences.size()) {
            fitted.push_back({cut.text.substr(0, bytes - 1), cut.heading, cut.paragraphStart});
            rest.front() = {cut.text.substr(bytes), cut.heading, true};
        }
    }
    return {TextUnits::join(fitted), TextUnits::join(rest)};
}

double LineFlow::averageCharWidth(const std::vector<TextUnit> &units, const Params &p) {
    if (!isUsableFactor(p.size))
        return 0;
    constexpr std::size_t sampled = 400;
    // The sample is the joined units' first characters. They are looked for
    // in the joined units' first `window` bytes, widened while the sample
    // takes all of them: a character's end depends only on the text up to
    // the next one, so a sample that ends before the window's end is the
    // whole text's. Each look is one walk over the window.
    std::string sample;
    std::size_t characters = 0;
    for (std::size_t window = std::size_t(16) << 10;; window *= 4) {
        std::string joined;
        bool cut = false;
        for (std::size_t i = 0; i < units.size() && !cut; ++i) {
            if (i > 0)
                joined += ' ';
            std::string_view start =
                startOf(units[i].text, window - std::min(window, joined.size()));
            cut = start.size() < units[i].text.size();
            joined += start;
        }
        std::size_t end = 0;
        characters = 0;
        Unicode::forEachGrapheme(joined, [&](std::string_view character) {
            if (characters == sampled)
                return false;
            ++characters;
            end = static_cast<std::size_t>(character.data() - joined.data()) + character.size();
            return true;
        });
        if (cut && end == joined.size())
            continue;
        sample = joined.substr(0, end);
        break;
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
