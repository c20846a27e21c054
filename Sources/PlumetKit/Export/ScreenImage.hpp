#pragma once

#include "Base/Geometry.hpp"
#include "Base/Image.hpp"
#include "Model/Page.hpp"

#include <memory>
#include <optional>
#include <string_view>

namespace plumet {
class LayoutEngine;
}

// A page drawn for a screen: the thumbnails of a page strip, the pictures of
// a canvas. Beside the exporter's page pictures (`Exporter::renderPNG`) it is
// sized by its longer edge in pixels rather than by dots per inch, and it
// never waits for a picture's analysis. Any thread may call these; the
// engine may be shared.
namespace plumet::ScreenImage {

// A picture's size in whole pixels.
struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize &) const = default;
};

// The size of a screen page for a trim, `pixelSide` pixels on its longer
// edge and in its proportions; none when a side would be under one pixel.
std::optional<PixelSize> pixelSize(Size trim, int pixelSide);

// Whether the page's picture in the edition has its analysis (or there is no
// picture): the page can then be laid out without waiting. Reads and hashes
// the picture file the first time and remembers a ready picture until its
// file changes. A picture that cannot be read, or whose analysis was tried
// and found it no picture (it does not decode), has nothing to wait for.
bool isReady(const Page &page, const LayoutEngine &engine, std::string_view lang);

// The page of the engine's book as the edition shows it, `pixelSide` pixels on
// its longer edge (`pixelSize`), opaque. Once the page `isReady` it is laid
// out and drawn whole (picture, clouds and plates, text), as an export draws
// it; before, the picture alone where it prints, so that drawing never waits
// for an analysis. Pictures are decoded a little larger than shown, for a
// sharp downscale. Null when no bitmap can be made (a trim too small for one
// pixel); throws what laying the page out throws.
std::shared_ptr<RGBAImage> render(const Page &page, LayoutEngine &engine, std::string_view lang,
                                  int pixelSide);

} // namespace plumet::ScreenImage
