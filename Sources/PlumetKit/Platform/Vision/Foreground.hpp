#pragma once

#include "Base/Image.hpp"

#include <optional>

namespace plumet::Vision {

// Where the picture's foreground objects are: a byte mask (255 = foreground)
// from GrabCut on a reduced copy, seeded by the saliency map (very salient
// parts as foreground, a thin border as background). Absent when there is no
// seed, when nothing comes out as foreground, or when the "foreground" covers
// most of the picture (then it is no object standing out).
std::optional<GrayImage> foregroundMask(const RGBAImage &image, const GrayImage &saliency);

} // namespace plumet::Vision
