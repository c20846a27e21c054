// The window's symbols are drawn, offscreen too: the Breeze theme is found
// and its SVG icons are rendered, and the coloured marks carry their colours.
#include "Desktop/Icons.hpp"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace plumet {
namespace {

// The share of pixels that are not transparent.
double inked(const QImage &image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 64;
    return double(count) / (image.width() * image.height());
}

TEST(Icons, TheThemesSymbolsAreDrawn) {
    // Every symbol of the toolbar, the right panel and the page cards.
    for (const char *name :
         {"edit-undo", "edit-redo", "globe", "system-users", "format-font-size-more",
          "document-export", "sidebar-expand-right", "adjustlevels", "tools-wizard",
          "dialog-ok-apply", "view-history", "view-pages-facing"}) {
        QIcon icon = Icons::themed(name);
        ASSERT_FALSE(icon.isNull()) << name;
        QImage drawn = icon.pixmap(QSize(22, 22)).toImage();
        ASSERT_FALSE(drawn.isNull()) << name;
        EXPECT_GT(inked(drawn), 0.03) << name;
    }
    EXPECT_EQ(QIcon::themeName(), "breeze");
}

TEST(Icons, MarksKeepTheirColours) {
    struct Case {
        Icons::Mark mark;
        QColor colour;
    };
    for (Case c :
         {Case{Icons::Mark::errorTriangle, Icons::red},
          Case{Icons::Mark::successCheck, Icons::green}, Case{Icons::Mark::errorCircle, Icons::red},
          Case{Icons::Mark::warningTriangle, Icons::orange}}) {
        QImage drawn = Icons::mark(c.mark, 32, 2).toImage();
        ASSERT_EQ(drawn.size(), QSize(64, 64));
        // Below the middle, beside the white sign, the mark's own colour.
        QColor sample = drawn.pixelColor(22, 46);
        EXPECT_EQ(sample.rgb(), c.colour.rgb()) << int(c.mark);
        EXPECT_EQ(qAlpha(drawn.pixel(1, 1)), 0) << int(c.mark);
    }
}

} // namespace
} // namespace plumet
