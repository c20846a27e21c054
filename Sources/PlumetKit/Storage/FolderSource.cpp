/*
 * Reads files and folder listings straight from the book folder on disk, each call joining `root_`
 * with the caller's relative path. Both `data` and `list` first screen the path by name with
 * `staysInside`, then pass it to `BookPaths::refuseLinkOut`, and only then touch the disk. Every
 * other failure becomes an absent or empty result rather than an error.
 */
#include "Storage/FolderSource.hpp"

#include "Storage/BookPaths.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace plumet {

// A relative path that stays inside the folder. Sources answer for the book
// folder only; a path from a book file must not reach anything outside it.
static bool staysInside(const std::filesystem::path &relative) {
    // A rooted path such as "/etc" would replace root_ in the `/` join below instead of being
    // appended to it, so any root part refuses the path.
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
        return false;
    // Iterating a path yields its elements, so "a/../../x" is refused at its first ".." even where
    // it would land back inside, while an element such as "..x" passes.
    for (const auto &part : relative) {
        if (part == "..")
            return false;
    }
    return true;
}

std::optional<std::string> FolderSource::data(const std::string &path) const {
    std::filesystem::path relative(path);
    if (!staysInside(relative))
        return std::nullopt;
    BookPaths::refuseLinkOut(root_, relative);
    std::filesystem::path file = root_ / relative;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    // The size is checked before the file is opened, so a file larger than largestFile costs one
    // status query and no read.
    std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > largestFile)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only a stream error counts here; reaching the end of the file is the normal way the copy
    // stops.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

std::vector<std::string> FolderSource::list(const std::string &path) const {
    std::vector<std::string> names;
    std::filesystem::path relative(path);
    if (!staysInside(relative))
        return names;
    BookPaths::refuseLinkOut(root_, relative);
    std::error_code error;
    // The error_code overloads turn a missing or unreadable folder, or a path naming a file, into
    // an empty result instead of a throw.
    std::filesystem::directory_iterator it(root_ / relative, error);
    if (error)
        return names;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        // A failure part way through drops the names already gathered, so a caller never gets a
        // partial listing.
        if (error)
            return {};
        names.push_back(it->path().filename().string());
    }
    return names;
}

} // namespace plumet
