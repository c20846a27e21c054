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
#include <memory>
#include <optional>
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

// The walk itself, one named step after another, over one working copy of
// the book; what a step leaves (the copy, its store, the book window) the
// steps after it use.
class Tour {
  public:
    explicit Tour(PlumetApp &app) : app_(app), router_(app.router()) {}

    SnapshotTask run() {
        co_await welcomeGivesWay();
        if (!makeWorkingCopy())
            co_return;
        co_await imageWelcome();
        checkMigration();
        if (!openBook()) {
            co_await removeWhenIdle(*temporary_);
            co_return;
        }
        co_await showBookWindow();
        co_await waitForFirstCheck();
        co_await imageInspectorAndSizes();
        co_await imageViewModes();
        co_await imageAssistant();
        co_await imageCheckAndHistory();
        co_await imageSecondEdition();
        co_await imageSpread();
        co_await imageSheets();
        co_await imageSettings();
        co_await imageReleaseNotes();
        co_await imageUpdateOffer();
        co_await openThroughTheRouter();
        co_await endToEnd(*store_);
        co_await imageHistoryAfterEdits();
        co_await closeEverything();
    }

  private:
    using Clock = std::chrono::steady_clock;

    // The application's own welcome window gives way to the mode's.
    SnapshotTask welcomeGivesWay() {
        if (WelcomeWindow *welcome = app_.welcomeWindow())
            welcome->close();
        co_await settle(600);
    }

    // The working copy of the book, in a fresh owner-only folder; false
    // (noted) when there is none.
    bool makeWorkingCopy() {
        std::optional<fs::path> given = bookArgument();
        if (!given) {
            note("no --book given");
            return false;
        }
        fs::path book = given->lexically_normal();
        if (book.filename().empty())
            book = book.parent_path();
        temporary_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/plumet-snap-XXXXXX");
        if (!temporary_->isValid()) {
            note("copy failed: " + Desktop::toUTF8(temporary_->errorString()));
            return false;
        }
        folder_ = Desktop::toPath(temporary_->path());
        copy_ = folder_ / book.filename();
        if (std::error_code error = copyFolder(book, copy_)) {
            // The partial copy goes with its folder.
            note("copy failed: " + error.message());
            return false;
        }
        router_.remember(copy_);
        return true;
    }

    // The welcome window, listing the working copy first.
    SnapshotTask imageWelcome() {
        std::unique_ptr<QWidget> welcome =
            openModeWindow(new WelcomeView(router_), QSize(660, 416), WelcomeWindow::title());
        co_await settle(1200);
        save("01-welcome", welcome.get());
        welcome->close();
    }

    // A book of the first version is renamed when it opens.
    void checkMigration() {
        fs::path legacy = folder_ / "legacy-copy.plumet";
        copyFolder(copy_, legacy);
        fs::path migrated = router_.migrated(legacy);
        std::error_code ignored;
        bool legacyGone = !fs::exists(fs::symlink_status(legacy, ignored));
        check("a .plumet book from 0.1.0 opens as .twik",
              migrated.extension() == ".twik" && BookIO::isBook(migrated) && legacyGone,
              migrated.filename().string());
    }

    // The store over the copy, in the edition asked for; false (a failed
    // check) when the copy does not open.
    bool openBook() {
        try {
            store_ = std::make_unique<BookStore>(BookSession(copy_));
        } catch (...) {
            check("open book", false);
        }
        if (!store_)
            return false;
        wantedLang_ = environment("PLUMET_SNAPSHOT_LANG");
        if (wantedLang_ && has(store_->book().languages, *wantedLang_))
            store_->setLang(*wantedLang_);
        check("open book", true,
              std::to_string(store_->book().order.size()) + " pages, " +
                  joined(store_->book().languages, "+") +
                  ", history: " + store_->session().history().kind());
        return true;
    }

    // The book window over the store, on the second entry in spreads.
    SnapshotTask showBookWindow() {
        selectEntry(*store_, 1);
        store_->setViewMode(ViewMode::spreads);
        content_ = new BookWindow(*store_, SidePanel::page);
        bookWindow_ = openModeWindow(content_, QSize(1408, 900),
                                     Desktop::toQString(store_->book().titleFor(store_->lang())));
        shown_ = Clock::now();
        co_await settle(1200);
    }

    // The first check, with every picture analysed for the first time.
    SnapshotTask waitForFirstCheck() {
        for (int waits = 0; store_->checking() && waits < 120; ++waits)
            co_await settle(500);
        std::chrono::duration<double> firstCheck = Clock::now() - shown_;
        note("first check done in " + Numbers::fixed(firstCheck.count(), 1) +
             " s (pictures analysed on first open)");
        co_await settle(2500);
    }

    // The page inspector, then the window on its screen and shrunk.
    SnapshotTask imageInspectorAndSizes() {
        save("02-book-page-inspector", bookWindow_.get());
        if (std::optional<ScreenArea> screen = screenOf(bookWindow_.get())) {
            note("screen " + sizeText(screen->frame.size()) + ", visible " +
                 sizeText(screen->visible.size()));
            QRect frame = bookWindow_->frameGeometry();
            check("window opens inside the visible screen",
                  frame.height() <= screen->visible.height() + 1 &&
                      frame.width() <= screen->visible.width() + 1,
                  sizeText(frame.size()));
            for (QSize row : shrinkTable) {
                bookWindow_->resize(row);
                co_await settle(700);
                QSize now = content_->size();
                check("window shrinks to " + sizeText(row),
                      std::abs(now.width() - row.width()) < 30 &&
                          std::abs(now.height() - row.height()) < 30,
                      "content " + sizeText(now) + ", min " + sizeText(bookWindow_->minimumSize()));
            }
            bookWindow_->resize(1440, std::min(screen->visible.height() - 40, 860));
            co_await settle(1200);
        }
        selectFirstLeftPage(*store_);
        store_->setViewMode(ViewMode::spreads);
        co_await settle(2500);
    }

    // The view modes.
    SnapshotTask imageViewModes() {
        save("02a-view-spreads", bookWindow_.get());
        store_->setViewMode(ViewMode::pages);
        co_await settle(2500);
        save("02b-view-pages", bookWindow_.get());
        store_->setViewMode(ViewMode::spreads);
        selectEntry(*store_, 0);
        co_await settle(2000);
        save("02c-view-spreads-page1", bookWindow_.get());
    }

    // The assistant: a real request when one is asked for, else a prepared
    // conversation.
    SnapshotTask imageAssistant() {
        std::optional<AIProvider> provider = realRequestProvider();
        if (!provider) {
            store_->setChat(preparedConversation());
            store_->setPanel(SidePanel::assistant);
            co_await settle(1500);
            save("03-book-assistant", bookWindow_.get());
            co_return;
        }
        store_->setProvider(*provider);
        if (std::optional<std::string> reference = environment("PLUMET_SNAPSHOT_PAGE")) {
            if (std::optional<std::string> page = store_->book().pageID(*reference))
                store_->setSelection(*page);
        }
        store_->setPanel(SidePanel::assistant);
        co_await settle(1500);
        std::optional<std::string> before = newestVersion(*store_);
        store_->ask(environment("PLUMET_SNAPSHOT_ASK").value_or(""));
        co_await settle(1500);
        save("03a-assistant-working", bookWindow_.get());
        int waits = 0;
        for (; store_->busy() && waits < 600; ++waits)
            co_await settle(1000);
        const std::vector<ChatItem> &chat = store_->chat();
        bool answered = !chat.empty() && chat.back().who == ChatItem::Who::ai;
        std::string detail = std::to_string(waits) + " s; " +
                             (chat.empty() ? "no reply" : joined(chat.back().log, " · "));
        check("AI request through " + std::string(title(*provider)) + " (subscription)",
              answered && newestVersion(*store_) != before, detail);
        co_await settle(2500);
        save("03-book-assistant", bookWindow_.get());
    }

    // The check and history panels.
    SnapshotTask imageCheckAndHistory() {
        store_->setPanel(SidePanel::check);
        co_await settle(1500);
        save("04-book-check", bookWindow_.get());
        store_->setPanel(SidePanel::history);
        co_await settle(1500);
        save("05-book-history", bookWindow_.get());
        store_->setChat({});
    }

    // The second edition, then back.
    SnapshotTask imageSecondEdition() {
        if (store_->book().languages.size() >= 2) {
            std::string second = store_->book().languages[1];
            store_->setLang(second);
            store_->setSelection(secondEditionPage(store_->book(), second));
            store_->setPanel(SidePanel::page);
            co_await settle(1500);
            co_await settle(2500);
            save("05b-book-second-edition", bookWindow_.get());
            store_->setLang(wantedLang_.value_or(store_->book().mainLanguage()));
        }
        store_->setViewMode(ViewMode::spreads);
        selectFirstLeftPage(*store_);
    }

    // A two-page picture on the page panel.
    SnapshotTask imageSpread() {
        store_->setPanel(SidePanel::page);
        co_await settle(1500);
        co_await settle(1500);
        save("06-book-spread", bookWindow_.get());
    }

    // Every sheet in turn.
    SnapshotTask imageSheets() {
        for (const auto &[sheet, name] : sheetTable) {
            store_->setSheet(sheet);
            co_await settle(1800);
            if (QDialog *open = attachedSheet(bookWindow_.get()))
                save(name, open);
            else
                note(std::string(name) + ": no sheet");
            store_->setSheet(std::nullopt);
            co_await settle(900);
        }
    }

    // The settings window probes the AI tools itself.
    SnapshotTask imageSettings() {
        std::unique_ptr<QWidget> settings =
            openModeWindow(new SettingsView, QSize(560, 456), QString("Settings"));
        co_await settle(4000);
        save("13-settings-ai", settings.get());
        settings->close();
    }

    // The release notes.
    SnapshotTask imageReleaseNotes() {
        WhatsNew::show();
        co_await settle(1500);
        save("15-whats-new", WhatsNew::window());
        if (QWidget *notes = WhatsNew::window())
            notes->close();
    }

    // The update offer, only with a feed to read.
    SnapshotTask imageUpdateOffer() {
        if (!qEnvironmentVariableIsSet("PLUMET_FEED_OVERRIDE"))
            co_return;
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

    // The book window as a person opens it: through the router.
    SnapshotTask openThroughTheRouter() {
        fs::path windowTest = folder_ / "window-test.twik";
        copyFolder(store_->session().root(), windowTest);
        std::string expected;
        try {
            Book loaded = BookIO::load(windowTest);
            expected = loaded.titleFor(loaded.mainLanguage());
        } catch (...) {
        }
        router_.open(windowTest);
        QPointer<QWidget> opened;
        for (int looks = 0; !opened && looks < 30; ++looks) {
            co_await settle(500);
            opened = windowTitled(Desktop::toQString(expected), bookWindow_.get());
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
                  "now " + sizeText(frame.size()) + ", min content " +
                      sizeText(opened->minimumSize()));
            save("02d-small-window", opened);
            opened->close();
        } else {
            check("book window opened through the app", false, "no window");
        }
    }

    // The history after the scripted edits.
    SnapshotTask imageHistoryAfterEdits() {
        co_await settle(800);
        selectEntry(*store_, 3);
        store_->setPanel(SidePanel::history);
        co_await settle(1500);
        co_await settle(1500);
        save("14-after-edits-history", bookWindow_.get());
    }

    // The book window, the store and the working copy go.
    SnapshotTask closeEverything() {
        bookWindow_->close();
        bookWindow_.reset();
        store_.reset();
        co_await removeWhenIdle(*temporary_);
    }

    PlumetApp &app_;
    Router &router_;
    std::unique_ptr<QTemporaryDir> temporary_;
    fs::path folder_; // the temporary folder
    fs::path copy_;   // the working copy in it
    std::unique_ptr<BookStore> store_;
    std::optional<std::string> wantedLang_;
    BookWindow *content_ = nullptr; // inside bookWindow_
    std::unique_ptr<QWidget> bookWindow_;
    Clock::time_point shown_; // when the book window came on screen
};

} // namespace

SnapshotTask SnapshotMode::runAll(PlumetApp &app) {
    Tour tour(app);
    co_await tour.run();
}

} // namespace plumet
