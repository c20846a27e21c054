#pragma once

#include "Check/Issue.hpp"

#include <QImage>
#include <QRectF>

#include <optional>

class QPainter;
class QPalette;
class QFont;

namespace plumet {

// The card of one page in the page strip: its thumbnail (or a grey
// placeholder until it is rendered), a badge when the check found something
// to fix or look at on the page, the picture's sign with its file name when
// the check found the picture missing or giving none, and under it the
// page's number with the two-page mark when the page is half of a two-page
// picture. Both keep the page's proportions.
struct PageThumb {
    int number = 0;
    QImage image;                      // null: not rendered yet
    std::optional<Issue::Level> worst; // of the page in the shown edition
    QString missingPicture;            // the file name of a picture not shown; empty: none
    bool twoPage = false;
    bool compact = false;     // the spreads list's cards have no padding above and below
    double aspect = 1;        // the trim's height over its width
    bool highlighted = false; // drawn on the selection colour

    // The card's height for a width.
    double height(double width) const;
    // Paints the card into `rect` (its width; the height from `height`).
    void paint(QPainter &painter, const QRectF &rect, const QPalette &palette,
               const QFont &font) const;
    // Where the two-page mark lies in a card painted into `rect`.
    QRectF twoPageMark(const QRectF &rect, const QFont &font) const;

    static constexpr const char *twoPageHelp = "Two-page picture";
};

} // namespace plumet
