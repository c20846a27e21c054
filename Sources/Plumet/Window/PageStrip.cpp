/*
 * Lays out and paints the strip of page cards, either one row per order entry (pages view) or rows
 * of two-card openings (spreads view), and turns clicks, keys, drags, menus and file drops into
 * calls on the store. relayout stores rows_ and contentHeight_ in content coordinates. cardRect,
 * cellAt, insertionAt and paintEvent read rows_ and shift by the scroll bar's value to reach
 * viewport coordinates. A press remembers its entry, and only in the pages view can it turn into a
 * drag. During the drag an insertion line is drawn, and on release reorder commits the move; a
 * release without a drag selects the card under the pointer.
 */
#include "Window/PageStrip.hpp"

#include "Desktop/QtText.hpp"
#include "Store/BookStore.hpp"
#include "Window/PageThumb.hpp"
#include "Window/PageThumbnails.hpp"
#include "Window/PictureDrop.hpp"
#include "Window/PictureSign.hpp"

#include "Model/Template.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace plumet {

using Desktop::toQString;

namespace {

// The pages list: rows across the strip, a little apart.
constexpr double listInset = 4;     // the row's distance from the strip's sides
constexpr double listCardInset = 8; // the card's distance from its row's sides
constexpr double listSpacing = 2;
// The spreads list: 8 points all round, 10 between openings, 2 between the
// two pages of one, and 2 around each card.
constexpr double spreadsPadding = 8;
constexpr double spreadsSpacing = 10;
constexpr double pairSpacing = 2;
constexpr double cellPadding = 2;
// The height of an order entry that names no page, in the pages list.
constexpr double emptyRowHeight = 8;

// The trim's height over its width: every card's proportions.
double aspectOf(const Book &book) {
    // A trim with no positive width falls back to square cards instead of dividing by zero.
    return book.trim.width > 0 ? book.trim.height / book.trim.width : 1;
}

// Where a cell's card is painted: the whole cell in the pages list, inside
// its padding in the spreads list.
QRectF cardArea(const PageStrip::Cell &cell, bool pages) {
    return pages ? cell.rect
                 : cell.rect.adjusted(cellPadding, cellPadding, -cellPadding, -cellPadding);
}

} // namespace

PageStrip::PageStrip(BookStore &store, QWidget *parent)
    : QAbstractScrollArea(parent), store_(store) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setBackgroundRole(QPalette::Base);
    thumbnails_ = new PageThumbnails(store_, this);
    // A new thumbnail repaints its own card alone.
    connect(thumbnails_, &PageThumbnails::thumbnailChanged, this, [this](const QString &pageID) {
        // cardRect finds nothing for a page that is not in the current layout, and then nothing is
        // repainted.
        if (auto card = cardRect(Desktop::toUTF8(pageID)))
            viewport()->update(*card);
    });
    // A draft moves text places and changes texts, never the pages' order.
    using Change = BookStore::Change;
    store_.onChange(Change::book | Change::viewMode, this, &PageStrip::relayout);
    store_.onChange(Change::report | Change::lang, viewport(), qOverload<>(&QWidget::update));
    store_.onChange(Change::selection, this, &PageStrip::followSelection);
    relayout();
}

// Page 1 stands alone as the first opening, on the right beside an empty side. Numbers then pair
// from 2, and 0 marks an empty side. Five pages give (0,1),(2,3),(4,5); four give
// (0,1),(2,3),(4,0).
std::vector<std::pair<int, int>> PageStrip::openings(int count) {
    std::vector<std::pair<int, int>> result;
    if (count <= 0)
        return result;
    result.emplace_back(0, 1);
    for (int left = 2; left <= count; left += 2)
        result.emplace_back(left, left + 1 <= count ? left + 1 : 0);
    return result;
}

// Lays the rows out for the strip's width and the shown book's order.
void PageStrip::relayout() {
    const Book &shown = store_.shown();
    double width = viewport()->width();
    double aspect = aspectOf(shown);
    int count = int(shown.order.size());
    auto cell = [&](int number) {
        Cell cell;
        cell.number = number;
        // A number outside 1..count (the 0 of an empty side) leaves pageID unset and hasPage
        // false. An order entry naming a page that is missing from pages keeps its pageID but also
        // gets hasPage false, so it is neither painted nor hit.
        if (number >= 1 && number <= count) {
            cell.pageID = shown.order[std::size_t(number - 1)];
            const Page *page = shown.pages.get(*cell.pageID);
            cell.hasPage = page != nullptr;
            cell.twoPage = page && page->spread.has_value();
        }
        return cell;
    };
    std::vector<Row> rows;
    double y = 0;
    if (store_.viewMode() == ViewMode::pages) {
        y = listInset;
        // The card spans the row minus both insets on each side, never under 20. For a 200-point
        // strip that is 200 - 2*(4+8) = 176.
        double cardWidth = std::max(width - 2 * (listInset + listCardInset), 20.0);
        PageThumb card{.aspect = aspect};
        for (int number = 1; number <= count; ++number) {
            Cell entry = cell(number);
            // An entry without a page still takes a thin row, so row indices stay equal to order
            // indices, which reorder relies on.
            double height = entry.hasPage ? card.height(cardWidth) : emptyRowHeight;
            entry.rect = QRectF(listInset + listCardInset, y, cardWidth, height);
            rows.push_back(Row{QRectF(listInset, y, width - 2 * listInset, height), {entry}});
            y += height + listSpacing;
        }
        y += listInset;
    } else {
        y = spreadsPadding;
        // Two cells share the width after the padding and the gap between them, never under 10.
        // For a strip 200 wide: (200 - 16 - 2) / 2 = 91.
        double cellWidth = std::max((width - 2 * spreadsPadding - pairSpacing) / 2, 10.0);
        PageThumb card{.compact = true, .aspect = aspect};
        // All openings share one height, taken from a compact card as wide as the cell's inside
        // plus its padding above and below.
        double height = card.height(cellWidth - 2 * cellPadding) + 2 * cellPadding;
        for (auto [left, right] : openings(count)) {
            Row row{QRectF(spreadsPadding, y, width - 2 * spreadsPadding, height), {}};
            for (int i = 0; i < 2; ++i) {
                Cell side = cell(i == 0 ? left : right);
                side.rect =
                    QRectF(spreadsPadding + i * (cellWidth + pairSpacing), y, cellWidth, height);
                row.cells.push_back(side);
            }
            rows.push_back(row);
            y += height + spreadsSpacing;
        }
        // Trades the spacing added after the last opening for the bottom padding. With no pages, y
        // ends at 8 + 8 = 16.
        y += spreadsPadding - (rows.empty() ? 0 : spreadsSpacing);
    }
    // A change that leaves every card where and as it was (a text typed, a
    // text place moved) repaints nothing here: a card's new picture comes
    // with its thumbnail.
    bool same = rows == rows_ && y == contentHeight_;
    rows_ = std::move(rows);
    contentHeight_ = y;
    // The scroll range is the content height rounded up, minus the viewport, never below 0.
    // Content 1000.4 in a 600-high viewport gives 0..401.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(y)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    if (!same)
        viewport()->update();
}

void PageStrip::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // The base class runs first, so relayout reads the viewport's new width.
    relayout();
}

// The selected page comes into view, just far enough.
void PageStrip::followSelection() {
    // The repaint is unconditional, because the highlight moves even when no scrolling is needed.
    viewport()->update();
    std::optional<QRect> card = store_.selection() ? cardRect(*store_.selection()) : std::nullopt;
    if (!card)
        return;
    QScrollBar *bar = verticalScrollBar();
    int margin = int(spreadsPadding);
    // A card above or below the view is scrolled in with 8 pixels to spare. At value 100, a card
    // whose top is at -30 sets the value to 100 - 30 - 8 = 62.
    if (card->top() < 0)
        bar->setValue(bar->value() + card->top() - margin);
    else if (card->bottom() > viewport()->height())
        bar->setValue(bar->value() + card->bottom() - viewport()->height() + margin);
}

std::optional<QRect> PageStrip::cardRect(const std::string &pageID) const {
    for (const Row &row : rows_) {
        for (const Cell &cell : row.cells) {
            if (cell.hasPage && cell.pageID == pageID)
                return cell.rect.translated(0, -verticalScrollBar()->value()).toAlignedRect();
        }
    }
    return std::nullopt;
}

const PageStrip::Cell *PageStrip::cellAt(QPoint point) const {
    QPointF content(point.x(), point.y() + verticalScrollBar()->value());
    for (const Row &row : rows_) {
        for (const Cell &cell : row.cells) {
            // In the pages list the whole row, insets included, answers for its card; in the
            // spreads list only the cell does. Empty sides and pageless entries never match.
            QRectF area = store_.viewMode() == ViewMode::pages ? row.rect : cell.rect;
            if (cell.hasPage && area.contains(content))
                return &cell;
        }
    }
    return nullptr;
}

// ---- Painting ----

QString PageStrip::missingPicture(const Page &page) const {
    // An empty string means no sign; otherwise PictureSign names the picture's file for the card.
    if (!PictureSign::message(store_.report(), store_.book(), page, store_.lang()))
        return {};
    return PictureSign::fileName(page, store_.lang());
}

void PageStrip::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    double offset = verticalScrollBar()->value();
    painter.translate(0, -offset);
    // The dirty rectangle is moved into content coordinates, so rows outside it are skipped
    // without painting.
    QRectF visible = QRectF(event->rect()).translated(0, offset);
    const Book &shown = store_.shown();
    double aspect = aspectOf(shown);
    bool pages = store_.viewMode() == ViewMode::pages;
    QColor accent = palette().color(QPalette::Highlight);
    for (const Row &row : rows_) {
        if (!row.rect.intersects(visible))
            continue;
        for (const Cell &cell : row.cells) {
            if (!cell.hasPage)
                continue;
            const Page &page = *shown.pages.get(*cell.pageID);
            bool selected = store_.selection() == page.id;
            if (selected) {
                QColor fill = accent;
                // In spreads, only the cell is tinted, at 35% opacity, and the card itself is not
                // highlighted. In the pages list, the whole row is filled and the card is drawn
                // highlighted.
                if (!pages)
                    fill.setAlphaF(0.35f);
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawRoundedRect(pages ? row.rect : cell.rect, 5, 5);
            }
            PageThumb card{.number = cell.number,
                           .image = thumbnails_->thumbnail(page.id, store_.lang()),
                           .worst = store_.report().worst(page.id, store_.lang()),
                           .missingPicture = missingPicture(page),
                           .twoPage = cell.twoPage,
                           .compact = !pages,
                           .aspect = aspect,
                           .highlighted = selected && pages};
            card.paint(painter, cardArea(cell, pages), palette(), font());
        }
    }
    if (press_ && press_->dragging) {
        int to = press_->insertion;
        // Gap 0 puts the line half a spacing above the first row; gap n puts it half a spacing
        // below row n-1. For example, gap 3 sits under rows_[2].
        double y = to == 0 ? rows_.front().rect.top() - listSpacing / 2
                           : rows_[std::size_t(to - 1)].rect.bottom() + listSpacing / 2;
        QLineF line(QPointF(listInset, y), QPointF(viewport()->width() - listInset, y));
        // Edged with the list's own background, so that the line stands
        // apart from a selected row in the same colour that it touches (the
        // first row, above all, which has no gap above it to spare).
        painter.setPen(QPen(palette().color(QPalette::Base), 6));
        painter.drawLine(line);
        painter.setPen(QPen(accent, 2));
        painter.drawLine(line);
    }
}

bool PageStrip::viewportEvent(QEvent *event) {
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    // A tooltip appears only within 2 pixels of a two-page card's mark. Everywhere else any
    // tooltip is hidden, and returning true keeps the base class from showing one.
    auto *help = static_cast<QHelpEvent *>(event);
    const Cell *cell = cellAt(help->pos());
    const Page *page = cell ? store_.shown().pages.get(*cell->pageID) : nullptr;
    if (page && page->spread) {
        bool pages = store_.viewMode() == ViewMode::pages;
        PageThumb card{.number = cell->number,
                       .twoPage = true,
                       .compact = !pages,
                       .aspect = aspectOf(store_.shown())};
        // The mark is placed in content coordinates like the card, then shifted by the scroll
        // value to compare it with the event's viewport position.
        QRectF mark = card.twoPageMark(cardArea(*cell, pages), font())
                          .translated(0, -verticalScrollBar()->value());
        if (mark.adjusted(-2, -2, 2, 2).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), PageThumb::twoPageHelp, viewport());
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

// ---- Selection and reordering ----

void PageStrip::select(const std::string &pageID) {
    store_.setSelection(pageID);
    // A card of the openings also ends the choice of a text block; a row of
    // the pages list keeps it.
    if (store_.viewMode() == ViewMode::spreads)
        store_.setSelectedBlock(std::nullopt);
}

void PageStrip::mousePressEvent(QMouseEvent *event) {
    // Every press drops the previous one, so a press of another button also ends a drag that has
    // not been released.
    press_.reset();
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const Cell *cell = cellAt(event->position().toPoint());
    if (!cell)
        return;
    // The entry index is number - 1. In spreads it is not a row index, but a drag never starts
    // there, so reorder never sees it.
    press_ = Press{event->position().toPoint(), cell->number - 1};
}

void PageStrip::mouseMoveEvent(QMouseEvent *event) {
    if (!press_ || store_.viewMode() != ViewMode::pages || !(event->buttons() & Qt::LeftButton))
        return;
    QPoint point = event->position().toPoint();
    // Once past the start distance, the press stays a drag even if the pointer returns near where
    // it began.
    if (!press_->dragging &&
        (point - press_->at).manhattanLength() < QApplication::startDragDistance())
        return;
    press_->dragging = true;
    // Near an edge the list scrolls along.
    QScrollBar *bar = verticalScrollBar();
    // Within 16 pixels of an edge, each move scrolls by 12. The list scrolls only while the
    // pointer moves, not while it is held still.
    if (point.y() < 16)
        bar->setValue(bar->value() - 12);
    else if (point.y() > viewport()->height() - 16)
        bar->setValue(bar->value() + 12);
    press_->insertion = insertionAt(point);
    viewport()->update();
}

// The gap between rows nearest to the point: 0 above the first row, the
// number of rows below the last.
int PageStrip::insertionAt(QPoint point) const {
    double y = point.y() + verticalScrollBar()->value();
    int to = 0;
    for (const Row &row : rows_) {
        // Counts the rows whose centre lies above the point. For centres at 20, 60 and 100 and a
        // point at 70, this gives gap 2, between the second and third rows.
        if (row.rect.center().y() < y)
            ++to;
    }
    return to;
}

void PageStrip::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !press_)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // The press is copied and cleared before the store is changed, so a repaint or relayout caused
    // by the move finds no drag in progress.
    Press press = *press_;
    press_.reset();
    viewport()->update();
    if (press.dragging) {
        reorder(press.row, press.insertion);
        return;
    }
    // The card under the release is selected, which can differ from the pressed one; a release off
    // every card selects nothing.
    if (const Cell *cell = cellAt(event->position().toPoint()))
        select(*cell->pageID);
}

// A page of the pages list dragged from row `from` into the gap `to` (both
// counted among the rows before the move) goes to the place it shows.
void PageStrip::reorder(int from, int to) {
    const Book &shown = store_.shown();
    // Gaps from and from + 1 lie directly above and below the dragged row, so dropping there
    // leaves the order unchanged.
    if (from < 0 || from >= int(shown.order.size()) || to == from || to == from + 1)
        return;
    // Moving up from 5 to gap 2 passes position 3; moving down from 1 to gap 4 passes position 4.
    int position = from >= to ? to + 1 : to;
    store_.movePage(shown.order[std::size_t(from)], std::size_t(position));
}

void PageStrip::keyPressEvent(QKeyEvent *event) {
    const Book &shown = store_.shown();
    int count = int(shown.order.size());
    std::optional<std::size_t> current =
        store_.selection() ? shown.number(*store_.selection()) : std::nullopt;
    // With no selection, the number is 0: Down and Right then go to 1, and Up and Left go to
    // max(-1, 1) = 1. In an empty book, every target falls outside 1..count and nothing happens.
    int number = current ? int(*current) : 0;
    int target = 0;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        target = std::max(number - 1, 1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        target = std::min(number + 1, count);
        break;
    case Qt::Key_Home:
        target = 1;
        break;
    case Qt::Key_End:
        target = count;
        break;
    default:
        return QAbstractScrollArea::keyPressEvent(event);
    }
    // A target whose entry names no page is not selected, so the arrows stop at such an entry
    // instead of stepping past it.
    if (target >= 1 && target <= count && shown.pages.get(shown.order[std::size_t(target - 1)]))
        select(shown.order[std::size_t(target - 1)]);
}

// ---- The card's menu ----

QMenu *PageStrip::menu(const Page &page, int number) {
    auto *menu = new QMenu(this);
    // A new menu is built for each opening and deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The id is copied into each action, so the actions do not depend on the Page reference
    // staying alive.
    std::string id = page.id;
    QMenu *insert = menu->addMenu("Insert Page After");
    for (Template kind : allTemplates) {
        insert->addAction(toQString(title(kind)), this,
                          [this, id, kind] { store_.insertPageAfter(id, kind); });
    }
    menu->addAction("Split Page", this, [this, id] { store_.splitPage(id); });
    menu->addAction("Delete Page", this, [this, id] { store_.deletePage(id); });
    menu->addSeparator();
    QAction *up = menu->addAction("Move Up", this, [this, id] { store_.movePageUp(id); });
    // Move Up is disabled on the first page and Move Down on the last.
    up->setEnabled(number != 1);
    QAction *down = menu->addAction("Move Down", this, [this, id] { store_.movePageDown(id); });
    down->setEnabled(number != int(store_.shown().order.size()));
    return menu;
}

// The viewport's events come with the viewport's coordinates; the menu key
// opens the selected page's menu.
void PageStrip::contextMenuEvent(QContextMenuEvent *event) {
    if (event->reason() == QContextMenuEvent::Keyboard) {
        std::optional<Page> page = store_.page();
        // The keyboard menu opens only when the selected page has a card in the layout, and it
        // opens at the centre of that card.
        std::optional<QRect> card = page ? cardRect(page->id) : std::nullopt;
        std::optional<std::size_t> number = page ? store_.shown().number(page->id) : std::nullopt;
        if (card && number)
            menu(*page, int(*number))->popup(viewport()->mapToGlobal(card->center()));
        return;
    }
    const Cell *cell = cellAt(event->pos());
    if (!cell)
        return;
    // cellAt returns only cells that have a page, so the lookup finds one.
    menu(*store_.shown().pages.get(*cell->pageID), cell->number)->popup(event->globalPos());
}

// ---- Dropped pictures ----

void PageStrip::dragEnterEvent(QDragEnterEvent *event) {
    // Entry accepts any drag carrying URLs; dragMoveEvent then refuses it wherever no card lies
    // under the pointer.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void PageStrip::dragMoveEvent(QDragMoveEvent *event) {
    if (cellAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PageStrip::dropEvent(QDropEvent *event) {
    const Cell *cell = cellAt(event->position().toPoint());
    std::optional<QUrl> picture;
    if (cell)
        picture = PictureDrop::firstPicture(event->mimeData()->urls());
    if (!picture)
        return event->ignore();
    event->acceptProposedAction();
    store_.dropImage(*picture, *cell->pageID, false);
}

} // namespace plumet
