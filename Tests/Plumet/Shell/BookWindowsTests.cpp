// The application's windows: one book window per folder however it is
// named, the loader's states, the books of the launch opened in front of the
// welcome window and the welcome window giving way to books opened later,
// and which window comes back or ends the application when one closes.
#include "Desktop/Dialogs.hpp"
#include "Panels/PageInspector.hpp"
#include "Panels/PictureDescription.hpp"
#include "Sheets/BookSettingsSheet.hpp"
#include "Sheets/CharactersSheet.hpp"
#include "Shell/BookWindowLoader.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/WelcomeWindow.hpp"
#include "Store/BookStore.hpp"

#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/SlowAnswer.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Storage/BookIO.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::englishText;
using testing::loaded;
using testing::makeBook;
using testing::SlowAnswer;
using testing::StandInDesktop;
using testing::TemporaryFolder;
using ::testing::UnorderedElementsAre;
using testing::waitUntil;

TEST(BookWindows, BooksAskedForAtLaunchOpenOnceTheWelcomeWindowIsOnScreen) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path first = makeBook(shelf / "First.twik", "The First Book");
    fs::path second = makeBook(shelf / "Second.twik", "The Second Book");
    PlumetApp app;
    app.openAtLaunch({first, second});
    ASSERT_TRUE(app.welcomeWindow());
    EXPECT_TRUE(app.bookWindows().empty());
    // Once the welcome window is on screen, so that they come in front of it.
    ASSERT_TRUE(waitUntil([&] { return app.bookWindows().size() == 2; }));
    BookWindowLoader *one = app.bookWindow(first);
    BookWindowLoader *two = app.bookWindow(second);
    ASSERT_TRUE(one && two);
    ASSERT_TRUE(waitUntil([&] { return loaded(one) && loaded(two); }));
    EXPECT_EQ(one->windowTitle(), "The First Book");
    EXPECT_EQ(two->windowTitle(), "The Second Book");
    EXPECT_THAT(app.router().recent(), ElementsAre(second, first));
    // Books of the launch leave the welcome window open.
    QTest::qWait(500);
    ASSERT_TRUE(app.welcomeWindow());
    EXPECT_TRUE(app.welcomeWindow()->isVisible());
}

// A book opened later through the router makes the welcome window give way,
// 0.3 s after its window is asked for. The window that closes is the
// application's welcome window itself: a book that happens to be titled
// "Welcome to Talewick" keeps its window.
TEST(BookWindows, TheWelcomeWindowGivesWayToABookOpenedLater) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path namesake = makeBook(shelf / "Namesake.twik", "Welcome to Talewick");
    fs::path moon = makeBook(shelf / "Moon.twik", "Moon");
    PlumetApp app;
    app.showWelcome();
    app.openBookWindow(namesake);
    QPointer<BookWindowLoader> named = app.bookWindow(namesake);
    ASSERT_TRUE(named && waitUntil([&] { return loaded(named); }));
    ASSERT_EQ(named->windowTitle(), "Welcome to Talewick");

    QPointer<WelcomeWindow> welcome = app.welcomeWindow();
    app.router().open(moon);
    ASSERT_TRUE(app.bookWindow(moon));
    ASSERT_TRUE(welcome);
    EXPECT_TRUE(welcome->isVisible()) << "closed 0.3 s later, not at once";
    EXPECT_TRUE(waitUntil([&] { return !welcome || !welcome->isVisible(); }));
    QTest::qWait(200);
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->isVisible());
    EXPECT_EQ(app.bookWindows().size(), 2u);
}

// A second open of a folder, under another spelling or through a link,
// brings its window to the front instead of making another.
TEST(BookWindows, OneWindowPerBookFolder) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path book = makeBook(shelf / "Moon.twik", "Moon");
    fs::create_directory_symlink(book, shelf / "Link to Moon.twik");
    PlumetApp app;
    app.showWelcome();
    app.router().open(book);
    BookWindowLoader *window = app.bookWindow(book);
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));

    app.showSettings(); // something else in front
    for (fs::path other : {shelf / "Link to Moon.twik", shelf / "." / "Moon.twik" / "",
                           shelf / "Moon.twik" / ".." / "Moon.twik"}) {
        app.router().open(other);
        EXPECT_EQ(app.bookWindows(), std::vector<BookWindowLoader *>{window}) << other;
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; })) << other;
        app.showSettings();
    }
}

TEST(BookWindows, TheLoaderShowsOpeningThenTheBookOrTheError) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path book = makeBook(shelf / "Gone.twik", "Gone");
    PlumetApp app;
    app.showWelcome();
    // The folder loses its book.yaml after it was chosen.
    fs::remove(book / "book.yaml");
    app.openBookWindow(book);
    BookWindowLoader *window = app.bookWindow(book);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->findChild<QProgressBar *>());
    auto *opening = window->centralWidget()->findChild<QLabel *>();
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->text(), "Opening…");

    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    EXPECT_EQ(window->store(), nullptr);
    ASSERT_TRUE(window->error());
    auto *error = window->findChild<QLabel *>("loadError");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text().toStdString(), *window->error());
    EXPECT_THAT(*window->error(), ::testing::HasSubstr("Gone.twik"));
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    error->parentWidget()->layout()->activate();
    EXPECT_EQ(error->mapTo(window->centralWidget(), QPoint()), QPoint(40, 40));
    // The text runs across the window, 40 points from either side.
    EXPECT_EQ(error->width(), window->centralWidget()->width() - 80);
    // The recent list keeps the book.
    EXPECT_TRUE(window->isVisible());
}

// A page file of one line of hundreds of kilobytes that does not parse: the
// loader shows a short excerpt of it, in a window that stays on the screen.
TEST(BookWindows, TheLoaderShowsALongLinesErrorShortInAWindowOnTheScreen) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path book = makeBook(shelf / "Long.twik", "Long");
    testing::writeFile(book / "pages" / "p02.yaml",
                       "template: bottom\nblocks: " + std::string(300000, 'x') + ": y\n");
    PlumetApp app;
    app.showWelcome();
    app.openBookWindow(book);
    BookWindowLoader *window = app.bookWindow(book);
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    ASSERT_TRUE(window->error());
    EXPECT_THAT(*window->error(), ::testing::StartsWith("pages/p02.yaml: 2:300009: error: "));
    auto *error = window->findChild<QLabel *>("loadError");
    ASSERT_TRUE(error);
    EXPECT_LT(error->text().size(), 400);
    QCoreApplication::processEvents();
    QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(window->frameGeometry().width(), screen.width());
    EXPECT_LE(window->frameGeometry().height(), screen.height());
}

std::string repeated(const std::string &text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The loader's error page shows a YAML fault's quoted line and its pointer as
// the alert does: each on one line in a fixed-pitch font, the "^" under the
// character it points at; a line wider than the window scrolls inside it. A
// pointer under an empty line (the fault at the file's end) goes, with the
// colon that led to it.
TEST(BookWindows, TheLoadersErrorPointsUnderItsColumnOrLeavesThePointerOut) {
    struct Case {
        const char *name;
        std::string page;
        bool quoted;
    };
    const Case cases[] = {
        {"the file's end", "template: bottom\nblocks: [\n", false},
        {"a fault inside a line", "template: bottom\nspread: right: left\nblocks: []\n", true},
        {"a line wider than the window",
         "template: bottom\nblocks: []\nspread: " + repeated("wide ", 60) + "way: left\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder shelf;
        StandInDesktop desktop;
        fs::path book = makeBook(shelf / "Fault.twik", "Fault");
        testing::writeFile(book / "pages" / "p02.yaml", c.page);
        PlumetApp app;
        app.showWelcome();
        app.openBookWindow(book);
        BookWindowLoader *window = app.bookWindow(book);
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
        ASSERT_TRUE(window->error());
        QCoreApplication::processEvents();

        QLabel *pointed = nullptr;
        for (QLabel *label : window->centralWidget()->findChildren<QLabel *>()) {
            EXPECT_NE(label->text().trimmed(), "^");
            if (label->text().contains(u'\n') && label->text().endsWith(u'^'))
                pointed = label;
        }
        auto *prose = window->findChild<QLabel *>("loadError");
        ASSERT_TRUE(prose);
        if (!c.quoted) {
            EXPECT_FALSE(pointed) << pointed->text().toStdString();
            EXPECT_FALSE(prose->text().trimmed().endsWith(u':')) << prose->text().toStdString();
            continue;
        }
        if (!pointed) {
            ADD_FAILURE() << "no quoted line: " << *window->error();
            continue;
        }
        EXPECT_FALSE(pointed->wordWrap());
        QFontMetricsF metrics(pointed->font());
        EXPECT_EQ(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'))
            << "a fixed-pitch font";
        QStringList lines = pointed->text().split(u'\n');
        if (lines.size() != 2) {
            ADD_FAILURE() << "not a line and its pointer: " << pointed->text().toStdString();
            continue;
        }
        qsizetype column = lines[1].size() - 1;
        EXPECT_EQ(lines[0].mid(column, 1), ":") << "the fault is the second colon";
        EXPECT_EQ(metrics.horizontalAdvance(lines[0].left(column)),
                  metrics.horizontalAdvance(lines[1].left(column)));
        QRect screen = window->screen()->availableGeometry();
        EXPECT_LE(window->frameGeometry().width(), screen.width());
    }
}

// Closing the last book window brings the welcome window back; closing the
// welcome window when it is the only window ends the application.
TEST(BookWindows, TheApplicationStaysReachableUntilItsLastWindowCloses) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path moon = makeBook(shelf / "Moon.twik", "Moon");
    fs::path sun = makeBook(shelf / "Sun.twik", "Sun");
    PlumetApp app;
    QSignalSpy quits(&app, &PlumetApp::quitRequested);
    app.showWelcome();
    app.router().open(moon);
    app.router().open(sun);
    ASSERT_TRUE(waitUntil([&] { return !app.welcomeWindow(); }))
        << "the welcome window gives way to the books";

    app.bookWindow(moon)->close();
    QTest::qWait(50);
    EXPECT_FALSE(app.welcomeWindow()) << "a book window is still open";
    EXPECT_EQ(app.bookWindows().size(), 1u);
    app.bookWindow(sun)->close();
    ASSERT_TRUE(waitUntil([&] { return app.welcomeWindow() != nullptr; }));
    EXPECT_TRUE(app.welcomeWindow()->isVisible());
    EXPECT_EQ(app.welcomeWindow()->windowTitle(), "Welcome to Talewick");
    EXPECT_EQ(quits.count(), 0);

    // The settings window still open keeps the application going.
    app.showSettings();
    app.welcomeWindow()->close();
    QTest::qWait(50);
    EXPECT_EQ(quits.count(), 0);
    app.settingsWindow()->close();
    EXPECT_TRUE(waitUntil([&] { return quits.count() == 1; }));
}

// The welcome window as the only window, at start or back after the last
// book window: closing it ends the application.
TEST(BookWindows, ClosingTheWelcomeWindowAloneEndsTheApplication) {
    for (bool afterABook : {false, true}) {
        TemporaryFolder shelf;
        StandInDesktop desktop;
        fs::path moon = makeBook(shelf / "Moon.twik", "Moon");
        PlumetApp app;
        QSignalSpy quits(&app, &PlumetApp::quitRequested);
        app.showWelcome();
        if (afterABook) {
            app.router().open(moon);
            ASSERT_TRUE(waitUntil([&] { return !app.welcomeWindow(); }));
            app.bookWindow(moon)->close();
            ASSERT_TRUE(waitUntil([&] { return app.welcomeWindow() != nullptr; }));
        }
        ASSERT_TRUE(app.welcomeWindow()->isVisible()) << afterABook;
        app.welcomeWindow()->close();
        EXPECT_TRUE(waitUntil([&] { return quits.count() == 1; })) << afterABook;
        EXPECT_TRUE(app.bookWindows().empty()) << afterABook;
    }
}

// A book opened at launch stands in front of the welcome window that
// opened it.
TEST(BookWindows, ABookOpenedAtLaunchComesInFrontOfTheWelcomeWindow) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path moon = makeBook(shelf / "Moon.twik", "Moon");
    PlumetApp app;
    app.openAtLaunch({moon});
    ASSERT_TRUE(waitUntil([&] { return app.bookWindow(moon) != nullptr; }));
    BookWindowLoader *window = app.bookWindow(moon);
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activeWindow(), window);
    ASSERT_TRUE(app.welcomeWindow());
    EXPECT_TRUE(app.welcomeWindow()->isVisible()) << "it stays, behind the book";
}

// The window closes while the AI works: the answer still becomes a version
// of the book, the store goes once it is committed, and the application,
// its last window closed meanwhile, waits for it before it quits.
TEST(BookWindows, AnAnswerThatComesAfterItsWindowClosedIsCommitted) {
    SlowAnswer slow;
    QSignalSpy quits(&slow.app, &PlumetApp::quitRequested);
    BookWindowLoader *window = slow.openWindow();
    ASSERT_TRUE(window);
    window->store()->ask("Shorten page 2.");
    window->close();
    ASSERT_TRUE(waitUntil([&] { return slow.app.welcomeWindow() != nullptr; }));
    slow.app.welcomeWindow()->close();
    QTest::qWait(200);
    EXPECT_EQ(quits.count(), 0) << "the answer is still to come";
    EXPECT_FALSE(slow.app.storeKeeper().empty());

    slow.expectQuitOnceTheAnswerIsSaved(quits);
}

// A window of the same book opened while the closed one's answer is still
// to come shows that answer when it comes, and its own edits go on top of
// it instead of writing over it.
TEST(BookWindows, AWindowOpenedMeanwhileTakesTheWorkOver) {
    SlowAnswer slow;
    slow.app.showWelcome();
    BookWindowLoader *first = slow.openWindow();
    ASSERT_TRUE(first);
    first->store()->ask("Shorten page 2.");
    first->close();
    ASSERT_TRUE(waitUntil([&] { return slow.app.bookWindow(slow.example.root()) == nullptr; }));

    BookWindowLoader *second = slow.openWindow();
    ASSERT_TRUE(second);
    BookStore *store = second->store();
    EXPECT_EQ(store->busy(), "Claude is working…");
    ASSERT_TRUE(waitUntil([&] { return !store->busy(); }));
    EXPECT_EQ(englishText(store->book(), 2), slow.late);
    ASSERT_FALSE(store->chat().empty());
    EXPECT_EQ(store->chat().back().who, ChatItem::Who::ai);
    EXPECT_TRUE(slow.app.storeKeeper().empty());

    ASSERT_TRUE(store->run(std::vector<ParsedCommand>{BookStore::command(
                               "text", {store->book().order.at(2), "text1", "en"}, "Mine.")},
                           "Page 3: edited the English text"));
    Book saved = BookIO::load(slow.example.root());
    EXPECT_EQ(englishText(saved, 2), slow.late);
    EXPECT_EQ(englishText(saved, 3), "Mine.");
    EXPECT_THAT(testing::messages(slow.example.open().history().log(10)),
                ElementsAre("Page 3: edited the English text", "Claude: Shorten page 2.",
                            "Start of history"));
}

// Quit while the AI works: the author is asked, the job named. Waiting
// closes the windows and the application ends once the answer is a version;
// a second Quit meanwhile asks again; quitting anyway ends it at once.
TEST(BookWindows, QuitDuringARequestAsksAndWaitsForTheAnswer) {
    SlowAnswer slow;
    QSignalSpy quits(&slow.app, &PlumetApp::quitRequested);
    ASSERT_TRUE(slow.windowAsking());
    slow.app.quit();
    const std::string question =
        "Claude is still working on \u201cShorten page 2.\u201d in \u201cA Tiny Seed\u201d.\n\n"
        "Quit anyway and lose it? If you wait, the windows close and Talewick quits once it is "
        "saved. [Wait] [Quit Anyway]";
    EXPECT_THAT(slow.desktop.dialogs.questions, ElementsAre(question));
    QTest::qWait(100);
    EXPECT_EQ(quits.count(), 0) << "the answer is still to come";
    EXPECT_TRUE(testing::shownWindowTitles().empty());

    // Quit once more (the welcome window brought back): asked again.
    slow.app.bringForward();
    slow.app.quit();
    EXPECT_EQ(slow.desktop.dialogs.questions.size(), 2u);
    QTest::qWait(100);
    EXPECT_EQ(quits.count(), 0);

    slow.release();
    slow.expectQuitOnceTheAnswerIsSaved(quits);
}

TEST(BookWindows, QuitAnywayDuringARequestQuitsAtOnce) {
    SlowAnswer slow;
    QSignalSpy quits(&slow.app, &PlumetApp::quitRequested);
    ASSERT_TRUE(slow.windowAsking());
    slow.desktop.dialogs.confirmations = {true};
    slow.app.quit();
    EXPECT_EQ(slow.desktop.dialogs.questions.size(), 1u);
    EXPECT_EQ(quits.count(), 1);
    slow.release();
}

TEST(BookWindows, QuitClosesEveryWindowWithoutBringingTheWelcomeWindowBack) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path moon = makeBook(shelf / "Moon.twik", "Moon");
    PlumetApp app;
    QSignalSpy quits(&app, &PlumetApp::quitRequested);
    app.showWelcome();
    app.router().open(moon);
    ASSERT_TRUE(waitUntil([&] { return loaded(app.bookWindow(moon)); }));
    app.quit();
    EXPECT_EQ(quits.count(), 1);
    EXPECT_TRUE(desktop.dialogs.questions.empty()) << "nothing to lose: nothing asked";
    EXPECT_TRUE(testing::shownWindowTitles().empty());
    // Nor does a window come back a moment later.
    QTest::qWait(50);
    EXPECT_TRUE(testing::shownWindowTitles().empty());
    EXPECT_FALSE(app.welcomeWindow());
}

// Closing a book window, or Quit, with words typed and not saved (a picture
// description, the characters sheet) asks first: Save, Don't Save or
// Cancel, which keeps the window and ends the Quit.
TEST(BookWindows, ClosingOrQuittingWithTypedWordsAsksFirst) {
    using Choice = Dialogs::SaveChoice;
    enum class Where { description, charactersSheet, settingsSheet };
    struct Case {
        const char *name;
        Where where;
        bool quit;
        Choice answer;
        bool closes;
        bool saves;
    };
    const Case cases[] = {
        {"close, Cancel", Where::description, false, Choice::cancel, false, false},
        {"close, Don't Save", Where::description, false, Choice::dontSave, true, false},
        {"close, Save", Where::description, false, Choice::save, true, true},
        {"Quit, Cancel", Where::description, true, Choice::cancel, false, false},
        {"Quit, Save", Where::description, true, Choice::save, true, true},
        {"Quit over the characters sheet, Cancel", Where::charactersSheet, true, Choice::cancel,
         false, false},
        {"Quit over the characters sheet, Save", Where::charactersSheet, true, Choice::save, true,
         true},
        {"Quit over the characters sheet, Don't Save", Where::charactersSheet, true,
         Choice::dontSave, true, false},
        {"close over the book sheet, Don't Save", Where::settingsSheet, false, Choice::dontSave,
         true, false},
        {"Quit over the book sheet, Cancel", Where::settingsSheet, true, Choice::cancel, false,
         false},
        {"Quit over the book sheet, Save", Where::settingsSheet, true, Choice::save, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder shelf;
        StandInDesktop desktop;
        fs::path moon = makeBook(shelf / "Moon.twik", "Moon");
        PlumetApp app;
        QSignalSpy quits(&app, &PlumetApp::quitRequested);
        app.showWelcome();
        app.router().open(moon);
        QPointer<BookWindowLoader> window = app.bookWindow(moon);
        ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
        BookStore &store = *window->store();
        std::string first = store.book().order.front();
        const std::string typed = "A moon over the sea.";
        std::string question;
        if (c.where == Where::description) {
            store.setPanel(SidePanel::page);
            auto *inspector = window->findChild<PageInspector *>();
            ASSERT_TRUE(inspector);
            inspector->pictureDescription()->editor()->setPlainText(QString::fromStdString(typed));
            question = "What you typed in \u201cWhat the picture shows\u201d for page 1 is not "
                       "saved. Save it? If you don't, it is lost.";
        } else if (c.where == Where::charactersSheet) {
            store.setSheet(BookSheet::characters);
            auto *sheet = window->findChild<CharactersSheet *>();
            ASSERT_TRUE(sheet);
            ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
            sheet->artEditor()->setPlainText(QString::fromStdString(typed));
            question = "What you typed for the characters and the art style is not saved. Save "
                       "it? If you don't, it is lost.";
        } else {
            store.setSheet(BookSheet::settings);
            auto *sheet = window->findChild<BookSettingsSheet *>();
            ASSERT_TRUE(sheet);
            ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
            sheet->titleField()->selectAll();
            QTest::keyClicks(sheet->titleField(), QString::fromStdString(typed));
            question = "The title you typed for the English edition is not applied. Save it with "
                       "the sheet's other settings, as \u201cApply to the Whole Book\u201d does? "
                       "If you don't, it is lost.";
        }
        desktop.dialogs.saveChoices = {c.answer};

        if (c.quit)
            app.quit();
        else
            window->close();

        EXPECT_THAT(desktop.dialogs.saveQuestions, ElementsAre(question));
        if (c.closes) {
            EXPECT_TRUE(waitUntil([&] { return window.isNull(); }));
        } else {
            ASSERT_TRUE(window);
            EXPECT_TRUE(window->isVisible());
        }
        if (c.quit) {
            EXPECT_EQ(quits.count(), c.closes ? 1 : 0);
        }
        Book saved = BookIO::load(moon);
        switch (c.where) {
        case Where::description:
            EXPECT_EQ(saved.pages.get(first)->picture, c.saves ? typed : "");
            break;
        case Where::charactersSheet:
            EXPECT_EQ(saved.artStyle, c.saves ? typed : "");
            break;
        case Where::settingsSheet:
            EXPECT_EQ(saved.titleFor("en"), c.saves ? typed : "Moon");
            break;
        }
        if (window)
            delete window.data();
        testing::finishBackgroundWork();
    }
}

} // namespace
} // namespace plumet
