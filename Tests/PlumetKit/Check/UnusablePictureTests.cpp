// Why a picture file cannot be used, as a file about to go on a page is
// judged: its header first, then its pixels decoded.
#include "Check/UnusablePicture.hpp"

#include "Support/PictureFixtures.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;

TEST(UnusablePicture, FindsEveryFileThatGivesNoPicture) {
    testing::TempDir dir;
    const std::string notDecodable = "it cannot be decoded as a JPEG, PNG or WebP picture";
    struct Case {
        std::string kind;
        fs::path file;
        std::optional<std::string> reason;
    };
    std::vector<Case> cases;
    for (const testing::BrokenPicture &broken : testing::unusablePictures()) {
        testing::writeBytes(dir / broken.file, broken.bytes);
        cases.push_back({broken.kind, dir / broken.file, broken.reason()});
    }
    RGBAImage picture = testing::redLeftBlueRight(64, 48);
    testing::writeBytes(dir / "sound.jpg", ImageCodec::encodeJPEG(picture));
    testing::writeBytes(dir / "sound.png", ImageCodec::encodePNG(picture));
    // A JPEG whose tail is cut decodes what came before the cut, and no more.
    std::vector<std::uint8_t> tailless = ImageCodec::encodeJPEG(picture);
    tailless.resize(tailless.size() - 20);
    testing::writeBytes(dir / "tailless.jpg", tailless);
    testing::writeBytes(dir / "huge.png", testing::pngDeclaring(30000, 30000));
    ASSERT_EQ(::mkfifo((dir / "fifo.jpg").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.jpg");
    cases.insert(cases.end(),
                 {
                     {"a sound JPEG", dir / "sound.jpg", std::nullopt},
                     {"a sound PNG", dir / "sound.png", std::nullopt},
                     {"a JPEG without its last bytes", dir / "tailless.jpg", testing::endsEarly},
                     {"a PNG declaring too many pixels", dir / "huge.png",
                      "it declares 30000 \u00d7 30000 pixels, more than any print "
                      "needs"},
                     {"a FIFO", dir / "fifo.jpg", "it is not a regular file that can be read"},
                     {"a folder", dir / "folder.jpg", "it is not a regular file that can be read"},
                     {"no file", dir / "gone.jpg", "it is not a regular file that can be read"},
                 });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(UnusablePicture::find(c.file), c.reason);
        // What a failed analysis is told: the same reason for a file that
        // does not decode, since that is what it knows.
        if (c.reason && *c.reason != testing::endsEarly && *c.reason != testing::damaged) {
            EXPECT_EQ(UnusablePicture::reason(c.file), *c.reason);
        }
    }
    EXPECT_EQ(UnusablePicture::sentence("images/cut.jpg", notDecodable),
              "The picture file images/cut.jpg cannot be used: it cannot be decoded as a JPEG, "
              "PNG or WebP picture.");
}

} // namespace
} // namespace plumet
