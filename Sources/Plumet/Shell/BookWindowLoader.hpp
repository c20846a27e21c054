#pragma once

#include <QMainWindow>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace plumet {

class BookStore;
class PlumetApp;

// The window of one book folder: it carries the application's menus, opens
// the book and owns its store for as long as it is open (when it closes
// while the store's long jobs run, the application keeps the store until
// they are committed). While the book opens it shows "Opening…"; when it
// cannot be opened, the error's description; then the book window's content
// over the store. Made by the application's window-opening action, one per
// book folder; deleted when it is closed. Closing it asks first about words
// typed and not saved in it.
class BookWindowLoader : public QMainWindow {
    Q_OBJECT

  public:
    BookWindowLoader(std::filesystem::path url, PlumetApp &app);
    ~BookWindowLoader() override;

    // The book folder this window opens; the folder its book was found in
    // once it was moved while open.
    const std::filesystem::path &url() const { return url_; }
    // The open book, once loaded.
    BookStore *store() const { return store_.get(); }
    // What stopped the loading, if it failed.
    const std::optional<std::string> &error() const { return error_; }

    static constexpr QSize defaultSize{1280, 780};

  signals:
    // The loading ended, with a store or an error.
    void loaded();
    // The author closed the window; it is deleted soon after.
    void closed();

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void load();
    void showTitle();
    void followBook();

    std::filesystem::path url_;
    std::filesystem::path root_; // the store's book folder, as last seen
    PlumetApp &app_;
    std::unique_ptr<BookStore> store_;
    std::optional<std::string> error_;
    bool loadStarted_ = false;
};

} // namespace plumet
