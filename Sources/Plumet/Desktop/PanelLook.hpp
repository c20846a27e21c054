#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string_view>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QWidget;

// The look the side panels and the sheets share: their text styles,
// colours and the one border of their text editors. Every label made here
// shows its text as typed (a book's text or an AI answer is never read as
// markup).
namespace plumet::PanelLook {

// The text styles of the panels, after the desktop's own font.
enum class Style {
    body,
    headline,   // body size, bold
    title,      // a page's header
    largeTitle, // the sign of an empty check
    callout,    // messages and requests, a little smaller than body
    caption,    // places, explanations, paths
    captionBold,
    smallCaption, // hints
    monospaced,   // command lines
};

QFont font(Style style);

// A plain-text label in that style.
QLabel *label(const QString &text, Style style, QWidget *parent);
QLabel *label(std::string_view utf8, Style style, QWidget *parent);
QLabel *label(const char *utf8, Style style, QWidget *parent);

// Text colours: the muted one of explanations, a fainter one for hints, or a
// colour of meaning.
void secondary(QWidget *widget);
void tertiary(QWidget *widget);
void tint(QWidget *widget, const QColor &colour);

// The panels' signs: the check's marks in their colours (a caution, an
// error, a success), and symbols of the icon theme.
enum class Sign { caution, error, success, info, twoPages, edit, notSignedIn };
QPixmap sign(Sign sign, int size, const QWidget *widget);
// The colours of a caution and of a success.
QColor orange();
QColor green();

// The desktop's accent (its selection colour) at an opacity.
QColor accent(const QWidget *widget, double opacity = 1);
// The muted text colour at an opacity, for faint borders and grounds.
QColor muted(const QWidget *widget, double opacity);

// A colour as a style sheet writes it.
QString css(const QColor &colour);

// The text editors' look: the desktop's text ground inside one rounded
// border, 6 points round, 1 point wide, in the muted colour at 30 %.
void roundedEditor(QPlainTextEdit *editor);

// A text for a button or a box title: an "&" stays an ampersand instead of
// marking a keyboard shortcut.
QString buttonText(std::string_view utf8);
QString buttonText(const QString &text);
QString buttonText(const char *utf8);

// The controls' small size, for buttons under rows and in chat.
void small(QWidget *control);

// A thin line across a panel or a sheet between its parts.
QFrame *divider(QWidget *parent);

// The send symbol: an arrow pointing up on a disc of the accent colour,
// grey while there is nothing to send.
QIcon sendSymbol(const QWidget *widget);

} // namespace plumet::PanelLook
