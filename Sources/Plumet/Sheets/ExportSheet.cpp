/*
 * Builds the export sheet, where the author picks an edition and one of the kinds in `kindTexts`;
 * that table drives both the radio buttons and the explanations. `setKind` and `setLang` store the
 * choice and redraw through `showState` and `showResult`. `showState` also runs whenever the
 * store's check report changes. `run` asks for a target, marks the sheet working and hands the
 * export to the store. The store's callback keeps the result together with the kind and edition it
 * was made for, and `showResult` shows it only while the pickers name that same pair.
 */
#include "Sheets/ExportSheet.hpp"

#include "Desktop/Dialogs.hpp"
#include "Desktop/FileManager.hpp"
#include "Desktop/QtText.hpp"
#include "Sheets/MarkedLabel.hpp"
#include "Sheets/SheetText.hpp"
#include "Store/BookStore.hpp"

#include "Export/ExportNames.hpp"
#include "Model/LanguageNames.hpp"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <filesystem>

namespace plumet {

namespace fs = std::filesystem;

namespace {

// Pairs an export kind with its radio button text and its explanation.
struct KindText {
    Exporter::Kind kind;
    const char *label;
    const char *explain;
};

// The kinds in the order the picker lists them.
const KindText kindTexts[] = {
    {Exporter::Kind::amazonInterior, "Amazon print: interior PDF",
     "Pages with 0.125 in bleed, text kept 0.375 in from the edges, pictures at 300 ppi with no "
     "transparency, fonts embedded; blank pages added up to Amazon's 24-page minimum. Upload as "
     "the paperback manuscript with Bleed."},
    {Exporter::Kind::amazonCover, "Amazon print: cover PDF",
     "One wrap-around PDF: back, spine (width from the page count, colour paper), front, with "
     "bleed; the barcode area on the back stays clear."},
    {Exporter::Kind::home, "Home print PDF",
     "Trim-size pages without bleed, for a home printer or a local print shop."},
    {Exporter::Kind::images, "Page images (PNG)", "One PNG per page, for sharing or previews."},
};

// The two kinds that go to Amazon, the only ones that get the print warning.
bool forAmazon(Exporter::Kind kind) {
    return kind == Exporter::Kind::amazonInterior || kind == Exporter::Kind::amazonCover;
}

} // namespace

// Searches the table in order; a kind missing from it gives an empty text.
QString ExportSheet::explain(Exporter::Kind kind) {
    for (const KindText &text : kindTexts) {
        if (text.kind == kind)
            return QString::fromUtf8(text.explain);
    }
    return {};
}

ExportSheet::ExportSheet(BookStore &store, QWidget *parent)
    : SheetFrame(QString("Export"), parent), store_(store) {
    // Taken before the picker is filled; `showState` then selects the matching edition.
    lang_ = store_.lang();

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    auto *editionRow = new QHBoxLayout;
    editionPicker_ = new QComboBox(content);
    // 230 points, so that the 70-point label and the picker together take 300.
    editionPicker_->setFixedWidth(300 - 70);
    for (const std::string &code : store_.book().languages)
        editionPicker_->addItem(Desktop::toQString(LanguageNames::name(code)),
                                Desktop::toQString(code));
    auto *editionName = SheetText::label(QString("Edition"), SheetText::Style::body, content);
    editionName->setFixedWidth(70);
    editionName->setBuddy(editionPicker_);
    editionRow->addWidget(editionName);
    editionRow->addWidget(editionPicker_);
    editionRow->addStretch(1);
    stack->addLayout(editionRow);
    // `activated` fires only on the author's picks, not on `setCurrentIndex` in `showState`, so
    // redrawing does not loop back here.
    connect(editionPicker_, &QComboBox::activated, this, [this](int index) {
        setLang(Desktop::toUTF8(editionPicker_->itemData(index).toString()));
    });

    auto *kindRow = new QHBoxLayout;
    auto *kindName = SheetText::label(QString("What"), SheetText::Style::body, content);
    kindName->setFixedWidth(70);
    kindName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    kindRow->addWidget(kindName, 0, Qt::AlignTop);
    auto *kinds = new QVBoxLayout;
    kinds->setSpacing(4);
    kindPicker_ = new QButtonGroup(this);
    for (const KindText &text : kindTexts) {
        auto *choice = new QRadioButton(QString::fromUtf8(text.label), content);
        // The button ids are the kinds' integer values, which `idClicked` casts back to a kind.
        kindPicker_->addButton(choice, static_cast<int>(text.kind));
        kinds->addWidget(choice);
    }
    kindRow->addLayout(kinds, 1);
    stack->addLayout(kindRow);
    connect(kindPicker_, &QButtonGroup::idClicked, this,
            [this](int id) { setKind(static_cast<Exporter::Kind>(id)); });

    explanation_ = SheetText::label(QString(), SheetText::Style::callout, content, true);
    stack->addWidget(explanation_);

    printWarning_ = new MarkedLabel(Icons::Mark::warningTriangle, QString(), content);
    stack->addWidget(printWarning_);
    checkWarning_ = new MarkedLabel(Icons::Mark::errorCircle, QString(), content);
    stack->addWidget(checkWarning_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    progress_ = new QProgressBar(content);
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(48, 10);
    buttons->addWidget(progress_);
    export_ = new QPushButton(QString("Export…"), content);
    export_->setAutoDefault(false);
    SheetText::makeProminent(export_);
    buttons->addWidget(export_);
    stack->addLayout(buttons);
    connect(export_, &QPushButton::clicked, this, &ExportSheet::run);

    resultBox_ = new QGroupBox(content);
    resultLines_ = new QVBoxLayout(resultBox_);
    resultLines_->setSpacing(4);
    stack->addWidget(resultBox_);
    stack->addStretch(1);

    scroll->setWidget(content);
    setContent(scroll);
    setFixedSize(sheetSize);

    // A new check report updates the error warning while the sheet is open.
    store_.onChange(BookStore::Change::report, this, &ExportSheet::showState);
    showState();
    showResult();
}

void ExportSheet::setKind(Exporter::Kind kind) {
    kind_ = kind;
    showState();
    showResult();
}

void ExportSheet::setLang(const std::string &lang) {
    lang_ = lang;
    showState();
    showResult();
}

void ExportSheet::showState() {
    // A kind with no button in the group leaves the radio buttons as they are.
    if (QAbstractButton *chosen = kindPicker_->button(static_cast<int>(kind_)))
        chosen->setChecked(true);
    // `findData` gives -1 for a language that is not among the editions, which clears the
    // selection.
    editionPicker_->setCurrentIndex(editionPicker_->findData(Desktop::toQString(lang_)));
    explanation_->setText(explain(kind_));

    bool printed = LanguageNames::kdpPrint().contains(lang_);
    // Shown only for an Amazon kind, a language that is set and a language missing from
    // `kdpPrint`; Home print and page images never show it.
    printWarning_->setVisible(!lang_.empty() && !printed && forAmazon(kind_));
    printWarning_->setText(QString("Amazon KDP does not print books in ") +
                           Desktop::toQString(LanguageNames::name(lang_)) +
                           QString(". Use Home print for this edition."));

    // A report with no errors hides the warning.
    std::size_t errors = store_.report().errors();
    checkWarning_->setVisible(errors > 0);
    checkWarning_->setText(QString("The check still finds ") + QString::number(errors) +
                           QString(" problem(s); the export shows the pages as they are now."));

    // While an export runs, the bar shows and the button is disabled, so a second export cannot
    // start.
    progress_->setVisible(working_);
    export_->setEnabled(!working_);
}

void ExportSheet::showResult() {
    // Clears the lines of the last result; the "Show" button goes with them, so its pointer is
    // reset next.
    while (QLayoutItem *item = resultLines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    show_ = nullptr;
    // After an interior export in one edition, switching to Home print hides the box. Switching
    // back shows it again, because `result_` is still kept.
    bool shown = result_ && resultKind_ == kind_ && resultLang_ == lang_;
    resultBox_->setVisible(shown);
    if (!shown)
        return;
    for (const std::string &note : result_->notes)
        resultLines_->addWidget(
            SheetText::label(Desktop::toQString(note), SheetText::Style::callout, resultBox_));
    // Pages printed without part of their text: the author should know
    // before uploading.
    for (const std::string &warning : result_->warnings)
        resultLines_->addWidget(
            new MarkedLabel(Icons::Mark::warningTriangle, Desktop::toQString(warning), resultBox_));
    if (!result_->files.empty()) {
        show_ = new QPushButton(QString("Show in File Manager"), resultBox_);
        show_->setAutoDefault(false);
        // Only the first file is offered, and the lambda holds its own copy of the path.
        fs::path first = result_->files.front();
        connect(show_, &QPushButton::clicked, this,
                [first] { Desktop::service<FileManager>().showItem(first); });
        resultLines_->addWidget(show_, 0, Qt::AlignLeft);
    }
}

void ExportSheet::run() {
    Book book = store_.book();
    // The suggested name comes from the book, the edition and the kind; page images use it as a
    // folder name.
    std::string name = Exporter::defaultName(book, lang_, kind_);
    std::optional<fs::path> target;
    if (kind_ == Exporter::Kind::images) {
        // The pictures go into a new folder of that name inside the chosen one.
        if (auto folder = Desktop::service<Dialogs>().chooseFolder(
                QString("Export"), QString("Export Here"), std::nullopt))
            target = *folder / name;
    } else {
        // The panel starts in the book's own exports folder, made for it; a
        // folder that cannot be made does not stop the panel. Only that one
        // folder is made: a book folder moved away meanwhile is not made
        // anew at its old path.
        fs::path exports = store_.session().root() / "exports";
        // The `error_code` overload keeps a failure from throwing. `create_directory` makes only
        // the last folder and reports no error if it already exists.
        std::error_code ignored;
        fs::create_directory(exports, ignored);
        target = Desktop::service<Dialogs>().savePDF(QString("Export"), exports,
                                                     Desktop::toQString(name));
    }
    // Returns with no state changed when the author cancels.
    if (!target)
        return;

    working_ = true;
    // Set up before the export starts and reset in the callback, so it covers exactly the run.
    exporting_.emplace(*this);
    showState();
    store_.exportBook(kind_, lang_, *target, this,
                      [this, kind = kind_, lang = lang_](std::optional<Exporter::Result> result) {
                          exporting_.reset();
                          // A run that gives no result replaces the earlier one, which hides the
                          // result box.
                          result_ = std::move(result);
                          resultKind_ = kind;
                          resultLang_ = lang;
                          working_ = false;
                          showState();
                          showResult();
                      });
}

} // namespace plumet
