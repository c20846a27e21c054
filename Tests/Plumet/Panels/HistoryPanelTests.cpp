// The history panel over real books: the versions and the history's kind,
// going back from the bar and from a row's menu, each a new version.
#include "Panels/HistoryPanel.hpp"

#include "Plumet/Panels/PanelTesting.hpp"
#include "Plumet/Support/ToolTipText.hpp"
#include "PlumetKit/History/NoteText.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::ExampleBook;
using testing::messages;
using testing::OpenPanel;

class HistoryPanelTest : public ::testing::Test {
  protected:
    HistoryPanelTest() : open(example) {
        const std::string page = open.store->book().order.at(1);
        for (const char *fit : {"bubble", "box"})
            EXPECT_TRUE(open.store->run(std::string("fit ") + page + " text1 " + fit,
                                        std::string("Page 2: text ") + fit));
        panel = open.show<HistoryPanel>(SidePanel::history);
    }

    BookStore &store() { return *open.store; }
    std::vector<std::string> rows() {
        std::vector<std::string> shown;
        for (int row = 0; row < panel->list()->count(); ++row)
            shown.push_back(panel->list()->item(row)->text().toStdString());
        return shown;
    }
    void choose(int row) {
        panel->list()->setCurrentRow(row);
        OpenPanel::settle();
    }

    ExampleBook example{3};
    OpenPanel open;
    HistoryPanel *panel = nullptr;
};

TEST_F(HistoryPanelTest, ListsTheVersionsNewestFirstWithTheHistorysKind) {
    ASSERT_TRUE(panel);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Page 2: text box", "Page 2: text bubble",
                                                "Start of history"}));
    EXPECT_EQ(panel->kind()->text(), "(git)");
    QTest::mouseClick(panel->compareButton(), Qt::LeftButton);
    EXPECT_EQ(store().sheet(), BookSheet::compare);

    // A new version heads the list at once.
    ASSERT_TRUE(store().run("template 1 cloud", "Page 1: text in a cloud"));
    EXPECT_EQ(rows().front(), "Page 1: text in a cloud");
}

// A message is the author's or the AI's words: shown as typed, never read as
// markup, in the row, its tooltip and the bar's question.
TEST_F(HistoryPanelTest, MessagesAreShownAsTyped) {
    const std::string message = "Claude: make the title <b>bold</b> & \"big\"";
    Book book = store().book();
    book.title.insert_or_assign("en", "Bold");
    store().commit(book, message);
    ASSERT_TRUE(store().run("template 1 cloud", "Page 1: text in a cloud"));
    OpenPanel::settle();
    QListWidgetItem *row = panel->list()->item(1);
    EXPECT_EQ(row->text().toStdString(), message);
    EXPECT_EQ(testing::shownAsToolTip(row->toolTip()).toStdString(), message);
    choose(1);
    ASSERT_TRUE(panel->goBackBar()->isVisible());
    EXPECT_EQ(panel->goBackQuestion()->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel->goBackQuestion()->text().toStdString(),
              "Go back to \u201c" + message + "\u201d? Nothing is lost: it becomes a new version.");
}

TEST(HistoryPanelKind, ABookWithItsOwnSnapshotsIsBuiltIn) {
    ExampleBook example(2);
    fs::create_directory(example.root() / ".plumet-history");
    OpenPanel open(example);
    auto *panel = open.show<HistoryPanel>(SidePanel::history);
    EXPECT_EQ(panel->kind()->text(), "(built-in)");
    EXPECT_EQ(panel->list()->count(), 1);
}

// A built-in history's log that no longer reads (one entry dated beyond any
// calendar) is set aside when the book opens; the panel says so and where it
// was kept, and a book whose history reads well shows no such note.
TEST(HistoryPanelKind, ADamagedLogSetAsideIsToldWithWhereItWasKept) {
    ExampleBook example(2);
    fs::create_directory(example.root() / ".plumet-history");
    testing::writeFile(example.root() / ".plumet-history/log.json",
                       R"([{"id":"0a1b2c3d","date":1e300,"message":"Old","files":{}}])");
    OpenPanel open(example);
    auto *panel = open.show<HistoryPanel>(SidePanel::history);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->damagedLogNote());
    std::string note = panel->damagedLogNote()->text().toStdString();
    EXPECT_THAT(note, ::testing::HasSubstr("damaged"));
    std::vector<fs::path> kept;
    for (const auto &entry : fs::directory_iterator(example.root() / ".plumet-history"))
        if (entry.path().filename().string().starts_with("log.json.damaged-"))
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_THAT(note, ::testing::HasSubstr(kept.front().string()));
    EXPECT_TRUE(panel->damagedLogNote()->isVisible());

    ExampleBook sound(2);
    fs::create_directory(sound.root() / ".plumet-history");
    OpenPanel soundOpen(sound);
    EXPECT_FALSE(soundOpen.show<HistoryPanel>(SidePanel::history)->damagedLogNote());
}

// A received book's note of an unfinished change that names a file outside
// the book is set aside unused when the book opens; the panel says why and
// where it was kept.
TEST(HistoryPanelKind, AChangeNoteSetAsideIsToldWithWhyAndWhereItWasKept) {
    ExampleBook example(2);
    fs::path writing = example.root() / ".plumet-history/writing";
    std::string path = "../outside/x";
    testing::writeFile(writing / "change", testing::noteText({{"file", path}, {"before", "evil"}}));
    OpenPanel open(example);
    auto *panel = open.show<HistoryPanel>(SidePanel::history);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->setAsideNote());
    std::string note = panel->setAsideNote()->text().toStdString();
    EXPECT_THAT(note, ::testing::HasSubstr(path));
    std::vector<fs::path> kept;
    for (const auto &entry : fs::directory_iterator(writing))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_THAT(note, ::testing::HasSubstr(kept.front().string()));
    EXPECT_TRUE(panel->setAsideNote()->isVisible());
    EXPECT_FALSE(fs::exists(example.root().parent_path() / "outside"));
}

// A received note may name a path of any length with no place to wrap: the
// warning stays short and the panel keeps its width.
TEST(HistoryPanelKind, AChangeNoteNamingALongPathLeavesThePanelItsWidth) {
    ExampleBook example(2);
    fs::path writing = example.root() / ".plumet-history/writing";
    std::string path = "../" + std::string(100000, 'x');
    testing::writeFile(writing / "change", testing::noteText({{"file", path}, {"before", "evil"}}));
    OpenPanel open(example);
    auto *panel = open.show<HistoryPanel>(SidePanel::history);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->setAsideNote());
    EXPECT_LT(panel->setAsideNote()->text().size(), 1000);
    EXPECT_LT(panel->minimumSizeHint().width(), 400);
}

TEST_F(HistoryPanelTest, GoBackBarAsksForAnOlderVersionAndMakesANewOne) {
    EXPECT_FALSE(panel->goBackBar()->isVisible());
    choose(0);
    EXPECT_EQ(panel->selected(), store().versions().front().id);
    EXPECT_FALSE(panel->goBackBar()->isVisible()) << "the newest version is where the book is";

    choose(1);
    ASSERT_TRUE(panel->goBackBar()->isVisible());
    EXPECT_EQ(panel->goBackQuestion()->text().toStdString(),
              "Go back to \u201cPage 2: text bubble\u201d? Nothing is lost: it becomes a new "
              "version.");
    QTest::mouseClick(panel->goBackButton(), Qt::LeftButton);
    OpenPanel::settle();
    EXPECT_EQ(rows().front(), "Back to: Page 2: text bubble");
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(store().book().pages.get(store().book().order.at(1))->blocks.front().fit,
              Fit::bubble);
    EXPECT_EQ(panel->selected(), std::nullopt);
    EXPECT_TRUE(panel->list()->selectedItems().isEmpty());
    EXPECT_FALSE(panel->goBackBar()->isVisible());
}

TEST_F(HistoryPanelTest, ARowsMenuGoesBackAtOnceAndKeepsTheChoice) {
    choose(0);
    std::string chosen = *panel->selected();
    QListWidgetItem *start = panel->list()->item(2);
    QRect place = panel->list()->visualItemRect(start);
    QTest::mouseClick(panel->list()->viewport(), Qt::RightButton, {}, place.center());
    EXPECT_EQ(panel->selected(), chosen) << "a right click chooses nothing";
    // The menu the row opens: one item, taken at once.
    emit panel->list()->customContextMenuRequested(place.center());
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), "Go Back to This Version");
    menu->actions().front()->trigger();
    menu->close();
    OpenPanel::settle();
    EXPECT_EQ(rows().front(), "Back to: Start of history");
    EXPECT_EQ(panel->selected(), chosen) << "the right click chose nothing";
    // The version chosen is no longer the newest: the bar asks about it.
    EXPECT_TRUE(panel->goBackBar()->isVisible());
}

// git run by hand on the book's repository: its output; a failure fails
// the test.
std::string gitOn(const fs::path &root, const QStringList &arguments) {
    QProcess git;
    git.start("/usr/bin/git", QStringList{"-C", QString::fromStdString(root.string())} + arguments);
    EXPECT_TRUE(git.waitForFinished(testing::patientMilliseconds()));
    EXPECT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
    return git.readAllStandardOutput().trimmed().toStdString();
}

// Keeps a copy of the file, and returns what puts it back.
std::function<void()> keptAside(const fs::path &file) {
    fs::path aside = fs::path(file).concat(".kept");
    fs::copy_file(file, aside, fs::copy_options::overwrite_existing);
    return [file, aside] { fs::rename(aside, file); };
}

// A history git cannot read, whether it was so when the window opened or
// became so while it was open (a step then fails on it), is told where the
// versions are listed, never as an empty or cut list; mended, the next step
// lists it whole again.
TEST(HistoryPanelUnreadable, SaysSoInPlaceOfTheListUntilMended) {
    struct Case {
        const char *name;
        // Damages the book's repository and returns what mends it.
        std::function<std::function<void()>(const fs::path &root)> spoil;
        const char *gitSays;
        bool whileOpen;
    };
    auto missingCommit = [](const fs::path &root) {
        fs::path branch = root / ".git/refs/heads/main";
        auto mend = keptAside(branch);
        testing::writeFile(branch, "1234567890abcdef1234567890abcdef12345678\n");
        return mend;
    };
    const Case cases[] = {
        {"a branch naming a commit git does not have, as the window opens", missingCommit,
         "bad object", false},
        {"the same, while the window is open", missingCommit, "bad object", true},
        {"a pack index that no longer finds an old version, as the window opens",
         [](const fs::path &root) {
             std::string old = gitOn(root, {"rev-parse", "HEAD~2"});
             gitOn(root, {"repack", "-a", "-d", "-q"});
             fs::path index;
             for (const auto &entry : fs::directory_iterator(root / ".git/objects/pack"))
                 if (entry.path().extension() == ".idx")
                     index = entry.path();
             auto mend = keptAside(index);
             std::string bytes = testing::readFile(index);
             std::string raw = QByteArray::fromHex(QByteArray::fromStdString(old)).toStdString();
             auto at = bytes.find(raw);
             EXPECT_NE(at, std::string::npos);
             bytes[at + raw.size() - 1] ^= 1;
             fs::permissions(index, fs::perms::owner_read | fs::perms::owner_write);
             testing::writeFile(index, bytes);
             return mend;
         },
         "Could not read", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExampleBook example(2);
        std::vector<std::string> whole;
        {
            BookSession session = example.open();
            for (const char *title : {"One", "Two", "Three"}) {
                Book book = session.book();
                book.title.insert_or_assign("en", title);
                session.commit(book, std::string("Title: ") + title);
            }
            for (const Version &version : session.history().log(10))
                whole.push_back(version.message);
        }
        std::function<void()> mend;
        if (!c.whileOpen)
            mend = c.spoil(example.root());
        OpenPanel open(example);
        BookStore &store = *open.store;
        auto *panel = open.show<HistoryPanel>(SidePanel::history);
        ASSERT_TRUE(panel);
        if (c.whileOpen) {
            EXPECT_EQ(panel->list()->count(), 4);
            mend = c.spoil(example.root());
            EXPECT_FALSE(store.run("template 1 cloud", "Page 1: a cloud"));
            OpenPanel::settle();
        }

        ASSERT_TRUE(store.historyError());
        for (const std::string &told : {*store.historyError(), *store.lastError(),
                                        panel->historyError()->text().toStdString()}) {
            EXPECT_THAT(told, ::testing::HasSubstr("Cannot read the versions of the book " +
                                                   example.root().string()));
            EXPECT_THAT(told, ::testing::HasSubstr(c.gitSays));
        }
        EXPECT_TRUE(panel->historyError()->isVisible());
        EXPECT_FALSE(panel->list()->isVisible());
        EXPECT_TRUE(store.versions().empty());

        mend();
        ASSERT_TRUE(store.run("template 1 cloud", "Page 1: a cloud"));
        ASSERT_TRUE(testing::waitUntil([&] { return !store.historyError(); }));
        OpenPanel::settle();
        whole.insert(whole.begin(), "Page 1: a cloud");
        EXPECT_EQ(messages(store), whole);
        EXPECT_FALSE(panel->historyError()->isVisible());
        EXPECT_TRUE(panel->list()->isVisible());
        EXPECT_EQ(panel->list()->count(), static_cast<int>(whole.size()));
    }
}

TEST(HistoryPanelDates, ShortMonthDayYearAndMinutesInTheLocalesOrder) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    auto date = std::chrono::system_clock::from_time_t(1781438100); // 2026-06-14 11:55 UTC
    struct Case {
        const char *locale;
        const char *text;
    };
    for (Case c : {Case{"en_US", "Jun 14, 2026 11:55 AM"}, Case{"de_DE", "14. Juni 2026 11:55"},
                   Case{"en_GB", "14 Jun 2026 11:55"}})
        EXPECT_EQ(HistoryPanel::dateText(date, QLocale(c.locale)).toStdString(), c.text)
            << c.locale;
}

} // namespace
} // namespace plumet
