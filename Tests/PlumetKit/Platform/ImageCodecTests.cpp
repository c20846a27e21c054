#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Platform/ImageCodec/CairoImage.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"

#include "PlumetKit/TestSupport/JPEGFixtures.hpp"
#include "PlumetKit/TestSupport/PNGFixtures.hpp"
#include "Support/CoarseFileTimes.hpp"
#include "Support/PictureFixtures.hpp"

#include <cairo.h>
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace plumet;
using namespace plumet::testing;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> encodeWebP(const RGBAImage &image, std::optional<int> orientation = {}) {
    // Straight-alpha RGBA for the encoder; our fixtures are opaque.
    std::vector<std::uint8_t> rgba;
    for (auto p : image.pixels)
        rgba.insert(rgba.end(), {RGBAImage::red(p), RGBAImage::green(p), RGBAImage::blue(p),
                                 RGBAImage::alpha(p)});
    std::uint8_t *out = nullptr;
    std::size_t size =
        WebPEncodeLosslessRGBA(rgba.data(), image.width, image.height, image.width * 4, &out);
    std::vector<std::uint8_t> bytes(out, out + size);
    WebPFree(out);
    if (!orientation)
        return bytes;
    // The extended container: VP8X (with the EXIF flag), the image chunk, EXIF.
    auto exif = exifWithOrientation(*orientation, false);
    if (exif.size() % 2)
        exif.push_back(0);
    std::vector<std::uint8_t> result = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    auto put32 = [&](std::uint32_t v) {
        for (int shift : {0, 8, 16, 24})
            result.push_back(std::uint8_t(v >> shift));
    };
    auto put24 = [&](std::uint32_t v) {
        for (int shift : {0, 8, 16})
            result.push_back(std::uint8_t(v >> shift));
    };
    result.insert(result.end(), {'V', 'P', '8', 'X'});
    put32(10);
    result.insert(result.end(), {0x08, 0, 0, 0});
    put24(std::uint32_t(image.width - 1));
    put24(std::uint32_t(image.height - 1));
    result.insert(result.end(), bytes.begin() + 12, bytes.end());
    result.insert(result.end(), {'E', 'X', 'I', 'F'});
    put32(std::uint32_t(exif.size()));
    result.insert(result.end(), exif.begin(), exif.end());
    std::uint32_t riffSize = std::uint32_t(result.size() - 8);
    for (int i = 0; i < 4; ++i)
        result[4 + i] = std::uint8_t(riffSize >> (8 * i));
    return result;
}

// Red on the left and blue on the right, stored; how each orientation shows it.
struct OrientationCase {
    int orientation;
    int width, height;                  // upright size
    std::uint32_t topLeft, bottomRight; // upright corners
};

const OrientationCase orientationCases[] = {
    {1, 8, 4, opaqueRed, opaqueBlue}, {2, 8, 4, opaqueBlue, opaqueRed},
    {3, 8, 4, opaqueBlue, opaqueRed}, {4, 8, 4, opaqueRed, opaqueBlue},
    {5, 4, 8, opaqueRed, opaqueBlue}, {6, 4, 8, opaqueRed, opaqueBlue},
    {7, 4, 8, opaqueBlue, opaqueRed}, {8, 4, 8, opaqueBlue, opaqueRed},
};

::testing::AssertionResult colourNear(std::uint32_t actual, std::uint32_t expected,
                                      int tolerance = 8) {
    for (int shift : {24, 16, 8, 0}) {
        int a = int(actual >> shift & 255), e = int(expected >> shift & 255);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(ImageCodec, FormatIsToldByTheFirstBytes) {
    auto picture = solidImage(4, 4, opaqueRed);
    EXPECT_EQ(ImageCodec::detectFormat(ImageCodec::encodeJPEG(picture)), ImageFormat::jpeg);
    EXPECT_EQ(ImageCodec::detectFormat(ImageCodec::encodePNG(picture)), ImageFormat::png);
    EXPECT_EQ(ImageCodec::detectFormat(encodeWebP(picture)), ImageFormat::webp);
    const std::string text = "this is no picture at all";
    std::vector<std::uint8_t> textBytes(text.begin(), text.end());
    EXPECT_EQ(ImageCodec::detectFormat(textBytes), std::nullopt);
    EXPECT_EQ(ImageCodec::probe(textBytes), std::nullopt);
    EXPECT_EQ(ImageCodec::decode(textBytes), std::nullopt);
    EXPECT_EQ(ImageCodec::decode({}), std::nullopt);

    // A PNG named .jpg is still read as the PNG it is.
    TempDir dir;
    writeBytes(dir / "misnamed.jpg", ImageCodec::encodePNG(picture));
    auto info = ImageCodec::probeFile(dir / "misnamed.jpg");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format, ImageFormat::png);
    EXPECT_TRUE(ImageCodec::decodeFile(dir / "misnamed.jpg"));
    EXPECT_EQ(ImageCodec::probeFile(dir / "missing.jpg"), std::nullopt);
}

TEST(ImageCodec, OrientationIsAppliedOnEveryFormatAndPath) {
    auto stored = redLeftBlueRight(8, 4);
    for (const auto &c : orientationCases) {
        SCOPED_TRACE(c.orientation);
        auto upright = ImageCodec::orient(stored, c.orientation);
        EXPECT_EQ(upright.width, c.width);
        EXPECT_EQ(upright.height, c.height);
        EXPECT_EQ(upright.at(0, 0), c.topLeft);
        EXPECT_EQ(upright.at(c.width - 1, c.height - 1), c.bottomRight);
    }

    auto wide = redLeftBlueRight(64, 32);
    const std::pair<const char *, std::vector<std::uint8_t>> files[] = {
        {"jpeg", withJPEGOrientation(ImageCodec::encodeJPEG(wide), 6)},
        {"png", withPNGOrientation(ImageCodec::encodePNG(wide), 6)},
        {"webp", encodeWebP(wide, 6)},
    };
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        auto info = ImageCodec::probe(bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->orientation, 6);
        EXPECT_EQ(info->width, 64);
        EXPECT_EQ(info->orientedWidth(), 32);
        EXPECT_EQ(info->orientedHeight(), 64);
        // Full size and thumbnail both come back upright: red on top.
        for (std::optional<int> maxPixels : {std::optional<int>{}, std::optional<int>{16}}) {
            auto image = ImageCodec::decode(bytes, maxPixels);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width, maxPixels ? 8 : 32);
            EXPECT_EQ(image->height, maxPixels ? 16 : 64);
            EXPECT_TRUE(colourNear(image->at(1, 1), opaqueRed));
            EXPECT_TRUE(colourNear(image->at(image->width - 2, image->height - 2), opaqueBlue));
        }
    }
}

TEST(ImageCodec, ThumbnailsBoundTheLongerSideAndNeverEnlarge) {
    auto jpeg = ImageCodec::encodeJPEG(redLeftBlueRight(3000, 2000));
    auto thumb = ImageCodec::decode(jpeg, 1024);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 1024);
    EXPECT_EQ(thumb->height, 683);
    EXPECT_TRUE(colourNear(thumb->at(10, 10), opaqueRed));
    EXPECT_TRUE(colourNear(thumb->at(1000, 670), opaqueBlue));

    auto small = ImageCodec::decode(ImageCodec::encodePNG(solidImage(30, 20, opaqueGreen)), 1024);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 30);
    EXPECT_EQ(small->height, 20);

    auto webp = ImageCodec::decode(encodeWebP(solidImage(400, 100, opaqueGreen)), 100);
    ASSERT_TRUE(webp);
    EXPECT_EQ(webp->width, 100);
    EXPECT_EQ(webp->height, 25);
}

TEST(ImageCodec, SizeIsReadFromTheHeaderAlone) {
    auto jpeg = withJPEGOrientation(ImageCodec::encodeJPEG(solidImage(300, 200, opaqueRed)), 8);
    auto png = ImageCodec::encodePNG(solidImage(300, 200, opaqueRed));
    // Only the headers: everything after the first 700 bytes is cut off.
    for (auto bytes : {jpeg, png}) {
        bytes.resize(std::min<std::size_t>(bytes.size(), 700));
        auto info = ImageCodec::probe(bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->width, 300);
        EXPECT_EQ(info->height, 200);
    }
    EXPECT_EQ(ImageCodec::probe(jpeg)->orientation, 8);
}

TEST(ImageCodec, ZeroSizedHeadersAreNoPicture) {
    auto png = ImageCodec::encodePNG(solidImage(4, 4, opaqueRed));
    std::fill(png.begin() + 16, png.begin() + 20, 0); // IHDR width 0
    EXPECT_EQ(ImageCodec::probe(png), std::nullopt);
    EXPECT_EQ(ImageCodec::decode(png), std::nullopt);

    auto jpeg = ImageCodec::encodeJPEG(solidImage(4, 4, opaqueRed));
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 7] = jpeg[i + 8] = 0; // frame width 0
            break;
        }
    }
    EXPECT_EQ(ImageCodec::probe(jpeg), std::nullopt);
    EXPECT_EQ(ImageCodec::decode(jpeg), std::nullopt);
}

// A 16-bit PNG reads as its 8-bit twin whatever colour chunk the two carry:
// without one both are sRGB, with one both follow it.
TEST(ImageCodec, SixteenBitPNGsReadAsTheirEightBitTwins) {
    RGBAImage picture = fourColourPicture(8, 6);
    for (PNGColourChunk chunk : {PNGColourChunk::none, PNGColourChunk::sRGB,
                                 PNGColourChunk::gamma22, PNGColourChunk::gammaLinear}) {
        SCOPED_TRACE(int(chunk));
        auto eight = ImageCodec::decode(rgbPNG(picture, 8, chunk));
        auto sixteen = ImageCodec::decode(rgbPNG(picture, 16, chunk));
        ASSERT_TRUE(eight && sixteen);
        ASSERT_EQ(sixteen->pixels.size(), eight->pixels.size());
        for (std::size_t i = 0; i < eight->pixels.size(); ++i)
            ASSERT_TRUE(colourNear(sixteen->pixels[i], eight->pixels[i], 1)) << i;
        if (chunk == PNGColourChunk::none || chunk == PNGColourChunk::sRGB) {
            EXPECT_TRUE(colourNear(sixteen->at(0, 0), 0xFF2DD280, 1));
        }
        if (chunk == PNGColourChunk::gammaLinear) {
            EXPECT_FALSE(colourNear(sixteen->at(0, 0), 0xFF2DD280, 8)) << "linear light, lighter";
        }
    }
}

TEST(ImageCodec, EncodersRoundTrip) {
    // Half-transparent pixels survive PNG's straight alpha within rounding.
    RGBAImage picture = redLeftBlueRight(6, 3);
    picture.pixels[0] = RGBAImage::pack(128, 64, 32, 0);
    picture.pixels[1] = 0;
    auto png = ImageCodec::decode(ImageCodec::encodePNG(picture));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->pixels.size(), picture.pixels.size());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        EXPECT_TRUE(colourNear(png->pixels[i], picture.pixels[i], 1)) << i;

    auto jpeg = ImageCodec::decode(ImageCodec::encodeJPEG(redLeftBlueRight(32, 16)));
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(colourNear(jpeg->at(2, 2), opaqueRed, 12));
    EXPECT_THROW(ImageCodec::encodePNG(RGBAImage{}), ImageCodecError);
}

TEST(ImageCodec, CairoSurfaceSharesThePixels) {
    auto image = std::make_shared<const RGBAImage>(redLeftBlueRight(8, 4));
    auto surface = makeCairoSurface(image);
    ASSERT_TRUE(surface);
    EXPECT_EQ(cairo_image_surface_get_data(surface.get()),
              reinterpret_cast<const unsigned char *>(image->pixels.data()));
    std::weak_ptr<const RGBAImage> watch = image;
    image.reset();
    EXPECT_FALSE(watch.expired()) << "the surface keeps its picture alive";
    auto copy = imageFromCairoSurface(surface.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, redLeftBlueRight(8, 4));
    surface.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(ImageCodec, ReadFileGivesTheWholeFileOrNothing) {
    TempDir dir;
    // Sizes around the reader's steps: empty, one byte, a small read's worth, and
    // more than one of them.
    for (std::size_t size :
         {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(200003)}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = std::uint8_t(i * 7 + i / 256);
        writeBytes(dir / "file.bin", bytes);
        auto read = ImageCodec::readFile(dir / "file.bin");
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, bytes);
    }
    EXPECT_FALSE(ImageCodec::readFile(dir / "missing.bin"));
    EXPECT_FALSE(ImageCodec::readFile(dir.path()));
}

// Files handed over from the thread's kept buffer: each exactly as large as
// it is, after a larger or a smaller one, and a file read while another's
// bytes are in use leaves those untouched.
TEST(ImageCodec, FilesLentFromTheThreadsBufferAreEachWhole) {
    TempDir dir;
    auto fileOf = [&](const std::string &name, std::size_t size, std::uint8_t seed) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = std::uint8_t(seed + i * 13);
        writeBytes(dir / name, bytes);
        return bytes;
    };
    auto large = fileOf("large.bin", 300001, 1);
    auto small = fileOf("small.bin", 17, 2);
    auto empty = fileOf("empty.bin", 0, 3);
    auto lent = [&](const fs::path &file) {
        std::optional<std::vector<std::uint8_t>> seen;
        bool read = ImageCodec::withFile(file, ImageCodec::maxFileBytes, [&](auto bytes) {
            seen.emplace(bytes.begin(), bytes.end());
        });
        EXPECT_EQ(read, seen.has_value());
        return seen;
    };
    EXPECT_EQ(lent(dir / "large.bin"), large);
    EXPECT_EQ(lent(dir / "small.bin"), small);
    EXPECT_EQ(lent(dir / "empty.bin"), empty);
    EXPECT_EQ(lent(dir / "large.bin"), large);

    std::vector<std::uint8_t> outer, inner;
    ImageCodec::withFile(dir / "small.bin", ImageCodec::maxFileBytes, [&](auto bytes) {
        inner = *lent(dir / "large.bin");
        outer.assign(bytes.begin(), bytes.end());
    });
    EXPECT_EQ(outer, small);
    EXPECT_EQ(inner, large);

    EXPECT_FALSE(lent(dir / "missing.bin"));
    EXPECT_FALSE(lent(dir.path()));
    EXPECT_FALSE(ImageCodec::withFile(dir / "large.bin", 1000, [](auto) { FAIL(); }));
}

// A file's digest is its bytes' SHA-256 however often it is asked for, also
// right after the file was rewritten with as many other bytes (its times may
// not have moved), and absent where reading would fail.
TEST(ImageCodec, FileDigestFollowsTheFilesBytes) {
    TempDir dir;
    auto digestOf = [](const std::string &text) { return Hash::sha256(text); };
    writeBytes(dir / "p.bin", {'a', 'b', 'c'});
    EXPECT_EQ(ImageCodec::fileDigest(dir / "p.bin"), digestOf("abc"));
    EXPECT_EQ(ImageCodec::fileDigest(dir / "p.bin"), digestOf("abc"));
    writeBytes(dir / "p.bin", {'x', 'y', 'z'});
    EXPECT_EQ(ImageCodec::fileDigest(dir / "p.bin"), digestOf("xyz"));
    EXPECT_FALSE(ImageCodec::fileDigest(dir / "missing.bin"));
    EXPECT_FALSE(ImageCodec::fileDigest(dir.path()));
    writeBytes(dir / "huge.bin", {'h'});
    fs::resize_file(dir / "huge.bin", ImageCodec::maxFileBytes + 1);
    EXPECT_FALSE(ImageCodec::fileDigest(dir / "huge.bin"));
}

// On a file system of two-second times a picture asked for more than a
// second after it was written, and written again within the same step, keeps
// its stamp: its digest is told from its new bytes, not remembered from the
// old ones (which would serve the old picture's analysis).
TEST(ImageCodec, FileDigestFollowsAPictureWrittenAgainWithinItsFileSystemsStep) {
    constexpr long long step = 2'000'000'000;
    TempDir dir;
    CoarseFileTimes times(step);
    waitForAFreshStep(step);
    writeBytes(dir / "p.png", {'a', 'b', 'c'});
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    auto before = FileSystem::stamp(dir / "p.png");
    EXPECT_EQ(ImageCodec::fileDigest(dir / "p.png"), Hash::sha256("abc"));
    writeBytes(dir / "p.png", {'x', 'y', 'z'});
    ASSERT_EQ(FileSystem::stamp(dir / "p.png"), before) << "the step is over too soon";
    EXPECT_EQ(ImageCodec::fileDigest(dir / "p.png"), Hash::sha256("xyz"));
}

// Only regular files within a size are read as pictures, and no header that
// declares more pixels than any print needs is decoded: a FIFO or a device
// would block or never end, a sparse file of gigabytes would be read whole,
// and 74 bytes declaring 30000 × 30000 pixels would take 3.6 GB to decode.
TEST(ImageCodec, FilesThatNeverEndOrAreHugeAreNoPicture) {
    using Fault = ImageCodec::FileFault;
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    auto sound = ImageCodec::encodePNG(solidImage(4, 4, opaqueRed));
    writeBytes(dir / "sparse.png", sound);
    fs::resize_file(dir / "sparse.png", ImageCodec::maxFileBytes + 1);
    writeBytes(dir / "declares.png", pngDeclaring(12000, 10000));
    writeBytes(dir / "sound.png", sound);
    writeBytes(dir / "just-enough.png", pngDeclaring(10000, 10000));

    struct Case {
        fs::path file;
        std::optional<Fault> fault;
        bool readable;
    };
    const Case cases[] = {
        {dir / "fifo.png", Fault::notRegularFile, false},
        {"/dev/zero", Fault::notRegularFile, false},
        {dir / "sparse.png", Fault::tooLarge, false},
        {dir / "declares.png", Fault::tooManyPixels, true},
        {dir / "just-enough.png", std::nullopt, true},
        {dir / "sound.png", std::nullopt, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.string());
        auto probe = ImageCodec::inspectFile(c.file);
        EXPECT_EQ(probe.fault, c.fault);
        EXPECT_EQ(ImageCodec::probeFile(c.file).has_value(), !c.fault);
        EXPECT_EQ(ImageCodec::readFile(c.file).has_value(), c.readable);
        if (c.fault) {
            EXPECT_FALSE(ImageCodec::decodeFile(c.file));
        }
    }
    EXPECT_EQ(ImageCodec::inspectFile(dir / "declares.png").info,
              (ImageInfo{ImageFormat::png, 12000, 10000, 1}));
    EXPECT_FALSE(ImageCodec::probe(pngDeclaring(30000, 30000)));
    EXPECT_FALSE(ImageCodec::decode(pngDeclaring(30000, 30000)));
    EXPECT_FALSE(ImageCodec::decode(pngDeclaring(65535, 65535), 512)) << "not even scaled";
    EXPECT_TRUE(ImageCodec::decode(sound));
}

// A JPEG that stops early still decodes, the decoder making up the rest:
// the picture says part of it is missing, at any size it is decoded at.
// Faults the decoder warns of that lose nothing (stray bytes before a
// marker), bytes after the end and a missing end marker alone leave a whole
// picture: without its end marker a JPEG decodes to the very pixels it
// decodes to with it.
TEST(ImageCodec, APictureCutShortDecodesWithPartMissing) {
    const std::vector<std::uint8_t> sample = sampleJPEG();
    ASSERT_GT(sample.size(), 10000u);
    struct Case {
        std::string kind;
        std::vector<std::uint8_t> bytes;
        PictureFlaw flaw;
    };
    std::vector<Case> cases{
        {"the sound JPEG", sample, PictureFlaw::none},
        {"a sound PNG", ImageCodec::encodePNG(redLeftBlueRight(64, 48)), PictureFlaw::none},
        {"a sound WebP", encodeWebP(redLeftBlueRight(64, 48)), PictureFlaw::none},
        {"without its end marker alone", {sample.begin(), sample.end() - 2}, PictureFlaw::none},
    };
    for (const BrokenPicture &cut : cutPictures(sample))
        cases.push_back({cut.kind, cut.bytes, PictureFlaw::endsEarly});
    std::vector<std::uint8_t> trailing = sample;
    trailing.insert(trailing.end(), {'m', 'o', 'r', 'e', 0xFF, 0xD8});
    cases.push_back({"bytes after its end", trailing, PictureFlaw::none});
    // Stray bytes between the picture's data and its end marker, more than
    // the decoder reads ahead, so that it warns of them.
    std::vector<std::uint8_t> stray = sample;
    stray.insert(stray.end() - 2, 16, 0x11);
    cases.push_back({"stray bytes before the end marker", stray, PictureFlaw::none});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        for (std::optional<int> size : {std::optional<int>(), std::optional<int>(64)}) {
            std::optional<ImageCodec::Decoded> decoded = ImageCodec::decodeChecked(c.bytes, size);
            ASSERT_TRUE(decoded) << "decoded at " << size.value_or(0);
            EXPECT_EQ(decoded->flaw, c.flaw) << "decoded at " << size.value_or(0);
            EXPECT_EQ(decoded->picture, ImageCodec::decode(c.bytes, size));
        }
    }

    // Without its end marker the picture is the whole picture, pixel for
    // pixel, in baseline and in progressive coding.
    const std::vector<std::uint8_t> progressive = progressiveJPEG(*ImageCodec::decode(sample));
    for (const auto &complete : {sample, progressive}) {
        for (std::optional<int> size : {std::optional<int>(), std::optional<int>(64)}) {
            SCOPED_TRACE("decoded at " + std::to_string(size.value_or(0)));
            auto unended = ImageCodec::decodeChecked(withoutEndMarker(complete), size);
            ASSERT_TRUE(unended);
            EXPECT_EQ(unended->flaw, PictureFlaw::none);
            EXPECT_EQ(unended->picture, ImageCodec::decode(complete, size));
        }
    }

    // The rows that arrived are the picture's own, the rest one made-up grey.
    auto whole = ImageCodec::decode(sample);
    auto third = ImageCodec::decode(cutPictures(sample).front().bytes);
    ASSERT_TRUE(whole && third);
    ASSERT_EQ(third->width, whole->width);
    ASSERT_EQ(third->height, whole->height);
    EXPECT_EQ(third->at(whole->width / 2, 2), whole->at(whole->width / 2, 2));
    std::uint32_t bottom = third->at(0, third->height - 1);
    EXPECT_EQ(third->at(third->width - 1, third->height - 1), bottom);
    EXPECT_NE(whole->at(0, whole->height - 1), bottom);
}

namespace {

// Every real picture of the sample books, in order.
std::vector<fs::path> samplePictures() {
    std::vector<fs::path> pictures;
    for (const auto &entry : fs::recursive_directory_iterator(PLUMET_EXAMPLES_DIR)) {
        if (entry.path().extension() == ".jpg")
            pictures.push_back(entry.path());
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

// A sample picture as stored (no coding), or rewritten in `coding`.
struct SampleCoding {
    const char *name;
    std::optional<JPEGCoding> coding;

    std::vector<std::uint8_t> of(const fs::path &picture) const {
        const std::vector<std::uint8_t> stored = *ImageCodec::readFile(picture);
        return coding ? transcoded(stored, *coding) : stored;
    }
};

} // namespace

// A download cut short and then "repaired" with an end marker after the
// bytes that arrived: the decoder meets the marker before the last scan's
// data is all read, or the scans stop before they send the whole picture,
// so part of the picture is missing, however it is asked. The same picture
// without its end marker, or with bytes after it, is whole. Every real
// picture of the sample books as stored (one scan), rewritten with restart
// markers, progressive (ten scans, the last ones refining the first ones'
// bits) and arithmetic-coded: cut to a third and to 90 %, and between two scans. One
// cut before its scan's data (a third of a file of large headers) gives no
// picture at all. (An arithmetic decoder reads on past the end of a scan's
// data without a word, since its coder may leave out the last bytes of a
// scan that ends calmly: a picture cut inside its last scan is told only
// when its end marker is missing too.)
TEST(ImageCodec, ARealPictureCutAndClosedWithAnEndMarkerHasPartMissing) {
    const std::vector<fs::path> pictures = samplePictures();
    ASSERT_GE(pictures.size(), 20u);
    const SampleCoding codings[] = {
        {"as stored", std::nullopt},
        {"with restart markers", JPEGCoding{.restartRows = 2}},
        {"progressive", JPEGCoding{.progressive = true}},
        {"arithmetic", JPEGCoding{.arithmetic = true}},
        {"progressive, arithmetic", JPEGCoding{.progressive = true, .arithmetic = true}},
    };
    for (const fs::path &picture : pictures) {
        for (const SampleCoding &coding : codings) {
            SCOPED_TRACE(picture.string() + ", " + coding.name);
            const std::vector<std::uint8_t> sound = coding.of(picture);
            ASSERT_FALSE(sound.empty());
            const bool arithmetic = coding.coding && coding.coding->arithmetic;
            const std::vector<std::size_t> scans = scanStarts(sound);
            const std::size_t scanDataBegins = scanData(sound).at(0).first;
            std::vector<std::uint8_t> trailing = sound;
            trailing.insert(trailing.end(), {'m', 'o', 'r', 'e', 0xFF, 0xD8});
            struct Case {
                std::string kind;
                std::vector<std::uint8_t> bytes;
                PictureFlaw flaw;
                bool decodes;
            };
            std::vector<Case> cases{
                {"whole", sound, PictureFlaw::none, true},
                {"with bytes after its end", trailing, PictureFlaw::none, true},
            };
            if (!arithmetic) {
                // A third of a file of large headers is before its first
                // scan's data; else where a scan's data is cut short.
                std::size_t third = sound.size() / 3;
                if (third > scanDataBegins)
                    third = inScanData(sound, third);
                cases.insert(
                    cases.end(),
                    {{"without its end marker", withoutEndMarker(sound), PictureFlaw::none, true},
                     {"cut to a third, closed", closed(firstBytes(sound, third)),
                      PictureFlaw::endsEarly, third > scanDataBegins},
                     {"cut to 90 %, closed",
                      closed(firstBytes(sound, inScanData(sound, sound.size() * 9 / 10))),
                      PictureFlaw::endsEarly, true}});
            }
            for (std::size_t i = 1; i < scans.size(); ++i) {
                const std::string before = "cut before scan " + std::to_string(i + 1);
                cases.push_back(
                    {before, firstBytes(sound, scans[i]), PictureFlaw::endsEarly, true});
                cases.push_back({before + ", closed", closed(firstBytes(sound, scans[i])),
                                 PictureFlaw::endsEarly, true});
            }
            for (const Case &c : cases) {
                SCOPED_TRACE(c.kind);
                // Every size reads every bit of every scan: the picture as
                // stored is decoded whole too, the others at the smallest size.
                std::vector<std::optional<int>> sizes{64};
                if (!coding.coding)
                    sizes.push_back(std::nullopt);
                for (std::optional<int> size : sizes) {
                    std::optional<ImageCodec::Decoded> decoded =
                        ImageCodec::decodeChecked(c.bytes, size);
                    ASSERT_EQ(decoded.has_value(), c.decodes) << "decoded at " << size.value_or(0);
                    if (decoded) {
                        EXPECT_EQ(decoded->flaw, c.flaw) << "decoded at " << size.value_or(0);
                    }
                }
                if (c.decodes) {
                    EXPECT_EQ(ImageCodec::flaw(c.bytes), c.flaw);
                }
            }
        }
    }
}

// A JPEG damaged within its data, its end where it was: its decoder reads
// blocks from the wrong bits from the damage on, and runs into the next
// marker early or late. Such a picture is told as damaged wherever the
// decoder notices, never as one that ends early: a stray marker in a
// scan's data always, a run of lost bytes (zeros) where the decoder
// notices it. Every real picture of the sample books, as stored, with
// restart markers and progressive, a stray marker in the middle of its one
// scan's data or of a progressive picture's largest scan before its last,
// and bytes lost in its first scan. (Bytes lost in a progressive scan that
// a later scan refines may show only in that later scan, which reads its
// bits by the coefficients the damaged scan gave: when that is the last
// scan and it runs short at the end marker, it reads as a picture cut
// inside its last scan, and is told so.)
TEST(ImageCodec, ARealPictureDamagedWithinIsToldAsDamagedNeverAsEndingEarly) {
    const std::vector<fs::path> pictures = samplePictures();
    ASSERT_GE(pictures.size(), 20u);
    const SampleCoding codings[] = {
        {"as stored", std::nullopt},
        {"with restart markers", JPEGCoding{.restartRows = 2}},
        {"progressive", JPEGCoding{.progressive = true}},
    };
    int zeroedToldDamaged = 0;
    for (const fs::path &picture : pictures) {
        for (const SampleCoding &coding : codings) {
            SCOPED_TRACE(picture.string() + ", " + coding.name);
            const std::vector<std::uint8_t> sound = coding.of(picture);
            ASSERT_FALSE(sound.empty());
            // The scan a marker strays into: the only one, or the largest
            // before the last.
            const auto data = scanData(sound);
            std::size_t scan = 0;
            for (std::size_t i = 1; i + 1 < data.size(); ++i) {
                if (data[i].second - data[i].first > data[scan].second - data[scan].first)
                    scan = i;
            }
            std::vector<std::uint8_t> zeroed = sound;
            const std::size_t middle = (data[0].first + data[0].second) / 2;
            std::fill_n(zeroed.begin() + std::ptrdiff_t(middle), 64, 0);
            for (std::optional<int> size : {std::optional<int>(), std::optional<int>(64)}) {
                SCOPED_TRACE("decoded at " + std::to_string(size.value_or(0)));
                auto strayMarker = ImageCodec::decodeChecked(withStrayMarker(sound, scan), size);
                ASSERT_TRUE(strayMarker);
                EXPECT_EQ(strayMarker->flaw, PictureFlaw::damaged);
                if (auto lost = ImageCodec::decodeChecked(zeroed, size)) {
                    EXPECT_NE(lost->flaw, PictureFlaw::endsEarly);
                    EXPECT_EQ(lost->flaw, ImageCodec::flaw(zeroed));
                    zeroedToldDamaged += lost->flaw == PictureFlaw::damaged && size;
                }
            }
        }
    }
    // Most such damage is noticed; the rest decodes without a word.
    EXPECT_GT(zeroedToldDamaged, int(pictures.size()));
}
