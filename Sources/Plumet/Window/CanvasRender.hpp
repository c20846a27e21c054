#pragma once

#include "Model/Book.hpp"

#include <QImage>

#include <memory>
#include <optional>
#include <string>

namespace plumet {

class BookStore;
class LayoutEngine;

// What the canvas renders in the background, and when it must render again.
namespace CanvasRender {

// A digest of what a live edit can change in a book: the zones and texts of
// the text blocks, page by page in reading order (ids without a page passed
// over). Equal books digest equal within one run; the page and block ids,
// templates, pictures, fits and settings are not part of it, and a block's
// editions count whatever order they come in.
long long hashValueForCanvas(const Book &book);

// The key of what the canvas shows for a slot of `side` points: selection,
// edition, revision, pictures analysed, the side in whole points, the
// draft's digest (empty without a draft) and the view mode, joined by "|",
// e.g. "p03|en|12|7|99||spreads". A render is made for a key and shown only
// while its key is still the canvas's.
std::string renderKey(const BookStore &store, double side);

// What one render works on, taken on the GUI thread.
struct Inputs {
    std::shared_ptr<LayoutEngine> engine; // over the committed book: same trim and style
    Page page;                            // the selected page, as shown (draft included)
    std::optional<Page> facing;           // its facing page in spreads
    std::string lang;
    int pixelSide = 0; // the slot's side in device pixels
};

// The inputs for the store's selected page; none without one.
std::optional<Inputs> inputs(BookStore &store, double side, qreal devicePixelRatio);

// The pictures of one render, each with the page it shows.
struct Result {
    QImage page;
    QImage facing;
    std::string pageID;
    std::string facingID; // empty without a facing page
};

// The render job: the selected page, then the facing page. Any thread.
Result render(const Inputs &inputs);

} // namespace CanvasRender
} // namespace plumet
