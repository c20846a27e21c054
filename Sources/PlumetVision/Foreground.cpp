#include "VisionModule.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace plumet::VisionModule {

static constexpr int workSide = 160;          // longer side of the copy GrabCut works on
static constexpr float sureForeground = 0.8f; // saliency from which a pixel seeds the foreground
static constexpr float likelyForeground = 0.5f;
static constexpr int borderWidth = 2;
static constexpr double mostOfThePicture = 0.5;
static constexpr int iterations = 3;

std::optional<GrayImage> foregroundMask(const RGBAImage &image, const GrayImage &saliency) {
    if (image.width <= 0 || image.height <= 0 || saliency.width <= 0 || saliency.height <= 0)
        return std::nullopt;
    double scale = std::min(1.0, double(workSide) / std::max(image.width, image.height));
    int width = std::max(1, int(std::lround(image.width * scale)));
    int height = std::max(1, int(std::lround(image.height * scale)));
    if (width <= 2 * borderWidth + 1 || height <= 2 * borderWidth + 1)
        return std::nullopt;

    cv::Mat rgba(image.height, image.width, CV_8UC4,
                 const_cast<std::uint32_t *>(image.pixels.data()));
    cv::Mat small, colour;
    cv::resize(rgba, small, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    cv::cvtColor(small, colour, cv::COLOR_BGRA2BGR);

    cv::Mat heat(saliency.height, saliency.width, CV_32F);
    for (int y = 0; y < saliency.height; ++y)
        for (int x = 0; x < saliency.width; ++x)
            heat.at<float>(y, x) = saliency.value(x, y);
    cv::resize(heat, heat, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);

    cv::Mat mask(height, width, CV_8U, cv::Scalar(cv::GC_PR_BGD));
    int seeds = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool border = x < borderWidth || y < borderWidth || x >= width - borderWidth ||
                          y >= height - borderWidth;
            float h = heat.at<float>(y, x);
            auto &m = mask.at<std::uint8_t>(y, x);
            if (border)
                m = cv::GC_BGD;
            else if (h >= sureForeground)
                m = cv::GC_FGD, ++seeds;
            else if (h >= likelyForeground)
                m = cv::GC_PR_FGD;
        }
    }
    if (seeds == 0)
        return std::nullopt;

    try {
        // GrabCut seeds its colour models by k-means++ from the thread's
        // random generator, which carries on from one call to the next: each
        // picture starts from the state a new thread's generator has, so that
        // its mask depends on the picture alone, not on which thread analyses
        // it or what that thread analysed before.
        cv::theRNG() = cv::RNG();
        cv::Mat background, foreground;
        cv::grabCut(colour, mask, cv::Rect(), background, foreground, iterations,
                    cv::GC_INIT_WITH_MASK);
    } catch (const cv::Exception &) {
        return std::nullopt;
    }

    GrayImage result = GrayImage::bytes(width, height);
    std::size_t count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto m = mask.at<std::uint8_t>(y, x);
            if (m == cv::GC_FGD || m == cv::GC_PR_FGD) {
                result.u8[std::size_t(y) * width + x] = 255;
                ++count;
            }
        }
    }
    if (count == 0 || double(count) > mostOfThePicture * double(width) * height)
        return std::nullopt;
    return result;
}

} // namespace plumet::VisionModule
