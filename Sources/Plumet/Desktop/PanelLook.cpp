/*
 * Builds the panels' shared look from the desktop's own font and palette. font() scales the body
 * font by a factor for each style, and the labels and small controls are built on it. muted() and
 * accent() read palette colours at an opacity, and css() writes them out for the editors' style
 * sheet. Signs are drawn once for each sign, size and device pixel ratio, then kept in a static
 * map for the rest of the process. The send symbol is painted anew on each call.
 */
#include "Desktop/PanelLook.hpp"

#include "Desktop/Icons.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/TextStyles.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>

#include <map>
#include <tuple>

namespace plumet {

// Sizes relative to the desktop's body text.
static double scaleOf(PanelLook::Style style) {
    // Factors of the body size: a title over a 10-point body is 12.5 points.
    switch (style) {
    case PanelLook::Style::title:
        return 1.25;
    case PanelLook::Style::largeTitle:
        return 2.4;
    case PanelLook::Style::callout:
        return 0.95;
    case PanelLook::Style::caption:
    case PanelLook::Style::captionBold:
    case PanelLook::Style::monospaced:
        return 0.88;
    case PanelLook::Style::smallCaption:
        return 0.8;
    case PanelLook::Style::body:
    case PanelLook::Style::headline:
        return 1;
    }
    // A value outside the enumerators gets body size.
    return 1;
}

QFont PanelLook::font(Style style) {
    // largeTitle is only larger, not bold.
    bool bold = style == Style::headline || style == Style::title || style == Style::captionBold;
    QFont font = Desktop::scaledFont(scaleOf(style), bold ? QFont::Bold : QFont::Normal);
    if (style == Style::monospaced) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // A font sized in pixels reports a point size of -1, so in that case its pixel size is
        // carried over instead.
        if (font.pointSizeF() > 0)
            fixed.setPointSizeF(font.pointSizeF());
        else
            fixed.setPixelSize(font.pixelSize());
        return fixed;
    }
    return font;
}

QLabel *PanelLook::label(const QString &text, Style style, QWidget *parent) {
    QLabel *label = Desktop::plainLabel(text, parent);
    label->setFont(font(style));
    return label;
}

QLabel *PanelLook::label(std::string_view utf8, Style style, QWidget *parent) {
    return label(Desktop::toQString(utf8), style, parent);
}

QLabel *PanelLook::label(const char *utf8, Style style, QWidget *parent) {
    return label(std::string_view(utf8), style, parent);
}

// Labels draw with WindowText, editors and selectable texts with Text.
static void setTextColour(QWidget *widget, const QColor &colour) {
    // Both roles are set, so the same call colours a label and an editor alike.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QColor PanelLook::muted(const QWidget *widget, double opacity) {
    QColor colour = widget->palette().color(QPalette::WindowText);
    colour.setAlphaF(opacity);
    return colour;
}

void PanelLook::secondary(QWidget *widget) { Desktop::makeSecondary(widget); }

// setAlphaF replaces the alpha rather than scaling it, so fading a widget twice gives the same
// colour as fading it once.
void PanelLook::tertiary(QWidget *widget) { setTextColour(widget, muted(widget, 0.42)); }

void PanelLook::tint(QWidget *widget, const QColor &colour) { setTextColour(widget, colour); }

static QPixmap drawSign(PanelLook::Sign sign, int size, qreal ratio) {
    auto symbol = [&](const char *name) {
        return Icons::themed(name).pixmap(QSize(size, size), ratio);
    };
    // The first three are the check's own marks, in their colours; the rest are icon-theme
    // symbols.
    switch (sign) {
    case PanelLook::Sign::caution:
        return Icons::mark(Icons::Mark::warningTriangle, size, ratio);
    case PanelLook::Sign::error:
        return Icons::mark(Icons::Mark::errorCircle, size, ratio);
    case PanelLook::Sign::success:
        return Icons::mark(Icons::Mark::successCheck, size, ratio);
    case PanelLook::Sign::info:
        return symbol("help-about");
    case PanelLook::Sign::twoPages:
        return symbol("view-pages-facing");
    case PanelLook::Sign::edit:
        return symbol("document-edit");
    case PanelLook::Sign::notSignedIn:
        return symbol("user-away");
    }
    return {};
}

// A list of issues shows the same few signs hundreds of times: each is drawn
// once per size and screen.
QPixmap PanelLook::sign(Sign sign, int size, const QWidget *widget) {
    qreal ratio = widget->devicePixelRatioF();
    // The key holds the device pixel ratio too, so a window on a screen of another scale gets its
    // own sharp copy; entries are never removed.
    static std::map<std::tuple<Sign, int, qreal>, QPixmap> drawn;
    auto key = std::make_tuple(sign, size, ratio);
    auto found = drawn.find(key);
    if (found == drawn.end())
        found = drawn.emplace(key, drawSign(sign, size, ratio)).first;
    return found->second;
}

QColor PanelLook::orange() { return Icons::orange; }

QColor PanelLook::green() { return Icons::green; }

QColor PanelLook::accent(const QWidget *widget, double opacity) {
    QColor colour = widget->palette().color(QPalette::Highlight);
    colour.setAlphaF(opacity);
    return colour;
}

QString PanelLook::css(const QColor &colour) {
    // Alpha is written as 0 to 255, as Qt style sheets read it: muted at 0.3 comes out as about
    // 77.
    return QString("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

void PanelLook::roundedEditor(QPlainTextEdit *editor) {
    editor->setFrameShape(QFrame::NoFrame);
    // The colours are read once, at this call: a later palette change leaves the ground and border
    // as they were.
    editor->setStyleSheet(
        QString("QPlainTextEdit { background: %1; border: 1px solid %2;"
                " border-radius: 6px; padding: 2px; }")
            .arg(css(editor->palette().color(QPalette::Base)), css(muted(editor, 0.3))));
}

QString PanelLook::buttonText(const QString &text) {
    QString escaped = text;
    // Qt shows "&&" as one ampersand, so "Q&A" becomes "Q&&A".
    escaped.replace('&', "&&");
    return escaped;
}

QString PanelLook::buttonText(std::string_view utf8) {
    return buttonText(Desktop::toQString(utf8));
}

QString PanelLook::buttonText(const char *utf8) { return buttonText(std::string_view(utf8)); }

void PanelLook::small(QWidget *control) { control->setFont(font(Style::caption)); }

QFrame *PanelLook::divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QIcon PanelLook::sendSymbol(const QWidget *widget) {
    constexpr int size = 28;
    qreal ratio = widget->devicePixelRatioF();
    auto draw = [&](const QColor &disc) {
        // The size is 28 logical points: at a ratio of 2 the pixmap holds 56 by 56 pixels and
        // still paints at 28.
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        // The disc is inset by one so that its antialiased rim is not cut at the pixmap's edge.
        painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
        painter.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(size / 2.0, size * 0.74), QPointF(size / 2.0, size * 0.27));
        // The head's tip, at 0.26 of the height (7.28 of 28), sits just above the shaft's end at
        // 0.27, so the round caps meet in one point.
        QPolygonF head{QPointF(size * 0.3, size * 0.46), QPointF(size / 2.0, size * 0.26),
                       QPointF(size * 0.7, size * 0.46)};
        painter.drawPolyline(head);
        return pixmap;
    };
    QIcon icon;
    icon.addPixmap(draw(accent(widget)), QIcon::Normal);
    // A button shows the Disabled pixmap, a grey disc, while it is disabled.
    icon.addPixmap(draw(muted(widget, 0.3)), QIcon::Disabled);
    return icon;
}

} // namespace plumet
