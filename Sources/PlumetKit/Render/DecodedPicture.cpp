#include "Render/DecodedPicture.hpp"

#include "Render/ImageCache.hpp"

namespace plumet {

std::shared_ptr<const RGBAImage> decodedPicture(const std::filesystem::path &file,
                                                std::optional<int> maxPixels) {
    return ImageCache::image(file, maxPixels);
}

} // namespace plumet
