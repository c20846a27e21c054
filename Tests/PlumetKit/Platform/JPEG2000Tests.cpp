/*
 * Checks JPEG2000::decode against streams from the test writer. Lossless RGB and gray pictures,
 * both as bare code streams and as JP2 files, must decode to their exact pixels. Over-limit,
 * truncated, noisy or empty input must give an empty result and write nothing to stderr.
 */
#include "Platform/JPEG2000.hpp"

#include "PlumetKit/TestSupport/JPEG2000Writer.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

// Channels vary with x and y, so a shifted or transposed decode differs; at 7×5 the largest values
// (180, 160, and 200 at the origin) stay within a byte.
RGBAImage pattern(int width, int height) {
    RGBAImage image{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[std::size_t(y) * width + x] =
                RGBAImage::pack(255, std::uint8_t(x * 30), std::uint8_t(y * 40),
                                std::uint8_t(200 - x * 10 - y * 5));
    return image;
}

// Each pixel is rebuilt from its red value alone, which is what a gray encode is expected to
// decode to.
RGBAImage grayOf(const RGBAImage &image) {
    RGBAImage gray = image;
    for (auto &p : gray.pixels)
        p = RGBAImage::pack(255, RGBAImage::red(p), RGBAImage::red(p), RGBAImage::red(p));
    return gray;
}

TEST(JPEG2000, LosslessPicturesDecodeToTheirPixels) {
    const RGBAImage picture = pattern(7, 5);
    struct Case {
        const char *what;
        bool gray;
        bool jp2;
    };
    for (const Case &c :
         {Case{"rgb code stream", false, false}, Case{"rgb jp2 file", false, true},
          Case{"gray code stream", true, false}, Case{"gray jp2 file", true, true}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = testing::writeJPEG2000(picture, c.gray, c.jp2);
        // The limit 35 is exactly 7 × 5 pixels, so a picture at the limit is accepted.
        auto decoded = JPEG2000::decode(bytes, 35);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.gray ? grayOf(picture) : picture);
    }
}

TEST(JPEG2000, DamagedOrOversizedDataGivesNothing) {
    std::vector<std::uint8_t> bytes = testing::writeJPEG2000(pattern(7, 5), false, false);
    ::testing::internal::CaptureStderr();
    // More pixels than allowed: refused before decoding.
    EXPECT_FALSE(JPEG2000::decode(bytes, 34));
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + long(bytes.size() / 3));
    EXPECT_FALSE(JPEG2000::decode(cut, 1000));
    std::vector<std::uint8_t> noise(200, 0x5A);
    EXPECT_FALSE(JPEG2000::decode(noise, 1000));
    EXPECT_FALSE(JPEG2000::decode({}, 1000));
    // Failures show only as an empty result.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
} // namespace plumet
