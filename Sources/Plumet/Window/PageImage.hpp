#pragma once

#include <QImage>

#include <string_view>

namespace plumet {

class LayoutEngine;
struct Page;

// A page drawn for the screen, as the library's `ScreenImage` draws it, in
// Qt's picture type: the thumbnails of the page strip and the pictures of
// the canvas. Any thread may call it; the engine may be shared.
namespace PageImage {

// The page of the engine's book as the edition shows it, `pixelSide` pixels
// on its longer edge, opaque (Format_RGB32, over the renderer's own pixels):
// the picture alone while its analysis is not ready, else laid out and drawn
// whole. Null when no bitmap can be made or the page cannot be drawn.
QImage render(const Page &page, LayoutEngine &engine, std::string_view lang, int pixelSide);

// Whether the page's picture in the edition has its analysis (or there is
// no picture): a page can then be laid out without waiting.
bool isReady(const Page &page, const LayoutEngine &engine, std::string_view lang);

// The size of such a picture for a trim of `trimWidth` x `trimHeight`;
// invalid when a side would be under one pixel.
QSize pixelSize(double trimWidth, double trimHeight, int pixelSide);

} // namespace PageImage
} // namespace plumet
