#pragma once

#include "Base/Geometry.hpp"
#include "Base/Image.hpp"
#include "Base/Path.hpp"
#include "Layout/BubbleShape.hpp"
#include "Layout/PageLayout.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace plumet {

class Canvas;

// Paints laid-out pages: the picture (or a white page), the soft clouds and
// plates behind text blocks, and the typeset lines. The screen and the
// exports draw with the same steps. Everything here keeps no state and may
// run on several threads at once, each with its own canvas.
namespace PageRenderer {

// What `draw` paints.
enum class Layer { all, background, text };

// Paints `layout` so that the trimmed page (`trim`, in points) fills `dest`
// of the canvas: page space is mapped onto `dest` by a translation and a
// scale. `maxImagePixels` bounds the longer side of the decoded picture
// (absent: full resolution). Without `clipToTrim` the white page and a
// picture reaching into the bleed paint outside `dest`.
void draw(const PageLayout &layout, Size trim, Canvas &canvas, Rect dest, Layer layer,
          std::optional<int> maxImagePixels, bool clipToTrim);

// `draw` onto white paper covering `paper` (pixel-aligned, in the canvas's
// own coordinates, which must be pixels): the same pixels as filling `paper`
// with white and drawing, for a canvas holding anything at all. White goes
// only where an opaque picture does not cover whole pixels, since such a
// picture replaces whatever lies under it; the exports reuse their bitmaps
// and skip most of the filling this way.
void drawOnWhite(const PageLayout &layout, Size trim, Canvas &canvas, Rect dest, Layer layer,
                 std::optional<int> maxImagePixels, bool clipToTrim, Rect paper);

// The closed outline of a cloud or plate in page space. A cloud's wobble
// comes from the shape's seed alone, so a block keeps its cloud everywhere.
Path bubblePath(const BubbleShape &shape);

// The three wobble phases of a cloud, in radians, drawn from `seed`.
struct CloudPhases {
    double p3 = 0;
    double p5 = 0;
    double p7 = 0;
};
CloudPhases cloudPhases(std::uint64_t seed);

// Paints one cloud or plate in page space: the outline filled into a mask at
// device resolution (`pointsToPixels` device pixels a point, limited to 0.5 …
// 4), blurred, and the shape's colour painted through it. A shape whose mask
// would be empty or 20000 pixels or more on a side is left out.
void drawBubble(const BubbleShape &shape, Canvas &canvas, double pointsToPixels);

// Draws a picture into `rect`, upright, with high-quality interpolation.
void drawImage(std::shared_ptr<const RGBAImage> image, Rect rect, Canvas &canvas);

// For the programs, which draw into no canvas of their own: pages as opaque
// pictures of `width` × `height` pixels (every pixel 0xFFRRGGBB), the trim
// mapped onto all of it, on white. Null when such a picture cannot be made
// (a side below 1, or too large).

// The laid-out page, painted as `draw` paints it.
std::shared_ptr<RGBAImage> image(const PageLayout &layout, Size trim, int width, int height,
                                 Layer layer, std::optional<int> maxImagePixels, bool clipToTrim);

// A picture alone in `rect` of page space (where it prints, as
// `Print::imageRect` places it), clipped to the trim: the page as a window
// shows it before the picture's analysis allows a layout.
std::shared_ptr<RGBAImage> pictureImage(std::shared_ptr<const RGBAImage> picture, Rect rect,
                                        Size trim, int width, int height);

} // namespace PageRenderer
} // namespace plumet
