/*
 * Matches path extensions in any ASCII case, and turns a typed save name into a book folder path
 * ending in the book extension.
 */
#include "Shell/DocumentTypes.hpp"

#include <algorithm>
#include <string>

namespace plumet {

bool DocumentTypes::hasExtension(const std::filesystem::path &path, std::string_view extension) {
    std::string own = path.extension().string();
    // The path's own extension keeps its dot, so ".PDF" has four characters against the three of
    // "pdf"; any other length cannot match.
    if (own.size() != extension.size() + 1)
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(extension.begin(), extension.end(), own.begin() + 1,
                      [&](char a, char b) { return lower(a) == lower(b); });
}

std::filesystem::path DocumentTypes::bookFolder(const std::filesystem::path &typed) {
    std::filesystem::path folder = typed;
    // A typed "Moon/" has an empty filename, so its parent "Moon" is the name that gets the
    // extension.
    if (folder.filename().empty())
        folder = folder.parent_path();
    if (hasExtension(folder, taleWick.extension))
        return folder;
    // Appended piece by piece: GCC 12 takes `"." + std::string(...)` for an
    // overlapping copy (-Wrestrict), which it is not.
    folder += ".";
    folder += taleWick.extension;
    return folder;
}

} // namespace plumet
