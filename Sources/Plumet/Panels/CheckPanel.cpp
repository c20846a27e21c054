/*
 * Shows the store's check report as a panel: a counts row, a banner offering to repair the layout,
 * a scrolling list of issue rows or one of three states in its place, and a folded list of the
 * check's rules. The constructor builds the parts top to bottom. It then has `follow` run on every
 * store change to the report, edition, book, checking or check error, and on the all-editions box.
 * `follow` works out the counts, the banner and which of the list or states shows every time, but
 * it rebuilds the rows only when the filtered, sorted issues differ from those last listed. Rows
 * arrive in batches through `addRows`, each tagged with a listing number, so batches of an older
 * list stop once a newer one starts.
 */
#include "Panels/CheckPanel.hpp"

#include "Desktop/Layouts.hpp"
#include "Desktop/MessageText.hpp"
#include "Desktop/PanelLook.hpp"
#include "Desktop/QtText.hpp"
#include "Panels/Disclosure.hpp"
#include "Panels/IssueRow.hpp"
#include "Store/BookStore.hpp"

#include "Check/CheckRules.hpp"
#include "Model/LanguageNames.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace plumet {

// A column of a sign over a line of text, centred in the room it has: the
// list's place while it is empty.
static QWidget *emptyState(QWidget *sign, QLabel *text, QWidget *parent) {
    auto *state = new QWidget(parent);
    auto *column = new QVBoxLayout(state);
    column->setSpacing(8);
    column->addStretch(1);
    // Callers make the sign and the text without a parent; setting the parent here makes the state
    // own both.
    sign->setParent(state);
    column->addWidget(sign, 0, Qt::AlignHCenter);
    text->setParent(state);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    // Expanding lets the two stretches centre the sign and text in all the height the list would
    // have taken.
    state->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return state;
}

std::vector<Issue> CheckPanel::shownIssues(const std::vector<Issue> &issues, const Book &book,
                                           const std::string &lang, bool allEditions) {
    std::vector<Issue> shown;
    for (const Issue &issue : issues) {
        // Issues with no language are kept in every edition; with the box unchecked, an issue of
        // another edition is dropped.
        if (allEditions || !issue.lang || *issue.lang == lang)
            shown.push_back(issue);
    }
    auto number = [&](const Issue &issue) {
        // Issues without a page, or with a page the book cannot number, count as page 0, so they
        // come before numbered pages of the same level.
        return issue.page ? book.number(*issue.page).value_or(0) : 0;
    };
    // The higher level sorts first; ties on level and page keep the report's order. Example, with
    // errors ranked above warnings: a warning on page 3, an error on page 7 and an error without a
    // page list as the pageless error, the page 7 error, then the page 3 warning.
    std::stable_sort(shown.begin(), shown.end(), [&](const Issue &a, const Issue &b) {
        if (a.level != b.level)
            return a.level > b.level;
        return number(a) < number(b);
    });
    return shown;
}

bool CheckPanel::needsLayoutFix(const std::vector<Issue> &issues, const std::string &lang) {
    return std::any_of(issues.begin(), issues.end(), [&](const Issue &issue) {
        // Only errors count here: an overflow or spread-side warning never shows the banner. The
        // banner also ignores the all-editions box.
        return issue.level == Issue::Level::error &&
               (issue.code == "overflow" || issue.code == "spread-side") &&
               (!issue.lang || *issue.lang == lang);
    });
}

CheckPanel::CheckPanel(BookStore &store, QWidget *parent) : QWidget(parent), store_(store) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addLayout(makeCounts());
    column->addWidget(makeBanner());
    column->addWidget(PanelLook::divider(this));
    // The list, or in its place one of its empty states.
    column->addWidget(makeList(), 1);
    column->addWidget(makeCheckingState(), 1);
    column->addWidget(makeAllGoodState(), 1);
    column->addWidget(makeFailedState(), 1);
    column->addWidget(PanelLook::divider(this));
    column->addWidget(makeCatalogue());

    // Toggling the box only filters the list again, through the same path as a store change.
    connect(allEditions_, &QCheckBox::toggled, this, &CheckPanel::follow);
    connect(fixLayout_, &QPushButton::clicked, this, &CheckPanel::fixLayout);
    using Change = BookStore::Change;
    store_.onChange(Change::report | Change::lang | Change::book | Change::checking |
                        Change::checkError,
                    this, &CheckPanel::follow);
    // One call at the start sets counts, banner and states before any store change arrives.
    follow();
}

// The counts of errors and warnings, and the choice of every edition.
QHBoxLayout *CheckPanel::makeCounts() {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 10, 10, 10);
    counts_ = PanelLook::label(QString(), PanelLook::Style::headline, this);
    row->addWidget(counts_);
    row->addStretch(1);
    allEditions_ = new QCheckBox("All editions", this);
    PanelLook::small(allEditions_);
    row->addWidget(allEditions_);
    return row;
}

// The offer to repair the layout when texts do not fit.
QWidget *CheckPanel::makeBanner() {
    banner_ = new QWidget(this);
    auto *bannerColumn = new QVBoxLayout(banner_);
    bannerColumn->setContentsMargins(10, 0, 10, 8);
    bannerColumn->setSpacing(6);
    QLabel *offer = PanelLook::label(
        "Every text can fit: the app makes room with its own cloud where the picture allows, "
        "splits text pages, and keeps two-page pictures as spreads.",
        PanelLook::Style::caption, banner_);
    offer->setWordWrap(true);
    PanelLook::secondary(offer);
    bannerColumn->addWidget(offer);
    fixLayout_ = new QPushButton("Fix Layout", banner_);
    fixLayout_->setDefault(true);
    bannerColumn->addWidget(fixLayout_, 0, Qt::AlignLeft);
    return banner_;
}

// The issues' rows.
QScrollArea *CheckPanel::makeList() {
    list_ = new QScrollArea(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMinimumHeight(120);
    auto *rows = new QWidget;
    auto *rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(10, 8, 10, 8);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(12);
    rowsColumn->addLayout(rowsLayout_);
    rowsColumn->addStretch(1);
    list_->setWidget(rows);
    return list_;
}

// Shown while the check runs.
QWidget *CheckPanel::makeCheckingState() {
    auto *spinner = new QProgressBar;
    // A range of 0 to 0 makes the bar show busy activity instead of progress.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    QLabel *checkingText =
        PanelLook::label("Checking every page\u2026", PanelLook::Style::body, nullptr);
    PanelLook::secondary(checkingText);
    checking_ = emptyState(spinner, checkingText, this);
    return checking_;
}

// Shown when the check found nothing.
QWidget *CheckPanel::makeAllGoodState() {
    auto *seal = new QLabel;
    // The seal is as tall as one line of the large-title font, matching the failure sign's size.
    int sealSize = QFontMetrics(PanelLook::font(PanelLook::Style::largeTitle)).height();
    seal->setPixmap(PanelLook::sign(PanelLook::Sign::success, sealSize, this));
    allGood_ = emptyState(seal,
                          PanelLook::label("Every text fits its place on every page.",
                                           PanelLook::Style::body, nullptr),
                          this);
    return allGood_;
}

// Shown when the check could not run: no count or all-good sign may say
// the book was checked.
QWidget *CheckPanel::makeFailedState() {
    auto *sign = new QLabel;
    int signSize = QFontMetrics(PanelLook::font(PanelLook::Style::largeTitle)).height();
    sign->setPixmap(PanelLook::sign(PanelLook::Sign::error, signSize, this));
    failedText_ = PanelLook::label(QString(), PanelLook::Style::body, nullptr);
    failed_ = emptyState(sign, failedText_, this);
    return failed_;
}

// The rules the check applies, folded away.
Disclosure *CheckPanel::makeCatalogue() {
    catalogue_ = new Disclosure("What the check looks at", this);
    catalogue_->toggle()->setFont(PanelLook::font(PanelLook::Style::callout));
    catalogue_->setContentsMargins(10, 10, 10, 10);
    auto *rules = new QScrollArea;
    rules->setFrameShape(QFrame::NoFrame);
    rules->setWidgetResizable(true);
    rules->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cap keeps an opened catalogue from squeezing the issue list off the panel.
    rules->setMaximumHeight(220);
    auto *ruleList = new QWidget;
    auto *ruleColumn = new QVBoxLayout(ruleList);
    ruleColumn->setContentsMargins(0, 0, 0, 0);
    ruleColumn->setSpacing(8);
    for (const CheckRules::Rule &rule : CheckRules::all) {
        auto *entry = new QVBoxLayout;
        entry->setSpacing(2);
        entry->addWidget(PanelLook::label(rule.title, PanelLook::Style::captionBold, ruleList));
        QLabel *text = PanelLook::label(rule.rule, PanelLook::Style::caption, ruleList);
        text->setWordWrap(true);
        PanelLook::secondary(text);
        entry->addWidget(text);
        ruleColumn->addLayout(entry);
    }
    rules->setWidget(ruleList);
    catalogue_->setContent(rules);
    return catalogue_;
}

std::vector<IssueRow *> CheckPanel::rows() const {
    std::vector<IssueRow *> rows;
    for (int i = 0; i < rowsLayout_->count(); ++i) {
        // Only IssueRow widgets count; `qobject_cast` gives null for any other layout item.
        if (auto *row = qobject_cast<IssueRow *>(rowsLayout_->itemAt(i)->widget()))
            rows.push_back(row);
    }
    return rows;
}

void CheckPanel::follow() {
    const CheckReport &report = store_.report();
    const std::optional<std::string> &failure = store_.checkError();
    // A failed check replaces the counts, so they never read as the result of a check.
    counts_->setText(failure ? QString("The check could not run")
                             : QString("%1 to fix \u00b7 %2 to look at")
                                   .arg(report.errors())
                                   .arg(report.warnings()));
    banner_->setVisible(needsLayoutFix(report.issues, store_.lang()));
    // The text is set only on failure; otherwise the old text stays, but its state is hidden.
    if (failure)
        failedText_->setText(Desktop::boundedMessage("The book could not be checked: " + *failure));

    std::vector<Issue> shown =
        shownIssues(report.issues, store_.book(), store_.lang(), allEditions_->isChecked());
    // Exactly one of the four shows. It is the list if any issue is shown. Otherwise it is the
    // spinner while checking, then the failure state, then the all-good state. During a new check,
    // a non-empty list stays visible.
    list_->setVisible(!shown.empty());
    checking_->setVisible(shown.empty() && store_.checking());
    failed_->setVisible(shown.empty() && !store_.checking() && failure);
    allGood_->setVisible(shown.empty() && !store_.checking() && !failure);
    // An equal list leaves the existing rows untouched, so rows already laid out are not rebuilt.
    if (shown == shown_)
        return;
    // One of the rows may have run the fix that brought this report.
    Desktop::emptyLayout(rowsLayout_);
    shown_ = std::move(shown);
    // A pending batch of the old list sees the new number and returns without adding rows.
    ++listing_;
    addRows(listing_);
}

// The rows that fill the view come at once, the rest of a long list once the
// event loop has turned, so the panel shows (and takes clicks) without
// waiting for hundreds of rows to be laid out. (All the rest in one go: each
// batch lays out every row before it again.)
void CheckPanel::addRows(int listing) {
    if (listing != listing_)
        return; // a newer report is listed
    // Example: with 300 issues, the first call adds rows 0 to 23 and schedules itself. The next
    // call starts at the layout's 24 rows and adds the other 276. With 10 issues, one call adds
    // all 10 and schedules nothing.
    constexpr std::size_t firstRows = 24;
    QWidget *rows = list_->widget();
    auto count = static_cast<std::size_t>(rowsLayout_->count());
    std::size_t end = count == 0 ? std::min(shown_.size(), firstRows) : shown_.size();
    for (std::size_t i = count; i < end; ++i)
        rowsLayout_->addWidget(new IssueRow(store_, shown_[i], rows));
    if (end < shown_.size())
        QTimer::singleShot(0, this, [this, listing] { addRows(listing); });
}

// Repairs only the shown edition, the same one `needsLayoutFix` judged when it showed the banner.
void CheckPanel::fixLayout() { store_.fixAll(std::string(store_.lang())); }

} // namespace plumet
