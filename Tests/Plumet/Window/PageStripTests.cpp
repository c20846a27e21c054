// The page strip over real books: its rows in both views, selecting,
// reordering by dragging, the card's menu, dropped pictures, and following
// the selection.
#include "Window/PageStrip.hpp"

#include "Desktop/Icons.hpp"
#include "Plumet/Window/WindowTesting.hpp"
#include "Store/BookStore.hpp"
#include "Window/PageImage.hpp"
#include "Window/PageThumb.hpp"
#include "Window/PageThumbnails.hpp"

#include "Layout/LayoutEngine.hpp"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::ExampleBook;
using testing::finishBackgroundWork;
using testing::waitUntil;

using Openings = std::vector<std::pair<int, int>>;

TEST(PageStrip, OpeningsOfABook) {
    struct Case {
        int pages;
        Openings openings;
    };
    const Case cases[] = {
        {0, {}},
        {1, {{0, 1}}},
        {2, {{0, 1}, {2, 0}}},
        {4, {{0, 1}, {2, 3}, {4, 0}}},
        {5, {{0, 1}, {2, 3}, {4, 5}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PageStrip::openings(c.pages), c.openings) << c.pages;
}

// A strip alone over a store, 200 points wide.
class Strip {
  public:
    Strip(const ExampleBook &example, ViewMode mode, int height = 700)
        : store(example.open()), strip(store) {
        store.setViewMode(mode);
        strip.resize(200, height);
        strip.show();
        if (!QTest::qWaitForWindowExposed(&strip, testing::patientMilliseconds()))
            ADD_FAILURE() << "the strip was not shown";
    }
    ~Strip() {
        strip.hide();
        finishBackgroundWork();
    }

    QPoint centreOf(const std::string &pageID) const { return strip.cardRect(pageID)->center(); }
    std::vector<std::string> messagesSince(std::size_t count) const {
        std::vector<std::string> result;
        for (std::size_t i = 0; i + count < store.versions().size(); ++i)
            result.push_back(store.versions()[i].message);
        return result;
    }

    BookStore store;
    PageStrip strip;
};

TEST(PageStrip, RowsOfBothViews) {
    ExampleBook example(4);
    Strip strip(example, ViewMode::spreads);
    const std::vector<std::string> &order = strip.store.book().order;
    auto layout = [&] {
        std::vector<std::vector<std::string>> rows;
        for (const PageStrip::Row &row : strip.strip.rows()) {
            std::vector<std::string> cells;
            for (const PageStrip::Cell &cell : row.cells)
                cells.push_back(cell.pageID ? *cell.pageID : "-");
            rows.push_back(cells);
        }
        return rows;
    };
    EXPECT_EQ(layout(), (std::vector<std::vector<std::string>>{
                            {"-", order[0]}, {order[1], order[2]}, {order[3], "-"}}));
    // Each side of an opening is a card of the same width, 2 points apart.
    const PageStrip::Row &row = strip.strip.rows()[1];
    EXPECT_DOUBLE_EQ(row.cells[0].rect.width(), row.cells[1].rect.width());
    EXPECT_DOUBLE_EQ(row.cells[1].rect.left() - row.cells[0].rect.right(), 2);

    strip.store.setViewMode(ViewMode::pages);
    EXPECT_EQ(layout(), (std::vector<std::vector<std::string>>{
                            {order[0]}, {order[1]}, {order[2]}, {order[3]}}));
}

// The regions the strip's viewport was asked to paint.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    QRegion painted;
};

// The strip repaints what a change shows on its cards: a page made
// two-page gets its mark at once, and a typed text repaints no card until
// the page's new thumbnail comes.
TEST(PageStrip, RepaintsTheCardsAChangeShows) {
    ExampleBook example(4);
    Strip strip(example, ViewMode::pages);
    BookStore &store = strip.store;
    finishBackgroundWork();
    QApplication::processEvents();
    const std::string page = store.book().order[2];
    const QRect card = *strip.strip.cardRect(page);
    PaintWatch watch(strip.strip.viewport());

    Book book = store.book();
    book.pages.get(page)->spread = SpreadSide::left;
    store.commit(book, "Two pages");
    QApplication::processEvents();
    EXPECT_TRUE(watch.painted.contains(card)) << "the two-page mark is painted";

    finishBackgroundWork();
    QApplication::processEvents();
    watch.painted = QRegion();
    book = store.book();
    book.pages.get(page)->blocks.front().text.insert_or_assign("en", "Typed anew");
    store.commit(book, "Typed");
    QApplication::processEvents();
    EXPECT_TRUE(watch.painted.isEmpty()) << "nothing shown on a card changed yet";
    finishBackgroundWork();
    QApplication::processEvents();
    EXPECT_TRUE(watch.painted.contains(card)) << "the page's new thumbnail";
}

TEST(PageStrip, AnEmptyBookHasNoRows) {
    ExampleBook example(0);
    for (ViewMode mode : allViewModes) {
        Strip strip(example, mode);
        EXPECT_TRUE(strip.strip.rows().empty());
    }
}

TEST(PageStrip, ClickingAndKeysSelectPages) {
    ExampleBook example(4);
    Strip strip(example, ViewMode::spreads);
    BookStore &store = strip.store;
    const std::vector<std::string> &order = store.book().order;

    // A card of the openings ends the choice of a text block...
    store.setSelectedBlock("text1");
    QTest::mouseClick(strip.strip.viewport(), Qt::LeftButton, {}, strip.centreOf(order[2]));
    EXPECT_EQ(store.selection(), order[2]);
    EXPECT_EQ(store.selectedBlock(), std::nullopt);
    // ...a row of the pages list keeps it.
    store.setViewMode(ViewMode::pages);
    store.setSelectedBlock("text1");
    QTest::mouseClick(strip.strip.viewport(), Qt::LeftButton, {}, strip.centreOf(order[1]));
    EXPECT_EQ(store.selection(), order[1]);
    EXPECT_EQ(store.selectedBlock(), "text1");

    strip.strip.setFocus();
    QTest::keyClick(&strip.strip, Qt::Key_Down);
    EXPECT_EQ(store.selection(), order[2]);
    QTest::keyClick(&strip.strip, Qt::Key_End);
    EXPECT_EQ(store.selection(), order[3]);
    QTest::keyClick(&strip.strip, Qt::Key_Down);
    EXPECT_EQ(store.selection(), order[3]);
    QTest::keyClick(&strip.strip, Qt::Key_Home);
    EXPECT_EQ(store.selection(), order[0]);
}

// Dragging a row of the pages list: the page goes where it was let go, in
// one version named as the author sees it.
TEST(PageStrip, ReorderingByDragging) {
    struct Case {
        int from;     // row, from 0
        int onto;     // the row whose upper or lower half the pointer is let go on
        bool below;   // in its lower half
        int position; // the page's new place, from 1
        const char *message;
    };
    const Case cases[] = {
        {2, 0, false, 1, "Moved page 3 to 1"},
        {0, 2, true, 3, "Moved page 1 to 3"},
        {1, 4, true, 5, "Moved page 2 to 5"},
        {4, 3, false, 4, "Moved page 5 to 4"},
    };
    for (const Case &c : cases) {
        ExampleBook example(5);
        Strip strip(example, ViewMode::pages, 2000);
        BookStore &store = strip.store;
        std::vector<std::string> order = store.book().order;
        std::size_t versions = store.versions().size();
        QWidget *viewport = strip.strip.viewport();
        QRect target = *strip.strip.cardRect(order[std::size_t(c.onto)]);
        QPoint from = strip.centreOf(order[std::size_t(c.from)]);
        QPoint to(target.center().x(), c.below ? target.bottom() - 4 : target.top() + 4);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(0, to.y() > from.y() ? 10 : -10));
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);

        EXPECT_EQ(strip.messagesSince(versions), std::vector<std::string>{c.message});
        std::vector<std::string> expected = order;
        std::string moved = expected[std::size_t(c.from)];
        expected.erase(expected.begin() + c.from);
        expected.insert(expected.begin() + (c.position - 1), moved);
        EXPECT_EQ(store.book().order, expected) << c.message;
    }
}

// Dragged to the top of the list, over the selected first row: the line
// that shows where the page would go stands apart from that row's
// highlight, in the same colour, by a gap of the list's background.
TEST(PageStrip, TheInsertionLineAboveTheSelectedFirstRowShows) {
    ExampleBook example(4);
    Strip strip(example, ViewMode::pages);
    std::vector<std::string> order = strip.store.book().order;
    ASSERT_EQ(strip.store.selection(), order.front());
    QWidget *viewport = strip.strip.viewport();
    QRect first = *strip.strip.cardRect(order.front());
    QPoint from = strip.centreOf(order[2]);
    QPoint to(first.center().x(), first.top() + 4);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(0, -10));
    QTest::mouseMove(viewport, to);

    // Down the left edge of the rows, beside the cards: the list, the line,
    // the list again, then the selected row.
    QImage drawn = viewport->grab().toImage();
    QColor accent = strip.strip.palette().color(QPalette::Highlight);
    auto isAccent = [&](int y) {
        QColor pixel = drawn.pixelColor(int(10 * drawn.devicePixelRatio()), y);
        return std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green()) +
                   std::abs(pixel.blue() - accent.blue()) <
               40;
    };
    std::string column;
    for (int y = 0; y < int(16 * drawn.devicePixelRatio()); ++y) {
        char kind = isAccent(y) ? 'a' : '-';
        if (column.empty() || column.back() != kind)
            column += kind;
    }
    EXPECT_EQ(column, "-a-a");
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    EXPECT_EQ(strip.store.book().order.front(), order[2]);
}

// The card's menu, by mouse and by the menu key.
TEST(PageStrip, TheCardsMenu) {
    ExampleBook example(4);
    Strip strip(example, ViewMode::spreads);
    BookStore &store = strip.store;
    auto openMenu = [&](const std::string &pageID) {
        QPoint at = strip.centreOf(pageID);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                strip.strip.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(strip.strip.viewport(), &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        EXPECT_TRUE(menu);
        return menu;
    };
    auto item = [](QMenu *menu, const QString &text) -> QAction * {
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    };

    std::vector<std::string> order = store.book().order;
    QMenu *menu = openMenu(order[0]);
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"Insert Page After", "Split Page", "Delete Page", "-", "Move Up",
                                  "Move Down"}));
    QMenu *insert = item(menu, "Insert Page After")->menu();
    ASSERT_TRUE(insert);
    QStringList templates;
    for (QAction *action : insert->actions())
        templates << action->text();
    EXPECT_EQ(templates, (QStringList{"Picture only", "Text in a cloud", "Text at the bottom",
                                      "Text at the top", "Text on the left", "Text on the right"}));
    EXPECT_FALSE(item(menu, "Move Up")->isEnabled());
    EXPECT_TRUE(item(menu, "Move Down")->isEnabled());
    menu->close();
    menu = openMenu(order[3]);
    EXPECT_TRUE(item(menu, "Move Up")->isEnabled());
    EXPECT_FALSE(item(menu, "Move Down")->isEnabled());
    menu->close();

    struct Step {
        std::size_t page; // in the order as it is at the step
        const char *item;
        const char *subitem;
        const char *message;
    };
    const Step steps[] = {
        {2, "Insert Page After", "Text at the top", "New page after 3"},
        {1, "Move Up", nullptr, "Moved page 2 up"},
        {2, "Move Down", nullptr, "Moved page 3 down"},
        {2, "Delete Page", nullptr, "Deleted page 3"},
    };
    std::optional<std::string> inserted;
    for (const Step &step : steps) {
        std::vector<std::string> before = store.book().order;
        std::size_t versions = store.versions().size();
        menu = openMenu(before[step.page]);
        ASSERT_TRUE(menu) << step.message;
        QAction *action = item(menu, step.item);
        if (step.subitem)
            action = item(action->menu(), step.subitem);
        ASSERT_TRUE(action) << step.message;
        action->trigger();
        menu->close();
        EXPECT_EQ(strip.messagesSince(versions), std::vector<std::string>{step.message});
        if (!inserted) {
            inserted = store.book().order[3];
            EXPECT_EQ(store.book().pages.get(*inserted)->pageTemplate, Template::top);
        }
    }
    // Inserted after page 3, page 2 moved up, the new page moved down past
    // page 3 and deleted from there.
    EXPECT_EQ(store.book().order,
              (std::vector<std::string>{order[1], order[0], order[2], order[3]}));
    EXPECT_EQ(store.book().pages.get(*inserted), nullptr);
    EXPECT_EQ(store.lastError(), std::nullopt);
    const std::vector<std::string> &now = store.book().order;

    // The menu key opens the selected page's menu.
    store.setSelection(now[1]);
    strip.strip.setFocus();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QCoreApplication::sendEvent(&strip.strip, &key);
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(item(menu, "Move Up")->isEnabled());
    menu->close();
}

TEST(PageStrip, SplittingAPage) {
    ExampleBook example(2);
    Strip strip(example, ViewMode::pages);
    BookStore &store = strip.store;
    std::vector<std::string> order = store.book().order;
    // A long text in a small place, so that some of it does not fit.
    store.run(
        std::vector<ParsedCommand>{
            BookStore::command("text", {order[1], "text1", "en"}, testing::overlongText()),
            BookStore::command("zone", {order[1], "text1", "0.1", "0.8", "0.3", "0.1"})},
        "set up");
    std::size_t versions = store.versions().size();
    QPoint at = strip.centreOf(order[1]);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, strip.strip.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(strip.strip.viewport(), &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    for (QAction *action : menu->actions()) {
        if (action->text() == "Split Page")
            action->trigger();
    }
    menu->close();
    EXPECT_EQ(strip.messagesSince(versions), std::vector<std::string>{"Split page 2"});
    EXPECT_EQ(store.book().order.size(), 3u);
}

TEST(PageStrip, PicturesDroppedOnACard) {
    ExampleBook example(3);
    fs::path folder = example.root().parent_path() / (example.root().filename().string() + "-in");
    fs::create_directories(folder);
    fs::copy_file(fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/06.jpg", folder / "Scan.PNG");
    std::ofstream(folder / "anim.gif") << "GIF89a";
    auto file = [&](const char *name) { return QUrl::fromLocalFile((folder / name).c_str()); };

    for (ViewMode mode : allViewModes) {
        Strip strip(example, mode);
        BookStore &store = strip.store;
        std::string target = store.book().order[2];
        std::optional<std::string> before = store.book().pages.get(target)->image;
        auto drop = [&](QList<QUrl> urls) {
            QMimeData data;
            data.setUrls(urls);
            QPoint at = strip.centreOf(target);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(strip.strip.viewport(), &enter);
            QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(strip.strip.viewport(), &event);
            return event.isAccepted();
        };
        std::size_t versions = store.versions().size();
        EXPECT_FALSE(drop({file("anim.gif")}));
        EXPECT_EQ(store.versions().size(), versions);
        EXPECT_TRUE(drop({file("anim.gif"), file("Scan.PNG")}));
        EXPECT_EQ(strip.messagesSince(versions), std::vector<std::string>{"Page 3: new picture"});
        EXPECT_NE(store.book().pages.get(target)->image, before);
    }
    fs::remove_all(folder);
}

// Selecting a page elsewhere brings its card into view.
TEST(PageStrip, FollowsTheSelection) {
    ExampleBook example(12);
    Strip strip(example, ViewMode::spreads, 260);
    BookStore &store = strip.store;
    const std::vector<std::string> &order = store.book().order;
    ASSERT_GT(strip.strip.verticalScrollBar()->maximum(), 0);
    for (std::size_t n : {5u, 12u, 1u, 9u}) {
        store.setSelection(order[n - 1]);
        QRect card = *strip.strip.cardRect(order[n - 1]);
        EXPECT_GE(card.top(), 0) << n;
        EXPECT_LE(card.bottom(), strip.strip.viewport()->height()) << n;
    }
}

// Every page gets its thumbnail, in the trim's proportions, 260 pixels on
// the longer side; a change of the book renders them again.
TEST(PageThumbnails, EveryPageInItsProportions) {
    struct Case {
        const char *trim;
        QSize size;
    };
    const Case cases[] = {
        {"square-8.5", {260, 260}},
        {"letter", {200, 260}},
        {"landscape-8.25x6", {260, 189}},
    };
    for (const Case &c : cases) {
        ExampleBook example(3);
        Book book = BookIO::load(example.root());
        book.trim = TrimSize::named(c.trim);
        BookIO::save(book, example.root());
        BookStore store(example.open());
        PageThumbnails thumbnails(store);
        ASSERT_TRUE(waitUntil([&] { return thumbnails.done().size() == 3 && thumbnails.idle(); }))
            << c.trim;
        for (const std::string &id : store.book().order) {
            QImage image = thumbnails.thumbnail(id, "en");
            EXPECT_EQ(image.size(), c.size) << c.trim;
            EXPECT_EQ(image.format(), QImage::Format_RGB32) << c.trim;
        }
        EXPECT_EQ(thumbnails.edition(), (PageThumbnails::Edition{store.revision(), "en"}));

        // Another edition: its own thumbnails, the English ones kept.
        QImage english = thumbnails.thumbnail(store.book().order[0], "en");
        store.setLang("fr");
        EXPECT_TRUE(thumbnails.done().empty());
        ASSERT_TRUE(waitUntil([&] { return thumbnails.done().size() == 3 && thumbnails.idle(); }));
        EXPECT_FALSE(thumbnails.thumbnail(store.book().order[0], "fr").isNull());
        EXPECT_EQ(thumbnails.thumbnail(store.book().order[0], "en"), english);
        finishBackgroundWork();
    }
}

// A change of the book while the thumbnails render: every card ends with
// the page as it is now.
TEST(PageThumbnails, AnEditWhileTheyRenderIsShown) {
    ExampleBook example(3);
    BookStore store(example.open());
    PageThumbnails thumbnails(store);
    const std::string first = store.book().order.front();
    ASSERT_TRUE(store.run(std::vector<ParsedCommand>{BookStore::command(
                              "text", {first, "text1", "en"}, "Up it came, green and small.")},
                          "Page 1: new text"));
    ASSERT_TRUE(waitUntil([&] { return thumbnails.done().size() == 3 && thumbnails.idle(); }));
    EXPECT_EQ(thumbnails.edition(), (PageThumbnails::Edition{store.revision(), "en"}));
    LayoutEngine engine(store.book(), example.root());
    for (const std::string &id : store.book().order)
        EXPECT_TRUE(thumbnails.thumbnail(id, "en") == PageImage::render(*store.book().pages.get(id),
                                                                        engine, "en",
                                                                        PageThumbnails::longerEdge))
            << id;
    finishBackgroundWork();
}

// The pixels of a region that are a mark's colour.
int pixelsOf(const QImage &image, const QRect &region, const QColor &colour) {
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            QColor pixel = image.pixelColor(x, y);
            count += std::abs(pixel.red() - colour.red()) <= 3 &&
                     std::abs(pixel.green() - colour.green()) <= 3 &&
                     std::abs(pixel.blue() - colour.blue()) <= 3;
        }
    }
    return count;
}

// The badge in a card's top-right corner, 4 points in, 16 across.
QRect badgeOf(const QRectF &card, bool compact) {
    return QRect(int(card.right()) - 4 - 16, int(card.top()) + (compact ? 0 : 4) + 4, 16, 16);
}

TEST(PageThumb, TheBadgeShowsThePagesWorstLevel) {
    struct Case {
        const char *name;
        std::optional<Issue::Level> worst;
        bool red;
        bool orange;
    };
    const Case cases[] = {
        {"no issue", std::nullopt, false, false},
        {"only notes", Issue::Level::info, false, false},
        {"something to look at", Issue::Level::warning, false, true},
        {"something to fix", Issue::Level::error, true, false},
    };
    QImage thumbnail(260, 260, QImage::Format_RGB32);
    thumbnail.fill(QColor(200, 200, 200));
    for (const Case &c : cases) {
        for (bool compact : {false, true}) {
            PageThumb card{.number = 3, .image = thumbnail, .worst = c.worst, .compact = compact};
            QRectF rect(0, 0, 120, card.height(120));
            QImage drawn(120, int(rect.height()) + 1, QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::white);
            {
                QPainter painter(&drawn);
                card.paint(painter, rect, QPalette(), QFont());
            }
            QRect badge = badgeOf(rect, compact);
            EXPECT_EQ(pixelsOf(drawn, badge, Icons::red) > 10, c.red) << c.name;
            EXPECT_EQ(pixelsOf(drawn, badge, Icons::orange) > 10, c.orange) << c.name;
        }
    }
}

// The pixels of the sign's red edge in the middle band of a card's picture,
// away from the badge in its corner.
int signEdgeIn(const QImage &image, const QRect &card) {
    QRect band(card.left(), card.top() + card.width() / 4, card.width(), card.width() / 2);
    return pixelsOf(image, band, Icons::red);
}

// A page whose picture file is there but gives no picture, or ends early:
// its thumbnail is drawn, white with its text (or with what of its picture
// decodes), rather than waited for, and its card carries the sign with the
// file's name; the other cards carry none.
TEST(PageStrip, TheCardOfAPageWhosePictureGivesNoneOrOnlyPartShowsItsSign) {
    for (const testing::BrokenPicture &broken : testing::unusablePictures()) {
        SCOPED_TRACE(broken.kind);
        ExampleBook example(3);
        Strip strip(example, ViewMode::pages);
        BookStore &store = strip.store;
        const std::string page = store.book().order[1];
        const std::string sound = store.book().order[0];
        testing::writeBroken(broken, example.root() / "images");
        Book book = store.book();
        book.pages.get(page)->image = std::string("images/") + broken.file;
        ASSERT_TRUE(store.commit(book, "A broken picture"));
        PageThumbnails &thumbnails = strip.strip.thumbnails();
        ASSERT_TRUE(waitUntil([&] {
            return !store.checking() && thumbnails.edition().revision == store.revision() &&
                   thumbnails.done().size() == 3 && thumbnails.idle();
        }));
        EXPECT_FALSE(thumbnails.thumbnail(page, "en").isNull());
        EXPECT_EQ(strip.strip.missingPicture(*store.book().pages.get(page)), QString(broken.file));
        EXPECT_TRUE(strip.strip.missingPicture(*store.book().pages.get(sound)).isEmpty());
        QImage drawn = strip.strip.viewport()->grab().toImage();
        EXPECT_GT(signEdgeIn(drawn, *strip.strip.cardRect(page)), 20);
        EXPECT_LT(signEdgeIn(drawn, *strip.strip.cardRect(sound)), 10);
    }
}

// A text that does not fit its place in English: its card has the red badge
// while the English edition is shown, and not in French, where it fits.
TEST(PageStrip, TheCardOfAPageWithAnErrorHasItsBadge) {
    ExampleBook example(3);
    Strip strip(example, ViewMode::pages);
    BookStore &store = strip.store;
    const std::string page = store.book().order[1];
    ASSERT_TRUE(testing::overflowInEnglish(store, page));
    ASSERT_TRUE(waitUntil([&] { return !store.checking(); }));
    ASSERT_EQ(store.report().worst(page, "en"), Issue::Level::error);
    ASSERT_NE(store.report().worst(page, "fr"), Issue::Level::error);
    QRect badge = badgeOf(*strip.strip.cardRect(page), false);
    EXPECT_GT(pixelsOf(strip.strip.viewport()->grab().toImage(), badge, Icons::red), 10);
    store.setLang("fr");
    EXPECT_EQ(pixelsOf(strip.strip.viewport()->grab().toImage(), badge, Icons::red), 0);
}

} // namespace
} // namespace plumet
