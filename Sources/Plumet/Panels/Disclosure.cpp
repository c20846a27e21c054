/*
 * Builds a collapsible group around a checkable tool button. The button's checked state is the
 * open state, so there is no separate flag. Its toggled signal turns the arrow and shows or hides
 * the content, and setContent makes new content match that state.
 */
#include "Panels/Disclosure.hpp"

#include "Desktop/PanelLook.hpp"

#include <QToolButton>
#include <QVBoxLayout>

namespace plumet {

Disclosure::Disclosure(const QString &title, QWidget *parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    toggle_ = new QToolButton(this);
    toggle_->setText(PanelLook::buttonText(title));
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    layout_->addWidget(toggle_, 0, Qt::AlignLeft);
    connect(toggle_, &QToolButton::toggled, this, [this](bool open) {
        toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        // Toggling before setContent only turns the arrow, and setContent then reads the state.
        if (content_)
            content_->setVisible(open);
    });
}

void Disclosure::setContent(QWidget *content) {
    content_ = content;
    content->setParent(this);
    layout_->addWidget(content);
    content->setVisible(isOpen());
}

bool Disclosure::isOpen() const { return toggle_->isChecked(); }

void Disclosure::setOpen(bool open) { toggle_->setChecked(open); }

} // namespace plumet
