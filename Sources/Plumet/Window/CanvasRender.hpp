#pragma once

#include "Store/ViewMode.hpp"

#include "Model/Book.hpp"

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The key of what the canvas shows for a slot of some size. A render is
// made for a key and shown only while its key is still the canvas's.
struct RenderKey {
    std::optional<std::string> selection;
    std::string lang;
    int revision = 0;
    int picturesReady = 0;          // pictures analysed so far
    long long side = 0;             // the slot's side in whole points
    std::optional<long long> draft; // the draft's digest; none without a draft
    ViewMode viewMode = ViewMode::spreads;

    // The key without its draft's digest: two keys that agree here show the
    // same page in the same way, at two steps of one live edit (or before
    // and after).
    RenderKey withoutDraft() const;

    bool operator==(const RenderKey &) const = default;
};

// The store's key for a slot of `side` points.
RenderKey renderKey(const BookStore &store, double side);

// What decides how the pages look besides the pages themselves. Two renders
// of an equal page in equal contexts make the same picture.
struct Context {
    std::string lang;
    int revision = 0;
    int picturesReady = 0;
    int pixelSide = 0; // the slot's side in device pixels

    bool operator==(const Context &) const = default;
};

// What one render works on, taken on the GUI thread.
struct Inputs {
    std::shared_ptr<LayoutEngine> engine; // over the committed book: same trim and style
    Page page;                            // the selected page, as shown (draft included)
    std::optional<Page> facing;           // its facing page in spreads
    Context context;
    // Pictures an earlier render made of these very pages in this context;
    // null: the page is rendered.
    QImage pageMade;
    QImage facingMade;
};

// The inputs for the store's selected page; none without one.
std::optional<Inputs> inputs(BookStore &store, double side, qreal devicePixelRatio);

// The pictures of the last renders, kept so that a page that did not change
// is not drawn again: the facing page at every step of a drag on the other
// one, and both pages when a click on the facing page swaps their roles.
class MadePictures {
  public:
    // Takes the made pictures of `inputs` into them.
    void reuse(Inputs &inputs) const;
    // Keeps what a render of `inputs` made; `serial` orders the renders by
    // when they started. Renders run side by side and can end in any order:
    // a page's picture from a render started later is never replaced by one
    // from a render started earlier (a state already left behind).
    void keep(const Inputs &inputs, const QImage &page, const QImage &facing, std::uint64_t serial);

  private:
    struct Made {
        Context context;
        Page page;
        QImage image;
        std::uint64_t serial = 0;
    };
    void keep(const Context &context, const Page &page, const QImage &image, std::uint64_t serial);
    std::vector<Made> made_; // newest first
};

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
