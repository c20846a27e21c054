#include "Window/RightPanel.hpp"

#include "Desktop/Icons.hpp"
#include "Desktop/PanelLook.hpp"
#include "Panels/PanelFactory.hpp"
#include "Store/BookStore.hpp"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace plumet {

namespace {

struct Segment {
    SidePanel panel;
    const char *label;
    const char *icon;
};

// One segment per panel, in the panels' order.
constexpr Segment segmentTable[] = {
    {SidePanel::page, "Page", "adjustlevels"},
    {SidePanel::assistant, "Assistant", "tools-wizard"},
    {SidePanel::check, "Check", "dialog-ok-apply"},
    {SidePanel::history, "History", "view-history"},
};

} // namespace

RightPanel::RightPanel(BookStore &store, QWidget *parent) : QWidget(parent), store_(store) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);
    segments_ = new QButtonGroup(this);
    segments_->setExclusive(true);
    for (const Segment &segment : segmentTable) {
        auto *button = new QToolButton(this);
        button->setText(segment.label);
        button->setIcon(Icons::themed(segment.icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segments_->addButton(button, int(segment.panel));
        row->addWidget(button);
    }
    layout_->addLayout(row);

    layout_->addWidget(PanelLook::divider(this));

    connect(segments_, &QButtonGroup::idClicked, this,
            [this](int id) { store_.setPanel(SidePanel(id)); });
    store_.onChange(BookStore::Change::panel, this, &RightPanel::follow);
    follow();
}

QToolButton *RightPanel::segment(SidePanel panel) const {
    return static_cast<QToolButton *>(segments_->button(int(panel)));
}

// Shows the store's panel: its segment checked and, when it is another panel
// than the one shown, a new view of it.
void RightPanel::follow() {
    SidePanel panel = store_.panel();
    segment(panel)->setChecked(true);
    if (shown_ == panel && view_)
        return;
    if (view_) {
        // The old view may be the sender of the change; it goes once the
        // event loop is back.
        layout_->removeWidget(view_);
        view_->hide();
        view_->deleteLater();
    }
    shown_ = panel;
    view_ = makePanel(panel, store_, this);
    layout_->addWidget(view_, 1);
    view_->show();
}

} // namespace plumet
