/*
 * Renders a word diff of two texts into a private QTextDocument and paints it itself. The
 * constructor turns line breaks into marks and inserts each diff word with its format. The size
 * hints and events set the document's text width before measuring or drawing.
 */
#include "Sheets/WordDiffText.hpp"

#include "Desktop/Icons.hpp"
#include "Desktop/QtText.hpp"
#include "Sheets/SheetText.hpp"

#include "History/BookDiff.hpp"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>

namespace plumet {

// Line breaks become a visible mark between spaces, so that the words around
// a break are compared as words and the paragraph wraps as one.
static std::string withBreakMarks(std::string_view text) {
    std::string marked;
    marked.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            marked += " \u23CE ";
        else
            marked += c;
    }
    return marked;
}

WordDiffText::WordDiffText(const std::string &before, const std::string &after, QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    document_.setDocumentMargin(0);
    document_.setDefaultFont(SheetText::font(SheetText::Style::callout));

    QTextCharFormat shared;
    QTextCharFormat removed;
    removed.setForeground(Icons::red);
    removed.setFontStrikeOut(true);
    QTextCharFormat added;
    added.setForeground(Icons::green);
    added.setFontWeight(QFont::Bold);

    QTextCursor cursor(&document_);
    for (const BookDiff::Word &word :
         BookDiff::words(withBreakMarks(before), withBreakMarks(after))) {
        // A positive op marks a word only the new text has, and a negative op a word only the old
        // text has.
        const QTextCharFormat &format = word.op > 0 ? added : word.op < 0 ? removed : shared;
        // Every word, the last one included, is followed by a space.
        cursor.insertText(Desktop::toQString(word.word) + QLatin1Char(' '), format);
    }
}

int WordDiffText::heightForWidth(int width) const {
    // Laying out at a trial width changes the shared document, which is why it is mutable;
    // resizeEvent and paintEvent set it back to the real width.
    document_.setTextWidth(width);
    return qCeil(document_.size().height());
}

QSize WordDiffText::sizeHint() const {
    // A widget not yet laid out has width 0, so the height is measured at 400.
    int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize WordDiffText::minimumSizeHint() const { return {50, heightForWidth(std::max(50, width()))}; }

void WordDiffText::resizeEvent(QResizeEvent *event) {
    document_.setTextWidth(width());
    QWidget::resizeEvent(event);
}

void WordDiffText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    document_.setTextWidth(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // Shared words take the window text colour, while the red and green formats keep their own
    // foreground.
    context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    document_.documentLayout()->draw(&painter, context);
}

} // namespace plumet
