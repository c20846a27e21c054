/*
 * Shows and changes whether the selected page starts a two-page picture: a tinted suggestion box
 * with its question and two answers, and below it a check box with a line saying which half this
 * page holds. The constructor builds the parts once and wires each button to the store. `show`
 * then fills in the text, visibility and check state from the page, and keeps the page's id for
 * the handlers to pass on. Every change goes through the store, so the view changes only when
 * `show` runs again.
 */
#include "Panels/TwoPagePicture.hpp"

#include "Desktop/PanelLook.hpp"
#include "Desktop/QtText.hpp"
#include "Store/BookStore.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace plumet {

// "Pages 5–6": the page and the next, with an en dash.
static std::string pagePair(std::size_t number) {
    return "Pages " + std::to_string(number) + "\u2013" + std::to_string(number + 1);
}

TwoPagePicture::TwoPagePicture(BookStore &store, QWidget *parent) : QWidget(parent), store_(store) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    suggestion_ = new QFrame(this);
    suggestion_->setObjectName("suggestion");
    suggestion_->setStyleSheet(QString("QFrame#suggestion { background: %1; border-radius: 8px; }")
                                   .arg(PanelLook::css(PanelLook::accent(this, 0.08))));
    auto *box = new QHBoxLayout(suggestion_);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(8);
    auto *sign = new QLabel(suggestion_);
    sign->setPixmap(PanelLook::sign(PanelLook::Sign::twoPages, 16, this));
    box->addWidget(sign, 0, Qt::AlignTop);
    auto *offer = new QVBoxLayout;
    offer->setSpacing(6);
    question_ = PanelLook::label(QString(), PanelLook::Style::callout, suggestion_);
    question_->setWordWrap(true);
    offer->addWidget(question_);
    auto *buttons = new QHBoxLayout;
    make_ = new QPushButton("Make It a Two-Page Picture", suggestion_);
    make_->setDefault(true);
    keepSeparate_ = new QPushButton("Keep Separate", suggestion_);
    for (QPushButton *button : {make_, keepSeparate_}) {
        PanelLook::small(button);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    offer->addLayout(buttons);
    box->addLayout(offer, 1);
    column->addWidget(suggestion_);

    toggle_ = new QCheckBox("Two-page picture", this);
    column->addWidget(toggle_);
    explanation_ = PanelLook::label(QString(), PanelLook::Style::caption, this);
    explanation_->setWordWrap(true);
    // Indents the explanation by the check box's hinted height so it lines up past the check mark.
    explanation_->setContentsMargins(toggle_->sizeHint().height(), 0, 0, 0);
    PanelLook::secondary(explanation_);
    column->addWidget(explanation_);

    // Each runs with a copy of the page's id: the run rebuilds this view.
    connect(make_, &QPushButton::clicked, this,
            [this] { store_.answerSpreadOffer(std::string(pageID_), true); });
    connect(keepSeparate_, &QPushButton::clicked, this,
            [this] { store_.answerSpreadOffer(std::string(pageID_), false); });
    connect(toggle_, &QCheckBox::clicked, this,
            [this](bool on) { store_.setSpread(std::string(pageID_), on); });
}

void TwoPagePicture::show(const Page &page, std::size_t number, std::size_t pageCount) {
    pageID_ = page.id;
    suggestion_->setVisible(page.spreadSuggested);
    question_->setText(Desktop::toQString(
        pagePair(number) + " share one wide picture. Make it one picture across both pages?"));
    // A right half counts back, so for page 6 the text names page 5; any other spread side, or
    // none, gets the left-half text.
    bool right = page.spread == SpreadSide::right;
    explanation_->setText(Desktop::toQString(
        right ? "This page shows the right half; the left half is on page " +
                    std::to_string(static_cast<long long>(number) - 1) + "."
              : std::string("The picture spans this page and the next (left half here).")));
    // The box always shows the page's own state, also after a run that failed.
    toggle_->setChecked(page.spread.has_value());
    // The last page in the order cannot start a spread, since no page follows it. With number 3 of
    // 3 and no spread, the box is disabled; a page already part of a spread stays enabled so it
    // can be turned off. A page out of the order (number 0) stays enabled unless pageCount is also
    // 0.
    toggle_->setEnabled(!(number == pageCount && !page.spread));
}

} // namespace plumet
