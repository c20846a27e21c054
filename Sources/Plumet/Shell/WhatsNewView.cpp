/*
 * Lays out the release notes as one centred column: the application icon, a bold title carrying
 * the running version over a secondary subtitle, one row per WhatsNew item, then a default "Got
 * it" button that calls the caller's `done`. Each item row pairs a tinted symbol tile from
 * `symbolTile` with a title and a wrapped, secondary description.
 */
#include "Shell/WhatsNewView.hpp"

#include "Desktop/ApplicationIcon.hpp"
#include "Desktop/Icons.hpp"
#include "Desktop/TextStyles.hpp"
#include "Shell/WhatsNew.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace plumet {

namespace {

// An item's symbol in the accent colour on a rounded tile of that colour.
QLabel *symbolTile(const char *symbol, QWidget *parent) {
    constexpr int tile = 32;
    constexpr int glyph = 18;
    // The pixmap holds device pixels, the ratio times 32, and is marked with the ratio so it shows
    // as 32 logical pixels; at ratio 2 it is 64 × 64.
    qreal ratio = parent->devicePixelRatioF();
    QPixmap picture(QSize(tile, tile) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QColor accent = parent->palette().color(QPalette::Highlight);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor back = accent;
        // The tile's background is the accent at 12 % opacity, under the fully opaque symbol.
        back.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(back);
        painter.drawRoundedRect(QRectF(0, 0, tile, tile), 8, 8);
        // The symbol tinted with the accent colour through its own shape.
        QPixmap shape = Icons::themed(symbol).pixmap(QSize(glyph, glyph), ratio);
        // A missing icon leaves the plain tile.
        if (!shape.isNull()) {
            QPainter tint(&shape);
            // SourceIn keeps the glyph's alpha and replaces its colours with the accent, so any
            // themed icon comes out in one colour.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(shape.rect(), accent);
            tint.end();
            // (32 − 18) / 2 = 7 logical pixels on each side centre the glyph on the tile.
            painter.drawPixmap(QPointF((tile - glyph) / 2.0, (tile - glyph) / 2.0), shape);
        }
    }
    auto *label = new QLabel(parent);
    label->setPixmap(picture);
    label->setFixedSize(tile, tile);
    return label;
}

} // namespace

WhatsNewView::WhatsNewView(std::function<void()> done, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 28, 0, 24);
    column->setSpacing(18);

    auto *icon = new QLabel(this);
    icon->setPixmap(Desktop::applicationIcon().pixmap(QSize(76, 76), devicePixelRatioF()));
    icon->setFixedSize(76, 76);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto *headings = new QVBoxLayout;
    headings->setSpacing(4);
    auto *title =
        Desktop::plainLabel(QString("What's new in Talewick ") + WhatsNew::currentVersion(), this);
    // The title is 22/13 of the base font size; item texts below are 12/13 of it.
    title->setFont(Desktop::scaledFont(22.0 / 13.0, QFont::Bold));
    auto *subtitle =
        Desktop::plainLabel(QString("You're up to date. Here's what this version brings."), this);
    Desktop::makeSecondary(subtitle);
    headings->addWidget(title, 0, Qt::AlignHCenter);
    headings->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addLayout(headings);

    auto *list = new QVBoxLayout;
    list->setContentsMargins(40, 0, 40, 0);
    list->setSpacing(14);
    for (const WhatsNew::Item &item : WhatsNew::items()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // Aligned to the top so the tile stays beside the item's title when its text wraps over
        // several lines.
        row->addWidget(symbolTile(item.symbol, this), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *itemTitle = Desktop::plainLabel(item.title, this);
        itemTitle->setFont(Desktop::scaledFont(1.0, QFont::DemiBold));
        auto *itemText = Desktop::plainLabel(item.text, this);
        itemText->setFont(Desktop::scaledFont(12.0 / 13.0));
        itemText->setWordWrap(true);
        Desktop::makeSecondary(itemText);
        texts->addWidget(itemTitle);
        texts->addWidget(itemText);
        // Stretch 1 gives the texts all the width the tile leaves, which is the width the word
        // wrap works in.
        row->addLayout(texts, 1);
        list->addLayout(row);
    }
    column->addLayout(list);
    column->addStretch(1);

    auto *gotIt = new QPushButton(QString("Got it"), this);
    gotIt->setObjectName("gotIt");
    // As the default button, it is the one Return presses in the dialog.
    gotIt->setDefault(true);
    gotIt->setAutoDefault(true);
    gotIt->setMinimumWidth(120);
    gotIt->setMinimumHeight(32);
    // `done` is moved into the lambda, so the connection holds the copy that each click calls.
    connect(gotIt, &QPushButton::clicked, this, [done = std::move(done)] { done(); });
    column->addWidget(gotIt, 0, Qt::AlignHCenter);
}

} // namespace plumet
