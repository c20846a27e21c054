#pragma once

#include "Analysis/ColorMath.hpp"
#include "Base/Geometry.hpp"
#include "Layout/BlockLayout.hpp"
#include "Layout/BubbleShape.hpp"
#include "Layout/LineFlow.hpp"
#include "Layout/TextUnits.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace plumet {

struct PageRaster;

// Clouds and plates: the arithmetic of the cloud search and of a shape's
// colour and seed. The search tries ten text widths and, for each, 9 rows
// by 11 columns of positions inside the region's inner rectangle, and keeps
// the candidate with the lowest score.
namespace Clouds {

inline constexpr int widthTrials = 10;
inline constexpr int positionColumns = 11; // h = 0 … 10
inline constexpr int positionRows = 9;     // v = 0 … 8

// FNV-1a over the UTF-8 bytes of a block id, with this system's own starting
// value, so that a block keeps its cloud's outline from layout to layout.
inline constexpr std::uint64_t seedStart = 0x14650FB0739D0383ULL;
inline constexpr std::uint64_t seedPrime = 0x100000001B3ULL;
std::uint64_t seed(std::string_view blockID);

// The fill colour of a shape over a picture whose mean colour behind it is
// `behind`: desaturated, then lightened towards white in steps until it is
// light and the text colour reads well on it (at most nine steps, never pure
// white). Single precision throughout. A component of `behind` that is not a
// number counts as white, the colour of a page without picture.
RGBColor color(RGBColor behind, RGBColor text);

// Trial width j (0 … 9) of ten, from maxW down to minW.
double trialWidth(double maxW, double minW, int j);

// The candidate core of size cw × ch at grid position h (0 … 10, left to
// right) and v (0 … 8, top to bottom) inside `inner`.
Rect candidateCore(const Rect &inner, double cw, double ch, int h, int v);

// The score of a candidate core (lower is better): the subject it hides
// (`hiddenSubject`, the mean subject weight under it, 0 … 1), whether it
// covers an earlier block, its distance from the region's centre and its
// height. A hidden subject that is not a number counts as full subject, and
// any other not-a-number makes the worst possible score, so a bad picture
// value or style value cannot freeze the search on its first candidate.
double score(double hiddenSubject, bool coversEarlierBlock, const Rect &core, const Rect &region,
             const Rect &inner);

// The shape over `core`: its colour from the picture around it (the core
// grown by 15 % of its size on every side), its feather max(0.08 × core
// height, 6) and the seed of `seedText`.
BubbleShape makeBubble(const Rect &core, const PageRaster &raster, const LineFlow::Params &p,
                       BubbleShape::Style style, std::string_view seedText);

// Places the text in a cloud inside `region` where it hides least of the
// picture's subject and covers none of the `avoid` rectangles (the earlier
// blocks of the page), and fills in the lines, texts, overflow, bubble and
// the fill, subject and line-length measures of `layout`. A text that fits
// at no trial width is set from the top with a cloud around what was set.
void flowInBubble(BlockLayout &layout, LineFlow::ShapedText &text, const Rect &region,
                  const PageRaster &raster, double pad, const std::vector<Rect> &avoid,
                  std::string_view seedText);

} // namespace Clouds
} // namespace plumet
