#include "Sheets/CharactersSheet.hpp"

#include "Desktop/Icons.hpp"
#include "Desktop/Layouts.hpp"
#include "Desktop/QtText.hpp"
#include "Sheets/LearningRun.hpp"
#include "Sheets/SheetText.hpp"
#include "Store/BookStore.hpp"

#include "Model/LanguageNames.hpp"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace plumet {

CharactersSheet::CharactersSheet(BookStore &store, QWidget *parent)
    : SheetFrame(QString("Characters and Art Style"), parent), store_(store) {
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget(scroll);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);

    stack->addWidget(SheetText::label(
        QString(
            "Every picture prompt includes these descriptions, so the characters look the same on "
            "every page. When you tell the assistant “the bunny's legs are too long”, it updates "
            "the description here."),
        SheetText::Style::callout, content, true));
    stack->addWidget(SheetText::label(QString("Art style"), SheetText::Style::headline, content));
    artEditor_ = new QPlainTextEdit(content);
    artEditor_->setFixedHeight(70);
    SheetText::frameEditor(artEditor_);
    stack->addWidget(artEditor_);
    connect(artEditor_, &QPlainTextEdit::textChanged, this,
            [this] { art_ = Desktop::toUTF8(artEditor_->toPlainText()); });

    list_ = new QWidget(content);
    boxes_ = new QVBoxLayout(list_);
    boxes_->setContentsMargins(0, 0, 0, 0);
    boxes_->setSpacing(14);
    stack->addWidget(list_);

    auto *buttons = new QHBoxLayout;
    add_ = new QPushButton(QString("Add Character"), content);
    learn_ = new QPushButton(QString("Learn from the Pictures (ChatGPT)"), content);
    learn_->setToolTip(
        QString("ChatGPT looks at the pages and writes the art style, the characters "
                "and what each picture shows"));
    save_ = new QPushButton(QString("Save"), content);
    for (QPushButton *button : {add_, learn_, save_}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->insertStretch(2, 1);
    SheetText::makeProminent(save_);
    stack->addLayout(buttons);
    stack->addStretch(1);
    connect(add_, &QPushButton::clicked, this, &CharactersSheet::addCharacter);
    connect(learn_, &QPushButton::clicked, this, &CharactersSheet::learn);
    connect(save_, &QPushButton::clicked, this, &CharactersSheet::save);

    scroll->setWidget(content);
    setContent(scroll);
    setFixedSize(sheetSize);

    load();
    store_.onChange(BookStore::Change::book, this, &CharactersSheet::followBook);
}

void CharactersSheet::load() {
    art_ = store_.book().artStyle;
    chars_ = store_.book().characters;
    startArt_ = art_;
    startChars_ = chars_;
    {
        QSignalBlocker quiet(artEditor_);
        artEditor_->setPlainText(Desktop::toQString(art_));
    }
    showCharacters();
}

// A new book while the sheet is open (read again after a change elsewhere,
// an assistant's answer, the sheet's own save): what the author has not
// changed shows the book's, the author's changes stay, and the name fields
// follow the book's editions.
void CharactersSheet::followBook() {
    const Book &book = store_.book();
    if (art_ == startArt_ && art_ != book.artStyle) {
        art_ = book.artStyle;
        QSignalBlocker quiet(artEditor_);
        artEditor_->setPlainText(Desktop::toQString(art_));
    }
    startArt_ = book.artStyle;
    bool redraw = book.languages != languagesShown_;
    if (chars_ == startChars_ && chars_ != book.characters) {
        chars_ = book.characters;
        redraw = true;
    }
    startChars_ = book.characters;
    if (redraw)
        showCharacters();
}

std::vector<QGroupBox *> CharactersSheet::characterBoxes() const {
    std::vector<QGroupBox *> found;
    for (int i = 0; i < boxes_->count(); ++i) {
        if (auto *box = qobject_cast<QGroupBox *>(boxes_->itemAt(i)->widget()))
            found.push_back(box);
    }
    return found;
}

void CharactersSheet::showCharacters() {
    // The trash button that asked for this is inside a box: boxes go once
    // its click is over.
    Desktop::emptyLayout(boxes_);
    languagesShown_ = store_.book().languages;
    for (std::size_t i = 0; i < chars_.size(); ++i)
        boxes_->addWidget(characterBox(i));
    list_->setVisible(!chars_.empty());
}

QGroupBox *CharactersSheet::characterBox(std::size_t index) {
    const CharacterSpec &character = chars_[index];
    auto *box = new QGroupBox(list_);
    auto *stack = new QVBoxLayout(box);
    stack->setSpacing(6);

    // The id, the name fields and the trash button in one row; the fields
    // of a book with many editions wrap onto further lines under the first
    // ones, so that the row never grows wider than the sheet (which would
    // push the trash button and "Save" out of sight).
    auto *row = new QGridLayout;
    auto *id = SheetText::label(Desktop::toQString(character.id), SheetText::Style::headline, box);
    // A long id gives way rather than the controls beside it.
    id->setMinimumWidth(1);
    row->addWidget(id, 0, 0);
    // One name per edition; names under other codes stay in the copy as
    // they are.
    const std::vector<std::string> &codes = store_.book().languages;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::string &code = codes[i];
        const std::string *name = character.names.get(code);
        auto *field = new QLineEdit(name ? Desktop::toQString(*name) : QString(), box);
        field->setFixedWidth(130);
        field->setPlaceholderText(Desktop::toQString(LanguageNames::name(code)));
        field->setAccessibleName(Desktop::toQString(LanguageNames::name(code)));
        connect(field, &QLineEdit::textEdited, this, [this, index, code](const QString &text) {
            chars_[index].names.insert_or_assign(code, Desktop::toUTF8(text));
        });
        row->addWidget(field, int(i / namesPerLine), 1 + int(i % namesPerLine));
    }
    row->setColumnStretch(int(namesPerLine) + 1, 1);
    auto *trash = new QToolButton(box);
    trash->setIcon(Icons::themed("edit-delete"));
    trash->setAutoRaise(true);
    trash->setAccessibleName(QString("Remove"));
    connect(trash, &QToolButton::clicked, this, [this, index] { removeCharacter(index); });
    row->addWidget(trash, 0, int(namesPerLine) + 2);
    stack->addLayout(row);

    auto *look = new QPlainTextEdit(Desktop::toQString(character.look), box);
    look->setFixedHeight(60);
    SheetText::frameEditor(look);
    connect(look, &QPlainTextEdit::textChanged, this,
            [this, index, look] { chars_[index].look = Desktop::toUTF8(look->toPlainText()); });
    stack->addWidget(look);
    return box;
}

void CharactersSheet::addCharacter() {
    std::set<std::string> taken;
    for (const CharacterSpec &character : chars_)
        taken.insert(character.id);
    // After a removal the count can name a character still in the list.
    std::size_t number = chars_.size() + 1;
    while (taken.contains("character" + std::to_string(number)))
        ++number;
    chars_.push_back(CharacterSpec{.id = "character" + std::to_string(number)});
    showCharacters();
}

void CharactersSheet::removeCharacter(std::size_t index) {
    if (index >= chars_.size())
        return;
    chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(index));
    showCharacters();
}

std::optional<std::string> CharactersSheet::repeatedID() const {
    std::set<std::string> seen;
    for (const CharacterSpec &character : chars_) {
        if (!seen.insert(character.id).second)
            return character.id;
    }
    return std::nullopt;
}

void CharactersSheet::save() {
    if (std::optional<std::string> id = repeatedID()) {
        store_.setLastError("Two characters have the id “" + *id +
                            "”. Remove one of them, then save again.");
        return;
    }
    // The store's book is the book as it is now, read again when another
    // writer changed it since the sheet took its copies: only what the author
    // changed here goes over it.
    Book book = store_.book();
    if (art_ != startArt_)
        book.artStyle = art_;
    if (chars_ != startChars_)
        book.characters = chars_;
    store_.commit(book, "Characters and art style");
}

void CharactersSheet::learn() {
    LearningRun::start(store_, this, [this] { load(); });
}

} // namespace plumet
