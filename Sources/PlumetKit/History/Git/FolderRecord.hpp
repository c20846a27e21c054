#pragma once

#include "Base/ReceivedLimits.hpp"
#include "History/Version.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// What a git history knew of its newest version when it last made or found
// one, kept between runs in the repository ("plumet-record", which git never
// reads): that version as the log lists it, and its files. While HEAD still
// names that version, a step needs no run of git to know what it holds; what
// the folder holds, git's own index tells (GitIndexFile).
//
// The record lies in a repository that may come with the book, so it is
// trusted only for the repository it was made in (`store`: the objects
// folder's device and number, which no copy or unpacking keeps).
struct FolderRecord {
    // An entry of the newest version's tree.
    struct File {
        // "100644" or "100755" for a file; "120000" for a link, "160000" for
        // another repository's version, which Talewick never reads.
        std::string mode;
        std::string object; // its blob's (or commit's) id
        std::uint64_t size = 0;

        // A file, not a link or another repository's version.
        bool isFile() const { return mode == "100644" || mode == "100755"; }

        bool operator==(const File &) const = default;
    };

    std::string store;
    // The newest version as git's log lists it, when it was last known.
    std::optional<Version> head;
    // The version whose files `files` lists.
    std::optional<std::string> newest;
    std::map<std::string, File> files;

    bool operator==(const FolderRecord &) const = default;

    // The largest record read: every file of the largest book.
    static constexpr std::size_t largest = ReceivedLimits::largestFolderRecord;

    // The record as stored, and read back; absent for a text that is no
    // record (any path no book file has, any id or number that does not
    // read), which is then not used.
    static std::string encode(const FolderRecord &record);
    static std::optional<FolderRecord> decode(std::string_view text);
};

} // namespace plumet
