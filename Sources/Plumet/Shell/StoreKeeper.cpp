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
    BookStore *kept = store.get();
    connect(kept, &BookStore::workEnded, this, [this, book] { release(book); });
    connect(kept, &BookStore::failureNoted, this,
            [this, book, kept](const std::string &text) { failed(book, *kept, text, true); });
    // A job's failure told in the error is in the chat already, and noted.
    connect(kept, &BookStore::lastErrorChanged, this, [this, book, kept] {
        if (kept->lastError() && !kept->lastErrorInChat())
            failed(book, *kept, *kept->lastError(), false);
    });
    kept_[book] = std::move(store);
}

std::unique_ptr<BookStore> StoreKeeper::take(const fs::path &book) {
    auto found = kept_.find(book);
    if (found == kept_.end())
        return nullptr;
    std::unique_ptr<BookStore> store = std::move(found->second);
    kept_.erase(found);
    disconnect(store.get(), nullptr, this, nullptr);
    return store;
}

std::vector<const BookStore *> StoreKeeper::stores() const {
    std::vector<const BookStore *> stores;
    for (const auto &[book, store] : kept_)
        stores.push_back(store.get());
    return stores;
}

// A failure told only in the store's error stays in its conversation too, as
// one told in the chat does: the error goes once it is told, the chat stays.
void StoreKeeper::failed(const fs::path &book, BookStore &store, const std::string &message,
                         bool inChat) {
    LateNews &news = news_[book];
    news.title = store.book().titleFor(store.lang());
    news.untold.push_back(message);
    if (!inChat) {
        std::vector<ChatItem> chat = store.chat();
        chat.push_back(ChatItem{.who = ChatItem::Who::app, .text = message});
        store.setChat(std::move(chat));
    }
    emit failureCame();
}

std::vector<std::string> StoreKeeper::untold() const {
    std::vector<std::string> messages;
    for (const auto &[book, news] : news_) {
        for (const std::string &message : news.untold)
            messages.push_back("\u201c" + news.title + "\u201d: " + message);
    }
    return messages;
}

void StoreKeeper::markTold() {
    for (auto &[book, news] : news_) {
        if (news.untold.empty())
            continue;
        news.untold.clear();
        auto kept = kept_.find(book);
        if (kept != kept_.end() && kept->second->lastError())
            kept->second->setLastError(std::nullopt);
    }
}

void StoreKeeper::handOver(const fs::path &book, BookStore &store) {
    auto found = news_.find(book);
    if (found == news_.end())
        return;
    LateNews news = std::move(found->second);
    news_.erase(found);
    if (store.chat().empty())
        store.setChat(std::move(news.chat));
    if (news.untold.empty())
        return;
    std::string message;
    for (const std::string &failure : news.untold)
        message += (message.empty() ? "" : "\n\n") + failure;
    store.setLastError(std::move(message));
}

void StoreKeeper::release(const fs::path &book) {
    std::unique_ptr<BookStore> store = take(book);
    if (!store)
        return;
    // The conversation stays for a window of the book opened later.
    LateNews &news = news_[book];
    news.title = store->book().titleFor(store->lang());
    news.chat = store->chat();
    // The job that ended is still on the stack that announced it; should the
    // event loop end first, the keeper takes the store with it.
    store->setParent(this);
    store.release()->deleteLater();
    if (kept_.empty())
        emit emptied();
}

} // namespace plumet
