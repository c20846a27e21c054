#include "Shell/PlumetApp.hpp"

#include "Desktop/Alert.hpp"
#include "Desktop/Dialogs.hpp"
#include "Desktop/Icons.hpp"
#include "Desktop/MessageText.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/QuestionsUp.hpp"
#include "Desktop/QuitSignals.hpp"
#include "Desktop/TypedWords.hpp"
#include "Desktop/WindowFront.hpp"
#include "Shell/AppMenus.hpp"
#include "Shell/BookWindowLoader.hpp"
#include "Shell/QuitQuestion.hpp"
#include "Shell/SettingsView.hpp"
#include "Shell/TextFieldUndo.hpp"
#include "Shell/WelcomeWindow.hpp"
#include "Store/BookStore.hpp"

#include <QApplication>
#include <QMainWindow>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

namespace plumet {

namespace fs = std::filesystem;

// Whether the author still sees a window of the application (menus and
// tool tips aside).
static bool anyWindowShown() {
    for (QWidget *window : QApplication::topLevelWidgets()) {
        Qt::WindowType type = window->windowType();
        if (window->isVisible() && type != Qt::Popup && type != Qt::ToolTip)
            return true;
    }
    return false;
}

PlumetApp::PlumetApp(QObject *parent)
    : QObject(parent),
      router_(std::make_unique<Router>([this](const fs::path &folder) { openFromRouter(folder); })),
      keeper_(std::make_unique<StoreKeeper>()) {
    // The menus read the application's state: made once all of it exists.
    menus_ = std::make_unique<AppMenus>(*this);
    // Which windows stay and when the application ends is decided here.
    QApplication::setQuitOnLastWindowClosed(false);
    Icons::useBreeze(); // the menus draw the same symbols as the windows
    qApp->installEventFilter(new TextFieldUndo(this));
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &PlumetApp::followFocus);
    connect(keeper_.get(), &StoreKeeper::emptied, this, &PlumetApp::quitWhenNothingIsLeft);
    connect(keeper_.get(), &StoreKeeper::failureCame, this, &PlumetApp::tellLateFailures);
    // The session ending, Ctrl+C or a closed terminal quit as Quit does:
    // the author is asked about running jobs and typed words first.
    Desktop::sendQuitSignalsTo(this, [this] { quit(); });
}

PlumetApp::~PlumetApp() {
    quitting_ = true;
    for (auto &[folder, window] : books_)
        delete window.data();
    delete welcome_.data();
    delete settings_.data();
}

fs::path PlumetApp::identity(const fs::path &folder) {
    std::error_code error;
    fs::path canonical = fs::canonical(folder, error);
    return error ? fs::absolute(folder).lexically_normal() : canonical;
}

void PlumetApp::openFromRouter(const fs::path &folder) {
    openBookWindow(folder);
    if (welcomeStays_ || !welcome_)
        return;
    QTimer::singleShot(300, this, [welcome = welcome_] {
        if (welcome)
            welcome->close();
    });
}

void PlumetApp::openBookWindow(const fs::path &folder) {
    // A window the author opens again is work going on: no quit waits.
    quitWhenDone_ = false;
    if (BookWindowLoader *open = bookWindow(folder)) {
        Desktop::bringToFront(open);
        return;
    }
    auto *window = new BookWindowLoader(folder, *this);
    fs::path key = identity(folder);
    books_[key] = window;
    // The window may have followed its book to another folder meanwhile.
    connect(window, &BookWindowLoader::closed, this, [this, window] {
        std::erase_if(books_, [window](const auto &entry) { return entry.second == window; });
        closing_.push_back(window);
        windowClosed(true);
    });
    // A closed window hands its store over to the keeper as it goes: only
    // then is it known whether work is left to wait for.
    connect(
        window, &QObject::destroyed, this,
        [this] {
            if (quitWhenDone_)
                quitWhenNothingIsLeft();
        },
        Qt::QueuedConnection);
    connect(window, &BookWindowLoader::loaded, this, &PlumetApp::followFocus);
    connect(window, &BookWindowLoader::loaded, this, [this, window] {
        if (window->store())
            emit storesChanged();
    });
    window->show();
    Desktop::bringToFront(window);
}

BookWindowLoader *PlumetApp::bookWindow(const fs::path &folder) const {
    auto found = books_.find(identity(folder));
    return found == books_.end() ? nullptr : found->second.data();
}

std::vector<BookWindowLoader *> PlumetApp::bookWindows() const {
    std::vector<BookWindowLoader *> windows;
    for (const auto &[folder, window] : books_) {
        if (window)
            windows.push_back(window);
    }
    return windows;
}

void PlumetApp::bookMoved(BookWindowLoader &window, const fs::path &to) {
    std::erase_if(books_, [&window](const auto &entry) { return entry.second == &window; });
    // A window the author opened on the new folder meanwhile keeps it.
    QPointer<BookWindowLoader> &there = books_[identity(to)];
    if (!there)
        there = &window;
    router_->remember(to);
}

void PlumetApp::keepStore(const fs::path &folder, std::unique_ptr<BookStore> store) {
    keeper_->keep(identity(folder), std::move(store));
}

std::unique_ptr<BookStore> PlumetApp::takeKeptStore(const fs::path &folder) {
    return keeper_->take(identity(folder));
}

void PlumetApp::handOverLateNews(const fs::path &folder, BookStore &store) {
    keeper_->handOver(identity(folder), store);
}

void PlumetApp::tellLateFailures() {
    std::vector<std::string> untold = keeper_->untold();
    if (untold.empty() || quitting_ || windowRulesHeld_)
        return;
    QWidget *over = welcome_ && welcome_->isVisible() ? welcome_.data() : nullptr;
    if (!over && !lateAlert_ && anyWindowShown())
        return;
    // The author answers a question (Quit's above all): the news waits for
    // it rather than come in front of its buttons.
    if (QWidget *question = Desktop::questionHolding(over)) {
        Desktop::afterQuestion(question, this, [this] { tellLateFailures(); });
        return;
    }
    keeper_->markTold();
    std::string told;
    for (const std::string &failure : untold)
        told += (told.empty() ? "" : "\n\n") + failure;
    if (lateAlert_) {
        lateAlert_->setMessage(
            Desktop::boundedMessage(lateAlert_->message() + "\n\n" + Desktop::toQString(told)));
        return;
    }
    auto *alert = new Alert("Something went wrong", "Something went wrong",
                            Desktop::boundedMessage(told), over);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Shown alone, the alert kept the application from ending: it may end
    // once the author has read it.
    connect(alert, &QDialog::finished, this,
            [this] { QTimer::singleShot(0, this, &PlumetApp::quitWhenNothingIsLeft); });
    lateAlert_ = alert;
    // News of a closed window comes while the author may be busy in the
    // welcome window: it takes none of their keys.
    if (over)
        alert->openBeside();
    else
        alert->open();
}

void PlumetApp::showWelcome() {
    quitWhenDone_ = false;
    if (!welcome_) {
        welcome_ = new WelcomeWindow(*this);
        connect(welcome_, &WelcomeWindow::closed, this, [this] { windowClosed(false); });
    }
    welcome_->showCentred();
    Desktop::bringToFront(welcome_);
    tellLateFailures();
}

void PlumetApp::openAtLaunch(const std::vector<fs::path> &paths) {
    showWelcome();
    if (paths.empty())
        return;
    // The welcome window goes on screen once the event loop runs: the books
    // open after it, so that theirs are the newest windows.
    QTimer::singleShot(0, this, [this, paths] {
        QScopedValueRollback<bool> staying(welcomeStays_, true);
        for (const fs::path &path : paths)
            router_->open(path);
    });
}

WelcomeWindow *PlumetApp::welcomeWindow() const { return welcome_; }

QMainWindow *PlumetApp::settingsWindow() const { return settings_; }

void PlumetApp::showSettings() {
    if (!settings_) {
        settings_ = new QMainWindow;
        settings_->setAttribute(Qt::WA_DeleteOnClose);
        settings_->setWindowTitle(QString("Settings"));
        settings_->setCentralWidget(new SettingsView);
        menus_->addAppMenus(*settings_);
        connect(settings_, &QObject::destroyed, this, [this] { windowClosed(false); });
    }
    settings_->show();
    Desktop::bringToFront(settings_);
}

BookStore *PlumetApp::focusedStore() const { return focusedStore_; }

void PlumetApp::followFocus() {
    QWidget *focused = nullptr;
    if (QWindow *focus = QGuiApplication::focusWindow()) {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->windowHandle() == focus)
                focused = window;
        }
    }
    // The book window itself, or a sheet or alert that belongs to it.
    BookStore *store = nullptr;
    for (QWidget *widget = focused; widget && !store; widget = widget->parentWidget()) {
        if (auto *loader = qobject_cast<BookWindowLoader *>(widget->window()))
            store = loader->store();
    }
    if (store == focusedStore_)
        return;
    focusedStore_ = store;
    emit focusedStoreChanged();
}

void PlumetApp::windowClosed(bool bookWindow) {
    // Once the closing is over, when the window is hidden or gone.
    QTimer::singleShot(0, this, [this, bookWindow] {
        if (quitting_ || windowRulesHeld_)
            return;
        if (bookWindow && bookWindows().empty() && !quitWhenDone_) {
            showWelcome();
            return;
        }
        quitWhenNothingIsLeft();
    });
}

void PlumetApp::quitWhenNothingIsLeft() {
    std::erase_if(closing_, [](const QPointer<BookWindowLoader> &window) { return !window; });
    if (quitting_ || windowRulesHeld_ || anyWindowShown() || !closing_.empty() || !keeper_->empty())
        return;
    emit quitRequested();
}

void PlumetApp::bringForward() {
    if (welcome_ && welcome_->isVisible()) {
        Desktop::bringToFront(welcome_);
        return;
    }
    std::vector<BookWindowLoader *> books = bookWindows();
    if (books.empty()) {
        showWelcome();
        return;
    }
    Desktop::bringToFront(books.front());
}

namespace {

// Ends the event loop after the first paint of the window it watches.
class FirstPaint final : public QObject {
  public:
    FirstPaint(PlumetApp &app, QObject *parent) : QObject(parent), app_(app) {}

    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, &app_, [app = &app_] { emit app->quitRequested(); });
        }
        return false;
    }

  private:
    PlumetApp &app_;
    bool painted_ = false;
};

} // namespace

void PlumetApp::quitAfterFirstPaint() {
    if (welcome_)
        welcome_->installEventFilter(new FirstPaint(*this, welcome_));
}

std::vector<const BookStore *> PlumetApp::stores() const {
    std::vector<const BookStore *> stores = keeper_->stores();
    for (BookWindowLoader *window : bookWindows()) {
        if (window->store())
            stores.push_back(window->store());
    }
    return stores;
}

std::vector<std::string> PlumetApp::workUnderWay() const {
    std::vector<std::string> jobs;
    for (const BookStore *store : stores()) {
        std::string where = " in \u201c" + store->book().titleFor(store->lang()) + "\u201d";
        for (const std::string &job : store->workUnderWay(where))
            jobs.push_back(job + ".");
    }
    return jobs;
}

std::size_t PlumetApp::resultsUnderWay() const {
    std::size_t results = 0;
    for (const BookStore *store : stores())
        results += store->resultsUnderWay();
    return results;
}

void PlumetApp::quit() {
    // A quit under way goes on once its question is answered: a second
    // request to quit (a second signal of an ending session) is no answer
    // to it.
    if (quitUnderWay_)
        return;
    // The author is answering a question about typed words: the quit waits
    // for the answer, as the words do.
    if (TypedWords::beingAsked()) {
        TypedWords::quitAfterAnswer(this, [this] { quit(); });
        return;
    }
    QScopedValueRollback<bool> underWay(quitUnderWay_, true);
    QuitQuestion question(*this);
    Dialogs::Confirmation answer =
        Desktop::service<Dialogs>().confirm(question, QString("Wait"), QString("Quit Anyway"));
    // Quit Anyway, or nothing left to lose: the jobs ended while the author
    // read the question (or there were none).
    if (answer == Dialogs::Confirmation::keep) {
        quitWhenJobsAreDone();
        return;
    }
    quitting_ = true;
    QApplication::closeAllWindows();
    if (anyWindowShown()) {
        quitting_ = false; // a window refused to close
        return;
    }
    emit quitRequested();
}

// The windows close as the author closes them one by one: each book's store
// is kept until its results are committed, and the application ends once
// nothing is left (`quitWhenNothingIsLeft`), unless a window comes back.
void PlumetApp::quitWhenJobsAreDone() {
    quitWhenDone_ = true;
    QApplication::closeAllWindows();
    if (anyWindowShown()) {
        quitWhenDone_ = false; // a window refused to close
        return;
    }
    // After the closed windows have handed their stores over.
    QTimer::singleShot(0, this, &PlumetApp::quitWhenNothingIsLeft);
}

} // namespace plumet
