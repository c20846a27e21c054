#pragma once

#include "Base/TextColor.hpp"
#include "Platform/TextEngine/Font.hpp"
#include "Platform/TextEngine/ShapedLine.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace plumet {

// Sets one piece of text (a text unit) in one font and colour. The text is
// shaped once, when the typesetter is made; measuring any range and
// suggesting line breaks then costs no further shaping, and a line is only
// shaped again where cutting it out changes its glyphs (a ligature or
// contextual form across the cut). Characters the font lacks are set in a
// fallback face, and right-to-left runs are ordered for display.
//
// All offsets and counts are in UTF-16 code units of the text.
class Typesetter {
  public:
    Typesetter(std::string_view utf8, Font font, TextColor color);
    ~Typesetter();
    Typesetter(const Typesetter &) = delete;
    Typesetter &operator=(const Typesetter &) = delete;

    std::size_t length() const;
    char16_t codeUnit(std::size_t offset) const;
    // Letters, marks and digits of every script.
    bool isAlphanumeric(std::size_t offset) const;
    // Whether Unicode's line-breaking rules allow a break before `offset`;
    // true at the end of the text.
    bool isLineBreakOpportunity(std::size_t offset) const;

    // How many code units from `start` fit in `width`: up to the last break
    // opportunity whose text, less its trailing white space, fits; when none
    // does, the longest run of whole grapheme clusters that fits, at least
    // one. Trailing white space is part of the count. 0 only at the end.
    std::size_t suggestLineBreak(std::size_t start, double width) const;

    // Width of the range as the running sums of the shaped advances give it.
    double width(std::size_t start, std::size_t end) const;

    ShapedLineRef createLine(std::size_t start, std::size_t count) const;

    // The characters of the range as UTF-8.
    std::string text(std::size_t start, std::size_t count) const;

    const Font &font() const;

  private:
    struct Data;
    std::unique_ptr<Data> data_;
};

} // namespace plumet
