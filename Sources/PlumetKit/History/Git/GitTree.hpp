#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plumet {

class GitProgram;

// The files of one version as git lists them ("ls-tree -r -z", with "-l"
// their sizes too): each "<mode> <type> <object>[ <size>]\t<path>" ended by
// a NUL.
struct GitTree {
    struct Entry {
        std::string mode;   // "100644", "100755", "120000" (a link), ...
        std::string object; // its id
        // A file's size, when listed with "-l" and git holds its blob.
        std::optional<std::uint64_t> size;

        // An ordinary file, not a link or another repository's version.
        bool isFile() const { return mode == "100644" || mode == "100755"; }

        bool operator==(const Entry &) const = default;
    };

    std::map<std::string, Entry> entries; // by path
    // The entries whose paths are not UTF-8: Talewick never names them, but
    // an index made of the tree holds them.
    std::vector<std::pair<std::string, Entry>> notUTF8;
    // False when some entry could not be read (a path that is not UTF-8, a
    // line of another form): then `entries` lacks it.
    bool whole = true;

    // The listing of `versionID`'s tree. Every path git reports is judged
    // as a book path (VersionFiles::isBookPath): one that is not refuses the
    // version, with VersionRefused naming it.
    // A version listing more files than any book holds is refused with
    // VersionFiles::tooManyFiles.
    static GitTree read(std::string_view listing, std::string_view versionID);

    // The tree of `versionID` as `program`'s git lists it, read as `read`
    // reads it. A listing longer than any book's is refused as one of too
    // many files, once git has written that much; a run of git that fails,
    // or cannot start, throws GitProgram::unreadable.
    static GitTree list(const GitProgram &program, const std::string &versionID);

    bool operator==(const GitTree &) const = default;
};

} // namespace plumet
