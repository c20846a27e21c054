/*
 * Routes every request to open, create or import a book through one path, which ends in the
 * window-opening callback. `open` first renames a first-version folder in `migrated`, then either
 * remembers the book and asks for its window, sends a PDF to `importPDF`, or alerts. `newBook` and
 * `importPDF` make the folder through the book session and then go through `open`, so new books
 * also reach the recent list. That list is read from the user settings once in the constructor,
 * and `remember` writes the whole list back each time it changes.
 */
#include "Shell/Router.hpp"

#include "Desktop/Dialogs.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/UserSettings.hpp"
#include "Shell/DocumentTypes.hpp"

#include "Base/HomeFolder.hpp"
#include "Session/BookSession.hpp"
#include "Session/NewBookFolder.hpp"
#include "Storage/BookIO.hpp"

#include <QApplication>

#include <exception>

namespace plumet {

namespace fs = std::filesystem;

namespace {

constexpr const char *recentKey = "plumet.recent";
constexpr const char *openPanelPrefix = "twik.openPanel.";

// An absolute path without "." or ".." steps or a trailing separator, as the
// book session names its folder: two spellings of one folder compare equal.
fs::path standardized(const fs::path &path) {
    // A trailing separator survives lexically_normal, so "/a/b/" keeps an empty filename; dropping
    // it gives "/a/b", the spelling "/a/b" already has. The root "/" is kept as it is.
    fs::path normal = fs::absolute(path).lexically_normal();
    if (normal.filename().empty() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal;
}

std::string messageOf(const std::exception &error) {
    // An exception with an empty what() still gives the author a sentence to read.
    std::string message = error.what();
    return message.empty() ? "The book could not be made." : message;
}

void alert(const QString &message) { Desktop::service<Dialogs>().alert(message); }

// Why the path typed in a panel for a new or imported book cannot be that
// book: the library's rule for the folder the router would make.
std::optional<QString> newBookRefusal(const fs::path &typed) {
    // The refusal is judged on the folder that will actually be made from the typed path, not on
    // the typed text.
    auto why = NewBookFolder::refusal(DocumentTypes::bookFolder(fs::absolute(typed)));
    if (!why)
        return std::nullopt;
    return Desktop::toQString(*why);
}

// The wait cursor while the import reads the PDF (seconds for a long book).
class WaitCursor {
  public:
    // Restored in the destructor, so the cursor comes back even when the import throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

Router::Router(OpenWindow openWindow, QObject *parent)
    : QObject(parent), openWindow_(std::move(openWindow)) {
    // Empty entries and folders that are no longer books are dropped from memory only; the stored
    // list keeps them until the next `remember`.
    for (const std::string &path : UserSettings::strings(recentKey)) {
        if (!path.empty() && BookIO::isBook(path))
            recent_.emplace_back(path);
    }
}

void Router::open(const fs::path &url) {
    // Migration comes first, so the renamed path is the one remembered and opened.
    fs::path address = migrated(fs::absolute(url));
    if (!BookIO::isBook(address)) {
        if (DocumentTypes::hasExtension(address, "pdf")) {
            importPDF(address);
            return;
        }
        alert(QString("This folder is not a book."));
        return;
    }
    remember(address);
    openWindow_(address);
}

fs::path Router::migrated(const fs::path &url) {
    if (!DocumentTypes::hasExtension(url, DocumentTypes::plumetBook.extension) ||
        !BookIO::isBook(url))
        return url;
    fs::path target = url;
    target.replace_extension(DocumentTypes::taleWick.extension);
    std::error_code error;
    // symlink_status does not follow links, so even a dangling link at the new name counts as
    // taken. The error_code overloads report failures instead of throwing.
    if (fs::exists(fs::symlink_status(target, error)))
        return url;
    fs::rename(url, target, error);
    // When the rename fails, the book opens under its old name.
    return error ? url : target;
}

void Router::remember(const fs::path &url) {
    fs::path key = standardized(url);
    // Every entry that names the same folder is removed, whatever its spelling, before the new
    // spelling goes in front.
    std::erase_if(recent_, [&](const fs::path &entry) { return standardized(entry) == key; });
    recent_.insert(recent_.begin(), url);
    // With 10 entries already and a new book added, the list has 11 and the oldest is dropped.
    if (recent_.size() > recentLimit)
        recent_.resize(recentLimit);
    std::vector<std::string> paths;
    for (const fs::path &entry : recent_)
        paths.push_back(entry.string());
    UserSettings::setStrings(recentKey, paths);
    emit recentChanged();
}

fs::path Router::booksFolder() const {
    // Left to itself, a panel opens where the last panel was, which may be
    // the "exports" folder inside another book. Beside a book that lies
    // inside another (received so), it would be inside that one.
    if (recent_.empty())
        return HomeFolder::current();
    // The panel starts beside the newest recent book; `outsideBooks` lifts that folder above any
    // book it lies in.
    return NewBookFolder::outsideBooks(standardized(recent_.front()).parent_path());
}

void Router::importPDF(const std::optional<fs::path> &pdf) {
    Dialogs &dialogs = Desktop::service<Dialogs>();
    std::optional<fs::path> source = pdf;
    if (!source)
        source = dialogs.choosePDF(QString("Import a Picture Book PDF"));
    if (!source)
        return;
    // "Fox.pdf" proposes "Fox" with the current book extension.
    QString proposed = Desktop::fromPath(source->stem()) + "." +
                       Desktop::toQString(DocumentTypes::taleWick.extension);
    auto typed = dialogs.chooseNewBook(QString("Save the Imported Book"), booksFolder(), proposed,
                                       newBookRefusal);
    if (!typed)
        return;
    fs::path folder = DocumentTypes::bookFolder(fs::absolute(*typed));
    try {
        WaitCursor waiting;
        // Any exception from the import, including one for a folder it left half made, ends here
        // with an alert and no window.
        BookSession::importPDF(*source, folder);
    } catch (const std::exception &error) {
        alert(Desktop::toQString(messageOf(error)));
        return;
    }
    // The book's panel setting is keyed by its standardized folder, so its first window opens on
    // the check panel.
    UserSettings::setString(openPanelPrefix + standardized(folder).string(), "check");
    // Opening through `open` also puts the new book in the recent list.
    open(folder);
}

std::string Router::newBookLanguage(const QLocale &locale) {
    // The C locale and AnyLanguage have no language of their own to name.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return "en";
    QString code = QLocale::languageToCode(locale.language());
    return code.isEmpty() ? "en" : Desktop::toUTF8(code);
}

void Router::newBook() {
    QString proposed =
        QString("My Book") + "." + Desktop::toQString(DocumentTypes::taleWick.extension);
    auto typed = Desktop::service<Dialogs>().chooseNewBook(QString("New Book"), booksFolder(),
                                                           proposed, newBookRefusal);
    if (!typed)
        return;
    fs::path folder = DocumentTypes::bookFolder(fs::absolute(*typed));
    // The title is the folder's name without its extension: "My Book" for the proposed name.
    std::string title = folder.stem().string();
    try {
        // A new book gets the language of the default locale and the first trim size listed.
        BookSession::create(folder, title, newBookLanguage(), TrimSize::all().front());
    } catch (const std::exception &error) {
        alert(Desktop::toQString(messageOf(error)));
        return;
    }
    open(folder);
}

void Router::openPanel() {
    if (auto folder = Desktop::service<Dialogs>().chooseBookFolder())
        open(*folder);
}

} // namespace plumet
