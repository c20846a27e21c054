#pragma once

#include "Base/Image.hpp"
#include "Platform/Vision/TextRecognizer.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace plumet::Vision {

// What the vision module (OpenCV and Tesseract, loaded on first use) offers:
// one table of functions. The module is built from the same sources as the
// library and never calls back into it.
struct VisionTable {
    // Raised whenever the table changes, so that a stale module is refused.
    static constexpr int currentVersion = 3;

    int version = currentVersion;
    std::size_t size = sizeof(VisionTable);

    GrayImage (*saliency)(const RGBAImage &image) = nullptr;
    std::optional<GrayImage> (*foregroundMask)(const RGBAImage &image,
                                               const GrayImage &saliency) = nullptr;
    bool (*isAvailable)(TextPass pass) = nullptr;
    std::vector<RecognizedLine> (*readLines)(const RGBAImage &image, TextPass pass) = nullptr;
    float (*boxConfidence)(const RGBAImage &image, TextPass pass,
                           const RecognizedLine &box) = nullptr;
    // Asks for `count` engines of the pass and makes one more unless the
    // pass has as many.
    void (*makeEngineAhead)(TextPass pass, int count) = nullptr;
    // Lets go of the idle recognition engines but one of each pass, and of
    // the counts asked for.
    void (*releaseSpareEngines)() = nullptr;
    // `target` holds its size and room for its pixels; area-averaging or bilinear.
    void (*resize)(const RGBAImage &source, RGBAImage &target, bool averageAreas) = nullptr;
    // A Gaussian blur of a `width` × `height` float plane into `out` (same
    // size, or the plane itself), edges extended; false when it cannot be done.
    bool (*blur)(const float *plane, int width, int height, double sigma, float *out) = nullptr;
};

} // namespace plumet::Vision

// The module's one exported function.
extern "C" const plumet::Vision::VisionTable *plumet_vision_table();
