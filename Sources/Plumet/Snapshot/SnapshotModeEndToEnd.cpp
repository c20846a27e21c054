// The scripted part of the snapshot mode: the main edits a person makes in a
// book window, made through the window's store, each read back from the
// store's book and recorded as a check; then every export kind, a comparison
// with an old version and what is known of the AI tools.
#include "Snapshot/SnapshotMode.hpp"

#include "Desktop/QtText.hpp"
#include "Store/Background.hpp"
#include "Store/BookStore.hpp"

#include "AI/AITools.hpp"
#include "Base/Numbers.hpp"
#include "Check/Checker.hpp"
#include "Export/Exporter.hpp"
#include "History/BookDiff.hpp"
#include "Import/PDFFacts.hpp"
#include "Layout/LayoutEngine.hpp"

#include <QColorSpace>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace plumet {

namespace fs = std::filesystem;
using namespace SnapshotMode;

namespace {

// The block the edits work on, read back from the store's current book.
const TextBlock *blockIn(const BookStore &store, const std::string &pageID,
                         const std::string &blockID) {
    const Page *page = store.book().pages.get(pageID);
    return page ? page->block(blockID) : nullptr;
}

std::optional<std::string> textIn(const TextBlock *block, const std::string &lang) {
    const std::string *text = block ? block->text.get(lang) : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// `co_await Export{...}`: the store's export of one kind, resumed with its
// result, or none after a failure.
struct Export {
    BookStore &store;
    Exporter::Kind kind;
    std::string lang;
    fs::path to;
    std::optional<Exporter::Result> result{};

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> task) {
        store.exportBook(kind, lang, to, QCoreApplication::instance(),
                         [this, task](std::optional<Exporter::Result> made) {
                             result = std::move(made);
                             task.resume();
                         });
    }
    std::optional<Exporter::Result> await_resume() { return std::move(result); }
};

// What an exported PDF is: "N page(s), W × H in" of its first page.
std::optional<std::string> pdfDetail(const fs::path &file) {
    std::optional<PDFFacts> facts = PDFFacts::read(file);
    if (!facts)
        return std::nullopt;
    PDFRect box = facts->firstMediaBox.value_or(PDFRect{});
    return std::to_string(facts->pageCount) + " page(s), " + Numbers::fixed(box.width() / 72, 3) +
           " × " + Numbers::fixed(box.height() / 72, 3) + " in";
}

// The first page in reading order that has a text block, and that block.
std::optional<std::pair<std::string, TextBlock>> firstTextBlock(const Book &book) {
    for (const Page &page : book.orderedPages()) {
        if (!page.blocks.empty())
            return std::pair(page.id, page.blocks.front());
    }
    return std::nullopt;
}

// The first single page whose text overflows in the edition, as the store's
// newest check found it.
std::optional<std::string> overflowingPage(const BookStore &store) {
    for (const Page &page : store.book().orderedPages()) {
        if (page.spread)
            continue;
        for (const Issue &issue : store.report().issues) {
            if (issue.page == page.id && issue.code == "overflow" && issue.lang == store.lang())
                return page.id;
        }
    }
    return std::nullopt;
}

// Whether a fresh check of the book in that edition finds the page's text
// cut (a check that cannot be made counts as cut). Runs in the background;
// the event loop goes on.
SnapshotTask checkOverflow(const BookStore &store, std::string pageID, bool &overflows) {
    auto job = [book = store.book(), root = store.session().root(), lang = store.lang()] {
        auto check = [&] {
            LayoutEngine engine(book, root);
            return Checker::check(book, engine, std::vector<std::string>{lang});
        };
        return Background::attempt(check);
    };
    InBackground checking(Background::QoS::userInitiated, std::move(job));
    Background::Attempt<CheckReport> report = co_await checking;
    overflows = !report.succeeded() ||
                std::any_of(report.value->issues.begin(), report.value->issues.end(),
                            [&](const Issue &issue) {
                                return issue.page == pageID && issue.code == "overflow" &&
                                       issue.lang == store.lang();
                            });
}

SnapshotTask splitOverflowingPage(BookStore &store) {
    std::optional<std::string> page = overflowingPage(store);
    if (!page) {
        note("no overflowing page to split");
        co_return;
    }
    std::size_t pages = store.book().order.size();
    store.run({BookStore::command("split", {*page})}, "Split (test)");
    check("split an overflowing page", store.book().order.size() == pages + 1,
          store.versions().empty() ? "" : store.versions().front().message);
    bool overflows = true;
    co_await checkOverflow(store, *page, overflows);
    check("after split the page fits", !overflows);
}

void insertMoveAndDeletePage(BookStore &store) {
    std::size_t pages = store.book().order.size();
    store.run("insert-page after 1 template bottom", "Insert (test)");
    check("insert page", store.book().order.size() == pages + 1);

    std::vector<std::string> order = store.book().order;
    std::string moved = order.size() >= 2 ? order[1] : std::string();
    store.run({BookStore::command("move-page", {moved, "to", "3"})}, "Move (test)");
    order = store.book().order;
    check("move page", order.size() >= 3 && order[2] == moved);

    // Judged by what the deletion itself did, whatever the steps before it.
    pages = store.book().order.size();
    store.run({BookStore::command("delete-page", {moved})}, "Delete (test)");
    check("delete page", store.book().order.size() + 1 == pages && !store.book().pages.get(moved));
}

// The test picture, made exclusively and for its owner only in the
// temporary folder, is dropped on the first single page with a picture and
// taken back; the file goes when the step ends.
void replacePictureByDrop(BookStore &store) {
    QTemporaryFile file(QDir::tempPath() + "/plumet-test-picture-XXXXXX.png");
    // A picture that cannot be made or written leaves the drop to fail, and
    // its check with it.
    if (QImage picture = makeTestPicture(); !picture.isNull() && file.open()) {
        picture.save(&file, "PNG");
        file.close();
    }
    std::optional<Page> page;
    for (const Page &candidate : store.book().orderedPages()) {
        if (!candidate.spread && candidate.image) {
            page = candidate;
            break;
        }
    }
    if (!page)
        return;
    store.dropImage(QUrl::fromLocalFile(file.fileName()), page->id, false);
    const Page *now = store.book().pages.get(page->id);
    check("replace picture by drop",
          now && now->image && now->image->starts_with("images/plumet-test-picture"));
    store.undo();
    now = store.book().pages.get(page->id);
    check("undo picture", now && now->image && now->image == page->image);
}

SnapshotTask exportEveryKind(BookStore &store) {
    // A fresh owner-only folder; the exporter makes what it writes inside.
    QTemporaryDir folder(QDir::tempPath() + "/plumet-snap-exports-XXXXXX");
    fs::path exports = Desktop::toPath(folder.path());
    for (Exporter::Kind kind : Exporter::allKinds) {
        fs::path target = exports / Exporter::defaultName(store.book(), store.lang(), kind);
        // Awaiters are named: g++ 12 destroys a braced temporary awaiter twice.
        std::optional<Exporter::Result> result;
        if (folder.isValid()) {
            Export exporting{store, kind, store.lang(), target};
            result = co_await exporting;
        }
        std::string detail = result && !result->notes.empty() ? result->notes.front() : "failed";
        if (kind != Exporter::Kind::images) {
            if (std::optional<std::string> pdf = pdfDetail(target))
                detail = *pdf;
        }
        check("export " + Exporter::toString(kind), result && !result->files.empty(), detail);
    }
    folder.remove();
}

// The version the drag made, when it made one of its own: the newest version
// is new, and the one just before it holds the book as the drag found it.
// Edits the author made in the folder and never versioned (a page changed by
// hand, a file of notes) become a version of their own just before the
// drag's, so the list may grow by two; at its limit it does not grow at all.
std::optional<Version> versionOfItsOwn(const BookStore &store,
                                       const std::optional<std::string> &newestBefore,
                                       const Book &before) {
    const std::vector<Version> &versions = store.versions();
    if (versions.size() < 2 || versions.front().id == newestBefore)
        return std::nullopt;
    std::optional<Book> previous = store.session().bookAt(versions[1].id);
    if (!previous || !(*previous == before))
        return std::nullopt;
    return versions.front();
}

// The comparison of the book with the version the drag made finds what the
// tour did since: the text place moved back where it was. An oldest version
// would tell nothing of the tour's own steps: a history may begin with the
// finished book, which the tour leaves as it found it but for a split.
void compareWithTheDraggedVersion(BookStore &store, const std::optional<Version> &dragged,
                                  const std::string &pageID, const std::string &blockID) {
    if (!dragged)
        return;
    std::optional<Book> old = store.session().bookAt(dragged->id);
    if (!old)
        return;
    const Page *oldPage = old->pages.get(pageID);
    const TextBlock *oldBlock = oldPage ? oldPage->block(blockID) : nullptr;
    const TextBlock *block = blockIn(store, pageID, blockID);
    std::vector<Change> changes = BookDiff::changes(*old, store.book());
    bool movedBack =
        oldBlock && block && std::any_of(changes.begin(), changes.end(), [&](const Change &change) {
            return change.page == pageID && change.what.ends_with("text place") &&
                   change.before == BookDiff::zoneText(*oldBlock) &&
                   change.after == BookDiff::zoneText(*block);
        });
    check("compare versions", movedBack,
          std::to_string(changes.size()) + " change(s) since “" + dragged->message + "”");
}

SnapshotTask noteTheAITools() {
    for (AIProvider provider : allAIProviders) {
        InBackground probing(Background::QoS::userInitiated,
                             [provider] { return AITools::status(provider); });
        AIStatus status = co_await probing;
        note("AI " + std::string(title(provider)) + ": " + status.path.value_or("not found") +
             " — " + status.detail);
    }
}

} // namespace

QImage SnapshotMode::makeTestPicture() {
    QImage picture(1200, 1200, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.setColorSpace(QColorSpace::SRgb);
    // Drawn with the origin at the lower left: the upper half is y 600 to
    // 1200 there, and the ellipse's rectangle 420 to 780 from the bottom.
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, 1200, 600), QColor::fromRgbF(0.55f, 0.75f, 0.95f));
    painter.fillRect(QRectF(0, 600, 1200, 600), QColor::fromRgbF(0.45f, 0.7f, 0.4f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.95f, 0.55f, 0.2f));
    painter.drawEllipse(QRectF(450, 1200 - 420 - 360, 300, 360));
    return picture;
}

SnapshotTask SnapshotMode::endToEnd(BookStore &store) {
    // 1. The first text block of the book, and the book and its newest
    // version as the drag finds them.
    const Book before = store.book();
    const std::optional<std::string> newestBefore =
        store.versions().empty() ? std::nullopt : std::optional(store.versions().front().id);
    std::optional<std::pair<std::string, TextBlock>> chosen = firstTextBlock(before);
    if (!chosen) {
        check("has text", false);
        co_return;
    }
    const std::string pageID = chosen->first;
    const std::string blockID = chosen->second.id;
    const NRect zone = chosen->second.zone;
    const std::string text = textIn(&chosen->second, store.lang()).value_or("");

    // 2. A dragged text place.
    store.draftZone(pageID, blockID, NRect{zone.x + 0.02, zone.y - 0.02, zone.w, zone.h});
    store.commitZone(pageID, blockID);
    const TextBlock *block = blockIn(store, pageID, blockID);
    const std::optional<Version> dragged = versionOfItsOwn(store, newestBefore, before);
    check("drag text zone → new version",
          block && std::abs(block->zone.x - (zone.x + 0.02)) <= 0.002 && dragged);

    // 3. Typed text.
    std::string edited = text + " Test.";
    store.draftText(pageID, blockID, edited);
    store.commitText(pageID, blockID);
    check("edit text → new version",
          textIn(blockIn(store, pageID, blockID), store.lang()) == edited);

    // 4, 5. Undo both, redo the drag, undo it again.
    store.undo();
    store.undo();
    block = blockIn(store, pageID, blockID);
    check("undo ×2 restores zone and text",
          block && block->zone == zone && textIn(block, store.lang()) == text);
    store.redo();
    block = blockIn(store, pageID, blockID);
    check("redo brings the zone move back", block && block->zone.x > zone.x + 0.01);
    store.undo();

    // 6 to 9. Pages.
    co_await splitOverflowingPage(store);
    insertMoveAndDeletePage(store);

    // 10. A picture dropped and taken back.
    replacePictureByDrop(store);

    // 11. Every kind of export.
    co_await exportEveryKind(store);

    // 12. The book against the version its drag made.
    compareWithTheDraggedVersion(store, dragged, pageID, blockID);

    // 13. The AI tools, one after the other.
    co_await noteTheAITools();
}

} // namespace plumet
