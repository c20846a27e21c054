// A real book exported as a home-print PDF and imported again: what the
// import gives back from what the exporter wrote.

#include "Import/PDFImporter.hpp"

#include "Export/Exporter.hpp"
#include "Layout/LayoutEngine.hpp"

#include "PlumetKit/TestSupport/PDFFixtures.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The English story of the sample book, picture by picture: each two-page
// picture is a spread whose left page carries the picture's text.
Book sampleSpreads(const fs::path &root) {
    fs::path sample = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed";
    fs::create_directories(root / "images");
    Book book;
    book.languages = {"en"};
    book.title["en"] = "A Tiny Seed";
    std::ifstream in(sample / "en" / "index.md");
    std::string line;
    Page *left = nullptr;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        if (line.rfind("![", 0) == 0) {
            auto close = line.rfind(')');
            auto slash = line.rfind('/', close);
            std::string picture = line.substr(slash + 1, close - slash - 1);
            fs::copy_file(sample / "images" / picture, root / "images" / picture);
            for (SpreadSide side : {SpreadSide::left, SpreadSide::right}) {
                Page page{.id = book.newPageID(),
                          .pageTemplate = Template::picture,
                          .image = "images/" + picture,
                          .spread = side};
                book.order.push_back(page.id);
                book.pages[page.id] = page;
            }
            left = &book.pages[book.order[book.order.size() - 2]];
            left->pageTemplate = Template::bottom;
            left->blocks.push_back(
                TextBlock{.id = "text", .fit = Fit::box, .zone = NRect{0.06, 0.4, 0.88, 0.56}});
            continue;
        }
        if (!left || line.empty())
            continue;
        std::string &text = left->blocks.front().text["en"];
        text += (text.empty() ? "" : "\n\n") + line;
    }
    return book;
}

TEST(PDFRoundTrip, ASampleBookExportedForHomePrintComesBackPageByPage) {
    TempFolder folder;
    fs::path source = folder / "source";
    Book book = sampleSpreads(source);
    ASSERT_EQ(book.order.size(), 24u);
    {
        // Every text must be printed whole, or it cannot come back whole.
        LayoutEngine engine(book, source);
        for (const Page &page : book.orderedPages())
            for (const BlockLayout &block : engine.layout(page, "en").blocks)
                ASSERT_FALSE(block.overflow) << page.id;
    }
    fs::path pdf = folder / "a-tiny-seed-en-home-print.pdf";
    Exporter::exportBook(book, source, "en", Exporter::Kind::home, pdf, 300);

    auto report = PDFImporter::importPDF(pdf, folder / "imported");
    const Book &imported = report.book;
    EXPECT_EQ(imported.order.size(), book.order.size());
    EXPECT_EQ(imported.trim.id, book.trim.id);
    EXPECT_EQ(imported.languages, std::vector<std::string>{"en"});

    std::vector<Page> original = book.orderedPages();
    std::vector<Page> back = imported.orderedPages();
    ASSERT_EQ(back.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
        SCOPED_TRACE(original[i].id);
        ASSERT_TRUE(back[i].image);
        ASSERT_EQ(back[i].blocks.size(), original[i].blocks.size());
        if (original[i].blocks.empty()) {
            EXPECT_EQ(back[i].pageTemplate, Template::picture);
            continue;
        }
        // The text of the page, paragraphs and all, in the one block it was in.
        EXPECT_EQ(back[i].blocks[0].text, original[i].blocks[0].text);
        // Its place lies where it was printed, in the lower part of the page.
        const NRect &zone = back[i].blocks[0].zone;
        EXPECT_GT(zone.y, 0.4);
        EXPECT_LT(zone.y, 0.6);
    }
    // The home print flattens each page's half of a two-page picture into
    // that page's background: every page comes back with a picture of its
    // own, and no picture looks wide enough to be suggested as a spread.
    ASSERT_EQ(report.notes.size(), 4u);
    EXPECT_EQ(report.notes[0], "Page 612×612 pt → trim 8.5 × 8.5 in (square), 24 pages.");
    EXPECT_TRUE(report.notes[3].starts_with("12 pages with text, "));
    EXPECT_TRUE(report.notes[3].ends_with(" words; 24 distinct pictures."));
    for (const Page &page : back)
        EXPECT_FALSE(page.spreadSuggested || page.spread);
}

} // namespace
} // namespace plumet
