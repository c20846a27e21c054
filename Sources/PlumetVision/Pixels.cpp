/*
 * Wraps the caller's pixel buffers as OpenCV matrices without copying them. Resizing therefore
 * writes straight into the target's pixels. Blurring builds its result in a matrix of its own and
 * then copies it row by row into the output plane, and a cv::Exception from the blur becomes
 * false.
 */
#include "VisionModule.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace plumet::VisionModule {

void resize(const RGBAImage &source, RGBAImage &target, bool averageAreas) {
    cv::Mat from(source.height, source.width, CV_8UC4,
                 const_cast<std::uint32_t *>(source.pixels.data()));
    // The target's own width and height set the output size, so cv::resize fills this existing
    // buffer when the size and type match.
    cv::Mat to(target.height, target.width, CV_8UC4, target.pixels.data());
    cv::resize(from, to, to.size(), 0, 0, averageAreas ? cv::INTER_AREA : cv::INTER_LINEAR);
}

// `out` may be `plane`: the blur is finished in memory of its own before
// anything is written.
bool blur(const float *plane, int width, int height, double sigma, float *out) {
    try {
        cv::Mat linear(height, width, CV_32F, const_cast<float *>(plane));
        cv::Mat result;
        // Size(0, 0) lets OpenCV derive the kernel size from sigma, and BORDER_REPLICATE repeats
        // the edge pixels outward.
        cv::GaussianBlur(linear, result, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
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
