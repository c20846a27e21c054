#pragma once

#include "Base/FileStamp.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// A large-file pointer as an author's git-lfs commits it in place of a
// picture: the folder holds the picture, the version only its SHA-256 and
// size. Such a picture is unchanged while its bytes are still the ones the
// pointer names, whatever the index's stat data say; recording its bytes
// over the pointer, or writing the pointer's text over the picture, would
// undo what the author's git set up.
struct GitLargeFilePointer {
    // A pointer's text is never longer than this: a larger blob is no pointer.
    static constexpr std::size_t largest = 200;
    // Whether a blob of `size` bytes may hold a pointer: its three lines
    // with a size of 1 to 20 digits are 126 to 145 bytes long. Only those
    // are read, so a step reads no blob for a small file of another kind.
    static constexpr bool mayHoldOne(std::uint64_t size) { return size >= 126 && size <= 145; }

    std::string oid;        // the picture's SHA-256, 64 lower-case hexadecimal digits
    std::uint64_t size = 0; // the picture's size in bytes

    bool operator==(const GitLargeFilePointer &) const = default;

    // The pointer a blob holds, read strictly: exactly the lines
    // "version https://git-lfs.github.com/spec/v1", "oid sha256:<64 lower
    // hex>" and "size <decimal>", each ended by "\n", and nothing else.
    // Absent for anything else.
    static std::optional<GitLargeFilePointer> parse(std::string_view text);

    // Whether the regular file at `path` holds the bytes the pointer names
    // (its size and SHA-256), read in one pass in chunks; when `as` is given,
    // only while the file is still as `as` found it (the read that judged it
    // changed). A file that cannot be read whole does not.
    bool standsFor(const std::filesystem::path &path,
                   const std::optional<FileStamp> &as = std::nullopt) const;
};

} // namespace plumet
