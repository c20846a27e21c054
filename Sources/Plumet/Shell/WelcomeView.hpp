#pragma once

#include <QWidget>

#include <filesystem>

class QVBoxLayout;

namespace plumet {

class Router;

// The welcome window's content: on the left the application, its tagline
// and its three ways into a book (new, open, import); on the right the
// recent books, newest first, each opening with one click, in a list that
// scrolls within the view's fixed height. It shows the router's recent list
// and redraws whenever it changes; every action goes to the router.
class WelcomeView : public QWidget {
    Q_OBJECT

  public:
    explicit WelcomeView(Router &router, QWidget *parent = nullptr);

    // The two lines of a recent entry: the folder's name without its
    // extension, and the folder that holds it.
    static QString entryName(const std::filesystem::path &book);
    static QString entryFolder(const std::filesystem::path &book);

    static constexpr int columnWidth = 330;
    static constexpr int height = 420;

  private:
    void showRecent();

    Router &router_;
    QVBoxLayout *recentList_ = nullptr;
};

} // namespace plumet
