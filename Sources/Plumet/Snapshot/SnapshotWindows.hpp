#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace plumet::SnapshotMode {

// A window of the mode's own around `content`, which it takes: the content
// fills it at `contentSize` points, under `title`; centred on its screen,
// shown and brought to the front. The mode closes it itself.
std::unique_ptr<QWidget> openModeWindow(QWidget *content, QSize contentSize, const QString &title);

// The sheet open over `window`: a shown window-modal dialog that belongs to
// it (an alert is no sheet); none when there is none.
QDialog *attachedSheet(const QWidget *window);

// The first shown window, other than `except`, whose title is `title`.
QWidget *windowTitled(const QString &title, const QWidget *except);

// The screen a window lies on (else the primary screen): its whole area and
// the part windows may use (without panels and docks), in points.
struct ScreenArea {
    QRect frame;
    QRect visible;
};
std::optional<ScreenArea> screenOf(const QWidget *window);

// Looks for a window that an action opens: made before the action, it
// remembers every window there is; a look afterwards takes the new windows
// that are shown and wider than 300 points, and picks the tallest (the
// earlier of two as tall). The look succeeds when that window is taller than
// 320 points; after the last look the caller may take it all the same.
class NewWindowSearch {
  public:
    NewWindowSearch();

    struct Look {
        QWidget *tallest = nullptr;
        bool found = false;
    };
    Look look() const;

  private:
    std::vector<QPointer<QWidget>> before_;
};

} // namespace plumet::SnapshotMode
