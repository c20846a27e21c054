/*
 * Chooses the history a book keeps. A snapshot store is used when one is already there or git is
 * not wanted or found. Otherwise git is used: it is checked before it runs, and it falls back to
 * snapshots when its repository cannot be set up. gitPath takes the first executable from a fixed
 * list of install places.
 */
#include "History/HistoryFactory.hpp"

#include "History/Git/GitHistory.hpp"
#include "History/Snapshot/SnapshotHistory.hpp"
#include "Platform/FileSystem.hpp"

#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

const std::vector<std::string> &HistoryFactory::gitCandidates() {
    static const std::vector<std::string> candidates{
        "/usr/bin/git",
        "/Applications/Xcode.app/Contents/Developer/usr/bin/git",
        "/Library/Developer/CommandLineTools/usr/bin/git",
        "/opt/homebrew/bin/git",
        "/usr/local/bin/git",
    };
    return candidates;
}

std::optional<std::string> HistoryFactory::gitPath(const std::vector<std::string> &candidates) {
    for (const auto &candidate : candidates) {
        if (FileSystem::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::unique_ptr<BookHistory> HistoryFactory::open(const fs::path &root, bool preferGit,
                                                  const std::vector<std::string> &candidates) {
    std::error_code error;
    // symlink_status makes a link named like the store count as present even when it points
    // nowhere; an error counts as no store.
    bool hasSnapshots = fs::exists(fs::symlink_status(root / SnapshotHistory::folderName, error));
    if (hasSnapshots)
        SnapshotHistory::refuseStoreLinkOut(root);
    // An existing snapshot store is kept even when git is preferred.
    if (hasSnapshots || !preferGit)
        return std::make_unique<SnapshotHistory>(root);
    auto git = gitPath(candidates);
    if (!git)
        return std::make_unique<SnapshotHistory>(root);
    auto history = std::make_unique<GitHistory>(root, *git);
    // Judged once, here, before git runs in it.
    history->checkRepository();
    try {
        history->ensureRepo();
    } catch (const std::exception &) {
        return std::make_unique<SnapshotHistory>(root);
    }
    return history;
}

std::optional<std::string> HistoryFactory::workUnderWay(const fs::path &root) {
    std::error_code error;
    // A book with a snapshot store reports no git work under way, and any failure from git is also
    // reported as none.
    if (fs::exists(fs::symlink_status(root / SnapshotHistory::folderName, error)))
        return std::nullopt;
    try {
        return GitHistory::workUnderWay(root);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace plumet
