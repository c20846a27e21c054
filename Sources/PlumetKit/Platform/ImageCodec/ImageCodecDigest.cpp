#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace plumet::ImageCodec {

namespace {
// Digests by path, each with the stamp of the file it was taken from.
struct Digests {
    std::mutex lock;
    std::map<std::string, std::pair<FileSystem::FileStamp, Hash::Digest>> byPath;
};

Digests &digests() {
    static Digests shared;
    return shared;
}
} // namespace

static bool settled(const FileSystem::FileStamp &stamp) {
    using namespace std::chrono;
    long long now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    long long lastChange = std::max(stamp.modified, stamp.changed);
    return now - lastChange > duration_cast<nanoseconds>(seconds(1)).count();
}

std::optional<std::array<std::uint8_t, 32>> fileDigest(const std::filesystem::path &path) {
    // A file without a stamp (a link, say) is read every time.
    std::optional<FileSystem::FileStamp> stamp = FileSystem::stamp(path);
    if (stamp) {
        std::lock_guard guard(digests().lock);
        auto found = digests().byPath.find(path.string());
        if (found != digests().byPath.end() && found->second.first == *stamp)
            return found->second.second;
    }
    std::optional<Hash::Digest> digest;
    withFile(path, maxFileBytes, [&](std::span<const std::uint8_t> bytes) {
        digest = Hash::sha256({reinterpret_cast<const char *>(bytes.data()), bytes.size()});
    });
    // Taken before the read: a file changed meanwhile has a new stamp by the
    // next call, which reads it again. A file changed in the last second is
    // not remembered at all: file times advance in steps of milliseconds, so
    // a second write of the same size may not change its stamp.
    if (digest && stamp && settled(*stamp)) {
        std::lock_guard guard(digests().lock);
        digests().byPath.insert_or_assign(path.string(), std::make_pair(*stamp, *digest));
    }
    return digest;
}

} // namespace plumet::ImageCodec
