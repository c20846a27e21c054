// A book whose folder is moved, renamed or deleted while its window is open:
// nothing typed is dropped, nothing is written at the old path, the window
// says where the book was, and the book found at its new place (the same
// book, known by its first version) takes the words typed meanwhile.
#include "Desktop/Alert.hpp"
#include "Panels/BlockEditor.hpp"
#include "Panels/Disclosure.hpp"
#include "Panels/PageInspector.hpp"
#include "Panels/PictureDescription.hpp"
#include "Sheets/ExportSheet.hpp"
#include "Window/BookAwayBar.hpp"
#include "Window/BookToolbar.hpp"
#include "Window/RightPanel.hpp"

#include "Plumet/Panels/PanelTesting.hpp"
#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Window/WindowTesting.hpp"
#include "Support/BookText.hpp"

#include "History/Snapshot/SnapshotHistory.hpp"
#include "Storage/BookIO.hpp"
#include "Support/FakeAITools.hpp"
#include "Support/FolderIdentities.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::ExampleBook;
using ::testing::HasSubstr;
using testing::OpenPanel;
using testing::OpenWindow;
using testing::StandInDesktop;
using ::testing::StartsWith;
using testing::TemporaryFolder;
using testing::textOf;
using testing::waitUntil;

// A book of four pages on the history under test, its window open on the
// page panel with page 2 selected and its first text ready to type in at
// its end.
struct BookAtWork {
    explicit BookAtWork(bool builtIn) : example(4) {
        if (builtIn)
            fs::create_directory(example.root() / SnapshotHistory::folderName);
        window = std::make_unique<OpenWindow>(example, SidePanel::page);
        store().setSelection(page2());
        OpenPanel::settle();
        window->main->activateWindow();
        if (!QTest::qWaitForWindowActive(window->main.get(), testing::patientMilliseconds()))
            ADD_FAILURE() << "the window did not become active";
        editor()->setFocus();
        editor()->moveCursor(QTextCursor::End);
        old = store().session().root();
    }
    ~BookAtWork() { window.reset(); }

    BookStore &store() { return *window->store; }
    BookWindow &content() { return *window->content; }
    std::string page2() { return store().book().order.at(1); }
    PageInspector *inspector() {
        return content().rightPanel()->panelView()->findChild<PageInspector *>();
    }
    QPlainTextEdit *editor() { return inspector()->blockEditors().front()->editor(); }
    void type(const std::string &keys) {
        for (char key : keys)
            QTest::keyClick(QGuiApplication::focusWindow(), key);
    }
    // The author clicks "Find the Book…" and chooses the folder.
    void findAt(const fs::path &folder) {
        desktop.dialogs.folders = {folder};
        QTest::mouseClick(content().awayBar()->findButton(), Qt::LeftButton);
        OpenPanel::settle();
    }
    // The author goes to a terminal or a file manager, then comes back.
    void leaveAndComeBack() {
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&elsewhere, testing::patientMilliseconds()));
        window->main->activateWindow();
        EXPECT_TRUE(
            QTest::qWaitForWindowActive(window->main.get(), testing::patientMilliseconds()));
        OpenPanel::settle();
    }

    StandInDesktop desktop;
    ExampleBook example;
    std::unique_ptr<OpenWindow> window;
    fs::path old; // where the book was opened
};

// A picture of the sample book, outside the book folder.
std::string samplePicture() {
    fs::path images = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed" / "images";
    return fs::directory_iterator(images)->path().string();
}

// Neither the system's error nor a folder made anew at the old path.
void expectNothingAt(const fs::path &old, BookStore &store) {
    EXPECT_FALSE(fs::exists(old)) << "a folder was made at the old path";
    EXPECT_THAT(store.lastError().value_or(""), ::testing::Not(HasSubstr("No such file")));
}

// The author types, the book's folder is renamed in a file manager, and the
// author types on: every word stays in the window, which says that the book
// is no longer where it was opened, whether the store finds it out at the
// pause or when the author comes back to the window. The book found at its
// new place takes them, as one version; the window goes on there. A folder
// moved back takes them too, at the next pause.
TEST(BookAway, TypedWordsStayAndGoWhereTheBookIsFound) {
    enum class Found { byThePause, byComingBack, movedBack };
    struct Case {
        const char *name;
        bool builtIn;
        Found found;
    };
    const Case cases[] = {
        {"git, the pause", false, Found::byThePause},
        {"git, back to the window", false, Found::byComingBack},
        {"built-in, the pause", true, Found::byThePause},
        {"built-in, back to the window", true, Found::byComingBack},
        {"git, moved back", false, Found::movedBack},
        {"built-in, moved back", true, Found::movedBack},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder shelf;
        BookAtWork book(c.builtIn);
        BookStore &store = book.store();
        const fs::path old = book.old;
        const fs::path moved = shelf / "Renamed.twik";
        const std::string page2 = book.page2();
        const std::string before = textOf(store.book(), page2);
        const std::size_t versions = store.versions().size();
        QWidget *typingIn = QApplication::focusWidget();

        book.type(" One");
        fs::rename(old, moved);
        if (c.found == Found::byComingBack)
            book.leaveAndComeBack();
        book.type(" Two");
        ASSERT_TRUE(waitUntil([&] { return store.away().has_value(); }));
        OpenPanel::settle();

        const std::string typed = before + " One Two";
        EXPECT_EQ(book.editor()->toPlainText().toStdString(), typed);
        EXPECT_EQ(textOf(store.shown(), page2), typed);
        EXPECT_EQ(store.away(), old);
        EXPECT_EQ(store.lastError(), std::nullopt) << "typing is no failure";
        BookAwayBar *bar = book.content().awayBar();
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->message().toStdString(),
                  "This book is no longer in \u201c" + old.filename().string() + "\u201d, in " +
                      old.parent_path().string() +
                      ", where it was opened: it was moved, renamed or deleted. What you type "
                      "stays in this window; find the book at its new place to save it there, "
                      "or close the window.");
        expectNothingAt(old, store);
        EXPECT_EQ(textOf(BookIO::load(moved), page2), before) << "nothing saved yet";

        if (c.found == Found::movedBack) {
            fs::rename(moved, old);
            book.type(" Three");
            ASSERT_TRUE(
                waitUntil([&] { return textOf(BookIO::load(old), page2) == typed + " Three"; }));
            EXPECT_EQ(store.away(), std::nullopt);
            EXPECT_EQ(book.editor()->toPlainText().toStdString(), typed + " Three");
            EXPECT_FALSE(bar->isVisible());
            continue;
        }
        book.findAt(moved);

        EXPECT_EQ(book.desktop.dialogs.panels, std::vector<std::string>{"Find the Book"});
        EXPECT_EQ(store.away(), std::nullopt);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(store.session().root(), moved);
        EXPECT_EQ(book.content().toolbar()->folderLabel()->text().toStdString(), "Renamed.twik");
        EXPECT_EQ(textOf(BookIO::load(moved), page2), typed);
        EXPECT_EQ(store.versions().size(), versions + 1);
        EXPECT_EQ(store.versions().front().message, "Page 2: edited the English text");
        EXPECT_EQ(book.editor()->toPlainText().toStdString(), typed);
        EXPECT_FALSE(store.draft());
        EXPECT_EQ(QApplication::focusWidget(), typingIn) << "the click left the keyboard there";
        expectNothingAt(old, store);

        // The window goes on at the new place.
        book.type(" Four");
        store.commitPendingText();
        EXPECT_EQ(textOf(BookIO::load(moved), page2), typed + " Four");
        expectNothingAt(old, store);
    }
}

// Only the same book is taken for it: a folder without a book, another book
// (its history began elsewhere), and one made at the old path since are
// refused with the reason, nothing written into them; the words stay.
TEST(BookAway, AnotherFolderIsNotTakenForTheBook) {
    TemporaryFolder shelf;
    BookAtWork book(false);
    BookStore &store = book.store();
    const fs::path old = book.old;
    const fs::path moved = shelf / "Moved.twik";
    const std::string page2 = book.page2();
    const std::string before = textOf(store.book(), page2);

    ExampleBook other(3);
    BookSession opened(other.root()); // its history begins
    const fs::path empty = shelf / "Empty";
    fs::create_directory(empty);

    book.type(" Kept");
    fs::rename(old, moved);
    store.commitPendingText();
    ASSERT_TRUE(store.away());
    // A copy of the book whose history git cannot read may be the book: it
    // is not said to hold another.
    const fs::path unreadable = shelf / "Unreadable.twik";
    fs::copy(moved, unreadable, fs::copy_options::recursive);
    testing::writeFile(unreadable / ".git/refs/heads/main",
                       "1234567890abcdef1234567890abcdef12345678\n");

    struct Case {
        const char *name;
        fs::path folder;
        std::string refusal;
    };
    const Case cases[] = {
        {"no book", empty, "Empty is not a book folder"},
        {"another book", other.root(),
         "\u201c" + other.root().filename().string() +
             "\u201d holds another book, not this one: its history does not begin where this "
             "book's does. Choose the folder this book was moved to."},
        {"a history that cannot be read", unreadable,
         "The history in \u201cUnreadable.twik\u201d cannot be read, so it cannot be told "
         "whether this book is there. Cannot read the versions of the book " +
             unreadable.string()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t otherVersions = BookSession(other.root()).history().log(50).size();
        book.findAt(c.folder);
        ASSERT_TRUE(store.lastError());
        EXPECT_THAT(*store.lastError(), StartsWith(c.refusal));
        store.setLastError(std::nullopt);
        EXPECT_EQ(store.away(), old);
        EXPECT_EQ(store.session().root(), old);
        EXPECT_EQ(book.editor()->toPlainText().toStdString(), before + " Kept");
        EXPECT_EQ(BookSession(other.root()).history().log(50).size(), otherVersions);
        EXPECT_FALSE(fs::exists(empty / ".git"));
        expectNothingAt(old, store);
    }

    // A new book made at the old path is not the book either: nothing goes
    // into it, and the book is found where it went.
    BookSession::create(old, "Another", "en", TrimSize::all().front());
    const auto made = BookIO::load(old);
    book.type(" More");
    store.commitPendingText();
    EXPECT_EQ(store.away(), old);
    EXPECT_EQ(BookIO::load(old), made);
    book.findAt(moved);
    EXPECT_EQ(store.away(), std::nullopt);
    EXPECT_EQ(textOf(BookIO::load(moved), page2), before + " Kept More");
    EXPECT_EQ(BookIO::load(old), made);
}

// The book's folder deleted or moved away, and another book made at its
// path (`twik new` in a terminal), also in a folder given the removed one's
// number: the window goes on with the book it opened, none of the other
// book's title, pages or versions shown as its own, and every word typed,
// before the change and after it, held in the window, none written into the
// other book. Where the file system keeps no birth times or the folder
// cannot be looked at, the book the folder holds tells; the same book moved
// back takes the words.
TEST(BookAway, AnotherBookMadeAtItsPathIsNotTheBook) {
    using Sight = FolderIdentity::Sight;
    enum class Change { deletedGivenItsNumber, movedAway, movedBack };
    struct Case {
        const char *name;
        Sight sight;
        Change change;
    };
    std::vector<Case> cases;
    for (Sight sight : {Sight::whole, Sight::withoutBirth, Sight::none}) {
        for (Change change :
             {Change::deletedGivenItsNumber, Change::movedAway, Change::movedBack}) {
            if (sight == Sight::whole && change == Change::movedBack)
                continue; // TypedWordsStayAndGoWhereTheBookIsFound
            cases.push_back({testing::sightName(sight), sight, change});
        }
    }
    for (const Case &c : cases) {
        for (bool builtIn : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (builtIn ? ", built-in" : ", git") +
                         (c.change == Change::deletedGivenItsNumber ? ", deleted"
                          : c.change == Change::movedAway           ? ", moved"
                                                                    : ", moved back"));
            testing::SeenFolders seen(c.sight);
            TemporaryFolder shelf;
            BookAtWork book(builtIn);
            BookStore &store = book.store();
            const fs::path old = book.old;
            const fs::path moved = shelf / "Moved.twik";
            const std::string page2 = book.page2();
            const std::string before = textOf(store.book(), page2);
            const Book opened = store.book();
            const std::vector<Version> versions = store.versions();
            const unsigned long long number = testing::inodeOf(old);
            // The pictures' analyses are kept in the book's folder as they
            // are made: made by then, and none left to make.
            testing::finishBackgroundWork();

            book.type(" One");
            if (c.change == Change::deletedGivenItsNumber) {
                if (!testing::remakeWithItsNumber(old))
                    GTEST_SKIP() << "the file system never gave the removed folder's number again";
            } else {
                fs::rename(old, moved);
            }
            if (c.change != Change::movedBack) {
                if (builtIn)
                    fs::create_directories(old / SnapshotHistory::folderName);
                BookSession other = BookSession::create(old, "Hare", "en", TrimSize::all().front());
                other.run(std::vector<ParsedCommand>{
                    BookStore::command("text", {"p02", "text"}, "A hare.")});
            }
            if (c.change == Change::deletedGivenItsNumber) {
                EXPECT_EQ(testing::inodeOf(old), number) << "given the removed folder's number";
            }
            const auto otherBook = testing::everyEntry(old);
            book.type(" Two");
            ASSERT_TRUE(waitUntil([&] { return store.away().has_value(); }));
            book.type(" Three");
            store.commitPendingText();
            OpenPanel::settle();

            const std::string typed = before + " One Two Three";
            EXPECT_EQ(book.editor()->toPlainText().toStdString(), typed);
            EXPECT_EQ(textOf(store.shown(), page2), typed);
            EXPECT_EQ(store.away(), old);
            EXPECT_EQ(store.book(), opened) << "nothing of another book shown as this one";
            EXPECT_EQ(store.versions(), versions);
            EXPECT_EQ(store.session().root(), old);
            ASSERT_TRUE(book.content().awayBar());
            EXPECT_TRUE(book.content().awayBar()->isVisible());
            EXPECT_EQ(store.lastError(), std::nullopt) << "typing is no failure";
            if (c.change != Change::movedBack) {
                EXPECT_EQ(testing::everyEntry(old), otherBook) << "nothing written into it";
            }
            if (c.change == Change::deletedGivenItsNumber)
                continue;
            if (c.change == Change::movedAway) {
                book.findAt(moved);
            } else {
                fs::rename(moved, old);
                book.type(" Four");
                store.commitPendingText();
            }
            const fs::path found = c.change == Change::movedAway ? moved : old;
            const std::string saved = typed + (c.change == Change::movedBack ? " Four" : "");
            EXPECT_EQ(store.away(), std::nullopt);
            EXPECT_EQ(textOf(BookIO::load(found), page2), saved);
            EXPECT_EQ(store.versions().front().message, "Page 2: edited the English text");
            if (c.change == Change::movedAway) {
                EXPECT_EQ(testing::everyEntry(old), otherBook) << "nothing written into it";
            }
        }
    }
}

// Every road that writes, taken while the book is away with words typed:
// none writes at the old path, none drops the words, none shows the
// system's error; each change refused says so in plain words. The words
// are saved once the book is found.
TEST(BookAway, NoRoadWritesAtTheOldPathOrDropsTheWords) {
    testing::FakeAIWorld world;
    const fs::path go = world.records() / "go";
    nlohmann::json answer = {
        {"type", "result"},
        {"is_error", false},
        {"result", "Shorter.\n```plumet\ntext 3 text1 en <<<\nA seed.\n>>>\n```"}};
    fs::path canned = world.cannedFile("answer", answer.dump());
    // Its sign-in status answers at once; a request waits for the go.
    world.writeTool("claude", "[ \"$1\" = auth ] && exit 1\ncat > /dev/null\nwhile [ ! -f '" +
                                  go.string() + "' ]; do sleep 0.05; done\ncat '" +
                                  canned.string() + "'");
    const std::string refused = "This book is no longer in \u201c";

    struct Case {
        const char *name;
        std::function<void(BookAtWork &)> road;
        std::string told; // the start of the message; empty: none
    };
    const Case cases[] = {
        {"the picture's description",
         [](BookAtWork &book) {
             PictureDescription *description = book.inspector()->pictureDescription();
             description->group()->setOpen(true);
             description->editor()->setPlainText("A fox in the snow.");
             QTest::mouseClick(description->saveButton(), Qt::LeftButton);
             EXPECT_EQ(book.inspector()->pictureDescription()->editor()->toPlainText(),
                       "A fox in the snow.");
         },
         refused},
        {"a text place dragged",
         [](BookAtWork &book) {
             BookStore &store = book.store();
             NRect zone = store.book().pages.get(book.page2())->blocks.front().zone;
             store.draftZone(book.page2(), "text1", NRect{0.1, 0.1, 0.5, 0.2});
             store.commitZone(book.page2(), "text1");
             EXPECT_EQ(store.shown().pages.get(book.page2())->blocks.front().zone, zone);
         },
         refused},
        {"undo", [](BookAtWork &book) { book.store().undo(); }, refused},
        {"a fit chosen",
         [](BookAtWork &book) { book.store().setFit(book.page2(), "text1", Fit::box); }, refused},
        {"a picture dropped",
         [](BookAtWork &book) {
             book.store().dropImage(QUrl::fromLocalFile(QString::fromStdString(samplePicture())),
                                    book.page2(), false);
         },
         refused},
        {"the export sheet",
         [](BookAtWork &book) {
             book.store().setSheet(BookSheet::exportBook);
             auto *sheet = book.content().findChild<ExportSheet *>();
             ASSERT_TRUE(sheet);
             ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
             QTest::mouseClick(sheet->exportButton(), Qt::LeftButton); // the panel: cancelled
             sheet->close();
         },
         ""},
        {"an assistant's answer",
         [&go](BookAtWork &book) {
             BookStore &store = book.store();
             // Asked before the folder went (the road starts after it).
             testing::writeFile(go, "go");
             ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
             ASSERT_FALSE(store.chat().empty());
             EXPECT_EQ(store.chat().back().text,
                       "This answer was not saved. The book is no longer in the folder it was "
                       "opened from; find it at its new place first. Ask again to make the "
                       "change in the book as it is now.");
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(go, ignored);
        TemporaryFolder shelf;
        BookAtWork book(false);
        BookStore &store = book.store();
        const fs::path old = book.old;
        const fs::path moved = shelf / "Moved.twik";
        const std::string page2 = book.page2();
        const std::string typed = textOf(store.book(), page2) + " Kept";
        if (std::string(c.name) == "an assistant's answer")
            store.ask("Make page 3 shorter.");
        const Book atMove = BookIO::load(old);

        book.type(" Kept");
        fs::rename(old, moved);
        c.road(book);
        OpenPanel::settle();

        expectNothingAt(old, store);
        EXPECT_EQ(store.away(), old);
        if (c.told.empty()) {
            EXPECT_EQ(store.lastError(), std::nullopt);
        } else {
            ASSERT_TRUE(store.lastError());
            EXPECT_THAT(*store.lastError(), StartsWith(c.told));
            EXPECT_THAT(*store.lastError(), HasSubstr("Nothing was changed."));
        }
        EXPECT_EQ(BookIO::load(moved), atMove) << "nothing written at the new place either";
        EXPECT_EQ(book.editor()->toPlainText().toStdString(), typed);
        EXPECT_EQ(textOf(store.shown(), page2), typed);

        store.setLastError(std::nullopt);
        book.findAt(moved);
        EXPECT_EQ(store.away(), std::nullopt);
        EXPECT_EQ(textOf(BookIO::load(moved), page2), typed);
        expectNothingAt(old, store);
        testing::finishBackgroundWork();
    }
}

} // namespace
} // namespace plumet
