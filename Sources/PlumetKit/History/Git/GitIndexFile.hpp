#pragma once

#include "Base/FileStamp.hpp"
#include "Base/ReceivedLimits.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// git's index of the book folder (".git/index"), read and written by
// Talewick itself. The author's git keeps in it, for each file of the
// branch, the blob it staged and the file's state when it last looked
// (its times, inode and size), which tells it without reading the file that
// the file still holds that blob; and which files lie outside a sparse
// checkout ("skip-worktree"). Talewick reads it to leave those files alone
// and to know, as git knows, that a file unchanged since the author's own
// commit needs no reading; and writes it after each version, keeping every
// entry of the author's that the version did not change.
//
// The index comes with the book: it is read no further than
// `largestIndex`, in versions 2, 3 and 4, and one that is anything but what
// git writes (an entry out of order or at a path that is no book path, a
// count of entries the file cannot hold, a part git would not read) reads as
// none. Its checksum is not checked, as git reads it outside "fsck". One
// that reads as none tells nothing of what the author's git keeps in it:
// GitRepositoryState::readIndex then asks git.
namespace GitIndexFile {

inline constexpr std::size_t largestIndex = ReceivedLimits::largestIndex;

// A file's state as the index keeps it: each number in its low 32 bits.
struct StatData {
    std::uint32_t changedSeconds = 0;
    std::uint32_t changedNanoseconds = 0;
    std::uint32_t modifiedSeconds = 0;
    std::uint32_t modifiedNanoseconds = 0;
    std::uint32_t device = 0;
    std::uint32_t inode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t size = 0;

    bool operator==(const StatData &) const = default;
};

// The state of a file with that stamp.
StatData statData(const FileStamp &stamp);

struct Entry {
    std::string path; // "/" between names; a folder of a sparse index ends with "/"
    // "100644", "100755", "120000" (a link), "160000" (another repository's
    // version) or "040000" (a folder of a sparse index, left out whole).
    std::string mode;
    std::string object; // its blob's (or tree's) id
    StatData stat;      // all zeros: nothing is vouched for
    unsigned stage = 0; // 1 to 3: a side of a conflict
    bool assumeValid = false;
    bool skipWorktree = false; // outside a sparse checkout: not in the folder
    bool intentToAdd = false;

    bool isSparseFolder() const { return mode == "040000"; }

    bool operator==(const Entry &) const = default;
};

struct Index {
    std::vector<Entry> entries; // as git sorts them: by path, then stage
    // The index file's modification time in nanoseconds since 1970: an
    // entry of a file written since (git's "racy" entries) proves nothing.
    long long modified = 0;

    bool operator==(const Index &) const = default;

    // Whether any entry is a side of a conflict.
    bool hasConflicts() const;
};

// The bytes of the shared index of a split index, by the shared index's id
// in hex; absent when there is none.
using SharedIndexReader = std::function<std::optional<std::string>(const std::string &id)>;

// The index an index file holds, by SHA-1 or, for a repository of SHA-256
// names, SHA-256 ids; absent for bytes git would not have written. An index
// git split in two files ("core.splitIndex") holds the entries of both,
// the shared one's bytes got from `sharedIndex`; with none, it reads as
// none.
std::optional<Index> decode(std::string_view bytes, bool sha256,
                            const SharedIndexReader &sharedIndex = {});

// The repository folder's index as a regular file holds it (no link is
// followed, nothing but a regular file is opened), with the file's time,
// and the shared index beside it ("sharedindex.<id>") when it is split;
// absent when there is none or it does not read.
std::optional<Index> read(const std::filesystem::path &dotGit, bool sha256);

// Whether the entry proves that a file found with `stamp` holds the entry's
// blob, as git judges it: the state it keeps is the file's, and the file was
// last written before the index (`indexModified`); an entry git emptied of
// its size because it was written too soon after its file proves nothing.
bool vouchesFor(const Entry &entry, const FileStamp &stamp, long long indexModified);

// The index holding the entries, sorted as git sorts them, in version 2, or
// version 3 when an entry needs its extended flags, with git's mark of a
// sparse index when it holds folders of one.
std::string encode(std::vector<Entry> entries, bool sha256);

} // namespace GitIndexFile

} // namespace plumet
