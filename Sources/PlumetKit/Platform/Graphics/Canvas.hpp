#pragma once

#include "Base/Geometry.hpp"
#include "Base/Image.hpp"
#include "Base/Path.hpp"
#include "Base/TextColor.hpp"
#include "Platform/ImageCodec/CairoImage.hpp"
#include "Platform/TextEngine/ShapedLine.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// cairo's context type, declared so that users of this header need not
// include cairo's headers.
struct _cairo;

namespace plumet {

struct CairoContextDeleter {
    void operator()(_cairo *cr) const;
};
using CairoContextPtr = std::unique_ptr<_cairo, CairoContextDeleter>;

// Drawing into a bitmap or a PDF page. The coordinate system starts as the
// target's own (pixels or points, y downwards) and is changed only by
// translations and scales. Colours are sRGB.
class Canvas {
  public:
    explicit Canvas(CairoContextPtr context);
    Canvas(Canvas &&) noexcept;
    Canvas &operator=(Canvas &&) noexcept;
    ~Canvas();

    void save();
    void restore();
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void clip(Rect rect);

    void fill(Rect rect, TextColor color);
    void fill(const Path &path, TextColor color); // non-zero winding

    // The picture scaled into `rect`, upright, with high-quality interpolation.
    void drawImage(std::shared_ptr<const RGBAImage> image, Rect rect);

    // A JPEG picture scaled into `rect`. A PDF target embeds the bytes
    // unchanged (no decoding, no re-encoding); other targets draw them decoded.
    // False, with nothing drawn, when the bytes are no JPEG picture.
    bool drawJPEG(std::vector<std::uint8_t> jpeg, Rect rect);

    // Paints `color` (its alpha included) over `rect`, letting it through
    // where the one-byte mask, stretched over `rect`, is white.
    void fillThroughMask(const GrayImage &mask, Rect rect, TextColor color);

    // One typeset line with its origin (the left end of its baseline) at
    // (x, baseline), in the line's own colour, as glyphs of the same font
    // files with hinting off. `text` is the line's characters, so that a PDF
    // keeps them selectable; the glyphs alone are drawn when they cannot be
    // matched to it.
    void drawLine(const ShapedLine &line, std::string_view text, double x, double baseline);

    _cairo *context() const { return context_.get(); }

  private:
    void keepUntilDone(CairoSurfacePtr surface);

    CairoContextPtr context_;
    // Pictures painted onto a recording target (a PDF page) stay alive until
    // the page is done: released earlier, cairo would copy their pixels.
    std::vector<CairoSurfacePtr> painted_;
};

} // namespace plumet
