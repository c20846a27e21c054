#pragma once

#include "Store/AuthorEdit.hpp"
#include "Store/BookSheet.hpp"
#include "Store/ChatFile.hpp"
#include "Store/ChatItem.hpp"
#include "Store/SidePanel.hpp"
#include "Store/ViewMode.hpp"

#include "AI/AIEditor.hpp"
#include "AI/AIProvider.hpp"
#include "AI/EditionQueue.hpp"
#include "AI/PictureJob.hpp"
#include "Check/CheckReport.hpp"
#include "Commands/ParsedCommand.hpp"
#include "Export/ExportKind.hpp"
#include "Export/ExportResult.hpp"
#include "History/Version.hpp"
#include "Model/Book.hpp"
#include "Model/NRect.hpp"
#include "Session/BookMark.hpp"
#include "Session/BookSession.hpp"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace plumet {

// The model of one book window: it owns the window's BookSession and
// publishes everything the window's views show. Views read the fields, set
// the few that are theirs, and change the book only through the store's
// operations, each of which saves and commits at most one version before it
// returns. Every published field has one change signal, emitted after every
// write, also when the new value equals the old one. Everything here belongs
// to the GUI thread; slow work goes to `Background` and its results come
// back here, dropped when they no longer apply.
//
// Typed text is never lost: text typed into the draft is committed 1.2 s
// after the last change, and before that at once, into the edition it was
// typed in, by every other operation of the store (a run, a commit, undo,
// redo, going back, a dropped picture, an AI request, an export), by a change
// of the shown edition, the selected page, the panel or the sheet, by typing
// into another block, and when the store goes (`commitPendingText`). While
// the book is away from its folder (`away`) it stays in the draft until the
// book is found.
class BookStore : public QObject {
    Q_OBJECT

  public:
    // The two facing pages of the spread that holds a page.
    struct Opening {
        std::optional<Page> left;
        std::optional<Page> right;

        bool operator==(const Opening &) const = default;
    };

    // The published fields, as flags: what a change touched.
    enum class Change : unsigned {
        book = 1u << 0,
        draft = 1u << 1,
        selection = 1u << 2,
        selectedBlock = 1u << 3,
        lang = 1u << 4,
        report = 1u << 5,
        versions = 1u << 6,
        chat = 1u << 7,
        busy = 1u << 8,
        lastError = 1u << 9,
        provider = 1u << 10,
        viewMode = 1u << 11,
        revision = 1u << 12,
        panel = 1u << 13,
        sheet = 1u << 14,
        picturesReady = 1u << 15,
        checking = 1u << 16,
        checkError = 1u << 17,
        away = 1u << 18,
        notice = 1u << 19,
        historyError = 1u << 20,
    };
    Q_DECLARE_FLAGS(Changes, Change)

    // The store of one open book: the book, its main language, its first
    // page selected, the view mode and one-shot panel from the user
    // defaults; the first check and the pre-analysis of every picture start
    // in the background. Returns at once and cannot fail.
    explicit BookStore(BookSession session, QObject *parent = nullptr);
    ~BookStore() override;

    BookStore(const BookStore &) = delete;
    BookStore &operator=(const BookStore &) = delete;

    // ---- Published fields ----
    // Each field has its own change signal, emitted after every write, also
    // when the new value equals the old one. Views follow `changed` instead:
    // one signal for each operation of the store (a run, a commit, an undo,
    // a refresh, a setter, a result taken in from the background), naming
    // every field it wrote, so that a view redraws once for it.

    // The committed book; replaced by every refresh.
    const Book &book() const { return book_; }
    // A working copy while a text place is dragged or a text is typed.
    const std::optional<Book> &draft() const { return draft_; }
    // The selected page's id.
    const std::optional<std::string> &selection() const { return selection_; }
    // The selected text block's id; set by the views only.
    const std::optional<std::string> &selectedBlock() const { return selectedBlock_; }
    // The shown edition; edits and AI requests act on it.
    const std::string &lang() const { return lang_; }
    // The result of the newest check of the current book.
    const CheckReport &report() const { return report_; }
    // The newest versions, newest first, at most `versionLimit`.
    const std::vector<Version> &versions() const { return versions_; }
    // The assistant conversation, oldest first. It is kept in the user's
    // state folder (`ChatFile`, never in the book) as it changes, and a store
    // of the book made later starts from it, each request whose answer never
    // came back (the application ended first) followed by a note that says
    // so. What it starts from is shown only: a request sends the AI none of
    // it as the conversation before.
    const std::vector<ChatItem> &chat() const { return chat_; }
    // What long AI job runs, if one does.
    const std::optional<std::string> &busy() const { return busy_; }
    // The message of the last failed operation; the store never clears it.
    const std::optional<std::string> &lastError() const { return lastError_; }
    // Whether `lastError` is a long job's failure, kept in the conversation
    // too.
    bool lastErrorInChat() const { return lastErrorInChat_; }
    // The AI used for requests and new editions.
    AIProvider provider() const { return provider_; }
    ViewMode viewMode() const { return viewMode_; }
    // Grows by one on every refresh (1 once the store is made).
    int revision() const { return revision_; }
    SidePanel panel() const { return panel_; }
    std::optional<BookSheet> sheet() const { return sheet_; }
    // The pictures whose analysis finished since the store was made: those
    // of the book then, and each picture that came into it later.
    int picturesReady() const { return picturesReady_; }
    // True from the start of a check until a check result is taken.
    bool checking() const { return checking_; }
    // Why the newest check of the book could not be made (the picture
    // analysis module missing); none once a check gives its report. While it
    // holds, `report` is empty: the book is not shown as checked.
    const std::optional<std::string> &checkError() const { return checkError_; }
    // The folder the book was opened from, while the book is no longer there
    // (moved, renamed or deleted, or another folder made at its path): found
    // by the first operation that would write to it, or when the author comes
    // back to the window. Nothing is written then. Text typed meanwhile stays
    // in the draft and is saved once the book is back there, or found at its
    // new place (`findBook`); every other change is refused with a message.
    const std::optional<std::filesystem::path> &away() const { return away_; }
    // Something the author should know that is no failure: the typed words
    // saved over words another program (twik, the author's git) wrote
    // meanwhile. The views clear it once read.
    const std::optional<std::string> &notice() const { return notice_; }
    // Why the book's history could not be read when the versions were last
    // listed (git cannot list them, the log cannot be opened); none once
    // they are. While it holds, `versions` is empty: a list cut short or
    // read as nothing is never shown as the book's history.
    const std::optional<std::string> &historyError() const { return historyError_; }

    // ---- Fields the views set ----

    void setSelection(std::optional<std::string> pageID);
    void setSelectedBlock(std::optional<std::string> blockID);
    void setLang(std::string lang);
    void setChat(std::vector<ChatItem> chat);
    void setLastError(std::optional<std::string> message);
    void setNotice(std::optional<std::string> notice);
    // Also stored as the user default "plumet.provider".
    void setProvider(AIProvider provider);
    // Also stored as the user default "twik.viewMode." + the book folder.
    void setViewMode(ViewMode mode);
    void setPanel(SidePanel panel);
    void setSheet(std::optional<BookSheet> sheet);
    // The line of a long job that a view runs itself (learning from the
    // pictures).
    void setBusy(std::optional<std::string> line);
    // Whether the keyboard is in a text of the selected page (a block's
    // text, the picture's description), told by the window; no view follows
    // it. An answer that lands then leaves the selection where it is.
    void setTypingOnPage(bool typing) { typingOnPage_ = typing; }

    // A view holding words the author typed that the store does not hold (a
    // picture description is never drafted) sets a check here for as long
    // as `owner` lives: before the selected page or the side panel changes
    // at a view's request, or the selected page is deleted, the store runs
    // it (it may ask the author, and save the words), and when it answers
    // false nothing changes and the field is announced as it stays. A new
    // check replaces the one before.
    void setLeaveCheck(QObject *owner, std::function<bool()> check);

    // ---- Read through the store ----

    // The open book folder and its history (undo state, kind, old versions).
    BookSession &session() { return session_; }
    const BookSession &session() const { return session_; }

    // The draft while there is one, else the committed book. Views draw this.
    const Book &shown() const { return draft_ ? *draft_ : book_; }
    // The page of `shown` named by `selection`; none when there is none.
    std::optional<Page> page() const;
    // The spread of `shown` that holds the page: page 1 alone on the right,
    // then 2 and 3, 4 and 5, ... Both sides none for no page or an id that
    // is not in the reading order.
    Opening opening(const std::optional<std::string> &pageID) const;

    // ---- State and refresh ----

    // Takes the session's book and history into the published fields and
    // starts a check, and the analysis of the pictures new to the store.
    // Leaves the draft and the selection as they are.
    void refresh();
    // Starts a check of every edition of the committed book in the
    // background; a check still running is superseded (its result dropped).
    // A check that fails ends `checking` too: its message becomes
    // `checkError`, and `lastError` when it is news (not the failure of the
    // check before), so that the author is not alerted after every change.
    void recheck();
    // Selects the first page of the order when the selection names no page
    // of the book.
    void fixSelection();
    // Takes in what another program (twik in a terminal, the author's git,
    // an editor) changed in the book's files since the store last read them,
    // as a refresh does: the views show the book as the folder holds it, and
    // every text the author is not typing in follows. Text typed and waiting
    // for its pause is committed first, onto the book as it is now. Nothing
    // watches the folder: the window asks when it becomes active again, and
    // a text when the author comes to it to type. True when the book had
    // changed; a folder that cannot be read now leaves the store as it was
    // (the next change says why).
    bool followFolder();
    // Follows a book that left its folder (`away`) to `folder`, which must
    // hold the same book: one whose history began with the same version.
    // The window goes on there, and the text typed meanwhile is saved there.
    // False, with the reason told and nothing changed, for a folder that
    // holds no book or another one.
    bool findBook(const std::filesystem::path &folder);
    // What the window says of a book no longer in `folder`, where it was
    // opened: "This book is no longer in “book.twik”, in /home/ann/Books,
    // where it was opened: …".
    static std::string awayFrom(const std::filesystem::path &folder);
    // Where the text typed while the book is away is, as the author knows it
    // ("page 4's English text"); empty when there is none.
    std::vector<std::string> textsHeld() const;
    // Whether text typed into this block of the shown edition waits for its
    // pause.
    bool typingIn(const std::string &pageID, const std::string &blockID) const {
        return pendingText_ && pendingText_->pageID == pageID && pendingText_->blockID == blockID &&
               pendingText_->lang == lang_;
    }

    // ---- Edits ----
    // Each saves the book and commits at most one version before it returns
    // (none when nothing changed), then refreshes; a failure sets `lastError`
    // to its message and leaves the book as it was. Arguments are taken by
    // value where the operation refreshes the fields they may come from.

    // Runs a script of the command language as the author's (it may name
    // any picture file), as one version named by `message`, else by its log,
    // in `lang`, else the shown edition. Drops the draft; moves the selection
    // to the first page when its page is gone. False when it failed.
    bool run(std::string_view script, const std::optional<std::string> &message = std::nullopt,
             const std::optional<std::string> &lang = std::nullopt);
    // The same for commands made from values (see `command`): whatever an
    // id, a file name or a text holds, it cannot change what runs. With a
    // condition, they run only on a book it accepts (BookSession::run).
    bool run(const std::vector<ParsedCommand> &commands,
             const std::optional<std::string> &message = std::nullopt,
             const std::optional<std::string> &lang = std::nullopt,
             const BookSession::RunCondition &condition = {});
    // One command of the command language from its verb, its arguments and
    // its text body, each taken as it stands.
    static ParsedCommand command(std::string verb, std::vector<std::string> args,
                                 std::optional<std::string> body = std::nullopt) {
        return AuthorEdits::command(std::move(verb), std::move(args), std::move(body));
    }

    // ---- Author actions ----
    // One member for each change the views offer: each runs its edit (its
    // commands and version message, made in `AuthorEdits`) through `run` in
    // the shown edition, the pages numbered as the shown book has them.
    // False when it failed.

    bool insertPageAfter(const std::string &pageID, std::optional<Template> kind = std::nullopt);
    bool splitPage(const std::string &pageID);
    // The selected page runs the leave check first (see `setLeaveCheck`):
    // false, and nothing deleted, when it answers so.
    bool deletePage(const std::string &pageID);
    // To the place `to` of the reading order, or one place up or down.
    bool movePage(const std::string &pageID, std::size_t to);
    bool movePageUp(const std::string &pageID);
    bool movePageDown(const std::string &pageID);
    bool setTemplate(const std::string &pageID, Template kind);
    bool addBlock(const std::string &pageID);
    bool setFit(const std::string &pageID, const std::string &blockID, Fit fit);
    bool placeOnLightArea(const std::string &pageID, const std::string &blockID);
    // `startedFrom`: the description the author began typing over, when it
    // is known; a save that finds other words in the book tells the author.
    bool describePicture(const std::string &pageID, const std::string &description,
                         const std::optional<std::string> &startedFrom = std::nullopt);
    // The page's two-page switch, the answer to the offer to make a page a
    // two-page picture, and an issue's "Keep Separate".
    bool setSpread(const std::string &pageID, bool on);
    bool answerSpreadOffer(const std::string &pageID, bool take);
    bool keepSeparate(const std::string &pageID);
    // Fixes every layout issue of an edition that has a fix.
    bool fixAll(const std::string &lang);
    // Runs the script of an issue's fix as a version named by it, in the
    // issue's edition (none: the shown one). A fix is one command line made
    // from the book's ids: one holding a line break (an id read from a
    // hand-edited file may) would run more than the fix, so it is refused
    // with a message.
    bool applyFix(std::string fix, std::optional<std::string> lang);

    // The selected page's number in `shown` (its 1-based place in the reading
    // order); 0 for no selection or a page not in the order.
    std::size_t pageNumber() const;

    // Saves a whole edited book (book settings, characters, new editions)
    // and commits it with the message. Text the author typed meanwhile is
    // committed first and kept in the book. When another writer changed the
    // book since the store took it, nothing is saved and the store takes the
    // book as it is now, for the edit to be made on it once more. False when
    // nothing was saved (the failure is told as every failure is).
    bool commit(const Book &book, const std::string &message);
    // Undo and redo through the history, as new versions ("Undo: ...");
    // with nothing to undo or redo they beep, reload and refresh.
    void undo();
    void redo();
    // Brings the book back to a version as a new version "Back to: ...".
    void restore(Version version);

    // Starts a draft (a copy of the book) when there is none.
    void beginDraft();
    // Moves a text place in the draft, clamped into the page; nothing is
    // saved. `commitZone` makes it one version, "Page n: moved the text place".
    void draftZone(const std::string &pageID, const std::string &blockID, const NRect &zone);
    void commitZone(std::string pageID, std::string blockID);
    // Sets a block's text of the shown edition in the draft and (re)starts
    // the 1.2 s pause after which `commitText` makes it one version, "Page n:
    // edited the <language> text". A text equal to the committed one makes
    // no version.
    void draftText(std::string pageID, std::string blockID, std::string text);
    void commitText(std::string pageID, std::string blockID);
    // Commits the typed text still waiting for its pause, if any.
    void commitPendingText();
    // Puts a picture file on a page, for every edition or the shown one
    // only: "Page n: new picture", or "... (<lang>)". Only a regular file on
    // this computer is taken; anything else is refused with a message.
    void dropImage(QUrl file, std::string pageID, bool perLanguage);

    // ---- Work under way ----

    // A long job's claim on the store: while one lives, the store has a
    // result still to take in (an assistant answer, a picture, an edition,
    // what was learnt from the pictures), and whoever keeps the store keeps
    // it until then. The job's continuation carries it and lets it go on the
    // GUI thread once the result is committed. `job` says what would be lost
    // without it, for the author ("ChatGPT is still making a picture for
    // page 3"): given the words that name the book (" in “A Tiny Seed”"), it
    // puts them where they read best (a plain text, at its end);
    // `unfinished` what the book's conversation says of the job
    // when the application ends before its result comes ("Talewick ended
    // while ChatGPT was still making a picture for page 3: …"), kept with the
    // conversation from the start and asked again whenever it is kept.
    // Moving leaves nothing behind.
    class Work {
      public:
        using Told = std::function<std::string(const std::string &where)>;
        Work(BookStore &store, Told job, std::function<std::string()> unfinished);
        Work(BookStore &store, std::string job, std::function<std::string()> unfinished);
        Work(BookStore &store, std::string job, std::string unfinished);
        Work(Work &&other) noexcept
            : store_(std::exchange(other.store_, nullptr)), id_(other.id_) {}
        Work &operator=(Work &&) = delete;
        Work(const Work &) = delete;
        Work &operator=(const Work &) = delete;
        ~Work();

        // While what this gives lives, the store takes the job's result in:
        // a failure told in `lastError` then is the job's, and is also kept
        // in the conversation, as the job's failures told in the chat are.
        class TakingResult {
          public:
            explicit TakingResult(BookStore *store);
            TakingResult(TakingResult &&other) noexcept
                : store_(std::exchange(other.store_, nullptr)) {}
            TakingResult &operator=(TakingResult &&) = delete;
            TakingResult(const TakingResult &) = delete;
            TakingResult &operator=(const TakingResult &) = delete;
            ~TakingResult();

          private:
            QPointer<BookStore> store_;
        };
        [[nodiscard]] TakingResult takingResult() const { return TakingResult(store_); }

      private:
        QPointer<BookStore> store_;
        int id_ = 0;
    };

    // True while a long job's `Work` lives.
    bool working() const { return !work_.empty(); }
    // What each long job under way does, oldest first, the book named by
    // `where` (" in “A Tiny Seed”"); an edition names those still to come
    // after it. It changes as jobs start and end, and as editions join.
    std::vector<std::string> workUnderWay(const std::string &where = {}) const;
    // How many results the jobs under way are to give: one a job, and one
    // an edition waiting its turn.
    std::size_t resultsUnderWay() const;

    // ---- AI work and export ----
    // Each starts on the GUI thread and returns at once; the work runs in
    // the background and its outcome comes back here. The AI jobs carry a
    // `Work`, so that a window that closes meanwhile leaves its store to be
    // kept until they are committed; a store that is gone all the same takes
    // nothing: the outcome is dropped.

    // Asks the chosen AI for a change in plain words, for the shown edition
    // with the selected page in focus and the last seven chat items as the
    // conversation. The request and the answer (or the failure) become chat
    // items; the answer's change is made on the book as it is when the
    // answer comes, keeping what the author changed meanwhile, as one version
    // "<provider>: <request>", or, when it no longer applies there, not saved
    // and a chat note says why. A request of only blanks does nothing.
    void ask(std::string request);
    // Has ChatGPT draw, clean or edit the picture of a page, for every
    // edition or the shown one only; the picture becomes one version and a
    // chat note. Nothing happens for a page the book does not have.
    void makePicture(PictureJob job, std::string pageID, bool perLanguage);
    // Makes the editions one after another with the chosen AI, each from
    // the book the one before left, each as one version and a chat note,
    // made on the book as it is when it is done, like an assistant answer.
    // Editions asked for while others are made join the same queue; a
    // language already waiting or translating is passed over, so that it is
    // translated and committed once.
    void makeEditions(std::vector<std::string> langs);
    // The editions being made now, waiting or translating.
    const std::set<std::string> &editionsUnderWay() const { return editions_.underWay(); }
    // Exports the committed book's edition `lang` as `kind` to `to` (a PDF
    // file, or the folder of page pictures) at 300 dots per inch. `done`
    // gets the exporter's result, or none after a failure, whose message is
    // then `lastError`; it runs on the GUI thread unless `receiver` (or the
    // store) is gone by then.
    void exportBook(Exporter::Kind kind, std::string lang, std::filesystem::path to,
                    const QObject *receiver,
                    std::function<void(std::optional<Exporter::Result>)> done);

    static constexpr std::size_t versionLimit = 200;
    static constexpr std::chrono::milliseconds textPause{1200};

    // Calls `slot` (a member of `receiver`, or a callable without
    // arguments) on each `changed` that names one of `what`.
    template <class Receiver, class Slot>
    QMetaObject::Connection onChange(Changes what, Receiver *receiver, Slot slot) {
        return connect(this, &BookStore::changed, receiver, [what, receiver, slot](Changes done) {
            if (!(done & what))
                return;
            if constexpr (std::is_invocable_v<Slot, Receiver *>)
                std::invoke(slot, receiver);
            else
                slot();
        });
    }

  signals:
    // Once for each operation, after it: the fields it wrote.
    void changed(plumet::BookStore::Changes what);

    void bookChanged();
    void draftChanged();
    void selectionChanged();
    void selectedBlockChanged();
    void langChanged();
    void reportChanged();
    void versionsChanged();
    void chatChanged();
    void busyChanged();
    void lastErrorChanged();
    void providerChanged();
    void viewModeChanged();
    void revisionChanged();
    void panelChanged();
    void sheetChanged();
    void picturesReadyChanged();
    void checkingChanged();
    void checkErrorChanged();
    void awayChanged();
    void noticeChanged();
    void historyErrorChanged();
    // The last long job's result was taken in: `working` became false.
    void workEnded();
    // A long job started or ended, or an edition joined the queue:
    // `workUnderWay` says something else.
    void workChanged();
    // A long job's failure was kept in the chat (a request that failed, an
    // answer or an edition not saved, an edition not made, a picture not
    // made), with its text; one told in `lastError` too announces that field
    // first, `lastErrorInChat` set. Another failure told in `lastError`
    // announces that field alone. Whoever keeps the store of a closed window
    // tells both to the author.
    void failureNoted(const std::string &text);

  private:
    // Gathers what an operation changes into one `changed`, sent when the
    // outermost batch ends; operations nest (a run commits pending text
    // first, a commit refreshes).
    class ChangeBatch {
      public:
        explicit ChangeBatch(BookStore &store) : store_(store) { ++store_.batchDepth_; }
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch &) = delete;
        ChangeBatch &operator=(const ChangeBatch &) = delete;

      private:
        BookStore &store_;
    };

    // Sends the field's own signal, and `changed` at once or with the batch.
    void announce(Change what);
    // Writes a published field and announces it.
    template <class T, class U> void publish(T &field, U &&value, Change what) {
        field = std::forward<U>(value);
        announce(what);
    }

    void startPreAnalysis();
    bool mayLeave();
    std::string bookKey(std::string_view prefix) const;
    // Takes the session's book and the versions into the published fields
    // and starts what follows a new book.
    void takeSession(std::vector<Version> versions);
    // The newest versions as the history lists them now, `historyError`
    // taken from how the reading went.
    std::vector<Version> readVersions();
    // Takes why the history could not be read (none: it was), told in
    // `lastError` when it is news, so that the author is not alerted again
    // at every refresh.
    void takeHistoryError(std::optional<std::string> message);
    // The shared end of the two `run`s.
    template <class Operation>
    bool runInSession(const Operation &operation, const std::optional<std::string> &lang);
    // Whether the book has the edition.
    static bool isEdition(const Book &book, const std::string &lang);
    void fail(std::exception_ptr error);
    // Tells a failure in `lastError`; while a job's result is taken in, it
    // is the job's and is kept in the chat too.
    void tell(std::string message);
    void moveInHistory(std::optional<Version> (BookSession::*move)());
    // Whether the book is in the folder it was opened from; when it is not,
    // `away` says so and nothing may be written. A book that is back has the
    // text typed meanwhile saved first.
    bool inItsFolder();
    // What a change refused while the book is away tells the author.
    std::string awayMessage() const;
    struct PendingText;
    void commitTextIn(const PendingText &pending);
    // Saves a typed text, or holds it while the book is away.
    void saveText(const PendingText &pending, const std::string &text);
    void holdText(const PendingText &pending);
    void saveHeldTexts();
    // The page's number in the committed book; 0 when it is not in the order.
    std::size_t numberOf(const std::string &pageID) const;
    // Runs an author's edit as one version, in `lang`, else the shown edition.
    bool runEdit(const AuthorEdit &edit, const std::optional<std::string> &lang = std::nullopt);
    void appendChat(ChatItem item);
    // The conversation kept for the book, taken in when the store is made.
    void takeKeptChat();
    // Keeps the conversation, with what the jobs under way would leave
    // unsaid.
    void keepChat();
    // A long job's failure told in the chat, and through `failureNoted`.
    void noteFailure(std::string text);
    // Hands the AI editor's progress lines to `busy`, from any thread.
    std::function<void(const std::string &)> busyReporter();
    void makeNextEdition();
    // The editions waiting their turn after `making`, by their names.
    std::vector<std::string> editionsAfter(const EditionQueue::Edition &making) const;
    std::string editionsUnderWay(const EditionQueue::Edition &making,
                                 const std::string &where) const;
    std::string unfinishedEditions(const EditionQueue::Edition &making) const;
    void keepEdition(const Book &sent, const EditionQueue::Edition &edition,
                     const AIEditor::Outcome &outcome);
    std::optional<Book> madeInBookNow(const Book &sent, const AIEditor::Outcome &outcome,
                                      const std::string &lang, std::optional<std::string> &refusal);
    void selectFirstTouched(const AIPrompts::PageSet &touched);

    BookSession session_;

    Book book_;
    std::optional<Book> draft_;
    std::optional<std::string> selection_;
    std::optional<std::string> selectedBlock_;
    std::string lang_;
    CheckReport report_;
    std::vector<Version> versions_;
    std::vector<ChatItem> chat_;
    // Whose conversation the store keeps; none when the book folder could
    // not be found, or the one kept for it could not be told to be its own.
    std::optional<ChatFile::Owner> chatOwner_;
    // The items of `chat_` an earlier window of the book left.
    std::set<QUuid> shownOnly_;
    std::optional<std::string> busy_;
    std::optional<std::string> lastError_;
    bool lastErrorInChat_ = false;
    AIProvider provider_ = AIProvider::claude;
    ViewMode viewMode_ = ViewMode::spreads;
    int revision_ = 0;
    SidePanel panel_ = SidePanel::assistant;
    std::optional<BookSheet> sheet_;
    int picturesReady_ = 0;
    bool checking_ = false;
    std::optional<std::string> checkError_;
    std::optional<std::string> historyError_;
    bool typingOnPage_ = false;
    // The long jobs under way, by the number each `Work` took.
    struct Job {
        Work::Told underWay;
        std::function<std::string()> unfinished;
    };
    std::map<int, Job> work_;
    int lastWork_ = 0;
    // How many job results are being taken in (Work::TakingResult).
    int takingResults_ = 0;
    QPointer<QObject> leaveOwner_;
    std::function<bool()> leaveCheck_;
    int batchDepth_ = 0;
    Changes batched_;

    // The editions asked for, waiting or being made.
    EditionQueue editions_;

    // Which check may still deliver: each new check takes the next number.
    int checkGeneration_ = 0;
    // The text typed into the draft and not yet committed, and where.
    struct PendingText {
        std::string pageID;
        std::string blockID;
        std::string lang;
        // The block's text when the author began typing (empty for none);
        // none when not known.
        std::optional<std::string> startedFrom;
    };
    std::optional<PendingText> pendingText_;
    // Texts typed while the book is away, in the draft, to be saved once it
    // is found.
    std::vector<PendingText> held_;
    std::optional<std::filesystem::path> away_;
    std::optional<std::string> notice_;
    // The book the window opened, to know it again at a new place.
    std::optional<BookMark> mark_;
    QTimer textTimer_;
    // Tells the pre-analysis, which runs on a worker thread, that the store
    // is gone.
    std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
    // The pictures the pre-analysis took, each analysed once.
    struct PictureClaims;
    std::shared_ptr<PictureClaims> pictureClaims_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(BookStore::Changes)

} // namespace plumet
