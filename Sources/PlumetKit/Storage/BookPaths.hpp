#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet::BookPaths {

// The file that a picture path read from a book file names: `root` joined
// with `relative`, when that exists and lies inside the book folder. A path
// that is absolute, climbs above the folder, or reaches outside it through a
// symbolic link counts as no picture, so a book file cannot make the layout,
// the exports or an AI request read a file elsewhere.
std::optional<std::filesystem::path> pictureFile(const std::filesystem::path &root,
                                                 const std::string &relative);

// The real place of `path` (links followed) when it exists and lies inside
// the real folder of `root` (or is it); absent otherwise.
std::optional<std::filesystem::path> realPlaceInside(const std::filesystem::path &root,
                                                     const std::filesystem::path &path);

// Where a place of the book (a file or folder the library reads, writes or
// deletes, such as "pages", "images/fox.png" or ".cache/analysis") would lead
// out of the book's real folder: the first entry on the way from `root` that
// is a symbolic link to somewhere outside (a dangling or looping link counts
// too), relative to `root`. Absent when every entry on the way is inside or
// not there yet (it will then be made inside).
std::optional<std::filesystem::path> linkOut(const std::filesystem::path &root,
                                             const std::filesystem::path &relative);

// The names of a path relative to the book folder, written with "/" between
// them, when every one is an ordinary name: not empty, not "." or ".." and
// without a NUL. Absent for anything else (an absolute path too), so that a
// path read from a file never climbs out of the folder or means two places.
std::optional<std::vector<std::string_view>> plainNames(std::string_view relative);

// The first entry on the way from `root` to `relative`, itself left out,
// that is a symbolic link, wherever it leads; relative to `root`. Absent
// when none is (or the way ends before).
std::optional<std::filesystem::path> linkOnTheWay(const std::filesystem::path &root,
                                                  const std::filesystem::path &relative);

// What keeps a place of the book from being read though it may well be
// there: a folder on the way that this user cannot look into, or the file
// or folder itself that cannot be opened (another user's, say).
struct Unreadable {
    // Relative to the book folder, "/" between names: the folder on the way
    // ("." for the book folder itself), or the place itself.
    std::string place;
    bool onTheWay = false; // `place` is a folder on the way to the place asked about
    std::string why;       // the system's words: "Permission denied"

    bool operator==(const Unreadable &) const = default;
};

// The same for `relative` (plain names, from the book folder `root`).
// Absent when it can be read, or is shown not to be there: no such entry,
// or a file where a folder of the way should be; and for a place that leads
// out of the book through a link, which is never looked at.
std::optional<Unreadable> unreadable(const std::filesystem::path &root, std::string_view relative);

// The book's cache folder (".cache" in `root`), absent when it or one of
// its folders (the analyses', the notes of pictures that decoded whole)
// leads out of the book through a link: nothing is written there, and
// analyses are then kept in memory only.
std::optional<std::filesystem::path> cacheFolder(const std::filesystem::path &root);

// Throws BookIOError (badFile, naming the link) when `relative` leads out of
// the book through a link: nothing is ever read, written or deleted there.
void refuseLinkOut(const std::filesystem::path &root, const std::filesystem::path &relative);

} // namespace plumet::BookPaths
