#include "VisionModule.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace plumet::VisionModule {

void resize(const RGBAImage &source, RGBAImage &target, bool averageAreas) {
    cv::Mat from(source.height, source.width, CV_8UC4,
                 const_cast<std::uint32_t *>(source.pixels.data()));
    cv::Mat to(target.height, target.width, CV_8UC4, target.pixels.data());
    cv::resize(from, to, to.size(), 0, 0, averageAreas ? cv::INTER_AREA : cv::INTER_LINEAR);
}

// A Gaussian blur whose kernel would be wide is computed at a lower
// resolution: the plane is area-averaged by a whole factor f, blurred there,
// and brought back bilinearly. Averaging and bilinear interpolation add a
// variance of f²/12 and f²/6 pixels², which the blur at low resolution leaves
// out, so the result is the same Gaussian to within two grey levels, at a
// small part of the cost. The plane is first extended by its edge pixels to a
// whole number of blocks so that both resolutions line up exactly.
static cv::Mat blurred(const cv::Mat &linear, double sigma) {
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

// `out` may be `plane`: the blur is finished in memory of its own before
// anything is written.
bool blur(const float *plane, int width, int height, double sigma, float *out) {
    try {
        cv::Mat linear(height, width, CV_32F, const_cast<float *>(plane));
        cv::Mat result = blurred(linear, sigma);
        for (int y = 0; y < height; ++y) {
            const float *row = result.ptr<float>(y);
            std::copy(row, row + width, out + std::size_t(y) * width);
        }
    } catch (const cv::Exception &) {
        return false;
    }
    return true;
}

} // namespace plumet::VisionModule
