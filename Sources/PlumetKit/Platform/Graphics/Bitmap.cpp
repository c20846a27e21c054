#include "Platform/Graphics/Bitmap.hpp"

#include <cairo.h>
#include <turbojpeg.h>

#include <bit>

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

} // namespace plumet

namespace plumet {

struct TurboJPEGDeleter {
    void operator()(void *handle) const { tjDestroy(handle); }
};
struct TurboJPEGBufferDeleter {
    void operator()(unsigned char *buffer) const { tjFree(buffer); }
};

std::optional<std::vector<std::uint8_t>> Bitmap::jpeg(int quality) const {
    cairo_surface_flush(surface_.get());
    std::unique_ptr<void, TurboJPEGDeleter> handle(tjInitCompress());
    if (!handle)
        return std::nullopt;
    // An RGB24 pixel is a native-endian word 0x??RRGGBB.
    constexpr int format = std::endian::native == std::endian::little ? TJPF_BGRX : TJPF_XRGB;
    unsigned char *out = nullptr;
    unsigned long size = 0;
    int failed = tjCompress2(handle.get(), cairo_image_surface_get_data(surface_.get()), width_,
                             cairo_image_surface_get_stride(surface_.get()), height_, format, &out,
                             &size, TJSAMP_444, std::clamp(quality, 1, 100), 0);
    std::unique_ptr<unsigned char, TurboJPEGBufferDeleter> owned(out);
    if (failed != 0 || !out)
        return std::nullopt;
    return std::vector<std::uint8_t>(out, out + size);
}

} // namespace plumet
