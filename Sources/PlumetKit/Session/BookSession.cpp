#include "Session/BookSession.hpp"

#include "Check/Checker.hpp"
#include "Commands/CommandRunner.hpp"
#include "History/HistoryFactory.hpp"
#include "Import/PDFImporter.hpp"
#include "Model/CommandError.hpp"
#include "Model/Template.hpp"
#include "Storage/BookIO.hpp"

#include <exception>
#include <set>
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

BookSession::BookSession(const fs::path &root) : root_(standardized(root)) {
    book_ = BookIO::load(root_);
    history_ = HistoryFactory::open(root_, true);
    if (!history_->log(1).empty())
        return;
    try {
        history_->commit(startOfHistory);
    } catch (const std::exception &) {
        // A history that cannot record its first version still lets the
        // author open and edit the book; the next commit reports the problem.
    }
}

// The new book's second page: the bottom template with its one empty block.
static Page firstTextPage() {
    Page page{.id = "p02", .pageTemplate = Template::bottom};
    TextBlock block{.id = "text", .fit = Fit::automatic};
    block.zone = defaultZone(Template::bottom).value_or(NRect{0.07, 0.63, 0.86, 0.31});
    page.blocks.push_back(std::move(block));
    return page;
}

// Saving a new book rewrites "book.yaml" and removes page files the new book
// lacks: over an existing book that would destroy it, so a new book refuses
// such a folder before writing anything.
static void refuseExistingBook(const fs::path &at) {
    if (BookIO::isBook(at))
        throw CommandError("The folder " + standardized(at).string() + " already holds a book.");
}

BookSession BookSession::create(const fs::path &at, const std::string &title,
                                const std::string &lang, const TrimSize &trim) {
    refuseExistingBook(at);
    Book book;
    book.title.insert_or_assign(lang, title);
    book.languages = {lang};
    book.trim = trim;
    book.order = {"p01", "p02"};
    book.pages.insert_or_assign("p01", Page{.id = "p01", .pageTemplate = Template::picture});
    book.pages.insert_or_assign("p02", firstTextPage());
    BookIO::save(book, at);
    return BookSession(at);
}

ImportedBook BookSession::importPDF(const fs::path &pdf, const fs::path &to,
                                    const std::optional<std::string> &title) {
    // The import also writes pictures under "images" before the save.
    refuseExistingBook(to);
    fs::create_directories(to);
    PDFImporter::Report report = PDFImporter::importPDF(pdf, to, title);
    BookIO::save(report.book, to);
    HistoryFactory::open(to, true)->commit("Imported " + pdf.filename().string());
    return ImportedBook{BookSession(to), std::move(report.notes)};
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

void BookSession::reload() { setBook(BookIO::load(root_)); }

void BookSession::setBook(Book book) {
    if (!(book == book_))
        engine_.reset();
    book_ = std::move(book);
}

std::optional<Version> BookSession::commit(const Book &book, const std::string &message) {
    BookIO::save(book, root_);
    setBook(book);
    return history_->commit(message);
}

std::string BookSession::versionMessage(const std::vector<std::string> &log) {
    if (log.empty())
        return "Check";
    if (log.size() == 1)
        return log.front();
    return log.front() + " (+" + std::to_string(log.size() - 1) + " more)";
}

// The files directly in the book's "images" folder.
static std::set<fs::path> pictureFiles(const fs::path &root) {
    std::set<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(root / "images", error), end; !error && it != end;
         it.increment(error))
        files.insert(it->path());
    return files;
}

// Commands copy pictures into the book as they run. When a later command of
// the script fails, those copies belong to no version and would slip into the
// next one unasked: remove the files that appeared during the run.
static void removeNewPictures(const fs::path &root, const std::set<fs::path> &before) {
    for (const auto &file : pictureFiles(root)) {
        std::error_code ignored;
        if (before.count(file) == 0 && fs::is_regular_file(fs::symlink_status(file, ignored)))
            fs::remove(file, ignored);
    }
}

BookSession::RunResult BookSession::run(std::string_view script,
                                        const std::optional<std::string> &lang,
                                        const std::optional<std::string> &message,
                                        CommandOrigin origin) {
    // The runner works on its own copy: a failing command throws before
    // anything is saved, and the copy is simply dropped.
    CommandRunner runner(book_, root_, lang, origin);
    auto picturesBefore = pictureFiles(root_);
    try {
        runner.run(script);
    } catch (...) {
        removeNewPictures(root_, picturesBefore);
        throw;
    }
    auto name = message ? *message : versionMessage(runner.log);
    try {
        BookIO::save(runner.book, root_);
    } catch (...) {
        // A save that stops half way leaves some files of the new book
        // beside the old ones; the next version would take them in unseen.
        // Put the session's book back (best effort: the disk may be what
        // failed) and take the pictures the script copied in away again.
        try {
            BookIO::save(book_, root_);
        } catch (...) {
        }
        removeNewPictures(root_, picturesBefore);
        throw;
    }
    setBook(std::move(runner.book));
    auto version = history_->commit(name);
    return RunResult{std::move(runner.log), std::move(version)};
}

std::optional<Version> BookSession::undo() {
    auto version = history_->undo();
    reload();
    return version;
}

std::optional<Version> BookSession::redo() {
    auto version = history_->redo();
    reload();
    return version;
}

std::optional<Version> BookSession::restore(const std::string &versionID,
                                            const std::string &message) {
    history_->restore(versionID);
    reload();
    return history_->commit(message);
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
