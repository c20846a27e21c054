#include "Shell/WelcomeWindow.hpp"

#include "Shell/AppMenus.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/Router.hpp"
#include "Shell/WelcomeView.hpp"

#include <QCloseEvent>
#include <QLayout>
#include <QScreen>
#include <QTimer>

namespace plumet {

WelcomeWindow::WelcomeWindow(PlumetApp &app)
    : app_(app), view_(new WelcomeView(app.router(), this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Router::welcomeTitle());
    app_.menus().addAppMenus(*this);
    setCentralWidget(view_);
    // The size follows the content and cannot be changed by the author.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void WelcomeWindow::showCentred() {
    if (!isVisible()) {
        adjustSize();
        if (QScreen *screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
}

void WelcomeWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    Router &router = app_.router();
    router.setOpenWindow(app_.openWindowAction());
    std::vector<std::filesystem::path> waiting = router.takePending();
    if (waiting.empty())
        return;
    // This window goes on screen after the event: the books open once it
    // is there, so that their windows come in front of it.
    QTimer::singleShot(0, &app_, [app = &app_, waiting] {
        for (const auto &book : waiting)
            app->openBookWindow(book);
    });
}

void WelcomeWindow::closeEvent(QCloseEvent *event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

} // namespace plumet
