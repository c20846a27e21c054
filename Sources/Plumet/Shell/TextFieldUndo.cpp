#include "Shell/TextFieldUndo.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <optional>

namespace plumet {

namespace {

// Whether a text field can undo (or redo) its own typing; none for a widget
// that is no editable text field.
std::optional<bool> fieldCan(QObject *object, bool undo) {
    if (auto *line = qobject_cast<QLineEdit *>(object)) {
        if (line->isReadOnly())
            return std::nullopt;
        return undo ? line->isUndoAvailable() : line->isRedoAvailable();
    }
    QTextDocument *document = nullptr;
    if (auto *text = qobject_cast<QTextEdit *>(object); text && !text->isReadOnly())
        document = text->document();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(object); plain && !plain->isReadOnly())
        document = plain->document();
    if (!document)
        return std::nullopt;
    return undo ? document->isUndoAvailable() : document->isRedoAvailable();
}

} // namespace

bool TextFieldUndo::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    bool undo = key->matches(QKeySequence::Undo);
    if (!undo && !key->matches(QKeySequence::Redo))
        return false;
    std::optional<bool> can = fieldCan(watched, undo);
    if (!can || *can)
        return false; // not a field, or the field's own typing goes first
    // Left unaccepted, the key goes on to the shortcut: the book's Undo.
    key->ignore();
    return true;
}

} // namespace plumet
