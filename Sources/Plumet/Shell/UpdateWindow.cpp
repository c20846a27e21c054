/*
 * Builds the non-modal update notice and keeps at most one alive. `show` finds the open window
 * through a guarded static pointer, closes it when it shows another release, and makes a new one
 * when none is visible; the window deletes itself on close, which in time clears that pointer.
 */
#include "Shell/UpdateWindow.hpp"

#include "Desktop/ApplicationIcon.hpp"
#include "Desktop/Browser.hpp"
#include "Desktop/TextStyles.hpp"
#include "Desktop/WindowFront.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace plumet {

namespace {

// A QPointer reads null once the window it guards is deleted, so a deleted window is never reused.
QPointer<UpdateWindow> &openWindow() {
    static QPointer<UpdateWindow> window;
    return window;
}

} // namespace

UpdateWindow *UpdateWindow::window() { return openWindow(); }

void UpdateWindow::show(const UpdateRelease &release) {
    QPointer<UpdateWindow> &window = openWindow();
    if (window && window->release_ != release)
        window->close();
    // A window just closed is only scheduled for deletion, so the pointer may still be set; the
    // visibility test makes a new window then.
    if (!window || !window->isVisible())
        window = new UpdateWindow(release);
    Desktop::bringToFront(window);
}

UpdateWindow::UpdateWindow(const UpdateRelease &release) : release_(release) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString("Software Update"));
    setWindowIcon(Desktop::applicationIcon());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    auto *icon = new QLabel(this);
    // Drawn at the screen's device pixel ratio so the 64-pixel icon stays sharp on high-density
    // displays.
    icon->setPixmap(Desktop::applicationIcon().pixmap(QSize(64, 64), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(10);
    auto *heading = new QLabel(QString("A new version of Talewick is available"), this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Desktop::scaledFont(1.25, QFont::Bold));
    column->addWidget(heading);
    auto *versions = new QLabel(QString("Talewick %1 is out — you have %2.")
                                    .arg(release.version, QCoreApplication::applicationVersion()),
                                this);
    // Plain text, so any markup in the feed's version string is shown as typed.
    versions->setTextFormat(Qt::PlainText);
    column->addWidget(versions);

    auto *notes = new QPlainTextEdit(release.notes, this);
    notes->setObjectName("updateNotes");
    notes->setReadOnly(true);
    notes->setMinimumSize(420, 180);
    column->addWidget(notes, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *later = new QPushButton(QString("Later"), this);
    auto *download = new QPushButton(QString("Open Download Page"), this);
    download->setObjectName("openDownloadPage");
    // Enter presses the download button.
    download->setDefault(true);
    download->setAutoDefault(true);
    buttons->addWidget(later);
    buttons->addWidget(download);
    column->addLayout(buttons);
    row->addLayout(column, 1);

    connect(later, &QPushButton::clicked, this, &QWidget::close);
    connect(download, &QPushButton::clicked, this, [this] {
        // Opens the page kept in release_, the release this window shows, then closes the window.
        Desktop::service<Browser>().open(release_.page);
        close();
    });
}

} // namespace plumet
