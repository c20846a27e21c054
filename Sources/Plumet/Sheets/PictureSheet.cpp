/*
 * Builds the picture sheet over the store's selected page: an editor seeded with the generated
 * prompt, buttons that start picture jobs or pick a file, and an edit field for change
 * instructions. The editor and the edit field write through to prompt_ and edit_ on every
 * keystroke, so copyPrompt, make and the Change button always read what is shown. make and choose
 * both read the page from the store again and do nothing without one. Once they have handed their
 * work to the store, they close the sheet with accept().
 */
#include "Sheets/PictureSheet.hpp"

#include "Desktop/Dialogs.hpp"
#include "Desktop/PanelLook.hpp"
#include "Desktop/QtText.hpp"
#include "Sheets/SheetText.hpp"
#include "Store/BookStore.hpp"

#include "AI/AIPrompts.hpp"
#include "Model/LanguageNames.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace plumet {

// Uses the store's page number as it is, so without a selected page this reads "Page 0".
std::string PictureSheet::pageName() const { return "Page " + std::to_string(store_.pageNumber()); }

PictureSheet::PictureSheet(BookStore &store, QWidget *parent)
    : SheetFrame(QString(), parent), store_(store) {
    QString title = Desktop::toQString("Picture for " + pageName());
    setWindowTitle(title);
    titleLabel()->setText(title);
    // Without a selected page, prompt_ stays empty and the editor opens blank.
    if (std::optional<Page> page = store_.page())
        prompt_ = AIPrompts::picturePrompt(store_.book(), *page, store_.lang());

    auto *content = new QWidget(this);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    stack->addWidget(SheetText::label(
        QString(
            "The prompt has the art style, the characters, the scene and where to leave room for "
            "the text — no words or speech bubbles in the picture: the app draws the text and its "
            "cloud on top."),
        SheetText::Style::callout, content, true));

    promptEditor_ = new QPlainTextEdit(Desktop::toQString(prompt_), content);
    promptEditor_->setFont(SheetText::font(SheetText::Style::callout));
    promptEditor_->setMinimumHeight(200);
    SheetText::frameEditor(promptEditor_);
    stack->addWidget(promptEditor_, 1);
    // Keeps prompt_ equal to the editor's text, converted to UTF-8, after every edit.
    connect(promptEditor_, &QPlainTextEdit::textChanged, this,
            [this] { prompt_ = Desktop::toUTF8(promptEditor_->toPlainText()); });

    auto *promptRow = new QHBoxLayout;
    copy_ = new QPushButton(QString("Copy Prompt"), content);
    make_ = new QPushButton(QString("Make with ChatGPT"), content);
    make_->setToolTip(QString(
        "Uses your ChatGPT subscription through the ChatGPT app's codex tool; about a minute"));
    choose_ = new QPushButton(QString("Choose File…"), content);
    promptRow->addWidget(copy_);
    promptRow->addWidget(make_);
    promptRow->addStretch(1);
    promptRow->addWidget(choose_);
    stack->addLayout(promptRow);

    stack->addWidget(PanelLook::divider(content));

    stack->addWidget(SheetText::label(QString("Change the current picture"),
                                      SheetText::Style::headline, content));
    auto *changeRow = new QHBoxLayout;
    clean_ = new QPushButton(QString("Remove Painted Clouds"), content);
    clean_->setToolTip(QString("A clean scene: the app draws the text cloud itself, sized to each "
                               "language"));
    editField_ = new QLineEdit(content);
    editField_->setPlaceholderText(QString("What to change, e.g. make the bunny's legs shorter"));
    change_ = new QPushButton(QString("Change"), content);
    // Starts disabled because the field starts empty; the textChanged handler below enables it.
    change_->setEnabled(false);
    changeRow->addWidget(clean_);
    changeRow->addWidget(editField_, 1);
    changeRow->addWidget(change_);
    stack->addLayout(changeRow);
    connect(editField_, &QLineEdit::textChanged, this, [this](const QString &text) {
        edit_ = Desktop::toUTF8(text);
        // Blanks are an instruction too: only an empty field has none.
        change_->setEnabled(!edit_.empty());
    });

    std::string main = store_.book().mainLanguage();
    editionNote_ = SheetText::label(QString("Changes made while the ") +
                                        Desktop::toQString(LanguageNames::name(store_.lang())) +
                                        QString(" edition is open apply to this edition only."),
                                    SheetText::Style::caption, content, true);
    // The note shows only when the shown edition is not the book's main language, which is the
    // same test perLanguage() makes.
    editionNote_->setVisible(store_.lang() != main);
    stack->addWidget(editionNote_);

    // Without auto-default, a focused button never becomes the dialog's default, so Return in the
    // edit field cannot start a job; Return stays with the frame's Done.
    for (QPushButton *button : {copy_, make_, choose_, clean_, change_})
        button->setAutoDefault(false);
    connect(copy_, &QPushButton::clicked, this, &PictureSheet::copyPrompt);
    connect(make_, &QPushButton::clicked, this, [this] { make(PictureJob::newPicture()); });
    connect(choose_, &QPushButton::clicked, this, &PictureSheet::choose);
    connect(clean_, &QPushButton::clicked, this, [this] { make(PictureJob::clean()); });
    connect(change_, &QPushButton::clicked, this, [this] { make(PictureJob::edit(edit_)); });

    setContent(content);
    setFixedSize(sheetSize);
}

bool PictureSheet::perLanguage() const { return store_.lang() != store_.book().mainLanguage(); }

void PictureSheet::copyPrompt() {
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard is cleared before the text is set, and the button keeps saying "Copied" for
    // the rest of the sheet's life.
    clipboard->clear();
    clipboard->setText(Desktop::toQString(prompt_));
    copied_ = true;
    copy_->setText(QString("Copied"));
}

void PictureSheet::make(const PictureJob &job) {
    std::optional<Page> page = store_.page();
    if (!page)
        return;
    // The author's own words for the picture are kept as the page's scene,
    // so that the new picture's prompt is built from them.
    if (job.kind == PictureJob::Kind::newPicture &&
        AIPrompts::picturePrompt(store_.book(), *page, store_.lang()) != prompt_)
        store_.describePicture(page->id, prompt_);
    // perLanguage() decides whether the result belongs to the shown edition only or to the whole
    // book.
    store_.makePicture(job, page->id, perLanguage());
    accept();
}

void PictureSheet::choose() {
    std::optional<Page> page = store_.page();
    if (!page)
        return;
    std::optional<std::filesystem::path> file = Desktop::service<Dialogs>().choosePicture();
    // A cancelled file dialog returns here and leaves the sheet open.
    if (!file)
        return;
    // The chosen file is passed to the store's dropImage as a local file URL.
    store_.dropImage(QUrl::fromLocalFile(Desktop::fromPath(*file)), page->id, perLanguage());
    accept();
}

} // namespace plumet
