#pragma once

#include "Base/FileStamp.hpp"
#include "Base/ReceivedLimits.hpp"
#include "History/Version.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// What a git history knew of its book folder and newest version when it last
// made or found one, kept between runs in the repository ("plumet-record",
// which git never reads): the newest version and its files, and the files of
// the folder whose bytes are known from their stamps alone. While HEAD still
// names that version and the folder's stamps are those kept, a step needs no
// run of git and no reading of the book's pictures; git's own index plays
// this part for git, and is never read here.
//
// The record lies in a repository that may come with the book, so it is
// trusted only for the repository it was made in (`store`: the objects
// folder's device and number, which no copy or unpacking keeps), and only
// stamps that had settled, so that a later write cannot keep them, are kept.
struct FolderRecord {
    // A file of the newest version.
    struct File {
        std::string mode;   // "100644" or "100755"
        std::string object; // its blob's id
        std::uint64_t size = 0;

        bool operator==(const File &) const = default;
    };

    // A file of the folder known by its stamp.
    struct Stamped {
        FileStamp stamp;
        std::string object; // the id git gives its bytes as a blob

        bool operator==(const Stamped &) const = default;
    };

    std::string store;
    // The newest version as git's log lists it, when it was last known.
    std::optional<Version> head;
    // The version whose files `files` lists.
    std::optional<std::string> newest;
    std::map<std::string, File> files;
    std::map<std::string, Stamped> stamps;

    bool operator==(const FolderRecord &) const = default;

    // The largest record read: every file of the largest book twice.
    static constexpr std::size_t largest = ReceivedLimits::largestFolderRecord;

    // The record as stored, and read back; absent for a text that is no
    // record (any path no book file has, any id or number that does not
    // read), which is then not used.
    static std::string encode(const FolderRecord &record);
    static std::optional<FolderRecord> decode(std::string_view text);
};

} // namespace plumet
