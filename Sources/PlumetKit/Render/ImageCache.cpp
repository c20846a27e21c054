/*
 * Decodes pictures on demand and keeps them in one process-wide FIFO cache behind a mutex: `image`
 * builds the key, looks it up under the lock, decodes outside it, then locks again to store the
 * result.
 */
#include "Render/ImageCache.hpp"

#include "Base/Numbers.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Render/FifoCache.hpp"

#include <mutex>

namespace plumet::ImageCache {

namespace {
struct Shared {
    std::mutex lock;
    FifoCache<RGBAImage> pictures{maxEntries, maxBytes};
};

Shared &shared() {
    static Shared cache;
    return cache;
}
} // namespace

// The modification time makes a changed file miss; its stale entry ages out in order.
std::string key(const std::filesystem::path &file, std::optional<int> maxPixels) {
    return file.string() + "|" + std::to_string(maxPixels.value_or(0)) + "|" +
           Numbers::decimal(FileSystem::modificationTime(file));
}

std::shared_ptr<const RGBAImage> image(const std::filesystem::path &file,
                                       std::optional<int> maxPixels) {
    std::string entry = key(file, maxPixels);
    {
        std::lock_guard guard(shared().lock);
        if (auto found = shared().pictures.find(entry))
            return found;
    }
    // Two threads may decode one file at once; the later store replaces the value and keeps the
    // key's place.
    auto decoded = ImageCodec::decodeFile(file, maxPixels);
    // Failures are never stored, so the next call tries again.
    if (!decoded)
        return nullptr;
    auto picture = std::make_shared<const RGBAImage>(std::move(*decoded));
    std::lock_guard guard(shared().lock);
    // A single picture over `maxBytes` is still kept, evicting all older entries.
    shared().pictures.store(entry, picture, picture->byteSize());
    return picture;
}

std::optional<Size> pixelSize(const std::filesystem::path &file) {
    auto info = ImageCodec::probeFile(file);
    if (!info)
        return std::nullopt;
    return Size{double(info->orientedWidth()), double(info->orientedHeight())};
}

} // namespace plumet::ImageCache
