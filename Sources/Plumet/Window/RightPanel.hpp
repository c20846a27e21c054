#pragma once

#include "Store/SidePanel.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QToolButton;
class QVBoxLayout;

namespace plumet {

class BookStore;

// The inspector column: a row of four segments that chooses the store's
// `panel`, a divider, and the chosen panel's view. The view is made anew
// whenever the panel changes, so a panel's own state starts fresh each time
// it is opened; the store's panel is the only state.
class RightPanel : public QWidget {
    Q_OBJECT

  public:
    explicit RightPanel(BookStore &store, QWidget *parent = nullptr);

    // The segment of a panel and the panel view shown now.
    QToolButton *segment(SidePanel panel) const;
    QWidget *panelView() const { return view_; }
    std::optional<SidePanel> shownPanel() const { return shown_; }

  private:
    void follow();

    BookStore &store_;
    QButtonGroup *segments_ = nullptr;
    QVBoxLayout *layout_ = nullptr;
    QPointer<QWidget> view_;
    std::optional<SidePanel> shown_;
};

} // namespace plumet
