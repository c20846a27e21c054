#pragma once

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
inline constexpr std::size_t largestRef = 512;

// The branch file a HEAD text points to ("refs/heads/<name>", a path in
// ".git"); absent for any other text (an id, a ref outside "refs/heads",
// one that climbs with "..", holds a NUL or a backslash, lacks its line
// feed).
std::optional<std::string> branchOf(std::string_view head);

// The id a text holds: 40 or 64 lower-case hexadecimal digits and a line
// feed, nothing else.
std::optional<std::string> idOf(std::string_view text);

// The id HEAD names in the repository folder `dotGit`, through its branch
// file when it names one; absent when the files do not plainly hold one (a
// ref store of another kind, a link, a file longer than `largestRef`,
// anything unexpected).
std::optional<std::string> headID(const std::filesystem::path &dotGit);

} // namespace GitRefs

} // namespace plumet
