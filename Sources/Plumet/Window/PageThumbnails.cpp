#include "Window/PageThumbnails.hpp"

#include "Store/Background.hpp"
#include "Store/BookStore.hpp"
#include "Window/PageImage.hpp"

#include "Desktop/QtText.hpp"

namespace plumet {

namespace {

// What one render step brings back.
struct Rendered {
    bool ready = false; // false: the picture's analysis is still to come
    QImage image;
};

} // namespace

PageThumbnails::PageThumbnails(BookStore &store, QObject *parent) : QObject(parent), store_(store) {
    using Change = BookStore::Change;
    store_.onChange(Change::revision | Change::lang | Change::picturesReady, this,
                    &PageThumbnails::restart);
    restart();
}

QImage PageThumbnails::thumbnail(const std::string &pageID, const std::string &lang) const {
    auto found = thumbs_.find(PageInEdition{pageID, lang});
    return found == thumbs_.end() ? QImage() : found->second;
}

// A new run over the committed book as it is now. Pages rendered for the
// same revision and edition are passed over; a render still on the pool
// finishes first, so one render at most runs at a time.
void PageThumbnails::restart() {
    RunKey run{{store_.revision(), store_.lang()}, store_.picturesReady()};
    if (run == run_)
        return;
    run_ = run;
    if (run.edition != edition_) {
        done_.clear();
        edition_ = run.edition;
    }
    pages_ = store_.book().orderedPages();
    engine_ = store_.session().sharedEngine();
    lang_ = store_.lang();
    next_ = 0;
    if (!running_)
        step();
}

void PageThumbnails::step() {
    while (next_ < pages_.size() && done_.count(pages_[next_].id))
        ++next_;
    if (next_ >= pages_.size()) {
        emit finished();
        return;
    }
    const Page &page = pages_[next_++];
    running_ = true;
    Background::run(
        Background::QoS::utility, this,
        [engine = engine_, page, lang = lang_] {
            if (!PageImage::isReady(page, *engine, lang))
                return Rendered{};
            return Rendered{true, PageImage::render(page, *engine, lang, longerEdge)};
        },
        [this, edition = edition_, id = page.id, lang = lang_](Rendered rendered) {
            running_ = false;
            if (edition == edition_ && rendered.ready) {
                // A page drawn again as it was (every page is, after any
                // change of the book) repaints nothing.
                QImage &kept = thumbs_[PageInEdition{id, lang}];
                if (!rendered.image.isNull() && rendered.image != kept) {
                    kept = std::move(rendered.image);
                    emit thumbnailChanged(Desktop::toQString(id));
                }
                done_.insert(id);
            }
            step();
        });
}

} // namespace plumet
