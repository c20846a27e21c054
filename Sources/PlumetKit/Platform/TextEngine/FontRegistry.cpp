#include "Platform/TextEngine/FontRegistry.hpp"

#include "Platform/TextEngine/FontHandles.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace plumet {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<std::filesystem::path> files;
    std::vector<FontFaceRef> registered;
    std::map<std::pair<std::string, int>, FontFaceRef> byFile;
    // fontconfig's answers, kept because the line flow asks for a font per
    // text unit; cleared whenever a registration changes what it would say.
    std::unordered_map<std::string, FontFaceRef> byPostScriptName;
    std::map<std::pair<std::string, bool>, FontFaceRef> byFamily;
    // Fallback faces found so far, with the boldness they were asked for.
    std::vector<std::pair<FontFaceRef, bool>> fallbacks;
    std::set<std::pair<char32_t, bool>> withoutFallback;
    // Registered files fontconfig has not been given yet.
    std::vector<std::filesystem::path> notYetInFontconfig;
};

} // namespace

static Registry &registry() {
    static Registry instance;
    return instance;
}

// The library's own fontconfig configuration, never the process's current
// one: that one belongs to whoever else in the process uses fontconfig (the
// desktop application's toolkit), and adding our fonts to a configuration
// while another thread searches it makes fontconfig crash. Used under the
// registry's lock; falls back to the current configuration only when none
// can be made. Made when first asked, and the registered files handed to it
// then: loading fontconfig's configuration and its list of the system's
// fonts takes longer than many a whole command, and most texts find every
// glyph in the registered faces without asking fontconfig anything.
static FcConfig *libraryConfig(Registry &r) {
    static FcConfig *const config = FcInitLoadConfigAndFonts();
    for (const auto &file : r.notYetInFontconfig)
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8 *>(file.c_str()));
    r.notYetInFontconfig.clear();
    return config;
}

static std::string lowerASCII(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return text;
}

static FontFaceRef openLocked(Registry &r, const std::filesystem::path &file, int index) {
    auto key = std::make_pair(file.string(), index);
    if (auto found = r.byFile.find(key); found != r.byFile.end())
        return found->second;
    auto face = FontFace::open(file, index);
    r.byFile.emplace(key, face);
    return face;
}

// The face fontconfig chose in a match result.
static FontFaceRef faceOfPattern(Registry &r, FcPattern *pattern) {
    FcChar8 *file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file)
        return nullptr;
    int index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    return openLocked(r, reinterpret_cast<const char *>(file), index & 0xFFFF);
}

static FontFaceRef matchLocked(Registry &r, FcPattern *pattern) {
    FcConfigSubstitute(libraryConfig(r), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(libraryConfig(r), pattern, &result));
    if (!match)
        return nullptr;
    return faceOfPattern(r, match.get());
}

static int weightFor(bool bold) { return bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR; }

int FontRegistry::registerFile(const std::filesystem::path &file) {
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    if (std::find(r.files.begin(), r.files.end(), file) != r.files.end())
        return 0;
    HbBlobPtr blob(hb_blob_create_from_file_or_fail(file.c_str()));
    if (!blob)
        return 0;
    unsigned count = hb_face_count(blob.get());
    int added = 0;
    for (unsigned index = 0; index < count; ++index) {
        auto face = openLocked(r, file, static_cast<int>(index));
        if (!face)
            continue;
        r.registered.push_back(face);
        ++added;
    }
    if (added == 0)
        return 0;
    r.files.push_back(file);
    r.notYetInFontconfig.push_back(file);
    r.byPostScriptName.clear();
    r.byFamily.clear();
    r.withoutFallback.clear();
    return added;
}

std::vector<std::filesystem::path> FontRegistry::registeredFiles() {
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    return r.files;
}

FontFaceRef FontRegistry::faceByPostScriptName(const std::string &name) {
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    for (const auto &face : r.registered)
        if (face->postScriptName() == name)
            return face;
    if (auto found = r.byPostScriptName.find(name); found != r.byPostScriptName.end())
        return found->second;
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_POSTSCRIPT_NAME,
                       reinterpret_cast<const FcChar8 *>(name.c_str()));
    auto face = matchLocked(r, pattern.get());
    r.byPostScriptName.emplace(name, face);
    return face;
}

// Of the registered faces of a family, the one whose boldness matches,
// upright before italic.
static FontFaceRef registeredOfFamily(const Registry &r, const std::string &family, bool bold) {
    FontFaceRef best;
    int bestScore = -1;
    std::string wanted = lowerASCII(family);
    for (const auto &face : r.registered) {
        if (lowerASCII(face->familyName()) != wanted)
            continue;
        int score = (face->isBold() == bold ? 2 : 0) + (face->isItalic() ? 0 : 1);
        if (score > bestScore) {
            best = face;
            bestScore = score;
        }
    }
    return best;
}

FontFaceRef FontRegistry::faceByFamily(const std::string &family, bool bold) {
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    if (auto face = registeredOfFamily(r, family, bold))
        return face;
    auto key = std::make_pair(family, bold);
    if (auto found = r.byFamily.find(key); found != r.byFamily.end())
        return found->second;
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, weightFor(bold));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    auto face = matchLocked(r, pattern.get());
    r.byFamily.emplace(key, face);
    return face;
}

FontFaceRef FontRegistry::fallbackFace(char32_t codePoint, bool bold) {
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    // Faces found before serve again: a script run then stays in one face and
    // fontconfig is asked once per script rather than once per character.
    for (const auto &[face, askedBold] : r.fallbacks)
        if (askedBold == bold && face->hasGlyph(codePoint))
            return face;
    if (r.withoutFallback.count({codePoint, bold}))
        return nullptr;

    FcPatternPtr pattern(FcPatternCreate());
    FcCharSetPtr chars(FcCharSetCreate());
    FcCharSetAddChar(chars.get(), codePoint);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars.get());
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, weightFor(bold));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(libraryConfig(r), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcFontSetPtr sorted(FcFontSort(libraryConfig(r), pattern.get(), FcFalse, nullptr, &result));
    FontFaceRef chosen;
    for (int i = 0; sorted && i < sorted->nfont && !chosen; ++i) {
        FcCharSet *covered = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &covered) != FcResultMatch ||
            !FcCharSetHasChar(covered, codePoint))
            continue;
        auto face = faceOfPattern(r, sorted->fonts[i]);
        if (face && face->hasGlyph(codePoint))
            chosen = face;
    }
    if (!chosen) {
        r.withoutFallback.insert({codePoint, bold});
        return nullptr;
    }
    r.fallbacks.emplace_back(chosen, bold);
    return chosen;
}

FontFaceRef FontRegistry::faceForFile(const std::filesystem::path &file, int index) {
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    return openLocked(r, file, index);
}

} // namespace plumet
