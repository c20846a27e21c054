/*
 * Lends a shared RGBAImage to cairo as an ARGB32 surface without copying its pixels. The surface
 * holds a reference to the picture in its user data, so the picture lives as long as the surface
 * does. In the other direction, an ARGB32 surface's pixels are copied into a new picture row by
 * row.
 */
#include "Platform/ImageCodec/CairoImage.hpp"

#include <cairo.h>

#include <cstring>

namespace plumet {

void CairoSurfaceDeleter::operator()(_cairo_surface *surface) const {
    cairo_surface_destroy(surface);
}

// Only this variable's address matters: it identifies the keep-alive entry among the surface's
// user data.
static const cairo_user_data_key_t keepAliveKey{};

CairoSurfacePtr makeCairoSurface(std::shared_ptr<const RGBAImage> image) {
    if (!image || image->width <= 0 || image->height <= 0)
        return nullptr;
    // cairo's ARGB32 stride is always four bytes per pixel, the same as ours.
    auto *data =
        reinterpret_cast<unsigned char *>(const_cast<std::uint32_t *>(image->pixels.data()));
    CairoSurfacePtr surface(cairo_image_surface_create_for_data(
        data, CAIRO_FORMAT_ARGB32, image->width, image->height, image->width * 4));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    // A heap copy of the shared_ptr is attached to the surface, and cairo calls release when the
    // surface is destroyed. If attaching fails, the copy is deleted here and the unique_ptr
    // destroys the surface.
    auto *holder = new std::shared_ptr<const RGBAImage>(std::move(image));
    auto release = [](void *p) { delete static_cast<std::shared_ptr<const RGBAImage> *>(p); };
    if (cairo_surface_set_user_data(surface.get(), &keepAliveKey, holder, release) !=
        CAIRO_STATUS_SUCCESS) {
        delete holder;
        return nullptr;
    }
    return surface;
}

std::shared_ptr<RGBAImage> imageFromCairoSurface(_cairo_surface *surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    // Flushing writes any pending drawing into memory before the pixels are read.
    cairo_surface_flush(surface);
    auto image = std::make_shared<RGBAImage>();
    image->width = cairo_image_surface_get_width(surface);
    image->height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    image->pixels.resize(std::size_t(image->width) * image->height);
    // Rows are copied one at a time because cairo's stride may hold padding beyond width * 4
    // bytes.
    for (int y = 0; y < image->height; ++y)
        std::memcpy(&image->pixels[std::size_t(y) * image->width], data + std::size_t(y) * stride,
                    std::size_t(image->width) * 4);
    return image;
}

} // namespace plumet
