// Window imaging for the snapshot mode: the pictures of windows, the mode's
// own windows, and the searches the tour makes among the application's.
#include "Snapshot/SnapshotMode.hpp"
#include "Snapshot/SnapshotWindows.hpp"

#include "Desktop/Alert.hpp"
#include "Desktop/QtImage.hpp"
#include "Desktop/WindowFront.hpp"

#include "Export/Exporter.hpp"

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <exception>

namespace plumet {

namespace fs = std::filesystem;

namespace {

// The application's windows in the order they were made: the searches take
// "the earlier" of two windows, and QApplication::topLevelWidgets() comes in
// no fixed order. Windows never shown (with no platform window yet) come last.
std::vector<QWidget *> applicationWindows() {
    // Each widget is ranked by where its platform window sits in the creation-ordered window list;
    // a widget with no platform window gets made.size(), one past every real index. The stable
    // sort keeps topLevelWidgets() order among widgets of equal rank.
    QWindowList made = QGuiApplication::topLevelWindows();
    auto place = [&](const QWidget *widget) {
        qsizetype at = made.indexOf(widget->windowHandle());
        return at < 0 ? made.size() : at;
    };
    QWidgetList widgets = QApplication::topLevelWidgets();
    std::vector<QWidget *> windows(widgets.begin(), widgets.end());
    std::stable_sort(windows.begin(), windows.end(),
                     [&](const QWidget *a, const QWidget *b) { return place(a) < place(b); });
    return windows;
}

} // namespace

std::optional<QImage> SnapshotMode::windowImage(QWidget *window) {
    // The window draws itself at its screen's pixel ratio: no window system
    // capture exists here, so there is no title bar or frame in the picture.
    if (!window || !window->isVisible())
        return std::nullopt;
    // A null pixmap is handled like a hidden window, so callers see one "no image" case.
    QPixmap picture = window->grab();
    if (picture.isNull())
        return std::nullopt;
    return picture.toImage();
}

// Every call leaves exactly one note: "no image", "not written" with the reason, or the pixel
// size, such as "01-welcome: 660×416".
void SnapshotMode::save(const std::string &name, QWidget *window) {
    std::optional<QImage> picture = windowImage(window);
    if (!picture) {
        note(name + ": no image");
        return;
    }
    try {
        if (!outputFolder())
            throw std::runtime_error("no output folder");
        Exporter::writePNG(Desktop::toRGBAImage(*picture), *outputFolder() / (name + ".png"));
    } catch (const std::exception &error) {
        note(name + ": not written — " + error.what());
        return;
    }
    note(name + ": " + std::to_string(picture->width()) + "×" + std::to_string(picture->height()));
}

// The caller owns the returned window, and the window owns the content through the layout. With
// zero margins and spacing, the window's client size equals contentSize. Centring works on the
// client rect, not the frame. For example, 660×416 on a visible area of 1440×875 at top 25 puts
// the top left at (390, 255). With no screen, the position is left as it is.
std::unique_ptr<QWidget> SnapshotMode::openModeWindow(QWidget *content, QSize contentSize,
                                                      const QString &title) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    window->resize(contentSize);
    if (std::optional<ScreenArea> screen = screenOf(window.get())) {
        QRect frame(QPoint(), contentSize);
        frame.moveCenter(screen->visible.center());
        window->move(frame.topLeft());
    }
    Desktop::bringToFront(window.get());
    return window;
}

// Only a visible, window-modal, non-Alert dialog counts, and its parent's top-level window must be
// the given window. When several dialogs match, the earliest-made one is returned.
QDialog *SnapshotMode::attachedSheet(const QWidget *window) {
    if (!window)
        return nullptr;
    for (QWidget *candidate : applicationWindows()) {
        auto *dialog = qobject_cast<QDialog *>(candidate);
        if (!dialog || qobject_cast<Alert *>(dialog) || !dialog->isVisible() ||
            dialog->windowModality() != Qt::WindowModal || !dialog->parentWidget())
            continue;
        if (dialog->parentWidget()->window() == window)
            return dialog;
    }
    return nullptr;
}

// The title must match exactly. The earliest-made visible window wins, and except is skipped, so
// the caller's own window with the same title is not returned.
QWidget *SnapshotMode::windowTitled(const QString &title, const QWidget *except) {
    for (QWidget *window : applicationWindows()) {
        if (window != except && window->isVisible() && window->windowTitle() == title)
            return window;
    }
    return nullptr;
}

// Falls back to the primary screen when the window is null or has no screen. The result is empty
// only when there is no screen at all. The visible area is the available geometry.
std::optional<SnapshotMode::ScreenArea> SnapshotMode::screenOf(const QWidget *window) {
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return ScreenArea{screen->geometry(), screen->availableGeometry()};
}

// The QPointers become null if those windows are deleted later, so a deleted window can never
// match one made after it.
SnapshotMode::NewWindowSearch::NewWindowSearch() {
    for (QWidget *window : applicationWindows())
        before_.emplace_back(window);
}

SnapshotMode::NewWindowSearch::Look SnapshotMode::NewWindowSearch::look() const {
    Look look;
    for (QWidget *window : applicationWindows()) {
        bool known = std::any_of(before_.begin(), before_.end(),
                                 [&](const QPointer<QWidget> &old) { return old == window; });
        if (known || !window->isVisible())
            continue;
        QRect frame = window->frameGeometry();
        // Only frames wider than 300 count, so a narrow new window is never picked.
        if (frame.width() <= 300)
            continue;
        // On equal heights the earlier-made window stays the tallest.
        if (!look.tallest || frame.height() > look.tallest->frameGeometry().height())
            look.tallest = window;
    }
    // A window can be the tallest without being found, for example a new 400×300 window.
    look.found = look.tallest && look.tallest->frameGeometry().height() > 320;
    return look;
}

} // namespace plumet
