/*
 * Computes two parts of a picture's analysis: a subject weight for each grid cell, taken from the
 * platform's saliency map and foreground mask, and the words and text boxes accepted from text
 * recognition. Subject weights are raised in place. A foreground cell becomes 1, and saliency can
 * lift a cell only up to saliencyWeight. Each recognised line of both passes first has its
 * confidence scaled by legibility, which measures the luminance contrast inside its box.
 * acceptWords then applies the box and word thresholds, the letter counts and the overlap check,
 * in pass order.
 */
#include "Analysis/ColorMath.hpp"
#include "Analysis/ImageAnalyzer.hpp"
#include "Analysis/ImageAnalyzerStages.hpp"
#include "Base/Unicode.hpp"
#include "Platform/UnicodeProperties.hpp"
#include "Platform/Vision/Foreground.hpp"
#include "Platform/Vision/Saliency.hpp"
#include "Platform/Vision/TextRecognizer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace plumet::ImageAnalyzer {

// Subject weights: a foreground object is subject; an eye-catching part
// weighs at most this much.
static constexpr float foregroundThreshold = 0.5f;
static constexpr float saliencyWeight = 0.45f;

// Word rules.
static constexpr float boxConfidence = 0.3f;
static constexpr float wordConfidence = 0.5f;
static constexpr std::size_t minimumLetters = 4;
static constexpr std::size_t minimumDistinctLetters = 3;

// Contrast between the darkest and lightest parts of a box: texture reads as
// "text" at no more than `textureContrast`; lettering meant to be read stands
// out at least as far as WCAG's minimum for text, 4.5 to 1.
static constexpr float textureContrast = 2.5f;
static constexpr float readableContrast = 4.5f;

// Splits the buffer into rows × cols nearly equal blocks and passes each block's row-major index
// and its largest value. The value is read from a sparse lattice of three or four positions per
// axis, not from every pixel. It starts from 0, so negative and NaN values never show.
void sample(const GrayImage &buffer, int cols, int rows,
            const std::function<void(int, float)> &action) {
    const int width = buffer.width, height = buffer.height;
    if (width <= 0 || height <= 0 || cols <= 0 || rows <= 0)
        return;
    for (int i = 0; i < rows; ++i) {
        // The 64-bit products keep i × height from overflowing. The max with y0 + 1 gives every
        // block at least one row, even when there are more blocks than pixels.
        int y0 = int(std::int64_t(i) * height / rows);
        int y1 = std::max(y0 + 1, int(std::int64_t(i + 1) * height / rows));
        int yStep = y1 - y0 < 3 ? 1 : (y1 - y0) / 3;
        for (int j = 0; j < cols; ++j) {
            int x0 = int(std::int64_t(j) * width / cols);
            int x1 = std::max(x0 + 1, int(std::int64_t(j + 1) * width / cols));
            int xStep = x1 - x0 < 3 ? 1 : (x1 - x0) / 3;
            float best = 0;
            for (int y = y0; y < y1 && y < height; y += yStep)
                for (int x = x0; x < x1 && x < width; x += xStep)
                    best = std::max(best, buffer.value(x, y));
            action(i * cols + j, best);
        }
    }
}

static float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

void raiseSubjects(const std::optional<GrayImage> &foreground,
                   const std::optional<GrayImage> &saliency, int cols, int rows,
                   std::vector<float> &subject) {
    if (foreground) {
        sample(*foreground, cols, rows, [&](int i, float v) {
            // NaN or infinite mask values count as 0, so they never mark a cell.
            if (finiteOrZero(v) > foregroundThreshold)
                subject[std::size_t(i)] = 1.0f;
        });
    }
    if (saliency) {
        sample(*saliency, cols, rows, [&](int i, float v) {
            // Saliency is capped at 1, scaled, and can only raise the cell: a foreground 1 stays,
            // and a saliency of 0.8 gives 0.36.
            float weight = saliencyWeight * std::min(finiteOrZero(v), 1.0f);
            subject[std::size_t(i)] = std::max(subject[std::size_t(i)], weight);
        });
    }
}

void subjects(const RGBAImage &thumbnail, int cols, int rows, std::vector<float> &subject) {
    GrayImage heat = Vision::saliency(thumbnail);
    std::optional<GrayImage> saliencyMap;
    // An empty heat map counts as no saliency, and then no foreground mask is asked for either,
    // because foregroundMask is given the heat map.
    if (heat.width > 0 && heat.height > 0)
        saliencyMap = heat;
    std::optional<GrayImage> foreground;
    if (saliencyMap)
        foreground = Vision::foregroundMask(thumbnail, heat);
    raiseSubjects(foreground, saliencyMap, cols, rows, subject);
}

float legibility(const RGBAImage &thumbnail, const Vision::RecognizedLine &box) {
    if (thumbnail.width <= 0 || thumbnail.height <= 0)
        return 0;
    // Maps a normalised start and length to pixels [first, end), rounding the end up and clamping
    // both to the image. For example, start 0.25 and length 0.5 on 200 pixels give 50 to 150.
    auto pixelRange = [](double start, double length, int size) {
        int first = int(std::clamp(start * size, 0.0, double(size)));
        int end = int(std::clamp(std::ceil((start + length) * size), 0.0, double(size)));
        return std::pair<int, int>(first, end);
    };
    auto [x0, x1] = pixelRange(box.x, box.w, thumbnail.width);
    auto [y0, y1] = pixelRange(box.y, box.h, thumbnail.height);
    if (x1 <= x0 || y1 <= y0)
        return 0;
    // The 2nd and 98th percentiles of luminance, so that a few stray pixels
    // neither make nor break the contrast.
    std::array<std::size_t, 256> histogram{};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            std::uint32_t p = thumbnail.at(x, y);
            float lum = ColorMath::relativeLuminance(RGBAImage::red(p) / 255.0f,
                                                     RGBAImage::green(p) / 255.0f,
                                                     RGBAImage::blue(p) / 255.0f);
            ++histogram[std::size_t(std::clamp(lum, 0.0f, 1.0f) * 255.0f + 0.5f)];
        }
    }
    std::size_t total = std::size_t(x1 - x0) * std::size_t(y1 - y0);
    auto percentile = [&](double share) {
        // target is the wanted pixel's index in sorted order, and the first level whose running
        // count passes it is the percentile. With 1000 pixels, share 0.02 gives index 19. total is
        // at least 1 here, so total − 1 cannot wrap.
        std::size_t target = std::size_t(share * double(total - 1));
        std::size_t seen = 0;
        for (std::size_t level = 0; level < histogram.size(); ++level) {
            seen += histogram[level];
            if (seen > target)
                return float(level) / 255.0f;
        }
        return 1.0f;
    };
    float contrast = ColorMath::contrast(percentile(0.02), percentile(0.98));
    // Contrast at or below 2.5 scores 0, at or above 4.5 scores 1, and between them it scores
    // linearly: 3.5 gives 0.5.
    return std::clamp((contrast - textureContrast) / (readableContrast - textureContrast), 0.0f,
                      1.0f);
}

// The confidences that the word rules apply to are ours to define; for every
// line it is the recogniser's (its least sure word, lowered where the other
// script's pass reads the box more surely) times how far the box stands out
// from texture.
RecognizedWords acceptRecognized(const RGBAImage &thumbnail,
                                 std::array<std::vector<Vision::RecognizedLine>, 2> passes) {
    // acceptWords takes a vector of passes, so the two passes are moved into one.
    std::vector<std::vector<Vision::RecognizedLine>> scored(std::make_move_iterator(passes.begin()),
                                                            std::make_move_iterator(passes.end()));
    for (auto &pass : scored)
        for (auto &line : pass)
            if (line.confidence >= boxConfidence)
                line.confidence *= legibility(thumbnail, line);
    return acceptWords(scored);
}

RecognizedWords recognizeWords(const RGBAImage &thumbnail) {
    return acceptRecognized(thumbnail, Vision::TextRecognizer::recognize(thumbnail));
}

// Letters are user-perceived characters whose first scalar is Alphabetic.
static std::vector<std::string> letters(std::string_view text) {
    std::vector<std::string> found;
    // A grapheme counts when its first decoded scalar is alphabetic, so a letter carrying
    // combining marks counts once.
    for (std::string_view cluster : Unicode::graphemes(text)) {
        std::size_t offset = 0;
        if (UnicodeProperties::isAlphabetic(Unicode::decodeUTF8(cluster, offset)))
            found.emplace_back(cluster);
    }
    return found;
}

// Boxes overlap when each starts strictly before the other ends, on both axes.
static bool overlaps(const NRect &a, const NRect &b) {
    // Because the comparisons are strict, boxes that only share an edge do not overlap.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

static bool isFinite(const Vision::RecognizedLine &line) {
    // A line with any NaN or infinite value is skipped entirely, neither box nor word.
    return std::isfinite(line.confidence) && std::isfinite(line.x) && std::isfinite(line.y) &&
           std::isfinite(line.w) && std::isfinite(line.h);
}

RecognizedWords acceptWords(const std::vector<std::vector<Vision::RecognizedLine>> &passes) {
    RecognizedWords result;
    for (const auto &pass : passes) {
        for (const auto &line : pass) {
            if (!isFinite(line))
                continue;
            NRect box{line.x, line.y, line.w, line.h};
            // A box needs 0.3 and one letter, while a word needs 0.5, so the box is kept before
            // the word checks can reject the line.
            if (line.confidence >= boxConfidence && !letters(line.text).empty())
                result.boxes.push_back(box);
            if (line.confidence < wordConfidence)
                continue;
            std::string_view text = Unicode::trimWhitespace(line.text);
            // Letters are counted after trimming whitespace, and the trimmed text is what the word
            // keeps.
            auto found = letters(text);
            if (found.size() < minimumLetters)
                continue;
            std::set<std::string> distinct;
            for (const auto &letter : found)
                distinct.insert(Unicode::nfc(Unicode::lowercased(letter)));
            if (distinct.size() < minimumDistinctLetters)
                continue;
            // A word that overlaps one already accepted is dropped, so earlier lines, and the
            // earlier pass, win.
            bool taken = std::any_of(
                result.words.begin(), result.words.end(),
                [&](const ImageAnalysis::PictureWord &w) { return overlaps(w.box, box); });
            if (taken)
                continue;
            result.words.push_back({std::string(text), box});
        }
    }
    return result;
}

} // namespace plumet::ImageAnalyzer
