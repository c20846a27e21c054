#pragma once

#include "Base/Geometry.hpp"
#include "Base/TextColor.hpp"
#include "Layout/LaidLine.hpp"
#include "Layout/TextUnits.hpp"
#include "Model/Align.hpp"
#include "Model/BookStyle.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plumet {

class Typesetter;

// The one line breaker of the system: sets text units into lines, top to
// bottom, asking a band function for the room at each line's height,
// balances paragraphs, and reports where text stopped fitting. The layout
// engine names its types `LayoutEngine::Params` and `LayoutEngine::Flow`;
// its blocks, the clouds and the back cover call the functions here.
namespace LineFlow {

// The text style of one flow.
struct Params {
    std::string font = "Andika"; // family name, resolved by Fonts::font
    double size = 18;            // body size, points
    double lineHeight = 1.32;    // line advance as a factor of the font size
    double headingScale = 1.4;   // heading size as a factor of `size`
    double paraSpacing = 0.45;   // space before a paragraph, as a factor of size × lineHeight
    Align align = Align::center;
    TextColor color;

    bool operator==(const Params &) const = default;
};

// The text style of a book at `size` points: its font, line height, heading
// scale, paragraph spacing, alignment and opaque colour.
Params params(const BookStyle &style, double size);

// The horizontal room for one line.
struct Band {
    double left = 0;
    double right = 0;

    bool operator==(const Band &) const = default;
};

// Given a line's top and its advance, the room for it, or nothing when no
// line can be set at that height.
using BandFunction = std::function<std::optional<Band>(double top, double advance)>;

struct Flow {
    std::vector<LaidLine> lines;
    // After success the bottom of the last unit; after an overflow the top at
    // which the first line that did not fit was tried last.
    double bottom = 0;
    std::optional<std::size_t> overflowUnit; // first unit that did not fit completely
    std::size_t overflowOffset = 0;          // UTF-16 offset into it of the first character not set

    bool operator==(const Flow &) const = default;
};

// A text's units in one style, each shaped the first time a flow sets it
// and kept, so that the several flows of one block (the cloud search's
// trial widths, the moves inside a light area) shape its text once. It
// refers to the units, which must outlive it; one thread at a time.
//
// A text is set only as far as its place can show: a unit's typesetter
// holds its first `firstHeld` bytes (far more than any place on a page
// shows), and a flow widens it only when it sets the unit close to where it
// was cut. The rest of a text far longer than its place is never shaped.
class ShapedText {
  public:
    // The bytes of a unit its first typesetter holds, and how many UTF-16
    // code units before the cut a flow must have stopped for what it set to
    // be what the whole unit gives (shaping, line breaks and character
    // boundaries look a little ahead of each position).
    static constexpr std::size_t firstHeld = std::size_t(16) << 10;
    static constexpr std::size_t cutMargin = 2048;

    ShapedText(const std::vector<TextUnit> &units, const Params &p);
    ~ShapedText();
    ShapedText(const ShapedText &) = delete;
    ShapedText &operator=(const ShapedText &) = delete;

    const std::vector<TextUnit> &units() const { return units_; }
    const Params &params() const { return params_; }

    // Unit i set in its font: the heading size and weight for a heading;
    // of a long unit, only its start (`isCut`).
    const Typesetter &setter(std::size_t i);

    // Whether unit i's typesetter holds only the start of the unit.
    bool isCut(std::size_t i) const;

    // Unit i set again from four times as much of its text (all of it at
    // most), for a flow that reached the cut.
    const Typesetter &widen(std::size_t i);

    // `averageCharWidth` of the units in this style, measured once.
    double averageCharWidth();

  private:
    struct SetUnit {
        std::unique_ptr<Typesetter> setter;
        std::size_t held = 0; // bytes of the unit's text the setter holds
    };
    const Typesetter &setUnit(std::size_t i, std::size_t bytes);

    const std::vector<TextUnit> &units_;
    Params params_;
    std::vector<SetUnit> setters_;
    std::optional<double> averageCharWidth_;
};

// Where and how a flow sets its lines: from `top` down to `bottom` (page
// space, y growing downwards), each paragraph's lines made about equally long
// when `balance` holds, and no line set in less room than `minWidth` points
// (nor than three times its font size).
struct Options {
    double top = 0;
    double bottom = 0;
    bool balance = true;
    double minWidth = 0;

    bool operator==(const Options &) const = default;
};

Flow flow(const std::vector<TextUnit> &units, const Params &p, const Options &options,
          const BandFunction &band);
Flow flow(ShapedText &text, const Options &options, const BandFunction &band);

// The same flow with one band for every line, as boxes, clouds and the back
// cover use it. A line that cannot be set in the band cannot be set lower
// down either, so the flow moves straight to its overflow.
Flow flow(const std::vector<TextUnit> &units, const Params &p, const Options &options, Band band);
Flow flow(ShapedText &text, const Options &options, Band band);

// The text that fits and the rest, in block-text markup; the rest is cut at
// whole units and, inside the unit that overflowed, at whole sentences.
std::pair<std::string, std::string> splitText(const std::vector<TextUnit> &units, const Flow &flow);

// Points per character of the units' text (of a sample when they have none).
double averageCharWidth(const std::vector<TextUnit> &units, const Params &p);

// The union of the lines' bounds; absent for no lines.
std::optional<Rect> textBounds(const std::vector<LaidLine> &lines);

} // namespace LineFlow

} // namespace plumet
