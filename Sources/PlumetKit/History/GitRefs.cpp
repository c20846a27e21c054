/*
 * Reads the version HEAD names straight from git's files, without running git. headID reads HEAD;
 * when HEAD is symbolic, it follows the branch path that branchOf accepts and then checks the
 * final text with idOf. Every file goes through readRef.
 */
#include "History/GitRefs.hpp"

#include "Platform/FileSystem.hpp"

#include <algorithm>

namespace plumet {

std::optional<std::string> GitRefs::branchOf(std::string_view head) {
    constexpr std::string_view symbolic = "ref: ";
    if (!head.starts_with(symbolic) || !head.ends_with('\n'))
        return std::nullopt;
    // Drops the "ref: " prefix and the final line feed, so "ref: refs/heads/main\n" gives
    // "refs/heads/main".
    std::string_view branch = head.substr(symbolic.size(), head.size() - symbolic.size() - 1);
    // A branch file of git's own, nowhere else.
    bool plain = branch.starts_with("refs/heads/") && branch.find("..") == std::string_view::npos &&
                 branch.find('\0') == std::string_view::npos &&
                 branch.find('\\') == std::string_view::npos;
    if (!plain)
        return std::nullopt;
    return std::string(branch);
}

std::optional<std::string> GitRefs::idOf(std::string_view text) {
    if (!text.ends_with('\n'))
        return std::nullopt;
    std::string_view id = text.substr(0, text.size() - 1);
    bool hex = std::all_of(id.begin(), id.end(),
                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    // 40 and 64 are the hexadecimal lengths of a SHA-1 and a SHA-256 id.
    if ((id.size() != 40 && id.size() != 64) || !hex)
        return std::nullopt;
    return std::string(id);
}

// One of the two files, whole, when it is no longer than any ref.
static std::optional<std::string> readRef(const std::filesystem::path &file) {
    // Asks for one byte past largestRef, so a longer file shows up as too long without being read
    // whole.
    std::optional<std::string> text =
        FileSystem::readRegularFileStart(file, GitRefs::largestRef + 1);
    if (!text || text->size() > GitRefs::largestRef)
        return std::nullopt;
    return text;
}

std::optional<std::string> GitRefs::headID(const std::filesystem::path &dotGit) {
    std::optional<std::string> text = readRef(dotGit / "HEAD");
    if (!text)
        return std::nullopt;
    if (text->starts_with("ref: ")) {
        std::optional<std::string> branch = branchOf(*text);
        // A branch path that is not plain, or a branch file that is missing or too long, gives no
        // id. HEAD's own "ref: " text is never passed to idOf.
        text = branch ? readRef(dotGit / *branch) : std::nullopt;
        if (!text)
            return std::nullopt;
    }
    return idOf(*text);
}

} // namespace plumet
