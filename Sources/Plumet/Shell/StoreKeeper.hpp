#pragma once

#include <QObject>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace plumet {

class BookStore;

// The stores of closed book windows whose long jobs are still under way (an
// assistant answer, a picture, new editions, a learning run): each is kept
// until its last job's result is committed, then let go. A window of the same book opened
// meanwhile takes its store back, so that it shows that result instead of
// writing over it from a store of its own. Books are named by their
// window's key (one per book folder). GUI thread.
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

  signals:
    // The last kept store went.
    void emptied();

  private:
    void release(const std::filesystem::path &book);

    std::map<std::filesystem::path, std::unique_ptr<BookStore>> kept_;
};

} // namespace plumet
