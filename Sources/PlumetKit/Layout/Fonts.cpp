/*
 * Finds, registers and resolves the application's bundled fonts. registerBundled searches the
 * folders from fontFolders in order and registers the files of the first folder that holds any
 * font file, once per process. font calls it first, so that the table's PostScript names can
 * resolve to registered faces, and otherwise falls back to a system family and finally to Andika.
 * missingCharacters uses font to test each grapheme of a text against the family's regular face.
 */
#include "Layout/Fonts.hpp"

#include "Base/Unicode.hpp"
#include "Platform/TextEngine/Font.hpp"
#include "Platform/TextEngine/FontRegistry.hpp"
#include "Platform/UnicodeProperties.hpp"

#include <array>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace plumet {

const std::vector<Fonts::Family> &Fonts::families() {
    // Built once, on the first call; callers keep the reference. Pangolin lists its regular face
    // as its bold one because it has only one weight.
    static const std::vector<Family> table = {
        {"Andika", "Andika", "Andika-Bold",
         "Made for children learning to read: clear, simple letters."},
        {"PT Serif", "PTSerif-Regular", "PTSerif-Bold", "A classic book serif for reading aloud."},
        {"Balsamiq Sans", "BalsamiqSans-Regular", "BalsamiqSans-Bold",
         "Friendly, hand-drawn feel."},
        {"Pangolin", "Pangolin-Regular", "Pangolin-Regular", "Playful handwriting (one weight)."},
    };
    return table;
}

std::vector<std::filesystem::path> Fonts::fontFolders() {
    std::vector<std::filesystem::path> folders;
    // When the environment variable is set, its folder is searched before every built-in folder.
    if (const char *own = std::getenv("PLUMET_FONTS"))
        folders.emplace_back(own);
    folders.emplace_back(std::filesystem::path(PLUMET_INSTALL_DATADIR) / "Fonts");
    std::error_code error;
    // The executable's real path comes from /proc/self/exe; when it cannot be resolved, the two
    // folders beside the executable are left out.
    auto executable = std::filesystem::canonical("/proc/self/exe", error);
    if (!error) {
        auto folder = executable.parent_path();
        folders.push_back((folder / ".." / "Resources" / "Fonts").lexically_normal());
        folders.push_back(folder / "Fonts");
    }
    folders.emplace_back(PLUMET_SOURCE_FONTS_DIR);
    return folders;
}

static bool isFontFileName(const std::string &name) {
    auto endsWith = [&](const char *suffix) {
        std::string s(suffix);
        // The name must be strictly longer than the suffix, so a file named only ".ttf" does not
        // count; the comparison is case-sensitive.
        return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    return endsWith(".ttf") || endsWith(".otf");
}

std::vector<std::filesystem::path>
Fonts::firstFontFolderFiles(const std::vector<std::filesystem::path> &folders) {
    for (const auto &folder : folders) {
        std::error_code error;
        std::filesystem::directory_iterator entries(folder, error);
        if (error)
            continue;
        std::vector<std::filesystem::path> files;
        for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
            // An error while stepping stops this folder's listing but keeps the files already
            // found.
            if (error)
                break;
            if (isFontFileName(entries->path().filename().string()))
                files.push_back(entries->path());
        }
        if (!files.empty())
            return files;
    }
    return {};
}

void Fonts::registerBundled() {
    static std::mutex lock;
    static bool registered = false;
    std::lock_guard guard(lock);
    if (registered)
        return;
    // Set before the search, so that a search that found nothing is not repeated.
    registered = true;
    for (const auto &file : firstFontFolderFiles(fontFolders()))
        FontRegistry::registerFile(file);
}

static std::string lowerCased(const std::string &text) { return Unicode::lowercased(text); }

std::optional<Fonts::Family> Fonts::family(const std::string &name) {
    std::string wanted = lowerCased(name);
    for (const Family &row : families())
        if (lowerCased(row.name) == wanted)
            return row;
    return std::nullopt;
}

Font Fonts::font(const std::string &name, double size, bool bold) {
    registerBundled();
    if (auto row = family(name)) {
        const std::string &postScriptName = bold ? row->bold : row->regular;
        auto face = FontRegistry::faceByPostScriptName(postScriptName);
        // Only an exact PostScript match is used; any other face falls through to a family lookup
        // by the table's name.
        if (face && face->postScriptName() == postScriptName)
            return {face, size};
        return {FontRegistry::faceByFamily(row->name, bold), size};
    }
    auto face = FontRegistry::faceByFamily(name, bold);
    // A name outside the table is accepted only when the system face found has that family name,
    // ignoring case; otherwise Andika is used.
    if (face && lowerCased(face->familyName()) == lowerCased(name))
        return {face, size};
    return {FontRegistry::faceByPostScriptName(bold ? "Andika-Bold" : "Andika"), size};
}

std::set<std::string> Fonts::missingCharacters(const std::string &text, const std::string &family) {
    std::set<std::string> missing;
    Font regular = font(family, 12, false);
    std::set<std::string_view, Unicode::CanonicalLess> seen; // canonically equal forms count once
    // A long text is mostly ASCII letters seen many times over: each is
    // looked up in `seen` once, not with a canonical comparison each time.
    std::array<bool, 128> asciiSeen{};
    // seen holds views into text, which outlives the walk; returning true keeps the walk going.
    Unicode::forEachGrapheme(text, [&](std::string_view character) {
        if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 128) {
            bool &once = asciiSeen[static_cast<unsigned char>(character[0])];
            if (once)
                return true;
            once = true;
        }
        if (!seen.insert(character).second)
            return true;
        // White space never counts as missing.
        std::size_t offset = 0;
        // Only the first code point of the grapheme decides whether it is white space.
        if (UnicodeProperties::isWhiteSpace(Unicode::decodeUTF8(character, offset)))
            return true;
        // Every code point of the grapheme needs a glyph; with no face at all, every non-white
        // character counts as missing.
        bool drawn = regular.face != nullptr;
        for (offset = 0; drawn && offset < character.size();)
            drawn = regular.face->hasGlyph(Unicode::decodeUTF8(character, offset));
        if (!drawn)
            missing.emplace(character);
        return true;
    });
    return missing;
}

} // namespace plumet
