// Analysing many pictures at once: the analyses and their cache files are
// those of one picture at a time, a content is computed once, and a picture's
// analysis depends on the picture alone.

#include "Analysis/ImageAnalyzer.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/Plist/Plist.hpp"

#include "Support/PictureFixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

using namespace plumet;
using namespace plumet::testing;
namespace fs = std::filesystem;

namespace {

const fs::path examples = PLUMET_EXAMPLES_DIR;

// A sample picture with one byte more after its end, which no decoder reads:
// a content this test process has not analysed yet, whatever ran before.
std::vector<std::uint8_t> unseenCopy(const std::string &picture, std::uint8_t mark) {
    auto bytes = ImageCodec::readFile(examples / picture);
    EXPECT_TRUE(bytes) << picture;
    if (!bytes)
        return {};
    bytes->push_back(mark);
    return *bytes;
}

// Painted titles (both recognition passes find lines) and story pictures
// (the foreground decides most of the subject map).
const char *const samples[] = {"a-tiny-seed/images/cover-fr.jpg",
                               "a-house-for-mouse/images/cover.jpg", "a-tiny-seed/images/01.jpg",
                               "a-tiny-seed/images/05.jpg", "a-house-for-mouse/images/07.jpg"};

std::vector<std::uint8_t> cacheBytes(const ImageAnalysis &analysis, const fs::path &scratch) {
    ImageAnalyzer::writeCache(analysis, scratch);
    auto bytes = ImageCodec::readFile(scratch);
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

} // namespace

TEST(ParallelAnalysis, ABatchGivesTheAnalysesAndCacheFilesOfOnePictureAtATime) {
    TempDir dir;
    std::vector<fs::path> pictures;
    std::vector<std::vector<std::uint8_t>> contents;
    for (const char *sample : samples) {
        contents.push_back(unseenCopy(sample, 1));
        pictures.push_back((dir / "p") += std::to_string(pictures.size()) + ".jpg");
        writeBytes(pictures.back(), contents.back());
    }
    auto batch = ImageAnalyzer::analyses(pictures, dir / ".cache");
    ASSERT_EQ(batch.size(), pictures.size());

    // One at a time, on this thread, in the reverse order.
    for (std::size_t i = pictures.size(); i-- > 0;) {
        SCOPED_TRACE(samples[i]);
        auto alone = ImageAnalyzer::compute(contents[i]);
        ASSERT_TRUE(alone && batch[i]);
        EXPECT_TRUE(*batch[i] == *alone) << "the batch's analysis differs";
        fs::path file =
            dir / ".cache" / "analysis" / (ImageAnalyzer::cacheKey(contents[i]) + ".plist");
        EXPECT_TRUE(ImageCodec::readFile(file) == cacheBytes(*alone, dir / "alone.plist"))
            << "the batch's cache file differs";
    }
    EXPECT_FALSE(batch[0]->words.empty()) << "the painted title was read";
}

// Engines made ahead read as those a recognition makes for itself, and a
// batch that starts while they are being made waits for them: the analyses
// are those of one picture at a time. Engines made ahead for nothing go
// quietly with their maker.
TEST(ParallelAnalysis, EnginesMadeAheadLeaveTheAnalysesAsOnePictureAtATime) {
    TempDir dir;
    std::vector<fs::path> pictures;
    std::vector<std::vector<std::uint8_t>> contents;
    for (const char *sample : {samples[0], samples[1], samples[3]}) {
        contents.push_back(unseenCopy(sample, 6));
        pictures.push_back((dir / "p") += std::to_string(pictures.size()) + ".jpg");
        writeBytes(pictures.back(), contents.back());
    }
    std::vector<ImageAnalyzer::Analysis> batch;
    {
        ImageAnalyzer::EnginesAhead engines(int(pictures.size()));
        batch = ImageAnalyzer::analyses(pictures, dir / ".cache");
    }
    ASSERT_EQ(batch.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        auto alone = ImageAnalyzer::compute(contents[i]);
        ASSERT_TRUE(alone && batch[i]) << pictures[i];
        EXPECT_TRUE(*batch[i] == *alone) << pictures[i] << ": the batch's analysis differs";
    }
    EXPECT_FALSE(batch[0]->words.empty()) << "the painted title was read";
    { ImageAnalyzer::EnginesAhead unused(2); }
}

// The foreground's colour models start from a random draw: were the drawing
// to go on from the picture analysed before on the same thread, a picture's
// subject map would depend on the order of the analyses and on the thread.
TEST(ParallelAnalysis, APictureAnalysesTheSameWhateverWasAnalysedBefore) {
    for (const char *sample : samples) {
        SCOPED_TRACE(sample);
        auto bytes = unseenCopy(sample, 2);
        auto first =
            std::async(std::launch::async, [&] { return ImageAnalyzer::compute(bytes, false); });
        auto afterOthers = std::async(std::launch::async, [&] {
            for (const char *other : samples)
                ImageAnalyzer::compute(unseenCopy(other, 3), false);
            return ImageAnalyzer::compute(bytes, false);
        });
        auto a = first.get();
        auto b = afterOthers.get();
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(a->subject == b->subject) << "the subject maps differ";
    }
}

TEST(ParallelAnalysis, EachContentIsComputedOnceAndWhatIsNoPictureGivesNothing) {
    TempDir dir;
    auto cover = unseenCopy(samples[0], 4);
    auto story = unseenCopy(samples[2], 4);
    writeBytes(dir / "cover.jpg", cover);
    writeBytes(dir / "same-cover.jpg", cover);
    writeBytes(dir / "story.jpg", story);
    const std::string text = "not a picture";
    writeBytes(dir / "notes.jpg", {text.begin(), text.end()});
    std::vector<fs::path> pictures = {dir / "cover.jpg", dir / "notes.jpg", dir / "same-cover.jpg",
                                      dir / "missing.jpg", dir / "story.jpg"};

    // One picture of the batch asked for alone meanwhile, as a page being
    // laid out on another thread would: it waits for the batch's result or
    // the batch finds its result, never a second computation.
    auto single = std::async(std::launch::async,
                             [&] { return ImageAnalyzer::analysis(pictures[4], dir / ".cache"); });
    auto batch = ImageAnalyzer::analyses(pictures, dir / ".cache");
    ASSERT_EQ(batch.size(), pictures.size());
    EXPECT_TRUE(batch[0] && batch[4]);
    EXPECT_EQ(batch[0], batch[2]) << "a second computation would have made a second object";
    EXPECT_FALSE(batch[1]);
    EXPECT_FALSE(batch[3]);
    EXPECT_EQ(single.get(), batch[4]);

    std::size_t files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir / ".cache" / "analysis"))
        ++files;
    EXPECT_EQ(files, 2u);
    // Asked again, everything comes from memory.
    EXPECT_EQ(ImageAnalyzer::analyses(pictures, std::nullopt), batch);
}

// A picture of the batch that cannot be analysed, or whose cache file is
// spoilt, is given what asking for it alone gives, and the pictures around it
// are analysed as if it were not there.
TEST(ParallelAnalysis, APictureThatFailsLeavesTheRestOfTheBatchAsAlone) {
    TempDir dir;
    auto before = unseenCopy(samples[2], 5);
    auto after = unseenCopy(samples[3], 5);
    auto respoilt = unseenCopy(samples[4], 5);
    writeBytes(dir / "before.jpg", before);
    writeBytes(dir / "after.jpg", after);
    writeBytes(dir / "spoilt-cache.jpg", respoilt);
    const fs::path spoiltFile =
        dir / ".cache" / "analysis" / (ImageAnalyzer::cacheKey(respoilt) + ".plist");
    const std::string spoilt = "bplist00 cut short";
    writeBytes(spoiltFile, {spoilt.begin(), spoilt.end()});

    struct Failing {
        const char *name;
        std::function<void(const fs::path &)> make;
    };
    const Failing failing[] = {
        {"text.jpg",
         [](const fs::path &p) {
             const std::string text = "a note, not a picture";
             writeBytes(p, {text.begin(), text.end()});
         }},
        {"empty.jpg", [](const fs::path &p) { writeBytes(p, {}); }},
        {"folder.jpg", [](const fs::path &p) { fs::create_directory(p); }},
        {"missing.jpg", [](const fs::path &) {}},
    };
    std::vector<fs::path> pictures = {dir / "before.jpg"};
    for (const auto &bad : failing) {
        bad.make(dir / bad.name);
        pictures.push_back(dir / bad.name);
    }
    pictures.push_back(dir / "spoilt-cache.jpg");
    pictures.push_back(dir / "after.jpg");

    auto batch = ImageAnalyzer::analyses(pictures, dir / ".cache");
    ASSERT_EQ(batch.size(), pictures.size());
    for (std::size_t i = 0; i < std::size(failing); ++i) {
        SCOPED_TRACE(failing[i].name);
        EXPECT_FALSE(batch[i + 1]);
        EXPECT_FALSE(ImageAnalyzer::analysis(pictures[i + 1], dir / ".cache"));
    }
    const std::pair<std::size_t, const std::vector<std::uint8_t> *> analysed[] = {
        {0, &before}, {pictures.size() - 2, &respoilt}, {pictures.size() - 1, &after}};
    for (const auto &[index, content] : analysed) {
        SCOPED_TRACE(pictures[index].filename().string());
        auto alone = ImageAnalyzer::compute(*content);
        ASSERT_TRUE(alone && batch[index]);
        EXPECT_TRUE(*batch[index] == *alone) << "the batch's analysis differs";
    }
    EXPECT_TRUE(ImageCodec::readFile(spoiltFile) ==
                cacheBytes(*batch[pictures.size() - 2], dir / "sound.plist"))
        << "the spoilt cache file was written again";
}
