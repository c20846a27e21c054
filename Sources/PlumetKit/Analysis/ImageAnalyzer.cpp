/*
 * Turns a picture file's bytes into an ImageAnalysis grid. computeWithoutText probes the upright
 * size, decodes a thumbnail and reduces it to one pixel per cell, then derives colour, luminance,
 * busyness, the light mask and a subject map. withText then marks the recognised text boxes as
 * subject and attaches the words. compute runs both steps at once, while computeUntilLatin and
 * computeRest split the same work around the Cyrillic recognition pass, carrying the thumbnail and
 * the partial results in a Halfway.
 */
#include "Analysis/ImageAnalyzer.hpp"
#include "Analysis/ImageAnalyzerStages.hpp"

#include "Analysis/ColorMath.hpp"
#include "Analysis/GridFilters.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/Vision/TextRecognizer.hpp"

#include <algorithm>
#include <cmath>

namespace plumet::ImageAnalyzer {

// The thumbnail that every step after the decode sees.
static constexpr int thumbnailSide = 1024;

// Thresholds of a cell fit to carry text.
static constexpr float lightLuminance = 0.55f;
static constexpr float lightSaturation = 0.3f;
static constexpr float lightBusyness = 0.06f;
static constexpr int busyRadius = 2;

// The longer side gets 256 cells, and the shorter side keeps the aspect but never drops below 8.
// For example, 3000 × 2000 has aspect 1.5 and gives 256 × 170, while a 10000 × 100 strip would
// give 2 rows and is raised to 8.
std::pair<int, int> gridSize(int pixelWidth, int pixelHeight) {
    double aspect = double(pixelWidth) / double(pixelHeight);
    if (aspect >= 1)
        return {ImageAnalysis::side, std::max(8, int(ImageAnalysis::side / aspect))};
    return {std::max(8, int(ImageAnalysis::side * aspect)), ImageAnalysis::side};
}

static float saturation(float r, float g, float b) {
    float high = std::max({r, g, b});
    float low = std::min({r, g, b});
    // HSV saturation, (max − min) / max. Pure black counts as 0 instead of dividing by zero.
    return high == 0 ? 0.0f : (high - low) / high;
}

// Everything but the words, and the subject without the text boxes.
static std::optional<Halfway> computeWithoutText(std::span<const std::uint8_t> data) {
    // The upright size: a rotated photo's grid must have the proportions of
    // the thumbnail it is drawn from, which has its orientation applied.
    auto info = ImageCodec::probe(data);
    // Rejected here because gridSize divides the width by the height.
    if (!info || info->orientedWidth() <= 0 || info->orientedHeight() <= 0)
        return std::nullopt;
    auto decoded = ImageCodec::decodeChecked(data, thumbnailSide);
    if (!decoded)
        return std::nullopt;
    RGBAImage &thumbnail = decoded->picture;

    Halfway halfway;
    ImageAnalysis &a = halfway.analysis;
    a.pixelWidth = info->orientedWidth();
    a.pixelHeight = info->orientedHeight();
    a.flaw = decoded->flaw;
    std::tie(a.cols, a.rows) = gridSize(a.pixelWidth, a.pixelHeight);
    const std::size_t n = std::size_t(a.cols) * std::size_t(a.rows);

    // One pixel per cell, colours premultiplied: transparent counts as black.
    RGBAImage cells = ImageCodec::resize(thumbnail, a.cols, a.rows);
    std::vector<float> r(n), g(n), b(n), lum(n), sat(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t p = cells.pixels[i];
        r[i] = float(RGBAImage::red(p)) / 255.0f;
        g[i] = float(RGBAImage::green(p)) / 255.0f;
        b[i] = float(RGBAImage::blue(p)) / 255.0f;
        lum[i] = ColorMath::relativeLuminance(r[i], g[i], b[i]);
        sat[i] = saturation(r[i], g[i], b[i]);
    }
    std::vector<float> busy = GridFilters::localStdDev(lum, a.cols, a.rows, busyRadius);

    // A cell is fit for text only when it is light (≥ 0.55), nearly grey (saturation ≤ 0.3) and
    // calm (busy ≤ 0.06). openThenClose then drops isolated specks from that mask and fills its
    // pinholes.
    std::vector<std::uint8_t> raw(n);
    for (std::size_t i = 0; i < n; ++i)
        raw[i] = lum[i] >= lightLuminance && sat[i] <= lightSaturation && busy[i] <= lightBusyness;
    a.light = GridFilters::openThenClose(raw, a.cols, a.rows);

    // The subject stays a plain vector in the Halfway, outside the analysis, because the text
    // boxes are still to be marked into it.
    halfway.subject.assign(n, 0.0f);
    subjects(thumbnail, a.cols, a.rows, halfway.subject);
    a.r = std::move(r);
    a.g = std::move(g);
    a.b = std::move(b);
    a.lum = std::move(lum);
    a.busy = std::move(busy);
    halfway.thumbnail = std::move(thumbnail);
    return halfway;
}

// The analysis with the words found and their boxes made subject.
static ImageAnalysis withText(Halfway halfway, RecognizedWords found) {
    ImageAnalysis &a = halfway.analysis;
    for (const auto &box : found.boxes)
        markTextBox(box, a.cols, a.rows, halfway.subject);
    a.words = std::move(found.words);
    a.subject = std::move(halfway.subject);
    return std::move(a);
}

// With recognizeText false, found stays empty: the subject keeps only the foreground and saliency
// values, and words stays empty.
std::optional<ImageAnalysis> compute(std::span<const std::uint8_t> data, bool recognizeText) {
    auto halfway = computeWithoutText(data);
    if (!halfway)
        return std::nullopt;
    RecognizedWords found;
    if (recognizeText)
        found = recognizeWords(halfway->thumbnail);
    return withText(std::move(*halfway), std::move(found));
}

// Runs only the Cyrillic recognition pass and keeps its lines in the Halfway. computeRest must
// follow with that same Halfway to run the remaining recognition and to turn the lines into words
// and boxes.
std::optional<Halfway> computeUntilLatin(std::span<const std::uint8_t> data) {
    auto halfway = computeWithoutText(data);
    if (halfway)
        halfway->cyrillic =
            Vision::TextRecognizer::readLines(halfway->thumbnail, Vision::TextPass::cyrillic);
    return halfway;
}

ImageAnalysis computeRest(Halfway halfway) {
    const RGBAImage &thumbnail = halfway.thumbnail;
    RecognizedWords found = acceptRecognized(
        thumbnail,
        Vision::TextRecognizer::recognizeAfterCyrillic(thumbnail, std::move(halfway.cyrillic)));
    return withText(std::move(halfway), std::move(found));
}

void markTextBox(const NRect &box, int cols, int rows, std::vector<float> &subject) {
    if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.w) ||
        !std::isfinite(box.h))
        return;
    // Computed in reals and clamped before they become integers, so that no
    // box, however wild, can overflow the conversion.
    auto span = [](double start, double length, int count) {
        // Example for 256 cells: a box from 0.5 to 0.6 gives trunc(128) − 1 = 127 and ceil(153.6)
        // + 1 = 155, so cells 127 to 154 are set. Clamping to −1 and count + 1 keeps huge values
        // within int range.
        double first = std::max(0.0, std::trunc(std::clamp(start * count, -1.0, count + 1.0)) - 1);
        double end = std::min(
            double(count), std::ceil(std::clamp((start + length) * count, -1.0, count + 1.0)) + 1);
        return std::pair<int, int>(int(first), int(end));
    };
    auto [c0, c1] = span(box.x, box.w, cols);
    auto [r0, r1] = span(box.y, box.h, rows);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            subject[std::size_t(r) * cols + c] = 1.0f;
}

} // namespace plumet::ImageAnalyzer
