/*
 * Keeps three pieces of state in step: `underWay_` holds a language from `add` until `finish`,
 * `waiting_` keeps the order, and `making_` holds the one edition between `start` and `finish`.
 */
#include "AI/EditionQueue.hpp"

namespace plumet {

std::size_t EditionQueue::add(const std::vector<std::string> &langs, AIProvider provider) {
    std::size_t added = 0;
    for (const std::string &lang : langs) {
        // A failed insert means the language waits or is being made; within one list too, so
        // {"fr", "fr"} adds 1.
        if (!underWay_.insert(lang).second)
            continue;
        waiting_.push_back(Edition{lang, provider});
        ++added;
    }
    return added;
}

std::optional<EditionQueue::Edition> EditionQueue::start() {
    if (making_ || waiting_.empty())
        return std::nullopt;
    making_ = std::move(waiting_.front());
    waiting_.pop_front();
    return making_;
}

EditionQueue::Made EditionQueue::make(const Edition &edition, const Book &book,
                                      const std::filesystem::path &root,
                                      const std::function<void(const std::string &)> &progress) {
    Made made{.edition = edition};
    try {
        AIEditor editor(edition.provider, root);
        if (progress)
            editor.progress = progress;
        made.outcome = editor.translate(book, edition.lang);
    } catch (...) {
        // `catch (...)` keeps any exception, including those not derived from std::exception, for
        // the caller to rethrow.
        made.error = std::current_exception();
    }
    return made;
}

void EditionQueue::finish() {
    if (!making_)
        return;
    // Freeing the language here, not in `start`, keeps a second request for it out while it is
    // made.
    underWay_.erase(making_->lang);
    making_.reset();
}

} // namespace plumet
