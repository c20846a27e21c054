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

// The mask averaged over blocks of `f` × `f` pixels in linear light, the
// mask extended by its last column and row to whole blocks. The sums are
// grouped as the area averaging that made the masks before grouped them (four
// values at a time, left to right), so that masks and exports keep their
// bytes; a block of four sums its two rows' pairs.
static std::vector<float> blockAverages(const GrayImage &mask, int f, int smallWidth,
                                        int smallHeight) {
    const std::array<float, 256> &toLinearTable = linearTable();
    const int area = f * f;
    const int grouped = area - area % 4;
    const float scale = 1.0f / float(area);
    std::vector<float> small;
    small.reserve(std::size_t(smallWidth) * std::size_t(smallHeight));
    std::vector<const std::uint8_t *> rows(std::size_t(f), nullptr);
    std::vector<int> columns(std::size_t(f), 0);
    for (int by = 0; by < smallHeight; ++by) {
        for (int sy = 0; sy < f; ++sy)
            rows[std::size_t(sy)] =
                mask.u8.data() + std::size_t(std::min(by * f + sy, mask.height - 1)) * mask.width;
        for (int bx = 0; bx < smallWidth; ++bx) {
            for (int sx = 0; sx < f; ++sx)
                columns[std::size_t(sx)] = std::min(bx * f + sx, mask.width - 1);
            auto at = [&](int sy, int sx) {
                return toLinearTable[rows[std::size_t(sy)][columns[std::size_t(sx)]]];
            };
            float sum = 0;
            if (f == 2) {
                sum = (at(0, 0) + at(0, 1)) + (at(1, 0) + at(1, 1));
            } else {
                float group = 0;
                for (int k = 0; k < area; ++k) {
                    float v = at(k / f, k % f);
                    if (k >= grouped) {
                        sum += v;
                        continue;
                    }
                    group = k % 4 == 0 ? v : group + v;
                    if (k % 4 == 3)
                        sum += group;
                }
            }
            small.push_back(sum * scale);
        }
    }
    return small;
}

namespace {
// Where each pixel of a side `f` times the blocks' side takes its value in
// bilinear interpolation: the block before its centre and that block's share.
struct Taps {
    std::vector<int> first;
    std::vector<float> share;
};
} // namespace

// Taps along a side of `pixels` of the `blocks` (times `f` pixels at most) as
// the interpolation before placed them. Across the mask's width a pixel
// outside the blocks' centres takes the outermost block alone; down its
// height it keeps its share between two copies of the outermost row.
static Taps taps(int pixels, int blocks, int f, bool clampShares) {
    const double scale = 1.0 / f;
    Taps t;
    t.first.reserve(std::size_t(pixels));
    t.share.reserve(std::size_t(pixels));
    for (int d = 0; d < pixels; ++d) {
        float position = float((d + 0.5) * scale - 0.5);
        int first = int(std::floor(position));
        float share = position - float(first);
        if (clampShares && first < 0) {
            first = 0;
            share = 0;
        }
        if (clampShares && first >= blocks - 1) {
            first = blocks - 1;
            share = 0;
        }
        t.first.push_back(first);
        t.share.push_back(share);
    }
    return t;
}

// The blurred blocks brought back to the mask's pixels bilinearly and written
// as sRGB bytes, a row at a time.
static void writeUpscaled(const std::vector<float> &small, int smallWidth, int smallHeight, int f,
                          GrayImage &mask) {
    const std::vector<std::uint8_t> &toSRGBTable = encodeTable();
    Taps across = taps(mask.width, smallWidth, f, true);
    Taps down = taps(mask.height, smallHeight, f, false);
    // A row of blocks stretched across the mask's width.
    auto stretch = [&](int blockRow, std::vector<float> &out) {
        const float *in = small.data() + std::size_t(blockRow) * std::size_t(smallWidth);
        for (int x = 0; x < mask.width; ++x) {
            int first = across.first[std::size_t(x)];
            if (first + 1 >= smallWidth) {
                out[std::size_t(x)] = in[first];
                continue;
            }
            float share = across.share[std::size_t(x)];
            out[std::size_t(x)] = in[first] * (1.0f - share) + in[first + 1] * share;
        }
    };
    std::vector<float> upper(std::size_t(mask.width)), lower(std::size_t(mask.width));
    int upperRow = -1, lowerRow = -1;
    for (int y = 0; y < mask.height; ++y) {
        int top = std::clamp(down.first[std::size_t(y)], 0, smallHeight - 1);
        int bottom = std::clamp(down.first[std::size_t(y)] + 1, 0, smallHeight - 1);
        if (top != upperRow) {
            if (top == lowerRow) {
                std::swap(upper, lower);
                std::swap(upperRow, lowerRow);
            } else {
                stretch(top, upper);
                upperRow = top;
            }
        }
        if (bottom != lowerRow) {
            stretch(bottom, lower);
            lowerRow = bottom;
        }
        float share = down.share[std::size_t(y)];
        float upperWeight = 1.0f - share;
        std::uint8_t *out = mask.u8.data() + std::size_t(y) * std::size_t(mask.width);
        for (int x = 0; x < mask.width; ++x) {
            float v = upper[std::size_t(x)] * upperWeight + lower[std::size_t(x)] * share;
            v = std::clamp(v, 0.0f, 1.0f);
            out[x] = toSRGBTable[std::size_t(v * 65535.0f + 0.5f)];
        }
    }
}

bool blurInLinearLight(GrayImage &mask, double sigma) {
    if (mask.format != GrayImage::Format::u8 || mask.width <= 0 || mask.height <= 0 ||
        !(sigma > 0) || !std::isfinite(sigma))
        return false;
    const Vision::VisionTable &vision = Vision::VisionLibrary::functions();
    // A Gaussian whose kernel would be wide is computed at a lower resolution:
    // the mask is averaged over blocks of a whole factor f, blurred there,
    // and brought back bilinearly. Averaging and bilinear interpolation add a
    // variance of f²/12 and f²/6 pixels², which the blur at low resolution
    // leaves out, so the result is the same Gaussian to within two grey
    // levels, at a small part of the cost; only the blocks are ever held as
    // reals, never the whole mask, which a page's cloud makes tens of
    // megabytes a plane, on every export worker at once.
    int f = std::max(1, int(sigma / 4));
    if (f == 1) {
        const std::array<float, 256> &toLinearTable = linearTable();
        const std::vector<std::uint8_t> &toSRGBTable = encodeTable();
        const std::size_t n = std::size_t(mask.width) * std::size_t(mask.height);
        std::vector<float> linear(n);
        for (std::size_t i = 0; i < n; ++i)
            linear[i] = toLinearTable[mask.u8[i]];
        if (!vision.blur(linear.data(), mask.width, mask.height, sigma, linear.data()))
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            float v = std::clamp(linear[i], 0.0f, 1.0f);
            mask.u8[i] = toSRGBTable[std::size_t(v * 65535.0f + 0.5f)];
        }
        return true;
    }
    int smallWidth = (mask.width + f - 1) / f;
    int smallHeight = (mask.height + f - 1) / f;
    std::vector<float> small = blockAverages(mask, f, smallWidth, smallHeight);
    double lowSigma = std::sqrt(sigma * sigma - double(f) * f / 4) / f;
    if (!vision.blur(small.data(), smallWidth, smallHeight, lowSigma, small.data()))
        return false;
    writeUpscaled(small, smallWidth, smallHeight, f, mask);
    return true;
}

} // namespace plumet::SoftMask
