#include "Render/DecodedPicture.hpp"
#include "Render/FifoCache.hpp"
#include "Render/ImageCache.hpp"

#include "Support/PictureFixtures.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

using namespace plumet;
using namespace plumet::testing;
namespace fs = std::filesystem;

namespace {

void setModificationTime(const fs::path &file, double seconds) {
    struct timeval times[2];
    for (auto &t : times) {
        t.tv_sec = time_t(seconds);
        t.tv_usec = suseconds_t((seconds - double(t.tv_sec)) * 1e6);
    }
    ASSERT_EQ(utimes(file.c_str(), times), 0);
}

} // namespace

TEST(ImageCache, KeyHoldsPathSizeAndModificationTime) {
    TempDir dir;
    fs::path file = dir / "page.png";
    writeBytes(file, ImageCodec::encodePNG(solidImage(4, 4, opaqueRed)));
    setModificationTime(file, 1700000000.25);
    EXPECT_EQ(ImageCache::key(file, 512), file.string() + "|512|1700000000.25");
    setModificationTime(file, 1700000000);
    EXPECT_EQ(ImageCache::key(file, std::nullopt), file.string() + "|0|1700000000.0");
    EXPECT_EQ(ImageCache::key(dir / "missing.png", 8), (dir / "missing.png").string() + "|8|0.0");
}

TEST(ImageCache, HitsShareOnePictureAndChangedFilesDecodeAgain) {
    TempDir dir;
    fs::path file = dir / "page.png";
    writeBytes(file, ImageCodec::encodePNG(solidImage(40, 20, opaqueRed)));
    setModificationTime(file, 1700000000);
    auto first = ImageCache::image(file, 16);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 16);
    EXPECT_EQ(first->height, 8);
    EXPECT_EQ(ImageCache::image(file, 16), first);
    EXPECT_NE(ImageCache::image(file, std::nullopt), first) << "another size is another entry";

    // New content and a new time: the next request decodes the new picture.
    writeBytes(file, ImageCodec::encodePNG(solidImage(40, 20, opaqueBlue)));
    setModificationTime(file, 1700000001);
    auto second = ImageCache::image(file, 16);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->at(0, 0), opaqueBlue);

    EXPECT_FALSE(ImageCache::image(dir / "missing.png", 16));
    EXPECT_FALSE(ImageCache::pixelSize(dir / "missing.png"));
    const std::string text = "no picture";
    writeBytes(dir / "text.png", {text.begin(), text.end()});
    EXPECT_FALSE(ImageCache::image(dir / "text.png", std::nullopt));
}

TEST(ImageCache, TheFirstStoredGoesFirstAndHitsDoNotSaveIt) {
    TempDir dir;
    std::vector<std::shared_ptr<const RGBAImage>> stored;
    auto path = [&](int i) { return (dir / "p") += std::to_string(i) + ".png"; };
    for (int i = 0; i < 61; ++i) {
        writeBytes(path(i), ImageCodec::encodePNG(solidImage(2, 2, opaqueGreen)));
        if (i == 60) {
            EXPECT_EQ(ImageCache::image(path(0), 2), stored[0])
                << "still there before the 61st store";
        }
        stored.push_back(ImageCache::image(path(i), 2));
        ASSERT_TRUE(stored.back());
    }
    // The last 60 are held, whatever was stored before this test; the first is gone.
    for (int i = 1; i < 61; ++i)
        EXPECT_EQ(ImageCache::image(path(i), 2), stored[std::size_t(i)]) << i;
    EXPECT_NE(ImageCache::image(path(0), 2), stored[0]);
}

TEST(ImageCache, FifoCacheIsBoundedByCountAndBytes) {
    FifoCache<int> cache(3, 100);
    auto value = [](int v) { return std::make_shared<const int>(v); };
    cache.store("a", value(1), 10);
    cache.store("b", value(2), 10);
    cache.store("c", value(3), 10);
    cache.store("d", value(4), 10);
    EXPECT_FALSE(cache.find("a"));
    EXPECT_EQ(cache.size(), 3u);
    // Storing a key again replaces its value and keeps its place.
    cache.store("b", value(20), 10);
    EXPECT_EQ(*cache.find("b"), 20);
    cache.store("e", value(5), 10);
    EXPECT_FALSE(cache.find("b"));
    EXPECT_TRUE(cache.find("c") && cache.find("d") && cache.find("e"));
    // Bytes: one large picture pushes out the oldest until the rest fit.
    cache.store("big", value(6), 85);
    EXPECT_FALSE(cache.find("c"));
    EXPECT_FALSE(cache.find("d"));
    EXPECT_TRUE(cache.find("e") && cache.find("big"));
    EXPECT_EQ(cache.bytes(), 95u);
    // A picture larger than the bound alone is still held, on its own.
    cache.store("huge", value(7), 500);
    EXPECT_TRUE(cache.find("huge"));
    EXPECT_EQ(cache.size(), 1u);
}

TEST(ImageCache, RotatedPhotosAreUprightOnEveryPath) {
    TempDir dir;
    fs::path file = dir / "portrait.jpg";
    // Stored 60 × 30 red|blue, tagged "rotate 90° clockwise": upright 30 × 60, red on top.
    writeBytes(file, withJPEGOrientation(ImageCodec::encodeJPEG(redLeftBlueRight(60, 30)), 6));
    EXPECT_EQ(ImageCache::pixelSize(file), (Size{30, 60}));
    for (std::optional<int> maxPixels : {std::optional<int>{20}, std::optional<int>{}}) {
        auto picture = ImageCache::image(file, maxPixels);
        ASSERT_TRUE(picture);
        EXPECT_LT(picture->width, picture->height);
        EXPECT_GT(RGBAImage::red(picture->at(picture->width / 2, 1)), 200);
        EXPECT_GT(RGBAImage::blue(picture->at(picture->width / 2, picture->height - 2)), 200);
    }
}

// Pages take their pictures by content: copies of one picture in several
// files are decoded once, and a file given new content is decoded again.
TEST(ImageCache, PagesShareTheDecodedPictureOfCopies) {
    TempDir dir;
    writeBytes(dir / "a.png", ImageCodec::encodePNG(solidImage(6, 4, opaqueRed)));
    writeBytes(dir / "a-2.png", ImageCodec::encodePNG(solidImage(6, 4, opaqueRed)));
    writeBytes(dir / "b.png", ImageCodec::encodePNG(solidImage(6, 4, opaqueGreen)));
    auto first = decodedPicture(dir / "a.png", std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(decodedPicture(dir / "a-2.png", std::nullopt), first);
    EXPECT_NE(decodedPicture(dir / "a-2.png", 3), first) << "another size is another picture";
    auto other = decodedPicture(dir / "b.png", std::nullopt);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->at(0, 0), opaqueGreen);

    writeBytes(dir / "a-2.png", ImageCodec::encodePNG(solidImage(5, 4, opaqueBlue)));
    setModificationTime(dir / "a-2.png", 1700000002);
    auto changed = decodedPicture(dir / "a-2.png", std::nullopt);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->width, 5);
    EXPECT_EQ(changed->at(0, 0), opaqueBlue);
    EXPECT_EQ(decodedPicture(dir / "a.png", std::nullopt), first);
    EXPECT_FALSE(decodedPicture(dir / "missing.png", std::nullopt));
}

// An export draws every picture of a book at full resolution: each must go
// once no page holds it, or the export keeps the whole book's photographs in
// memory. Pictures for the screen, smaller, stay in the cache.
TEST(ImageCache, FullResolutionPicturesLiveOnlyWhilePagesHoldThem) {
    TempDir dir;
    writeBytes(dir / "photo.png", ImageCodec::encodePNG(solidImage(6, 4, opaqueRed)));
    std::weak_ptr<const RGBAImage> printed = decodedPicture(dir / "photo.png", std::nullopt);
    EXPECT_TRUE(printed.expired());

    auto held = decodedPicture(dir / "photo.png", std::nullopt);
    ASSERT_TRUE(held);
    EXPECT_EQ(decodedPicture(dir / "photo.png", std::nullopt), held) << "shared while held";

    std::weak_ptr<const RGBAImage> shown = decodedPicture(dir / "photo.png", 3);
    EXPECT_FALSE(shown.expired());
}
