#pragma once

#include <QMainWindow>

namespace plumet {

class PlumetApp;
class WelcomeView;

// The window the application shows when it starts, titled "Welcome to
// Talewick": the welcome view under the application's own menus, its size
// fixed by its content. Deleted when it is closed.
class WelcomeWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit WelcomeWindow(PlumetApp &app);

    WelcomeView &view() const { return *view_; }

    // "Welcome to Talewick".
    static QString title();

    // Shows the window centred on its screen.
    void showCentred();

  signals:
    // The window was closed; it is deleted soon after.
    void closed();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    WelcomeView *view_;
};

} // namespace plumet
