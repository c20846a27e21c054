#include "Platform/Graphics/Bitmap.hpp"

#include "Platform/ImageCodec/ImageCodec.hpp"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace plumet {

Bitmap::Bitmap(CairoSurfacePtr surface, int width, int height)
    : surface_(surface.release(), CairoSurfaceDeleter()), width_(width), height_(height) {}

std::optional<Bitmap> Bitmap::create(int width, int height) {
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4)
        return std::nullopt;
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return Bitmap(std::move(surface), width, height);
}

Canvas Bitmap::canvas() {
    CairoContextPtr context(cairo_create(surface_.get()));
    return Canvas(std::move(context));
}

std::shared_ptr<RGBAImage> Bitmap::image() const {
    cairo_surface_flush(surface_.get());
    auto image = std::make_shared<RGBAImage>();
    image->width = width_;
    image->height = height_;
    image->pixels.resize(std::size_t(width_) * height_);
    int stride = cairo_image_surface_get_stride(surface_.get());
    const unsigned char *data = cairo_image_surface_get_data(surface_.get());
    for (int y = 0; y < height_; ++y) {
        std::uint32_t *row = &image->pixels[std::size_t(y) * width_];
        std::memcpy(row, data + std::size_t(y) * stride, std::size_t(width_) * 4);
        // The fourth byte of an RGB24 pixel is undefined; the picture is opaque.
        for (int x = 0; x < width_; ++x)
            row[x] |= 0xFF000000u;
    }
    return image;
}

std::optional<std::vector<std::uint8_t>> Bitmap::jpeg(int quality) const {
    cairo_surface_flush(surface_.get());
    // The fourth byte of an RGB24 pixel is undefined; JPEG ignores it.
    ImageCodec::PixelRows pixels{cairo_image_surface_get_data(surface_.get()), width_, height_,
                                 cairo_image_surface_get_stride(surface_.get())};
    try {
        return ImageCodec::encodeJPEG(pixels, quality);
    } catch (const ImageCodecError &) {
        return std::nullopt;
    }
}

} // namespace plumet
