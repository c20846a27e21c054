#include "Session/BookSession.hpp"

#include "Analysis/ImageAnalyzer.hpp"
#include "Check/Checker.hpp"
#include "Commands/CommandParser.hpp"
#include "Commands/CommandRunner.hpp"
#include "History/ChangeJournal.hpp"
#include "History/HistoryFactory.hpp"
#include "Import/PDFImporter.hpp"
#include "Model/CommandError.hpp"
#include "Model/Template.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Session/FullDisk.hpp"
#include "Session/ImportCleanup.hpp"
#include "Session/NewBookFolder.hpp"
#include "Storage/BookIO.hpp"
#include "Storage/BookPaths.hpp"

#include <algorithm>
#include <exception>
#include <future>
#include <system_error>
#include <utility>

namespace plumet {

namespace fs = std::filesystem;

// An absolute path without "." and ".." steps or a trailing separator, so a
// session names its folder the same way however it was typed.
static fs::path standardized(const fs::path &root) {
    auto path = fs::absolute(root).lexically_normal();
    if (path.filename().empty() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path;
}

// A book file that no longer reads may be one in which a merge of the
// author's left its conflict: the error then says what is under way and how
// git finishes it or gives it up.
static BookIOError withWorkUnderWay(const fs::path &root, const BookIOError &error) {
    if (error.kind() != BookIOError::Kind::badFile)
        return error;
    std::optional<std::string> underWay = HistoryFactory::workUnderWay(root);
    if (!underWay)
        return error;
    return BookIOError::badFile(error.path(), error.detail() + "\n" + *underWay);
}

// A step that fails for lack of room on the disk is told so, with the book
// named (FullDisk): what it was writing is no file of the author's.

// Every change of a book folder, from reading the book to recording its
// version, is made under the folder's writer lock, whatever keeps its
// history: the changes of every session on the folder, in this process or
// another, wait for each other. Under it the writer first finishes what a
// writer before it left half done (ChangeJournal: the book is then its
// newest version or that writer's whole change), then makes its book the
// folder's current one, so that no change is saved over one it has not seen.

// A history that cannot be read gets no first version over what it lost:
// the book opens, and every step that needs the history says why.
static void startHistory(BookHistory &history, const Book &book, const fs::path &root) {
    try {
        if (!history.log(1).empty())
            return;
    } catch (const std::exception &) {
        return;
    }
    try {
        history.commitBook(BookSession::startOfHistory, BookIO::ownFiles(book, root));
    } catch (const std::exception &) {
        // A history that cannot record its first version still lets the
        // author open and edit the book; the next commit reports the problem.
    }
}

BookSession::BookSession(const fs::path &root) : root_(standardized(root)) {
    // Without a book there is nothing to lock (the folder may be missing):
    // the load says what is wrong.
    std::optional<FileSystem::FolderLock> lock;
    if (BookIO::isBook(root_))
        lock.emplace(root_);
    // A change stopped half way may have left the pages of the book before
    // it and after it side by side, more than a book has: such a folder is
    // refused only when it still is once the change is put back.
    bool beyondAnyBook = false;
    try {
        loadBook();
    } catch (const BookIOError &error) {
        if (error.kind() != BookIOError::Kind::beyondAnyBook)
            throw withWorkUnderWay(root_, error);
        beyondAnyBook = true;
    }
    history_ = HistoryFactory::open(root_, true);
    if (finishInterruptedChange(false) || beyondAnyBook)
        loadBook();
    startHistory(*history_, book_, root_);
    // The book is known again by the version its history begins with, now
    // that it has one.
    noteFolder();
}

BookSession::BookSession(const fs::path &root, std::unique_ptr<BookHistory> history)
    : root_(standardized(root)), history_(std::move(history)) {
    FileSystem::FolderLock lock(root_);
    loadBook();
    noteFolder();
}

void BookSession::noteFolder() {
    folder_ = FolderIdentity::of(root_);
    if (!folder_ || !folder_->born)
        mark_ = BookMark::of(*history_);
}

// The mark of the book the folder holds now; none when it cannot be told.
static std::optional<BookMark> markIn(const fs::path &folder) {
    try {
        return BookMark::in(folder);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool BookSession::isInItsFolder() const {
    if (FileSystem::sight(root_ / BookIO::bookFile).absent())
        return false;
    std::optional<FolderIdentity> now = FolderIdentity::of(root_);
    if (now && folder_) {
        if (std::optional<bool> same = folder_->sameFolderAs(*now))
            return *same;
    }
    return mark_ && markIn(root_) == mark_;
}

std::shared_ptr<const FolderHandle> BookSession::holdFolder() const {
    // Opened first, then judged: while it is held no folder made at the
    // path can share its number, so when the path names the book's folder
    // and, just after, the held one, the two are one.
    std::shared_ptr<const FolderHandle> held = FolderHandle::open(root_);
    if (!held || !isInItsFolder() || !held->isAt(root_))
        return nullptr;
    return held;
}

// What steps killed half way left, in the book, its history and its cache,
// goes with what they left half done: the files a writer still writes are
// locked (FileSystem::removeLeftover) and stay.
void BookSession::removeLeftovers() const {
    ChangeJournal::removeLeftovers(*history_);
    if (std::optional<fs::path> cache = BookPaths::cacheFolder(root_))
        ImageAnalyzer::removeLeftovers(*cache);
}

bool BookSession::finishInterruptedChange(bool mustBeReady) {
    try {
        history_->checkReady();
    } catch (const CommandError &) {
        // git's lock file may belong to a git still finishing the change:
        // nothing is put back while it is there. A change noted and not yet
        // put back may have left half of itself in the folder, which must
        // not be read as the book either.
        if (mustBeReady || ChangeJournal::isPending(*history_))
            throw;
        return false;
    }
    ChangeJournal::Recovery recovery = ChangeJournal::recover(*history_, root_);
    if (recovery.setAside)
        noteSetAside_ = std::move(recovery.setAside);
    changeUnfinished_.reset();
    if (!recovery.blocked) {
        removeLeftovers();
        return recovery.followed;
    }
    // Until that file can be looked at, the folder may hold half of the
    // change: what only reads the book reads it as it stands, and nothing
    // is changed on top of it.
    const std::string stopped = "The book's last change was stopped half way, and it cannot be "
                                "finished while " +
                                *recovery.blocked;
    if (mustBeReady)
        throw CommandError(stopped +
                           ". Nothing was changed: make that file and the folders it is in "
                           "readable to you, then try again.");
    changeUnfinished_ = stopped + ": the book is shown as its folder holds it. Make that file and "
                                  "the folders it is in readable to you, and the next change "
                                  "finishes it.";
    return false;
}

// The new book's second page: the bottom template with its one empty block.
static Page firstTextPage() {
    Page page{.id = "p02", .pageTemplate = Template::bottom};
    TextBlock block{.id = "text", .fit = Fit::automatic};
    block.zone = defaultZone(Template::bottom).value_or(NRect{0.07, 0.63, 0.86, 0.31});
    page.blocks.push_back(std::move(block));
    return page;
}

BookSession BookSession::create(const fs::path &at, const std::string &title,
                                const std::string &lang, const TrimSize &trim) try {
    NewBookFolder::refuse(at);
    Book book;
    book.title.insert_or_assign(lang, title);
    book.languages = {lang};
    book.trim = trim;
    book.order = {"p01", "p02"};
    book.pages.insert_or_assign("p01", Page{.id = "p01", .pageTemplate = Template::picture});
    book.pages.insert_or_assign("p02", firstTextPage());
    fs::create_directories(at);
    {
        // Another writer may have made a book here since the first look.
        FileSystem::FolderLock lock(at);
        NewBookFolder::refuse(at);
        // The history first, so that the files' temporary copies are made
        // where no version looks; "book.yaml" comes last, so that a create
        // stopped half way leaves no book.
        auto history = HistoryFactory::open(at, true);
        BookIO::save(book, at, history->makePrivateFolder());
    }
    return BookSession(at);
} catch (...) {
    FullDisk::rethrow(standardized(at));
}

// The pictures of an import stored for its first version on a thread of their
// own while they are analysed, which takes far longer; left to the version
// when no thread can start.
static std::future<BookHistory::StoredAhead> storedAhead(const BookHistory &history,
                                                         std::vector<std::string> files) {
    try {
        return std::async(std::launch::async, [&history, files = std::move(files)] {
            return history.storeAhead(files);
        });
    } catch (const std::system_error &) {
        return {};
    }
}

// The folder and those of its parents that are missing, innermost first.
static std::vector<fs::path> missingFolders(const fs::path &folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path path = fs::absolute(folder).lexically_normal();
         !path.empty() && !fs::exists(fs::symlink_status(path, error)); path = path.parent_path()) {
        missing.push_back(path);
        if (path == path.root_path())
            break;
    }
    return missing;
}

// Removes the folders an import made, innermost first, each only when it is
// empty: what anyone else put in one keeps it.
static void removeEmptyFolders(const std::vector<fs::path> &folders) {
    for (const fs::path &folder : folders) {
        std::error_code ignored;
        if (fs::is_directory(fs::symlink_status(folder, ignored)))
            fs::remove(folder, ignored);
    }
}

ImportedBook BookSession::importPDF(const fs::path &pdf, const fs::path &to,
                                    const std::optional<std::string> &title) try {
    NewBookFolder::refuse(to);
    // A failed import takes away what it made, and only that: the folders it
    // made on the way to the book's, and in the book's folder what
    // ImportCleanup says.
    const std::vector<fs::path> made = missingFolders(to);
    PDFImporter::Report report;
    std::unique_ptr<BookHistory> history;
    try {
        fs::create_directories(to);
        FileSystem::FolderLock lock(to);
        NewBookFolder::refuse(to);
        ImportCleanup cleanup(to);
        try {
            history = HistoryFactory::open(standardized(to), true);
            std::future<BookHistory::StoredAhead> storing;
            report = PDFImporter::importPDF(
                pdf, to, title,
                [&](const std::vector<std::string> &files) {
                    storing = storedAhead(*history, files);
                },
                &cleanup.pictures);
            BookHistory::StoredAhead stored;
            if (storing.valid())
                stored = storing.get();
            // Every file is new: the book's files, its pictures, their analyses
            // and its first version reach the disk together, in one flush.
            cleanup.saved = BookIO::changes(report.book, to);
            BookIO::apply(cleanup.saved, to, history->makePrivateFolder(), BookIO::Flush::byCaller);
            history->commitBook("Imported " + pdf.filename().string(),
                                BookIO::ownFiles(report.book, to), stored);
        } catch (...) {
            history.reset();
            cleanup.takeAway();
            throw;
        }
        FileSystem::flushFileSystem(to);
    } catch (...) {
        removeEmptyFolders(made);
        throw;
    }
    return ImportedBook{BookSession(to, std::move(history)), std::move(report.notes)};
} catch (...) {
    FullDisk::rethrow(standardized(to));
}

LayoutEngine BookSession::engine() const { return LayoutEngine(book_, root_); }

std::shared_ptr<LayoutEngine> BookSession::sharedEngine() const {
    if (!engine_)
        engine_ = std::make_shared<LayoutEngine>(book_, root_);
    return engine_;
}

CheckReport BookSession::check(const std::optional<std::vector<std::string>> &langs) const {
    return Checker::check(book_, *sharedEngine(), langs);
}

void BookSession::reload() {
    FileSystem::FolderLock lock(root_);
    finishInterruptedChange(false);
    loadBook();
}

void BookSession::loadBook() {
    if (!BookIO::isBook(root_))
        throw BookIOError::notABook(root_);
    // One reading gives the book and what it was made from.
    BookIO::FileBytes read = BookIO::readFiles(root_);
    setBook(BookIO::load(read));
    read_ = std::move(read);
}

void BookSession::prepareToWrite() {
    finishInterruptedChange(true);
    takeFolderAsItIs();
}

// The book's own files as the folder holds them: those of the book read from
// them, and every YAML file read.
static std::vector<std::string> ownFilesNow(const Book &book, const fs::path &root,
                                            const BookIO::FileBytes &read) {
    std::vector<std::string> files = BookIO::ownFiles(book, root);
    for (const auto &[path, bytes] : read)
        if (bytes)
            files.push_back(path);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// A writer rewrites the files it saves whole (a comment the author typed into
// a page file is not part of the book), and an edit made by hand since the
// newest version, in a file the change writes or any other, is in no version
// yet: it becomes a version of its own before the change writes anything.
void BookSession::keepOutsideChanges(const BookIO::FileBytes &now) {
    // A book file this user cannot read would be recorded as gone, and the
    // book was read without it: no change is made to it, and the author
    // hears which file stands in the way before a script runs on a book
    // that lacks it (a page it names would be no page).
    BookIO::refuseUnreadable(root_, BookIO::Refusal::change);
    history_->recordOutsideChanges(ownFilesNow(book_, root_, now));
}

// The change then works on the book as the folder holds it, the edit with
// it, read again when it changed since this session read it.
void BookSession::takeFolderAsItIs() {
    BookIO::FileBytes now = BookIO::readFiles(root_);
    keepOutsideChanges(now);
    if (now == read_)
        return;
    if (!BookIO::isBook(root_))
        throw BookIOError::notABook(root_);
    setBook(BookIO::load(now));
    read_ = std::move(now);
}

void BookSession::setBook(Book book) {
    if (!(book == book_))
        engine_.reset();
    book_ = std::move(book);
}

// A change that does not make its version would ride along unseen into the
// next one: what the change wrote, the pictures it copied in included, goes
// back out of the folder as its note says. A change that noted nothing
// wrote nothing, and whatever else is in the folder is the author's.
void BookSession::putBack(bool noted) {
    if (!noted)
        return;
    try {
        ChangeJournal::recover(*history_, root_);
    } catch (...) {
        // The note stays, and the next writer tries again.
    }
}

// The files the session reads the book from: its own, not ".gitignore".
static bool isBookFile(const std::string &path) {
    return path == BookIO::bookFile || path == BookIO::charactersFile || path.starts_with("pages/");
}

// The book was made from the files as the session read them: each file the
// save replaces or removes must still hold that when it does, or another
// program changed it since (an editor saved it, git wrote it), and the save
// would lose that change. The save checks it at the last moment, file by
// file, in the same step as the replacement where the file system allows it.
static void expectAsRead(const BookIO::FileBytes &read, std::vector<BookIO::FileChange> &changes) {
    for (BookIO::FileChange &change : changes) {
        if (!isBookFile(change.path))
            continue;
        auto found = read.find(change.path);
        change.before = found == read.end() ? std::nullopt : found->second;
    }
}

// The book's files as the change left them: its texts in place of what it
// replaced.
static void recordWritten(BookIO::FileBytes &read, const std::vector<BookIO::FileChange> &changes) {
    for (const BookIO::FileChange &change : changes) {
        if (!isBookFile(change.path))
            continue;
        if (change.text)
            read.insert_or_assign(change.path, *change.text);
        else
            read.erase(change.path);
    }
}

std::optional<Version> BookSession::saveAndRecord(const Book &book, const std::string &message,
                                                  ChangeNote note) {
    // A change that writes no file of the book has nothing to put back.
    bool noted = !note.files.empty() || !note.copies.empty();
    std::vector<BookIO::FileChange> changes;
    std::optional<Version> version;
    try {
        // A refused change takes the pictures the run copied in back out.
        changes = BookIO::changes(book, root_);
        expectAsRead(read_, changes);
        for (const BookIO::FileChange &change : changes) {
            std::optional<std::string> after;
            if (change.text)
                after = Hash::sha256Hex(*change.text);
            note.files.push_back({change.path, change.before, std::move(after)});
        }
        noted = noted || !note.files.empty();
        if (noted)
            ChangeJournal::write(*history_, note);
        BookIO::apply(changes, root_,
                      noted ? std::optional(history_->privateFolder()) : std::nullopt);
        version = history_->commitBook(message, BookIO::ownFiles(book, root_));
    } catch (...) {
        putBack(noted);
        throw;
    }
    if (noted)
        ChangeJournal::finish(*history_);
    // What the session wrote, not what the folder holds by now: a change
    // another program makes from here on is told apart at the next write.
    recordWritten(read_, changes);
    return version;
}

static bool changedMeanwhile(const BookIOError &error) {
    return error.kind() == BookIOError::Kind::changed;
}

static const char *changedElsewhere =
    "The book was changed elsewhere while this change was being made, so it was not saved. The "
    "book has been read again: make the change once more.";

std::optional<Version> BookSession::commit(const Book &book, const std::string &message) try {
    FileSystem::FolderLock lock(root_);
    finishInterruptedChange(true);
    // Edits made by hand since the newest version are recorded first, so
    // that none is lost whatever the save does.
    keepOutsideChanges(BookIO::readFiles(root_));
    // The book was made from the session's book: a save over changes made
    // since by another writer stops at the first file it would lose.
    std::optional<Version> version;
    try {
        version = saveAndRecord(book, message, ChangeNote{});
    } catch (const BookIOError &error) {
        if (!changedMeanwhile(error))
            throw;
        loadBook();
        throw CommandError(changedElsewhere);
    }
    setBook(book);
    return version;
} catch (...) {
    FullDisk::rethrow(root_);
}

std::string BookSession::versionMessage(const std::vector<std::string> &log) {
    if (log.empty())
        return "Check";
    if (log.size() == 1)
        return log.front();
    return log.front() + " (+" + std::to_string(log.size() - 1) + " more)";
}

BookSession::RunResult BookSession::run(std::string_view script,
                                        const std::optional<std::string> &lang,
                                        const std::optional<std::string> &message,
                                        CommandOrigin origin) {
    // The whole script is parsed first: a parse error changes nothing.
    return run(CommandParser::parse(script), lang, message, origin);
}

// How often a run is tried on a book that other programs keep changing.
static constexpr int runTries = 3;

BookSession::RunResult BookSession::run(const std::vector<ParsedCommand> &commands,
                                        const std::optional<std::string> &lang,
                                        const std::optional<std::string> &message,
                                        CommandOrigin origin) {
    return run(commands, lang, message, origin, RunCondition());
}

BookSession::RunResult BookSession::run(const std::vector<ParsedCommand> &commands,
                                        const std::optional<std::string> &lang,
                                        const std::optional<std::string> &message,
                                        CommandOrigin origin, const RunCondition &condition) try {
    FileSystem::FolderLock lock(root_);
    prepareToWrite();
    // A book file that another program wrote while the run worked stopped
    // the save, which put back what it had written: the script runs again on
    // the book as it is now, as the author would run it.
    for (int tried = 1;; ++tried) {
        try {
            return runOnce(commands, lang, message, origin, condition);
        } catch (const BookIOError &error) {
            if (!changedMeanwhile(error))
                throw;
            loadBook();
            if (tried == runTries)
                throw CommandError(changedElsewhere);
        }
    }
} catch (...) {
    FullDisk::rethrow(root_);
}

BookSession::RunResult BookSession::runOnce(const std::vector<ParsedCommand> &commands,
                                            const std::optional<std::string> &lang,
                                            const std::optional<std::string> &message,
                                            CommandOrigin origin, const RunCondition &condition) {
    if (condition)
        condition(book_);
    // The runner works on its own copy: a failing command throws before
    // anything is saved, and the copy is simply dropped.
    CommandRunner runner(book_, root_, lang, origin);
    // Pictures are copied in as the commands run, before the book is saved:
    // each copy is noted by its name before it is made, so that only the
    // run's own copies are ever taken out again.
    ChangeNote note;
    runner.beforeCopyingIn = [&](const std::string &copy, const fs::path &source) {
        note.copies.push_back({copy, Hash::sha256HexOfFile(source)});
        ChangeJournal::write(*history_, note);
    };
    // A copy killed half way would hold part of the picture, which is no
    // longer what the note says was copied, and would stay.
    runner.copyTemporaries = history_->privateFolder();
    try {
        for (const ParsedCommand &command : commands)
            runner.apply(command);
    } catch (...) {
        putBack(!note.copies.empty());
        throw;
    }
    auto name = message ? *message : versionMessage(runner.log);
    auto version = saveAndRecord(runner.book, name, std::move(note));
    setBook(std::move(runner.book));
    return RunResult{std::move(runner.log), std::move(version)};
}

std::optional<Version> BookSession::undo() try {
    FileSystem::FolderLock lock(root_);
    finishInterruptedChange(true);
    auto version = history_->undo();
    loadBook();
    return version;
} catch (...) {
    FullDisk::rethrow(root_);
}

std::optional<Version> BookSession::redo() try {
    FileSystem::FolderLock lock(root_);
    finishInterruptedChange(true);
    auto version = history_->redo();
    loadBook();
    return version;
} catch (...) {
    FullDisk::rethrow(root_);
}

std::optional<Version> BookSession::restore(const std::string &versionID,
                                            const std::string &message) try {
    FileSystem::FolderLock lock(root_);
    finishInterruptedChange(true);
    auto version = history_->restore(versionID, message);
    loadBook();
    return version;
} catch (...) {
    FullDisk::rethrow(root_);
}

std::optional<Book> BookSession::bookAt(const std::string &versionID) const {
    try {
        auto source = history_->source(versionID);
        if (!source)
            return std::nullopt;
        return BookIO::load(*source);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace plumet
