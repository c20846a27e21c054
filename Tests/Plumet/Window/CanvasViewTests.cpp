// The canvas over real books: the slots and their pages, the render key and
// the digest of a draft, dragging and resizing text places with the mouse,
// pictures dropped on the page, and the rendered picture itself.
#include "Window/CanvasView.hpp"

#include "Plumet/Window/WindowTesting.hpp"
#include "Store/BookStore.hpp"
#include "Window/CanvasRender.hpp"
#include "Window/PageImage.hpp"

#include "Desktop/Icons.hpp"
#include "Desktop/UserSettings.hpp"

#include "Base/Numbers.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Render/PageRenderer.hpp"

#include "Plumet/Support/AnotherUser.hpp"
#include "Support/FakeAITools.hpp"

#include <QMimeData>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ExampleBook;
using testing::finishBackgroundWork;
using testing::waitUntil;

// A canvas alone over a store, shown at an exact size.
class Canvas {
  public:
    Canvas(const ExampleBook &example, QSize size, ViewMode mode)
        : store(example.open()), view(store) {
        store.setViewMode(mode);
        view.resize(size);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view, testing::patientMilliseconds()))
            ADD_FAILURE() << "the canvas was not shown";
    }
    ~Canvas() {
        view.hide();
        finishBackgroundWork();
    }

    // The first page's block, its zone set first.
    std::string placeZone(const NRect &zone) {
        const std::string &page = store.book().order.front();
        store.run(std::vector<ParsedCommand>{BookStore::command(
                      "zone", {page, "text1", Numbers::fixed(zone.x, 4), Numbers::fixed(zone.y, 4),
                               Numbers::fixed(zone.w, 4), Numbers::fixed(zone.h, 4)})},
                  "set up");
        return page;
    }
    NRect zone(const Book &book) const {
        return book.pages.get(book.order.front())->block("text1")->zone;
    }
    // Drags from `from` by `by` points, in a few steps, as a hand would.
    void drag(QPointF from, QPointF by) {
        QPoint start = from.toPoint();
        QTest::mousePress(&view, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&view, start + (by * step / 4).toPoint());
        QTest::mouseRelease(&view, Qt::LeftButton, {}, start + by.toPoint());
    }

    BookStore store;
    CanvasView view;
};

void expectZone(const NRect &zone, const NRect &expected, const char *what) {
    EXPECT_NEAR(zone.x, expected.x, 1e-4) << what;
    EXPECT_NEAR(zone.y, expected.y, 1e-4) << what;
    EXPECT_NEAR(zone.w, expected.w, 1e-4) << what;
    EXPECT_NEAR(zone.h, expected.h, 1e-4) << what;
}

TEST(CanvasView, TheSideOfTheSlots) {
    struct Case {
        QSizeF room;
        ViewMode mode;
        double side;
    };
    const Case cases[] = {
        {{1000, 700}, ViewMode::pages, 652},   {{1000, 700}, ViewMode::spreads, 476},
        {{120, 700}, ViewMode::spreads, 50},   {{120, 700}, ViewMode::pages, 100},
        {{560, 560}, ViewMode::pages, 512},    {{60, 60}, ViewMode::pages, 100},
        {{1600, 400}, ViewMode::spreads, 352},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(CanvasView::side(c.room, c.mode), c.side)
            << c.room.width() << "x" << c.room.height();
}

TEST(CanvasView, TheSlotsOfAnOpening) {
    ExampleBook example(4);
    Canvas canvas(example, QSize(1000, 700), ViewMode::spreads);
    BookStore &store = canvas.store;
    const std::vector<std::string> &order = store.book().order;
    auto ids = [&] {
        std::vector<std::string> result;
        for (const CanvasView::Slot &slot : canvas.view.pageSlots())
            result.push_back((slot.page ? slot.page->id : "-") + (slot.editable ? "*" : ""));
        return result;
    };
    struct Case {
        std::size_t selected;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {0, {"-", order[0] + "*"}},
        {1, {order[1] + "*", order[2]}},
        {2, {order[1], order[2] + "*"}},
        {3, {order[3] + "*", "-"}},
    };
    for (const Case &c : cases) {
        store.setSelection(order[c.selected]);
        EXPECT_EQ(ids(), c.shown) << c.selected + 1;
    }
    // The row: two squares of 476 points side by side, touching, centred.
    std::vector<CanvasView::Slot> row = canvas.view.pageSlots();
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].square, QRectF(24, 112, 476, 476));
    EXPECT_EQ(row[1].square, QRectF(500, 112, 476, 476));

    // A click on the facing page selects it and ends the block's selection.
    store.setSelection(order[1]);
    store.setSelectedBlock("text1");
    QTest::mouseClick(&canvas.view, Qt::LeftButton, {}, row[1].square.center().toPoint());
    EXPECT_EQ(store.selection(), order[2]);
    EXPECT_EQ(store.selectedBlock(), std::nullopt);
    EXPECT_EQ(ids(), (std::vector<std::string>{order[1], order[2] + "*"}));

    store.setViewMode(ViewMode::pages);
    EXPECT_EQ(ids(), (std::vector<std::string>{order[2] + "*"}));
    store.setSelection(std::nullopt);
    EXPECT_TRUE(canvas.view.pageSlots().empty());
}

TEST(CanvasView, TheRenderKeyAndTheDraftsDigest) {
    ExampleBook example(3);
    Canvas canvas(example, QSize(1000, 700), ViewMode::spreads);
    BookStore &store = canvas.store;
    std::string first = store.book().order.front();
    using Key = CanvasRender::RenderKey;
    Key key = CanvasRender::renderKey(store, 99.8);
    EXPECT_EQ(key, (Key{.selection = first,
                        .lang = "en",
                        .revision = store.revision(),
                        .picturesReady = store.picturesReady(),
                        .side = 99,
                        .draft = std::nullopt,
                        .viewMode = ViewMode::spreads}));
    EXPECT_EQ(CanvasRender::renderKey(store, 99.2), key);
    store.setViewMode(ViewMode::pages);
    Key pages = CanvasRender::renderKey(store, 99);
    EXPECT_EQ(pages.viewMode, ViewMode::pages);
    EXPECT_NE(pages, key);

    // A drafted zone changes the key at every step; no draft, no digest.
    store.draftZone(first, "text1", NRect{0.1, 0.6, 0.8, 0.3});
    Key drafted = CanvasRender::renderKey(store, 99);
    store.draftZone(first, "text1", NRect{0.1, 0.61, 0.8, 0.3});
    Key later = CanvasRender::renderKey(store, 99);
    EXPECT_NE(later, drafted);
    EXPECT_EQ(drafted.draft, CanvasRender::hashValueForCanvas([&] {
                  Book book = store.book();
                  book.pages.get(first)->block("text1")->zone = NRect{0.1, 0.6, 0.8, 0.3};
                  return book;
              }()));
    // Two steps of the edit, and the state before it, agree but for the
    // draft; nothing else is left out.
    EXPECT_EQ(later.withoutDraft(), drafted.withoutDraft());
    EXPECT_EQ(drafted.withoutDraft(), pages);
    Key otherSide = drafted;
    otherSide.side = 98;
    EXPECT_NE(otherSide.withoutDraft(), drafted.withoutDraft());

    // A page id may hold "|", which a key joined into text mixed up with
    // the fields after it: the id is one field, whatever it holds.
    Key piped = drafted;
    piped.selection = "p|en";
    Key plain = drafted;
    plain.selection = "p";
    plain.lang = "en|en";
    EXPECT_NE(piped, plain);
    EXPECT_NE(piped.withoutDraft(), plain.withoutDraft());
    EXPECT_EQ(piped.withoutDraft().selection, "p|en");

    // What the digest sees and what it does not.
    const Book &book = store.book();
    auto changed = [&](auto change) {
        Book copy = book;
        change(*copy.pages.get(first));
        return CanvasRender::hashValueForCanvas(copy);
    };
    long long base = CanvasRender::hashValueForCanvas(book);
    EXPECT_EQ(CanvasRender::hashValueForCanvas(Book(book)), base);
    EXPECT_EQ(changed([](Page &p) { p.blocks[0].fit = Fit::box; }), base);
    EXPECT_EQ(changed([](Page &p) { p.pageTemplate = Template::top; }), base);
    EXPECT_EQ(changed([](Page &p) { p.image = "images/other.png"; }), base);
    EXPECT_EQ(changed([](Page &p) { p.blocks[0].id = "renamed"; }), base);
    EXPECT_NE(changed([](Page &p) { p.blocks[0].zone.x += 0.01; }), base);
    EXPECT_NE(changed([](Page &p) { p.blocks[0].text.insert_or_assign("en", "Other."); }), base);
    EXPECT_NE(changed([](Page &p) { p.blocks[0].text.erase("fr"); }), base);
    Book zero = book;
    zero.pages.get(first)->blocks[0].zone.x = 0.0;
    Book negativeZero = book;
    negativeZero.pages.get(first)->blocks[0].zone.x = -0.0;
    EXPECT_EQ(CanvasRender::hashValueForCanvas(zero),
              CanvasRender::hashValueForCanvas(negativeZero));
    // An id of the order without a page is passed over.
    Book gap = book;
    gap.order.insert(gap.order.begin(), "p99");
    EXPECT_EQ(CanvasRender::hashValueForCanvas(gap), base);
}

// On a square page of 512 points (a canvas of 560 x 560 in pages mode).
TEST(CanvasView, DraggingATextPlaceMakesOneVersion) {
    ExampleBook example(2);
    Canvas canvas(example, QSize(560, 560), ViewMode::pages);
    BookStore &store = canvas.store;
    std::string page = canvas.placeZone({0.125, 0.5, 0.5, 0.25});
    ASSERT_EQ(canvas.view.editablePage(), QRectF(24, 24, 512, 512));
    std::size_t versions = store.versions().size();
    QRectF place = *canvas.view.placeOf("text1");
    EXPECT_EQ(place, QRectF(24 + 64, 24 + 256, 256, 128));

    // The place follows the pointer through the draft, the drag's start kept.
    QPoint start = place.center().toPoint();
    QTest::mousePress(&canvas.view, Qt::LeftButton, {}, start);
    QTest::mouseMove(&canvas.view, start + QPoint(32, -64));
    EXPECT_EQ(store.selectedBlock(), "text1");
    ASSERT_TRUE(store.draft());
    expectZone(canvas.zone(*store.draft()), {0.1875, 0.375, 0.5, 0.25}, "half way");
    EXPECT_TRUE(canvas.view.dragStart());
    QTest::mouseMove(&canvas.view, start + QPoint(64, -128));
    expectZone(canvas.zone(*store.draft()), {0.25, 0.25, 0.5, 0.25}, "the whole way");
    QTest::mouseRelease(&canvas.view, Qt::LeftButton, {}, start + QPoint(64, -128));

    EXPECT_FALSE(canvas.view.dragStart());
    EXPECT_FALSE(store.draft());
    EXPECT_EQ(store.versions().size(), versions + 1);
    EXPECT_EQ(store.versions().front().message, "Page 1: moved the text place");
    expectZone(canvas.zone(store.book()), {0.25, 0.25, 0.5, 0.25}, "committed");
    EXPECT_EQ(store.lastError(), std::nullopt);
}

// The zone the drag ends with is committed as the store writes it, in four
// decimals, in one version named after the page.
TEST(CanvasView, TheDraggedZoneIsCommittedInFourDecimals) {
    ExampleBook example(2);
    Canvas canvas(example, QSize(560, 560), ViewMode::pages);
    BookStore &store = canvas.store;
    canvas.placeZone({0.125, 0.5, 0.5, 0.25});
    std::size_t versions = store.versions().size();
    QPoint start = canvas.view.placeOf("text1")->center().toPoint();
    QTest::mousePress(&canvas.view, Qt::LeftButton, {}, start);
    QTest::mouseMove(&canvas.view, start + QPoint(15, -10));
    QTest::mouseMove(&canvas.view, start + QPoint(30, -20));
    ASSERT_TRUE(store.draft());
    // 30 and 20 points of a 512-point page, exactly.
    EXPECT_DOUBLE_EQ(canvas.zone(*store.draft()).x, 0.18359375);
    EXPECT_DOUBLE_EQ(canvas.zone(*store.draft()).y, 0.4609375);
    QTest::mouseRelease(&canvas.view, Qt::LeftButton, {}, start + QPoint(30, -20));

    EXPECT_EQ(store.versions().size(), versions + 1);
    EXPECT_EQ(store.versions().front().message, "Page 1: moved the text place");
    const NRect committed = canvas.zone(store.book());
    EXPECT_DOUBLE_EQ(committed.x, 0.1836);
    EXPECT_DOUBLE_EQ(committed.y, 0.4609);
    EXPECT_DOUBLE_EQ(committed.w, 0.5);
    EXPECT_DOUBLE_EQ(committed.h, 0.25);
    EXPECT_FALSE(store.draft());
}

TEST(CanvasView, DraggingPlacesAndCorners) {
    struct Case {
        const char *name;
        NRect zone;
        bool onCorner;
        TextPlaceDrag::Corner corner;
        QPointF by;
        NRect result;
    };
    using C = TextPlaceDrag::Corner;
    const Case cases[] = {
        {"top-left corner: the bottom-right stays",
         {0.125, 0.125, 0.25, 0.25},
         true,
         C::topLeft,
         {64, 64},
         {0.25, 0.25, 0.125, 0.125}},
        {"bottom-right corner",
         {0.125, 0.125, 0.25, 0.25},
         true,
         C::bottomRight,
         {64, 32},
         {0.125, 0.125, 0.375, 0.3125}},
        // In steps of 24 points: at -72 the place is 0.109 wide; at -96 it
        // would be 1/16, which is not drafted.
        {"too narrow: the place keeps the last size drafted",
         {0.125, 0.125, 0.25, 0.25},
         true,
         C::bottomRight,
         {-96, 0},
         {0.125, 0.125, 0.109375, 0.25}},
        {"moved beyond the right edge: stops there",
         {0.5, 0.5, 0.25, 0.25},
         false,
         C::topLeft,
         {300, 0},
         {0.75, 0.5, 0.25, 0.25}},
        {"top-left corner past the left edge: wider, at x = 0",
         {0.125, 0.125, 0.25, 0.25},
         true,
         C::topLeft,
         {-128, 0},
         {0, 0.125, 0.5, 0.25}},
    };
    for (const Case &c : cases) {
        ExampleBook example(1);
        Canvas canvas(example, QSize(560, 560), ViewMode::pages);
        canvas.placeZone(c.zone);
        canvas.store.setSelectedBlock("text1");
        QRectF place = *canvas.view.placeOf("text1");
        QPointF from =
            c.onCorner ? TextPlaceDrag::handle(place, c.corner).center() : place.center();
        std::size_t versions = canvas.store.versions().size();
        canvas.drag(from, c.by);
        expectZone(canvas.zone(canvas.store.book()), c.result, c.name);
        bool changed = !(c.result == c.zone);
        EXPECT_EQ(canvas.store.versions().size(), versions + (changed ? 1 : 0)) << c.name;
    }
}

TEST(CanvasView, AShortDragIsAClick) {
    ExampleBook example(1);
    Canvas canvas(example, QSize(560, 560), ViewMode::pages);
    canvas.placeZone({0.125, 0.5, 0.5, 0.25});
    std::size_t versions = canvas.store.versions().size();
    QPoint start = canvas.view.placeOf("text1")->center().toPoint();
    EXPECT_EQ(canvas.store.selectedBlock(), std::nullopt);
    QTest::mousePress(&canvas.view, Qt::LeftButton, {}, start);
    QTest::mouseMove(&canvas.view, start + QPoint(1, 1));
    QTest::mouseRelease(&canvas.view, Qt::LeftButton, {}, start + QPoint(1, 1));
    EXPECT_EQ(canvas.store.selectedBlock(), "text1");
    EXPECT_FALSE(canvas.store.draft());
    EXPECT_EQ(canvas.store.versions().size(), versions);
    expectZone(canvas.zone(canvas.store.book()), {0.125, 0.5, 0.5, 0.25}, "unmoved");
}

TEST(CanvasView, WhichErrorsFlagATextPlace) {
    auto issue = [](Issue::Level level, std::optional<std::string> page,
                    std::optional<std::string> block, std::optional<std::string> lang) {
        Issue made;
        made.level = level;
        made.code = "overflow";
        made.page = std::move(page);
        made.block = std::move(block);
        made.lang = std::move(lang);
        return made;
    };
    using L = Issue::Level;
    struct Case {
        const char *name;
        Issue issue;
        bool english; // the place is flagged in the English edition
        bool french;
    };
    const Case cases[] = {
        {"an error of the English edition", issue(L::error, "p1", "text1", "en"), true, false},
        {"an error of every edition", issue(L::error, "p1", "text1", std::nullopt), true, true},
        {"a warning", issue(L::warning, "p1", "text1", std::nullopt), false, false},
        {"an error of another block", issue(L::error, "p1", "text2", "en"), false, false},
        {"an error of another page", issue(L::error, "p2", "text1", "en"), false, false},
        {"an error of the page as a whole", issue(L::error, "p1", std::nullopt, "en"), false,
         false},
    };
    for (const Case &c : cases) {
        CheckReport report;
        report.issues.push_back(c.issue);
        EXPECT_EQ(CanvasView::flagged(report, "p1", "text1", "en"), c.english) << c.name;
        EXPECT_EQ(CanvasView::flagged(report, "p1", "text1", "fr"), c.french) << c.name;
    }
}

// The pixels along the inner left edge of a place that are the error's red.
int redAlongTheLeftEdge(const QImage &image, const QRectF &place) {
    int red = 0;
    for (int y = int(place.top()) + 6; y < int(place.bottom()) - 6; ++y) {
        for (int x = int(place.left()); x <= int(place.left()) + 2; ++x) {
            QColor pixel = image.pixelColor(x, y);
            red += pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
        }
    }
    return red;
}

// A text that does not fit its place in English: the place is red in the
// English edition and not in the French one, whose text fits.
TEST(CanvasView, APlaceWithAnErrorIsRedInItsEdition) {
    ExampleBook example(1);
    Canvas canvas(example, QSize(560, 560), ViewMode::pages);
    BookStore &store = canvas.store;
    const std::string page = store.book().order.front();
    ASSERT_TRUE(testing::overflowInEnglish(store, page));
    store.setSelectedBlock("text1");
    ASSERT_TRUE(waitUntil([&] { return !store.checking(); }));
    ASSERT_TRUE(CanvasView::flagged(store.report(), page, "text1", "en"));
    ASSERT_FALSE(CanvasView::flagged(store.report(), page, "text1", "fr"));
    QRectF place = *canvas.view.placeOf("text1");

    EXPECT_GT(redAlongTheLeftEdge(canvas.view.grab().toImage(), place), 20);
    store.setLang("fr");
    EXPECT_EQ(redAlongTheLeftEdge(canvas.view.grab().toImage(), place), 0);
}

// The pixels clearly darker than the ground in the middle of a slot: the
// words of a caption.
int inkInTheMiddle(const QImage &image, const QRectF &slot) {
    QRect middle = QRectF(slot.center() - QPointF(70, 8), QSizeF(140, 16)).toRect();
    QColor ground = image.pixelColor(middle.topLeft() - QPoint(0, 20));
    int ink = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            ink += image.pixelColor(x, y).lightness() < ground.lightness() - 40;
    return ink;
}

// The empty side of an opening: the inside of the cover beside page 1, a
// plain square after the last page of an even book.
TEST(CanvasView, TheEmptySidesOfOpenings) {
    ExampleBook example(4);
    Canvas canvas(example, QSize(1000, 700), ViewMode::spreads);
    BookStore &store = canvas.store;
    const std::vector<std::string> &order = store.book().order;

    store.setSelection(order.front());
    std::vector<CanvasView::Slot> row = canvas.view.pageSlots();
    ASSERT_EQ(row.size(), 2u);
    ASSERT_FALSE(row[0].page);
    EXPECT_GT(inkInTheMiddle(canvas.view.grab().toImage(), row[0].pageRect), 10);

    store.setSelection(order.back());
    row = canvas.view.pageSlots();
    ASSERT_EQ(row.size(), 2u);
    ASSERT_FALSE(row[1].page);
    EXPECT_EQ(inkInTheMiddle(canvas.view.grab().toImage(), row[1].pageRect), 0);
}

// A book without pages: no slot, only the words "No page selected".
TEST(CanvasView, AnEmptyBookShowsNoPage) {
    ExampleBook example(0);
    for (ViewMode mode : allViewModes) {
        Canvas canvas(example, QSize(700, 500), mode);
        EXPECT_TRUE(canvas.view.pageSlots().empty());
        EXPECT_TRUE(canvas.view.image().isNull());
        EXPECT_GT(inkInTheMiddle(canvas.view.grab().toImage(), canvas.view.rect()), 10);
    }
}

// Files dragged from the file manager onto the page.
TEST(CanvasView, OnlyPicturesAreTakenFromADrop) {
    ExampleBook example(2);
    fs::path folder = example.root().parent_path() / (example.root().filename().string() + "-in");
    fs::create_directories(folder / "folder.png");
    const fs::path sample = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/05.jpg";
    for (const char *name : {"Big.PNG", "c.jpg"})
        fs::copy_file(sample, folder / name);
    std::ofstream(folder / "anim.gif") << "GIF89a";
    std::ofstream(folder / "notes.txt") << "notes";
    auto file = [&](const char *name) { return QUrl::fromLocalFile((folder / name).c_str()); };

    struct Case {
        const char *name;
        QList<QUrl> urls;
        std::optional<std::string> taken; // the file name the picture came from
    };
    const Case cases[] = {
        {"a PNG in capitals", {file("Big.PNG")}, "Big.PNG"},
        {"a GIF", {file("anim.gif")}, std::nullopt},
        {"a text file, then a JPEG", {file("notes.txt"), file("c.jpg")}, "c.jpg"},
        {"a folder named like a picture", {file("folder.png")}, std::nullopt},
        {"a picture elsewhere", {QUrl("https://example.com/x.png")}, std::nullopt},
        {"a missing file", {file("gone.png")}, std::nullopt},
    };
    for (const Case &c : cases) {
        Canvas canvas(example, QSize(560, 560), ViewMode::pages);
        BookStore &store = canvas.store;
        std::size_t versions = store.versions().size();
        std::optional<std::string> before = store.page()->image;
        QPointF middle = canvas.view.editablePage()->center();
        QMimeData data;
        data.setUrls(c.urls);
        QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&canvas.view, &enter);
        EXPECT_TRUE(canvas.view.dropping()) << c.name;
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&canvas.view, &drop);
        EXPECT_FALSE(canvas.view.dropping()) << c.name;
        EXPECT_EQ(drop.isAccepted(), c.taken.has_value()) << c.name;
        if (c.taken) {
            EXPECT_EQ(store.versions().size(), versions + 1) << c.name;
            EXPECT_EQ(store.versions().front().message, "Page 1: new picture") << c.name;
            ASSERT_TRUE(store.page()->image) << c.name;
            EXPECT_NE(store.page()->image, before) << c.name;
            EXPECT_TRUE(store.page()->image->ends_with(*c.taken)) << c.name;
        } else {
            EXPECT_EQ(store.versions().size(), versions) << c.name;
            EXPECT_EQ(store.page()->image, before) << c.name;
            EXPECT_EQ(store.lastError(), std::nullopt) << c.name;
        }
    }
    fs::remove_all(folder);
}

// A dropped file named like a picture that gives none is taken from the
// drop and refused with the window's alert, which names it and says why;
// the page keeps its picture.
TEST(CanvasView, ADroppedFileThatGivesNoPictureIsRefusedWithItsReason) {
    ExampleBook example(2);
    fs::path folder = example.root().parent_path() / (example.root().filename().string() + "-in");
    for (const testing::BrokenPicture &broken : testing::unusablePictures()) {
        SCOPED_TRACE(broken.kind);
        fs::path file = testing::writeBroken(broken, folder);
        Canvas canvas(example, QSize(560, 560), ViewMode::pages);
        BookStore &store = canvas.store;
        std::size_t versions = store.versions().size();
        std::optional<std::string> before = store.page()->image;
        QPointF middle = canvas.view.editablePage()->center();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&canvas.view, &enter);
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&canvas.view, &drop);
        EXPECT_EQ(store.lastError(), "The picture file " + file.string() +
                                         " cannot be used: " + broken.reason() + ".");
        EXPECT_EQ(store.versions().size(), versions);
        EXPECT_EQ(store.page()->image, before);
    }
    fs::remove_all(folder);
}

// What the canvas shows is what the renderer draws for the page at that size.
TEST(CanvasView, ShowsTheRenderersPicture) {
    ExampleBook example(2);
    Canvas canvas(example, QSize(560, 560), ViewMode::pages);
    BookStore &store = canvas.store;
    ASSERT_TRUE(waitUntil([&] { return !store.checking() && store.picturesReady() >= 2; }));
    ASSERT_TRUE(waitUntil([&] {
        return canvas.view.paintedKey() == canvas.view.renderKey() &&
               PageImage::isReady(*store.page(), *store.session().sharedEngine(), "en");
    }));
    // A render made after the analysis.
    store.setSelection(store.book().order[1]);
    store.setSelection(store.book().order[0]);
    ASSERT_TRUE(waitUntil([&] { return canvas.view.paintedKey() == canvas.view.renderKey(); }));
    QImage shown = canvas.view.image();
    int side = int(512 * canvas.view.devicePixelRatioF());
    ASSERT_EQ(shown.size(), QSize(side, side));
    EXPECT_EQ(shown.format(), QImage::Format_RGB32);

    LayoutEngine engine(store.book(), example.root());
    PageLayout layout = engine.layout(*store.page(), "en");
    auto drawn = PageRenderer::image(layout, engine.trim(), side, side, PageRenderer::Layer::all,
                                     int(side * 2.2), true);
    ASSERT_TRUE(drawn);
    for (QPoint at : {QPoint(5, 5), QPoint(side / 2, side / 2), QPoint(side / 3, side * 4 / 5),
                      QPoint(side - 3, side - 7)})
        EXPECT_EQ(shown.pixel(at) & 0xFFFFFF, drawn->at(at.x(), at.y()) & 0xFFFFFF)
            << at.x() << "," << at.y();
}

// A copy of one of the sample's pictures that no process has analysed: it
// gets bytes of its own after the picture's end.
fs::path freshPicture(const fs::path &folder, const std::string &name) {
    fs::create_directories(folder);
    fs::path picture = folder / name;
    fs::copy_file(fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/07.jpg", picture,
                  fs::copy_options::overwrite_existing);
    std::ofstream(picture, std::ios::app) << "fresh " << ::getpid() << " " << name;
    return picture;
}

// Whether the canvas shows the selected page laid out whole, as the
// renderer draws it: its picture with its text.
bool showsThePageWhole(CanvasView &view, BookStore &store) {
    if (view.paintedKey() != view.renderKey() ||
        !PageImage::isReady(*store.page(), *store.session().sharedEngine(), "en"))
        return false;
    QImage shown = view.image();
    LayoutEngine engine(store.book(), store.session().root());
    auto drawn = PageRenderer::image(engine.layout(*store.page(), "en"), engine.trim(),
                                     shown.width(), shown.height(), PageRenderer::Layer::all,
                                     int(std::max(shown.width(), shown.height()) * 2.2), true);
    if (!drawn)
        return false;
    for (int y = 2; y < shown.height(); y += shown.height() / 16) {
        for (int x = 2; x < shown.width(); x += shown.width() / 16) {
            if ((shown.pixel(x, y) & 0xFFFFFF) != (drawn->at(x, y) & 0xFFFFFF))
                return false;
        }
    }
    return true;
}

// A picture no one has analysed yet comes onto a page: the page shows it
// alone at first, and whole, with its text, as soon as the analysis is
// ready, with nothing else changed.
TEST(CanvasView, ANewPictureIsShownWithItsTextOnceAnalysed) {
    enum class Road { madeByChatGPT, droppedOnAPageWithout, droppedOverThePagesOwn };
    for (Road road :
         {Road::madeByChatGPT, Road::droppedOnAPageWithout, Road::droppedOverThePagesOwn}) {
        SCOPED_TRACE(int(road));
        testing::FakeAIWorld world;
        ExampleBook example(2);
        Canvas canvas(example, QSize(560, 560), ViewMode::pages);
        BookStore &store = canvas.store;
        std::string page = store.book().order.front();
        if (road != Road::droppedOverThePagesOwn) {
            Book book = store.book();
            book.pages.get(page)->image.reset();
            store.commit(book, "No picture on page 1");
        }
        ASSERT_TRUE(waitUntil([&] { return showsThePageWhole(canvas.view, store); }));

        fs::path picture =
            freshPicture(world.root() / "new", "drawn-" + std::to_string(int(road)) + ".png");
        std::size_t versions = store.versions().size();
        if (road == Road::madeByChatGPT) {
            world.writeTool("codex", testing::FakeAIWorld::lastMessageFile() +
                                         "cat > /dev/null\nG=\"$HOME/.codex/generated_images\"\n"
                                         "mkdir -p \"$G\"\ncp '" +
                                         picture.string() +
                                         "' \"$G/drawn.png\"\necho 'Here it is.' > \"$out\"\n");
            store.makePicture(PictureJob::newPicture(), page, false);
            ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
            EXPECT_EQ(store.lastError(), std::nullopt);
        } else {
            store.dropImage(QUrl::fromLocalFile(QString::fromStdString(picture.string())), page,
                            false);
        }
        ASSERT_EQ(store.versions().size(), versions + 1);
        EXPECT_TRUE(waitUntil([&] { return showsThePageWhole(canvas.view, store); }));
    }
}

// The pixels of the sign's red edge in the top third of the page.
int signEdgeOn(const QImage &image, const QRectF &page) {
    QRect top = QRectF(page.left(), page.top(), page.width(), page.height() / 3).toRect();
    int red = 0;
    for (int y = top.top(); y <= top.bottom(); ++y)
        for (int x = top.left(); x <= top.right(); ++x) {
            QColor pixel = image.pixelColor(x, y);
            red += std::abs(pixel.red() - Icons::red.red()) <= 3 &&
                   std::abs(pixel.green() - Icons::red.green()) <= 3 &&
                   std::abs(pixel.blue() - Icons::red.blue()) <= 3;
        }
    return red;
}

// A page whose picture file is there but gives no picture, or ends early:
// the canvas shows it laid out whole, white with its text (or with what of
// its picture decodes), rather than waiting for ever, and the sign with the
// check's message over it, in every edition that shows that picture; an
// edition with a sound picture of its own shows no sign.
TEST(CanvasView, APageWhosePictureGivesNoneOrOnlyPartShowsItsTextAndTheSign) {
    for (const testing::BrokenPicture &broken : testing::unusablePictures()) {
        SCOPED_TRACE(broken.kind);
        ExampleBook example(2);
        Canvas canvas(example, QSize(560, 560), ViewMode::pages);
        BookStore &store = canvas.store;
        const std::string page = store.book().order.front();
        testing::writeBroken(broken, example.root() / "images");
        std::string path = std::string("images/") + broken.file;
        Book book = store.book();
        book.pages.get(page)->image = path;
        ASSERT_TRUE(store.commit(book, "A broken picture"));
        ASSERT_TRUE(waitUntil([&] {
            return !store.checking() && canvas.view.pictureSign(*store.page()) &&
                   showsThePageWhole(canvas.view, store);
        }));
        EXPECT_EQ(canvas.view.pictureSign(*store.page()),
                  "The picture file " + path + " cannot be used: " + broken.reason() + ".");
        QRectF shown = *canvas.view.editablePage();
        EXPECT_GT(signEdgeOn(canvas.view.grab().toImage(), shown), 50);

        store.setLang("fr");
        EXPECT_TRUE(canvas.view.pictureSign(*store.page()));
        store.dropImage(
            QUrl::fromLocalFile(QString::fromStdString(
                (fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/06.jpg").string())),
            page, true);
        ASSERT_EQ(store.lastError(), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return !store.checking(); }));
        EXPECT_EQ(canvas.view.pictureSign(*store.page()), std::nullopt);
        EXPECT_LT(signEdgeOn(canvas.view.grab().toImage(), shown), 10);
    }
}

// A page whose picture this user cannot look at (its folder is another
// user's, or closed) shows the sign saying so, and why, as the check does:
// not that the picture is missing, which it is not.
TEST(CanvasView, APageWhosePictureThisUserCannotReadShowsTheSignSayingWhy) {
    if (testing::ranAsAnotherUser())
        return;
    ExampleBook example(2);
    const fs::path images = example.root() / "images";
    fs::permissions(images, fs::perms::none);
    {
        Canvas canvas(example, QSize(560, 560), ViewMode::pages);
        BookStore &store = canvas.store;
        const std::string path = *store.page()->image;
        ASSERT_TRUE(path.starts_with("images/")) << path;
        ASSERT_TRUE(
            waitUntil([&] { return !store.checking() && canvas.view.pictureSign(*store.page()); }));
        EXPECT_EQ(canvas.view.pictureSign(*store.page()),
                  "The picture file " + path +
                      " cannot be used: its folder images cannot be looked into (Permission "
                      "denied).");
    }
    fs::permissions(images, fs::perms::owner_all);
}

// Results that come back after the canvas moved on: a late step of the live
// edit still shows (the page follows a quick drag), nothing else does, and
// nothing goes back to an older step.
TEST(CanvasView, LateResultsNeverShowAnOlderState) {
    ExampleBook example(2);
    Canvas canvas(example, QSize(560, 560), ViewMode::pages);
    BookStore &store = canvas.store;
    ASSERT_TRUE(waitUntil([&] { return canvas.view.paintedKey() == canvas.view.renderKey(); }));
    const std::string page = store.page()->id;
    const NRect zone = canvas.zone(store.book());
    // Three steps of a drag; the canvas is at the third.
    std::vector<CanvasRender::RenderKey> steps;
    for (double dy : {0.01, 0.02, 0.03}) {
        store.draftZone(page, "text1", NRect{zone.x, zone.y - dy, zone.w, zone.h});
        steps.push_back(*canvas.view.renderKey());
    }
    CanvasRender::RenderKey other = CanvasRender::renderKey(store, 400);
    auto picture = [&](Qt::GlobalColor colour) {
        QImage image(canvas.view.image().size(), QImage::Format_RGB32);
        image.fill(colour);
        return CanvasRender::Result{image, {}, page, ""};
    };
    struct Case {
        const char *name;
        CanvasRender::RenderKey key;
        std::uint64_t serial;
        bool shown;
    };
    const Case cases[] = {
        {"a slot of another size", other, 1000, false},
        {"the first step", steps[0], 1001, true},
        {"a step older than the one shown", steps[0], 1000, false},
        {"the second step", steps[1], 1003, true},
        {"the first step again, later than the second", steps[0], 1004, true},
        {"the step now, started earlier", steps[2], 1002, true},
        {"any other step once the step now is shown", steps[1], 1005, false},
    };
    for (const Case &c : cases) {
        QImage before = canvas.view.image();
        CanvasRender::Result result = picture(c.shown ? Qt::green : Qt::magenta);
        QImage sent = result.page;
        canvas.view.receive(c.key, c.serial, std::move(result));
        EXPECT_EQ(canvas.view.image() == sent, c.shown) << c.name;
        if (!c.shown) {
            EXPECT_EQ(canvas.view.image(), before) << c.name;
        }
    }
    store.setSelection(store.book().order[1]);
    QImage before = canvas.view.image();
    canvas.view.receive(steps[2], 2000, picture(Qt::magenta));
    EXPECT_EQ(canvas.view.image(), before) << "the step of a page no longer selected";
}

// A page that did not change is not drawn again: the facing page during a
// drag on the other one, and both pages when a click swaps their roles.
TEST(CanvasView, APageThatDidNotChangeIsNotDrawnAgain) {
    ExampleBook example(3);
    Canvas canvas(example, QSize(1000, 700), ViewMode::spreads);
    BookStore &store = canvas.store;
    const std::vector<std::string> order = store.book().order;
    auto painted = [&] {
        return waitUntil([&] { return canvas.view.paintedKey() == canvas.view.renderKey(); });
    };
    // Every picture analysed, so that only what the test does changes a page.
    ASSERT_TRUE(waitUntil([&] { return store.picturesReady() >= 3; }));
    store.setSelection(order[1]);
    ASSERT_TRUE(painted());
    QImage page = canvas.view.image();
    QImage facing = canvas.view.partnerImage();
    ASSERT_FALSE(page.isNull());
    ASSERT_FALSE(facing.isNull());

    // A step of a drag: the dragged page anew, the facing page as it was.
    const NRect zone = canvas.zone(store.book());
    store.draftZone(order[1], "text1", NRect{zone.x, zone.y - 0.05, zone.w, zone.h});
    ASSERT_TRUE(painted());
    EXPECT_NE(canvas.view.image().cacheKey(), page.cacheKey());
    EXPECT_EQ(canvas.view.partnerImage().cacheKey(), facing.cacheKey());
    store.commitZone(order[1], "text1");
    ASSERT_TRUE(painted());
    page = canvas.view.image();
    facing = canvas.view.partnerImage();

    // The facing page clicked: the same two pictures, roles swapped.
    store.setSelection(order[2]);
    ASSERT_TRUE(painted());
    EXPECT_EQ(canvas.view.image().cacheKey(), facing.cacheKey());
    EXPECT_EQ(canvas.view.partnerImage().cacheKey(), page.cacheKey());

    // Another edition draws both again.
    store.setLang("fr");
    ASSERT_TRUE(painted());
    EXPECT_NE(canvas.view.image().cacheKey(), facing.cacheKey());
    EXPECT_NE(canvas.view.partnerImage().cacheKey(), page.cacheKey());
}

// Renders run side by side and end in any order. A render of a state already
// left behind (a commit first clears the draft, then moves the revision on)
// that ends last must not replace the pictures of the newer one: the click
// on the facing page would draw both pages again.
TEST(CanvasView, APictureOfAnOlderRenderDoesNotReplaceANewerOne) {
    auto filled = [](Qt::GlobalColor color) {
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        return image;
    };
    // Contexts that differ in the revision alone.
    auto inputs = [](int revision, const Page &page, const Page &facing) {
        return CanvasRender::Inputs{
            .page = page,
            .facing = facing,
            .context = {.lang = "en", .revision = revision, .picturesReady = 2, .pixelSide = 8}};
    };
    const Page left{.id = "p02"};
    Page moved = left;
    moved.picture = "moved";
    const Page right{.id = "p03"};

    CanvasRender::MadePictures made;
    const QImage newerLeft = filled(Qt::green);
    const QImage newerRight = filled(Qt::blue);
    made.keep(inputs(8, moved, right), newerLeft, newerRight, 2);
    made.keep(inputs(7, left, right), filled(Qt::red), filled(Qt::red), 1);

    // The pages of the newer render, roles swapped: both taken as they were.
    CanvasRender::Inputs swapped = inputs(8, right, moved);
    made.reuse(swapped);
    EXPECT_EQ(swapped.pageMade.cacheKey(), newerRight.cacheKey());
    EXPECT_EQ(swapped.facingMade.cacheKey(), newerLeft.cacheKey());
    // The state left behind is not among them.
    CanvasRender::Inputs older = inputs(7, left, right);
    made.reuse(older);
    EXPECT_TRUE(older.pageMade.isNull());
    EXPECT_TRUE(older.facingMade.isNull());

    // A later render replaces them as before.
    const QImage latest = filled(Qt::yellow);
    made.keep(inputs(9, left, right), latest, filled(Qt::cyan), 3);
    CanvasRender::Inputs now = inputs(9, left, right);
    made.reuse(now);
    EXPECT_EQ(now.pageMade.cacheKey(), latest.cacheKey());
}

// A page that is not square keeps its proportions: the page, its places and
// its picture all lie in one rectangle inside the square slot.
TEST(CanvasView, PagesKeepTheirProportions) {
    struct Case {
        const char *trim;
        QRectF page;
    };
    const Case cases[] = {
        {"letter", QRectF(24 + (512 - 512 * 8.5 / 11) / 2, 24, 512 * 8.5 / 11, 512)},
        {"landscape-8.25x6", QRectF(24, 24 + (512 - 512 * 6 / 8.25) / 2, 512, 512 * 6 / 8.25)},
    };
    for (const Case &c : cases) {
        ExampleBook example(1);
        Book book = BookIO::load(example.root());
        book.trim = TrimSize::named(c.trim);
        BookIO::save(book, example.root());
        Canvas canvas(example, QSize(560, 560), ViewMode::pages);
        std::optional<QRectF> page = canvas.view.editablePage();
        ASSERT_TRUE(page) << c.trim;
        EXPECT_NEAR(page->x(), c.page.x(), 1e-9) << c.trim;
        EXPECT_NEAR(page->y(), c.page.y(), 1e-9) << c.trim;
        EXPECT_NEAR(page->width(), c.page.width(), 1e-9) << c.trim;
        EXPECT_NEAR(page->height(), c.page.height(), 1e-9) << c.trim;
        const NRect zone = canvas.zone(canvas.store.book());
        EXPECT_EQ(*canvas.view.placeOf("text1"),
                  QRectF(page->x() + zone.x * page->width(), page->y() + zone.y * page->height(),
                         zone.w * page->width(), zone.h * page->height()))
            << c.trim;
        ASSERT_TRUE(waitUntil([&] { return canvas.view.paintedKey() == canvas.view.renderKey(); }));
        QSize image = canvas.view.image().size();
        EXPECT_NEAR(double(image.width()) / image.height(), page->width() / page->height(), 0.01)
            << c.trim;
    }
}

// The safe-area guide comes and goes with the user default; the text places stay.
TEST(CanvasView, TheGuideFollowsTheUserDefault) {
    ExampleBook example(1);
    Canvas canvas(example, QSize(560, 560), ViewMode::pages);
    ASSERT_TRUE(waitUntil([&] { return canvas.view.paintedKey() == canvas.view.renderKey(); }));
    canvas.store.setSelectedBlock("text1");
    // The guide's top edge, 27 points of the 612-point page inside it.
    QRectF page = *canvas.view.editablePage();
    int inset = int(page.width() / 612 * 27);
    QPoint onGuide(int(page.center().x()) + 2, int(page.top()) + inset);
    QPoint onPlace = canvas.view.placeOf("text1")->topLeft().toPoint() + QPoint(8, 0);

    EXPECT_TRUE(CanvasView::guides());
    QImage with = canvas.view.grab().toImage();
    UserSettings::setString("plumet.guides", "false");
    EXPECT_FALSE(CanvasView::guides());
    QImage without = canvas.view.grab().toImage();
    EXPECT_NE(with.pixel(onGuide), without.pixel(onGuide));
    EXPECT_EQ(with.pixel(onPlace), without.pixel(onPlace));
    UserSettings::remove("plumet.guides");
}

} // namespace
} // namespace plumet
