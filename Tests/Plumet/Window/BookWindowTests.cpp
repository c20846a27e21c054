// The book window's frame: its columns and their widths, the least size, the
// right panel's segments, the sheet and the error alert, and the window
// fitter on the offscreen screen (its tests run on an X server too, under a
// window manager and under none: Tests/Plumet/CMakeLists.txt).
#include "Window/BookWindow.hpp"

#include "Panels/BlockEditor.hpp"
#include "Panels/PageInspector.hpp"
#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Window/WindowTesting.hpp"
#include "Sheets/SheetFrame.hpp"
#include "Shell/BookWindowLoader.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/WelcomeWindow.hpp"
#include "Store/BookStore.hpp"
#include "Window/BookToolbar.hpp"
#include "Window/CanvasView.hpp"
#include "Window/PageStrip.hpp"
#include "Window/RightPanel.hpp"
#include "Window/StatusBar.hpp"
#include "Window/WindowFitter.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace plumet {
namespace {

using testing::ExampleBook;
using testing::finishBackgroundWork;
using testing::OpenWindow;
using testing::waitUntil;

// A book opened at launch, the welcome window closed: keys move through
// the pages, and the edition changes only when the author picks one.
TEST(BookWindow, TheKeyboardStartsInThePageStrip) {
    ExampleBook example(4, {"en", "fr", "xh"});
    testing::StandInDesktop desktop;
    PlumetApp app;
    app.openAtLaunch({example.root()});
    ASSERT_TRUE(waitUntil([&] { return app.bookWindow(example.root()) != nullptr; }));
    BookWindowLoader *loader = app.bookWindow(example.root());
    ASSERT_TRUE(waitUntil([&] { return loader->store() != nullptr; }));
    ASSERT_TRUE(app.welcomeWindow());
    app.welcomeWindow()->close();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == loader; }));
    auto *content = qobject_cast<BookWindow *>(loader->centralWidget());
    ASSERT_TRUE(content);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == content->pageStrip(); }));

    BookStore &store = *loader->store();
    const std::vector<std::string> &order = store.book().order;
    for (auto [key, page] : {std::pair{Qt::Key_End, order.back()},
                             {Qt::Key_Home, order.front()},
                             {Qt::Key_Down, order[1]}}) {
        ASSERT_TRUE(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(store.selection(), page) << key;
        EXPECT_EQ(store.lang(), "en") << key;
    }
    BookToolbar *toolbar = content->toolbar();
    for (QWidget *picker : std::initializer_list<QWidget *>{
             toolbar->editionPicker(), toolbar->spreadsSegment(), toolbar->pagesSegment()})
        EXPECT_EQ(picker->focusPolicy(), Qt::ClickFocus) << picker->metaObject()->className();
    finishBackgroundWork();
}

TEST(BookWindow, ThreeColumnsWithinTheirWidths) {
    ExampleBook example(3);
    OpenWindow window(example, SidePanel::page);
    QSplitter *columns = window.content->columns();
    ASSERT_EQ(columns->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(columns->widget(i)->isVisible()) << i;
    EXPECT_TRUE(window.content->showInspector());

    auto check = [&](const char *when) {
        QList<int> widths = columns->sizes();
        EXPECT_GE(widths[0], 150) << when;
        EXPECT_LE(widths[0], 260) << when;
        EXPECT_GE(widths[1], 420) << when;
        EXPECT_GE(widths[2], 300) << when;
        EXPECT_LE(widths[2], 560) << when;
    };
    check("opened");
    EXPECT_EQ(columns->sizes()[0], 180);
    EXPECT_EQ(columns->sizes()[2], 380);
    // The author drags each divider as far as it goes, one way then the other.
    auto dragDivider = [&](int index, int by) {
        QSplitterHandle *handle = columns->handle(index);
        QPoint middle = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, middle);
        QTest::mouseMove(handle, middle + QPoint(by / 2, 0));
        QTest::mouseMove(handle, middle + QPoint(by, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, middle + QPoint(by, 0));
        QCoreApplication::processEvents();
    };
    dragDivider(1, 800);
    dragDivider(2, -800);
    check("after the dividers were dragged inwards");
    dragDivider(1, -800);
    dragDivider(2, 800);
    check("after the dividers were dragged outwards");

    // The window cannot be made smaller than 900 x 520 of content.
    window.main->resize(600, 300);
    QCoreApplication::processEvents();
    EXPECT_GE(window.content->width(), 900);
    EXPECT_GE(window.content->height(), 520);
}

TEST(BookWindow, OpensOnTheGivenPanelAndFollowsTheStore) {
    ExampleBook example(3);
    OpenWindow window(example, SidePanel::page);
    BookStore &store = *window.store;
    RightPanel *panel = window.content->rightPanel();
    EXPECT_EQ(store.panel(), SidePanel::page);
    EXPECT_TRUE(panel->segment(SidePanel::page)->isChecked());
    ASSERT_TRUE(panel->panelView());

    struct Segment {
        SidePanel panel;
        const char *label;
    };
    for (Segment segment :
         {Segment{SidePanel::page, "Page"}, Segment{SidePanel::assistant, "Assistant"},
          Segment{SidePanel::check, "Check"}, Segment{SidePanel::history, "History"}})
        EXPECT_EQ(panel->segment(segment.panel)->text(), segment.label);

    // Set from elsewhere: the segment and the view follow.
    store.setPanel(SidePanel::history);
    EXPECT_TRUE(panel->segment(SidePanel::history)->isChecked());
    EXPECT_EQ(panel->shownPanel(), SidePanel::history);

    // A click on a segment sets the store's panel; coming back makes a new view.
    QTest::mouseClick(panel->segment(SidePanel::assistant), Qt::LeftButton);
    EXPECT_EQ(store.panel(), SidePanel::assistant);
    QPointer<QWidget> first = panel->panelView();
    QTest::mouseClick(panel->segment(SidePanel::check), Qt::LeftButton);
    QTest::mouseClick(panel->segment(SidePanel::assistant), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QPointer<QWidget> second = panel->panelView();
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisible());
    // Setting the panel it already shows keeps its view (and its state).
    store.setPanel(SidePanel::assistant);
    EXPECT_EQ(panel->panelView(), second.data());

    // Hidden and shown again, the right panel keeps its panel.
    window.content->setShowInspector(false);
    EXPECT_FALSE(panel->isVisible());
    window.content->setShowInspector(true);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->shownPanel(), SidePanel::assistant);
}

TEST(BookWindow, TheStoresErrorIsShownUntilOK) {
    ExampleBook example(2);
    OpenWindow window(example);
    BookStore &store = *window.store;
    EXPECT_EQ(window.content->errorAlert(), nullptr);

    window.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.main.get(), testing::patientMilliseconds()));
    store.setLastError("Unknown command \"bogus\" (line 4). <b>not bold</b>");
    Alert *alert = window.content->errorAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    // Beside the author's work: the window keeps the keyboard and is not held.
    EXPECT_EQ(alert->windowModality(), Qt::NonModal);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::focusWindow(), window.main->windowHandle());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(alert->windowTitle(), "Something went wrong");
    EXPECT_EQ(alert->headline(), "Something went wrong");
    EXPECT_EQ(alert->message(), "Unknown command \"bogus\" (line 4). <b>not bold</b>");

    ASSERT_EQ(alert->findChildren<QAbstractButton *>().size(), 1);
    QAbstractButton *ok = alert->okButton();
    EXPECT_EQ(ok->text(), "OK");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return window.content->errorAlert() == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.main->findChildren<Alert *>().size(), 0);

    // A new error brings it back.
    store.setLastError("Cannot write /x");
    ASSERT_TRUE(window.content->errorAlert());
    // Cleared by the store, it closes.
    store.setLastError(std::nullopt);
    EXPECT_EQ(window.content->errorAlert(), nullptr);
}

// "a long message a long message ...", "line 1\nline 2\n...", one word.
std::string repeated(const std::string &piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::string describe(const QRect &rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
           std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

// The alert stands over its window, or over the sheet open there when the
// error is the sheet's answer, and the whole of it is on the screen, however
// long its message: its size is known before it is placed.
TEST(BookWindow, TheAlertStandsOverItsWindowAndInsideTheScreen) {
    ExampleBook example(2);
    OpenWindow window(example);
    BookStore &store = *window.store;
    const QRect screen = window.main->screen()->availableGeometry();
    struct Case {
        const char *name;
        std::string message;
        bool fromASheet = false;
    };
    const Case cases[] = {
        {"a short message", "The book was changed elsewhere.", false},
        {"a long paragraph", repeated("The book was changed elsewhere. ", 400), false},
        {"four hundred lines", repeated("A line of a long error.\n", 400), false},
        {"one word of 3000 letters", std::string(3000, 'x'), false},
        {"from a sheet", repeated("The book was changed elsewhere. ", 40), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *over = window.main.get();
        if (c.fromASheet) {
            store.setSheet(BookSheet::settings);
            over = window.content->openSheet();
            ASSERT_TRUE(over);
            // Not over the middle of the window, so that the two differ.
            over->move(window.main->frameGeometry().topLeft() + QPoint(30, 30));
            QCoreApplication::processEvents();
        }
        {
            // The sheet's answer to its own button; any other error waits
            // for the sheet.
            std::optional<SheetFrame::Answering> answering;
            if (c.fromASheet)
                answering.emplace(*qobject_cast<SheetFrame *>(over));
            store.setLastError(c.message);
        }
        QDialog *alert = window.content->errorAlert();
        ASSERT_TRUE(alert);
        QCoreApplication::processEvents();
        QRect frame = alert->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << describe(frame) << " on " << describe(screen);
        QPoint off = frame.center() - over->frameGeometry().center();
        EXPECT_LE(std::abs(off.x()), 32)
            << describe(frame) << " over " << describe(over->frameGeometry());
        EXPECT_LE(std::abs(off.y()), 32)
            << describe(frame) << " over " << describe(over->frameGeometry());
        store.setLastError(std::nullopt);
        store.setSheet(std::nullopt);
        QCoreApplication::processEvents();
    }

    // An error that comes while the window is not shown waits for it.
    window.main->hide();
    store.setLastError("ChatGPT gave no answer: " + repeated("nothing ", 200));
    EXPECT_EQ(window.content->errorAlert(), nullptr);
    window.main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.main.get(), testing::patientMilliseconds()));
    QDialog *alert = window.content->errorAlert();
    ASSERT_TRUE(alert);
    QCoreApplication::processEvents();
    QRect frame = alert->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << describe(frame);
    QPoint off = frame.center() - window.main->frameGeometry().center();
    EXPECT_LE(std::abs(off.x()), 32) << describe(frame);
    EXPECT_LE(std::abs(off.y()), 32) << describe(frame);
}

TEST(BookWindow, PresentsTheSheetTheStoreNamesAndClosesItWithNone) {
    ExampleBook example(2);
    OpenWindow window(example);
    window.store->setSheet(BookSheet::compare);
    QPointer<QDialog> sheet = window.content->openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_STREQ(sheet->metaObject()->className(), "plumet::CompareSheet");
    window.store->setSheet(std::nullopt);
    EXPECT_EQ(window.content->openSheet(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return sheet.isNull(); }));
}

// An author at work in the window: the pages view chosen in the toolbar, a
// page in the strip, its text place dragged on the canvas and the drag
// undone from the toolbar, the status bar following all along.
TEST(BookWindow, AnAuthorsSession) {
    ExampleBook example(4);
    OpenWindow window(example, SidePanel::page);
    BookStore &store = *window.store;
    BookWindow &content = *window.content;
    QTest::mouseClick(content.toolbar()->pagesSegment(), Qt::LeftButton);
    EXPECT_EQ(store.viewMode(), ViewMode::pages);

    const std::string third = store.book().order[2];
    PageStrip *strip = content.pageStrip();
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->cardRect(third)->center());
    EXPECT_EQ(store.selection(), third);
    EXPECT_EQ(content.statusBar()->pageText(), "Page 3 of 4");

    CanvasView *canvas = content.canvas();
    auto zone = [&] { return store.book().pages.get(third)->block("text1")->zone; };
    NRect before = zone();
    QRectF page = *canvas->editablePage();
    QPoint start = canvas->placeOf("text1")->center().toPoint();
    std::size_t versions = store.versions().size();
    QTest::mousePress(canvas, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(canvas, start + QPoint(6 * step, -8 * step));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, start + QPoint(30, -40));
    ASSERT_EQ(store.versions().size(), versions + 1);
    EXPECT_EQ(store.versions().front().message, "Page 3: moved the text place");
    EXPECT_NEAR(zone().x, before.x + 30 / page.width(), 1e-4);
    EXPECT_NEAR(zone().y, before.y - 40 / page.height(), 1e-4);
    EXPECT_EQ(store.selectedBlock(), "text1");
    EXPECT_TRUE(waitUntil([&] { return canvas->paintedKey() == canvas->renderKey(); }));

    QTest::mouseClick(content.toolbar()->button(content.toolbar()->undoAction()), Qt::LeftButton);
    EXPECT_EQ(store.versions().front().message, "Undo: Page 3: moved the text place");
    EXPECT_EQ(zone(), before);
    EXPECT_EQ(store.lastError(), std::nullopt);
}

// The shown edition leaves the book with an undo from the toolbar: the
// edition picker, the status bar and the page's text show the main edition.
TEST(BookWindow, AnEditionThatLeavesTheBookLeavesTheWindowToo) {
    ExampleBook example(3);
    OpenWindow window(example, SidePanel::page);
    BookStore &store = *window.store;
    BookWindow &content = *window.content;
    ASSERT_TRUE(store.run("language add de", std::string("German edition")));
    store.setLang("de");
    QComboBox *edition = content.toolbar()->editionPicker();
    EXPECT_EQ(edition->currentText(), "German");

    QTest::mouseClick(content.toolbar()->button(content.toolbar()->undoAction()), Qt::LeftButton);
    EXPECT_EQ(store.versions().front().message, "Undo: German edition");
    EXPECT_EQ(edition->currentText(), "English");
    EXPECT_TRUE(content.statusBar()->styleText().endsWith("English"))
        << content.statusBar()->styleText().toStdString();
    QCoreApplication::processEvents();
    auto *panel = content.rightPanel()->panelView()->findChild<PageInspector *>();
    ASSERT_TRUE(panel);
    std::vector<BlockEditor *> editors = panel->blockEditors();
    ASSERT_FALSE(editors.empty());
    std::optional<Page> page = store.page();
    ASSERT_TRUE(page);
    const std::string *english = page->blocks.front().text.get("en");
    ASSERT_TRUE(english);
    EXPECT_EQ(editors.front()->editor()->toPlainText().toStdString(), *english);
}

// The window's title is the committed book's title in the shown edition,
// falling back to the main edition's, and follows the edition picker.
TEST(BookWindow, TheTitleFollowsTheEdition) {
    ExampleBook example(2, {"en", "fr", "xh"});
    {
        Book book = BookIO::load(example.root());
        book.title["fr"] = "Une toute petite graine";
        book.title.erase("xh");
        BookIO::save(book, example.root());
    }
    testing::StandInDesktop desktop;
    PlumetApp app;
    app.openAtLaunch({example.root()});
    ASSERT_TRUE(waitUntil([&] { return app.bookWindow(example.root()) != nullptr; }));
    BookWindowLoader *window = app.bookWindow(example.root());
    ASSERT_TRUE(waitUntil([&] { return window->store() != nullptr; }));
    auto *content = qobject_cast<BookWindow *>(window->centralWidget());
    ASSERT_TRUE(content);
    EXPECT_EQ(window->windowTitle(), "A Tiny Seed");
    // By keyboard in the edition picker: French, then Xhosa without a title.
    QComboBox *edition = content->toolbar()->editionPicker();
    for (const char *title : {"Une toute petite graine", "A Tiny Seed"}) {
        QTest::keyClick(edition, Qt::Key_Down);
        EXPECT_EQ(window->windowTitle(), title);
    }
    EXPECT_EQ(window->store()->lang(), "xh");
    window->close();
    finishBackgroundWork();
}

// Frames in screen coordinates, y downwards.
TEST(WindowFitter, PullsTheFrameIntoTheUsableArea) {
    struct Case {
        const char *name;
        QRect frame;
        QRect available;
        QRect fitted;
    };
    const QRect screen(0, 25, 1440, 875);
    const Case cases[] = {
        {"inside: unchanged", {80, 60, 1280, 780}, screen, {80, 60, 1280, 780}},
        {"taller and wider than a small area: fills it, bottom on its bottom",
         {0, 0, 1280, 780},
         {0, 0, 1280, 700},
         {0, 0, 1280, 700}},
        {"left of the area: moved right", {-200, 60, 1280, 780}, screen, {0, 60, 1280, 780}},
        {"right of the area: moved left", {400, 60, 1280, 780}, screen, {160, 60, 1280, 780}},
        {"wider than the area: as wide, on its left edge",
         {-50, 60, 1600, 780},
         screen,
         {0, 60, 1440, 780}},
        {"below the area: moved up", {80, 300, 1280, 780}, screen, {80, 120, 1280, 780}},
        {"above the area: moved down", {80, 0, 1280, 780}, screen, {80, 25, 1280, 780}},
        {"on a second screen: fitted to it",
         {1500, 100, 1280, 780},
         {1440, 0, 1280, 720},
         {1440, 0, 1280, 720}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowFitter::fitted(c.frame, c.available), c.fitted) << c.name;
}

// The frame a window shown at `size` has once fitted: its content with the
// frame's margins around it (the title bar and borders of a window manager,
// if any), no larger than the usable area.
QSize fittedFrame(const QWidget &window, QSize size) {
    QMargins margins = window.windowHandle()->frameMargins();
    return size.grownBy(margins).boundedTo(window.screen()->availableGeometry().size());
}

std::string frameText(const QWidget &window) {
    QRect frame = window.frameGeometry();
    return std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + " at " +
           std::to_string(frame.x()) + "," + std::to_string(frame.y());
}

// The window's whole frame lies in the usable area of the 1440 x 900 screen
// once it is shown, also where a window manager frames it (run on an X
// server with one too): the frame is known only once the window is on the
// screen, and a window fitted before would keep its title bar above the
// screen or its bottom below it.
TEST(WindowFitter, FitsTheBookWindowOnceWhenShown) {
    struct Case {
        const char *name;
        QSize size;
    };
    const Case cases[] = {
        {"larger than the screen and partly off it", {1600, 1000}},
        {"its content as tall as the screen", {1408, 900}},
    };
    ExampleBook example(2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow window(example, std::nullopt, c.size);
        QRect available = window.main->screen()->availableGeometry();
        ASSERT_EQ(available.size(), QSize(1440, 900));
        EXPECT_TRUE(waitUntil([&] { return available.contains(window.main->frameGeometry()); }))
            << frameText(*window.main);
        EXPECT_EQ(window.main->frameGeometry().size(), fittedFrame(*window.main, c.size))
            << frameText(*window.main);

        // Later moves by the author are left alone.
        window.main->move(-100, 0);
        QCoreApplication::processEvents();
        QTest::qWait(20);
        EXPECT_LT(window.main->frameGeometry().left(), 0);
    }
}

// The application shows a book's window with its opening page and puts the
// book in once it is open: the window is on the screen, framed, by then, and
// is fitted all the same.
TEST(WindowFitter, FitsAWindowShownBeforeItsBookIsIn) {
    ExampleBook example(2);
    auto store = std::make_unique<BookStore>(example.open());
    auto main = std::make_unique<QMainWindow>();
    main->setCentralWidget(new QLabel("Opening…"));
    main->resize(1600, 1000);
    main->move(40, 40);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), testing::patientMilliseconds()));
    QRect available = main->screen()->availableGeometry();
    EXPECT_FALSE(available.contains(main->frameGeometry()));

    main->setCentralWidget(new BookWindow(*store, main.get()));
    EXPECT_TRUE(waitUntil([&] { return available.contains(main->frameGeometry()); }))
        << frameText(*main);
    EXPECT_EQ(main->frameGeometry().size(), fittedFrame(*main, QSize(1600, 1000)))
        << frameText(*main);
    main.reset();
    finishBackgroundWork();
}

} // namespace
} // namespace plumet
