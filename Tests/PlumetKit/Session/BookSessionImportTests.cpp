#include "Session/BookSession.hpp"

#include "Model/CommandError.hpp"
#include "Storage/BookIO.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"
#include "PlumetKit/TestSupport/CairoBookPDF.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::CairoBookPDF;
using ::testing::ElementsAre;
using testing::everyEntry;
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

// A test's step, once, at the first point where the import changes the disk
// on the thread that started it (before it writes its first picture), and
// then, when given, at every later such point.
class OnTheImportsThread {
  public:
    OnTheImportsThread(std::function<void()> first, std::function<void()> later = {})
        : thread_(std::this_thread::get_id()), hook_([this, first, later] {
              if (std::this_thread::get_id() != thread_)
                  return;
              if (std::exchange(first_, false))
                  first();
              else if (later)
                  later();
          }) {}

  private:
    std::thread::id thread_;
    bool first_ = true;
    testing::AtEveryWritingPoint hook_;
};

// The entries outside the history stores: what stands in a folder besides a
// history that may be on its way.
std::map<std::string, std::string> outsideHistory(std::map<std::string, std::string> entries) {
    std::erase_if(entries, [](const auto &entry) {
        return entry.first.starts_with(".git") || entry.first.starts_with(".plumet-history");
    });
    return entries;
}

// Another program puts a file, or a link, at the name of the import's first
// picture while the import runs: the picture is never written over it nor
// through it, and the import fails having taken away what it made and
// nothing else.
TEST(BookSessionImport, APictureIsCreatedOnlyWhereNothingStands) {
    GitIsolation isolation;
    TemporaryFolder folder;
    writeStory(folder / "story.pdf");
    struct Case {
        const char *name;
        std::function<void(const fs::path &picture, const fs::path &outside)> put;
        std::map<std::string, std::string> outsideAfter;
    };
    const Case cases[] = {
        {"the author's file",
         [](const fs::path &picture, const fs::path &) {
             testing::writeFile(picture, "the author's own picture");
         },
         {{"theirs.png", "theirs"}}},
        {"a link to a file outside",
         [](const fs::path &picture, const fs::path &outside) {
             fs::create_directories(picture.parent_path());
             fs::create_symlink(outside / "theirs.png", picture);
         },
         {{"theirs.png", "theirs"}}},
        {"a link to nothing outside",
         [](const fs::path &picture, const fs::path &outside) {
             fs::create_directories(picture.parent_path());
             fs::create_symlink(outside / "made.png", picture);
         },
         {{"theirs.png", "theirs"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder place;
        const fs::path target = place / "Fox.twik";
        const fs::path outside = place / "outside";
        testing::writeFile(outside / "theirs.png", "theirs");
        std::map<std::string, std::string> put;
        {
            OnTheImportsThread step([&] {
                c.put(target / "images" / "p01.png", outside);
                put = outsideHistory(everyEntry(target));
            });
            try {
                BookSession::importPDF(folder / "story.pdf", target);
                ADD_FAILURE() << "imported over it";
            } catch (const std::system_error &error) {
                EXPECT_EQ(error.code(), std::errc::file_exists);
                EXPECT_THAT(error.what(), ::testing::HasSubstr("images/p01.png"));
            }
        }
        EXPECT_THAT(put, ::testing::Contains(::testing::Key("images/p01.png")));
        EXPECT_EQ(everyEntry(target), put);
        EXPECT_EQ(everyEntry(outside), c.outsideAfter);
    }
}

// An import that fails late, its pictures written and half its book saved,
// takes away all it made and keeps what another program put in the folder
// meanwhile, beside its pictures and page files and in the folder itself.
TEST(BookSessionImport, AFailedImportKeepsWhatAnotherProgramPutThereMeanwhile) {
    GitIsolation isolation;
    TemporaryFolder folder;
    writeStory(folder / "story.pdf");
    const fs::path target = folder / "Fox.twik";
    testing::writeFile(target / "notes.txt", "the author's notes");
    std::map<std::string, std::string> put;
    bool stopped = false;
    {
        OnTheImportsThread step(
            [&] {
                testing::writeFile(target / "images" / "drawing.png", "a drawing");
                testing::writeFile(target / "pages" / "ideas.txt", "ideas");
                testing::writeFile(target / "cover.txt", "cover words");
                put = outsideHistory(everyEntry(target));
            },
            [&] {
                // Once the save has put the first page file in place.
                if (!fs::exists(target / "pages" / "p01.yaml"))
                    return;
                stopped = true;
                throw std::runtime_error("the disk is full");
            });
        EXPECT_THROW(BookSession::importPDF(folder / "story.pdf", target), std::runtime_error);
    }
    ASSERT_TRUE(stopped);
    EXPECT_EQ(put.count("notes.txt"), 1u);
    EXPECT_EQ(everyEntry(target), put);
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
