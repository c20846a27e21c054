#pragma once

#include <QImage>

#include <string_view>

namespace plumet {

class LayoutEngine;
struct Page;

// A page drawn for the screen: the thumbnails of the page strip and the
// pictures of the canvas. Any thread may call it; the engine may be shared.
namespace PageImage {

// The page of the engine's book as the edition shows it, `pixelSide` pixels
// on its longer edge and in its trim's proportions, opaque (Format_RGB32,
// over the renderer's own pixels). A page whose picture is still waiting for
// its analysis shows the picture alone, so that drawing never waits for an
// analysis; otherwise it is laid out and drawn whole (picture, clouds and
// plates, text). Null when no bitmap can be made (a trim too small for one
// pixel).
QImage render(const Page &page, LayoutEngine &engine, std::string_view lang, int pixelSide);

// Whether the page's picture in the edition has its analysis (or there is
// no picture): a page can then be laid out without waiting. Reads the
// picture file the first time; any thread. A picture that cannot be read
// has nothing to wait for.
bool isReady(const Page &page, const LayoutEngine &engine, std::string_view lang);

// The size of such a picture for a trim of `trimWidth` x `trimHeight`;
// invalid when a side would be under one pixel.
QSize pixelSize(double trimWidth, double trimHeight, int pixelSide);

} // namespace PageImage
} // namespace plumet
