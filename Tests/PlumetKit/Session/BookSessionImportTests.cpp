#include "Session/BookSession.hpp"

#include "Model/CommandError.hpp"
#include "Storage/BookIO.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"
#include "PlumetKit/TestSupport/CairoBookPDF.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::CairoBookPDF;
using ::testing::ElementsAre;
using testing::everyFile;
using testing::GitIsolation;
using testing::messages;
using testing::TemporaryFolder;

void writeStory(const fs::path &file) {
    CairoBookPDF pdf(file, 612, 612);
    pdf.picture(CairoBookPDF::plain(0xF0F0E0), 0, 612);
    pdf.text("A little fox lived at the edge of the wood.", 60, 520, 16);
    pdf.finish();
}

TEST(BookSessionImport, ImportSavesTheBookAsItsFirstVersion) {
    GitIsolation isolation;
    TemporaryFolder folder;
    writeStory(folder / "fox story.pdf");
    fs::path target = folder / "shelf" / "Fox.twik";

    auto imported = BookSession::importPDF(folder / "fox story.pdf", target);
    EXPECT_THAT(imported.notes,
                ElementsAre("Page 612×612 pt → trim 8.5 × 8.5 in (square), 1 pages.",
                            "Language: English.",
                            "Text size 16.0 pt for the whole book (the size the original mostly "
                            "used).",
                            "1 pages with text, 10 words; 1 distinct pictures."));
    const Book &book = imported.session.book();
    EXPECT_EQ(book.titleFor("en"), "fox story");
    EXPECT_EQ(book.pages.at("p01").image, "images/p01.png");
    ASSERT_EQ(book.pages.at("p01").blocks.size(), 1u);
    EXPECT_EQ(*book.pages.at("p01").blocks[0].text.get("en"),
              "A little fox lived at the edge of the wood.");
    EXPECT_THAT(messages(imported.session.history()), ElementsAre("Imported fox story.pdf"));
}

TEST(BookSessionImport, RefusesAFolderThatHoldsABookBeforeWritingAnything) {
    GitIsolation isolation;
    TemporaryFolder folder;
    writeStory(folder / "story.pdf");
    fs::path target = folder / "Mine.twik";
    testing::writeFile(target / "book.yaml", "title:\n  en: Mine\npages:\n- p01\n");
    testing::writeFile(target / "pages/p01.yaml", "template: top\n");
    auto before = everyFile(target);

    try {
        BookSession::importPDF(folder / "story.pdf", target);
        FAIL() << "imported over a book";
    } catch (const CommandError &error) {
        EXPECT_THAT(error.message(), ::testing::HasSubstr("already holds a book"));
    }
    EXPECT_EQ(everyFile(target), before);
    EXPECT_FALSE(fs::exists(target / "images"));
}

TEST(BookSessionImport, AFailedImportOpensNoBook) {
    GitIsolation isolation;
    TemporaryFolder folder;
    testing::writeFile(folder / "notes.pdf", "not a PDF");
    try {
        BookSession::importPDF(folder / "notes.pdf", folder / "Book.twik");
        FAIL() << "imported a text file";
    } catch (const CommandError &error) {
        EXPECT_EQ(error.message(), "Cannot open notes.pdf as a PDF.");
    }
    EXPECT_FALSE(BookIO::isBook(folder / "Book.twik"));
}

} // namespace
} // namespace plumet
