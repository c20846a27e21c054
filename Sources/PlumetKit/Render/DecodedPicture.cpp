#include "Render/DecodedPicture.hpp"

#include "Platform/ImageCodec/ImageCodec.hpp"

namespace plumet {

std::shared_ptr<const RGBAImage> decodedPicture(const std::filesystem::path& file,
                                                std::optional<int> maxPixels) {
    std::optional<RGBAImage> image = ImageCodec::decodeFile(file, maxPixels);
    if (!image)
        return nullptr;
    return std::make_shared<const RGBAImage>(std::move(*image));
}

} // namespace plumet
