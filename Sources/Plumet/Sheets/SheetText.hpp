#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The texts and editors of the sheets in the styles their layouts name.
// Every label shows its text as plain text: a book's title, a character's
// name or an exporter's note holding "<b>" or "&amp;" reads as typed.
namespace plumet::SheetText {

enum class Style {
    title,    // a sheet's title: large and bold
    headline, // a heading inside a sheet: bold
    body,
    callout, // explanations: a little smaller than body text
    caption, // notes under a control: smaller still
};

// The font of the style, made from the desktop's own.
QFont font(Style style);

// A label in the style, wrapping at word boundaries; `secondary` draws it in
// the muted colour of explanations.
QLabel *label(const QString &text, Style style, QWidget *parent, bool secondary = false);

// Draws a button as the one main action of its sheet ("Save", "Export…"):
// filled with the accent colour.
void makeProminent(QPushButton *button);

// Gives a multi-line editor the one border all of them share: a rounded
// rectangle of 6-point corners, 1 point wide, in the secondary colour at
// 30 % opacity.
void frameEditor(QPlainTextEdit *editor);

} // namespace plumet::SheetText
