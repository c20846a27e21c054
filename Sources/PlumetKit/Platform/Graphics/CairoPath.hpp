#pragma once

#include "Base/Path.hpp"

#include <cairo.h>

namespace plumet {

// Replaces the current path of `cr` with `path`, in the context's user space.
void appendPath(cairo_t *cr, const Path &path);

} // namespace plumet
