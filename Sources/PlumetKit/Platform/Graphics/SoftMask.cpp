#include "Platform/Graphics/SoftMask.hpp"

#include "Platform/ImageCodec/CairoImage.hpp"

#include <cairo.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <cstring>

namespace plumet::SoftMask {

std::optional<GrayImage> fill(const Path& path, Rect box, double scale, int width, int height) {
    if (width <= 0 || height <= 0)
        return std::nullopt;
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -box.x, -box.y);
    cairo_new_path(cr);
    for (const Path::Element& e : path.elements) {
        switch (e.verb) {
        case Path::Verb::moveTo:
            cairo_move_to(cr, e.points[0].x, e.points[0].y);
            break;
        case Path::Verb::lineTo:
            cairo_line_to(cr, e.points[0].x, e.points[0].y);
            break;
        case Path::Verb::curveTo:
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y,
                           e.points[2].x, e.points[2].y);
            break;
        case Path::Verb::close:
            cairo_close_path(cr);
            break;
        }
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!ok)
        return std::nullopt;
    cairo_surface_flush(surface.get());
    GrayImage mask = GrayImage::bytes(width, height);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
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

static const std::array<float, 256>& linearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[std::size_t(i)] = toLinear(float(i) / 255.0f);
        return t;
    }();
    return table;
}

bool blurInLinearLight(GrayImage& mask, double sigma) {
    if (mask.format != GrayImage::Format::u8 || mask.width <= 0 || mask.height <= 0 ||
        !(sigma > 0) || !std::isfinite(sigma))
        return false;
    const std::array<float, 256>& table = linearTable();
    try {
        cv::Mat linear(mask.height, mask.width, CV_32F);
        for (int y = 0; y < mask.height; ++y) {
            float* row = linear.ptr<float>(y);
            const std::uint8_t* in = &mask.u8[std::size_t(y) * mask.width];
            for (int x = 0; x < mask.width; ++x)
                row[x] = table[in[x]];
        }
        cv::Mat blurred;
        cv::GaussianBlur(linear, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        for (int y = 0; y < mask.height; ++y) {
            const float* row = blurred.ptr<float>(y);
            std::uint8_t* out = &mask.u8[std::size_t(y) * mask.width];
            for (int x = 0; x < mask.width; ++x)
                out[x] = std::uint8_t(std::lround(toSRGB(row[x]) * 255.0f));
        }
    } catch (const cv::Exception&) {
        return false;
    }
    return true;
}

} // namespace plumet::SoftMask
