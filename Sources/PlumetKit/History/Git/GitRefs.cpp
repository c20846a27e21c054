/*
 * Tells what HEAD names straight from the files under ".git", without running git. `head` reads
 * HEAD through `readRef`, takes it either as an id (`idOf`, a detached HEAD) or as a branch path
 * (`branchOf`), then reads the branch's id from its own file or, when it has none, from
 * "packed-refs" through `packedID`. Each file is read one byte past its limit, so that a longer
 * one is told from one exactly at it and refused.
 */
#include "History/Git/GitRefs.hpp"

#include "Platform/FileSystem.hpp"

#include <algorithm>

namespace plumet {

std::optional<std::string> GitRefs::branchOf(std::string_view head) {
    constexpr std::string_view symbolic = "ref: ";
    if (!head.starts_with(symbolic) || !head.ends_with('\n'))
        return std::nullopt;
    // Strips "ref: " and the final line feed: "ref: refs/heads/main\n" gives "refs/heads/main".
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
    // An empty id passes the digit test, since all_of over nothing is true, so the length check is
    // what refuses it; 40 digits is a SHA-1 id, 64 a SHA-256 one.
    if ((id.size() != 40 && id.size() != 64) || !hex)
        return std::nullopt;
    return std::string(id);
}

// One of the two files, whole, when it is no longer than any ref.
static std::optional<std::string> readRef(const std::filesystem::path &file) {
    std::optional<std::string> text =
        FileSystem::readRegularFileStart(file, GitRefs::largestRef + 1);
    if (!text || text->size() > GitRefs::largestRef)
        return std::nullopt;
    return text;
}

std::optional<std::string> GitRefs::packedID(std::string_view packedRefs, std::string_view ref) {
    while (!packedRefs.empty()) {
        // A last line without a line feed runs to the text's end, and the min in the next line
        // keeps remove_prefix within the text.
        std::size_t end = std::min(packedRefs.find('\n'), packedRefs.size());
        std::string_view line = packedRefs.substr(0, end);
        packedRefs.remove_prefix(std::min(end + 1, packedRefs.size()));
        auto blank = line.find(' ');
        // Only "<id> <ref>" lines for exactly this ref count: a "#" line is the header and a "^"
        // line the peeled id of the tag above it.
        if (line.starts_with('#') || line.starts_with('^') || blank == std::string_view::npos ||
            line.substr(blank + 1) != ref)
            continue;
        // The line feed is put back so that `idOf` judges the packed id by the same form; the
        // first line naming the ref decides, even when its id is malformed.
        return idOf(std::string(line.substr(0, blank)) + "\n");
    }
    return std::nullopt;
}

std::optional<GitRefs::Head> GitRefs::head(const std::filesystem::path &dotGit) {
    std::optional<std::string> text = readRef(dotGit / "HEAD");
    if (!text)
        return std::nullopt;
    if (!text->starts_with("ref: ")) {
        std::optional<std::string> id = idOf(*text);
        if (!id)
            return std::nullopt;
        return Head{std::nullopt, id};
    }
    std::optional<std::string> branch = branchOf(*text);
    if (!branch)
        return std::nullopt;
    std::error_code error;
    // symlink_status looks at the entry itself without following it; any status that is not an
    // existing entry, an error included, takes the branch for one without a file.
    auto status = std::filesystem::symlink_status(dotGit / *branch, error);
    if (std::filesystem::exists(status)) {
        std::optional<std::string> id;
        if (std::optional<std::string> file = readRef(dotGit / *branch))
            id = idOf(*file);
        // A branch file that is there but holds no plain id refuses HEAD; packed-refs is not asked
        // in its place.
        if (!id)
            return std::nullopt;
        return Head{branch, id};
    }
    // A branch without a file of its own is packed, or has no version yet.
    auto packedStatus = std::filesystem::symlink_status(dotGit / "packed-refs", error);
    if (!std::filesystem::exists(packedStatus))
        return Head{branch, std::nullopt};
    std::optional<std::string> packed = FileSystem::readRegularFileStart(
        dotGit / "packed-refs", ReceivedLimits::largestPackedRefs + 1);
    if (!packed || packed->size() > ReceivedLimits::largestPackedRefs)
        return std::nullopt;
    // A packed-refs that does not name the branch also gives a Head without an id.
    return Head{branch, packedID(*packed, *branch)};
}

std::optional<std::string> GitRefs::headID(const std::filesystem::path &dotGit) {
    std::optional<Head> found = head(dotGit);
    return found ? found->id : std::nullopt;
}

} // namespace plumet
