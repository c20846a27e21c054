#include "Storage/BookPaths.hpp"

#include <system_error>

namespace plumet::BookPaths {

namespace fs = std::filesystem;

// True when `path`, relative to the book folder, names something inside it:
// not absolute and never climbing above the folder.
static bool staysInside(const fs::path &path) {
    if (path.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return false;
    int depth = 0;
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

std::optional<fs::path> pictureFile(const fs::path &root, const std::string &relative) {
    fs::path path(relative);
    if (!staysInside(path))
        return std::nullopt;
    fs::path file = root / path;
    std::error_code error;
    if (!fs::exists(file, error))
        return std::nullopt;
    // A symbolic link inside the folder may still lead out of it.
    fs::path realRoot = fs::canonical(root, error);
    if (error)
        return std::nullopt;
    fs::path realFile = fs::canonical(file, error);
    if (error)
        return std::nullopt;
    fs::path inside = realFile.lexically_relative(realRoot);
    if (inside.empty() || !staysInside(inside))
        return std::nullopt;
    return file;
}

} // namespace plumet::BookPaths
