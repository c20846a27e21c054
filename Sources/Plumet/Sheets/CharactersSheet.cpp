#include "Sheets/CharactersSheet.hpp"

#include "Desktop/Icons.hpp"
#include "Desktop/Layouts.hpp"
#include "Desktop/QtText.hpp"
#include "Sheets/LearningRun.hpp"
#include "Sheets/SheetText.hpp"
#include "Store/BookStore.hpp"

#include "Model/CommandError.hpp"
#include "Model/LanguageNames.hpp"

#include <QApplication>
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
    connect(artEditor_, &QPlainTextEdit::textChanged, this, [this] {
        edit_.art = Desktop::toUTF8(artEditor_->toPlainText());
        typedWordsChanged();
    });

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
    connect(save_, &QPushButton::clicked, this, [this] { save(); });

    scroll->setWidget(content);
    setContent(scroll);
    setFixedSize(sheetSize);

    load();
    store_.onChange(BookStore::Change::book, this, &CharactersSheet::followBook);
}

void CharactersSheet::load() {
    edit_ = CharactersEdit::of(store_.book());
    {
        QSignalBlocker quiet(artEditor_);
        artEditor_->setPlainText(Desktop::toQString(edit_.art));
    }
    idsShown_.clear();
    makeBoxes();
    typedWordsChanged();
}

// A new book while the sheet is open (read again after a change elsewhere,
// an assistant's answer, the sheet's own save): what the author has not
// changed shows the book's, the author's changes stay, and the name fields
// follow the book's editions.
void CharactersSheet::followBook() {
    edit_.follow(store_.book());
    QString art = Desktop::toQString(edit_.art);
    if (artEditor_->toPlainText() != art) {
        QSignalBlocker quiet(artEditor_);
        artEditor_->setPlainText(art);
    }
    showCharacters();
    typedWordsChanged();
}

std::vector<QGroupBox *> CharactersSheet::characterBoxes() const {
    std::vector<QGroupBox *> found;
    for (int i = 0; i < boxes_->count(); ++i) {
        if (auto *box = qobject_cast<QGroupBox *>(boxes_->itemAt(i)->widget()))
            found.push_back(box);
    }
    return found;
}

static std::vector<std::string> idsOf(const CharactersEdit &edit) {
    std::vector<std::string> ids;
    for (const CharactersEdit::Character &character : edit.characters)
        ids.push_back(character.shown.id);
    return ids;
}

// Boxes made anew would take the focus and the cursor from the field the
// author types in, and an editor's undo with them: while the same characters
// and editions are shown, only the fields whose text changed are set.
void CharactersSheet::showCharacters() {
    if (idsOf(edit_) != idsShown_ || store_.book().languages != languagesShown_) {
        makeBoxes();
        return;
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const CharacterSpec &character = edit_.characters[i].shown;
        for (std::size_t j = 0; j < languagesShown_.size(); ++j) {
            const std::string *name = character.names.get(languagesShown_[j]);
            QString text = name ? Desktop::toQString(*name) : QString();
            if (fields_[i].names[j]->text() != text)
                fields_[i].names[j]->setText(text);
        }
        QString look = Desktop::toQString(character.look);
        if (fields_[i].look->toPlainText() != look) {
            QSignalBlocker quiet(fields_[i].look);
            fields_[i].look->setPlainText(look);
        }
    }
}

void CharactersSheet::makeBoxes() {
    // The field the author is in gets the focus again in its new box, with
    // the cursor where it was.
    struct Place {
        std::string id;
        std::optional<std::size_t> name; // none: the look
        int cursor = 0;
    };
    std::optional<Place> place;
    QWidget *focus = QApplication::focusWidget();
    for (std::size_t i = 0; focus && i < fields_.size() && i < idsShown_.size(); ++i) {
        for (std::size_t j = 0; j < fields_[i].names.size(); ++j) {
            if (fields_[i].names[j] == focus)
                place = Place{idsShown_[i], j, fields_[i].names[j]->cursorPosition()};
        }
        if (fields_[i].look == focus)
            place = Place{idsShown_[i], std::nullopt, fields_[i].look->textCursor().position()};
    }

    // The trash button that asked for this is inside a box: boxes go once
    // its click is over.
    Desktop::emptyLayout(boxes_);
    fields_.clear();
    idsShown_ = idsOf(edit_);
    languagesShown_ = store_.book().languages;
    for (std::size_t i = 0; i < edit_.characters.size(); ++i)
        boxes_->addWidget(characterBox(i));
    list_->setVisible(!edit_.characters.empty());

    if (!place)
        return;
    auto found = std::find(idsShown_.begin(), idsShown_.end(), place->id);
    if (found == idsShown_.end())
        return;
    const Fields &fields = fields_[static_cast<std::size_t>(found - idsShown_.begin())];
    if (place->name && *place->name < fields.names.size()) {
        QLineEdit *field = fields.names[*place->name];
        field->setFocus(Qt::OtherFocusReason);
        field->setCursorPosition(place->cursor);
    } else if (!place->name) {
        fields.look->setFocus(Qt::OtherFocusReason);
        QTextCursor cursor = fields.look->textCursor();
        cursor.setPosition(std::min(place->cursor, fields.look->document()->characterCount() - 1));
        fields.look->setTextCursor(cursor);
    }
}

QGroupBox *CharactersSheet::characterBox(std::size_t index) {
    const CharacterSpec &character = edit_.characters[index].shown;
    auto *box = new QGroupBox(list_);
    auto *stack = new QVBoxLayout(box);
    stack->setSpacing(6);
    Fields fields;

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
    const std::vector<std::string> &codes = languagesShown_;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::string &code = codes[i];
        const std::string *name = character.names.get(code);
        auto *field = new QLineEdit(name ? Desktop::toQString(*name) : QString(), box);
        field->setFixedWidth(130);
        field->setPlaceholderText(Desktop::toQString(LanguageNames::name(code)));
        field->setAccessibleName(Desktop::toQString(LanguageNames::name(code)));
        connect(field, &QLineEdit::textEdited, this, [this, index, code](const QString &text) {
            edit_.characters[index].shown.names.insert_or_assign(code, Desktop::toUTF8(text));
            typedWordsChanged();
        });
        row->addWidget(field, int(i / namesPerLine), 1 + int(i % namesPerLine));
        fields.names.push_back(field);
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
    connect(look, &QPlainTextEdit::textChanged, this, [this, index, look] {
        edit_.characters[index].shown.look = Desktop::toUTF8(look->toPlainText());
        typedWordsChanged();
    });
    stack->addWidget(look);
    fields.look = look;
    fields_.push_back(std::move(fields));
    return box;
}

void CharactersSheet::addCharacter() {
    edit_.add();
    showCharacters();
    typedWordsChanged();
}

void CharactersSheet::removeCharacter(std::size_t index) {
    if (index >= edit_.characters.size())
        return;
    edit_.remove(index);
    showCharacters();
    typedWordsChanged();
}

std::optional<std::string> CharactersSheet::repeatedID() const {
    std::set<std::string> seen;
    for (const CharactersEdit::Character &character : edit_.characters) {
        if (!seen.insert(character.shown.id).second)
            return character.shown.id;
    }
    return std::nullopt;
}

bool CharactersSheet::save() {
    Answering answering(*this);
    if (std::optional<std::string> id = repeatedID()) {
        store_.setLastError("Two characters have the id “" + *id +
                            "”. Remove one of them, then save again.");
        return false;
    }
    // Only what the author changed here goes onto the store's book, the
    // book as it is now; the rest stays as it is there.
    Book book;
    try {
        book = edit_.onto(store_.book());
    } catch (const CommandError &refusal) {
        store_.setLastError(refusal.message());
        return false;
    }
    return store_.commit(book, "Characters and art style");
}

std::optional<QString> CharactersSheet::typedWordsQuestion() const {
    if (!edit_.typed())
        return std::nullopt;
    return QString("What you typed for the characters and the art style is not saved. Save it? "
                   "If you don't, it is lost.");
}

void CharactersSheet::learn() {
    LearningRun::start(store_, this, [this] { load(); });
}

} // namespace plumet
