#pragma once

#include "Base/Image.hpp"

namespace plumet::Vision {

// A heat map of where the eye goes first: spectral-residual saliency of a
// small grey copy, smoothed and scaled to 0 to 1 (32-bit floats, smaller than
// the picture). A flat picture, or a map that is flat or not finite, gives zeros.
GrayImage saliency(const RGBAImage &image);

} // namespace plumet::Vision
