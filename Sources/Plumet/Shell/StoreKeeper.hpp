#pragma once

#include "Store/ChatItem.hpp"

#include <QObject>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plumet {

class BookStore;

// The stores of closed book windows whose long jobs are still under way (an
// assistant answer, a picture, new editions, a learning run): each is kept
// until its last job's result is committed, then let go. A window of the
// same book opened meanwhile takes its store back, so that it shows that
// result instead of writing over it from a store of its own. Books are named
// by their window's key (one per book folder). GUI thread.
//
// A job may fail with nobody to see it: the keeper keeps what the author must
// still be told. Each failure is noted in the kept store's conversation (one
// told in `lastError` too), and it is listed until the application tells it
// (`untold`, `markTold`). When the store goes, its conversation stays here,
// and a window of the book opened later gets it with the failures not yet
// told (`handOver`).
class StoreKeeper : public QObject {
    Q_OBJECT

  public:
    explicit StoreKeeper(QObject *parent = nullptr);
    ~StoreKeeper() override;

    // Keeps the store of a book whose window closed while it works; a store
    // with nothing under way goes at once.
    void keep(const std::filesystem::path &book, std::unique_ptr<BookStore> store);
    // The kept store of a book, handed back; none when none is kept.
    std::unique_ptr<BookStore> take(const std::filesystem::path &book);

    bool empty() const { return kept_.empty(); }
    // The stores kept now.
    std::vector<const BookStore *> stores() const;

    // The failures of closed windows' jobs not told yet, oldest first, each
    // as "“<the book's title>”: <message>".
    std::vector<std::string> untold() const;
    // The failures listed by `untold` are told: none is listed again, and a
    // kept store's error is cleared, so that its window, opened again, does
    // not tell it twice.
    void markTold();
    // A window of the book opens with `store` (the kept one taken back, or a
    // new one): it gets the conversation the closed window's jobs left, when
    // its own is empty, and the failures not yet told, as its error.
    void handOver(const std::filesystem::path &book, BookStore &store);

  signals:
    // The last kept store went.
    void emptied();
    // A kept store's job failed: `untold` lists it.
    void failureCame();

  private:
    void release(const std::filesystem::path &book);
    void failed(const std::filesystem::path &book, BookStore &store, const std::string &message,
                bool inChat);

    // What the jobs of a closed window left for the author.
    struct LateNews {
        std::string title;
        std::vector<ChatItem> chat;      // once the store went
        std::vector<std::string> untold; // the failures' messages
    };

    std::map<std::filesystem::path, std::unique_ptr<BookStore>> kept_;
    std::map<std::filesystem::path, LateNews> news_;
};

} // namespace plumet
