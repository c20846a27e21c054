/*
 * Builds the welcome window around a welcome view fed by the application's router and adds the
 * application's menus to it. It is centred on its screen when first shown. A close that goes
 * through emits `closed` before the deletion that WA_DeleteOnClose brings.
 */
#include "Shell/WelcomeWindow.hpp"

#include "Shell/AppMenus.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/WelcomeView.hpp"

#include <QCloseEvent>
#include <QLayout>
#include <QScreen>

namespace plumet {

WelcomeWindow::WelcomeWindow(PlumetApp &app) : view_(new WelcomeView(app.router(), this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title());
    app.menus().addAppMenus(*this);
    setCentralWidget(view_);
    // The size follows the content and cannot be changed by the author.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QString WelcomeWindow::title() { return QString("Welcome to Talewick"); }

void WelcomeWindow::showCentred() {
    // Only a hidden window is resized and centred, so showing one already on screen leaves it
    // where it is; adjustSize comes first so the frame has its final size.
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

void WelcomeWindow::closeEvent(QCloseEvent *event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

} // namespace plumet
