#include "Render/DecodedPicture.hpp"

#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Render/ImageCache.hpp"

#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace plumet {

namespace {
// Pictures by content, whichever files hold them: a picture copied into a
// book as several files is decoded and held once while any page has it. The
// content of a file is known by its digest, read again only when the file's
// stamp changes.
struct Shared {
    std::mutex lock;
    std::map<std::string, std::pair<FileSystem::FileStamp, std::string>> contentOf; // by path
    std::map<std::string, std::weak_ptr<const RGBAImage>> pictures; // by content and size
};

Shared &shared() {
    static Shared pictures;
    return pictures;
}
} // namespace

// The digest of the file's bytes; absent for anything but a readable regular file.
static std::optional<std::string> contentKey(const std::filesystem::path &file) {
    std::optional<FileSystem::FileStamp> stamp = FileSystem::stamp(file);
    if (!stamp)
        return std::nullopt;
    {
        std::lock_guard guard(shared().lock);
        auto found = shared().contentOf.find(file.string());
        if (found != shared().contentOf.end() && found->second.first == *stamp)
            return found->second.second;
    }
    std::string digest;
    try {
        digest = Hash::sha256HexOfFile(file);
    } catch (const std::system_error &) {
        return std::nullopt;
    }
    std::lock_guard guard(shared().lock);
    shared().contentOf.insert_or_assign(file.string(), std::make_pair(*stamp, digest));
    return digest;
}

std::shared_ptr<const RGBAImage> decodedPicture(const std::filesystem::path &file,
                                                std::optional<int> maxPixels) {
    std::optional<std::string> content = contentKey(file);
    if (!content)
        return ImageCache::image(file, maxPixels);
    std::string key = *content + "|" + std::to_string(maxPixels.value_or(0));
    {
        std::lock_guard guard(shared().lock);
        auto found = shared().pictures.find(key);
        if (found != shared().pictures.end())
            if (std::shared_ptr<const RGBAImage> held = found->second.lock())
                return held;
    }
    std::shared_ptr<const RGBAImage> picture = ImageCache::image(file, maxPixels);
    if (!picture)
        return nullptr;
    std::lock_guard guard(shared().lock);
    std::erase_if(shared().pictures, [](const auto &entry) { return entry.second.expired(); });
    shared().pictures.insert_or_assign(key, picture);
    return picture;
}

} // namespace plumet
