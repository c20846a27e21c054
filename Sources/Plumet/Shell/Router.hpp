#pragma once

#include <QLocale>
#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

// The application's one road to a book: books opened from the file manager
// or the command line, the welcome window's buttons and recent list, and the
// New, Open and Import commands all come here. The router renames books of
// the first version to ".twik", turns away folders that are not books, sends
// PDFs to the import, keeps the recent list and asks for the book's window
// through the window-opening action the application gives it when it makes
// it. GUI thread.
class Router : public QObject {
    Q_OBJECT

  public:
    // Opens, or brings to the front, the book window of a folder.
    using OpenWindow = std::function<void(const std::filesystem::path &)>;

    // Reads the recent list ("plumet.recent"), keeping only the entries that
    // are still books; the stored list is left as it is until `remember`.
    // Books are opened through `openWindow`.
    explicit Router(OpenWindow openWindow, QObject *parent = nullptr);

    // Opens a book folder, imports a PDF, or turns the path away with the
    // alert "This folder is not a book.".
    void open(const std::filesystem::path &url);
    // Renames a first-version book "<name>.plumet" to "<name>.twik" when no
    // such folder exists yet; returns the path to use.
    std::filesystem::path migrated(const std::filesystem::path &url);
    // Puts the book at the front of the recent list (once, however its path
    // is spelled) and stores the list.
    void remember(const std::filesystem::path &url);
    // Imports a PDF (none: asks for one) into a new book chosen in a save
    // panel, and opens it on its check panel.
    void importPDF(const std::optional<std::filesystem::path> &pdf = std::nullopt);
    // Asks where to save a new book, creates it and opens it.
    void newBook();
    // Asks for a book folder and opens it.
    void openPanel();

    // The recent books, newest first, at most `recentLimit`.
    const std::vector<std::filesystem::path> &recent() const { return recent_; }
    // Where the panels for a new or imported book start: the folder of the
    // book made, imported or opened last (above every book it lies in),
    // else the home folder.
    std::filesystem::path booksFolder() const;
    static constexpr std::size_t recentLimit = 10;

    // The language of a new book in a locale: its language code ("de"), or
    // "en" for a locale without one.
    static std::string newBookLanguage(const QLocale &locale = QLocale());

  signals:
    void recentChanged();

  private:
    OpenWindow openWindow_;
    std::vector<std::filesystem::path> recent_;
};

} // namespace plumet
