/*
 * Builds the sheet for making new language editions from a grid of tick boxes, one per common
 * language that is neither an edition of the book nor being made. `picked_` holds the ticked
 * codes, and `setPicked` keeps that set, its box and the button's count in step. `showLanguages`
 * runs at start and on every book or busy change, and rebuilds the grid only when the offered
 * languages differ from the boxes shown. The AI picker reads and writes the store's provider.
 * `make` hands the ticked codes to the store in the common list's order and closes the sheet.
 */
#include "Sheets/EditionsSheet.hpp"

#include "Desktop/Icons.hpp"
#include "Desktop/QtText.hpp"
#include "Sheets/SheetText.hpp"
#include "Store/BookStore.hpp"

#include "AI/AIProvider.hpp"
#include "Model/LanguageNames.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace plumet {

// As many columns of at least 150 points as the grid's width holds.
static constexpr int gridColumns = 3;

EditionsSheet::EditionsSheet(BookStore &store, QWidget *parent)
    : SheetFrame(QString("Languages"), parent), store_(store) {
    auto *content = new QWidget(this);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    stack->addWidget(SheetText::label(
        QString(
            "Make the book in more languages in one step: the AI translates every page for "
            "children, then the layout engine fits each edition — one text size per edition, every "
            "text inside its place. Pages that still do not fit are shortened by the AI."),
        SheetText::Style::callout, content, true));
    editionsNow_ = SheetText::label(QString(), SheetText::Style::callout, content);
    stack->addWidget(editionsNow_);

    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(220);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_ = new QWidget(scroll);
    auto *gridStack = new QVBoxLayout(grid_);
    gridStack->setContentsMargins(4, 4, 4, 4);
    cells_ = new QGridLayout;
    cells_->setVerticalSpacing(8);
    cells_->setHorizontalSpacing(8);
    gridStack->addLayout(cells_);
    gridStack->addStretch(1);
    scroll->setWidget(grid_);
    stack->addWidget(scroll);

    auto *row = new QHBoxLayout;
    auto *providerName =
        SheetText::label(QString("Translate with"), SheetText::Style::body, content);
    providerName->setWordWrap(false);
    provider_ = new QComboBox(content);
    for (AIProvider provider : allAIProviders)
        provider_->addItem(Desktop::toQString(title(provider)), static_cast<int>(provider));
    // Sizes the picker so that label, 6-point gap and picker together take 260 points; a label 100
    // wide leaves the picker 154.
    provider_->setFixedWidth(260 - providerName->sizeHint().width() - 6);
    providerName->setBuddy(provider_);
    row->addWidget(providerName);
    row->addWidget(provider_);
    row->addStretch(1);
    make_ = new QPushButton(content);
    make_->setAutoDefault(false);
    SheetText::makeProminent(make_);
    row->addWidget(make_);
    stack->addLayout(row);
    stack->addStretch(1);

    setContent(content);
    setFixedSize(sheetSize);

    auto showProvider = [this] {
        provider_->setCurrentIndex(provider_->findData(static_cast<int>(store_.provider())));
    };
    // Shows the store's provider before any signal is connected, so the picker is right from the
    // start.
    showProvider();
    // The picker is the window's choice of AI, for the assistant too.
    connect(provider_, &QComboBox::activated, this, [this](int index) {
        store_.setProvider(static_cast<AIProvider>(provider_->itemData(index).toInt()));
    });
    // A provider chosen elsewhere, for example by the assistant, moves this picker too.
    store_.onChange(BookStore::Change::provider, this, showProvider);
    connect(make_, &QPushButton::clicked, this, &EditionsSheet::make);
    store_.onChange(BookStore::Change::book | BookStore::Change::busy, this,
                    &EditionsSheet::showLanguages);
    showLanguages();
}

// Walks `LanguageNames::common` in its own order and keeps each code found neither in the book's
// languages nor among the editions under way.
std::vector<std::string> EditionsSheet::offered() const {
    const std::vector<std::string> &editions = store_.book().languages;
    const std::set<std::string> &underWay = store_.editionsUnderWay();
    std::vector<std::string> codes;
    for (const auto &[code, name] : LanguageNames::common) {
        std::string text(code);
        if (std::find(editions.begin(), editions.end(), text) == editions.end() &&
            !underWay.contains(text))
            codes.push_back(std::move(text));
    }
    return codes;
}

QCheckBox *EditionsSheet::box(const std::string &code) const {
    auto found = boxes_.find(code);
    return found == boxes_.end() ? nullptr : found->second;
}

QLabel *EditionsSheet::printerMark(const std::string &code) const {
    auto found = marks_.find(code);
    return found == marks_.end() ? nullptr : found->second;
}

// Picking the same code twice is harmless, since `picked_` is a set. When a box is clicked,
// `setChecked(on)` changes nothing, so `toggled` is not emitted again; when called directly it
// emits once and comes back here once.
void EditionsSheet::setPicked(const std::string &code, bool on) {
    if (on)
        picked_.insert(code);
    else
        picked_.erase(code);
    // A code with no box, because it is not offered now, still changes the set.
    if (QCheckBox *toggle = box(code))
        toggle->setChecked(on);
    showCount();
}

void EditionsSheet::showLanguages() {
    QStringList names;
    for (const std::string &code : store_.book().languages)
        names << Desktop::toQString(LanguageNames::name(code));
    editionsNow_->setText(QString("Editions now: ") + names.join(QStringLiteral(", ")));

    std::vector<std::string> codes = offered();
    std::vector<std::string> shown;
    // `boxes_` is a `std::map`, so its keys come out sorted and can be compared with the sorted
    // offered codes. When they match, the grid stays as it is, with its ticks, on each busy
    // change.
    for (const auto &[code, toggle] : boxes_)
        shown.push_back(code);
    std::vector<std::string> sortedCodes = codes;
    std::sort(sortedCodes.begin(), sortedCodes.end());
    if (shown == sortedCodes)
        return;

    // Empties the layout item by item; deleting a cell's widget also deletes its box and mark.
    while (QLayoutItem *item = cells_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The maps would otherwise point at the deleted widgets.
    boxes_.clear();
    marks_.clear();
    // A language that became an edition, or is being made, can no longer be
    // ticked.
    std::erase_if(picked_, [&](const std::string &code) {
        return std::find(codes.begin(), codes.end(), code) == codes.end();
    });
    // Languages the print service prints; each other language gets a printer mark.
    const auto &printed = LanguageNames::kdpPrint();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::string &code = codes[i];
        auto *cell = new QWidget(grid_);
        auto *line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto *toggle = new QCheckBox(Desktop::toQString(LanguageNames::name(code)), cell);
        // A language ticked before the rebuild stays ticked.
        toggle->setChecked(picked_.contains(code));
        // `code` is copied into the lambda, because it refers into the local `codes` vector, which
        // is gone when the box is clicked.
        connect(toggle, &QCheckBox::toggled, this, [this, code](bool on) { setPicked(code, on); });
        line->addWidget(toggle);
        boxes_[code] = toggle;
        if (!printed.contains(code)) {
            auto *mark = new QLabel(cell);
            int side = toggle->fontMetrics().height();
            mark->setPixmap(Icons::themed("printer").pixmap(side, side));
            mark->setToolTip(QString("Amazon does not print this language; home print works"));
            line->addWidget(mark);
            marks_[code] = mark;
        }
        line->addStretch(1);
        // Fills the grid row by row: with 3 columns, the fifth code (i = 4) goes to row 1, column
        // 1.
        cells_->addWidget(cell, static_cast<int>(i) / gridColumns,
                          static_cast<int>(i) % gridColumns);
    }
    // Equal stretch lets the columns share the width evenly.
    for (int column = 0; column < gridColumns; ++column)
        cells_->setColumnStretch(column, 1);
    // The count may have dropped when languages left `picked_` above.
    showCount();
}

void EditionsSheet::showCount() {
    // With two ticked, the button reads "Make 2 Edition(s)".
    make_->setText(QString("Make ") + QString::number(picked_.size()) + QString(" Edition(s)"));
    make_->setEnabled(!picked_.empty());
}

void EditionsSheet::make() {
    // The button is disabled when nothing is ticked, but `make` can also be called directly.
    if (picked_.empty())
        return;
    std::vector<std::string> codes;
    // Goes through the common list rather than `picked_`, whose order is alphabetical by code.
    for (const auto &[code, name] : LanguageNames::common) {
        if (picked_.contains(std::string(code)))
            codes.emplace_back(code);
    }
    store_.makeEditions(codes);
    // Closes at once; the editions are made by the store after the sheet is gone.
    accept();
}

} // namespace plumet
