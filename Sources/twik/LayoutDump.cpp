/*
 * Turns one page's computed layout into plain-text lines. Rectangles are widened to whole-number
 * boxes, flags print as true or false, and long laid-line text is cut short. Numbers use whole
 * values, fixed decimals or the command number format, so every value stays on one line.
 */
#include "LayoutDump.hpp"

#include "Base/Numbers.hpp"
#include "Base/Unicode.hpp"
#include "Commands/CommandNumbers.hpp"

#include <cmath>

namespace twik {

using plumet::Numbers::fixed;
using plumet::Numbers::whole;

// The smallest rectangle with whole-number edges that holds the rectangle,
// written "(x, y, width, height)" with each number as "12.0".
static std::string rectText(const plumet::Rect &rect) {
    // Flooring the near edges and ceiling the far ones widens the box outward. For example, minX
    // 1.2 and width 3.5 give x0 1 and x1 ceil(4.7) = 5, so the width shown is 4.
    double x0 = std::floor(rect.minX());
    double y0 = std::floor(rect.minY());
    // The far edge is the minimum plus the width's magnitude, so a negative width still ends past
    // minX.
    double x1 = std::ceil(rect.minX() + std::fabs(rect.width));
    double y1 = std::ceil(rect.minY() + std::fabs(rect.height));
    // Adding 0.0 turns a negative zero, such as ceil(-0.4), into plain zero before it is
    // formatted.
    auto number = [](double value) { return plumet::CommandNumbers::format(value + 0.0); };
    // Begun on its own: GCC 12 takes `"(" + std::string` for an overlapping
    // copy (-Wrestrict), which it is not.
    std::string text = "(";
    text += number(x0) + ", " + number(y0) + ", " + number(x1 - x0) + ", " + number(y1 - y0) + ")";
    return text;
}

// A list of words as ["a", "b"], quotes and backslashes inside escaped.
static std::string quotedList(const std::vector<std::string> &words) {
    std::string text = "[";
    // Only words after the first get a separator, so a single word gives ["a"] and no words give
    // [].
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += '"';
        for (char c : words[i]) {
            // Each quote or backslash gets a backslash before it, so a"b is written "a\"b".
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    return text + "]";
}

static std::string pageLine(const plumet::PageLayout &layout) {
    // A page with no ppi value shows 0.
    return "page " + layout.pageID + " size " + plumet::CommandNumbers::format(layout.size) +
           " ppi " + whole(layout.ppi.value_or(0)) + " words-in-picture " +
           quotedList(layout.pictureWords);
}

static std::string blockLine(const plumet::BlockLayout &block) {
    auto flag = [](bool value) { return value ? std::string("true") : std::string("false"); };
    return "block " + block.blockID + " fit " + std::string(plumet::toString(block.fit)) +
           " pictureShape " + flag(block.usesPictureShape) + " overflow " + flag(block.overflow) +
           " fill " + fixed(block.fill, 2) + " region " + rectText(block.region) + " text " +
           rectText(block.textBounds) + " bubble " +
           (block.bubble ? rectText(block.bubble->core) : std::string("-")) + " subject " +
           fixed(block.subjectOverlap, 3) + " contrast " + fixed(block.worstContrast, 1);
}

// The rows must not be empty, since front and back are read; layoutDump only calls this when rows
// exist.
static std::string shapeLine(const plumet::BlockLayout &block) {
    return "  shape rows " + std::to_string(block.shapeRows.size()) + ": y " +
           whole(block.shapeRows.front().y) + "…" + whole(block.shapeRows.back().y);
}

static std::string laidLine(const plumet::LaidLine &line) {
    // The position and width are printed as whole numbers, and only the first 30 graphemes of the
    // text are kept.
    return "  " + whole(line.x) + "," + whole(line.baseline) + " w" + whole(line.width) + " " +
           std::string(plumet::Unicode::firstGraphemes(line.text, 30));
}

std::vector<std::string> layoutDump(const plumet::PageLayout &layout) {
    std::vector<std::string> lines{pageLine(layout)};
    for (const auto &block : layout.blocks) {
        lines.push_back(blockLine(block));
        if (!block.shapeRows.empty())
            lines.push_back(shapeLine(block));
        for (const auto &line : block.lines)
            lines.push_back(laidLine(line));
    }
    return lines;
}

} // namespace twik
