#include "Layout/LayoutEngine.hpp"

#include "Layout/RectMath.hpp"
#include "LayoutFixtures.hpp"

#include "Base/FolderHandle.hpp"
#include "Support/PictureFixtures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace plumet;
using namespace plumet::testing;
namespace fs = std::filesystem;

namespace {

// A book folder in a fresh temporary folder, removed afterwards.
class BookFolder {
  public:
    BookFolder() {
        std::string pattern = (fs::temp_directory_path() / "layout-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        fs::create_directories(dir_ / "book" / "images");
    }
    ~BookFolder() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path root() const { return dir_ / "book"; }
    fs::path outside() const { return dir_; }
    void write(const fs::path &path, const std::string &bytes = "not a picture") const {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

  private:
    fs::path dir_;
};

Page pageWith(std::optional<std::string> image, std::vector<TextBlock> blocks) {
    Page page;
    page.id = "p01";
    page.image = std::move(image);
    page.blocks = std::move(blocks);
    return page;
}

} // namespace

TEST(LayoutEngine, WithoutRootEveryPageIsWhite) {
    Book book = squareBook();
    LayoutEngine engine(book, std::nullopt);
    EXPECT_EQ(engine.trim(), (Size{612, 612}));
    Page page =
        pageWith("images/p01.jpg", {block("b1", Fit::automatic, {0.1, 0.6, 0.8, 0.3}, shortText)});
    EXPECT_FALSE(engine.imageURL(page, "en"));
    EXPECT_FALSE(engine.imageRect(page, "en"));
    PageLayout layout = engine.layout(page, "en");
    EXPECT_EQ(layout.pageID, "p01");
    EXPECT_EQ(layout.lang, "en");
    EXPECT_FALSE(layout.imageURL);
    EXPECT_FALSE(layout.imageRect);
    EXPECT_FALSE(layout.ppi);
    EXPECT_TRUE(layout.pictureWords.empty());
    ASSERT_EQ(layout.blocks.size(), 1u);
    EXPECT_TRUE(layout.blocks[0].usesPictureShape);
    EXPECT_EQ(layout.blocks[0].fittedText, shortText);
}

TEST(LayoutEngine, MissingPictureLaysOutLikeNoPicture) {
    BookFolder folder;
    Book book = squareBook();
    LayoutEngine engine(book, folder.root());
    Page with =
        pageWith("images/gone.jpg", {block("b1", Fit::bubble, {0.1, 0.1, 0.8, 0.8}, shortText)});
    Page without = pageWith(std::nullopt, with.blocks);
    EXPECT_FALSE(engine.imageURL(with, "en"));
    PageLayout a = engine.layout(with, "en");
    PageLayout b = engine.layout(without, "en");
    EXPECT_EQ(a, b);
    // Both use the raster of a page without picture.
    EXPECT_EQ(&engine.raster(with, "en"), &engine.raster(without, "en"));
}

TEST(LayoutEngine, PicturePathsMustStayInsideTheBookFolder) {
    BookFolder folder;
    folder.write(folder.root() / "images" / "p.png");
    folder.write(folder.outside() / "secret.png");
    fs::create_directory_symlink(folder.outside(), folder.root() / "images" / "link");
    LayoutEngine engine(squareBook(), folder.root());
    struct Case {
        std::string path;
        bool found;
    };
    const Case cases[] = {
        {"images/p.png", true},
        {"images/../images/p.png", true},
        {"./images/p.png", true},
        {"../secret.png", false},
        {"images/../../secret.png", false},
        {(folder.outside() / "secret.png").string(), false},
        {(folder.root() / "images" / "p.png").string(), false}, // absolute, even inside
        {"images/link/secret.png", false},                      // a link that leads out
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        Page page = pageWith(c.path, {});
        EXPECT_EQ(engine.imageURL(page, "en").has_value(), c.found);
    }
}

TEST(LayoutEngine, EditionPictureAndFailedAnalysis) {
    BookFolder folder;
    folder.write(folder.root() / "images" / "p.png");
    folder.write(folder.root() / "images" / "p-fr.png");
    LayoutEngine engine(squareBook(), folder.root());
    Page page = pageWith("images/p.png", {});
    page.images["fr"] = "images/p-fr.png";
    EXPECT_EQ(engine.imageURL(page, "en"), folder.root() / "images/p.png");
    EXPECT_EQ(engine.imageURL(page, "fr"), folder.root() / "images/p-fr.png");
    // The files are not pictures: no analysis, so no picture rectangle and
    // no resolution, but the picture file is still reported.
    PageLayout layout = engine.layout(page, "en");
    EXPECT_EQ(layout.imageURL, folder.root() / "images/p.png");
    EXPECT_FALSE(layout.imageRect);
    EXPECT_FALSE(layout.ppi);
    EXPECT_EQ(engine.analysis(folder.root() / "images/p.png"), nullptr);
}

// Where the engine keeps the analyses it makes: in the cache of its book
// folder; while its user holds the book's folder for it, in that folder,
// moved meanwhile and another made at its path; once the user lets go of
// it, or found the folder no longer the book's, in memory only.
TEST(LayoutEngine, KeepsAnalysesInTheFolderHeldForIt) {
    enum class Held { never, moved, letGo, none };
    struct Case {
        const char *name;
        Held held;
        bool keptAtRoot, keptMoved;
    };
    const Case cases[] = {
        {"never held", Held::never, true, false},
        {"held, moved, another folder at its path", Held::moved, false, true},
        {"held, then let go", Held::letGo, false, false},
        {"not the book's", Held::none, false, false},
    };
    std::uint32_t seed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BookFolder folder;
        const fs::path root = folder.root();
        const fs::path moved = folder.outside() / "moved";
        // A picture no other case analyses, so that its analysis is made now.
        const auto bytes = ImageCodec::encodePNG(solidImage(40, 30, 0xFF102030 + ++seed));
        writeBytes(root / "images" / "p.png", bytes);
        const fs::path kept =
            fs::path(".cache") / "analysis" / (ImageAnalyzer::cacheKey(bytes) + ".plist");

        LayoutEngine engine(squareBook(), root);
        std::shared_ptr<const FolderHandle> held =
            c.held == Held::none ? nullptr : FolderHandle::open(root);
        if (c.held != Held::never)
            engine.keepAnalysesIn(held);
        fs::path picture = root / "images" / "p.png";
        if (c.held == Held::moved) {
            fs::rename(root, moved);
            fs::create_directories(root);
            picture = moved / "images" / "p.png";
        }
        if (c.held == Held::letGo)
            held.reset();
        ASSERT_NE(engine.analysis(picture), nullptr);
        EXPECT_EQ(fs::exists(root / kept), c.keptAtRoot);
        EXPECT_EQ(fs::exists(moved / kept), c.keptMoved);
    }
}

TEST(LayoutEngine, RastersAreSharedByPictureAndSpreadSide) {
    BookFolder folder;
    folder.write(folder.root() / "images" / "p.png");
    LayoutEngine engine(squareBook(), folder.root());
    Page page = pageWith("images/p.png", {});
    EXPECT_EQ(&engine.raster(page, "en"), &engine.raster(page, "fr"));
    Page left = page;
    left.spread = SpreadSide::left;
    Page right = page;
    right.spread = SpreadSide::right;
    EXPECT_NE(&engine.raster(left, "en"), &engine.raster(right, "en"));
    EXPECT_NE(&engine.raster(left, "en"), &engine.raster(page, "en"));
    EXPECT_EQ(&engine.raster(left, "en"), &engine.raster(left, "fr"));
}

TEST(LayoutEngine, SizeComesFromTheCallerTheEditionOrTheStyle) {
    Book book = squareBook();
    book.style.size = 18;
    book.sizes["fr"] = 16;
    LayoutEngine engine(book, std::nullopt);
    Page page = pageWith(std::nullopt, {});
    EXPECT_EQ(engine.layout(page, "en").size, 18);
    EXPECT_EQ(engine.layout(page, "fr").size, 16);
    EXPECT_EQ(engine.layout(page, "fr", 22).size, 22);
}

TEST(LayoutEngine, BlocksWithoutTextForTheEditionAreEmpty) {
    LayoutEngine engine(squareBook(), std::nullopt);
    TextBlock onlyEnglish = block("b1", Fit::bubble, {0.1, 0.1, 0.8, 0.4}, shortText);
    TextBlock second = block("b2", Fit::bubble, {0.1, 0.1, 0.8, 0.4});
    second.text["fr"] = "Le petit renard.";
    PageLayout fr = engine.layout(pageWith(std::nullopt, {onlyEnglish, second}), "fr");
    ASSERT_EQ(fr.blocks.size(), 2u);
    const BlockLayout &empty = fr.blocks[0];
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_FALSE(empty.bubble);
    EXPECT_EQ(empty.fittedText, "");
    EXPECT_EQ(empty.overflowText, "");
    EXPECT_FALSE(empty.overflow);
    EXPECT_EQ(empty.textBounds, Rect{});
    // It adds nothing to the avoid list: the second cloud is laid out exactly
    // as if it were alone.
    PageLayout alone = engine.layout(pageWith(std::nullopt, {second}), "fr");
    EXPECT_EQ(fr.blocks[1], alone.blocks[0]);
}

TEST(LayoutEngine, SecondCloudAvoidsTheFirst) {
    LayoutEngine engine(squareBook(), std::nullopt);
    NRect zone{0.1, 0.1, 0.8, 0.8};
    Page page = pageWith(std::nullopt, {block("b1", Fit::bubble, zone, shortText),
                                        block("b2", Fit::bubble, zone, "A second short text.")});
    PageLayout layout = engine.layout(page, "en");
    ASSERT_EQ(layout.blocks.size(), 2u);
    ASSERT_TRUE(layout.blocks[0].bubble);
    ASSERT_TRUE(layout.blocks[1].bubble);
    EXPECT_FALSE(
        RectMath::intersects(layout.blocks[0].bubble->core, layout.blocks[1].bubble->core));
    EXPECT_NE(layout.blocks[0].bubble->seed, layout.blocks[1].bubble->seed);
    // The first block never avoids the second: it is laid out as if alone.
    PageLayout first = engine.layout(pageWith(std::nullopt, {page.blocks[0]}), "en");
    EXPECT_EQ(layout.blocks[0], first.blocks[0]);
}

TEST(LayoutEngine, CapacityCountsTheWholeRepeatedSentencesThatFit) {
    Book book = squareBook();
    LayoutEngine engine(book, std::nullopt);
    Page page = pageWith(std::nullopt, {});
    TextBlock b = block("b", Fit::box, {0.1, 0.6, 0.8, 0.3}, "The fox ran.\nIt was fast.");
    int capacity = engine.capacity(page, b, "en");
    // The sample is "The fox ran. It was fast." repeated: whole sentences of
    // 12 characters, joined by spaces.
    ASSERT_GT(capacity, 0);
    EXPECT_EQ((capacity + 1) % 13, 0) << capacity;
    EXPECT_LT(capacity, 3000);
    // A bigger size holds less; a larger place holds more.
    EXPECT_LT(engine.capacity(page, b, "en", 30), capacity);
    TextBlock larger = b;
    larger.zone = {0.1, 0.3, 0.8, 0.6};
    EXPECT_GT(engine.capacity(page, larger, "en"), capacity);
    // Without text for the edition, the main language's text stands in.
    EXPECT_EQ(engine.capacity(page, b, "fr"), capacity);
}

TEST(LayoutEngine, TextPlaceSuggestion) {
    LayoutEngine engine(squareBook(), std::nullopt);
    // A page without picture: the cells that cover the safe area, columns
    // and rows 8 ..< 192 of 3.06 points.
    auto area = engine.detectTextArea(pageWith(std::nullopt, {}), "en");
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, (NRect{0.04, 0.04, 0.92, 0.92}));
}
