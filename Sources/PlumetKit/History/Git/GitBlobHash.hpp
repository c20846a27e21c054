#pragma once

#include "Base/FileStamp.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// The id git gives a blob, taken as its bytes pass: the SHA-1 or SHA-256
// (as the repository says) of "blob <size>", a NUL and the bytes. Its size
// is known before its first byte, as git's own header needs it.
class GitBlobHash {
  public:
    GitBlobHash(std::uint64_t size, bool sha256);
    ~GitBlobHash();
    GitBlobHash(GitBlobHash &&) noexcept;
    GitBlobHash &operator=(GitBlobHash &&) noexcept;

    void add(std::string_view bytes);
    std::uint64_t added() const { return added_; }
    // The id once the size given has passed; absent when another count of
    // bytes did. The hash is then spent.
    std::optional<std::string> id();

    // A file of the book folder hashed for a version, in one pass over it in
    // chunks (a picture is never held whole).
    struct File {
        enum class Fault { none, missing, notRegularFile, unreadable, tooLarge, changed };
        Fault fault = Fault::none;
        std::string id;  // the blob's, when there is no fault
        FileStamp stamp; // the file as it was read: its size is the blob's
        int error = 0;   // the system's error, for `unreadable`

        bool operator==(const File &) const = default;
    };
    // Hashes the regular file at `path` (a link not followed), no larger
    // than `largest`. A file that changed while it was read (FileChunks), or
    // whose stamp when opened is not `found` (what a walk saw of it), is
    // `changed`: no id of a state it never had is ever given.
    static File ofFile(const std::filesystem::path &path, std::uint64_t largest, bool sha256,
                       const std::optional<FileStamp> &found = std::nullopt);

  private:
    struct Digest;
    std::unique_ptr<Digest> digest_;
    std::uint64_t size_ = 0;
    std::uint64_t added_ = 0;
};

} // namespace plumet
