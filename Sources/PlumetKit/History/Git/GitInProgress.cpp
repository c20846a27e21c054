#include "History/Git/GitInProgress.hpp"

#include "History/Git/GitIndexFile.hpp"
#include "History/VersionFiles.hpp"
#include "Platform/FileSystem.hpp"

#include <algorithm>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

namespace {

bool holds(const fs::path &dotGit, const char *name) {
    std::error_code error;
    return fs::exists(fs::symlink_status(dotGit / name, error));
}

std::string refused(const std::string &what, const char *file, const std::string &command) {
    return "The book's git repository is in the middle of " + what + " (.git/" + file +
           " is there), so Talewick makes no version until it is done: finish it with \"" +
           command +
           " --continue\" once its conflicts are resolved and added, or give it up "
           "with \"" +
           command + " --abort\".";
}

} // namespace

std::optional<std::string> GitInProgress::refusal(const fs::path &dotGit,
                                                  const GitIndexFile::Index *index) {
    // As git itself tells them apart (its "status"): a mailbox apply keeps
    // its state where a rebase of the older kind does, with a file of its own.
    if (holds(dotGit, "rebase-apply"))
        return holds(dotGit, "rebase-apply/applying")
                   ? refused("applying patches", "rebase-apply", "git am")
                   : refused("a rebase", "rebase-apply", "git rebase");
    if (holds(dotGit, "rebase-merge"))
        return refused("a rebase", "rebase-merge", "git rebase");
    if (holds(dotGit, "MERGE_HEAD"))
        return refused("a merge", "MERGE_HEAD", "git merge");
    if (holds(dotGit, "CHERRY_PICK_HEAD"))
        return refused("a cherry-pick", "CHERRY_PICK_HEAD", "git cherry-pick");
    if (holds(dotGit, "REVERT_HEAD"))
        return refused("a revert", "REVERT_HEAD", "git revert");
    // Picks of several versions stopped between two of them: the next one
    // to take says which command it is.
    if (holds(dotGit, "sequencer/todo")) {
        std::optional<std::string> next =
            FileSystem::readRegularFileStart(dotGit / "sequencer/todo", 16);
        return next && next->starts_with("revert")
                   ? refused("a revert", "sequencer", "git revert")
                   : refused("a cherry-pick", "sequencer", "git cherry-pick");
    }
    // A bisect checks out older versions on a detached HEAD and leaves
    // them for the next one it tries: a version made on one of them would
    // be left behind by "git bisect reset", off every branch, and its
    // changes gone from the folder.
    if (holds(dotGit, "BISECT_LOG"))
        return "The book's git repository is in the middle of a bisect (.git/BISECT_LOG is "
               "there), so Talewick makes no version until it is done: end it with \"git bisect "
               "reset\".";
    if (index && index->hasConflicts()) {
        auto conflict = std::find_if(index->entries.begin(), index->entries.end(),
                                     [](const GitIndexFile::Entry &entry) { return entry.stage; });
        return "The book's git index holds a conflict that is not resolved (" +
               VersionFiles::quoted(conflict->path) +
               "), so Talewick makes no version until it is: resolve it and add it with \"git "
               "add\", or give the change up with \"git reset --merge\".";
    }
    return std::nullopt;
}

} // namespace plumet
