/*
 * Edits the book's style, page size and the shown edition's title in one sheet, and applies them
 * together. The sheet keeps the values it started from (`started_`) beside edited copies; the
 * controls write only into the copies, and nothing reaches the store until `apply` commits. Both
 * `apply` and `followBook` merge field by field, taking the author's value only where it differs
 * from the start, so a newer book from elsewhere keeps the fields the author left alone.
 * `followBook` then makes the new book the start and sets every control again.
 */
#include "Sheets/BookSettingsSheet.hpp"

#include "Desktop/QtText.hpp"
#include "Sheets/SheetText.hpp"
#include "Sheets/Stepper.hpp"
#include "Store/BookStore.hpp"

#include "Analysis/ColorMath.hpp"
#include "Base/Numbers.hpp"
#include "Layout/Fonts.hpp"
#include "Model/LanguageNames.hpp"
#include "Model/TrimSize.hpp"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace plumet {

static QString points(double size) { return Desktop::toQString(Numbers::wholeOrTenths(size)); }

BookSettingsSheet::BookSettingsSheet(BookStore &store, QWidget *parent)
    : SheetFrame(QString("Book"), parent), store_(store) {
    // The start values and the edited copies begin equal, so nothing counts as changed and no
    // question is asked until the author edits.
    started_ = valuesOf(store_.book());
    style_ = started_.style;
    trim_ = started_.trim;
    title_ = started_.title;

    auto *content = new QWidget(this);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 16, 20, 16);
    stack->setSpacing(10);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setVerticalSpacing(10);
    stack->addLayout(form);

    addTitle(form, content);
    addPageSize(form, content);
    addFont(form, content);
    addTextSizes(form, content);
    addAlignment(form, content);
    addLineSpacing(form, content);
    addColour(form, content);
    form->addRow(
        SheetText::label(QString("Children read best at 16–24 pt. Other language editions use "
                                 "one size each, chosen so every page fits (never bigger "
                                 "than this one)."),
                         SheetText::Style::caption, content, true));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    apply_ = new QPushButton(QString("Apply to the Whole Book"), content);
    apply_->setAutoDefault(false);
    SheetText::makeProminent(apply_);
    buttons->addWidget(apply_);
    stack->addLayout(buttons);
    stack->addStretch(1);
    connect(apply_, &QPushButton::clicked, this, &BookSettingsSheet::apply);

    setContent(content);
    setFixedSize(sheetSize);
    // Each change of the store's book calls followBook, which puts the author's edits over the new
    // book.
    store_.onChange(BookStore::Change::book, this, &BookSettingsSheet::followBook);
}

// The title of the shown edition.
void BookSettingsSheet::addTitle(QFormLayout *form, QWidget *content) {
    titleField_ = new QLineEdit(Desktop::toQString(title_), content);
    titleName_ = SheetText::label(
        QString("Title (") + Desktop::toQString(LanguageNames::name(store_.lang())) + QString(")"),
        SheetText::Style::body, content);
    titleName_->setWordWrap(false);
    form->addRow(titleName_, titleField_);
    connect(titleField_, &QLineEdit::textEdited, this, [this](const QString &text) {
        title_ = Desktop::toUTF8(text);
        // Tells the typed-words handling that the title may now differ from the start; the
        // steppers and pickers make no such call.
        typedWordsChanged();
    });
}

// The page size.
void BookSettingsSheet::addPageSize(QFormLayout *form, QWidget *content) {
    trimPicker_ = new QComboBox(content);
    for (const TrimSize &size : TrimSize::all())
        trimPicker_->addItem(Desktop::toQString(size.name), Desktop::toQString(size.id));
    // findData gives -1 for an id that no listed size has, and index -1 leaves the picker showing
    // no entry.
    trimPicker_->setCurrentIndex(trimPicker_->findData(Desktop::toQString(trim_)));
    form->addRow(SheetText::label(QString("Page size"), SheetText::Style::body, content),
                 trimPicker_);
    // activated fires only on the author's choice, not on setCurrentIndex in showValues, so
    // following the book never counts as an edit.
    connect(trimPicker_, &QComboBox::activated, this, [this](int index) {
        trim_ = Desktop::toUTF8(trimPicker_->itemData(index).toString());
    });
}

// The font. One the book names that is none of the families stays, shown
// by no entry, until the author picks one.
void BookSettingsSheet::addFont(QFormLayout *form, QWidget *content) {
    fontPicker_ = new QComboBox(content);
    for (const Fonts::Family &family : Fonts::families())
        fontPicker_->addItem(Desktop::toQString(family.name));
    // The match is exact and case-sensitive, so a name that differs only in case shows no entry.
    fontPicker_->setCurrentIndex(fontPicker_->findText(Desktop::toQString(style_.font),
                                                       Qt::MatchExactly | Qt::MatchCaseSensitive));
    form->addRow(SheetText::label(QString("Font"), SheetText::Style::body, content), fontPicker_);
    fontNote_ = SheetText::label(QString(), SheetText::Style::caption, content, true);
    form->addRow(fontNote_);
    connect(fontPicker_, &QComboBox::activated, this, [this](int index) {
        style_.font = Desktop::toUTF8(fontPicker_->itemText(index));
        showFontNote();
    });
    showFontNote();
}

// The text size, and the smallest size the other editions may take.
void BookSettingsSheet::addTextSizes(QFormLayout *form, QWidget *content) {
    size_ = new Stepper(
        style_.size, 12, 32, 0.5,
        [](double size) {
            return QString("Text size: ") + points(size) + QString(" pt, on every page");
        },
        content);
    form->addRow(size_);
    // Each step writes straight into the edited style; it reaches the book only through apply.
    connect(size_, &Stepper::valueChanged, this, [this](double size) { style_.size = size; });

    minSize_ = new Stepper(
        style_.minSize, 10, 24, 0.5,
        [](double size) {
            return QString("Smallest size for other languages: ") + points(size) + QString(" pt");
        },
        content);
    form->addRow(minSize_);
    connect(minSize_, &Stepper::valueChanged, this, [this](double size) { style_.minSize = size; });
}

// Centred or left-aligned text.
void BookSettingsSheet::addAlignment(QFormLayout *form, QWidget *content) {
    auto *alignRow = new QWidget(content);
    auto *alignButtons = new QHBoxLayout(alignRow);
    alignButtons->setContentsMargins(0, 0, 0, 0);
    alignButtons->setSpacing(0);
    // Each button's id in the group is its Align value cast to int, which lets idClicked and
    // showValues turn ids back into alignments.
    alignment_ = new QButtonGroup(this);
    for (auto [text, align] :
         {std::pair{QString("Centred"), Align::center}, {QString("Left"), Align::left}}) {
        auto *button = new QPushButton(text, alignRow);
        button->setCheckable(true);
        button->setAutoDefault(false);
        // With an alignment that neither button names, both buttons start unchecked.
        button->setChecked(style_.align == align);
        alignment_->addButton(button, static_cast<int>(align));
        alignButtons->addWidget(button);
    }
    alignButtons->addStretch(1);
    form->addRow(SheetText::label(QString("Alignment"), SheetText::Style::body, content), alignRow);
    connect(alignment_, &QButtonGroup::idClicked, this,
            [this](int id) { style_.align = static_cast<Align>(id); });
}

// The line spacing.
void BookSettingsSheet::addLineSpacing(QFormLayout *form, QWidget *content) {
    lineHeight_ = new Stepper(
        style_.lineHeight, 1.0, 2.0, 0.05,
        [](double height) {
            return QString("Line spacing: ") + Desktop::toQString(Numbers::fixed(height, 2));
        },
        content);
    form->addRow(lineHeight_);
    connect(lineHeight_, &Stepper::valueChanged, this,
            [this](double height) { style_.lineHeight = height; });
}

// The text colour.
void BookSettingsSheet::addColour(QFormLayout *form, QWidget *content) {
    colour_ = new QPushButton(content);
    colour_->setAutoDefault(false);
    colour_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    colour_->setAccessibleName(QString("Text colour"));
    form->addRow(SheetText::label(QString("Text colour"), SheetText::Style::body, content),
                 colour_);
    connect(colour_, &QPushButton::clicked, this, &BookSettingsSheet::chooseColour);
    showColour();
}

void BookSettingsSheet::showFontNote() {
    // A font that has no known family hides the note rather than leaving an empty line.
    std::optional<Fonts::Family> family = Fonts::family(style_.font);
    fontNote_->setText(family ? Desktop::toQString(family->note) : QString());
    fontNote_->setVisible(family.has_value());
}

QColor BookSettingsSheet::textColour() const {
    // The stored colour string is parsed by ColorMath; fromRgbF takes its channels as fractions
    // from 0 to 1.
    RGBColor colour = ColorMath::parse(style_.color);
    return QColor::fromRgbF(colour.r, colour.g, colour.b);
}

std::string BookSettingsSheet::hex(const QColor &colour) {
    // An invalid colour becomes black; toRgb converts a colour given in another colour spec before
    // its channels are read.
    QColor srgb = colour.isValid() ? colour.toRgb() : QColor(Qt::black);
    return ColorMath::hex(RGBColor{static_cast<float>(srgb.redF()),
                                   static_cast<float>(srgb.greenF()),
                                   static_cast<float>(srgb.blueF())});
}

void BookSettingsSheet::pickTextColour(const QColor &colour) {
    style_.color = hex(colour);
    showColour();
}

void BookSettingsSheet::showColour() {
    // A 36 by 14 swatch whose rectangle is inset by half a pixel, so the faint one-pixel outline
    // falls on whole pixels inside the image.
    QPixmap swatch(36, 14);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 0, 0, 80));
    painter.setBrush(textColour());
    painter.drawRoundedRect(QRectF(0.5, 0.5, 35, 13), 3, 3);
    painter.end();
    colour_->setIcon(swatch);
    colour_->setIconSize(swatch.size());
}

void BookSettingsSheet::chooseColour() {
    // open() shows the dialog window-modal, and the dialog deletes itself on close; only a chosen
    // colour comes back, through colorSelected, so cancelling changes nothing.
    auto *picker = new QColorDialog(textColour(), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowTitle(QString("Text colour"));
    connect(picker, &QColorDialog::colorSelected, this, &BookSettingsSheet::pickTextColour);
    picker->open();
}

// A value the author changed in the sheet, put over the book's.
template <class Value>
static void takeEdit(Value &book, const Value &edited, const Value &started) {
    // Written as !(==) so that each field's type needs only operator==.
    if (!(edited == started))
        book = edited;
}

// The style as the book has it, with the fields the author changed.
static BookStyle editedStyle(BookStyle book, const BookStyle &edited, const BookStyle &started) {
    // Each listed field is merged on its own: with the size edited from 16 to 18 while another
    // writer changed the font, the result has the new font and size 18.
    takeEdit(book.font, edited.font, started.font);
    takeEdit(book.size, edited.size, started.size);
    takeEdit(book.minSize, edited.minSize, started.minSize);
    takeEdit(book.lineHeight, edited.lineHeight, started.lineHeight);
    takeEdit(book.headingScale, edited.headingScale, started.headingScale);
    takeEdit(book.color, edited.color, started.color);
    takeEdit(book.align, edited.align, started.align);
    takeEdit(book.padding, edited.padding, started.padding);
    takeEdit(book.paragraphSpacing, edited.paragraphSpacing, started.paragraphSpacing);
    return book;
}

BookSettingsSheet::Values BookSettingsSheet::valuesOf(const Book &book) const {
    // The title is the shown edition's, looked up by the store's language at the time of the call.
    return {book.style, book.trim.id, book.titleFor(store_.lang())};
}

// The store's book is the book as it is now, read again when another writer
// changed it since the sheet took its values: the author's changes go on it,
// and the rest stays as it is there.
bool BookSettingsSheet::apply() {
    Answering answering(*this);
    // Starts from the store's book as it is now, not from the sheet's copy, so fields this sheet
    // does not show stay as the store has them.
    Book book = store_.book();
    book.style = editedStyle(book.style, style_, started_.style);
    if (trim_ != started_.trim)
        book.trim = TrimSize::named(trim_);
    if (title_ != started_.title)
        book.title.insert_or_assign(store_.lang(), title_);
    // A size fitted for an edition under the old style would no longer fit.
    book.sizes.clear();
    // The change is named after the resulting font and size, so a size of 18 ends the name with
    // "18 pt"; the commit's result is apply's result.
    return store_.commit(book, "Book style: " + book.style.font + " " +
                                   Numbers::wholeOrTenths(book.style.size) + " pt");
}

// Only the title is typed here. The pickers and steppers are choices, made
// again in a moment: they go with the sheet unasked, as "Done" says.
std::optional<QString> BookSettingsSheet::typedWordsQuestion() const {
    // Compared with the start, not the book: after followBook, a title the book already holds no
    // longer counts as typed.
    if (title_ == started_.title)
        return std::nullopt;
    return Desktop::toQString("The title you typed for the " + LanguageNames::name(store_.lang()) +
                              " edition is not applied. Save it with the sheet's other settings, "
                              "as \u201cApply to the Whole Book\u201d does? If you don't, it is "
                              "lost.");
}

// A new book while the sheet is open (read again after a change elsewhere,
// an assistant's answer, the sheet's own apply): what the author has not
// changed shows the book's values, and the author's changes stay.
void BookSettingsSheet::followBook() {
    Values now = valuesOf(store_.book());
    // Merges as apply does: the new book's style, with only the fields the author changed from the
    // old start put over it.
    style_ = editedStyle(now.style, style_, started_.style);
    // An untouched trim and title follow the book; ones the author changed are kept even if the
    // book changed them too.
    if (trim_ == started_.trim)
        trim_ = now.trim;
    if (title_ == started_.title)
        title_ = now.title;
    // The new book becomes the start only after the merge, because the merge needs the old start
    // to tell which fields the author changed.
    started_ = std::move(now);
    showValues();
    // The book may now hold the very title typed: nothing is left to lose.
    typedWordsChanged();
}

void BookSettingsSheet::showValues() {
    QString title = Desktop::toQString(title_);
    // Setting the text only when it differs keeps the cursor and selection of a title being typed.
    if (titleField_->text() != title)
        titleField_->setText(title);
    trimPicker_->setCurrentIndex(trimPicker_->findData(Desktop::toQString(trim_)));
    fontPicker_->setCurrentIndex(fontPicker_->findText(Desktop::toQString(style_.font),
                                                       Qt::MatchExactly | Qt::MatchCaseSensitive));
    showFontNote();
    size_->setValue(style_.size);
    minSize_->setValue(style_.minSize);
    lineHeight_->setValue(style_.lineHeight);
    // An alignment with no button leaves the group's earlier check as it was.
    if (QAbstractButton *align = alignment_->button(static_cast<int>(style_.align)))
        align->setChecked(true);
    showColour();
}

} // namespace plumet
