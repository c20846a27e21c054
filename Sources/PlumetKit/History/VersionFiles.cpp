#include "History/VersionFiles.hpp"

#include "Base/Unicode.hpp"
#include "Storage/BookPaths.hpp"

#include <algorithm>

namespace plumet {

// A history's store, in any letter case. Names of plain ASCII, nearly all
// of them, are told without ICU: a version may hold many thousands.
static bool isStore(std::string_view name) {
    bool ascii = std::all_of(name.begin(), name.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string lower = ascii ? std::string(name) : Unicode::lowercased(name);
    if (ascii)
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return lower == ".git" || lower == ".plumet-history";
}

bool VersionFiles::isBookPath(std::string_view path) {
    auto names = BookPaths::plainNames(path);
    return names && std::none_of(names->begin(), names->end(), isStore);
}

std::string VersionFiles::quoted(std::string_view path) {
    constexpr std::size_t longest = 200;
    std::string_view start = Unicode::firstGraphemes(path, longest);
    return start.size() < path.size() ? std::string(start) + "…" : std::string(path);
}

// A version as the author sees it named: its first eight characters.
static std::string versionName(std::string_view versionID) {
    return "version " + std::string(Unicode::firstGraphemes(versionID, 8));
}

VersionRefused VersionFiles::notABookPath(std::string_view versionID, std::string_view path) {
    return VersionRefused(versionName(versionID) + " holds " + quoted(path) +
                          ", which is no file of a book");
}

} // namespace plumet
