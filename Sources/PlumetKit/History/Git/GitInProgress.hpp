#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plumet {

namespace GitIndexFile {
struct Index;
}

// What the author's git is in the middle of: a merge, rebase, cherry-pick,
// revert or mailbox apply stopped half way (for a conflict, or to let the
// author edit) leaves its files in the repository until the git command that
// started it finishes or gives it up, and a conflict leaves its sides in the
// index; a bisect keeps its log there until it is ended. A version made
// meanwhile would conclude or lose that work: none is made until the
// author's git is done.
namespace GitInProgress {

// Why no version may be made now, naming the git command that finishes or
// gives up what is under way; absent when nothing is. `index` is the
// repository's index as read (absent when there is none that reads).
std::optional<std::string> refusal(const std::filesystem::path &dotGit,
                                   const GitIndexFile::Index *index);

} // namespace GitInProgress

} // namespace plumet
