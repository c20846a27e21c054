/*
 * Tests picturePage: for one page it keeps the largest placed picture and writes its bytes into
 * images/ under a name built from the page number. It records each file in a PictureIndex so that
 * a picture drawn again reuses the same file, and it appends notes. The Import fixture keeps the
 * folder, index and notes across page() calls, so call order matters: the first page to draw a
 * picture names its file. A wide picture starting at the page box's left edge is suggested as a
 * spread and named after that page and the next.
 */
#include "Import/PDFImporter.hpp"

#include "PlumetKit/TestSupport/PDFFixtures.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace plumet {
namespace {

using PDFImporter::PlacedImage;
using testing::TempFolder;

// A US Letter page box in points, used when a test gives no box of its own.
const PDFRect letterBox{0, 0, 612, 792};

PlacedImage picture(const std::string &bytes, PDFRect rect, bool jpeg = true) {
    // Every picture claims 10 × 10 pixels; the jpeg flag picks the .jpg or .png extension.
    return PlacedImage{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), jpeg, rect, 10, 10};
}

struct Import {
    TempFolder folder;
    PDFImporter::PictureIndex index;
    std::vector<std::string> notes;

    // picturePage writes into images/; the failed-write test removes this folder to make the write
    // throw.
    Import() { std::filesystem::create_directory(folder / "images"); }
    Page page(int k, const std::vector<PlacedImage> &found, PDFRect box = letterBox) {
        return PDFImporter::picturePage(k, found, box, folder.path(), index, notes);
    }
    std::string file(const std::string &name) { return testing::readFile(folder / name); }
    // Counting the files in images/ shows whether a repeated picture was written again.
    std::size_t filesWritten() {
        auto it = std::filesystem::directory_iterator(folder / "images");
        return std::size_t(std::distance(it, std::filesystem::directory_iterator()));
    }
};

TEST(PDFPagePictures, PageWithoutPictureKeepsNoImage) {
    Import import;
    Page page = import.page(9, {});
    // Page numbers are padded to two digits, so 9 gives "p09", while 100 gives "p100".
    EXPECT_EQ(page, (Page{.id = "p09", .pageTemplate = Template::picture}));
    EXPECT_EQ(import.notes, std::vector<std::string>{"Page 9: no picture found."});
    EXPECT_EQ(import.filesWritten(), 0u);
}

TEST(PDFPagePictures, LargestPictureIsWrittenUnderThePageNumber) {
    Import import;
    // The small logo comes first; the scan has already dropped its bytes.
    Page page =
        import.page(5, {picture("", {10, 10, 60, 60}), picture("full page", {0, 0, 612, 792}),
                        picture("", {0, 0, 612, 792})});
    EXPECT_EQ(page.image, "images/p05.jpg");
    EXPECT_FALSE(page.spreadSuggested);
    // The file holds the full-page picture's bytes; the logo, though first, is smaller and has no
    // bytes.
    EXPECT_EQ(import.file("images/p05.jpg"), "full page");
    EXPECT_EQ(import.notes, std::vector<std::string>{"Page 5: 3 pictures; kept the largest."});

    Page png = import.page(100, {picture("png data", {0, 0, 612, 792}, false)});
    EXPECT_EQ(png.id, "p100");
    EXPECT_EQ(png.image, "images/p100.png");
}

TEST(PDFPagePictures, PictureDrawnOnSeveralPagesIsWrittenOnce) {
    Import import;
    std::vector<std::optional<std::string>> images;
    for (int k : {1, 7, 12})
        images.push_back(import.page(k, {picture("same", {0, 0, 612, 792}, false)}).image);
    for (const auto &image : images)
        EXPECT_EQ(image, "images/p01.png");
    EXPECT_EQ(import.index.size(), 1u);
    EXPECT_EQ(import.filesWritten(), 1u);
    EXPECT_TRUE(import.notes.empty());
}

TEST(PDFPagePictures, TwoPagePictureIsNamedAfterBothPages) {
    Import import;
    // At 1224 wide from x 0, the picture is twice the 612 box and starts at its left edge, so it
    // is the left half of a spread. The right page draws it from −612, is not suggested, and
    // reuses the "p03-04" file.
    Page left = import.page(3, {picture("spread", {0, 0, 1224, 792})});
    Page right = import.page(4, {picture("spread", {-612, 0, 612, 792})});
    EXPECT_TRUE(left.spreadSuggested);
    EXPECT_FALSE(right.spreadSuggested);
    EXPECT_EQ(left.image, "images/p03-04.jpg");
    EXPECT_EQ(right.image, "images/p03-04.jpg");
    EXPECT_EQ(import.filesWritten(), 1u);

    // Wide and starting well before the page: not the left half of a spread.
    Page shifted = import.page(6, {picture("other", {-400, 0, 824, 792}, false)});
    EXPECT_FALSE(shifted.spreadSuggested);
    EXPECT_EQ(shifted.image, "images/p06.png");
    // Wide on a page whose box does not start at 0.
    Page moved =
        import.page(8, {picture("moved", {100, 0, 1100, 500}, false)}, PDFRect{100, 0, 700, 500});
    EXPECT_TRUE(moved.spreadSuggested);
    EXPECT_EQ(moved.image, "images/p08-09.png");
}

TEST(PDFPagePictures, FailedWriteStopsWithTheFileSystemsError) {
    Import import;
    std::filesystem::remove(import.folder / "images");
    EXPECT_THROW(import.page(1, {picture("x", {0, 0, 612, 792})}), std::system_error);
    // The file-system error passes straight out, and nothing is recorded in the index for the
    // failed write.
    EXPECT_TRUE(import.index.empty());
}

} // namespace
} // namespace plumet
