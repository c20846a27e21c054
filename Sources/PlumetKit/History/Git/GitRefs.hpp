#pragma once

#include "Base/ReceivedLimits.hpp"
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// The version ".git/HEAD" names, told from git's own files without running
// git: "ref: refs/heads/<branch>\n" and the branch file's "<id>\n", or the
// id in HEAD itself. Both files came with the book, so neither is read
// further than the longest such text.
namespace GitRefs {

// The most of either file that is read, in bytes: a branch name far longer
// than one an author types, or an id and its line feed. A longer file is
// none that is read here (git itself then tells).
inline constexpr std::size_t largestRef = ReceivedLimits::largestRef;

// The branch file a HEAD text points to ("refs/heads/<name>", a path in
// ".git"); absent for any other text (an id, a ref outside "refs/heads",
// one that climbs with "..", holds a NUL or a backslash, lacks its line
// feed).
std::optional<std::string> branchOf(std::string_view head);

// The id a text holds: 40 or 64 lower-case hexadecimal digits and a line
// feed, nothing else.
std::optional<std::string> idOf(std::string_view text);

// What HEAD names in the repository folder `dotGit`: the branch it points
// to (absent when it holds an id itself: a detached HEAD) and the id the
// branch holds (absent for a branch without a version yet), read from the
// branch file or, when there is none, the packed refs. Absent when the files
// do not plainly hold that (a ref store of another kind, a link, a file
// longer than `largestRef`, anything unexpected).
struct Head {
    std::optional<std::string> branch; // "refs/heads/<name>"
    std::optional<std::string> id;

    bool operator==(const Head &) const = default;
};
std::optional<Head> head(const std::filesystem::path &dotGit);

// The id HEAD names; absent when there is none or `head` cannot tell.
std::optional<std::string> headID(const std::filesystem::path &dotGit);

// The id a packed-refs text gives `ref`; absent when it names none.
std::optional<std::string> packedID(std::string_view packedRefs, std::string_view ref);

} // namespace GitRefs

} // namespace plumet
