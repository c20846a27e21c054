#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/ImageCodec/JPEGWalk.hpp"

#include "PlumetKit/TestSupport/JPEGFixtures.hpp"
#include "Support/PictureFixtures.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace plumet;
using namespace plumet::testing;

namespace {

using Ending = JPEGWalk::Ending;

const char *nameOf(Ending ending) {
    switch (ending) {
    case Ending::endMarker:
        return "end marker";
    case Ending::scansComplete:
        return "scans complete";
    case Ending::cut:
        return "cut";
    }
    return "?";
}

// The stream with a segment inserted right after its start marker.
std::vector<std::uint8_t> withSegment(std::vector<std::uint8_t> jpeg, std::uint8_t marker,
                                      const std::vector<std::uint8_t> &payload) {
    std::size_t length = payload.size() + 2;
    std::vector<std::uint8_t> segment{0xFF, marker, std::uint8_t(length >> 8),
                                      std::uint8_t(length)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// Where the frame header's marker stands.
std::size_t frameMarker(const std::vector<std::uint8_t> &jpeg) {
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2)
            return i + 1;
    return 0;
}

} // namespace

// How a stream ends, told from its markers alone: a real picture whole, cut
// in each of the places a copy may stop, and without its end marker only;
// in baseline and progressive coding. Where the walk cannot tell (the scans
// all began, with or without an end marker after them) the decoder is
// asked, and its answer is the one decoding gives: a scan whose data runs
// out is a part missing, stray bytes after a whole scan are not.
TEST(JPEGWalk, TellsAStreamCutShortFromOneThatLacksOnlyItsEndMarker) {
    const std::vector<std::uint8_t> sample = sampleJPEG();
    ASSERT_GT(sample.size(), 10000u);
    const std::vector<std::uint8_t> progressive = progressiveJPEG(*ImageCodec::decode(sample));
    const std::vector<std::size_t> scans = scanStarts(progressive);
    ASSERT_GE(scans.size(), 5u) << "a progressive stream has many scans";
    ASSERT_EQ(scanStarts(sample).size(), 1u);
    const std::size_t sampleScan = scanStarts(sample).front();

    // An EXIF block that holds a thumbnail, with its own end marker.
    std::vector<std::uint8_t> exif{'E', 'x', 'i', 'f', 0, 0};
    const auto thumbnail = ImageCodec::encodeJPEG(redLeftBlueRight(16, 8));
    exif.insert(exif.end(), thumbnail.begin(), thumbnail.end());
    std::vector<std::uint8_t> arithmetic = withoutEndMarker(sample);
    arithmetic[frameMarker(arithmetic)] = 0xC9;
    std::vector<std::uint8_t> twoFrames = withoutEndMarker(sample);
    const std::size_t frame = frameMarker(twoFrames) - 1;
    const std::size_t frameLength =
        2 + (std::size_t(twoFrames[frame + 2]) << 8 | twoFrames[frame + 3]);
    twoFrames.insert(twoFrames.begin() + std::ptrdiff_t(frame),
                     twoFrames.begin() + std::ptrdiff_t(frame),
                     twoFrames.begin() + std::ptrdiff_t(frame + frameLength));

    struct Case {
        std::string kind;
        std::vector<std::uint8_t> bytes;
        Ending ending;
        bool partMissing;
    };
    std::vector<Case> cases{
        {"the sound JPEG", sample, Ending::endMarker, false},
        {"without its end marker", withoutEndMarker(sample), Ending::scansComplete, false},
        {"cut inside its scan", firstBytes(sample, sample.size() * 9 / 10), Ending::scansComplete,
         true},
        {"cut inside its headers", firstBytes(sample, 100), Ending::cut, true},
        {"cut before its scan", firstBytes(sample, sampleScan), Ending::cut, true},
        {"cut inside its scan header", firstBytes(sample, sampleScan + 6), Ending::cut, true},
        {"a thumbnail's end marker, not its own", withSegment(withoutEndMarker(sample), 0xE1, exif),
         Ending::scansComplete, false},
        {"stray bytes and no end marker",
         [&] {
             std::vector<std::uint8_t> stray = withoutEndMarker(sample);
             stray.insert(stray.end(), 16, 0x11);
             return stray;
         }(),
         Ending::scansComplete, false},
        {"cut inside its scan, closed with an end marker",
         closed(firstBytes(sample, sample.size() * 9 / 10)), Ending::endMarker, true},
        {"arithmetic coding without end marker", arithmetic, Ending::cut, true},
        {"two frames without end marker", twoFrames, Ending::cut, true},
        {"progressive", progressive, Ending::endMarker, false},
        {"progressive without its end marker", withoutEndMarker(progressive), Ending::scansComplete,
         false},
        {"progressive cut inside its last scan",
         firstBytes(progressive, (scans.back() + progressive.size()) / 2), Ending::scansComplete,
         true},
        {"progressive cut inside its last scan, closed with an end marker",
         closed(firstBytes(progressive, (scans.back() + progressive.size()) / 2)),
         Ending::endMarker, true},
        {"text", {'J', 'P', 'E', 'G'}, Ending::cut, false},
        {"nothing", {}, Ending::cut, false},
    };
    // Every scan of a progressive picture sends bits the picture needs, and
    // an end marker put after the scans that arrived does not send them.
    for (std::size_t i = 1; i < scans.size(); ++i) {
        const std::string before = "progressive cut before scan " + std::to_string(i + 1);
        cases.push_back({before, firstBytes(progressive, scans[i]), Ending::cut, true});
        cases.push_back({before + ", closed with an end marker",
                         closed(firstBytes(progressive, scans[i])), Ending::cut, true});
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const PictureFlaw flaw = c.partMissing ? PictureFlaw::endsEarly : PictureFlaw::none;
        EXPECT_STREQ(nameOf(JPEGWalk::ending(c.bytes)), nameOf(c.ending));
        EXPECT_EQ(ImageCodec::flaw(c.bytes), flaw);
        if (auto decoded = ImageCodec::decodeChecked(c.bytes, 64)) {
            EXPECT_EQ(decoded->flaw, flaw) << "as decoding tells it";
        }
    }
}

// Which scans a picture needs is told by what they send: every component,
// every coefficient from the lowest (Ss 0) to the highest (Se 63), down to
// its last bit (Al 0). A picture whose scans stop before that is cut, with
// an end marker after them or not, in Huffman and in arithmetic coding;
// one whose scans all came is whole. Scripts of scans as an author's tools
// may write them: one scan per component, spectral selection alone (bands
// of coefficients, each sent whole), successive approximation alone (every
// coefficient sent a bit short, then its last bit).
TEST(JPEGWalk, AStreamWhoseScansStopBeforeTheWholePictureIsCutEndMarkerOrNot) {
    const std::vector<std::uint8_t> sample = sampleJPEG();
    auto scan = [](std::vector<int> components, int first, int last, int high, int low) {
        jpeg_scan_info info{};
        info.comps_in_scan = int(components.size());
        for (std::size_t i = 0; i < components.size(); ++i)
            info.component_index[i] = components[i];
        info.Ss = first;
        info.Se = last;
        info.Ah = high;
        info.Al = low;
        return info;
    };
    const struct {
        const char *name;
        std::vector<jpeg_scan_info> scans;
    } scripts[] = {
        {"one scan per component",
         {scan({0}, 0, 63, 0, 0), scan({1}, 0, 63, 0, 0), scan({2}, 0, 63, 0, 0)}},
        {"spectral selection",
         {scan({0, 1, 2}, 0, 0, 0, 0), scan({0}, 1, 9, 0, 0), scan({0}, 10, 63, 0, 0),
          scan({1}, 1, 63, 0, 0), scan({2}, 1, 63, 0, 0)}},
        {"successive approximation",
         {scan({0, 1, 2}, 0, 0, 0, 1), scan({0}, 1, 63, 0, 1), scan({1}, 1, 63, 0, 1),
          scan({2}, 1, 63, 0, 1), scan({0, 1, 2}, 0, 0, 1, 0), scan({0}, 1, 63, 1, 0),
          scan({1}, 1, 63, 1, 0), scan({2}, 1, 63, 1, 0)}},
    };
    for (const auto &script : scripts) {
        for (bool arithmetic : {false, true}) {
            SCOPED_TRACE(std::string(script.name) + (arithmetic ? ", arithmetic" : ""));
            const std::vector<std::uint8_t> whole =
                transcoded(sample, JPEGCoding{.arithmetic = arithmetic, .scans = script.scans});
            const std::vector<std::size_t> scans = scanStarts(whole);
            ASSERT_EQ(scans.size(), script.scans.size());
            EXPECT_STREQ(nameOf(JPEGWalk::ending(whole)), nameOf(Ending::endMarker));
            EXPECT_EQ(ImageCodec::flaw(whole), PictureFlaw::none);
            for (std::size_t i = 1; i < scans.size(); ++i) {
                SCOPED_TRACE("cut before scan " + std::to_string(i + 1));
                for (const auto &cut :
                     {firstBytes(whole, scans[i]), closed(firstBytes(whole, scans[i]))}) {
                    EXPECT_STREQ(nameOf(JPEGWalk::ending(cut)), nameOf(Ending::cut));
                    auto decoded = ImageCodec::decodeChecked(cut, 64);
                    ASSERT_TRUE(decoded);
                    EXPECT_EQ(decoded->flaw, PictureFlaw::endsEarly);
                }
            }
        }
    }
}
