#include "Session/NewBookFolder.hpp"

#include "Model/CommandError.hpp"
#include "Model/TrimSize.hpp"
#include "Session/BookSession.hpp"
#include "Storage/BookIO.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"
#include "PlumetKit/TestSupport/CairoBookPDF.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::everyEntry;
using testing::GitIsolation;
using testing::TemporaryFolder;
using testing::writeFile;

void writeStory(const fs::path &file) {
    testing::CairoBookPDF pdf(file, 612, 612);
    pdf.picture(testing::CairoBookPDF::plain(0xF0F0E0), 0, 612);
    pdf.text("A little fox lived at the edge of the wood.", 60, 520, 16);
    pdf.finish();
}

// `text` with every "@" replaced by the shelf as named and every "&" by its
// real place.
std::string placed(const std::string &text, const fs::path &shelf, const fs::path &real) {
    std::string result;
    for (char c : text)
        result += c == '@' ? shelf.string() : c == '&' ? real.string() : std::string(1, c);
    return result;
}

// A shelf of the author's: a book with a book inside it, a link to the book,
// and folders that hold what a new book writes: pictures of the author's
// own, a link where the pictures go, the characters, a file named "pages".
void fillShelf(const fs::path &shelf) {
    writeFile(shelf / "Mine.twik" / "book.yaml", "title:\n  en: Mine\npages:\n- p01\n");
    writeFile(shelf / "Mine.twik" / "pages" / "p01.yaml", "template: top\n");
    writeFile(shelf / "Mine.twik" / "Inner.twik" / "book.yaml", "title:\n  en: Inner\n");
    fs::create_directory_symlink("Mine.twik", shelf / "link");
    writeFile(shelf / "Drawings" / "images" / "p01.png", "my own drawing");
    fs::create_directories(shelf / "Empty");
    fs::create_directories(shelf / "Linked");
    fs::create_directory_symlink("../Empty", shelf / "Linked" / "images");
    writeFile(shelf / "Cast" / "characters.yaml", "fox:\n  look: red\n");
    writeFile(shelf / "Notes" / "pages", "not a folder");
    writeFile(shelf / "Everything" / "characters.yaml", "fox:\n  look: red\n");
    writeFile(shelf / "Everything" / "images" / "fox.png", "a fox");
    writeFile(shelf / "Everything" / "pages" / "p01.yaml", "template: top\n");
}

// Neither a new book nor an import goes where it would write over a book or
// its files or become part of another book: each is refused, with the same
// message, before anything is written (not even the folder itself).
TEST(NewBookFolder, ANewBookNeverGoesOverABooksFilesNorInsideABook) {
    GitIsolation isolation;
    TemporaryFolder shelf;
    TemporaryFolder elsewhere;
    writeStory(elsewhere / "story.pdf");
    fillShelf(shelf.path());
    const fs::path real = fs::canonical(shelf.path());
    const auto before = everyEntry(shelf.path());

    struct Case {
        const char *target;
        const char *message; // "@": the shelf as named, "&": its real place
    };
    const Case cases[] = {
        {"Mine.twik", "The folder @/Mine.twik already holds a book."},
        {"Mine.twik/New.twik",
         "The folder @/Mine.twik/New.twik is inside the book &/Mine.twik. Choose a folder "
         "outside it."},
        {"Mine.twik/pages/New.twik",
         "The folder @/Mine.twik/pages/New.twik is inside the book &/Mine.twik. Choose a "
         "folder outside it."},
        {"Mine.twik/a/b/New.twik",
         "The folder @/Mine.twik/a/b/New.twik is inside the book &/Mine.twik. Choose a folder "
         "outside it."},
        {"Mine.twik/Inner.twik/New.twik",
         "The folder @/Mine.twik/Inner.twik/New.twik is inside the book &/Mine.twik/Inner.twik. "
         "Choose a folder outside it."},
        {"link/New.twik",
         "The folder @/link/New.twik is inside the book &/Mine.twik. Choose a folder outside "
         "it."},
        {"Drawings",
         "The folder @/Drawings already holds \"images\", which a new book would write over. "
         "Choose an empty folder."},
        {"Linked",
         "The folder @/Linked already holds \"images\", which a new book would write over. "
         "Choose an empty folder."},
        {"Cast",
         "The folder @/Cast already holds \"characters.yaml\", which a new book would write "
         "over. Choose an empty folder."},
        {"Notes", "The folder @/Notes already holds \"pages\", which a new book would write over. "
                  "Choose an empty folder."},
        {"Everything",
         "The folder @/Everything already holds \"characters.yaml\", \"images\" and \"pages\", "
         "which a new book would write over. Choose an empty folder."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        const fs::path target = shelf / c.target;
        const std::string message = placed(c.message, shelf.path(), real);
        EXPECT_EQ(NewBookFolder::refusal(target), message);
        try {
            BookSession::create(target, "New", "en", TrimSize::named("square-8.5"));
            ADD_FAILURE() << "made a book there";
        } catch (const CommandError &error) {
            EXPECT_EQ(error.message(), message);
        }
        try {
            BookSession::importPDF(elsewhere / "story.pdf", target);
            ADD_FAILURE() << "imported a book there";
        } catch (const CommandError &error) {
            EXPECT_EQ(error.message(), message);
        }
        EXPECT_EQ(everyEntry(shelf.path()), before);
    }
}

// What a new book never writes over is no hindrance: empty folders of its
// own names, and the author's other files, such as the PDF itself.
TEST(NewBookFolder, EmptyFoldersAndOtherFilesAreNoHindrance) {
    GitIsolation isolation;
    TemporaryFolder shelf;
    for (const char *name : {"Made", "Imported"}) {
        fs::create_directories(shelf / name / "images");
        fs::create_directories(shelf / name / "pages");
        writeFile(shelf / name / "notes.txt", "my notes");
    }
    writeStory(shelf / "Imported" / "story.pdf");
    EXPECT_EQ(NewBookFolder::refusal(shelf / "Made"), std::nullopt);

    BookSession::create(shelf / "Made", "Made", "en", TrimSize::named("square-8.5"));
    auto imported = BookSession::importPDF(shelf / "Imported" / "story.pdf", shelf / "Imported");
    for (const char *name : {"Made", "Imported"}) {
        EXPECT_TRUE(BookIO::isBook(shelf / name)) << name;
        EXPECT_EQ(testing::readFile(shelf / name / "notes.txt"), "my notes") << name;
    }
    EXPECT_EQ(imported.session.book().pages.at("p01").image, "images/p01.png");
}

// The panels for a new book start outside every book, however deep the book
// they start beside lies.
TEST(NewBookFolder, TheFolderOutsideEveryBook) {
    TemporaryFolder shelf;
    fillShelf(shelf.path());
    const fs::path real = fs::canonical(shelf.path());
    struct Case {
        const char *folder;
        fs::path outside;
    };
    const Case cases[] = {
        {".", shelf.path() / "."},
        {"Drawings", shelf / "Drawings"},
        {"missing/deeper", shelf / "missing/deeper"},
        {"Mine.twik", real},
        {"Mine.twik/pages", real},
        {"Mine.twik/Inner.twik", real},
        {"Mine.twik/Inner.twik/exports/later", real},
        {"link", real},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NewBookFolder::outsideBooks(shelf / c.folder), c.outside) << c.folder;
}

} // namespace
} // namespace plumet
