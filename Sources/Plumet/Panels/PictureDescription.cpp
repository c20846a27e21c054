#include "Panels/PictureDescription.hpp"

#include "Desktop/PanelLook.hpp"
#include "Desktop/QtText.hpp"
#include "Panels/ComingToType.hpp"
#include "Panels/Disclosure.hpp"
#include "Store/BookStore.hpp"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace plumet {

PictureDescription::PictureDescription(BookStore &store, Page page, QWidget *parent)
    : QWidget(parent), store_(store), page_(std::move(page)), startedFrom_(page_.picture) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    group_ = new Disclosure("What the picture shows", this);
    layout->addWidget(group_);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    editor_ = new QPlainTextEdit(content);
    editor_->setMinimumHeight(60);
    editor_->setTabChangesFocus(true);
    PanelLook::roundedEditor(editor_);
    editor_->setPlainText(Desktop::toQString(page_.picture));
    column->addWidget(editor_);
    save_ = new QPushButton("Save Description", content);
    PanelLook::small(save_);
    save_->hide();
    column->addWidget(save_, 0, Qt::AlignRight);
    group_->setContent(content);

    editor_->installEventFilter(this);
    connect(editor_, &QPlainTextEdit::textChanged, this, &PictureDescription::showSaveButton);
    connect(save_, &QPushButton::clicked, this, [this] { saveTypedWords(); });
}

bool PictureDescription::typed() const {
    return Desktop::toUTF8(editor_->toPlainText()) != page_.picture;
}

// Words the author has not typed are the page's own: typing starts over them.
void PictureDescription::showSaveButton() {
    bool words = typed();
    if (!words)
        startedFrom_ = page_.picture;
    save_->setVisible(words);
}

void PictureDescription::follow(Page page) {
    bool kept = typed();
    page_ = std::move(page);
    if (!kept) {
        QString text = Desktop::toQString(page_.picture);
        if (editor_->toPlainText() != text) {
            int cursor = editor_->textCursor().position();
            editor_->setPlainText(text);
            QTextCursor moved = editor_->textCursor();
            moved.setPosition(std::min(cursor, static_cast<int>(text.size())));
            editor_->setTextCursor(moved);
        }
    }
    showSaveButton();
}

// The author comes to the description to type (a click, Tab, a key): another
// program may have changed the book since the store read it, and the words
// must go onto the description as the book has it now, never onto older
// words that a save would write back over the newer ones. Words already
// typed stay as they are.
bool PictureDescription::eventFilter(QObject *watched, QEvent *event) {
    if (watched == editor_ && !typed() && isComingToType(event->type()))
        store_.followFolder();
    return QWidget::eventFilter(watched, event);
}

std::optional<QString> PictureDescription::typedWordsQuestion() const {
    if (!typed())
        return std::nullopt;
    std::size_t number = store_.shown().number(page_.id).value_or(0);
    return Desktop::toQString("What you typed in \u201cWhat the picture shows\u201d for page " +
                              std::to_string(number) +
                              " is not saved. Save it? If you don't, it is lost.");
}

bool PictureDescription::saveTypedWords() {
    return store_.describePicture(page_.id, Desktop::toUTF8(editor_->toPlainText()), startedFrom_);
}

} // namespace plumet
