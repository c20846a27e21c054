#pragma once

#include "Model/Page.hpp"

#include <QImage>
#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plumet {

class BookStore;
class LayoutEngine;

// The page strip's thumbnails: every page of the committed book drawn for
// the shown edition, 260 pixels on its longer edge, one page after another
// in reading order on the utility pool. The run starts again whenever the
// revision, the edition or the number of analysed pictures changes; a page
// whose picture is not analysed yet is left for a later run, and a new
// revision or edition renders every page again while the cards keep their
// last images. A thumbnail rendered for a revision and edition that are no
// longer the store's is dropped.
class PageThumbnails : public QObject {
    Q_OBJECT

  public:
    explicit PageThumbnails(BookStore &store, QObject *parent = nullptr);

    // The latest thumbnail of the page in the edition; null before the first.
    QImage thumbnail(const std::string &pageID, const std::string &lang) const;

    // A revision of the book in an edition: what a run's renders are for.
    struct Edition {
        int revision = 0;
        std::string lang;
        bool operator==(const Edition &) const = default;
    };

    // The pages rendered for `edition`.
    const std::set<std::string> &done() const { return done_; }
    const Edition &edition() const { return edition_; }
    // No render runs and none is left to try until something changes.
    bool idle() const { return !running_ && next_ >= pages_.size(); }

    static constexpr int longerEdge = 260;

  signals:
    // A thumbnail was stored.
    void thumbnailChanged(const QString &pageID);
    // The run came to its end: every page done or waiting for its analysis.
    void finished();

  private:
    // A page in an edition.
    struct PageInEdition {
        std::string pageID;
        std::string lang;
        auto operator<=>(const PageInEdition &) const = default;
    };
    // An edition with the number of pictures analysed: a run starts again
    // when it changes.
    struct RunKey {
        Edition edition;
        int picturesReady = 0;
        bool operator==(const RunKey &) const = default;
    };

    void restart();
    void step();

    BookStore &store_;
    std::map<PageInEdition, QImage> thumbs_;
    std::set<std::string> done_;
    Edition edition_;
    std::optional<RunKey> run_;

    // The run: the committed book's pages as it began, and where it is.
    std::vector<Page> pages_;
    std::shared_ptr<LayoutEngine> engine_;
    std::string lang_;
    std::size_t next_ = 0;
    bool running_ = false; // a render is on the pool
};

} // namespace plumet
