/*
 * Keeps paths that come from book files, and places the library reads or writes, from leading out
 * of the book folder. staysInside judges a relative path by its text alone; realPlaceInside
 * resolves links with canonical and compares the result with the folder's real place; firstLink
 * walks a path entry by entry looking for symbolic links. pictureFile, linkOut, linkOnTheWay,
 * cacheFolder and refuseLinkOut are built on these. unreadable walks plain names with
 * FileSystem::sight to find the first place that cannot be looked into. Each call looks at the
 * file system afresh, with no state kept between calls.
 */
#include "Storage/BookPaths.hpp"

#include "Platform/FileSystem.hpp"
#include "Storage/BookIOError.hpp"

#include <system_error>

namespace plumet::BookPaths {

namespace fs = std::filesystem;

// True when `path`, relative to the book folder, names something inside it:
// not absolute and never climbing above the folder.
static bool staysInside(const fs::path &path) {
    // A root name alone, such as a drive "C:" on Windows, is refused too, because such a path is
    // neither absolute nor relative to the folder.
    if (path.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return false;
    int depth = 0;
    // After normalizing, "a/../../b" becomes "../b", whose first part drops the depth to -1, so it
    // is refused.
    for (const fs::path &part : path.lexically_normal()) {
        if (part == "..")
            --depth;
        else if (part != "." && !part.empty())
            ++depth;
        if (depth < 0)
            return false;
    }
    return true;
}

std::optional<fs::path> realPlaceInside(const fs::path &root, const fs::path &path) {
    std::error_code error;
    fs::path realRoot = fs::canonical(root, error);
    if (error)
        return std::nullopt;
    // canonical fails for a place that does not exist, or for a dangling or looping link, so any
    // of these counts as not inside.
    fs::path real = fs::canonical(path, error);
    if (error)
        return std::nullopt;
    fs::path inside = real.lexically_relative(realRoot);
    // When the real path equals the root, the relative path is ".", which counts as inside with
    // depth 0. An empty result means no relative path could be formed at all.
    if (inside.empty() || !staysInside(inside))
        return std::nullopt;
    return real;
}

std::optional<fs::path> pictureFile(const fs::path &root, const std::string &relative) {
    fs::path path(relative);
    if (!staysInside(path))
        return std::nullopt;
    // A symbolic link inside the folder may still lead out of it.
    fs::path file = root / path;
    if (!realPlaceInside(root, file))
        return std::nullopt;
    return file;
}

// The first entry on the way from `root` through `relative` that is a
// symbolic link and, when `outOnly`, leads out of the book.
static std::optional<fs::path> firstLink(const fs::path &root, const fs::path &relative,
                                         bool outOnly) {
    std::error_code error;
    // Without a book folder there is nothing of the book to leave, so no link is reported.
    if (!fs::is_directory(root, error))
        return std::nullopt; // no book folder: nothing of it to leave
    fs::path at = root;
    fs::path walked;
    for (const fs::path &part : relative) {
        at /= part;
        walked /= part;
        auto status = fs::symlink_status(at, error);
        // The walk stops at the first entry that is missing: nothing beyond it exists yet, so
        // nothing there can be a link.
        if (error || !fs::exists(status))
            return std::nullopt;
        if (!fs::is_symlink(status))
            continue;
        // With outOnly set, a link whose target resolves inside the book is passed over; without
        // it, the first link of any kind is returned.
        if (!outOnly || !realPlaceInside(root, at))
            return walked;
    }
    return std::nullopt;
}

std::optional<fs::path> linkOut(const fs::path &root, const fs::path &relative) {
    return firstLink(root, relative, true);
}

std::optional<fs::path> linkOnTheWay(const fs::path &root, const fs::path &relative) {
    // Only the parent's entries are walked, so the last entry itself is never checked for being a
    // link.
    return firstLink(root, relative.parent_path(), false);
}

std::optional<std::vector<std::string_view>> plainNames(std::string_view relative) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    // The "<=" also reads a trailing empty name, so "pages/" and the empty text both fail as empty
    // names.
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos)
            end = relative.size();
        std::string_view name = relative.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." ||
            name.find('\0') != std::string_view::npos)
            return std::nullopt;
        names.push_back(name);
        start = end + 1;
    }
    return names;
}

std::optional<Unreadable> unreadable(const fs::path &root, std::string_view relative) {
    std::optional<std::vector<std::string_view>> names = plainNames(relative);
    // Nothing is looked at through a link out of the book.
    if (!names || linkOut(root, relative))
        return std::nullopt;
    fs::path at = root;
    std::string walked;
    for (std::string_view name : *names) {
        FileSystem::Sighting seen = FileSystem::sight(at / name);
        if (seen.unseen())
            return Unreadable{walked.empty() ? "." : walked, true, seen.why()};
        if (seen.absent())
            return std::nullopt;
        at /= name;
        walked += (walked.empty() ? "" : "/") + std::string(name);
    }
    // Once every name on the way has been seen, the place itself is opened; a nonzero error
    // becomes the system's message for it.
    if (int error = FileSystem::openingError(at))
        return Unreadable{walked, false, std::generic_category().message(error)};
    return std::nullopt;
}

std::optional<fs::path> cacheFolder(const fs::path &root) {
    // The cache is given up when either of its subfolders leads out of the book through a link,
    // even if ".cache" itself does not.
    if (linkOut(root, ".cache/analysis") || linkOut(root, ".cache/whole"))
        return std::nullopt;
    return root / ".cache";
}

void refuseLinkOut(const fs::path &root, const fs::path &relative) {
    if (auto link = linkOut(root, relative)) {
        throw BookIOError::badFile(link->string(),
                                   "a link to a place outside the book, which Talewick never "
                                   "reads, writes or deletes through. Replace it with the "
                                   "file or folder itself.");
    }
}

} // namespace plumet::BookPaths
