#pragma once

#include <QMainWindow>

namespace plumet {

class PlumetApp;
class WelcomeView;

// The window the application shows when it starts, titled "Welcome to
// Talewick" (the router finds it by that title): the welcome view under the
// application's own menus, its size fixed by its content. Each time it comes
// on screen it hands the router the window-opening action and opens the
// books that waited for one, which stand in front of it. Deleted when it is
// closed.
class WelcomeWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit WelcomeWindow(PlumetApp &app);

    WelcomeView &view() const { return *view_; }

    // Shows the window centred on its screen.
    void showCentred();

  signals:
    // The window was closed; it is deleted soon after.
    void closed();

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    PlumetApp &app_;
    WelcomeView *view_;
};

} // namespace plumet
