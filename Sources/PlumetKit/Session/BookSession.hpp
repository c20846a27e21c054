#pragma once

#include "Base/FolderHandle.hpp"
#include "Base/FolderIdentity.hpp"
#include "Check/CheckReport.hpp"
#include "Commands/CommandOrigin.hpp"
#include "Commands/ParsedCommand.hpp"
#include "History/BookHistory.hpp"
#include "History/Version.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Model/Book.hpp"
#include "Model/TrimSize.hpp"
#include "Session/BookMark.hpp"
#include "Storage/BookIO.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

struct ChangeNote;
struct ImportedBook;

// The open book: one book folder, its current book and its version history.
// It is the one road by which a script becomes a saved book and one version:
// the script runs on a copy, and only when every command of it succeeded is
// the copy saved, made the session's book and committed. Not for use from
// several threads at once; git runs as a child process inside the operations.
//
// Every operation that changes the folder (opening it with an empty history,
// create, import, run, commit, undo, redo, restore) and `reload` hold the
// folder's writer lock from reading the book to recording the version: they
// wait while a writer of another session, in this process or another, holds
// it. Each first refuses, before changing anything, when the history cannot
// take a version (git's lock file left in place); each that writes the
// book's files then records what was changed in the folder outside Talewick
// since the newest version as a version of its own, so that nothing typed by
// hand is ever written over unrecorded; and a change that cannot be recorded
// puts the book's files back as they were. A change is noted before
// its files are written (ChangeJournal), so that one stopped half way, by a
// crash or a kill, is put back by the next session that opens the folder or
// writes to it: the book is always its newest version or a whole change.
// Every step that writes (create, import, commit, run, undo, redo, restore)
// and fails for lack of room on the disk throws CommandError saying so and
// naming the book (FullDisk), never the file it was writing.
class BookSession {
  public:
    // Opens an existing book folder. Throws BookIOError when the folder holds
    // no book or its files cannot be read. A folder whose history is empty
    // gets the version "Start of history" (a failure to record it is ignored);
    // one whose history cannot be read gets none, and opens all the same.
    explicit BookSession(const std::filesystem::path &root);

    // Writes a new two-page book into the folder (made when missing) and opens
    // it: a picture-only page "p01" and a page "p02" with one empty text block
    // at the bottom. Refuses, with CommandError and before writing anything, a
    // folder that holds a book or a book's files or lies inside a book
    // (NewBookFolder), so that no book or file of the author's is written
    // over and no book is made inside another.
    static BookSession create(const std::filesystem::path &at, const std::string &title,
                              const std::string &lang, const TrimSize &trim);

    // Turns a picture-book PDF into a new book in the folder (made when
    // missing), saves it, commits it as "Imported <PDF file name>" and opens
    // it, with the import's notes. Refuses, like `create` and before writing
    // anything, a folder that holds a book or a book's files or lies inside a
    // book. The importer's errors are thrown unchanged, and a failed import
    // takes away what it made (the folder itself only when it made it), never
    // what was there before or what another program put there meanwhile.
    static ImportedBook importPDF(const std::filesystem::path &pdf, const std::filesystem::path &to,
                                  const std::optional<std::string> &title = std::nullopt);

    BookSession(BookSession &&) noexcept = default;
    BookSession &operator=(BookSession &&) noexcept = default;
    BookSession(const BookSession &) = delete;
    BookSession &operator=(const BookSession &) = delete;

    // The book folder as an absolute path without "." or ".." steps.
    const std::filesystem::path &root() const noexcept { return root_; }
    // The book as last loaded or saved.
    const Book &book() const noexcept { return book_; }
    // Whether the book is still where the session opened it: the folder at
    // `root` is the one opened (a move or a new name takes it elsewhere, and
    // a folder made at its path since is another, whatever number the file
    // system gave it) and holds a book. The folder is known by its identity
    // (FolderIdentity); where that cannot tell (the file system keeps no
    // birth times, or the folder cannot be looked at), by the book it holds
    // (BookMark), and a folder whose book cannot be told either is not
    // taken for the book's. Writes nothing; never throws.
    bool isInItsFolder() const;
    // The book's folder held open (FolderHandle), for work that goes on in
    // it while the author may move it or make another at its path: what is
    // read and written through it is the book's, wherever the folder went.
    // Null when the folder at `root` is not the book's (`isInItsFolder`) or
    // cannot be opened. Writes nothing; never throws.
    std::shared_ptr<const FolderHandle> holdFolder() const;
    // The folder's history, chosen once when the session opened (git preferred).
    BookHistory &history() const noexcept { return *history_; }

    // A new layout engine over the current book and the folder, on every call.
    LayoutEngine engine() const;

    // The long-lived layout engine over the current book and the folder: made
    // on first use and kept until the book changes, so that the pictures it
    // analysed and the rasters it built serve every later layout. Hand it to
    // background work as it is: it keeps the book value it was made with, and
    // several threads may use it at once.
    std::shared_ptr<LayoutEngine> sharedEngine() const;

    // Checks the current book in the given editions (absent: every edition)
    // with the shared engine.
    CheckReport check(const std::optional<std::vector<std::string>> &langs = std::nullopt) const;

    // Re-reads the book from the folder; on failure the book stays as it was.
    void reload();

    // Saves a whole edited book, made from the session's book, makes it the
    // session's book and commits it. Absent when nothing changed on disk. A
    // failing save or commit throws and leaves the book and its files as they
    // were. When another writer has changed the book's files since this
    // session read or wrote them, nothing is saved: the book is read again
    // and CommandError says the change must be made once more.
    std::optional<Version> commit(const Book &book, const std::string &message);

    struct RunResult {
        // Every line of the run's log, in order.
        std::vector<std::string> log;
        // Absent when the script changed no file.
        std::optional<Version> version;
    };

    // Runs a script as one version. The whole script is parsed first and run
    // on a copy of the book as the folder holds it now (read again when
    // another writer changed it), in `lang` (else the book's first language,
    // else "en"); any error, of a command, the save or the commit, is thrown
    // unchanged and leaves the book, the folder and the history as they were
    // (pictures the script had copied in are removed). When another program
    // (an editor, git) changes a book file while the script runs, the script
    // runs again on the book read anew, a few times at most, and then fails
    // with CommandError, having saved nothing. The version is named
    // by `message`, else by the log: "Check" for none, its one line, or its
    // first line and " (+N more)". The origin says whose script it is; an AI
    // reply, the default, may bring in only pictures from inside the book
    // folder.
    RunResult run(std::string_view script, const std::optional<std::string> &lang = std::nullopt,
                  const std::optional<std::string> &message = std::nullopt,
                  CommandOrigin origin = CommandOrigin::ai);

    // The same for commands made from values rather than parsed from text
    // (an id, a file name or a text as one argument or body, whatever
    // characters it holds), applied in order. A version named by the log
    // tells the commands' `line` numbers in its errors as they are given.
    RunResult run(const std::vector<ParsedCommand> &commands,
                  const std::optional<std::string> &lang = std::nullopt,
                  const std::optional<std::string> &message = std::nullopt,
                  CommandOrigin origin = CommandOrigin::ai);

    // Looks at the book a run is about to work on and throws (CommandError)
    // when the commands must not run on it.
    using RunCondition = std::function<void(const Book &)>;

    // The same, run only while `condition` holds: it is asked, under the
    // writer lock, about the book as the folder holds it each time the
    // commands are about to run on it, so that no other program can change
    // the book between the question and the version.
    RunResult run(const std::vector<ParsedCommand> &commands,
                  const std::optional<std::string> &lang, const std::optional<std::string> &message,
                  CommandOrigin origin, const RunCondition &condition);

    // The version message of a run without a given message.
    static std::string versionMessage(const std::vector<std::string> &log);

    // Undo or redo through the history, then reload the book (also when there
    // was nothing to do). Absent when nothing was undone or redone.
    std::optional<Version> undo();
    std::optional<Version> redo();

    // Makes the folder what it was at the version, commits that state with
    // the message and reloads the book. An unknown version is an error of the
    // history, thrown.
    std::optional<Version> restore(const std::string &versionID, const std::string &message);

    // The book as it was at a version; absent for a version the history does
    // not know or whose files cannot be read. Never throws.
    std::optional<Book> bookAt(const std::string &versionID) const;

    // When this session found the note of a writer's unfinished change that
    // no writer of this book could have left (or that cannot be read) and
    // set it aside unused, what to tell the author: why, and where the note
    // was kept. Absent otherwise. The front ends show it once the book is
    // open, as they show a damaged log (`BookHistory::damagedLogKept`).
    const std::optional<std::string> &noteSetAside() const noexcept { return noteSetAside_; }

    // When a writer's change stopped half way could not be finished as the
    // session opened or read the book again, for a file it must look at
    // cannot be looked at or read (ChangeJournal::Recovery::blocked): what to
    // tell the author, in one line. The book is then the folder as it
    // stands, and every change refuses, saying the same, until it can be
    // finished. Absent otherwise.
    const std::optional<std::string> &changeUnfinished() const noexcept {
        return changeUnfinished_;
    }

    static constexpr const char *startOfHistory = "Start of history";

  private:
    // Opens a book just written into its folder with the history that
    // recorded its first version.
    BookSession(const std::filesystem::path &root, std::unique_ptr<BookHistory> history);
    // Sets the book, dropping the shared engine made for the one before.
    void setBook(Book book);
    // Reads the book from the folder and remembers what its files held.
    void loadBook();
    // Under the writer lock, before a change: refuses when the history cannot
    // take a version now, finishes a change another writer left half done,
    // and takes the folder as it is (`takeFolderAsItIs`).
    void prepareToWrite();
    // Under the writer lock: records edits made in the folder since the
    // newest version (`now`: the book files as the folder holds them) as a
    // version of their own, "Changes made outside Talewick". Throws
    // CommandError, naming it, while a book file cannot be read: a change is
    // then refused before anything is run or written.
    void keepOutsideChanges(const BookIO::FileBytes &now);
    // Under the writer lock: keeps the edits made outside (above), and reads
    // the book again when another writer or the author has changed its files
    // since this session last read or wrote them.
    void takeFolderAsItIs();
    // Under the writer lock: puts back or finishes a change a writer left
    // half done; true when there was one. While git's lock file is in place
    // nothing is put back: it refuses, with the lock's message, when
    // `mustBeReady` or when a change is noted and waits (the folder may hold
    // half of it), and otherwise goes on with the folder as it is. A note
    // set aside unused is kept for `noteSetAside`. A change that cannot be
    // finished yet refuses when `mustBeReady`, changing nothing, and is
    // otherwise kept for `changeUnfinished`. Whenever it can go on, it then
    // removes the temporary files that killed steps left.
    bool finishInterruptedChange(bool mustBeReady);
    // Under the writer lock: removes the temporary files that steps killed
    // half way left in the book folder, its history's store and its cache
    // (ChangeJournal::removeLeftovers, ImageAnalyzer::removeLeftovers).
    void removeLeftovers() const;
    // One run of the commands on the session's book, saved and recorded.
    RunResult runOnce(const std::vector<ParsedCommand> &commands,
                      const std::optional<std::string> &lang,
                      const std::optional<std::string> &message, CommandOrigin origin,
                      const RunCondition &condition);
    // Saves a book made from the session's book and records it as one
    // version, noted first (`note` holds what the run noted already: its
    // pictures' copies); a failure puts the change back before it is thrown.
    // Every file the save replaces or removes must hold what the session's
    // book was read from until its last moment; otherwise BookIOError
    // (changed) is thrown.
    std::optional<Version> saveAndRecord(const Book &book, const std::string &message,
                                         ChangeNote note);
    // Puts a failed change back out of the folder as its note says, when it
    // was `noted`; a change that noted nothing wrote nothing.
    void putBack(bool noted);

    // Remembers which folder `root_` named when the session opened it, and
    // the book's mark where that is needed to know it again.
    void noteFolder();

    std::filesystem::path root_;
    // The opened folder's identity; none when it could not be looked at.
    std::optional<FolderIdentity> folder_;
    // The mark of the book opened, where the folder's identity alone cannot
    // tell it again; none then when the history has no first version or
    // cannot be read.
    std::optional<BookMark> mark_;
    Book book_;
    std::optional<std::string> noteSetAside_;
    std::optional<std::string> changeUnfinished_;
    // The book files' bytes as this session last read or wrote them: what
    // `book_` was made from.
    BookIO::FileBytes read_;
    std::unique_ptr<BookHistory> history_;
    mutable std::shared_ptr<LayoutEngine> engine_;
};

// A session on a freshly imported book and the import's notes for the author.
struct ImportedBook {
    BookSession session;
    std::vector<std::string> notes;
};

} // namespace plumet
