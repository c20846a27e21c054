#pragma once

#include "Shell/Router.hpp"
#include "Shell/StoreKeeper.hpp"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QMainWindow;
class QWindow;

namespace plumet {

class Alert;
class AppMenus;
class BookStore;
class BookWindowLoader;
class WelcomeWindow;

// The application's windows and what they share: the router, the menus, the
// welcome window, one window per open book folder and the settings window.
// It knows which book window has focus, whose store the menu commands act
// on, and keeps the application reachable: when the last book window closes
// the welcome window comes back, and when no window is left at all the
// application quits, once the work of closed book windows has come back.
// One per process, made by main (or a test) after the QApplication. GUI
// thread.
class PlumetApp : public QObject {
    Q_OBJECT

  public:
    explicit PlumetApp(QObject *parent = nullptr);
    ~PlumetApp() override;

    Router &router() { return *router_; }
    AppMenus &menus() { return *menus_; }

    // Opens the book window of a folder, or brings the one it has to the
    // front. The router opens its books through it, and each book it opens
    // makes the welcome window give way, 0.3 s later, once the book's window
    // is on screen.
    void openBookWindow(const std::filesystem::path &folder);
    // The open window of a book folder, however its path is spelled.
    BookWindowLoader *bookWindow(const std::filesystem::path &folder) const;
    std::vector<BookWindowLoader *> bookWindows() const;

    // A book window whose book was found in another folder (it had been
    // moved or renamed while open) is that folder's window from now on, and
    // the folder comes first among the recent books.
    void bookMoved(BookWindowLoader &window, const std::filesystem::path &to);

    // The store of a book window that closes is kept while its long jobs
    // run (see StoreKeeper), and a window of that book opened meanwhile
    // takes it back.
    void keepStore(const std::filesystem::path &folder, std::unique_ptr<BookStore> store);
    std::unique_ptr<BookStore> takeKeptStore(const std::filesystem::path &folder);
    StoreKeeper &storeKeeper() { return *keeper_; }
    // A window of the book opens with `store`: what the jobs of its window
    // closed before left for the author (see StoreKeeper::handOver).
    void handOverLateNews(const std::filesystem::path &folder, BookStore &store);

    // Shows the welcome window, made anew when it was closed.
    void showWelcome();
    // The normal start: shows the welcome window and, once it is on screen,
    // opens the books asked for at launch through the router, so that their
    // windows come in front of it; the welcome window stays behind them.
    void openAtLaunch(const std::vector<std::filesystem::path> &paths);
    WelcomeWindow *welcomeWindow() const;
    // Shows the settings window, or brings it to the front.
    void showSettings();
    QMainWindow *settingsWindow() const;

    // The store of the book window that has focus (or whose sheet or alert
    // has it); none while another window or no window has focus.
    BookStore *focusedStore() const;

    // The Quit command: closes every window and asks to end the event loop.
    // While a book's long job has its result still to commit (an assistant
    // answer, a picture, an edition), the author is asked first, the jobs
    // named (QuitQuestion): to wait, and the windows close as they do one by
    // one and the application ends once the last result is committed; or to
    // quit anyway and lose them. The question follows the jobs while it is
    // up; once none is left, it goes and the quit goes on. The signals that
    // end a session come here too.
    // While a quit asks its questions, a further request to quit does
    // nothing: the question stands, and the quit goes on after its answer.
    // One that comes while a question about typed words is up that no quit
    // asked is made again after the author's answer, unless the author
    // cancelled and kept the words (TypedWords::quitAfterAnswer).
    void quit();
    // What each long job of every book under way does, and in which book.
    std::vector<std::string> workUnderWay() const;
    // How many results those jobs are to give (an edition waiting its turn
    // is one).
    std::size_t resultsUnderWay() const;
    // The stores of the open book windows and the kept ones.
    std::vector<const BookStore *> stores() const;

    // Brings the application's front window forward (a second launch
    // without books): the welcome window, else a book window.
    void bringForward();

    // Asks to quit once the welcome window has painted itself, for the
    // start-up benchmark.
    void quitAfterFirstPaint();

    // While held, a closing window neither brings the welcome window back nor
    // ends the application: the window snapshot mode opens and closes windows
    // of its own and quits by itself when it is done.
    void setWindowRulesHeld(bool held) { windowRulesHeld_ = held; }

  signals:
    void focusedStoreChanged();
    // A book window has its store: `stores` lists one more.
    void storesChanged();
    // No window is left, or the author chose Quit: main ends the event loop.
    void quitRequested();

  private:
    void openFromRouter(const std::filesystem::path &folder);
    void windowClosed(bool bookWindow);
    // Quits once no window is shown, and no closed window's store still
    // waits for its work.
    void quitWhenNothingIsLeft();
    void quitWhenJobsAreDone();
    void followFocus();
    // Tells the failures of closed windows' jobs: over the welcome window,
    // or on the screen when no window is shown; otherwise they wait for the
    // welcome window or for their book's window.
    void tellLateFailures();
    static std::filesystem::path identity(const std::filesystem::path &folder);

    std::unique_ptr<Router> router_;
    std::unique_ptr<AppMenus> menus_;
    std::unique_ptr<StoreKeeper> keeper_;
    std::map<std::filesystem::path, QPointer<BookWindowLoader>> books_;
    // Book windows closed and not yet gone, with their stores.
    std::vector<QPointer<BookWindowLoader>> closing_;
    QPointer<WelcomeWindow> welcome_;
    QPointer<QMainWindow> settings_;
    QPointer<BookStore> focusedStore_;
    QPointer<Alert> lateAlert_;
    bool quitting_ = false;
    // The author chose to wait for the jobs before the application ends.
    bool quitWhenDone_ = false;
    // A quit is asking its questions or closing the windows.
    bool quitUnderWay_ = false;
    bool welcomeStays_ = false; // while the books of the launch open
    bool windowRulesHeld_ = false;
};

} // namespace plumet
