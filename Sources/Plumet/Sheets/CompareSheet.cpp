/*
 * Shows what changed between two versions of the book, picked in the "From" and "To" boxes. Each
 * pick stores the chosen version id, refills both pickers so that they show the stored ids, and
 * computes again. The books at both versions come from the store's session and BookDiff lists
 * their changes. Text-size changes have their values rewritten as edition names and sizes, and
 * each change becomes a row in the scrolling list. When the store's versions change, only the
 * pickers are refilled, keeping the chosen ids.
 */
#include "Sheets/CompareSheet.hpp"

#include "Desktop/Icons.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/TimeText.hpp"
#include "Sheets/SheetText.hpp"
#include "Sheets/WordDiffText.hpp"
#include "Store/BookStore.hpp"

#include "Base/Numbers.hpp"
#include "Base/Unicode.hpp"
#include "History/BookDiff.hpp"
#include "Model/LanguageNames.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace plumet {

// The change of the text sizes per edition, whose values the history writes
// as a map ("[\"de\": 18.0]").
static constexpr std::string_view textSizesChange = "Text size per edition";

// The message is cut to its first 50 graphemes, so a character made of several code points is
// never split at the cut.
QString CompareSheet::label(const Version &version) {
    return Desktop::shortTime(version.date) + QStringLiteral(" · ") +
           Desktop::toQString(Unicode::firstGraphemes(version.message, 50));
}

CompareSheet::CompareSheet(BookStore &store, QWidget *parent)
    : SheetFrame(QString("Compare Versions"), parent), store_(store) {
    auto *content = new QWidget(this);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(10);

    auto *pickers = new QHBoxLayout;
    fromPicker_ = new QComboBox(content);
    toPicker_ = new QComboBox(content);
    for (auto [title, picker] :
         {std::pair{QString("From"), fromPicker_}, {QString("To"), toPicker_}}) {
        auto *name = SheetText::label(title, SheetText::Style::body, content);
        name->setBuddy(picker);
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(20);
        pickers->addWidget(name);
        pickers->addWidget(picker, 1);
    }
    stack->addLayout(pickers);

    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget(scroll);
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(8, 8, 8, 8);
    rows_->setSpacing(12);
    // This stretch stays last in the list: showChanges removes every item but it and inserts the
    // rows above it, so the rows gather at the top.
    rows_->addStretch(1);
    scroll->setWidget(list_);
    stack->addWidget(scroll, 1);

    none_ = SheetText::label(QString("No differences."), SheetText::Style::body, content, true);
    stack->addWidget(none_);
    setContent(content);
    setFixedSize(sheetSize);

    // The newest version is "To", the one before it "From".
    const std::vector<Version> &versions = store_.versions();
    // With a single version, From and To are the same id and there are no differences; with no
    // versions, both ids are empty and compute shows nothing.
    to_ = versions.empty() ? std::string() : versions[0].id;
    from_ = versions.size() >= 2 ? versions[1].id : to_;
    fillPickers();
    compute();

    // Each item's data holds a version id. The pick goes through setFrom, which also refills the
    // pickers and computes again.
    connect(fromPicker_, &QComboBox::activated, this, [this](int index) {
        setFrom(Desktop::toUTF8(fromPicker_->itemData(index).toString()));
    });
    connect(toPicker_, &QComboBox::activated, this,
            [this](int index) { setTo(Desktop::toUTF8(toPicker_->itemData(index).toString())); });
    store_.onChange(BookStore::Change::versions, this, &CompareSheet::fillPickers);
}

void CompareSheet::setFrom(const std::string &versionID) {
    from_ = versionID;
    fillPickers();
    compute();
}

void CompareSheet::setTo(const std::string &versionID) {
    to_ = versionID;
    fillPickers();
    compute();
}

void CompareSheet::fillPickers() {
    for (auto [picker, chosen] : {std::pair{fromPicker_, &from_}, {toPicker_, &to_}}) {
        QSignalBlocker quiet(picker);
        picker->clear();
        for (const Version &version : store_.versions())
            picker->addItem(label(version), Desktop::toQString(version.id));
        // For an id no longer listed, findData gives -1, which leaves the picker showing no item.
        picker->setCurrentIndex(picker->findData(Desktop::toQString(*chosen)));
    }
}

// The text sizes per edition as the sheet shows its other values: each
// edition's name and size ("German 18.0 pt"), in the order of the book's
// editions, then any other; none for a book with no size of its own.
static std::optional<std::string> sizesText(const Book &book) {
    // Editions of the book that have a size come first, in the book's order and each only once.
    // Sizes under any other code follow: with languages {en, de} and sizes {de, fr}, the codes are
    // de, then fr.
    std::vector<std::string> codes;
    for (const std::string &lang : book.languages) {
        if (book.sizes.get(lang) && std::find(codes.begin(), codes.end(), lang) == codes.end())
            codes.push_back(lang);
    }
    for (const auto &[lang, size] : book.sizes) {
        if (std::find(codes.begin(), codes.end(), lang) == codes.end())
            codes.push_back(lang);
    }
    if (codes.empty())
        return std::nullopt;
    std::string text;
    for (const std::string &lang : codes) {
        // Both loops only collect codes taken from the sizes, so each code listed here has a size
        // to read.
        text += (text.empty() ? "" : ", ") + LanguageNames::name(lang) + " " +
                Numbers::shortest(*book.sizes.get(lang)) + " pt";
    }
    return text;
}

void CompareSheet::compute() {
    changes_.clear();
    if (!from_.empty() && !to_.empty()) {
        std::optional<Book> older = store_.session().bookAt(from_);
        // The newer book is looked up only when the older one was found; if either is missing,
        // changes_ stays empty.
        std::optional<Book> newer = older ? store_.session().bookAt(to_) : std::nullopt;
        if (older && newer)
            changes_ = BookDiff::changes(*older, *newer);
        // This loop dereferences both books, which holds only because a non-empty changes_ needs
        // both to have been found.
        for (Change &change : changes_) {
            if (change.what != textSizesChange)
                continue;
            change.before = sizesText(*older);
            change.after = sizesText(*newer);
        }
    }
    showChanges();
}

void CompareSheet::showChanges() {
    // Count 1 is the stretch alone; each removed row's widget is deleted together with its layout
    // item.
    while (rows_->count() > 1) {
        QLayoutItem *item = rows_->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < changes_.size(); ++i)
        rows_->insertWidget(static_cast<int>(i), changeRow(changes_[i], list_));
    none_->setVisible(changes_.empty());
}

// A line in red or green, for the value before or after a change.
static QLabel *valueLine(const QString &text, const QColor &colour, QWidget *parent) {
    QLabel *line = SheetText::label(text, SheetText::Style::callout, parent);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, colour);
    line->setPalette(palette);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

QWidget *CompareSheet::changeRow(const Change &change, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(
        SheetText::label(Desktop::toQString(change.what), SheetText::Style::headline, row));
    // A changed text reads best word by word; any other value as it was and
    // as it is.
    if (change.before && change.after && change.what.find("text") != std::string::npos) {
        stack->addWidget(new WordDiffText(*change.before, *change.after, row));
        return row;
    }
    // The value before is marked with a minus sign (U+2212) in red and the value after with "+" in
    // green. A value that was added shows only the green line, and one that was removed shows only
    // the red line.
    if (change.before)
        stack->addWidget(valueLine(QStringLiteral("\u2212 ") + Desktop::toQString(*change.before),
                                   Icons::red, row));
    if (change.after)
        stack->addWidget(
            valueLine(QStringLiteral("+ ") + Desktop::toQString(*change.after), Icons::green, row));
    return row;
}

} // namespace plumet
