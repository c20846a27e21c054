/*
 * Forwards the foreground-mask request to the vision module's table; loading that module can throw
 * VisionLibraryError.
 */
#include "Platform/Vision/Foreground.hpp"

#include "Platform/Vision/VisionLibrary.hpp"

namespace plumet::Vision {

std::optional<GrayImage> foregroundMask(const RGBAImage &image, const GrayImage &saliency) {
    return VisionLibrary::functions().foregroundMask(image, saliency);
}

} // namespace plumet::Vision
