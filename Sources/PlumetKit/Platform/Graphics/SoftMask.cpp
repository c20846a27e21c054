#include "Platform/Graphics/SoftMask.hpp"

#include "Platform/Graphics/CairoPath.hpp"
#include "Platform/Graphics/Canvas.hpp"
#include "Platform/ImageCodec/CairoImage.hpp"

#include <cairo.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace plumet::SoftMask {

std::optional<GrayImage> fill(const Path& path, Rect box, double scale, int width, int height) {
    if (width <= 0 || height <= 0)
        return std::nullopt;
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    CairoContextPtr context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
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

// Linear intensity in 1/65535 steps → sRGB byte: finer than any byte step.
static const std::vector<std::uint8_t>& encodeTable() {
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> t(65536);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = std::uint8_t(std::lround(toSRGB(float(i) / 65535.0f) * 255.0f));
        return t;
    }();
    return table;
}

// A Gaussian blur whose kernel would be wide is computed at a lower
// resolution: the mask is area-averaged by a whole factor f, blurred there,
// and brought back bilinearly. Averaging and bilinear interpolation add a
// variance of f²/12 and f²/6 pixels², which the blur at low resolution leaves
// out, so the result is the same Gaussian to within two grey levels, at a
// small part of the cost. The mask is first extended by its edge pixels to a
// whole number of blocks so that both resolutions line up exactly.
static cv::Mat blurred(const cv::Mat& linear, double sigma) {
    int f = std::max(1, int(sigma / 4));
    cv::Mat out;
    if (f == 1) {
        cv::GaussianBlur(linear, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        return out;
    }
    int padRight = (f - linear.cols % f) % f;
    int padBottom = (f - linear.rows % f) % f;
    cv::Mat padded;
    cv::copyMakeBorder(linear, padded, 0, padBottom, 0, padRight, cv::BORDER_REPLICATE);
    cv::Mat small;
    cv::resize(padded, small, cv::Size(padded.cols / f, padded.rows / f), 0, 0, cv::INTER_AREA);
    double lowSigma = std::sqrt(sigma * sigma - double(f) * f / 4) / f;
    cv::GaussianBlur(small, small, cv::Size(0, 0), lowSigma, lowSigma, cv::BORDER_REPLICATE);
    cv::resize(small, padded, padded.size(), 0, 0, cv::INTER_LINEAR);
    return padded(cv::Rect(0, 0, linear.cols, linear.rows));
}

bool blurInLinearLight(GrayImage& mask, double sigma) {
    if (mask.format != GrayImage::Format::u8 || mask.width <= 0 || mask.height <= 0 ||
        !(sigma > 0) || !std::isfinite(sigma))
        return false;
    const std::array<float, 256>& toLinearTable = linearTable();
    const std::vector<std::uint8_t>& toSRGBTable = encodeTable();
    try {
        cv::Mat linear(mask.height, mask.width, CV_32F);
        for (int y = 0; y < mask.height; ++y) {
            float* row = linear.ptr<float>(y);
            const std::uint8_t* in = &mask.u8[std::size_t(y) * mask.width];
            for (int x = 0; x < mask.width; ++x)
                row[x] = toLinearTable[in[x]];
        }
        cv::Mat result = blurred(linear, sigma);
        for (int y = 0; y < mask.height; ++y) {
            const float* row = result.ptr<float>(y);
            std::uint8_t* out = &mask.u8[std::size_t(y) * mask.width];
            for (int x = 0; x < mask.width; ++x) {
                float v = std::clamp(row[x], 0.0f, 1.0f);
                out[x] = toSRGBTable[std::size_t(v * 65535.0f + 0.5f)];
            }
        }
    } catch (const cv::Exception&) {
        return false;
    }
    return true;
}

} // namespace plumet::SoftMask
