#pragma once

#include "Platform/Vision/VisionTable.hpp"

// The module's own functions behind the table; see VisionTable.hpp and the
// library's Platform/Vision headers for what each does.
namespace plumet::VisionModule {

GrayImage saliency(const RGBAImage &image);
std::optional<GrayImage> foregroundMask(const RGBAImage &image, const GrayImage &saliency);
bool isAvailable(Vision::TextPass pass);
std::vector<Vision::RecognizedLine> readLines(const RGBAImage &image, Vision::TextPass pass);
float boxConfidence(const RGBAImage &image, Vision::TextPass pass,
                    const Vision::RecognizedLine &box);
void makeEngineAhead(Vision::TextPass pass, int count);
void releaseSpareEngines();
void resize(const RGBAImage &source, RGBAImage &target, bool averageAreas);
bool blur(const float *plane, int width, int height, double sigma, float *out);

} // namespace plumet::VisionModule
