/*
 * Builds the sheet fonts from the desktop's scaled base font and applies them to labels, buttons
 * and editors. label() calls font() for its style, so every style change flows through one switch.
 */
#include "Sheets/SheetText.hpp"

#include "Desktop/TextStyles.hpp"

#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

namespace plumet {

// The styles' sizes against body text, and their weights.
QFont SheetText::font(Style style) {
    switch (style) {
    case SheetText::Style::title:
        return Desktop::scaledFont(1.3, QFont::Bold);
    case SheetText::Style::headline:
        return Desktop::scaledFont(1, QFont::DemiBold);
    case SheetText::Style::body:
        return Desktop::scaledFont(1);
    case SheetText::Style::callout:
        return Desktop::scaledFont(0.92);
    case SheetText::Style::caption:
        return Desktop::scaledFont(0.8);
    }
    // Reached only for a Style value outside the enum; it falls back to body size.
    return Desktop::scaledFont(1);
}

QLabel *SheetText::label(const QString &text, Style style, QWidget *parent, bool secondary) {
    QLabel *label = Desktop::plainLabel(text, parent);
    // Only titles stay on one line; every other style wraps at word boundaries.
    label->setWordWrap(style != Style::title);
    label->setFont(font(style));
    if (secondary)
        Desktop::makeSecondary(label);
    return label;
}

void SheetText::makeProminent(QPushButton *button) {
    QPalette palette = button->palette();
    // The Disabled group is left untouched, so a disabled prominent button looks like any other
    // disabled button.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // The style lightens a button's colour into a gradient: from the
        // accent itself, white text on it would be too faint to read.
        palette.setColor(group, QPalette::Button,
                         palette.color(group, QPalette::Highlight).darker(150));
        palette.setColor(group, QPalette::ButtonText,
                         palette.color(group, QPalette::HighlightedText));
    }
    button->setPalette(palette);
}

void SheetText::frameEditor(QPlainTextEdit *editor) {
    // The border takes its colour from the palette's WindowText at build time, at 30 % alpha, so
    // it does not follow a later palette change.
    QColor border = editor->palette().color(QPalette::WindowText);
    editor->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid rgba(%1, %2, %3, 30%); "
                       "border-radius: 6px; padding: 2px; }")
            .arg(border.red())
            .arg(border.green())
            .arg(border.blue()));
}

} // namespace plumet
