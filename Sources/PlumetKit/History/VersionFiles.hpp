#pragma once

#include "Base/ReceivedLimits.hpp"
#include "Model/CommandError.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace plumet {

// A version of the book that is not used, for a reason the history found in
// what it read of it: a path that is no file of a book, or a file larger
// than any of its kind. The message is a sentence for the author; `reason`
// says the same as a clause, for a message of its own ("... cannot be
// trusted: <reason>").
class VersionRefused : public CommandError {
  public:
    explicit VersionRefused(const std::string &reason)
        : CommandError("The book's " + reason + ": Talewick does not use that version."),
          reason_(reason) {}

    const std::string &reason() const noexcept { return reason_; }

  private:
    std::string reason_;
};

// What a version of a book may hold, as every reader of a history judges it:
// the histories when they list or read a version, and a writer's recovery
// when it weighs a note against them. A history came with the book, so the
// paths and sizes it reports are the sender's.
namespace VersionFiles {

// Whether `path` (relative to the book folder, "/" between names) is one a
// version may hold: plain names only (none empty, ".", ".." or holding a
// NUL, so never absolute), and none of them a history's own store in any
// letter case, as a folder that ignores case would read it.
bool isBookPath(std::string_view path);

// The path as a message quotes it: at most its first 200 characters, then
// "…". A path of megabytes would make a message no window can lay out.
std::string quoted(std::string_view path);

// The largest file of its kind that is read from a version, in bytes: a
// book file (its YAML files and ".gitignore") as large as one read from the
// book folder, any other file as large as a picture may be.
std::uint64_t largest(std::string_view path);

// The book files of one version read together at most, in bytes: far more
// than every file of a picture book, so that files that each pass `largest`
// (or one stored once and named many times) never add up to more memory
// than the machine has.
inline constexpr std::uint64_t largestBook = ReceivedLimits::largestVersionBookFiles;

// The pictures (every file but the book files) of one version together, in
// bytes, that bringing it back may write into the folder.
inline constexpr std::uint64_t largestPictures = ReceivedLimits::largestVersionPictures;

// Whether `path` is a book file, by `largest`'s kinds.
bool isBookFile(std::string_view path);

// Whether an entry at `path` is one a version records and bringing it back
// writes: a regular file (`regularFile`) of `size` bytes, no larger than any
// of its kind (`largest`). The one rule of the folder's walk, the versions'
// files and a restore's judging.
bool isRecordable(std::string_view path, bool regularFile, std::uint64_t size);

// Whether the book folder `root` shows that it no longer holds a version's
// file at `path`: nothing is there (no such entry, or an entry on the way
// that is no folder), or a folder took its place. What cannot be looked at
// (a folder on the way this user may not open, an error of the file system)
// is not gone: a version keeps what it held there.
bool shownGone(const std::filesystem::path &root, std::string_view path);

// The refusals, naming the version by its first characters.
VersionRefused notABookPath(std::string_view versionID, std::string_view path);
VersionRefused tooLarge(std::string_view versionID, std::string_view path, std::uint64_t size);
VersionRefused bookTooLarge(std::string_view versionID);
VersionRefused picturesTooLarge(std::string_view versionID);
// A version listing more files than any book holds (ReceivedLimits::
// mostVersionFiles), or a listing longer than any book's.
VersionRefused tooManyFiles(std::string_view versionID);
// A version whose book files are no book Talewick opens (`why`: what the
// reader said): bringing it back would leave a book every step refuses.
VersionRefused notABook(std::string_view versionID, std::string_view why);

// A version naming contents of the file at `path` that its store does not
// hold: bringing it back would leave the book without the file.
VersionRefused contentsMissing(std::string_view versionID, std::string_view path);

// A version holding something other than a file at `path`: a link, another
// repository's version (git's `mode` 120000, 160000) or anything else.
VersionRefused notAFile(std::string_view versionID, std::string_view path, std::string_view mode);

} // namespace VersionFiles

} // namespace plumet
