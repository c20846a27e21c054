#include "Render/DecodedPicture.hpp"

#include "Platform/Hash.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Render/ImageCache.hpp"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace plumet {

namespace {
// Pictures by content, whichever files hold them: a picture copied into a
// book as several files is decoded and held once while any page has it.
struct Shared {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<const RGBAImage>> pictures; // by content and size
};

Shared &shared() {
    static Shared pictures;
    return pictures;
}
} // namespace

// The picture decoded anew, or from the screen's cache. A picture at full
// resolution is drawn for print only, page after page of an export: it lives
// while the pages being drawn share it, and stays out of that cache, where a
// book of photographs would keep every one of them at once.
static std::shared_ptr<const RGBAImage> decoded(const std::filesystem::path &file,
                                                std::optional<int> maxPixels) {
    if (maxPixels)
        return ImageCache::image(file, maxPixels);
    std::optional<RGBAImage> picture = ImageCodec::decodeFile(file);
    if (!picture)
        return nullptr;
    return std::make_shared<const RGBAImage>(std::move(*picture));
}

std::shared_ptr<const RGBAImage> decodedPicture(const std::filesystem::path &file,
                                                std::optional<int> maxPixels) {
    std::optional<Hash::Digest> content = ImageCodec::fileDigest(file);
    if (!content)
        return decoded(file, maxPixels);
    std::string key = Hash::hex(*content) + "|" + std::to_string(maxPixels.value_or(0));
    {
        std::lock_guard guard(shared().lock);
        auto found = shared().pictures.find(key);
        if (found != shared().pictures.end())
            if (std::shared_ptr<const RGBAImage> held = found->second.lock())
                return held;
    }
    std::shared_ptr<const RGBAImage> picture = decoded(file, maxPixels);
    if (!picture)
        return nullptr;
    std::lock_guard guard(shared().lock);
    std::erase_if(shared().pictures, [](const auto &entry) { return entry.second.expired(); });
    shared().pictures.insert_or_assign(key, picture);
    return picture;
}

} // namespace plumet
