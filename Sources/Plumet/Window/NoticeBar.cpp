/*
 * Builds a notice strip with a sign at its top left, a word-wrapped message that can be selected
 * with the mouse, and a row of buttons at its end. The label and the button row are kept as
 * members so that setMessage and addButton can reach them after construction.
 */
#include "Window/NoticeBar.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace plumet {

NoticeBar::NoticeBar(PanelLook::Sign sign, QWidget *parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    auto *mark = new QLabel(this);
    mark->setPixmap(PanelLook::sign(sign, 18, this));
    row->addWidget(mark, 0, Qt::AlignTop);
    // The label starts empty; setMessage fills it later.
    message_ = PanelLook::label(QString(), PanelLook::Style::callout, this);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The stretch of 1 gives the message all the spare width, so the buttons stay packed against
    // the bar's end and the text wraps instead of pushing them off.
    row->addWidget(message_, 1);
    // The button row takes its parent when added to the main row below.
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(6);
    row->addLayout(buttons_);
}

QString NoticeBar::message() const { return message_->text(); }

void NoticeBar::setMessage(const QString &message) { message_->setText(message); }

QPushButton *NoticeBar::addButton(const QString &text) {
    auto *button = new QPushButton(PanelLook::buttonText(text), this);
    // A click leaves the keyboard where the author types, and no key typed
    // there presses it; Tab reaches it.
    button->setFocusPolicy(Qt::TabFocus);
    buttons_->addWidget(button, 0, Qt::AlignVCenter);
    return button;
}

} // namespace plumet
