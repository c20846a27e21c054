#include "Layout/Clouds.hpp"

#include "Layout/RectMath.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plumet::Clouds {

std::uint64_t seed(std::string_view blockID) {
  std::uint64_t value = seedStart;
  for (char c : blockID) {
    value ^= static_cast<unsigned char>(c);
    value *= seedPrime;
  }
  return value;
}

static float finiteOrWhite(float c) { return std::isfinite(c) ? c : 1.0f; }

RGBColor color(RGBColor behind, RGBColor text) {
  float r = finiteOrWhite(behind.r);
  float g = finiteOrWhite(behind.g);
  float b = finiteOrWhite(behind.b);

  // Desaturate: pull each component 45 % of the way to the grey mean.
  float mean = (r + g + b) / 3.0f;
  float baseR = mean + (r - mean) * 0.55f;
  float baseG = mean + (g - mean) * 0.55f;
  float baseB = mean + (b - mean) * 0.55f;

  float textLum = ColorMath::relativeLuminance(text.r, text.g, text.b);
  RGBColor result;
  // In single precision t runs 0.55, 0.60, … 0.95 and then passes 1, so
  // the loop tries nine colours at most and never reaches white.
  float t = 0.55f;
  while (true) {
    result = {baseR + (1.0f - baseR) * t, baseG + (1.0f - baseG) * t,
              baseB + (1.0f - baseB) * t};
    float shapeLum = ColorMath::relativeLuminance(result.r, result.g, result.b);
    t = t + 0.05f;
    if (shapeLum >= 0.8f && ColorMath::contrast(textLum, shapeLum) >= 7.0f)
      break;
    if (t > 1.0f)
      break;
  }
  return result;
}

double trialWidth(double maxW, double minW, int j) {
  double step = maxW - minW;
  return maxW - step * j / 9;
}

Rect candidateCore(const Rect &inner, double cw, double ch, int h, int v) {
  return {inner.x + (inner.width - cw) * h / 10,
          inner.y + (inner.height - ch) * v / 8, cw, ch};
}

double score(double hiddenSubject, bool coversEarlierBlock, const Rect &core,
             const Rect &region, const Rect &inner) {
  double diag = std::max(1.0, std::hypot(region.width, region.height));
  double distance = std::hypot(RectMath::midX(core) - RectMath::midX(region),
                               RectMath::midY(core) - RectMath::midY(region));
  double total = 6 * hiddenSubject + (coversEarlierBlock ? 4.0 : 0.0) +
                 0.35 * distance / diag + 0.05 * core.height / inner.height;
  if (std::isnan(total))
    return std::numeric_limits<double>::infinity();
  return total;
}

} // namespace plumet::Clouds
