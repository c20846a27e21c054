// The tour of the snapshot mode: one fixed walk over the application's
// windows, panels and sheets on a working copy of the book, each brought into
// a known state and imaged, with the checks on the way and the end-to-end
// run near its end.
#include "Snapshot/SnapshotMode.hpp"
#include "Snapshot/SnapshotWindows.hpp"

#include "Desktop/QtText.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/Router.hpp"
#include "Shell/SettingsView.hpp"
#include "Shell/Updater.hpp"
#include "Shell/WelcomeView.hpp"
#include "Shell/WelcomeWindow.hpp"
#include "Shell/WhatsNew.hpp"
#include "Store/Background.hpp"
#include "Store/BookStore.hpp"
#include "Window/BookWindow.hpp"

#include "Base/Numbers.hpp"
#include "Storage/BookIO.hpp"

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace plumet {

namespace fs = std::filesystem;
using namespace SnapshotMode;

namespace {

// The value of an environment variable that is set, also when empty.
std::optional<std::string> environment(const char *name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return Desktop::toUTF8(qEnvironmentVariable(name));
}

std::string sizeText(QSize size) {
    return std::to_string(size.width()) + "×" + std::to_string(size.height());
}

std::string joined(const std::vector<std::string> &parts, const std::string &between) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i > 0 ? between : "") + parts[i];
    return text;
}

bool has(const std::vector<std::string> &list, const std::string &value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A folder copied with all it holds; links are copied as links.
std::error_code copyFolder(const fs::path &from, const fs::path &to) {
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return error;
}

// Selects the entry of the page order at `index`, or the first when the
// order is shorter; nothing for an empty book.
void selectEntry(BookStore &store, std::size_t index) {
    const std::vector<std::string> &order = store.book().order;
    if (order.empty()) {
        store.setSelection(std::nullopt);
        return;
    }
    store.setSelection(order[index < order.size() ? index : 0]);
}

// Selects the first page that starts a two-page picture; with none the
// selection stays as it is.
void selectFirstLeftPage(BookStore &store) {
    for (const Page &page : store.book().orderedPages()) {
        if (page.spread == SpreadSide::left) {
            store.setSelection(page.id);
            return;
        }
    }
}

bool hasTextIn(const Page &page, const std::string &lang) {
    return std::any_of(page.blocks.begin(), page.blocks.end(), [&](const TextBlock &block) {
        const std::string *text = block.text.get(lang);
        return text && !text->empty();
    });
}

// The second edition's page: one that has pictures of its own per edition,
// half of a two-page picture and text in that edition; else any page with
// text in it; else none.
std::optional<std::string> secondEditionPage(const Book &book, const std::string &lang) {
    std::vector<Page> pages = book.orderedPages();
    for (const Page &page : pages) {
        if (!page.images.empty() && page.spread && hasTextIn(page, lang))
            return page.id;
    }
    for (const Page &page : pages) {
        if (hasTextIn(page, lang))
            return page.id;
    }
    return std::nullopt;
}

std::optional<std::string> newestVersion(const BookStore &store) {
    if (store.versions().empty())
        return std::nullopt;
    return store.versions().front().id;
}

// What the assistant shows when no real request is made; nothing of it runs.
std::vector<ChatItem> preparedConversation() {
    ChatItem request;
    request.who = ChatItem::Who::author;
    request.text = "Page 4 is too long. Split it nicely.";
    ChatItem answer;
    answer.who = ChatItem::Who::ai;
    answer.text = "I moved the last paragraph to a new text page after page 4.";
    answer.log = {"Split page 4: the rest of the text moved to a new page 5."};
    answer.commands = {"split 4"};
    return {request, answer};
}

// The provider of a real AI request: both variables set and the provider
// named exactly.
std::optional<AIProvider> realRequestProvider() {
    std::optional<std::string> ai = environment("PLUMET_SNAPSHOT_AI");
    if (!ai || !environment("PLUMET_SNAPSHOT_ASK"))
        return std::nullopt;
    return fromString<AIProvider>(*ai);
}

// Sets a window's frame (its decorations included) and redraws it at once.
void setFrame(QWidget *window, const QRect &frame) {
    QRect client = window->geometry();
    QRect outer = window->frameGeometry();
    QMargins decorations(client.left() - outer.left(), client.top() - outer.top(),
                         outer.right() - client.right(), outer.bottom() - client.bottom());
    window->setGeometry(frame.marginsRemoved(decorations));
    window->repaint();
}

// A class name without its namespace: "UpdateWindow".
std::string shortClassName(const QObject *object) {
    std::string name = object->metaObject()->className();
    std::size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Removes the temporary folder once the background work that may still
// read or write the working copy in it (a check, picture analyses filling
// their cache, thumbnails) has ended, waiting at most a minute for it
// without holding up the event loop.
SnapshotTask removeWhenIdle(QTemporaryDir &folder) {
    using namespace std::chrono_literals;
    for (int looks = 0; looks < 600 && !Background::waitForIdle(0ms); ++looks)
        co_await settle(100);
    folder.remove();
}

constexpr std::array<QSize, 3> shrinkTable{QSize(1440, 820), QSize(1280, 700), QSize(960, 560)};

constexpr std::array<std::pair<BookSheet, const char *>, 6> sheetTable{{
    {BookSheet::characters, "07-characters"},
    {BookSheet::picture, "08-picture-prompt"},
    {BookSheet::editions, "09-languages"},
    {BookSheet::exportBook, "10-export"},
    {BookSheet::settings, "11-book-settings"},
    {BookSheet::compare, "12-compare-versions"},
}};

} // namespace

SnapshotTask SnapshotMode::runAll(PlumetApp &app) {
    using Clock = std::chrono::steady_clock;
    Router &router = app.router();

    // 1. The application's own welcome window gives way to the mode's.
    if (WelcomeWindow *welcome = app.welcomeWindow())
        welcome->close();
    co_await settle(600);

    // 2. The working copy, in a fresh owner-only folder.
    std::optional<fs::path> given = bookArgument();
    if (!given) {
        note("no --book given");
        co_return;
    }
    fs::path book = given->lexically_normal();
    if (book.filename().empty())
        book = book.parent_path();
    QTemporaryDir temporary(QDir::tempPath() + "/plumet-snap-XXXXXX");
    if (!temporary.isValid()) {
        note("copy failed: " + Desktop::toUTF8(temporary.errorString()));
        co_return;
    }
    fs::path folder = Desktop::toPath(temporary.path());
    fs::path copy = folder / book.filename();
    if (std::error_code error = copyFolder(book, copy)) {
        // The partial copy goes with its folder.
        note("copy failed: " + error.message());
        co_return;
    }
    router.remember(copy);

    // 3. The welcome window, listing the working copy first.
    {
        std::unique_ptr<QWidget> welcome =
            openModeWindow(new WelcomeView(router), QSize(660, 416), WelcomeWindow::title());
        co_await settle(1200);
        save("01-welcome", welcome.get());
        welcome->close();
    }

    // 4. A book of the first version is renamed when it opens.
    fs::path legacy = folder / "legacy-copy.plumet";
    copyFolder(copy, legacy);
    fs::path migrated = router.migrated(legacy);
    std::error_code ignored;
    bool legacyGone = !fs::exists(fs::symlink_status(legacy, ignored));
    check("a .plumet book from 0.1.0 opens as .twik",
          migrated.extension() == ".twik" && BookIO::isBook(migrated) && legacyGone,
          migrated.filename().string());

    // 5. The book window over the copy.
    std::unique_ptr<BookStore> store;
    try {
        store = std::make_unique<BookStore>(BookSession(copy));
    } catch (...) {
        check("open book", false);
    }
    if (!store) {
        co_await removeWhenIdle(temporary);
        co_return;
    }
    std::optional<std::string> wantedLang = environment("PLUMET_SNAPSHOT_LANG");
    if (wantedLang && has(store->book().languages, *wantedLang))
        store->setLang(*wantedLang);
    check("open book", true,
          std::to_string(store->book().order.size()) + " pages, " +
              joined(store->book().languages, "+") +
              ", history: " + store->session().history().kind());
    selectEntry(*store, 1);
    store->setViewMode(ViewMode::spreads);
    auto *content = new BookWindow(*store, SidePanel::page);
    std::unique_ptr<QWidget> bookWindow = openModeWindow(
        content, QSize(1408, 900), Desktop::toQString(store->book().titleFor(store->lang())));
    Clock::time_point shown = Clock::now();
    co_await settle(1200);

    // 6. The first check, with every picture analysed for the first time.
    for (int waits = 0; store->checking() && waits < 120; ++waits)
        co_await settle(500);
    std::chrono::duration<double> firstCheck = Clock::now() - shown;
    note("first check done in " + Numbers::fixed(firstCheck.count(), 1) +
         " s (pictures analysed on first open)");
    co_await settle(2500);

    // 7. The page inspector, then the window on its screen and shrunk.
    save("02-book-page-inspector", bookWindow.get());
    if (std::optional<ScreenArea> screen = screenOf(bookWindow.get())) {
        note("screen " + sizeText(screen->frame.size()) + ", visible " +
             sizeText(screen->visible.size()));
        QRect frame = bookWindow->frameGeometry();
        check("window opens inside the visible screen",
              frame.height() <= screen->visible.height() + 1 &&
                  frame.width() <= screen->visible.width() + 1,
              sizeText(frame.size()));
        for (QSize row : shrinkTable) {
            bookWindow->resize(row);
            co_await settle(700);
            QSize now = content->size();
            check("window shrinks to " + sizeText(row),
                  std::abs(now.width() - row.width()) < 30 &&
                      std::abs(now.height() - row.height()) < 30,
                  "content " + sizeText(now) + ", min " + sizeText(bookWindow->minimumSize()));
        }
        bookWindow->resize(1440, std::min(screen->visible.height() - 40, 860));
        co_await settle(1200);
    }
    selectFirstLeftPage(*store);
    store->setViewMode(ViewMode::spreads);
    co_await settle(2500);

    // 8. The view modes.
    save("02a-view-spreads", bookWindow.get());
    store->setViewMode(ViewMode::pages);
    co_await settle(2500);
    save("02b-view-pages", bookWindow.get());
    store->setViewMode(ViewMode::spreads);
    selectEntry(*store, 0);
    co_await settle(2000);
    save("02c-view-spreads-page1", bookWindow.get());

    // 9. The assistant: a real request when one is asked for, else a
    // prepared conversation.
    if (std::optional<AIProvider> provider = realRequestProvider()) {
        store->setProvider(*provider);
        if (std::optional<std::string> reference = environment("PLUMET_SNAPSHOT_PAGE")) {
            if (std::optional<std::string> page = store->book().pageID(*reference))
                store->setSelection(*page);
        }
        store->setPanel(SidePanel::assistant);
        co_await settle(1500);
        std::optional<std::string> before = newestVersion(*store);
        store->ask(environment("PLUMET_SNAPSHOT_ASK").value_or(""));
        co_await settle(1500);
        save("03a-assistant-working", bookWindow.get());
        int waits = 0;
        for (; store->busy() && waits < 600; ++waits)
            co_await settle(1000);
        const std::vector<ChatItem> &chat = store->chat();
        bool answered = !chat.empty() && chat.back().who == ChatItem::Who::ai;
        std::string detail = std::to_string(waits) + " s; " +
                             (chat.empty() ? "no reply" : joined(chat.back().log, " · "));
        check("AI request through " + std::string(title(*provider)) + " (subscription)",
              answered && newestVersion(*store) != before, detail);
        co_await settle(2500);
        save("03-book-assistant", bookWindow.get());
    } else {
        store->setChat(preparedConversation());
        store->setPanel(SidePanel::assistant);
        co_await settle(1500);
        save("03-book-assistant", bookWindow.get());
    }

    // 10. The check and history panels.
    store->setPanel(SidePanel::check);
    co_await settle(1500);
    save("04-book-check", bookWindow.get());
    store->setPanel(SidePanel::history);
    co_await settle(1500);
    save("05-book-history", bookWindow.get());
    store->setChat({});

    // 11. The second edition, then back.
    if (store->book().languages.size() >= 2) {
        std::string second = store->book().languages[1];
        store->setLang(second);
        store->setSelection(secondEditionPage(store->book(), second));
        store->setPanel(SidePanel::page);
        co_await settle(1500);
        co_await settle(2500);
        save("05b-book-second-edition", bookWindow.get());
        store->setLang(wantedLang.value_or(store->book().mainLanguage()));
    }
    store->setViewMode(ViewMode::spreads);
    selectFirstLeftPage(*store);

    // 12. A two-page picture on the page panel.
    store->setPanel(SidePanel::page);
    co_await settle(1500);
    co_await settle(1500);
    save("06-book-spread", bookWindow.get());

    // 13. Every sheet in turn.
    for (const auto &[sheet, name] : sheetTable) {
        store->setSheet(sheet);
        co_await settle(1800);
        if (QDialog *open = attachedSheet(bookWindow.get()))
            save(name, open);
        else
            note(std::string(name) + ": no sheet");
        store->setSheet(std::nullopt);
        co_await settle(900);
    }

    // 14. The settings window probes the AI tools itself.
    {
        std::unique_ptr<QWidget> settings =
            openModeWindow(new SettingsView, QSize(560, 456), QString("Settings"));
        co_await settle(4000);
        save("13-settings-ai", settings.get());
        settings->close();
    }

    // 15. The release notes.
    WhatsNew::show();
    co_await settle(1500);
    save("15-whats-new", WhatsNew::window());
    if (QWidget *notes = WhatsNew::window())
        notes->close();

    // 16. The update offer, only with a feed to read.
    if (qEnvironmentVariableIsSet("PLUMET_FEED_OVERRIDE")) {
        Updater &updater = Updater::shared();
        updater.start();
        check("updater runs (feed + EdDSA key in the bundle)", updater.controller() != nullptr);
        NewWindowSearch search;
        if (UpdateController *controller = updater.controller())
            controller->checkForUpdates(UpdateController::Check::asked);
        co_await settle(1000);
        NewWindowSearch::Look look = search.look();
        for (int looks = 1; !look.found && looks < 90; ++looks) {
            co_await settle(1000);
            look = search.look();
        }
        QPointer<QWidget> offer = look.tallest;
        check("Check for Updates… shows the update with its notes", !offer.isNull(),
              offer ? Desktop::toUTF8(offer->windowTitle()) + " (" + shortClassName(offer) + ")"
                    : "no window");
        save("16-update-available", offer);
        if (offer)
            offer->close();
    }

    // 17. The book window as a person opens it: through the router.
    fs::path windowTest = folder / "window-test.twik";
    copyFolder(store->session().root(), windowTest);
    std::string expected;
    try {
        Book loaded = BookIO::load(windowTest);
        expected = loaded.titleFor(loaded.mainLanguage());
    } catch (...) {
    }
    router.open(windowTest);
    QPointer<QWidget> opened;
    for (int looks = 0; !opened && looks < 30; ++looks) {
        co_await settle(500);
        opened = windowTitled(Desktop::toQString(expected), bookWindow.get());
    }
    std::optional<ScreenArea> screen = opened ? screenOf(opened) : std::nullopt;
    if (opened && screen) {
        co_await settle(1500);
    }
    if (opened && screen) {
        QRect frame = opened->frameGeometry();
        check("book window (as opened by a person) fits the screen",
              frame.height() <= screen->visible.height() + 1,
              sizeText(frame.size()) + " in " + sizeText(screen->visible.size()));
        setFrame(opened, QRect(frame.x(), screen->visible.top(), frame.width(), 600));
        co_await settle(900);
    }
    if (opened && screen) {
        QRect frame = opened->frameGeometry();
        check("book window shrinks to 600 points tall", frame.height() < 640,
              "now " + sizeText(frame.size()) + ", min content " + sizeText(opened->minimumSize()));
        save("02d-small-window", opened);
        opened->close();
    } else {
        check("book window opened through the app", false, "no window");
    }

    // 18. The scripted edits on the tour's store.
    co_await endToEnd(*store);

    // 19. The history after the edits; then everything goes.
    co_await settle(800);
    selectEntry(*store, 3);
    store->setPanel(SidePanel::history);
    co_await settle(1500);
    co_await settle(1500);
    save("14-after-edits-history", bookWindow.get());
    bookWindow->close();
    bookWindow.reset();
    store.reset();
    co_await removeWhenIdle(temporary);
}

} // namespace plumet
