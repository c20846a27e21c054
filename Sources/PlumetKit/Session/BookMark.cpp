#include "Session/BookMark.hpp"

#include "History/HistoryFactory.hpp"
#include "History/Snapshot/SnapshotHistory.hpp"
#include "Storage/BookIO.hpp"

namespace plumet {

namespace fs = std::filesystem;

std::optional<BookMark> BookMark::of(const BookHistory &history) {
    std::optional<Version> first = history.firstVersion();
    if (!first)
        return std::nullopt;
    return BookMark{history.kind(), std::move(*first)};
}

std::optional<BookMark> BookMark::in(const fs::path &folder) {
    if (!BookIO::isBook(folder))
        return std::nullopt;
    // Opening a history makes a git repository where the folder has none:
    // a folder without a history of its own holds no book that had one.
    std::error_code error;
    bool snapshots = fs::exists(fs::symlink_status(folder / SnapshotHistory::folderName, error));
    bool git = fs::exists(fs::symlink_status(folder / ".git", error));
    if (!snapshots && !git)
        return std::nullopt;
    std::unique_ptr<BookHistory> history;
    try {
        history = HistoryFactory::open(folder, true);
    } catch (const std::exception &) {
        // A repository it would not run git in (ReceivedRepository) is no
        // history to read.
        return std::nullopt;
    }
    std::optional<Version> first = history->readFirstVersion();
    if (!first)
        return std::nullopt;
    return BookMark{history->kind(), std::move(*first)};
}

} // namespace plumet
