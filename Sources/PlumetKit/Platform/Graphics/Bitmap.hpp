#pragma once

#include "Base/Image.hpp"
#include "Platform/Graphics/Canvas.hpp"
#include "Platform/ImageCodec/CairoImage.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace plumet {

// An opaque sRGB bitmap to draw into: four bytes per pixel, the fourth
// ignored. Starts black; callers paint their own background.
class Bitmap {
  public:
    // How the bitmap is drawn into: once, or page after page for as long as
    // it lives (an export's, kept in a pool). Those of pages are large and
    // long-lived: their pixels are mapped in huge pages where the system has
    // them, so that the first drawing faults them in two megabytes at a time
    // instead of four kilobytes.
    enum class Use { once, pageAfterPage };

    // Absent when the size is not positive or the pixels cannot be had.
    static std::optional<Bitmap> create(int width, int height, Use use = Use::once);

    int width() const { return width_; }
    int height() const { return height_; }

    // A fresh drawing context over the pixels, in pixel coordinates.
    Canvas canvas();

    // A copy of the pixels as an opaque picture.
    std::shared_ptr<RGBAImage> image() const;

    // The pixels as JPEG bytes at `quality` (1 to 100, full colour
    // resolution), encoded straight from the bitmap; absent when encoding fails.
    std::optional<std::vector<std::uint8_t>> jpeg(int quality) const;

  private:
    Bitmap(CairoSurfacePtr surface, int width, int height);

    std::shared_ptr<_cairo_surface> surface_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace plumet
