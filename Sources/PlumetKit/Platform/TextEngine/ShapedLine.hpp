#pragma once

#include "Base/TextColor.hpp"
#include "Platform/TextEngine/FontFace.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace plumet {

// One glyph placed on a line: its id in the run's face and its position from
// the line's origin (the left end of the baseline), y downwards, in points.
struct PositionedGlyph {
    std::uint32_t id = 0;
    double x = 0;
    double y = 0;
    // The UTF-16 offset, in the text that was set, of the characters the glyph draws.
    std::uint32_t cluster = 0;

    bool operator==(const PositionedGlyph &) const = default;
};

// Glyphs of one face at one size, in visual order (left to right).
struct GlyphRun {
    FontFaceRef face;
    double size = 0;
    bool rightToLeft = false;
    std::vector<PositionedGlyph> glyphs;

    bool operator==(const GlyphRun &) const = default;
};

// A typeset line: everything needed to draw it and what the flow measures of
// it. Made once and never changed, so layouts share it between threads.
struct ShapedLine {
    std::vector<GlyphRun> runs; // in visual order
    TextColor color;
    double width = 0;   // typographic width, trailing white space included
    double ascent = 0;  // above the baseline
    double descent = 0; // below the baseline, positive
    double trailingWhitespaceWidth = 0;
    // The range of the set text this line draws, in UTF-16 code units, as
    // the glyphs' clusters count them.
    std::uint32_t textStart = 0;
    std::uint32_t textLength = 0;

    bool operator==(const ShapedLine &) const = default;
};

using ShapedLineRef = std::shared_ptr<const ShapedLine>;

} // namespace plumet
