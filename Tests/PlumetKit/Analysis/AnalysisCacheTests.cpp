#include "Analysis/ImageAnalyzer.hpp"
#include "Platform/Hash.hpp"
#include "Platform/Plist/Plist.hpp"

#include "PlumetKit/TestSupport/AnalysisCacheFixtures.hpp"
#include "PlumetKit/TestSupport/JPEGFixtures.hpp"
#include "PlumetKit/TestSupport/PlistFixtures.hpp"
#include "Support/PictureFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <thread>
#include <utility>

#include <sys/stat.h>

using namespace plumet;
using namespace plumet::testing;
namespace fs = std::filesystem;

namespace {

// A small picture of its own for every test, so that the process-wide memory
// of one test never answers another: stripes whose colours depend on `seed`.
std::vector<std::uint8_t> pictureBytes(int seed) {
    RGBAImage picture = solidImage(64, 48, opaqueWhite);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x / 8 + y / 8) % 2 == 0)
                picture.pixels[std::size_t(y) * 64 + x] = RGBAImage::pack(
                    255, std::uint8_t(seed * 37), std::uint8_t(seed * 91), std::uint8_t(x * 4));
    return ImageCodec::encodeJPEG(picture);
}

std::vector<fs::path> cacheFiles(const fs::path &cacheDir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(cacheDir / "analysis", ec))
        files.push_back(entry.path());
    return files;
}

// The dictionary of a valid cache file, to be spoilt one entry at a time.
PlistValue::Dict validDictionary(const ImageAnalysis &analysis, const fs::path &scratch) {
    ImageAnalyzer::writeCache(analysis, scratch);
    auto bytes = ImageCodec::readFile(scratch);
    return *Plist::read(*bytes)->get<PlistValue::Dict>();
}

void set(PlistValue::Dict &dict, const std::string &key, std::optional<PlistValue> value) {
    std::erase_if(dict, [&](const auto &entry) { return entry.first == key; });
    if (value)
        dict.emplace_back(key, std::move(*value));
}

// Sets one cell of a grid of reals, stored as the files store them.
void setCell(PlistValue::Dict &dict, const std::string &key, std::size_t cell, float value) {
    for (auto &[name, entry] : dict) {
        if (name != key)
            continue;
        auto &data = std::get<PlistValue::Data>(entry.value);
        auto bits = std::bit_cast<std::uint32_t>(value);
        for (std::size_t i = 0; i < 4; ++i)
            data.at(cell * 4 + i) = std::uint8_t(bits >> (8 * i));
    }
}

// The words entry with one word whose box is `box`.
PlistValue wordWithBox(const PlistValue::Array &box) {
    return PlistValue::Array{PlistValue::Dict{{"t", "Graine"}, {"box", box}}};
}

std::uint64_t inodeOf(const fs::path &file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_ino;
}

} // namespace

// A book folder moved or renamed while its picture is analysed: the
// analysis is given, and its cache is not written to a book folder made anew
// at the old path.
TEST(AnalysisCache, AGoneBookFolderIsNotMadeAnew) {
    TempDir dir;
    writeBytes(dir / "page.jpg", pictureBytes(140));
    fs::path gone = dir / "moved-away.twik";
    auto analysis = ImageAnalyzer::analysis(dir / "page.jpg", gone / ".cache");
    ASSERT_TRUE(analysis);
    EXPECT_EQ(analysis->pixelWidth, 64);
    EXPECT_FALSE(fs::exists(gone));
}

TEST(AnalysisCache, KeyNamesTheCacheFileAndTheFileHoldsTheAnalysis) {
    TempDir dir;
    auto bytes = pictureBytes(1);
    writeBytes(dir / "page.jpg", bytes);

    std::string key = ImageAnalyzer::cacheKey(bytes);
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{24}-v6")));
    auto digest = Hash::sha256({reinterpret_cast<const char *>(bytes.data()), bytes.size()});
    EXPECT_EQ(key, Hash::hex(digest).substr(0, 24) + "-v6");

    auto analysis = ImageAnalyzer::analysis(dir / "page.jpg", dir / ".cache");
    ASSERT_TRUE(analysis);
    EXPECT_EQ(analysis->pixelWidth, 64);
    fs::path file = dir / ".cache" / "analysis" / (key + ".plist");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(cacheFiles(dir / ".cache").size(), 1u) << "no temporary file is left behind";
    auto head = ImageCodec::readFile(file);
    EXPECT_EQ(std::string(head->begin(), head->begin() + 8), "bplist00");
    auto back = ImageAnalyzer::readCache(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *analysis);

    // Words go through the file too.
    ImageAnalysis withWords = *analysis;
    withWords.words = {{"Молоко", NRect{0.125, 0.25, 0.5, 0.0625}},
                       {"Graine", NRect{0.5, 0.5, 0.25, 0.25}}};
    ImageAnalyzer::writeCache(withWords, dir / "words.plist");
    EXPECT_EQ(ImageAnalyzer::readCache(dir / "words.plist"), withWords);
}

// An analysis read from its cache file reads its grids where the file lies:
// it must keep them, and its copies theirs, when the file is written again
// with another analysis, removed, or the analysis it was copied from is gone.
TEST(AnalysisCache, AnAnalysisReadOutlivesItsFileReplacedOrRemoved) {
    TempDir dir;
    auto first = ImageAnalyzer::compute(pictureBytes(6));
    auto second = ImageAnalyzer::compute(pictureBytes(7));
    ASSERT_TRUE(first && second);
    ASSERT_NE(first->lum, second->lum);
    fs::path file = dir / "page.plist";
    ImageAnalyzer::writeCache(*first, file);
    auto read = ImageAnalyzer::readCache(file);
    ASSERT_TRUE(read);
    ImageAnalysis copy = *read;

    ImageAnalyzer::writeCache(*second, file);
    EXPECT_EQ(ImageAnalyzer::readCache(file), *second) << "the file holds the new analysis";
    EXPECT_EQ(*read, *first) << "after the file was written again";
    fs::remove(file);
    read.reset();
    EXPECT_EQ(copy, *first) << "after the file and the analysis read were gone";
}

// Another program may write a cache file in place (`cp` over it, `rsync
// --inplace`): an analysis read before keeps its grids as they were read, and
// the process goes on, however the file was cut short or what it holds now.
TEST(AnalysisCache, AnAnalysisReadKeepsItsGridsWhenItsFileIsWrittenInPlace) {
    TempDir dir;
    auto first = ImageAnalyzer::compute(pictureBytes(10));
    ASSERT_TRUE(first);
    // Another picture's cache file, to be written over the first's.
    auto second = ImageAnalyzer::compute(pictureBytes(11));
    ASSERT_TRUE(second && second->subject != first->subject);
    ImageAnalyzer::writeCache(*second, dir / "second.plist");
    const auto secondBytes = *ImageCodec::readFile(dir / "second.plist");

    struct Case {
        const char *name;
        std::function<void(const fs::path &)> change;
    };
    const Case cases[] = {
        {"written over with another analysis",
         [&](const fs::path &file) { writeBytes(file, secondBytes); }},
        {"cut in half",
         [](const fs::path &file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"cut to nothing", [](const fs::path &file) { fs::resize_file(file, 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = dir / "page.plist";
        ImageAnalyzer::writeCache(*first, file);
        auto read = ImageAnalyzer::readCache(file);
        ASSERT_TRUE(read);
        const auto inode = inodeOf(file);
        c.change(file);
        ASSERT_EQ(inodeOf(file), inode) << "the file was changed in place";
        EXPECT_EQ(*read, *first);
        fs::remove(file);
    }
}

// A reader meets a file written in place at any moment of its writing: it
// reads the analysis whole, or nothing, and is never ended by a signal.
TEST(AnalysisCache, ReadingAFileWhileItIsWrittenInPlaceGivesItWholeOrNothing) {
    TempDir dir;
    auto analysis = ImageAnalyzer::compute(pictureBytes(12), false);
    ASSERT_TRUE(analysis);
    fs::path file = dir / "page.plist";
    ImageAnalyzer::writeCache(*analysis, file);
    const auto bytes = *ImageCodec::readFile(file);

    // Cuts the file to nothing and writes it back in two steps, over and over,
    // as `cp` over it does.
    std::atomic<bool> done = false;
    std::thread writer([&] {
        const std::size_t half = bytes.size() / 2;
        while (!done) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(half));
            out.flush();
            std::this_thread::yield();
            out.write(reinterpret_cast<const char *>(bytes.data() + half),
                      std::streamsize(bytes.size() - half));
            out.close();
            // A moment whole, for some reads to find it so.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    int whole = 0;
    for (int attempt = 0; attempt < 300; ++attempt) {
        auto read = ImageAnalyzer::readCache(file);
        if (!read)
            continue;
        ++whole;
        EXPECT_EQ(*read, *analysis);
    }
    done = true;
    writer.join();
    RecordProperty("whole", whole);
}

TEST(AnalysisCache, ContentNotNameIsTheKey) {
    TempDir dir;
    auto bytes = pictureBytes(2);
    writeBytes(dir / "a.jpg", bytes);
    writeBytes(dir / "b.jpg", bytes);
    auto a = ImageAnalyzer::analysis(dir / "a.jpg", dir / ".cache");
    auto b = ImageAnalyzer::analysis(dir / "b.jpg", dir / ".cache");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a, b) << "the same content is analysed once";
    EXPECT_EQ(cacheFiles(dir / ".cache").size(), 1u);

    // One byte changed (the JFIF density, harmless to the picture).
    ASSERT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 10), "JFIF");
    bytes[15] ^= 1;
    writeBytes(dir / "a.jpg", bytes);
    auto changed = ImageAnalyzer::analysis(dir / "a.jpg", dir / ".cache");
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, a);
    EXPECT_EQ(cacheFiles(dir / ".cache").size(), 2u);
}

TEST(AnalysisCache, ReadingChecksEverySize) {
    TempDir dir;
    writeBytes(dir / "page.jpg", pictureBytes(3));
    auto analysis = ImageAnalyzer::analysis(dir / "page.jpg", std::nullopt);
    ASSERT_TRUE(analysis);
    const PlistValue::Dict valid = validDictionary(*analysis, dir / "valid.plist");
    const std::size_t cells = std::size_t(analysis->cols) * analysis->rows;

    struct Case {
        const char *name;
        std::function<void(PlistValue::Dict &)> spoil;
        bool accepted;
    };
    const Case cases[] = {
        {"busy one byte short", [&](auto &d) { set(d, "busy", PlistValue::Data(cells * 4 - 1)); },
         false},
        {"light one byte long", [&](auto &d) { set(d, "light", PlistValue::Data(cells + 1)); },
         false},
        {"no rows", [](auto &d) { set(d, "rows", std::nullopt); }, false},
        {"cols a real", [](auto &d) { set(d, "cols", PlistValue(256.0)); }, false},
        {"cols 0 and rows 0", [](auto &d) { set(d, "cols", 0), set(d, "rows", 0); }, false},
        {"negative cols", [](auto &d) { set(d, "cols", -256); }, false},
        {"huge cols", [](auto &d) { set(d, "cols", std::int64_t(1) << 62); }, false},
        {"cols 257", [](auto &d) { set(d, "cols", 257); }, false},
        {"no pw and ph", [](auto &d) { set(d, "pw", std::nullopt), set(d, "ph", std::nullopt); },
         true},
        {"no words", [](auto &d) { set(d, "words", std::nullopt); }, true},
        {"words not an array", [](auto &d) { set(d, "words", "Graine"); }, true},
        {"a word that is no dictionary",
         [](auto &d) { set(d, "words", PlistValue::Array{PlistValue(1)}); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue::Dict dict = valid;
        c.spoil(dict);
        writeBytes(dir / "spoilt.plist", Plist::writeBinary(dict));
        auto read = ImageAnalyzer::readCache(dir / "spoilt.plist");
        ASSERT_EQ(bool(read), c.accepted);
        if (read) {
            EXPECT_TRUE(read->words.empty());
        }
    }
    PlistValue::Dict noSize = valid;
    set(noSize, "pw", std::nullopt);
    set(noSize, "ph", std::nullopt);
    writeBytes(dir / "nosize.plist", Plist::writeBinary(noSize));
    EXPECT_EQ(ImageAnalyzer::readCache(dir / "nosize.plist")->pixelWidth, 0);

    // Of a list of words, those with a text and four numbers stand; the rest are skipped.
    PlistValue::Dict mixed = valid;
    set(mixed, "words",
        PlistValue::Array{
            PlistValue(
                PlistValue::Dict{{"t", "Graine"}, {"box", PlistValue::Array{0, 0.5, 1, 0.25}}}),
            PlistValue(PlistValue::Dict{{"t", "Trois"}, {"box", PlistValue::Array{0.0, 0.5}}}),
            PlistValue(PlistValue::Dict{{"box", PlistValue::Array{0.0, 0.5, 1.0, 0.25}}})});
    writeBytes(dir / "mixed.plist", Plist::writeBinary(mixed));
    auto read = ImageAnalyzer::readCache(dir / "mixed.plist");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->words,
              (std::vector<ImageAnalysis::PictureWord>{{"Graine", NRect{0, 0.5, 1, 0.25}}}));

    writeBytes(dir / "empty.plist", {});
    EXPECT_FALSE(ImageAnalyzer::readCache(dir / "empty.plist"));
    EXPECT_FALSE(ImageAnalyzer::readCache(dir / "missing.plist"));
    writeBytes(dir / "array.plist", Plist::writeBinary(PlistValue::Array{PlistValue(1)}));
    EXPECT_FALSE(ImageAnalyzer::readCache(dir / "array.plist"));
}

// Every real of a cache file is a fraction and every light cell 0 or 1: a
// value that is no number, infinite or out of its range makes the file
// damaged, wherever it stands. The bounds themselves are sound.
TEST(AnalysisCache, ReadingChecksEveryValue) {
    TempDir dir;
    auto analysis = ImageAnalyzer::compute(pictureBytes(14), false);
    ASSERT_TRUE(analysis);
    const PlistValue::Dict valid = validDictionary(*analysis, dir / "valid.plist");
    const std::size_t cells = std::size_t(analysis->cols) * analysis->rows;
    auto accepts = [&](const PlistValue::Dict &dict) {
        writeBytes(dir / "spoilt.plist", Plist::writeBinary(dict));
        return ImageAnalyzer::readCache(dir / "spoilt.plist").has_value();
    };
    ASSERT_TRUE(accepts(valid));

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const std::pair<float, bool> values[] = {
        {nan, false},
        {-nan, false},
        {infinity, false},
        {-infinity, false},
        {-0.5f, false},
        {1.5f, false},
        {1e30f, false},
        {-1e-30f, false},
        {0.0f, true},
        {-0.0f, true},
        {1.0f, true},
        {0.5f, true},
        // The largest fraction an analysis may make, and the next real above it.
        {1.0f + 1.0f / 4096, true},
        {std::nextafter(1.0f + 1.0f / 4096, 2.0f), false},
        {std::numeric_limits<float>::denorm_min(), true},
        {-std::numeric_limits<float>::denorm_min(), false},
    };
    for (const char *grid : {"lum", "busy", "subject", "r", "g", "b"}) {
        for (std::size_t cell : {std::size_t(0), cells / 2 + 3, cells - 1}) {
            for (auto [value, accepted] : values) {
                SCOPED_TRACE(std::string(grid) + " cell " + std::to_string(cell) + " " +
                             std::to_string(value));
                PlistValue::Dict dict = valid;
                setCell(dict, grid, cell, value);
                EXPECT_EQ(accepts(dict), accepted);
            }
        }
    }

    struct Case {
        const char *name;
        std::function<void(PlistValue::Dict &)> spoil;
        bool accepted;
    };
    const double nanD = std::numeric_limits<double>::quiet_NaN();
    const double infinityD = std::numeric_limits<double>::infinity();
    auto lightWith = [&](std::uint8_t value) {
        PlistValue::Data light = analysis->light.values();
        light[cells - 1] = value;
        return PlistValue(light);
    };
    auto wordBox = [](const PlistValue::Array &box) {
        return [box](PlistValue::Dict &d) { set(d, "words", wordWithBox(box)); };
    };
    const Case cases[] = {
        {"a light cell 2", [&](auto &d) { set(d, "light", lightWith(2)); }, false},
        {"a light cell 255", [&](auto &d) { set(d, "light", lightWith(255)); }, false},
        {"every light cell 1", [&](auto &d) { set(d, "light", PlistValue::Data(cells, 1)); }, true},
        {"a word's x NaN", wordBox({nanD, 0.5, 0.25, 0.25}), false},
        {"a word's y infinite", wordBox({0.5, infinityD, 0.25, 0.25}), false},
        {"a word's width huge", wordBox({0.5, 0.5, 1e300, 0.25}), false},
        {"a word's height negative", wordBox({0.5, 0.5, 0.25, -0.25}), false},
        {"a word's x beyond the picture", wordBox({1.5, 0.5, 0.25, 0.25}), false},
        {"a word over the whole picture", wordBox({0, 0.0, 1, 1.0}), true},
        {"pw negative", [](auto &d) { set(d, "pw", -1); }, false},
        {"ph negative", [](auto &d) { set(d, "ph", -480); }, false},
        {"pw beyond a 32-bit integer", [](auto &d) { set(d, "pw", std::int64_t(1) << 31); }, false},
        {"pw 0", [](auto &d) { set(d, "pw", 0); }, true},
        // Entries the format does not know are passed over, whatever they hold.
        {"an entry of another program's", [](auto &d) { set(d, "partMissing", true); }, true},
        {"another entry false", [](auto &d) { set(d, "partMissing", false); }, true},
        {"another entry a number", [](auto &d) { set(d, "partMissing", 1); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue::Dict dict = valid;
        c.spoil(dict);
        EXPECT_EQ(accepts(dict), c.accepted);
    }
}

TEST(AnalysisCache, ABadCacheFileIsComputedAgainAndReplaced) {
    struct Case {
        const char *name;
        int seed;
        std::function<void(PlistValue::Dict &)> spoil;
    };
    const Case cases[] = {
        {"busy", 4, [](auto &d) { set(d, "busy", PlistValue::Data(3)); }},
        {"cols", 5, [](auto &d) { set(d, "cols", 0), set(d, "rows", 0); }},
        {"a subject cell NaN", 13,
         [](auto &d) { setCell(d, "subject", 100, std::numeric_limits<float>::quiet_NaN()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto bytes = pictureBytes(c.seed);
        writeBytes(dir / "page.jpg", bytes);
        auto reference = ImageAnalyzer::compute(bytes);
        ASSERT_TRUE(reference);
        PlistValue::Dict dict = validDictionary(*reference, dir / "valid.plist");
        c.spoil(dict);
        fs::path file = dir / ".cache" / "analysis" / (ImageAnalyzer::cacheKey(bytes) + ".plist");
        fs::create_directories(file.parent_path());
        writeBytes(file, Plist::writeBinary(dict));

        auto analysis = ImageAnalyzer::analysis(dir / "page.jpg", dir / ".cache");
        ASSERT_TRUE(analysis);
        EXPECT_EQ(*analysis, *reference);
        EXPECT_EQ(ImageAnalyzer::readCache(file), *reference) << "the file was replaced";
    }
}

// A binary property list of a few hundred bytes that describes a tree of
// 2^depth values: a dictionary whose "lum" is a chain of arrays, each holding
// the next one twice.
static std::vector<std::uint8_t> referenceBomb(int depth) {
    std::vector<std::vector<std::uint8_t>> objects{{0xD1, 0x01, 0x02}, {0x53, 'l', 'u', 'm'}};
    for (int i = 0; i < depth; ++i)
        objects.push_back({0xA2, std::uint8_t(i + 3), std::uint8_t(i + 3)});
    objects.push_back({0x10, 0x01});
    return handMadeBinary(objects);
}

// A cache file larger than any analysis can make, one that is no regular
// file, or one whose shared objects expand beyond any analysis is damaged: it
// is never read whole (a FIFO would block for ever, a reference bomb would
// take all memory), and the analysis is computed again and stored in a sound
// file in its place.
TEST(AnalysisCache, ACacheFileNoAnalysisCouldMakeIsComputedAgain) {
    // As XML, trailing spaces do not change what the list says.
    auto asXML = [&](std::size_t padding) {
        std::string xml =
            R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
            R"(<key>cols</key><integer>1</integer><key>rows</key><integer>1</integer>)";
        for (const char *key : {"lum", "busy", "subject", "r", "g", "b"})
            xml += std::string("<key>") + key + "</key><data>AAAAPw==</data>";
        xml += "<key>light</key><data>AQ==</data></dict></plist>" + std::string(padding, ' ');
        return std::vector<std::uint8_t>(xml.begin(), xml.end());
    };
    TempDir dir;
    writeBytes(dir / "small.plist", asXML(1000));
    ASSERT_TRUE(ImageAnalyzer::readCache(dir / "small.plist")) << "the sound form reads";
    // A sound binary file, to be cut short or made to point past its end.
    auto sound = ImageAnalyzer::compute(pictureBytes(19), false);
    ASSERT_TRUE(sound);
    ImageAnalyzer::writeCache(*sound, dir / "sound.plist");
    const auto soundBytes = *ImageCodec::readFile(dir / "sound.plist");
    ASSERT_TRUE(ImageAnalyzer::readCache(dir / "sound.plist")) << "the sound file reads";
    auto cut = [&](std::size_t from, std::size_t to) {
        return std::vector<std::uint8_t>(soundBytes.begin() + std::ptrdiff_t(from),
                                         soundBytes.begin() + std::ptrdiff_t(to));
    };
    const std::size_t end = soundBytes.size();
    // The first grid: a data marker with a four-byte length of its cells.
    const std::uint32_t gridBytes = std::uint32_t(sound->cols * sound->rows * 4);
    const std::uint8_t gridHead[] = {0x4F,
                                     0x12,
                                     std::uint8_t(gridBytes >> 24),
                                     std::uint8_t(gridBytes >> 16),
                                     std::uint8_t(gridBytes >> 8),
                                     std::uint8_t(gridBytes)};
    auto gridAt =
        std::search(soundBytes.begin(), soundBytes.end(), std::begin(gridHead), std::end(gridHead));
    ASSERT_NE(gridAt, soundBytes.end());

    struct Case {
        const char *name;
        std::function<void(const fs::path &)> make;
    };
    const Case cases[] = {
        {"padded to 16 MB", [&](const fs::path &at) { writeBytes(at, asXML(16 << 20)); }},
        {"a FIFO", [](const fs::path &at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a reference bomb of 2^26 values",
         [](const fs::path &at) { writeBytes(at, referenceBomb(26)); }},
        {"a reference bomb of 2^60 values",
         [](const fs::path &at) { writeBytes(at, referenceBomb(60)); }},
        {"cut after its header", [&](const fs::path &at) { writeBytes(at, cut(0, 8)); }},
        {"cut in half", [&](const fs::path &at) { writeBytes(at, cut(0, end / 2)); }},
        {"cut before its last byte", [&](const fs::path &at) { writeBytes(at, cut(0, end - 1)); }},
        {"shorter than its trailer says",
         [&](const fs::path &at) {
             auto bytes = cut(0, end / 2);
             auto trailer = cut(end - 32, end);
             bytes.insert(bytes.end(), trailer.begin(), trailer.end());
             writeBytes(at, bytes);
         }},
        {"a grid whose length points past the end",
         [&](const fs::path &at) {
             auto bytes = soundBytes;
             auto length = bytes.begin() + (gridAt - soundBytes.begin()) + 2;
             std::fill(length, length + 4, std::uint8_t(0x7F));
             writeBytes(at, bytes);
         }},
    };
    int seed = 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A picture of its own each time, which this process has not analysed.
        auto bytes = pictureBytes(seed++);
        writeBytes(dir / "page.jpg", bytes);
        auto reference = ImageAnalyzer::compute(bytes);
        ASSERT_TRUE(reference);
        fs::path file = dir / ".cache" / "analysis" / (ImageAnalyzer::cacheKey(bytes) + ".plist");
        fs::create_directories(file.parent_path());
        c.make(file);
        EXPECT_FALSE(ImageAnalyzer::readCache(file));
        auto analysis = ImageAnalyzer::analysis(dir / "page.jpg", dir / ".cache");
        ASSERT_TRUE(analysis);
        EXPECT_EQ(*analysis, *reference);
        EXPECT_EQ(ImageAnalyzer::readCache(file), *reference) << "the file was replaced";
    }
}

TEST(AnalysisCache, Readiness) {
    TempDir dir;
    EXPECT_TRUE(ImageAnalyzer::isReady(dir / "missing.jpg", dir / ".cache"));

    auto bytes = pictureBytes(6);
    writeBytes(dir / "page.jpg", bytes);
    EXPECT_FALSE(ImageAnalyzer::isReady(dir / "page.jpg", std::nullopt));
    EXPECT_FALSE(ImageAnalyzer::isReady(dir / "page.jpg", dir / ".cache"));
    // A cache file counts as ready without being read, even when empty.
    fs::path file = dir / ".cache" / "analysis" / (ImageAnalyzer::cacheKey(bytes) + ".plist");
    fs::create_directories(file.parent_path());
    writeBytes(file, {});
    EXPECT_TRUE(ImageAnalyzer::isReady(dir / "page.jpg", dir / ".cache"));
    EXPECT_FALSE(ImageAnalyzer::isReady(dir / "page.jpg", std::nullopt));
    ASSERT_TRUE(ImageAnalyzer::analysis(dir / "page.jpg", std::nullopt));
    EXPECT_TRUE(ImageAnalyzer::isReady(dir / "page.jpg", std::nullopt));

    // A file that is no picture: nothing, every time, and no cache file.
    const std::string text = "not a picture";
    writeBytes(dir / "notes.jpg", {text.begin(), text.end()});
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_FALSE(ImageAnalyzer::analysis(dir / "notes.jpg", dir / "other-cache"));
    EXPECT_FALSE(fs::exists(dir / "other-cache" / "analysis"));
    EXPECT_FALSE(ImageAnalyzer::isReady(dir / "notes.jpg", dir / "other-cache"));
}

namespace {

// The twelve entries of every cache file, in the format's own words.
const std::set<std::string> formatEntries = {"cols",  "rows",    "pw", "ph", "lum", "busy",
                                             "light", "subject", "r",  "g",  "b",   "words"};

// The entries of a cache file.
std::set<std::string> entriesOf(const fs::path &file) {
    std::set<std::string> keys;
    auto bytes = ImageCodec::readFile(file);
    auto list = bytes ? Plist::read(*bytes) : std::nullopt;
    if (list && list->get<PlistValue::Dict>())
        for (const auto &[key, value] : *list->get<PlistValue::Dict>())
            keys.insert(key);
    return keys;
}

} // namespace

// A cache file as the format's table lays it out, written by an earlier
// build or another program, is read: the analysis is the file's, not one
// computed (no picture analyses to its grid), and the file is left as it
// was. The files of the format this build never writes ("-v7", which held
// one more entry for a picture cut short) are not read.
TEST(AnalysisCache, AFileOfTheFormatsTableIsReadAndOneOfAnotherVersionIsNot) {
    TempDir dir;
    const fs::path cacheDir = dir / ".cache";
    ASSERT_TRUE(tableAnalysis().isConsistent());

    const auto bytes = pictureBytes(120);
    writeBytes(dir / "page.jpg", bytes);
    const fs::path file = tableFile(cacheDir, bytes, "6");
    writeTableFile(file);
    const auto written = ImageCodec::readFile(file);
    EXPECT_TRUE(ImageAnalyzer::isReady(dir / "page.jpg", cacheDir));
    auto analysis = ImageAnalyzer::analysis(dir / "page.jpg", cacheDir);
    ASSERT_TRUE(analysis);
    EXPECT_EQ(*analysis, tableAnalysis());
    EXPECT_EQ(ImageCodec::readFile(file), written) << "the file is left as it was";
    EXPECT_EQ(cacheFiles(cacheDir).size(), 1u);

    const auto other = pictureBytes(121);
    writeBytes(dir / "other.jpg", other);
    const fs::path seven = tableFile(cacheDir, other, "7");
    writeTableFile(seven);
    EXPECT_FALSE(ImageAnalyzer::isReady(dir / "other.jpg", cacheDir));
    auto computed = ImageAnalyzer::analysis(dir / "other.jpg", cacheDir);
    ASSERT_TRUE(computed);
    EXPECT_EQ(computed->cols, 256) << "computed, not read";
    EXPECT_EQ(computed->pixelWidth, 64);
    EXPECT_EQ(ImageAnalyzer::readCache(tableFile(cacheDir, other, "6")), *computed);
    EXPECT_EQ(ImageAnalyzer::readCache(seven), tableAnalysis()) << "left alone";
}

// A picture cut short whose cache file is there (earlier builds wrote one
// for it as for any picture, and so do other programs): the analysis is
// read from the file, alone or in a batch, and still says part of the
// picture is missing, also when the file was closed with an end marker
// after the bytes that arrived.
TEST(AnalysisCache, APictureCutShortIsToldSoWhenItsAnalysisIsRead) {
    TempDir dir;
    const std::vector<std::uint8_t> sample = sampleJPEG();
    using Ask = std::function<ImageAnalyzer::Analysis(const fs::path &)>;
    const std::pair<const char *, Ask> asks[] = {
        {"alone", [&](const fs::path &p) { return ImageAnalyzer::analysis(p, dir / ".cache"); }},
        {"in a batch",
         [&](const fs::path &p) { return ImageAnalyzer::analyses({p}, dir / ".cache").at(0); }},
    };
    // Cut where no other test cuts it, so that this process has not met it.
    std::size_t length = 2 * sample.size() / 3;
    for (bool closed : {false, true}) {
        for (const auto &[how, ask] : asks) {
            SCOPED_TRACE(std::string(how) + (closed ? ", closed with an end marker" : ""));
            std::vector<std::uint8_t> cut = firstBytes(sample, length++);
            if (closed)
                cut.insert(cut.end(), {0xFF, 0xD9});
            const fs::path picture = dir / ("cut-" + std::to_string(length) + ".jpg");
            writeBytes(picture, cut);
            writeTableFile(tableFile(dir / ".cache", cut, "6"));
            auto analysis = ask(picture);
            ASSERT_TRUE(analysis);
            EXPECT_EQ(analysis->cols, 16) << "read, not computed";
            EXPECT_EQ(analysis->flaw, PictureFlaw::endsEarly);
        }
    }
}

// Whether a JPEG is whole only its decoder tells, which takes several
// times as long as reading the file for its key: a content that decoded
// whole is noted in the cache's "whole" folder, when its analysis is
// computed or when one read from its cache file is judged, and a later
// reader takes the note instead of decoding again. Nothing is noted of a
// content cut short or damaged, or without a cache folder. A note made by
// an earlier rule, which took damaged data for whole, is passed over.
TEST(AnalysisCache, AContentThatDecodedWholeIsNotedSoThatItIsDecodedOnce) {
    TempDir dir;
    const fs::path cacheDir = dir / ".cache";
    const std::vector<std::uint8_t> sample = sampleJPEG();
    auto note = [&](const std::vector<std::uint8_t> &bytes) {
        return cacheDir / "whole" / (ImageAnalyzer::cacheKey(bytes) + "-2");
    };
    auto noted = [&](const std::vector<std::uint8_t> &bytes) { return fs::exists(note(bytes)); };
    auto closedAt = [&](std::size_t count) { return closed(firstBytes(sample, count)); };
    // Contents no other test makes, so that this process has not met them.
    std::size_t length = 3 * sample.size() / 5;
    auto unmet = [](std::vector<std::uint8_t> bytes, std::string_view after) {
        bytes.insert(bytes.end(), after.begin(), after.end());
        return bytes;
    };
    const std::vector<std::uint8_t> strayMarker = withStrayMarker(sample);
    const struct {
        const char *kind;
        std::vector<std::uint8_t> bytes;
        PictureFlaw flaw;
    } cases[] = {
        {"whole", unmet(sample, "note"), PictureFlaw::none},
        {"cut short and closed", closedAt(length++), PictureFlaw::endsEarly},
        {"damaged", unmet(strayMarker, "note"), PictureFlaw::damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path computed = dir / (std::string("computed-") + c.kind + ".jpg");
        writeBytes(computed, c.bytes);
        auto analysis = ImageAnalyzer::analysis(computed, cacheDir);
        ASSERT_TRUE(analysis);
        EXPECT_EQ(analysis->flaw, c.flaw);
        EXPECT_EQ(noted(c.bytes), c.flaw == PictureFlaw::none);
    }

    // Read from a cache file another program wrote: judged by decoding once.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ", read");
        const std::vector<std::uint8_t> bytes = unmet(c.bytes, "read");
        const fs::path picture = dir / (std::string("read-") + c.kind + ".jpg");
        writeBytes(picture, bytes);
        writeTableFile(tableFile(cacheDir, bytes, "6"));
        auto analysis = ImageAnalyzer::analysis(picture, cacheDir);
        ASSERT_TRUE(analysis);
        EXPECT_EQ(analysis->cols, 16) << "read, not computed";
        EXPECT_EQ(analysis->flaw, c.flaw);
        EXPECT_EQ(noted(bytes), c.flaw == PictureFlaw::none);
    }

    // The note is what a reader goes by: a content noted whole is not
    // decoded again, whatever its bytes would say.
    const std::vector<std::uint8_t> cut = closedAt(length++);
    const fs::path picture = dir / "noted.jpg";
    writeBytes(picture, cut);
    writeTableFile(tableFile(cacheDir, cut, "6"));
    writeBytes(note(cut), {});
    auto analysis = ImageAnalyzer::analysis(picture, cacheDir);
    ASSERT_TRUE(analysis);
    EXPECT_EQ(analysis->flaw, PictureFlaw::none);

    // But not a note by the earlier rule, named by the content's key alone:
    // the damaged content it was made for is told, and noted nowhere.
    const std::vector<std::uint8_t> damaged = unmet(strayMarker, "old note");
    writeBytes(dir / "old-note.jpg", damaged);
    writeTableFile(tableFile(cacheDir, damaged, "6"));
    writeBytes(cacheDir / "whole" / ImageAnalyzer::cacheKey(damaged), {});
    auto oldNote = ImageAnalyzer::analysis(dir / "old-note.jpg", cacheDir);
    ASSERT_TRUE(oldNote);
    EXPECT_EQ(oldNote->cols, 16) << "read, not computed";
    EXPECT_EQ(oldNote->flaw, PictureFlaw::damaged);
    EXPECT_FALSE(noted(damaged));

    // Without a cache folder the decoder is asked each time.
    const std::vector<std::uint8_t> uncached = closedAt(length++);
    writeBytes(dir / "uncached.jpg", uncached);
    auto inMemory = ImageAnalyzer::analysis(dir / "uncached.jpg", std::nullopt);
    ASSERT_TRUE(inMemory);
    EXPECT_EQ(inMemory->flaw, PictureFlaw::endsEarly);
}

// A picture whose file ends early has an analysis, made of what decodes,
// that says part of it is missing; a picture that lacks only its end marker
// is whole. Every cache file holds the twelve entries of the format, and
// only they, whichever the picture: the file's bytes tell what is missing.
TEST(AnalysisCache, APictureCutShortSaysSoInItsAnalysisNotInItsCacheFile) {
    TempDir dir;
    const std::vector<std::uint8_t> sample = sampleJPEG();
    struct Case {
        std::string kind;
        std::vector<std::uint8_t> bytes;
        PictureFlaw flaw;
    };
    std::vector<Case> cases{
        {"the whole picture", sample, PictureFlaw::none},
        {"without its end marker", withoutEndMarker(sample), PictureFlaw::none}};
    for (const BrokenPicture &cut : cutPictures(sample))
        cases.push_back({cut.kind, cut.bytes, PictureFlaw::endsEarly});
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        fs::path picture = dir / ("page" + std::to_string(++n) + ".jpg");
        writeBytes(picture, c.bytes);
        auto analysis = ImageAnalyzer::analysis(picture, dir / ".cache");
        ASSERT_TRUE(analysis);
        EXPECT_EQ(analysis->flaw, c.flaw);
        fs::path file = dir / ".cache" / "analysis" / (ImageAnalyzer::cacheKey(c.bytes) + ".plist");
        EXPECT_EQ(entriesOf(file), formatEntries);
        auto read = ImageAnalyzer::readCache(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->flaw, PictureFlaw::none) << "the file does not say";
    }
}

// A file that gives no picture is never ready, and is tried again each time
// it is asked for; that it was tried and gave none is known, for the content
// it had: the same file made sound is a picture like any other.
TEST(AnalysisCache, AFileTriedThatGaveNoPictureIsKnownByItsContent) {
    TempDir dir;
    writeBytes(dir / "page.jpg", pictureBytes(90));
    EXPECT_FALSE(ImageAnalyzer::gaveNoPicture(dir / "page.jpg"));
    ASSERT_TRUE(ImageAnalyzer::analysis(dir / "page.jpg", std::nullopt));
    EXPECT_FALSE(ImageAnalyzer::gaveNoPicture(dir / "page.jpg"));
    EXPECT_FALSE(ImageAnalyzer::gaveNoPicture(dir / "missing.jpg"));

    for (const BrokenPicture &broken : brokenPictures()) {
        SCOPED_TRACE(broken.kind);
        fs::path file = dir / broken.file;
        writeBytes(file, broken.bytes);
        EXPECT_FALSE(ImageAnalyzer::gaveNoPicture(file)) << "not tried yet";
        EXPECT_FALSE(ImageAnalyzer::analysis(file, dir / ".cache"));
        EXPECT_TRUE(ImageAnalyzer::gaveNoPicture(file));
        EXPECT_FALSE(ImageAnalyzer::isReady(file, dir / ".cache"));
        // The batch of a whole book learns it as well.
        fs::path copy = dir / (std::string("copy-") + broken.file);
        std::vector<std::uint8_t> other = broken.bytes;
        other.push_back('\n');
        writeBytes(copy, other);
        EXPECT_EQ(ImageAnalyzer::analyses({copy}, dir / ".cache"),
                  std::vector<ImageAnalyzer::Analysis>{nullptr});
        EXPECT_TRUE(ImageAnalyzer::gaveNoPicture(copy));

        writeBytes(file, pictureBytes(91));
        EXPECT_FALSE(ImageAnalyzer::gaveNoPicture(file));
    }
}

TEST(AnalysisCache, TwoThreadsAskingAtOnceShareOneComputation) {
    TempDir dir;
    writeBytes(dir / "page.jpg", pictureBytes(7));
    ImageAnalyzer::Analysis first, second;
    std::thread one([&] { first = ImageAnalyzer::analysis(dir / "page.jpg", std::nullopt); });
    std::thread two([&] { second = ImageAnalyzer::analysis(dir / "page.jpg", std::nullopt); });
    one.join();
    two.join();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second) << "a second computation would have made a second object";
}

TEST(AnalysisCache, PrewarmAnalysesInTheBackground) {
    TempDir dir;
    std::vector<fs::path> pictures = {dir / "p1.jpg", dir / "p2.jpg"};
    writeBytes(pictures[0], pictureBytes(8));
    writeBytes(pictures[1], pictureBytes(9));
    std::mutex mutex;
    std::condition_variable done;
    std::vector<fs::path> seen;
    ImageAnalyzer::prewarm(pictures, dir / ".cache", [&](const fs::path &p) {
        std::lock_guard lock(mutex);
        seen.push_back(p);
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(120), [&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, pictures);
    EXPECT_TRUE(ImageAnalyzer::isReady(pictures[0], std::nullopt));
    EXPECT_EQ(cacheFiles(dir / ".cache").size(), 2u);
}

TEST(AnalysisCache, ACacheFileInAnotherListFormatStillReads) {
    // A one-cell analysis as an XML property list: every float 0.5 (little-endian
    // 00 00 00 3F), the cell light, one word.
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>cols</key><integer>1</integer><key>rows</key><integer>1</integer>
<key>pw</key><integer>640</integer><key>ph</key><integer>480</integer>
<key>lum</key><data>AAAAPw==</data><key>busy</key><data>AAAAPw==</data>
<key>light</key><data>AQ==</data><key>subject</key><data>AAAAPw==</data>
<key>r</key><data>AAAAPw==</data><key>g</key><data>AAAAPw==</data><key>b</key><data>AAAAPw==</data>
<key>words</key><array><dict><key>t</key><string>Graine</string>
<key>box</key><array><real>0.25</real><real>0.5</real><integer>1</integer><real>0.125</real></array>
</dict></array>
</dict></plist>)";
    TempDir dir;
    writeBytes(dir / "xml.plist", std::vector<std::uint8_t>(xml.begin(), xml.end()));
    auto read = ImageAnalyzer::readCache(dir / "xml.plist");
    ASSERT_TRUE(read);
    ImageAnalysis expected;
    expected.cols = expected.rows = 1;
    expected.pixelWidth = 640;
    expected.pixelHeight = 480;
    expected.lum = expected.busy = expected.subject = expected.r = expected.g = expected.b = {0.5f};
    expected.light = {1};
    expected.words = {{"Graine", NRect{0.25, 0.5, 1, 0.125}}};
    EXPECT_EQ(*read, expected);

    // Written back it is a binary list, read in place to the same analysis.
    ImageAnalyzer::writeCache(*read, dir / "binary.plist");
    EXPECT_EQ(ImageAnalyzer::readCache(dir / "binary.plist"), expected);
}
