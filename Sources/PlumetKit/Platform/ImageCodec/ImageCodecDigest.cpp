#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace plumet::ImageCodec {

namespace {
// Contents by path, each with the stamp of the file it was read from.
struct Digests {
    std::mutex lock;
    std::map<std::string, std::pair<FileSystem::FileStamp, FileContent>> byPath;
};

Digests &digests() {
    static Digests shared;
    return shared;
}
} // namespace

std::optional<FileContent> fileContent(const std::filesystem::path &path) {
    // Taken before the stamp: a file written after it gets a newer time.
    const long long readAt = FileSystem::stampClock();
    // A file without a stamp (a link, say) is read every time.
    std::optional<FileSystem::FileStamp> stamp = FileSystem::stamp(path);
    if (stamp) {
        std::lock_guard guard(digests().lock);
        auto found = digests().byPath.find(path.string());
        if (found != digests().byPath.end() && found->second.first == *stamp)
            return found->second.second;
    }
    std::optional<FileContent> content;
    withFile(path, maxFileBytes, [&](std::span<const std::uint8_t> bytes) {
        // Told while the bytes are at hand: the markers are read in a
        // fraction of the time the digest takes.
        content =
            FileContent{Hash::sha256({reinterpret_cast<const char *>(bytes.data()), bytes.size()}),
                        flawFromMarkers(bytes)};
    });
    // The stamp was taken before the read: a file changed meanwhile has a new
    // stamp by the next call, which reads it again. A file written within its
    // file system's time step before the stamp is not remembered at all: a
    // second write of the same size within that step may keep its stamp.
    if (content && stamp && FileSystem::settledBefore(*stamp, readAt)) {
        std::lock_guard guard(digests().lock);
        digests().byPath.insert_or_assign(path.string(), std::make_pair(*stamp, *content));
    }
    return content;
}

std::optional<std::array<std::uint8_t, 32>> fileDigest(const std::filesystem::path &path) {
    std::optional<FileContent> content = fileContent(path);
    if (!content)
        return std::nullopt;
    return content->digest;
}

} // namespace plumet::ImageCodec
