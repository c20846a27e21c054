// A glance at a PDF file: its page count and its first page's size, as
// whoever checks an export reads them, and nothing for what is no PDF.
#include "Import/PDFFacts.hpp"

#include "PlumetKit/TestSupport/PDFFixtures.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

using testing::TempFolder;

TEST(PDFFacts, PageCountAndTheFirstPagesMediaBox) {
    struct Case {
        const char *name;
        testing::RawPDF pdf;
        PDFFacts facts;
    };
    std::vector<Case> cases{
        // The first page's own box counts, not the tree's nor a later page's.
        {"own box",
         testing::pagesPDF(
             {{"/MediaBox [0 0 621 810]", ""}, {"/MediaBox [0 0 100 100]", ""}, {"", ""}}),
         {3, PDFRect{0, 0, 621, 810}}},
        // A page without a box of its own inherits the page tree's.
        {"inherited box",
         testing::pagesPDF({{"", ""}}, "/MediaBox [0 0 1242 810]"),
         {1, PDFRect{0, 0, 1242, 810}}},
        // Corners given the other way round still make a box of that size.
        {"turned corners",
         testing::pagesPDF({{"/MediaBox [612 792 0 0]", ""}}),
         {1, PDFRect{0, 0, 612, 792}}},
        {"no pages", testing::pagesPDF({}), {0, std::nullopt}},
    };
    TempFolder folder;
    for (const Case &c : cases) {
        std::filesystem::path file = folder / (std::string(c.name) + ".pdf");
        c.pdf.write(file);
        EXPECT_EQ(PDFFacts::read(file), c.facts) << c.name;
    }
}

TEST(PDFFacts, NothingForWhatIsNoPDF) {
    TempFolder folder;
    testing::writeFile(folder / "picture.pdf", "\x89PNG\r\n\x1a\n not a PDF at all");
    testing::writeFile(folder / "empty.pdf", "");
    EXPECT_EQ(PDFFacts::read(folder / "picture.pdf"), std::nullopt);
    EXPECT_EQ(PDFFacts::read(folder / "empty.pdf"), std::nullopt);
    EXPECT_EQ(PDFFacts::read(folder / "missing.pdf"), std::nullopt);
    EXPECT_EQ(PDFFacts::read(folder.path()), std::nullopt) << "a folder";
}

} // namespace
} // namespace plumet
