/*
 * Computes a spectral-residual saliency map. The picture is shrunk to a 64-pixel longer side and
 * turned into luminance. Its log amplitude spectrum loses its local 3x3 average, and what is left
 * is transformed back with the original phase. The squared result is blurred and scaled to 0..1
 * per pixel. A flat picture, non-finite energy or an energy range too narrow to scale yields an
 * all-zero map of the working size, and a picture with no pixels yields an empty image.
 */
#include "VisionModule.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace plumet::VisionModule {

// The residual is computed at this size (longer side): the scale at which the
// method picks out objects rather than texture.
static constexpr int mapSide = 64;

static cv::Mat greyCopy(const RGBAImage &image, int width, int height) {
    cv::Mat rgba(image.height, image.width, CV_8UC4,
                 const_cast<std::uint32_t *>(image.pixels.data()));
    cv::Mat small;
    cv::resize(rgba, small, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    cv::Mat grey(height, width, CV_32F);
    for (int y = 0; y < height; ++y) {
        const auto *row = small.ptr<std::uint32_t>(y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = row[x];
            // BT.601 luma weights, divided so that grey runs from 0 to 1.
            grey.at<float>(y, x) = (0.299f * RGBAImage::red(p) + 0.587f * RGBAImage::green(p) +
                                    0.114f * RGBAImage::blue(p)) /
                                   255.0f;
        }
    }
    return grey;
}

GrayImage saliency(const RGBAImage &image) {
    if (image.width <= 0 || image.height <= 0)
        return {};
    // The map is scaled up as well as down: a 640x480 picture gives scale 0.1 and a 64x48 map, and
    // a 32x16 picture gives scale 2 and a 64x32 map.
    double scale = double(mapSide) / std::max(image.width, image.height);
    int width = std::max(1, int(std::lround(image.width * scale)));
    int height = std::max(1, int(std::lround(image.height * scale)));
    GrayImage result = GrayImage::floats(width, height);

    cv::Mat grey = greyCopy(image, width, height);
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey, mean, deviation);
    // A picture this even has no structure to single out, so the zero map stands.
    if (deviation[0] < 1e-3)
        return result;

    cv::Mat spectrum;
    cv::dft(grey, spectrum, cv::DFT_COMPLEX_OUTPUT);
    cv::Mat parts[2];
    cv::split(spectrum, parts);
    cv::Mat amplitude, phase;
    cv::cartToPolar(parts[0], parts[1], amplitude, phase);
    cv::Mat logAmplitude;
    // The 1e-9 keeps the logarithm finite where a frequency has zero amplitude.
    cv::log(amplitude + 1e-9, logAmplitude);
    cv::Mat averaged;
    cv::blur(logAmplitude, averaged, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::Mat residual;
    // exp(log A - mean log A) is the amplitude divided by the geometric mean of its neighbours,
    // which keeps only what stands out of the smooth spectrum.
    cv::exp(logAmplitude - averaged, residual);
    cv::polarToCart(residual, phase, parts[0], parts[1]);
    cv::merge(parts, 2, spectrum);
    cv::Mat back;
    cv::idft(spectrum, back, cv::DFT_COMPLEX_OUTPUT | cv::DFT_SCALE);
    cv::split(back, parts);
    cv::Mat energy;
    cv::magnitude(parts[0], parts[1], energy);
    energy = energy.mul(energy);
    cv::GaussianBlur(energy, energy, cv::Size(0, 0), 2.5, 2.5, cv::BORDER_REPLICATE);

    if (!cv::checkRange(energy))
        return result;
    double low = 0, high = 0;
    cv::minMaxLoc(energy, &low, &high);
    // The test is relative, so large energies need a proportionally wider spread before they can
    // be scaled.
    if (!(high - low > 1e-12 * std::max(1.0, std::abs(high))))
        return result;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.f32[std::size_t(y) * width + x] =
                std::clamp(float((energy.at<float>(y, x) - low) / (high - low)), 0.0f, 1.0f);
    return result;
}

} // namespace plumet::VisionModule
