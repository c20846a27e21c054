#pragma once

#include "Base/Geometry.hpp"
#include "Base/Image.hpp"
#include "Base/Path.hpp"

#include <optional>

namespace plumet::SoftMask {

// A one-byte mask of `width` × `height` pixels, black, with `path` filled in
// white (non-zero winding). `box` is the area of the path's coordinates the
// mask covers, mapped onto it with y downwards at `scale` pixels per unit.
// Absent when the bitmap cannot be made.
std::optional<GrayImage> fill(const Path &path, Rect box, double scale, int width, int height);

// Gaussian blur of standard deviation `sigma` pixels, computed in linear
// light: the grey values are read as sRGB, blurred as linear intensities
// with the edge pixels extended beyond the mask, and written back as sRGB.
// False (and the mask untouched) when the blur cannot be done.
bool blurInLinearLight(GrayImage &mask, double sigma);

} // namespace plumet::SoftMask
