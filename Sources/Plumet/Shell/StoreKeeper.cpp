#include "Shell/StoreKeeper.hpp"

#include "Store/BookStore.hpp"

namespace plumet {

namespace fs = std::filesystem;

StoreKeeper::StoreKeeper(QObject *parent) : QObject(parent) {}

StoreKeeper::~StoreKeeper() = default;

void StoreKeeper::keep(const fs::path &book, std::unique_ptr<BookStore> store) {
    if (!store || !store->working())
        return;
    // Nothing is shown any more: a sheet left open went with its window.
    store->setSheet(std::nullopt);
    connect(store.get(), &BookStore::workEnded, this, [this, book] { release(book); });
    kept_[book] = std::move(store);
}

std::unique_ptr<BookStore> StoreKeeper::take(const fs::path &book) {
    auto found = kept_.find(book);
    if (found == kept_.end())
        return nullptr;
    std::unique_ptr<BookStore> store = std::move(found->second);
    kept_.erase(found);
    disconnect(store.get(), &BookStore::workEnded, this, nullptr);
    return store;
}

std::vector<const BookStore *> StoreKeeper::stores() const {
    std::vector<const BookStore *> stores;
    for (const auto &[book, store] : kept_)
        stores.push_back(store.get());
    return stores;
}

void StoreKeeper::release(const fs::path &book) {
    std::unique_ptr<BookStore> store = take(book);
    if (!store)
        return;
    // The job that ended is still on the stack that announced it; should the
    // event loop end first, the keeper takes the store with it.
    store->setParent(this);
    store.release()->deleteLater();
    if (kept_.empty())
        emit emptied();
}

} // namespace plumet
