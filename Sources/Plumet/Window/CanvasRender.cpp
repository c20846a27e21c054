/*
 * Turns the store's state into render keys, gathers on the GUI thread what a background page
 * render needs, runs that render, and keeps its pictures so an unchanged page is not drawn again.
 * renderKey and hashValueForCanvas decide whether the canvas must render again. inputs builds the
 * selected page and, in spreads, its facing page. MadePictures::reuse fills pageMade and
 * facingMade before a render, and keep stores the results afterwards, so render draws only a page
 * whose made picture is null.
 */
#include "Window/CanvasRender.hpp"

#include "Store/BookStore.hpp"
#include "Window/PageImage.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace plumet {

// Adds a value to a running digest (the boost combination).
static void feed(std::size_t &seed, std::size_t value) {
    // The shifts spread each value over the whole seed, so the same values fed in another order
    // give another digest.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

static void feed(std::size_t &seed, double value) {
    // Both zeros are fed as plain 0.0, so an edge at -0.0 and one at 0.0 digest alike.
    feed(seed, std::hash<double>{}(value == 0 ? 0.0 : value));
}

long long CanvasRender::hashValueForCanvas(const Book &book) {
    std::size_t seed = 0;
    // Pages are taken in reading order; an id with no page adds nothing to the digest.
    for (const std::string &id : book.order) {
        const Page *page = book.pages.get(id);
        if (!page)
            continue;
        for (const TextBlock &block : page->blocks) {
            feed(seed, block.zone.x);
            feed(seed, block.zone.y);
            feed(seed, block.zone.w);
            feed(seed, block.zone.h);
            // The editions in any order: each (language, text) pair on its own,
            // combined by exclusive or.
            std::size_t texts = 0;
            for (const auto &[lang, text] : block.text) {
                std::size_t pair = std::hash<std::string>{}(lang);
                feed(pair, std::hash<std::string>{}(text));
                // Exclusive or does not depend on order: {en: A, fr: B} and {fr: B, en: A} give
                // the same value.
                texts ^= pair;
            }
            feed(seed, texts);
        }
    }
    return static_cast<long long>(seed);
}

CanvasRender::RenderKey CanvasRender::renderKey(const BookStore &store, double side) {
    // Truncating the side means 412.2 and 412.9 points share key 412, so a resize of less than a
    // point starts no render.
    RenderKey key{.selection = store.selection(),
                  .lang = store.lang(),
                  .revision = store.revision(),
                  .picturesReady = store.picturesReady(),
                  .side = static_cast<long long>(std::trunc(side)),
                  .draft = std::nullopt,
                  .viewMode = store.viewMode()};
    // A live edit leaves the revision as it is, so only the draft's digest moves the key at each
    // step of a drag.
    if (store.draft())
        key.draft = hashValueForCanvas(*store.draft());
    return key;
}

CanvasRender::RenderKey CanvasRender::RenderKey::withoutDraft() const {
    RenderKey key = *this;
    key.draft.reset();
    return key;
}

std::optional<CanvasRender::Inputs> CanvasRender::inputs(BookStore &store, double side,
                                                         qreal devicePixelRatio) {
    std::optional<Page> page = store.page();
    if (!page)
        return std::nullopt;
    Inputs inputs{.engine = store.session().sharedEngine(),
                  .page = std::move(*page),
                  .facing = std::nullopt,
                  .context = {.lang = store.lang(),
                              .revision = store.revision(),
                              .picturesReady = store.picturesReady(),
                              .pixelSide = static_cast<int>(devicePixelRatio * side)}};
    if (store.viewMode() == ViewMode::spreads) {
        BookStore::Opening opening = store.opening(inputs.page.id);
        // When the selected page is the left of its opening, the right faces it; otherwise the
        // left does, which may be none.
        if (opening.left && opening.left->id == inputs.page.id)
            inputs.facing = std::move(opening.right);
        else
            inputs.facing = std::move(opening.left);
    }
    return inputs;
}

CanvasRender::Result CanvasRender::render(const Inputs &inputs) {
    Result result;
    result.pageID = inputs.page.id;
    const Context &context = inputs.context;
    // A picture that reuse found for this exact page and context stands in for a new render.
    result.page = !inputs.pageMade.isNull() ? inputs.pageMade
                                            : PageImage::render(inputs.page, *inputs.engine,
                                                                context.lang, context.pixelSide);
    if (inputs.facing) {
        result.facingID = inputs.facing->id;
        result.facing = !inputs.facingMade.isNull()
                            ? inputs.facingMade
                            : PageImage::render(*inputs.facing, *inputs.engine, context.lang,
                                                context.pixelSide);
    }
    return result;
}

void CanvasRender::MadePictures::reuse(Inputs &inputs) const {
    auto made = [&](const Page &page) {
        for (const Made &one : made_) {
            // The whole Page must be equal as well as the context, so a page the draft changed
            // misses and is drawn again.
            if (one.context == inputs.context && one.page == page)
                return one.image;
        }
        return QImage();
    };
    inputs.pageMade = made(inputs.page);
    if (inputs.facing)
        inputs.facingMade = made(*inputs.facing);
}

void CanvasRender::MadePictures::keep(const Inputs &inputs, const QImage &page,
                                      const QImage &facing, std::uint64_t serial) {
    // The facing page is kept first, so the selected page, inserted last at the front, ends up
    // newest.
    if (inputs.facing)
        keep(inputs.context, *inputs.facing, facing, serial);
    keep(inputs.context, inputs.page, page, serial);
}

void CanvasRender::MadePictures::keep(const Context &context, const Page &page, const QImage &image,
                                      std::uint64_t serial) {
    // The newest picture of each page, of a few pages: the two shown and
    // those just before.
    constexpr std::size_t kept = 4;
    if (image.isNull())
        return;
    // Each page id has at most one entry.
    auto same = std::find_if(made_.begin(), made_.end(),
                             [&](const Made &one) { return one.page.id == page.id; });
    if (same != made_.end()) {
        // A render with a lower serial that ends late is dropped. An equal serial replaces the
        // entry.
        if (same->serial > serial)
            return;
        made_.erase(same);
    }
    made_.insert(made_.begin(), Made{context, page, image, serial});
    // Trimming after the front insert drops the oldest entries beyond four.
    if (made_.size() > kept)
        made_.resize(kept);
}

} // namespace plumet
