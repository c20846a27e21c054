// The marks a received index may carry that hide the author's edits from
// git, cleared before git compares the folder with the index. An index
// without them, the usual one, costs a read of the file and no run of git.
#include "History/GitHistory.hpp"

#include "History/GitIndexMarks.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"

#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

void GitHistory::clearIndexMarks() const {
    const fs::path indexFile = root_ / ".git/index";
    std::optional<std::string> index =
        FileSystem::readRegularFileStart(indexFile, GitIndexMarks::largestIndex + 1);
    std::error_code error;
    if (!index && !fs::exists(fs::symlink_status(indexFile, error)))
        return;
    // git reads the index with object names of the size its repository's
    // are, as HEAD names them: a HEAD of another size is one git cannot
    // read, and then no version is made at all.
    std::optional<std::string> head = headID();
    if (index && head && index->size() <= GitIndexMarks::largestIndex &&
        !GitIndexMarks::mayHide(*index, head->size() / 2))
        return;
    // git tells each entry's marks: a tag and a blank before its path, the
    // tag in lower case for "assume unchanged", "S" for "skip worktree".
    std::string listing;
    try {
        listing = run({"ls-files", "-z", "-v"}, false);
    } catch (const CommandError &) {
        // An index git cannot read hides nothing: every step that needs it
        // fails, with git's reason.
        return;
    }
    std::string unchanged;
    std::string skipped;
    std::size_t at = 0;
    while (at < listing.size()) {
        std::size_t end = listing.find('\0', at);
        if (end == std::string::npos)
            end = listing.size();
        std::string_view entry = std::string_view(listing).substr(at, end - at);
        at = end + 1;
        if (entry.size() < 3 || entry[1] != ' ')
            continue;
        std::string_view path = entry.substr(2);
        if (entry[0] >= 'a' && entry[0] <= 'z')
            (unchanged += path) += '\0';
        if (entry[0] == 'S' || entry[0] == 's')
            (skipped += path) += '\0';
    }
    if (!unchanged.empty())
        runWithInput({"update-index", "--no-assume-unchanged", "-z", "--stdin"}, unchanged, false);
    if (!skipped.empty())
        runWithInput({"update-index", "--no-skip-worktree", "-z", "--stdin"}, skipped, false);
}

} // namespace plumet
