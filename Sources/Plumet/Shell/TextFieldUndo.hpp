#pragma once

#include <QObject>

namespace plumet {

// Ctrl+Z and Shift+Ctrl+Z in a text field: while the field has typing to
// undo (or redo), the field takes the keys, as everywhere on Linux; once it
// has none, they reach the menus' Undo and Redo, the book's. Installed on the
// application object.
class TextFieldUndo : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace plumet
