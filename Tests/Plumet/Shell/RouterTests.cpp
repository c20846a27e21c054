// The router: first-version books renamed, folders that are no books turned
// away, PDFs imported, the recent list, new books, and books opened through
// the router's window-opening action.
#include "Shell/Router.hpp"

#include "Desktop/UserSettings.hpp"
#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Support/TemporaryFolder.hpp"

#include "Base/HomeFolder.hpp"
#include "Storage/BookIO.hpp"

#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::ExampleBook;
using testing::makeBook;
using testing::StandInDesktop;
using testing::TemporaryFolder;

// A router whose window-opening action records what it is asked to open.
struct RecordingRouter {
    std::vector<fs::path> opened;
    Router router{[this](const fs::path &book) { opened.push_back(book); }};
};

// The window-opening action of a router whose tests open no book.
void opensNothing(const fs::path &) {}

// A one-page picture book as a PDF: a picture across the page and a line
// of text on it.
void writePictureBookPDF(const fs::path &file) {
    QPdfWriter pdf(Desktop::fromPath(file));
    pdf.setPageSize(QPageSize(QSizeF(216, 216), QPageSize::Millimeter));
    pdf.setResolution(72);
    QPainter painter(&pdf);
    QImage picture(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(200 + x % 40, 180 + y % 50, 120));
    painter.drawImage(QRectF(0, 0, 612, 612), picture);
    painter.setFont(QFont("DejaVu Sans", 16));
    painter.drawText(QPointF(60, 520), "A little fox lived at the edge of the wood.");
}

TEST(Router, RenamesFirstVersionBooksWhenTheNewNameIsFree) {
    struct Case {
        const char *folder;
        bool twikExists;
        const char *opened;
    };
    const Case cases[] = {
        {"Old.plumet", false, "Old.twik"},
        {"Old.PLUMET", false, "Old.twik"},
        {"Old.plumet", true, "Old.plumet"},
    };
    for (const Case &c : cases) {
        TemporaryFolder shelf;
        StandInDesktop desktop;
        makeBook(shelf / c.folder);
        if (c.twikExists)
            makeBook(shelf / "Old.twik");
        RecordingRouter recording;
        recording.router.open(shelf / c.folder);

        EXPECT_THAT(recording.opened, ElementsAre(shelf / c.opened)) << c.folder;
        EXPECT_THAT(recording.router.recent(), ElementsAre(shelf / c.opened)) << c.folder;
        EXPECT_TRUE(BookIO::isBook(shelf / c.opened)) << c.folder;
        EXPECT_EQ(BookIO::isBook(shelf / c.folder), c.twikExists) << c.folder;
        EXPECT_TRUE(desktop.dialogs.alerts.empty()) << c.folder;
    }
}

TEST(Router, TurnsAwayFoldersThatAreNoBooks) {
    TemporaryFolder shelf;
    for (const char *folder : {"Empty.plumet", "Photos", "Notes.twik"}) {
        StandInDesktop desktop;
        fs::create_directories(shelf / folder);
        RecordingRouter recording;
        recording.router.open(shelf / folder);
        EXPECT_THAT(desktop.dialogs.alerts, ElementsAre("This folder is not a book.")) << folder;
        EXPECT_TRUE(recording.opened.empty()) << folder;
        EXPECT_TRUE(recording.router.recent().empty()) << folder;
        EXPECT_TRUE(fs::is_directory(shelf / folder)) << folder;
    }
    EXPECT_FALSE(fs::exists(shelf / "Empty.twik"));
    EXPECT_EQ(UserSettings::strings("plumet.recent"), std::vector<std::string>{});
}

// A PDF goes to the import without the open panel; the imported book opens
// on its check panel, and only the first time.
TEST(Router, ImportsAPDFIntoANewBookAndOpensIt) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    writePictureBookPDF(shelf / "Scan.PDF");
    desktop.dialogs.newBooks.push_back(shelf / "Books" / "Fox");
    RecordingRouter recording;
    recording.router.open(shelf / "Scan.PDF");

    EXPECT_THAT(desktop.dialogs.panels, ElementsAre("Save the Imported Book"));
    EXPECT_THAT(desktop.dialogs.proposedNames, ElementsAre("Scan.twik"));
    ASSERT_TRUE(desktop.dialogs.alerts.empty()) << desktop.dialogs.alerts.front();
    fs::path book = shelf / "Books" / "Fox.twik";
    EXPECT_TRUE(BookIO::isBook(book));
    EXPECT_THAT(recording.opened, ElementsAre(book));
    EXPECT_EQ(UserSettings::string("twik.openPanel." + book.string()), "check");
    {
        BookStore store{BookSession(book)};
        EXPECT_EQ(store.panel(), SidePanel::check);
    }
    BookStore again{BookSession(book)};
    EXPECT_EQ(again.panel(), SidePanel::assistant);
}

TEST(Router, ImportAsksForThePDFAndReportsFailures) {
    TemporaryFolder shelf;
    testing::writeFile(shelf / "broken.pdf", "not a PDF at all");
    {
        // Cancelled at the first or at the second panel: nothing happens.
        StandInDesktop desktop;
        Router router(opensNothing);
        router.importPDF();
        desktop.dialogs.pdfs.push_back(shelf / "broken.pdf");
        router.importPDF();
        EXPECT_THAT(desktop.dialogs.panels,
                    ElementsAre("Import a Picture Book PDF", "Import a Picture Book PDF",
                                "Save the Imported Book"));
        EXPECT_THAT(desktop.dialogs.proposedNames, ElementsAre("broken.twik"));
        EXPECT_TRUE(desktop.dialogs.alerts.empty());
    }
    StandInDesktop desktop;
    desktop.dialogs.pdfs.push_back(shelf / "broken.pdf");
    desktop.dialogs.newBooks.push_back(shelf / "broken.twik");
    RecordingRouter recording;
    recording.router.importPDF();
    EXPECT_THAT(desktop.dialogs.alerts, ElementsAre("Cannot open broken.pdf as a PDF."));
    EXPECT_TRUE(recording.opened.empty());
    // The folder the import made is gone with what it put in it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(shelf / "broken.twik")));
    EXPECT_EQ(UserSettings::string("twik.openPanel." + (shelf / "broken.twik").string()),
              std::nullopt);
}

// The panels for a new or an imported book start where books are kept: in
// the folder of the book made, imported or opened last (never where another
// panel was left, such as a book's "exports"), in the home folder before
// there is one.
TEST(Router, PanelsForNewBooksStartWhereTheLastBookWas) {
    UserSettings::setStrings("plumet.recent", {});
    TemporaryFolder place;
    StandInDesktop desktop;
    writePictureBookPDF(place / "Fox.pdf");
    fs::path moon = makeBook(place / "Shelf" / "Moon.twik");
    RecordingRouter recording;
    Router &router = recording.router;

    router.newBook(); // cancelled
    router.open(moon);
    router.importPDF(place / "Fox.pdf"); // cancelled
    desktop.dialogs.newBooks.push_back(place / "Other" / "Sun");
    router.newBook();
    desktop.dialogs.newBooks.push_back(place / "Imports" / "Fox");
    router.importPDF(place / "Fox.pdf");
    router.newBook(); // cancelled

    ASSERT_TRUE(desktop.dialogs.alerts.empty()) << desktop.dialogs.alerts.front();
    EXPECT_THAT(recording.opened,
                ElementsAre(moon, place / "Other" / "Sun.twik", place / "Imports" / "Fox.twik"));
    EXPECT_THAT(desktop.dialogs.newBookFolders,
                ElementsAre(HomeFolder::current(), place / "Shelf", place / "Shelf",
                            place / "Other", place / "Imports"));
}

// The names of everything below a folder, links as themselves.
std::vector<std::string> entriesBelow(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The panels for a new and for an imported book never answer a place inside
// a book nor an existing book's folder: the author is told why, in the
// library's words, and types again; a plain Enter after that is told again.
// Nothing is written.
TEST(Router, PanelsForNewBooksRefuseABookAndEveryPlaceInsideOne) {
    TemporaryFolder shelf;
    fs::path mine = makeBook(shelf / "Mine.twik");
    writePictureBookPDF(shelf / "Fox.pdf");
    const auto before = entriesBelow(shelf.path());
    const fs::path real = fs::canonical(shelf.path());
    const std::vector<std::string> told{
        "The folder " + (shelf / "Mine.twik" / "Other.twik").string() + " is inside the book " +
            (real / "Mine.twik").string() + ". Choose a folder outside it.",
        "The folder " + mine.string() + " already holds a book.",
        "The folder " + mine.string() + " already holds a book.",
    };
    const std::function<void(Router &)> panels[] = {
        [](Router &router) { router.newBook(); },
        [&](Router &router) { router.importPDF(shelf / "Fox.pdf"); },
    };
    for (const auto &panel : panels) {
        StandInDesktop desktop;
        for (const fs::path &typed :
             {shelf / "Mine.twik" / "Other", shelf / "Mine", shelf / "Mine.twik"})
            desktop.dialogs.newBooks.push_back(typed);
        RecordingRouter recording;
        panel(recording.router);
        EXPECT_EQ(desktop.dialogs.alerts, told);
        EXPECT_TRUE(recording.opened.empty());
        EXPECT_EQ(entriesBelow(shelf.path()), before);
    }
}

// A book that lies inside another (a received folder may hold one) is no
// place for the panels to start: they start beside the outermost book.
TEST(Router, PanelsForNewBooksStartOutsideEveryBook) {
    UserSettings::setStrings("plumet.recent", {});
    TemporaryFolder place;
    StandInDesktop desktop;
    writePictureBookPDF(place / "Fox.pdf");
    // A book received inside another one: new books are never made inside
    // a book, so the outer one is a book's file as a zip would bring it.
    fs::path inner = makeBook(place / "Shelf" / "Outer.twik" / "Inner.twik");
    fs::copy_file(inner / "book.yaml", place / "Shelf" / "Outer.twik" / "book.yaml");
    RecordingRouter recording;
    recording.router.open(inner);
    recording.router.newBook();                    // cancelled
    recording.router.importPDF(place / "Fox.pdf"); // cancelled
    const fs::path shelf = fs::canonical(place / "Shelf");
    EXPECT_THAT(desktop.dialogs.newBookFolders, ElementsAre(shelf, shelf));
}

TEST(Router, KeepsTenRecentBooksEachOnce) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    std::vector<fs::path> books;
    for (int n = 1; n <= 11; ++n)
        books.push_back(makeBook(shelf / ("Book" + std::to_string(n) + ".twik")));

    RecordingRouter recording;
    Router &router = recording.router;
    QSignalSpy changes(&router, &Router::recentChanged);
    router.open(books[0]);
    router.open(books[1]);
    // The same folder through a step into its parent and back is one entry,
    // which moves to the front under the spelling it was opened with.
    fs::path roundabout = shelf / "Book1.twik" / ".." / "Book1.twik";
    router.open(roundabout);
    EXPECT_THAT(router.recent(), ElementsAre(roundabout, books[1]));
    EXPECT_EQ(changes.count(), 3);

    for (int n = 2; n < 11; ++n)
        router.open(books[n]);
    // Eleven books in all: the one opened longest ago, Book2, is pushed out.
    ASSERT_EQ(router.recent().size(), Router::recentLimit);
    EXPECT_EQ(router.recent().front(), books[10]);
    EXPECT_EQ(router.recent().back(), roundabout);
    EXPECT_THAT(router.recent(), ::testing::Not(::testing::Contains(books[1])));
    std::vector<std::string> stored = UserSettings::strings("plumet.recent");
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored.front(), books[10].string());

    // A later start keeps the entries that are still books, in order, and
    // leaves the stored list as it was until the next book is remembered.
    fs::remove(books[10] / "book.yaml");
    Router restarted(opensNothing);
    ASSERT_EQ(restarted.recent().size(), 9u);
    EXPECT_EQ(restarted.recent().front(), books[9]);
    EXPECT_EQ(UserSettings::strings("plumet.recent").size(), 10u);
}

// A book opens at once through the window-opening action the router was
// made with, and goes to the front of the recent list.
TEST(Router, OpensEachBookAtOnceThroughItsAction) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path first = makeBook(shelf / "First.twik");
    fs::path second = makeBook(shelf / "Second.twik");
    RecordingRouter recording;
    recording.router.open(first);
    EXPECT_THAT(recording.opened, ElementsAre(first));
    recording.router.open(second);
    EXPECT_THAT(recording.opened, ElementsAre(first, second));
    EXPECT_THAT(recording.router.recent(), ElementsAre(second, first));
}

TEST(Router, NewBookIsCreatedInTheLanguageOfTheLocale) {
    TemporaryFolder shelf;
    struct Case {
        QLocale locale;
        const char *typed;
        const char *folder;
        const char *title;
        const char *language;
    };
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "Moon Hare", "Moon Hare.twik", "Moon Hare",
         "de"},
        {QLocale::c(), "Tale.v2", "Tale.v2.twik", "Tale.v2", "en"},
        {QLocale(QLocale::French, QLocale::France), "Lune.twik", "Lune.twik", "Lune", "fr"},
    };
    for (const Case &c : cases) {
        StandInDesktop desktop;
        QLocale::setDefault(c.locale);
        desktop.dialogs.newBooks.push_back(shelf / c.typed);
        RecordingRouter recording;
        recording.router.newBook();
        QLocale::setDefault(QLocale::system());

        EXPECT_THAT(desktop.dialogs.panels, ElementsAre("New Book")) << c.typed;
        EXPECT_THAT(desktop.dialogs.proposedNames, ElementsAre("My Book.twik")) << c.typed;
        fs::path book = shelf / c.folder;
        EXPECT_THAT(recording.opened, ElementsAre(book)) << c.typed;
        Book made = BookIO::load(book);
        EXPECT_EQ(made.languages, std::vector<std::string>{c.language}) << c.typed;
        EXPECT_EQ(made.titleFor(c.language), c.title) << c.typed;
        EXPECT_EQ(made.trim.id, "square-8.5") << c.typed;
    }
    EXPECT_EQ(Router::newBookLanguage(QLocale(QLocale::German, QLocale::Switzerland)), "de");
    EXPECT_EQ(Router::newBookLanguage(QLocale::c()), "en");

    // A folder that already holds a book is refused with the library's
    // message and left as it was; a cancelled panel does nothing.
    StandInDesktop desktop;
    desktop.dialogs.newBooks.push_back(shelf / "Lune");
    RecordingRouter recording;
    recording.router.newBook();
    recording.router.newBook();
    ASSERT_EQ(desktop.dialogs.alerts.size(), 1u);
    EXPECT_THAT(desktop.dialogs.alerts.front(), ::testing::HasSubstr("already holds a book"));
    EXPECT_TRUE(recording.opened.empty());
}

TEST(Router, OpenPanelOpensTheChosenFolder) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path book = makeBook(shelf / "Plain folder");
    desktop.dialogs.bookFolders.push_back(book);
    RecordingRouter recording;
    recording.router.openPanel();
    recording.router.openPanel(); // cancelled
    EXPECT_THAT(desktop.dialogs.panels, ElementsAre("Open Book", "Open Book"));
    EXPECT_THAT(recording.opened, ElementsAre(book));
}

} // namespace
} // namespace plumet
