#include "Platform/Graphics/Bitmap.hpp"

#include "Platform/ImageCodec/ImageCodec.hpp"

#include <cairo.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace plumet {

Bitmap::Bitmap(CairoSurfacePtr surface, int width, int height)
    : surface_(surface.release(), CairoSurfaceDeleter()), width_(width), height_(height) {}

namespace {
// Pixels in a mapping of their own, unmapped with this.
struct MappedPixels {
    void *data = MAP_FAILED;
    std::size_t size = 0;

    explicit MappedPixels(std::size_t bytes)
        : data(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)),
          size(bytes) {}
    MappedPixels(const MappedPixels &) = delete;
    MappedPixels &operator=(const MappedPixels &) = delete;
    ~MappedPixels() {
        if (data != MAP_FAILED)
            ::munmap(data, size);
    }
};
const cairo_user_data_key_t mappedPixelsKey{};

// Pixels from this size up are mapped in huge pages where the system has them.
constexpr std::size_t hugePageBytes = std::size_t(2) << 20;
} // namespace

// An RGB24 surface over `size` bytes of pixels, `stride` a row, in a mapping
// of their own marked for huge pages, that goes with the surface. An export's
// page bitmaps are tens of megabytes each, and faulting them in four
// kilobytes at a time was a good part of its time. Fresh pixels are black, as
// in a surface cairo makes.
static CairoSurfacePtr mappedSurface(int width, int height, int stride, std::size_t size) {
    auto pixels = std::make_unique<MappedPixels>(size);
    if (pixels->data == MAP_FAILED)
        return nullptr;
    // A hint only: without huge pages the pixels are mapped all the same.
    ::madvise(pixels->data, pixels->size, MADV_HUGEPAGE);
    CairoSurfacePtr surface(cairo_image_surface_create_for_data(
        static_cast<unsigned char *>(pixels->data), CAIRO_FORMAT_RGB24, width, height, stride));
    auto unmap = [](void *held) {
        std::unique_ptr<MappedPixels>(static_cast<MappedPixels *>(held));
    };
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface.get(), &mappedPixelsKey, pixels.get(), unmap) !=
            CAIRO_STATUS_SUCCESS)
        return nullptr;
    pixels.release(); // the surface's from now on
    return surface;
}

std::optional<Bitmap> Bitmap::create(int width, int height, Use use) {
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4)
        return std::nullopt;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (stride <= 0)
        return std::nullopt;
    std::size_t size = std::size_t(stride) * std::size_t(height);
    CairoSurfacePtr surface =
        use == Use::pageAfterPage && size >= hugePageBytes
            ? mappedSurface(width, height, stride, size)
            : CairoSurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (!surface || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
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
