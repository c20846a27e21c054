// The analyses of a whole book made ahead: which picture files a book shows,
// in what order they are analysed, what the program hears after each, and
// stopping between pictures.
#include "Analysis/BookAnalyzer.hpp"
#include "Analysis/ImageAnalyzer.hpp"

#include "Support/PictureFixtures.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A picture no other test of this process analyses: diagonal stripes whose
// colours depend on `seed`.
std::vector<std::uint8_t> pictureBytes(int seed) {
    RGBAImage picture = testing::solidImage(72, 40, testing::opaqueWhite);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 72; ++x)
            if ((x + y) / 6 % 2 == 0)
                picture.pixels[std::size_t(y) * 72 + x] =
                    RGBAImage::pack(255, std::uint8_t(200 - seed * 13), std::uint8_t(seed * 29),
                                    std::uint8_t(y * 5));
    return ImageCodec::encodeJPEG(picture);
}

std::size_t cacheFiles(const fs::path &root) {
    std::size_t count = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator(root / ".cache" / "analysis", error);
         !error && it != fs::directory_iterator(); ++it)
        ++count;
    return count;
}

// A book in English and French whose pages show three picture files, one of
// them on two pages and one only in French, besides pictures that are
// missing, outside the book, or on a page outside the reading order.
struct PictureBook {
    TempDir folder;
    fs::path root = folder / "book";
    Book book;

    explicit PictureBook(int seed) {
        fs::create_directories(root / "images");
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "unread.jpg"})
            testing::writeBytes(root / "images" / name, pictureBytes(seed++));
        testing::writeBytes(folder / "outside.jpg", pictureBytes(seed));
        book.languages = {"en", "fr"};
        auto page = [&](const std::string &id, std::optional<std::string> image) {
            book.pages[id] = Page{.id = id, .image = std::move(image)};
            book.order.push_back(id);
        };
        page("p1", "images/c.jpg");
        page("p2", "images/a.jpg");
        book.pages["p2"].images.insert_or_assign("fr", "images/b.jpg");
        page("p3", "images/a.jpg");
        page("p4", "images/gone.jpg");
        page("p5", "../outside.jpg");
        page("p6", std::nullopt);
        book.pages["spare"] = Page{.id = "spare", .image = "images/unread.jpg"};
    }

    fs::path picture(const char *name) const { return root / "images" / name; }
};

TEST(BookAnalyzer, EveryPictureShownInAnyEditionOnceInTheOrderOfItsPath) {
    PictureBook fixture(1);
    EXPECT_EQ(BookAnalyzer::pictures(fixture.book, fixture.root),
              (std::vector<fs::path>{fixture.picture("a.jpg"), fixture.picture("b.jpg"),
                                     fixture.picture("c.jpg")}));
    EXPECT_TRUE(BookAnalyzer::pictures(Book{}, fixture.root).empty());
}

// Each picture is analysed and kept in the book's cache before the program
// hears of it, and the next is begun only after: one at a time, on the
// calling thread.
TEST(BookAnalyzer, AnalysesOnePictureAfterAnotherAndTellsEach) {
    PictureBook fixture(10);
    const fs::path root = fixture.root;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<fs::path> told;
    std::vector<std::size_t> keptWhenTold;
    int asked = 0;
    std::size_t done = BookAnalyzer::analyzeAll(
        fixture.book, root,
        [&](const fs::path &picture) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            told.push_back(picture);
            keptWhenTold.push_back(cacheFiles(root));
            EXPECT_TRUE(ImageAnalyzer::isReady(picture, root / ".cache"));
        },
        [&] {
            ++asked;
            return false;
        });
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(told, BookAnalyzer::pictures(fixture.book, root));
    EXPECT_EQ(keptWhenTold, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(asked, 3) << "asked before each picture";
    EXPECT_FALSE(ImageAnalyzer::isReady(fixture.picture("unread.jpg"), root / ".cache"));
}

TEST(BookAnalyzer, StopsBetweenPictures) {
    struct Case {
        const char *name;
        int stopAfter; // pictures done before `stop` says yes
    };
    const Case cases[] = {{"at once", 0}, {"after one", 1}, {"after two", 2}};
    int seed = 20;
    for (const Case &c : cases) {
        PictureBook fixture(seed);
        seed += 5;
        int told = 0;
        std::size_t done = BookAnalyzer::analyzeAll(
            fixture.book, fixture.root, [&](const fs::path &) { ++told; },
            [&] { return told >= c.stopAfter; });
        EXPECT_EQ(done, std::size_t(c.stopAfter)) << c.name;
        EXPECT_EQ(told, c.stopAfter) << c.name;
        EXPECT_EQ(cacheFiles(fixture.root), std::size_t(c.stopAfter)) << c.name;
    }
}

// A file that is no picture is done like the others: nothing is kept for
// it, and the pictures after it are analysed all the same.
TEST(BookAnalyzer, APictureThatCannotBeAnalysedIsPassed) {
    PictureBook fixture(40);
    testing::writeBytes(fixture.picture("a.jpg"), {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'g'});
    std::vector<fs::path> told;
    std::size_t done = BookAnalyzer::analyzeAll(fixture.book, fixture.root,
                                                [&](const fs::path &p) { told.push_back(p); }, {});
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(told.size(), 3u);
    EXPECT_EQ(cacheFiles(fixture.root), 2u);
    EXPECT_TRUE(ImageAnalyzer::isReady(fixture.picture("c.jpg"), fixture.root / ".cache"));
}

// Some of a book's pictures (those new to it, say): only they are analysed
// and told, in the order given.
TEST(BookAnalyzer, AnalysesTheChosenPicturesAlone) {
    PictureBook fixture(50);
    std::vector<fs::path> chosen = {fixture.picture("c.jpg"), fixture.picture("a.jpg")};
    std::vector<fs::path> told;
    std::size_t done = BookAnalyzer::analyze(chosen, fixture.root,
                                             [&](const fs::path &p) { told.push_back(p); }, {});
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(told, chosen);
    EXPECT_EQ(cacheFiles(fixture.root), 2u);
    EXPECT_FALSE(ImageAnalyzer::isReady(fixture.picture("b.jpg"), fixture.root / ".cache"));
}

} // namespace
} // namespace plumet
