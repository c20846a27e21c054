#pragma once

#include "Base/Image.hpp"

#include <memory>

// cairo's surface type, declared here so that users of this header need not
// include cairo's headers.
struct _cairo_surface;

namespace plumet {

struct CairoSurfaceDeleter {
    void operator()(_cairo_surface *surface) const;
};
using CairoSurfacePtr = std::unique_ptr<_cairo_surface, CairoSurfaceDeleter>;

// A cairo image surface drawn from the picture's own pixels, without copying:
// the surface keeps the picture alive for as long as cairo holds it. The
// surface is for reading (a source to paint from); drawing into it would change
// a picture that others share.
CairoSurfacePtr makeCairoSurface(std::shared_ptr<const RGBAImage> image);

// A copy of a cairo ARGB32 image surface's pixels; absent for any other kind
// of surface.
std::shared_ptr<RGBAImage> imageFromCairoSurface(_cairo_surface *surface);

} // namespace plumet
