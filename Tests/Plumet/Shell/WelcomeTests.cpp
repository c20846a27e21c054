// The welcome window: its title and fixed size, the three ways into a book,
// and the recent list as the router keeps it.
#include "Shell/PlumetApp.hpp"
#include "Shell/Router.hpp"
#include "Shell/WelcomeView.hpp"
#include "Shell/WelcomeWindow.hpp"

#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Plumet/Support/ToolTipText.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::makeBook;
using ::testing::Not;
using testing::StandInDesktop;
using testing::TemporaryFolder;

// Only labels visible relative to the widget are kept, so hidden placeholders drop out even before
// the widget is shown. Empty labels are skipped.
std::vector<std::string> labelsOf(const QWidget &widget) {
    std::vector<std::string> texts;
    for (QLabel *label : widget.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&widget) && !label->text().isEmpty())
            texts.push_back(label->text().toStdString());
    }
    return texts;
}

// The button type is a template parameter, so tool buttons and push buttons can be searched apart.
// The first exact caption match wins.
template <class Button> Button *buttonNamed(const QWidget &widget, const QString &text) {
    for (Button *button : widget.findChildren<Button *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

TEST(Welcome, RecentListShowsNameAndFolderOfEachBook) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    std::vector<fs::path> opened;
    // The router's callback records each book that would be opened, instead of opening it.
    Router router([&](const fs::path &book) { opened.push_back(book); });
    WelcomeView view(router);
    view.show();
    EXPECT_THAT(labelsOf(view), Contains("Recent Books"));
    EXPECT_THAT(labelsOf(view), Contains("Books you open appear here."));

    fs::path moon = makeBook(shelf / "Shelf" / "Moon.twik");
    router.remember(moon);
    // The recent list is redrawn only once events are processed after remember.
    QCoreApplication::processEvents();
    EXPECT_THAT(labelsOf(view), Not(Contains("Books you open appear here.")));
    EXPECT_THAT(labelsOf(view), Contains("Moon"));
    EXPECT_EQ(WelcomeView::entryName(moon), "Moon");
    // The entry name is the file name without its extension. The folder is the book's parent path.
    EXPECT_EQ(WelcomeView::entryFolder(moon).toStdString(), (shelf / "Shelf").string());

    // A long containing folder is cut to one line, never wrapped.
    fs::path deep = shelf / std::string(120, 'x') / "Deep.twik";
    router.remember(makeBook(deep));
    QCoreApplication::processEvents();
    QString deepFolder = WelcomeView::entryFolder(deep);
    QLabel *folderLine = nullptr;
    for (QLabel *label : view.findChildren<QLabel *>()) {
        QString shown = label->text();
        // A label counts as the elided folder line when it ends in "…" and the text before the
        // ellipsis starts the full folder path. The last such label wins.
        if (label->isVisibleTo(&view) && shown.endsWith("…") &&
            deepFolder.startsWith(shown.chopped(1)))
            folderLine = label;
    }
    ASSERT_TRUE(folderLine);
    EXPECT_FALSE(folderLine->wordWrap());
    EXPECT_LE(folderLine->sizeHint().width(), WelcomeView::columnWidth);
    // It must stay one text line high and no wider than a column.
    EXPECT_EQ(folderLine->sizeHint().height(), folderLine->fontMetrics().height());
    EXPECT_EQ(deepFolder.toStdString(), deep.parent_path().string());

    // A click on an entry opens that book through the router.
    QPushButton *entry = nullptr;
    for (QPushButton *button : view.findChildren<QPushButton *>()) {
        // Entries are identified by their tooltip, which holds the book's full path.
        if (button->isVisibleTo(&view) && button->toolTip().toStdString() == moon.string())
            entry = button;
    }
    ASSERT_TRUE(entry);
    entry->click();
    EXPECT_THAT(opened, ElementsAre(moon));
    QCoreApplication::processEvents();
    // Opening a book moves it to the front of the recent list.
    EXPECT_EQ(router.recent().front(), moon);

    // A folder named like markup is shown in the entry's tooltip as it is named.
    fs::path marked = makeBook(shelf / "<b>Sun &amp; Co" / "Sun.twik");
    router.remember(marked);
    QCoreApplication::processEvents();
    bool found = false;
    for (QPushButton *button : view.findChildren<QPushButton *>()) {
        // shownAsToolTip gives the text as the tooltip would display it, so markup in the folder
        // name must appear literally and not be rendered.
        if (button->isVisibleTo(&view) &&
            testing::shownAsToolTip(button->toolTip()).toStdString() == marked.string())
            found = true;
    }
    EXPECT_TRUE(found) << "no recent entry shows " << marked << " as typed";
}

TEST(Welcome, TheThreeActionsGoToTheRouter) {
    StandInDesktop desktop;
    Router router([](const fs::path &) {});
    WelcomeView view(router);
    for (const char *text : {"New Book…", "Open Book…", "Import a PDF…"}) {
        // The three actions are tool buttons, and each click records the panel it opens, in click
        // order.
        auto *button = buttonNamed<QToolButton>(view, text);
        ASSERT_TRUE(button) << text;
        button->click();
    }
    // Import asks for the PDF itself: it was given no file.
    EXPECT_THAT(desktop.dialogs.panels,
                ElementsAre("New Book", "Open Book", "Import a Picture Book PDF"));
    EXPECT_TRUE(desktop.dialogs.alerts.empty());
}

TEST(Welcome, TheWindowIsTitledCentredAndOfFixedSize) {
    StandInDesktop desktop;
    PlumetApp app;
    app.showWelcome();
    WelcomeWindow *window = app.welcomeWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Welcome to Talewick");
    // Equal minimum and maximum sizes make the window's size fixed.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_GE(window->centralWidget()->height(), WelcomeView::height);
    EXPECT_GE(window->centralWidget()->width(), 2 * WelcomeView::columnWidth);
    QRect screen = window->screen()->availableGeometry();
    // The frame's centre must lie within 2 pixels of the screen's available centre on each axis.
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - screen.center().x()), 2);
    EXPECT_LE(std::abs(window->frameGeometry().center().y() - screen.center().y()), 2);
}

// Ten recent books do not make the window taller: the list scrolls, and
// its last entry can be scrolled to.
TEST(Welcome, TheRecentListScrollsWithinTheFixedHeight) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    PlumetApp app;
    app.showWelcome();
    WelcomeWindow *window = app.welcomeWindow();
    ASSERT_TRUE(window);
    QCoreApplication::processEvents();
    // This is the window's size with an empty recent list, which the full list must not change.
    QSize empty = window->size();
    EXPECT_EQ(window->centralWidget()->height(), WelcomeView::height);

    std::vector<fs::path> books;
    // The list is filled to recentLimit books.
    for (int i = 1; i <= int(Router::recentLimit); ++i) {
        books.push_back(makeBook(shelf / ("Book " + std::to_string(i) + ".twik")));
        app.router().remember(books.back());
    }
    // The wait and the forced layout activation let any pending resize take effect before the size
    // is compared.
    QTest::qWait(200);
    window->layout()->activate();
    EXPECT_EQ(window->size(), empty);
    EXPECT_EQ(window->centralWidget()->height(), WelcomeView::height);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    auto *list = window->findChild<QScrollArea *>("recentBooks");
    ASSERT_TRUE(list);
    // A positive scroll maximum means the entries are taller than the viewport.
    EXPECT_TRUE(testing::waitUntil([&] { return list->verticalScrollBar()->maximum() > 0; }));
    QPushButton *oldest = nullptr;
    // books.front() was remembered first, so it is the oldest entry, at the end of the list.
    for (QPushButton *entry : list->findChildren<QPushButton *>()) {
        if (entry->isVisibleTo(list) && entry->toolTip().toStdString() == books.front().string())
            oldest = entry;
    }
    ASSERT_TRUE(oldest);
    list->ensureWidgetVisible(oldest);
    // The entry's top-left corner is mapped into viewport coordinates. Containment then means the
    // whole entry is visible after scrolling.
    QRect shown(oldest->mapTo(list->viewport(), QPoint()), oldest->size());
    EXPECT_TRUE(list->viewport()->rect().contains(shown));
}

} // namespace
} // namespace plumet
