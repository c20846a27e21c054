#include "Platform/Graphics/SoftMask.hpp"

#include "Platform/Graphics/CairoPath.hpp"
#include "Platform/Graphics/Canvas.hpp"
#include "Platform/ImageCodec/CairoImage.hpp"
#include "Platform/Vision/VisionLibrary.hpp"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace plumet::SoftMask {

std::optional<GrayImage> fill(const Path &path, Rect box, double scale, int width, int height) {
    if (width <= 0 || height <= 0)
        return std::nullopt;
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    CairoContextPtr context(cairo_create(surface.get()));
    cairo_t *cr = context.get();
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -box.x, -box.y);
    appendPath(cr, path);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    if (!ok)
        return std::nullopt;
    cairo_surface_flush(surface.get());
    GrayImage mask = GrayImage::bytes(width, height);
    const unsigned char *data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y)
        std::memcpy(&mask.u8[std::size_t(y) * width], data + std::size_t(y) * stride,
                    std::size_t(width));
    return mask;
}

static float toLinear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

static float toSRGB(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
}

static const std::array<float, 256> &linearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[std::size_t(i)] = toLinear(float(i) / 255.0f);
        return t;
    }();
    return table;
}

// Linear intensity in 1/65535 steps → sRGB byte: finer than any byte step.
static const std::vector<std::uint8_t> &encodeTable() {
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> t(65536);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = std::uint8_t(std::lround(toSRGB(float(i) / 65535.0f) * 255.0f));
        return t;
    }();
    return table;
}

bool blurInLinearLight(GrayImage &mask, double sigma) {
    if (mask.format != GrayImage::Format::u8 || mask.width <= 0 || mask.height <= 0 ||
        !(sigma > 0) || !std::isfinite(sigma))
        return false;
    const std::array<float, 256> &toLinearTable = linearTable();
    const std::vector<std::uint8_t> &toSRGBTable = encodeTable();
    const std::size_t n = std::size_t(mask.width) * std::size_t(mask.height);
    std::vector<float> linear(n);
    for (std::size_t i = 0; i < n; ++i)
        linear[i] = toLinearTable[mask.u8[i]];
    // Blurred over itself: a mask as large as a page's cloud takes tens of
    // megabytes a plane, on every export worker at once.
    if (!Vision::VisionLibrary::functions().blur(linear.data(), mask.width, mask.height, sigma,
                                                 linear.data()))
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        float v = std::clamp(linear[i], 0.0f, 1.0f);
        mask.u8[i] = toSRGBTable[std::size_t(v * 65535.0f + 0.5f)];
    }
    return true;
}

} // namespace plumet::SoftMask
