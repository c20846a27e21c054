/*
 * Judges the paths and sizes a version reports: whether a path is made of plain names and avoids a
 * history's store, which files are book files, how large each kind may be, and whether the folder
 * no longer holds a file. It also builds the `VersionRefused` messages, which name the version by
 * its first characters, quote paths shortened, and give sizes in megabytes. `isRecordable` and
 * `tooLarge` both use `largest`, so the limit a message states is the one the check applied.
 */
#include "History/VersionFiles.hpp"

#include "Base/Unicode.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Storage/BookPaths.hpp"
#include "Storage/FolderSource.hpp"

#include <algorithm>

namespace plumet {

// A history's store, in any letter case. Names of plain ASCII, nearly all
// of them, are told without ICU: a version may hold many thousands.
static bool isStore(std::string_view name) {
    // The test is on bytes: any byte of 0x80 or above sends the whole name through
    // `Unicode::lowercased`.
    bool ascii = std::all_of(name.begin(), name.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string lower = ascii ? std::string(name) : Unicode::lowercased(name);
    // Folding by hand covers only A–Z; for example, ".Git" becomes ".git".
    if (ascii)
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    // Whole names are compared, so ".gitignore" or ".git2" is no store.
    return lower == ".git" || lower == ".plumet-history";
}

bool VersionFiles::isBookPath(std::string_view path) {
    auto names = BookPaths::plainNames(path);
    // Any store among the names refuses the path, as in "a/.GIT/b"; without plain names it is
    // refused before any name is looked at.
    return names && std::none_of(names->begin(), names->end(), isStore);
}

std::string VersionFiles::quoted(std::string_view path) {
    constexpr std::size_t longest = 200;
    // Cutting by graphemes keeps a character whole; the cut is detected by comparing byte sizes. A
    // path of 201 graphemes gives its first 200 and then "…".
    std::string_view start = Unicode::firstGraphemes(path, longest);
    return start.size() < path.size() ? std::string(start) + "…" : std::string(path);
}

bool VersionFiles::isBookFile(std::string_view path) {
    // The comparison is exact: "a/.gitignore" and "page.YAML" are not book files.
    return path.ends_with(".yaml") || path == ".gitignore";
}

bool VersionFiles::isRecordable(std::string_view path, bool regularFile, std::uint64_t size) {
    // The limit is inclusive, so a file of exactly `largest` bytes is recordable.
    return regularFile && size <= largest(path);
}

bool VersionFiles::shownGone(const std::filesystem::path &root, std::string_view path) {
    FileSystem::Sighting there = FileSystem::sight(root / path);
    // A sighting that is neither absent nor a folder, including one that could not be looked at,
    // counts as still there.
    return there.absent() || (there.entry && there.entry->folder);
}

std::uint64_t VersionFiles::largest(std::string_view path) {
    return isBookFile(path) ? FolderSource::largestFile : ImageCodec::maxFileBytes;
}

// A version as the author sees it named: its first eight characters.
static std::string versionName(std::string_view versionID) {
    // An id shorter than eight graphemes is shown whole.
    return "version " + std::string(Unicode::firstGraphemes(versionID, 8));
}

// Whole megabytes, any part of one counted: a file one byte over a limit of
// 64 MB is told as one of 65.
static std::string megabytes(std::uint64_t bytes) {
    // Examples: exactly 1048576 bytes gives "1 MB", 1048577 gives "2 MB", and 0 gives "0 MB".
    return std::to_string((bytes >> 20) + ((bytes & 0xfffff) != 0)) + " MB";
}

VersionRefused VersionFiles::notABookPath(std::string_view versionID, std::string_view path) {
    return VersionRefused(versionName(versionID) + " holds " + quoted(path) +
                          ", which is no file of a book");
}

VersionRefused VersionFiles::tooLarge(std::string_view versionID, std::string_view path,
                                      std::uint64_t size) {
    return VersionRefused(versionName(versionID) + " holds " + quoted(path) + " of " +
                          megabytes(size) + ", larger than any " +
                          (isBookFile(path) ? "book file" : "picture") + " (" +
                          megabytes(largest(path)) + ")");
}

VersionRefused VersionFiles::bookTooLarge(std::string_view versionID) {
    return VersionRefused(versionName(versionID) + " holds book files of more than " +
                          megabytes(largestBook) + " together, more than any book's");
}

VersionRefused VersionFiles::picturesTooLarge(std::string_view versionID) {
    // Gigabytes are truncated, not rounded up like `megabytes`.
    return VersionRefused(versionName(versionID) + " holds pictures of more than " +
                          std::to_string(largestPictures >> 30) +
                          " GB together, more than any book's");
}

VersionRefused VersionFiles::tooManyFiles(std::string_view versionID) {
    return VersionRefused(versionName(versionID) + " lists more than " +
                          std::to_string(ReceivedLimits::mostVersionFiles) +
                          " files, more than any book holds");
}

VersionRefused VersionFiles::notABook(std::string_view versionID, std::string_view why) {
    return VersionRefused(versionName(versionID) + " holds no book Talewick can open (" +
                          std::string(why) + ")");
}

VersionRefused VersionFiles::contentsMissing(std::string_view versionID, std::string_view path) {
    return VersionRefused(versionName(versionID) + " holds " + quoted(path) +
                          ", whose contents its history no longer has");
}

VersionRefused VersionFiles::notAFile(std::string_view versionID, std::string_view path,
                                      std::string_view mode) {
    // Any mode other than these two gives the generic wording.
    std::string what = mode == "120000"   ? "a link"
                       : mode == "160000" ? "another repository's version"
                                          : "an entry of another kind";
    return VersionRefused(versionName(versionID) + " holds " + quoted(path) + " as " + what +
                          ", not as a file");
}

} // namespace plumet
