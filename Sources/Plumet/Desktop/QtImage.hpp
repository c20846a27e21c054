#pragma once

#include "Base/Image.hpp"

#include <QImage>

#include <memory>

// The edge between the library's pictures (RGBAImage: native-endian
// 0xAARRGGBB words, premultiplied, rows without padding, which is also how
// the renderer's opaque bitmaps lay their pixels out) and Qt's QImage.
namespace plumet::Desktop {

// A read-only QImage over the picture's own pixels, which it keeps alive: no
// copy is made. An opaque picture (a rendered page, a thumbnail) becomes
// Format_RGB32, any other Format_ARGB32_Premultiplied. A null image for a
// missing or empty picture.
QImage toQImage(std::shared_ptr<const RGBAImage> image, bool opaque = true);

// A copy of a QImage's pixels as the library's picture (premultiplied).
RGBAImage toRGBAImage(const QImage &image);

} // namespace plumet::Desktop
