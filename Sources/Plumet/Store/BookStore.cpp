#include "Store/BookStore.hpp"

#include "Desktop/UserSettings.hpp"
#include "Store/Background.hpp"

#include "Analysis/BookAnalyzer.hpp"
#include "Check/Checker.hpp"
#include "Layout/LayoutEngine.hpp"

#include <algorithm>
#include <mutex>
#include <set>

namespace plumet {

namespace fs = std::filesystem;

static constexpr std::string_view providerKey = "plumet.provider";
static constexpr std::string_view viewModePrefix = "twik.viewMode.";
static constexpr std::string_view openPanelPrefix = "twik.openPanel.";

static std::optional<std::string> firstPage(const Book &book) {
    if (book.order.empty())
        return std::nullopt;
    return book.order.front();
}

bool BookStore::isEdition(const Book &book, const std::string &lang) {
    return std::any_of(book.languages.begin(), book.languages.end(),
                       [&](const std::string &code) { return sameText(code, lang); });
}

BookStore::BookStore(BookSession session, QObject *parent)
    : QObject(parent), session_(std::move(session)),
      pictureClaims_(std::make_shared<PictureClaims>()) {
    textTimer_.setSingleShot(true);
    textTimer_.setInterval(textPause);
    connect(&textTimer_, &QTimer::timeout, this, &BookStore::commitPendingText);
    provider_ =
        UserSettings::string(providerKey) == "chatgpt" ? AIProvider::chatgpt : AIProvider::claude;
    book_ = session_.book();
    lang_ = book_.mainLanguage();
    selection_ = firstPage(book_);
    if (auto saved = UserSettings::string(bookKey(viewModePrefix))) {
        if (auto mode = fromString<ViewMode>(*saved))
            setViewMode(*mode);
    }
    std::string panelKey = bookKey(openPanelPrefix);
    if (auto saved = UserSettings::string(panelKey)) {
        if (auto panel = fromString<SidePanel>(*saved)) {
            panel_ = *panel;
            UserSettings::remove(panelKey);
        }
    }
    mark_ = BookMark::of(session_.history());
    chatOwner_ = ChatFile::owner(session_.root(), mark_);
    takeKeptChat();
    refresh();
}

BookStore::~BookStore() {
    *closed_ = true;
    commitPendingText();
}

// ---- Announcing changes ----

void BookStore::announce(Change what) {
    switch (what) {
    case Change::book:
        emit bookChanged();
        break;
    case Change::draft:
        emit draftChanged();
        break;
    case Change::selection:
        emit selectionChanged();
        break;
    case Change::selectedBlock:
        emit selectedBlockChanged();
        break;
    case Change::lang:
        emit langChanged();
        break;
    case Change::report:
        emit reportChanged();
        break;
    case Change::versions:
        emit versionsChanged();
        break;
    case Change::chat:
        emit chatChanged();
        break;
    case Change::busy:
        emit busyChanged();
        break;
    case Change::lastError:
        emit lastErrorChanged();
        break;
    case Change::provider:
        emit providerChanged();
        break;
    case Change::viewMode:
        emit viewModeChanged();
        break;
    case Change::revision:
        emit revisionChanged();
        break;
    case Change::panel:
        emit panelChanged();
        break;
    case Change::sheet:
        emit sheetChanged();
        break;
    case Change::picturesReady:
        emit picturesReadyChanged();
        break;
    case Change::checking:
        emit checkingChanged();
        break;
    case Change::checkError:
        emit checkErrorChanged();
        break;
    case Change::away:
        emit awayChanged();
        break;
    case Change::notice:
        emit noticeChanged();
        break;
    case Change::historyError:
        emit historyErrorChanged();
        break;
    }
    if (batchDepth_ > 0)
        batched_ |= what;
    else
        emit changed(what);
}

BookStore::ChangeBatch::~ChangeBatch() {
    if (--store_.batchDepth_ > 0 || !store_.batched_)
        return;
    emit store_.changed(std::exchange(store_.batched_, Changes()));
}

// ---- Work under way ----

// The job is in the conversation kept from the moment it starts: should the
// application end before its result is taken in, whatever ended it (Quit
// Anyway, a signal, a crash), the book's conversation read again says so.
BookStore::Work::Work(BookStore &store, Told job, std::function<std::string()> unfinished)
    : store_(&store), id_(++store.lastWork_) {
    store.work_.emplace(id_, Job{std::move(job), std::move(unfinished)});
    store.keepChat();
    emit store.workChanged();
}

BookStore::Work::Work(BookStore &store, std::string job, std::function<std::string()> unfinished)
    : Work(
          store, [job = std::move(job)](const std::string &where) { return job + where; },
          std::move(unfinished)) {}

BookStore::Work::Work(BookStore &store, std::string job, std::string unfinished)
    : Work(store, std::move(job), [unfinished = std::move(unfinished)] { return unfinished; }) {}

BookStore::Work::~Work() {
    if (!store_)
        return;
    BookStore &store = *store_;
    store.work_.erase(id_);
    store.keepChat();
    emit store.workChanged();
    if (store.work_.empty())
        emit store.workEnded();
}

BookStore::Work::TakingResult::TakingResult(BookStore *store) : store_(store) {
    if (store_)
        ++store_->takingResults_;
}

BookStore::Work::TakingResult::~TakingResult() {
    if (store_)
        --store_->takingResults_;
}

std::vector<std::string> BookStore::workUnderWay(const std::string &where) const {
    std::vector<std::string> jobs;
    for (const auto &[id, job] : work_)
        jobs.push_back(job.underWay(where));
    return jobs;
}

std::size_t BookStore::resultsUnderWay() const {
    std::size_t waiting = editions_.making() ? editions_.underWay().size() - 1 : 0;
    return work_.size() + waiting;
}

std::string BookStore::bookKey(std::string_view prefix) const {
    return std::string(prefix) + session_.root().string();
}

// ---- Fields the views set ----

// The edition, the page, the panel and the sheet change what the author
// looks at: text typed before goes into the book first.
void BookStore::setSelection(std::optional<std::string> pageID) {
    ChangeBatch batch(*this);
    commitPendingText();
    if (pageID != selection_ && !mayLeave()) {
        announce(Change::selection);
        return;
    }
    publish(selection_, std::move(pageID), Change::selection);
}

void BookStore::setSelectedBlock(std::optional<std::string> blockID) {
    publish(selectedBlock_, std::move(blockID), Change::selectedBlock);
}

void BookStore::setLang(std::string lang) {
    ChangeBatch batch(*this);
    commitPendingText();
    publish(lang_, std::move(lang), Change::lang);
}

void BookStore::setChat(std::vector<ChatItem> chat) {
    publish(chat_, std::move(chat), Change::chat);
    keepChat();
}

void BookStore::setLastError(std::optional<std::string> message) {
    if (message) {
        tell(std::move(*message));
        return;
    }
    lastErrorInChat_ = false;
    publish(lastError_, std::nullopt, Change::lastError);
}

void BookStore::setNotice(std::optional<std::string> notice) {
    publish(notice_, std::move(notice), Change::notice);
}

void BookStore::tell(std::string message) {
    ChangeBatch batch(*this);
    // A job's failure stays where the author finds what the jobs came to,
    // as the failures told only there do: the alert goes once read.
    lastErrorInChat_ = takingResults_ > 0;
    if (lastErrorInChat_)
        appendChat(ChatItem{.who = ChatItem::Who::app, .text = message});
    publish(lastError_, message, Change::lastError);
    if (lastErrorInChat_)
        emit failureNoted(message);
}

void BookStore::setProvider(AIProvider provider) {
    UserSettings::setString(providerKey, toString(provider));
    publish(provider_, provider, Change::provider);
}

void BookStore::setViewMode(ViewMode mode) {
    UserSettings::setString(bookKey(viewModePrefix), toString(mode));
    publish(viewMode_, mode, Change::viewMode);
}

void BookStore::setPanel(SidePanel panel) {
    ChangeBatch batch(*this);
    commitPendingText();
    if (panel != panel_ && !mayLeave()) {
        announce(Change::panel);
        return;
    }
    publish(panel_, panel, Change::panel);
}

void BookStore::setLeaveCheck(QObject *owner, std::function<bool()> check) {
    leaveOwner_ = owner;
    leaveCheck_ = std::move(check);
}

bool BookStore::mayLeave() {
    if (!leaveOwner_ || !leaveCheck_)
        return true;
    // The check may set another while it runs.
    std::function<bool()> check = leaveCheck_;
    return check();
}

void BookStore::setSheet(std::optional<BookSheet> sheet) {
    ChangeBatch batch(*this);
    commitPendingText();
    publish(sheet_, sheet, Change::sheet);
}

// ---- Derived values ----

std::optional<Page> BookStore::page() const {
    if (!selection_)
        return std::nullopt;
    if (const Page *found = shown().pages.get(*selection_))
        return *found;
    return std::nullopt;
}

BookStore::Opening BookStore::opening(const std::optional<std::string> &pageID) const {
    const Book &book = shown();
    if (!pageID)
        return {};
    std::optional<std::size_t> number = book.number(*pageID);
    // The canvas asks at every paint and drag step: only the two pages of
    // the opening are copied, never the whole book.
    std::vector<const Page *> pages;
    pages.reserve(book.order.size());
    for (const std::string &id : book.order) {
        if (const Page *page = book.pages.get(id))
            pages.push_back(page);
    }
    // An id of the order without a page shifts the positions against the
    // pages: a number past the pages there are opens nothing.
    if (!number || *number > pages.size())
        return {};
    auto at = [&](std::size_t n) -> std::optional<Page> {
        if (n < 1 || n > pages.size())
            return std::nullopt;
        return *pages[n - 1];
    };
    std::size_t n = *number;
    if (n == 1)
        return {std::nullopt, at(1)};
    if (n % 2 == 0)
        return {at(n), at(n + 1)};
    return {at(n - 1), at(n)};
}

// ---- State and refresh ----

// The versions are read anew after every step of the store, so that the
// list is the branch's whole history also when another program (twik in a
// terminal, the author's git) added versions under the store's own: the
// history keeps what it listed and made, so that only a history that
// another program changed is asked again. A history that cannot be read
// lists nothing and says why.
void BookStore::refresh() { takeSession(readVersions()); }

std::vector<Version> BookStore::readVersions() {
    try {
        std::vector<Version> versions = session_.history().log(versionLimit);
        takeHistoryError(std::nullopt);
        return versions;
    } catch (...) {
        takeHistoryError(Background::messageOf(std::current_exception()));
        return {};
    }
}

void BookStore::takeHistoryError(std::optional<std::string> message) {
    if (message == historyError_)
        return;
    ChangeBatch batch(*this);
    if (message)
        tell(*message);
    publish(historyError_, std::move(message), Change::historyError);
}

void BookStore::takeSession(std::vector<Version> versions) {
    ChangeBatch batch(*this);
    publish(book_, session_.book(), Change::book);
    // The shown edition may have left the book (an undo, going back, a
    // change made elsewhere): the window shows the main edition then, never
    // an edition without text whose typing would bring it back.
    if (!isEdition(book_, lang_))
        publish(lang_, book_.mainLanguage(), Change::lang);
    publish(versions_, std::move(versions), Change::versions);
    publish(revision_, revision_ + 1, Change::revision);
    recheck();
    startPreAnalysis();
}

void BookStore::recheck() {
    // The session's long-lived engine serves the check while it is over the
    // same book, so analyses and rasters carry over from check to check; its
    // book is also the copy the result is compared with when it comes back.
    std::shared_ptr<LayoutEngine> engine = session_.sharedEngine();
    if (engine->book() != book_)
        engine = std::make_shared<LayoutEngine>(book_, session_.root());
    // The analyses the check makes are kept in the book's folder as it
    // holds it, never in one made at its path while it runs.
    std::shared_ptr<const FolderHandle> folder = holdFolder();
    engine->keepAnalysesIn(folder);
    int generation = ++checkGeneration_;
    publish(checking_, true, Change::checking);
    Background::run(
        Background::QoS::userInitiated, this,
        [engine, folder] {
            auto check = [&] {
                return Checker::check(engine->book(), *engine, engine->book().languages);
            };
            return Background::attempt(check);
        },
        [this, engine, generation](Background::Attempt<CheckReport> result) {
            ChangeBatch batch(*this);
            if (generation != checkGeneration_ || book_ != engine->book())
                return;
            // A check that cannot be made (the picture analysis module
            // missing) gives no report to show: the book is not shown as
            // checked, the check is over all the same, and the author is told
            // why, once for as long as every check fails alike.
            if (!result.succeeded()) {
                if (result.error != checkError_)
                    tell(result.error);
                publish(checkError_, std::move(result.error), Change::checkError);
                publish(report_, CheckReport(), Change::report);
                publish(checking_, false, Change::checking);
                return;
            }
            if (checkError_)
                publish(checkError_, std::nullopt, Change::checkError);
            publish(report_, std::move(*result.value), Change::report);
            publish(checking_, false, Change::checking);
        });
}

bool BookStore::followFolder() {
    ChangeBatch batch(*this);
    commitPendingText();
    if (!inItsFolder())
        return false;
    try {
        session_.reload();
    } catch (...) {
        return false;
    }
    if (session_.book() == book_)
        return false;
    refresh();
    fixSelection();
    return true;
}

void BookStore::fixSelection() {
    if (selection_ && book_.pages.get(*selection_))
        return;
    publish(selection_, firstPage(book_), Change::selection);
}

// ---- Picture pre-analysis ----

// The pictures handed to the analysis, each by its file in the book, time
// and size (a file replaced in place is a new picture), shared by the
// store's jobs.
struct BookStore::PictureClaims {
    struct Picture {
        std::string file;
        fs::file_time_type::rep time = 0;
        std::uintmax_t bytes = 0;
        auto operator<=>(const Picture &) const = default;
    };
    std::mutex lock;
    std::set<Picture> taken;

    // True the first time a picture of the book folder `root` is asked for.
    bool claim(const fs::path &picture, const fs::path &root) {
        std::error_code error;
        auto time = fs::last_write_time(picture, error);
        auto bytes = error ? 0 : fs::file_size(picture, error);
        Picture key{picture.lexically_relative(root).string(), time.time_since_epoch().count(),
                    bytes};
        std::lock_guard guard(lock);
        return taken.insert(std::move(key)).second;
    }
};

// Every picture of every page in every edition is analysed once, one after
// another, so that thumbnails, the canvas and the checks find the analyses
// ready; each finished picture counts one in `picturesReady`. After every
// refresh the pictures that came into the book since (a picture made,
// dropped or replaced) are analysed the same way, so that the pages showing
// them alone are drawn whole once they are ready. It stops between pictures
// when the store or the application goes.
//
// The pictures are read and their analyses kept through the book's folder
// held open while the job runs: the author may move the folder meanwhile
// (its analyses go with it), or delete it and make another book at its path,
// into which nothing is written. A folder that is not the book's is not
// analysed; the check that needs a picture analyses it then.
void BookStore::startPreAnalysis() {
    std::shared_ptr<const FolderHandle> folder = holdFolder();
    if (!folder)
        return;
    auto book = std::make_shared<const Book>(book_);
    auto closed = closed_;
    auto claims = pictureClaims_;
    QPointer<const QObject> guard(this);
    Background::run(
        Background::QoS::userInitiated, this,
        [this, book, folder, closed, claims, guard] {
            const fs::path &root = folder->path();
            std::vector<fs::path> pictures;
            try {
                pictures = BookAnalyzer::pictures(*book, root);
            } catch (...) {
                // Nothing to analyse found: the check that needs a picture
                // reports why it cannot be read.
            }
            // Claimed at once, so that a job started by a later refresh
            // leaves them to this one and pictures are analysed one at a
            // time.
            std::erase_if(pictures,
                          [&](const fs::path &picture) { return !claims->claim(picture, root); });
            BookAnalyzer::analyze(
                pictures, root,
                [this, guard](const fs::path &) {
                    Background::post(guard, [this] {
                        publish(picturesReady_, picturesReady_ + 1, Change::picturesReady);
                    });
                },
                [closed] { return *closed || Background::stopping(); });
        },
        [] {});
}

std::shared_ptr<const FolderHandle> BookStore::holdFolder() {
    if (std::shared_ptr<const FolderHandle> held = heldFolder_.lock())
        return held;
    std::shared_ptr<const FolderHandle> held = session_.holdFolder();
    heldFolder_ = held;
    return held;
}

} // namespace plumet
