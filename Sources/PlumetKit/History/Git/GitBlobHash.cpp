/*
 * Computes git blob ids as bytes arrive: the constructor feeds the header with the declared size,
 * add feeds and counts bytes, and id finishes the hash but returns it only when the count matches.
 * ofFile reads a file through FileChunks, checks its stamp against what a walk saw, hashes it in
 * one pass, and maps each FileChunks fault onto File's own.
 */
#include "History/Git/GitBlobHash.hpp"

#include "Platform/FileChunks.hpp"
#include "Platform/Hash.hpp"

#include <string>

namespace plumet {

struct GitBlobHash::Digest {
    Hash::Hasher hasher;
};

GitBlobHash::GitBlobHash(std::uint64_t size, bool sha256)
    : digest_(std::make_unique<Digest>(
          Digest{Hash::Hasher(sha256 ? Hash::Algorithm::sha256 : Hash::Algorithm::sha1)})),
      size_(size) {
    // For a 5-byte blob the hasher first takes "blob 5" and a NUL, seven bytes in all.
    std::string header = "blob " + std::to_string(size);
    header += '\0';
    digest_->hasher.add(header);
}

GitBlobHash::~GitBlobHash() = default;
GitBlobHash::GitBlobHash(GitBlobHash &&) noexcept = default;
GitBlobHash &GitBlobHash::operator=(GitBlobHash &&) noexcept = default;

void GitBlobHash::add(std::string_view bytes) {
    added_ += bytes.size();
    digest_->hasher.add(bytes);
}

std::optional<std::string> GitBlobHash::id() {
    // The hash is finished before the count is checked, so a mismatch spends it as well.
    std::string id = digest_->hasher.finishHex();
    if (added_ != size_)
        return std::nullopt;
    return id;
}

GitBlobHash::File GitBlobHash::ofFile(const std::filesystem::path &path, std::uint64_t largest,
                                      bool sha256, const std::optional<FileStamp> &found) {
    using Fault = File::Fault;
    FileChunks chunks(path, largest);
    File file;
    file.stamp = chunks.stamp();
    // A file whose stamp on opening differs from the one found is reported changed before any byte
    // is hashed.
    if (chunks.fault() == FileChunks::Fault::none && found && chunks.stamp() != *found) {
        file.fault = Fault::changed;
        return file;
    }
    if (chunks.fault() == FileChunks::Fault::none) {
        GitBlobHash hash(static_cast<std::uint64_t>(chunks.stamp().size), sha256);
        for (std::string_view bytes = chunks.next(); !bytes.empty(); bytes = chunks.next())
            hash.add(bytes);
        // Only a read that reached the end unchanged gives an id. A read that was not whole falls
        // through to the switch, where a fault of none still means changed.
        if (chunks.whole()) {
            file.id = hash.id().value_or(std::string());
            return file;
        }
    }
    switch (chunks.fault()) {
    case FileChunks::Fault::none:
    case FileChunks::Fault::changed:
        file.fault = Fault::changed;
        break;
    case FileChunks::Fault::missing:
        file.fault = Fault::missing;
        break;
    case FileChunks::Fault::notRegularFile:
        file.fault = Fault::notRegularFile;
        break;
    case FileChunks::Fault::unreadable:
        file.fault = Fault::unreadable;
        file.error = chunks.error();
        break;
    case FileChunks::Fault::tooLarge:
        file.fault = Fault::tooLarge;
        break;
    }
    return file;
}

} // namespace plumet
