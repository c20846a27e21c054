/*
 * Keeps at most one release-notes dialog alive, remembered through a guarded pointer that clears
 * itself once the dialog, deleted on close, is gone. `show` builds the dialog on demand around a
 * WhatsNewView. `showIfUpdated` compares the stored last-seen version with the running one. The
 * item list is plain data that the view reads each time it is built.
 */
#include "Shell/WhatsNew.hpp"

#include "Desktop/ApplicationIcon.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/UserSettings.hpp"
#include "Desktop/WindowFront.hpp"
#include "Shell/WhatsNewView.hpp"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace plumet {

namespace {

constexpr const char *lastSeenKey = "plumet.lastSeenVersion";

// A function-local static, made on first use; QPointer turns null when the dialog is destroyed,
// which lets `show` build a new one.
QPointer<QWidget> &openWindow() {
    static QPointer<QWidget> window;
    return window;
}

} // namespace

std::vector<WhatsNew::Item> WhatsNew::items() {
    return {
        {"accessories-dictionary-symbolic", QString("A new name: Talewick"),
         QString("Books are now .twik files; books from the first version open and are renamed by "
                 "themselves.")},
        {"view-pages-facing", QString("Spreads or Pages"),
         QString("Choose in the toolbar: the book as it opens in print (page 1 on the right, then "
                 "pairs), or one card per page.")},
        {"view-readermode", QString("Two-page pictures are your call"),
         QString(
             "Mark a picture as spanning two pages in the Page panel; an import only proposes it, "
             "you confirm.")},
        {"window", QString("Fits small screens"),
         QString("The window opens inside your screen and shrinks to any size you like; panels "
                 "scroll.")},
        {"download", QString("Update notices"),
         QString("Talewick tells you when a new version is out (your package manager installs it); "
                 "Talewick ▸ Check for Updates… looks right now.")},
    };
}

QString WhatsNew::currentVersion() { return QCoreApplication::applicationVersion(); }

QWidget *WhatsNew::window() { return openWindow(); }

void WhatsNew::show() {
    QPointer<QWidget> &window = openWindow();
    if (!window) {
        // A dialog, so that Return presses "Got it"; never modal.
        auto *made = new QDialog;
        made->setAttribute(Qt::WA_DeleteOnClose);
        made->setWindowTitle(QString("What's New in Talewick"));
        made->setWindowIcon(Desktop::applicationIcon());
        made->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                             Qt::CustomizeWindowHint);
        // The view's done callback closes the dialog, which then deletes itself.
        auto *view = new WhatsNewView([made] { made->close(); }, made);
        made->setFixedSize(WhatsNewView::size);
        view->setFixedSize(WhatsNewView::size);
        // Centred from the fixed size rather than the frame geometry; without a screen the dialog
        // stays where the system places it.
        if (QScreen *screen = made->screen()) {
            QRect frame(QPoint(), WhatsNewView::size);
            frame.moveCenter(screen->availableGeometry().center());
            made->move(frame.topLeft());
        }
        window = made;
    }
    Desktop::bringToFront(window);
}

bool WhatsNew::showIfUpdated() {
    std::optional<std::string> seen = UserSettings::string(lastSeenKey);
    std::string current = Desktop::toUTF8(currentVersion());
    // The running version is stored before the comparison, so the window appears only on the first
    // launch of each version; an empty version is stored too but never shows it.
    UserSettings::setString(lastSeenKey, current);
    if (seen == current || current.empty())
        return false;
    show();
    return true;
}

} // namespace plumet
