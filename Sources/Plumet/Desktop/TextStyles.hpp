#pragma once

#include <QFont>

class QLabel;
class QString;
class QWidget;

// The few text styles the windows share, made from the desktop's own font
// and colours so that they follow the author's theme.
namespace plumet::Desktop {

// The desktop's font scaled (1: body text), optionally bold or semi-bold.
QFont scaledFont(double scale, QFont::Weight weight = QFont::Normal);

// Draws a widget's text in the muted colour of secondary text.
void makeSecondary(QWidget *widget);

// A label that shows its text as it stands, never as markup.
QLabel *plainLabel(const QString &text, QWidget *parent);

} // namespace plumet::Desktop
