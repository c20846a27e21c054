/*
 * Keeps the bar in step with the store. `follow` reads the busy line, the check state and the
 * report, turns them into an `Activity` through the static `activity`, and fills the two labels on
 * the right. `showActivity` swaps the progress bar for the mark, and `elide` cuts the summary to
 * the label's width, again after each resize. The event filter on the summary label turns a left
 * click on its words into opening the check panel, except while something is in progress.
 */
#include "Window/StatusBar.hpp"

#include "Desktop/Icons.hpp"
#include "Desktop/MessageText.hpp"
#include "Desktop/QtText.hpp"
#include "Store/BookStore.hpp"

#include "Base/Numbers.hpp"
#include "Model/LanguageNames.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

namespace plumet {

using Desktop::toQString;

// A plain-text label in the dimmed placeholder colour, used for the style and page readouts on the
// right.
static QLabel *secondaryLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

StatusBar::StatusBar(BookStore &store, QWidget *parent) : QWidget(parent), store_(store) {
    // The callout size, a little under the window's text.
    QFont callout = font();
    callout.setPointSizeF(callout.pointSizeF() * 0.92);
    setFont(callout);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0); // turning, without a known end
    progress_->setTextVisible(false);
    progress_->setFixedSize(48, 8);
    row->addWidget(progress_);

    mark_ = new QLabel(this);
    row->addWidget(mark_);

    summary_ = new QLabel(this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(false);
    // A long busy line is cut, never wrapped and never widening the window.
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    summary_->setMinimumWidth(40);
    // This filter is what lets `eventFilter` below see clicks on the summary.
    summary_->installEventFilter(this);
    row->addWidget(summary_, 1);

    style_ = secondaryLabel(this);
    page_ = secondaryLabel(this);
    row->addWidget(style_);
    row->addWidget(page_);

    using Change = BookStore::Change;
    // Each change that can alter any readout reruns `follow`; the call right after fills the bar
    // before any change comes.
    store_.onChange(Change::busy | Change::checking | Change::checkError | Change::report |
                        Change::book | Change::draft | Change::lang | Change::selection,
                    this, &StatusBar::follow);
    follow();
}

// Cases are tried in order: busy, then checking, then the check error, then the counts. A busy
// line therefore hides a running check or a failed one.
StatusBar::Activity StatusBar::activity(const std::optional<std::string> &busy, bool checking,
                                        const std::optional<std::string> &checkError, int errors,
                                        int warnings) {
    if (busy)
        return {toQString(*busy), Mark::progress};
    if (checking)
        return {"Checking every page…", Mark::progress};
    // A check that could not run counts nothing: no count may say the book
    // was checked.
    if (checkError)
        return {Desktop::boundedMessage("The check could not run: " + *checkError),
                Mark::somethingToFix};
    if (errors == 0 && warnings == 0)
        return {"Every text fits its place.", Mark::nothingToFix};
    // Warnings alone never bring up the triangle: 0 errors and 3 warnings give "0 to fix · 3 to
    // look at" under the green check.
    return {QString("%1 to fix · %2 to look at").arg(errors).arg(warnings),
            errors > 0 ? Mark::somethingToFix : Mark::nothingToFix};
}

void StatusBar::follow() {
    showActivity(activity(store_.busy(), store_.checking(), store_.checkError(),
                          store_.report().errors(), store_.report().warnings()));
    const Book &shown = store_.shown();
    style_->setText(toQString(shown.style.font + " · " +
                              Numbers::wholeOrTenths(shown.sizeFor(store_.lang())) + " pt · " +
                              LanguageNames::name(store_.lang())));
    // With no selection, or a selected page the shown edition gives no number, the readout says
    // "Page 0 of N".
    std::optional<std::size_t> number;
    if (store_.selection())
        number = shown.number(*store_.selection());
    page_->setText(QString("Page %1 of %2")
                       .arg(number ? qulonglong(*number) : 0)
                       .arg(qulonglong(shown.order.size())));
}

void StatusBar::showActivity(Activity activity) {
    activity_ = std::move(activity);
    bool progress = activity_.mark == Mark::progress;
    progress_->setVisible(progress);
    mark_->setVisible(!progress);
    if (!progress) {
        // The mark is drawn at the font's line height and the screen's pixel ratio, so it matches
        // the callout text.
        int size = QFontMetrics(font()).height();
        mark_->setPixmap(Icons::mark(activity_.mark == Mark::somethingToFix
                                         ? Icons::Mark::errorTriangle
                                         : Icons::Mark::successCheck,
                                     size, devicePixelRatioF()));
    }
    // The pointing hand shows only while the summary can be clicked, the same progress test the
    // filter makes.
    summary_->setCursor(progress ? Qt::ArrowCursor : Qt::PointingHandCursor);
    elide();
}

// The summary on one line, cut with an ellipsis when the bar is too narrow.
void StatusBar::elide() {
    // The width is floored at 40, the label's minimum width, so a label not yet laid out still
    // keeps a few characters.
    QString shown = summary_->fontMetrics().elidedText(activity_.text, Qt::ElideRight,
                                                       std::max(summary_->width(), 40));
    summary_->setText(shown);
    // The tooltip holds the full text only when it was cut, and is cleared otherwise.
    summary_->setToolTip(shown == activity_.text ? QString() : activity_.text);
}

void StatusBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The summary is cut again each time the bar's size changes.
    elide();
}

QString StatusBar::styleText() const { return style_->text(); }
QString StatusBar::pageText() const { return page_->text(); }

// A click on the check's summary (its words, not its mark) opens the check
// panel.
bool StatusBar::eventFilter(QObject *watched, QEvent *event) {
    // Any event other than a release on the summary, and any release while in progress, is passed
    // on unhandled.
    if (watched != summary_ || event->type() != QEvent::MouseButtonRelease ||
        activity_.mark == Mark::progress)
        return QWidget::eventFilter(watched, event);
    auto *click = static_cast<QMouseEvent *>(event);
    // The label reaches across the free room; only its words take the click.
    if (click->button() == Qt::LeftButton &&
        click->position().x() <= summary_->fontMetrics().horizontalAdvance(summary_->text())) {
        store_.setPanel(SidePanel::check);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace plumet
