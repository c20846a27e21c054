/*
 * Hands saliency to the vision module's table; a missing module throws.
 */
#include "Platform/Vision/Saliency.hpp"

#include "Platform/Vision/VisionLibrary.hpp"

namespace plumet::Vision {

GrayImage saliency(const RGBAImage &image) { return VisionLibrary::functions().saliency(image); }

} // namespace plumet::Vision
