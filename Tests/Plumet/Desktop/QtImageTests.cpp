/*
 * Converts between the program's RGBAImage and Qt's QImage. toQImage takes the picture by shared
 * pointer and shows its pixel vector directly, so the picture lives exactly as long as some QImage
 * still shares those pixels. toRGBAImage copies a QImage back into an RGBAImage, first converting
 * any other pixel layout. An empty picture, one whose pixel count does not match its size, or a
 * null pointer gives a null image.
 */
#include "Desktop/QtImage.hpp"

#include <QColor>

#include <gtest/gtest.h>

#include <memory>

namespace plumet {
namespace {

// Four pixels that tell the channels and the corners apart.
std::shared_ptr<RGBAImage> corners() {
    // The first argument of pack is alpha, then red, green and blue: top-left red, top-right
    // green, bottom-left blue, bottom-right (10, 20, 30).
    return std::make_shared<RGBAImage>(
        RGBAImage{2,
                  2,
                  {RGBAImage::pack(255, 255, 0, 0), RGBAImage::pack(255, 0, 255, 0),
                   RGBAImage::pack(255, 0, 0, 255), RGBAImage::pack(255, 10, 20, 30)}});
}

TEST(QtImage, ShowsThePicturesOwnPixelsAndKeepsThemAlive) {
    auto picture = corners();
    std::weak_ptr<RGBAImage> watch = picture;
    const void *pixels = picture->pixels.data();
    // Once moved in, the QImage holds the picture's only owner, so the weak pointer expires
    // exactly when the last image sharing the pixels is gone.
    QImage image = Desktop::toQImage(std::move(picture));

    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.size(), QSize(2, 2));
    // The same address proves the image reads the vector's own buffer rather than a copy.
    EXPECT_EQ(static_cast<const void *>(image.constBits()), pixels) << "no copy";
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(10, 20, 30));

    QImage copy = image; // shares the pixels too
    image = QImage();
    EXPECT_FALSE(watch.expired()) << "a copy of the image still shows the pixels";
    copy = QImage();
    EXPECT_TRUE(watch.expired()) << "the last image gave the picture back";
}

TEST(QtImage, TranslucentPicturesAndTheWayBack) {
    // The channels are stored premultiplied: red 64 at alpha 128 shows as 64 × 255 / 128 ≈ 127.5,
    // hence the tolerance of one.
    RGBAImage translucent{1, 1, {RGBAImage::pack(128, 64, 0, 0)}}; // half-transparent red
    // With false the alpha is kept as Format_ARGB32_Premultiplied; by default the opaque
    // Format_RGB32 is used.
    QImage image = Desktop::toQImage(std::make_shared<RGBAImage>(translucent), false);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 128);
    EXPECT_NEAR(image.pixelColor(0, 0).red(), 127, 1);

    EXPECT_EQ(Desktop::toRGBAImage(Desktop::toQImage(corners())), *corners());
    // The way back returns the stored premultiplied 64, not the shown 127.
    EXPECT_EQ(Desktop::toRGBAImage(image), translucent);

    QImage drawn(3, 1, QImage::Format_RGB888); // another layout, converted on the way
    drawn.fill(QColor(1, 2, 3));
    EXPECT_EQ(Desktop::toRGBAImage(drawn),
              (RGBAImage{3, 1, std::vector<std::uint32_t>(3, RGBAImage::pack(255, 1, 2, 3))}));
}

TEST(QtImage, NothingToShowIsANullImage) {
    EXPECT_TRUE(Desktop::toQImage(nullptr).isNull());
    EXPECT_TRUE(Desktop::toQImage(std::make_shared<RGBAImage>()).isNull());
    // A 4 × 4 picture needs 16 pixels; two are not enough, so nothing is shown.
    EXPECT_TRUE(Desktop::toQImage(std::make_shared<RGBAImage>(RGBAImage{4, 4, {1, 2}})).isNull());
    EXPECT_EQ(Desktop::toRGBAImage(QImage()), RGBAImage{});
}

} // namespace
} // namespace plumet
