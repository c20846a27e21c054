#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plumet {

struct Font;

// The four font families that come with the application: finding and
// registering their files once per process, the table of families, turning a
// style's family name into a font, and the characters a family cannot draw.
namespace Fonts {

struct Family {
    std::string name;    // as the author sees it and a book's style stores it
    std::string regular; // PostScript name of the regular face
    std::string bold;    // PostScript name of the bold face (the regular one for one weight)
    std::string note;    // one line for the author

    bool operator==(const Family &) const = default;
};

const std::vector<Family> &families();

// The folders searched for the application's font files, in order; listed
// whether or not they exist.
std::vector<std::filesystem::path> fontFolders();

// The ".ttf" and ".otf" files (lower-case extensions only) of the first
// folder that holds any, in the order the file system lists them; empty when
// none does. Folders that cannot be listed are skipped.
std::vector<std::filesystem::path>
firstFontFolderFiles(const std::vector<std::filesystem::path> &folders);

// Registers the files of the first font folder with the text engine, once per
// process; later calls return at once. Safe from any thread; never fails.
void registerBundled();

std::optional<Family> family(const std::string &name);

// A font of the family at `size` points, by the table's PostScript names, a
// system family of that name, or Andika as the last resort. Always a font.
Font font(const std::string &name, double size, bool bold);

// The user-perceived characters of `text` that the family's regular face has
// no glyph for; white space and line ends are never reported.
std::set<std::string> missingCharacters(const std::string &text, const std::string &family);

} // namespace Fonts

} // namespace plumet
