/*
 * Draws the selected page, or its whole opening in spreads, from pictures rendered in the
 * background, and turns clicks, drags and dropped files into store calls. Every relevant store
 * change and every resize reaches follow. follow repaints and starts a render only when the render
 * key moved; at most two renders run at once, and a further step waits in pending_. receive shows
 * a result only for the current key, or for a later step of the same live edit. pageSlots gives
 * the geometry shared by painting, hit testing and dragging. A drag writes the zone as the store's
 * draft at each step and commits it on release.
 */
#include "Window/CanvasView.hpp"

#include "Desktop/QtText.hpp"
#include "Desktop/UserSettings.hpp"
#include "Store/Background.hpp"
#include "Store/BookStore.hpp"
#include "Window/CanvasRender.hpp"
#include "Window/PictureDrop.hpp"
#include "Window/PictureSign.hpp"

#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

namespace plumet {

using TextPlaceDrag::Corner;

namespace {

// Renders in flight at once: a drag starts a render at every step, and a
// step whose render is still running waits for one to finish.
constexpr int maxInFlight = 2;
// The room kept free around the row, points.
constexpr double margin = 24;

// hitAt tests handles in this order, so where two handles overlap the first one listed wins.
constexpr Corner corners[] = {Corner::topLeft, Corner::topRight, Corner::bottomLeft,
                              Corner::bottomRight};

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// The page inside its square slot in the trim's proportions: the longer
// edge fills the slot; in spreads the two pages meet at the gutter.
QRectF pageIn(const QRectF &square, Size trim, Qt::Alignment across) {
    // For a 6 by 9 trim in a 400-point square, the height stays 400 and the width becomes 400 × 6
    // / 9 ≈ 266.7.
    double width = square.width();
    double height = square.height();
    if (trim.width > 0 && trim.height > 0) {
        if (trim.width >= trim.height)
            height = square.height() * trim.height / trim.width;
        else
            width = square.width() * trim.width / trim.height;
    }
    double x = square.left() + (square.width() - width) / 2;
    // In spreads the left page sits at its square's right edge and the right page at its left
    // edge, so the two pages touch at the gutter.
    if (across == Qt::AlignRight)
        x = square.right() - width;
    else if (across == Qt::AlignLeft)
        x = square.left();
    return QRectF(x, square.top() + (square.height() - height) / 2, width, height);
}

// The safe-area guide: 0.375 in (27 points of the trim) inside the page
// drawn at `page`, for a trim `trimWidth` inches wide.
QRectF guideIn(const QRectF &page, double trimWidth) {
    // A 6-inch trim is 432 points; drawn 266.7 points wide, the inset is 266.7 / 432 × 27 ≈ 16.7
    // points.
    double inset = page.width() / (trimWidth * 72) * 27;
    return page.adjusted(inset, inset, -inset, -inset);
}

// A soft shadow under a page: black at a quarter, 8 points soft, 2 down.
void paintShadow(QPainter &painter, const QRectF &page) {
    painter.save();
    painter.setPen(Qt::NoPen);
    constexpr int steps = 8;
    // Eight rounded rectangles are drawn, widest first, and they overlap toward the page. The
    // outermost gets alpha round(0.0078 × 255) = 2 and the innermost round(0.0625 × 255) = 16, so
    // the layers add up to a darker edge next to the page.
    for (int i = steps; i >= 1; --i) {
        double spread = i;
        double alpha = 0.25 * (1.0 - double(i - 1) / steps) / steps * 2;
        painter.setBrush(QColor(0, 0, 0, int(std::round(alpha * 255))));
        painter.drawRoundedRect(page.translated(0, 2).adjusted(-spread, -spread, spread, spread),
                                spread, spread);
    }
    painter.restore();
}

} // namespace

CanvasView::CanvasView(BookStore &store, QWidget *parent) : QWidget(parent), store_(store) {
    setAcceptDrops(true);
    setMouseTracking(false);
    setMinimumSize(100, 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // paintEvent fills the whole widget before anything else, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    using Change = BookStore::Change;
    // selectedBlock, book and report are not in the render key; for those, follow only repaints
    // and starts no render.
    store_.onChange(Change::selection | Change::selectedBlock | Change::lang | Change::revision |
                        Change::picturesReady | Change::draft | Change::viewMode | Change::book |
                        Change::report,
                    this, &CanvasView::follow);
    // Takes the state at construction, so a page already selected starts rendering at once.
    follow();
}

CanvasView::~CanvasView() = default;

// Room of 1000 × 700 in spreads: 952 wide and 652 high, half the width is 476, so each square is
// 476. Neither dimension counts as less than 100.
double CanvasView::side(QSizeF room, ViewMode mode) {
    double width = std::max(room.width() - 2 * margin, 100.0);
    double height = std::max(room.height() - 2 * margin, 100.0);
    double slot = mode == ViewMode::spreads ? width * 0.5 : width;
    return std::min(height, slot);
}

std::vector<CanvasView::Slot> CanvasView::pageSlots() const {
    std::optional<Page> page = store_.page();
    if (!page)
        return {};
    Size trim{store_.shown().trim.width, store_.shown().trim.height};
    double edge = side(size(), store_.viewMode());
    // The squares are centred vertically; in spreads the two of them together are centred
    // horizontally.
    double top = (height() - edge) / 2;
    if (store_.viewMode() == ViewMode::pages) {
        QRectF square((width() - edge) / 2, top, edge, edge);
        return {Slot{page, square, pageIn(square, trim, Qt::AlignHCenter), true}};
    }
    BookStore::Opening opening = store_.opening(page->id);
    double left = (width() - 2 * edge) / 2;
    std::vector<Slot> row;
    for (int i = 0; i < 2; ++i) {
        const std::optional<Page> &side = i == 0 ? opening.left : opening.right;
        QRectF square(left + i * edge, top, edge, edge);
        // Only the side holding the selected page is editable. A missing side keeps no page and is
        // painted as an empty slot.
        bool editable = side && side->id == page->id;
        // The page itself, not a copy of the opening, so the draft shows.
        row.push_back(Slot{editable ? page : side, square,
                           pageIn(square, trim, i == 0 ? Qt::AlignRight : Qt::AlignLeft),
                           editable});
    }
    return row;
}

std::optional<QRectF> CanvasView::editablePage() const {
    // None when no page is selected.
    for (const Slot &slot : pageSlots()) {
        if (slot.editable)
            return slot.pageRect;
    }
    return std::nullopt;
}

std::optional<QRectF> CanvasView::placeOf(const std::string &blockID) const {
    std::optional<Page> page = store_.page();
    std::optional<QRectF> rect = editablePage();
    if (!page || !rect)
        return std::nullopt;
    const TextBlock *block = page->block(blockID);
    if (!block)
        return std::nullopt;
    return TextPlaceDrag::place(block->zone, *rect);
}

bool CanvasView::guides() {
    // Read on every call. Only "false" or "0" hides the guides; a missing setting shows them.
    std::optional<std::string> value = UserSettings::string("plumet.guides");
    return !(value && (*value == "false" || *value == "0"));
}

bool CanvasView::flagged(const CheckReport &report, const std::string &pageID,
                         const std::string &blockID, const std::string &lang) {
    // Only error-level issues mark a place. An issue with no language marks it in every edition.
    return std::any_of(report.issues.begin(), report.issues.end(), [&](const Issue &issue) {
        return issue.level == Issue::Level::error && issue.page == pageID &&
               issue.block == blockID && (!issue.lang || *issue.lang == lang);
    });
}

std::optional<std::string> CanvasView::pictureSign(const Page &page) const {
    return PictureSign::message(store_.report(), store_.book(), page, store_.lang());
}

QImage CanvasView::image() const { return image_.image; }
QImage CanvasView::partnerImage() const { return partner_.image; }

// ---- Rendering ----

// Everything that can change what the canvas shows comes here: it is
// painted again, and rendered again when the key moved on.
void CanvasView::follow() {
    // Repaints first, so changes that leave the key as it is still show.
    update();
    CanvasRender::RenderKey key = CanvasRender::renderKey(store_, side(size(), store_.viewMode()));
    if (key == key_)
        return;
    key_ = std::move(key);
    // The key is kept even with no page, so selecting a page later moves it and starts a render.
    if (!store_.page()) {
        image_ = {};
        return;
    }
    // While two renders run, the step is only marked. The next finished render calls startRender,
    // which reads the store as it is then, so the steps in between are skipped.
    if (inFlight_ >= maxInFlight) {
        pending_ = true;
        return;
    }
    startRender();
}

void CanvasView::startRender() {
    // Cleared here because this render reads the store's state now, which includes whatever was
    // pending.
    pending_ = false;
    // The screen's pixels for a point; twice when the window is on no screen.
    qreal ratio = screen() ? devicePixelRatioF() : 2.0;
    std::optional<CanvasRender::Inputs> inputs =
        CanvasRender::inputs(store_, side(size(), store_.viewMode()), ratio);
    // No selected page: nothing starts and the count in flight stays as it was.
    if (!inputs)
        return;
    // Reuse happens before the inputs are shared, so the render skips pages whose pictures are
    // already made.
    made_.reuse(*inputs);
    ++inFlight_;
    // The job and its completion share one const copy of the inputs; keep needs them again after
    // the render.
    auto shared = std::make_shared<const CanvasRender::Inputs>(std::move(*inputs));
    Background::run(
        Background::QoS::userInitiated, this, [shared] { return CanvasRender::render(*shared); },
        [this, shared, key = *key_, serial = ++serial_](CanvasRender::Result result) {
            --inFlight_;
            // Pictures are kept before the key check, so even a result that is not shown can be
            // reused by a later render.
            made_.keep(*shared, result.page, result.facing, serial);
            receive(key, serial, std::move(result));
            if (pending_)
                startRender();
        });
}

void CanvasView::receive(const CanvasRender::RenderKey &key, std::uint64_t serial,
                         CanvasRender::Result result) {
    bool current = key == key_;
    // Once the pictures of the state now are shown, only they may follow.
    bool laterStep = shownKey_ != key_ && serial > shownSerial_ && key_ &&
                     key.withoutDraft() == key_->withoutDraft();
    if (!current && !laterStep)
        return;
    image_ = {std::move(result.page), std::move(result.pageID)};
    partner_ = {std::move(result.facing), std::move(result.facingID)};
    shownKey_ = key;
    // The maximum keeps the serial from going back when a current result started before the one
    // already shown.
    shownSerial_ = std::max(shownSerial_, serial);
    update();
    emit rendered();
}

QImage CanvasView::imageFor(const std::string &pageID) const {
    // Lookup is by page id, so after a click on the facing page swaps the two roles each slot
    // still finds its own picture.
    if (image_.pageID == pageID)
        return image_.image;
    if (partner_.pageID == pageID)
        return partner_.image;
    return {};
}

void CanvasView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A new size changes the side, and so the key.
    follow();
}

// ---- Painting ----

void CanvasView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(112));
    std::vector<Slot> row = pageSlots();
    if (row.empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter, "No page selected");
        // Nothing from a render is on screen, so no key counts as painted.
        paintedKey_.reset();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The selected page's number decides whether an empty side is captioned as the inside of the
    // cover.
    std::optional<std::size_t> selected = store_.shown().number(store_.page()->id);
    // One shadow under the pages of the row, which meet at the gutter.
    QRectF pages;
    // The union of the page rectangles of both sides gives one shadow under the whole opening.
    for (const Slot &slot : row) {
        if (slot.page)
            pages = pages.united(slot.pageRect);
    }
    if (!pages.isNull())
        paintShadow(painter, pages);
    for (const Slot &slot : row)
        paintSlot(painter, slot, selected ? int(*selected) : 0);
    // Records whose pictures this paint put on screen.
    paintedKey_ = shownKey_;
}

void CanvasView::paintSlot(QPainter &painter, const Slot &slot, int selectedNumber) const {
    if (!slot.page) {
        painter.fillRect(slot.pageRect, withAlpha(palette().color(QPalette::Window), 0.35));
        // Only the empty side beside page 1 gets the caption.
        if (selectedNumber == 1) {
            QFont caption = font();
            caption.setPointSizeF(caption.pointSizeF() * 0.85);
            painter.setFont(caption);
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(slot.pageRect, Qt::AlignCenter, "Inside of the cover");
        }
        return;
    }
    QImage picture = imageFor(slot.page->id);
    // Until a render arrives the page shows as plain white.
    if (picture.isNull())
        painter.fillRect(slot.pageRect, Qt::white);
    else
        painter.drawImage(slot.pageRect, picture);
    // Under the text places, which stay within reach.
    if (std::optional<std::string> sign = pictureSign(*slot.page))
        PictureSign::paintOnPage(painter, slot.pageRect, Desktop::toQString(*sign), font());

    if (slot.editable) {
        // The setting is read on every paint, so a change shows on the next repaint.
        if (guides())
            paintGuide(painter, slot.pageRect);
        paintPlaces(painter, *slot.page, slot.pageRect);
        // dropping_ is set by the drag events while a file is over the editable page.
        if (dropping_) {
            painter.save();
            painter.setPen(QPen(palette().color(QPalette::Highlight), 4));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(slot.pageRect.adjusted(2, 2, -2, -2), 4, 4);
            painter.restore();
        }
        return;
    }

    // The facing page's badge: "Page n" in a small capsule at its top right.
    std::optional<std::size_t> number = store_.shown().number(slot.page->id);
    // A page with no number in the shown book reads "Page 0".
    QString badge = "Page " + QString::number(number ? qulonglong(*number) : 0);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    QFontMetricsF metrics(small);
    QSizeF text(metrics.horizontalAdvance(badge), metrics.height());
    // The capsule sits 6 points in from the top and right edges, with 4 points of padding around
    // the text.
    QRectF capsule(slot.pageRect.right() - 6 - text.width() - 8, slot.pageRect.top() + 6,
                   text.width() + 8, text.height() + 8);
    painter.save();
    // A light capsule with a hairline, so that it stands out on white too.
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(QColor(242, 242, 242, 215));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(capsule, Qt::AlignCenter, badge);
    painter.restore();
}

// The dashed pink frame 0.375 in inside the trim.
void CanvasView::paintGuide(QPainter &painter, const QRectF &page) const {
    QRectF guide = guideIn(page, store_.shown().trim.width);
    // The guide is skipped when the inset takes up half the page or more.
    if (guide.width() <= 0 || guide.height() <= 0)
        return;
    painter.save();
    QPen pen(withAlpha(QColor(255, 105, 180), 0.6), 1);
    pen.setDashPattern({4, 4});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The half-point inset keeps the one-point line inside the guide's edge.
    painter.drawRect(guide.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

void CanvasView::paintPlaces(QPainter &painter, const Page &page, const QRectF &pageRect) const {
    QColor accent = palette().color(QPalette::Highlight);
    painter.save();
    for (const TextBlock &block : page.blocks) {
        QRectF place = TextPlaceDrag::place(block.zone, pageRect);
        bool selected = store_.selectedBlock() == block.id;
        bool error = flagged(store_.report(), page.id, block.id, store_.lang());
        // An unselected place is filled almost clear.
        painter.setBrush(withAlpha(accent, selected ? 0.06 : 0.001));
        // Red for an error takes the place of the accent colour. The selected place is solid and 2
        // wide; the others are dashed and 1 wide.
        QPen outline(error ? QColor(Qt::red) : withAlpha(accent, selected ? 0.9 : 0.45),
                     selected ? 2 : 1);
        if (!selected)
            outline.setDashPattern({5, 4});
        painter.setPen(outline);
        // Drawn inside the place's edge.
        double half = outline.widthF() / 2;
        painter.drawRect(place.adjusted(half, half, -half, -half));
        if (!selected)
            continue;
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::white);
        // Only the selected place gets corner handles.
        for (Corner corner : corners)
            painter.drawEllipse(TextPlaceDrag::handle(place, corner).adjusted(1, 1, -1, -1));
    }
    painter.restore();
}

// ---- Hits, clicks and drags ----

std::optional<CanvasView::Hit> CanvasView::hitAt(QPointF point) const {
    // A slot is editable only while a page is selected, so page is set wherever the loop below
    // uses it.
    std::optional<Page> page = store_.page();
    std::vector<Slot> row = pageSlots();
    for (const Slot &slot : row) {
        if (!slot.editable)
            continue;
        // The selected place's handles lie over everything.
        if (const TextBlock *block =
                store_.selectedBlock() ? page->block(*store_.selectedBlock()) : nullptr) {
            QRectF place = TextPlaceDrag::place(block->zone, slot.pageRect);
            for (Corner corner : corners) {
                if (TextPlaceDrag::handle(place, corner).contains(point))
                    return Hit{Hit::Kind::handle, page->id, block->id, corner};
            }
        }
        // Later blocks lie over earlier ones.
        for (auto block = page->blocks.rbegin(); block != page->blocks.rend(); ++block) {
            if (TextPlaceDrag::place(block->zone, slot.pageRect).contains(point))
                return Hit{Hit::Kind::place, page->id, block->id};
        }
        // The guide takes no clicks, only its help text.
        QRectF guide = guideIn(slot.pageRect, store_.shown().trim.width);
        // The guide takes hits in a band 6 points wide, 3 on each side of the line.
        QRectF outer = guide.adjusted(-3, -3, 3, 3);
        QRectF inner = guide.adjusted(3, 3, -3, -3);
        // The user default is read from its file: only for a point on the line.
        if (outer.contains(point) && !inner.contains(point) && guides())
            return Hit{Hit::Kind::guide, page->id, {}};
    }
    // Facing pages are tested after every editable hit, so the editable page's targets always come
    // first.
    for (const Slot &slot : row) {
        if (!slot.editable && slot.page && slot.square.contains(point))
            return Hit{Hit::Kind::facing, slot.page->id, {}};
    }
    return std::nullopt;
}

void CanvasView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A guide hit starts no press, so releasing over the guide does nothing.
    press_.reset();
    std::optional<Hit> hit = hitAt(event->position());
    if (hit && hit->kind != Hit::Kind::guide)
        press_ = Press{event->position(), *hit};
}

void CanvasView::mouseMoveEvent(QMouseEvent *event) {
    if (!press_ || !(event->buttons() & Qt::LeftButton))
        return;
    // A facing page cannot be dragged; it acts only on release.
    if (press_->hit.kind == Hit::Kind::facing)
        return;
    QPointF travel = event->position() - press_->at;
    double threshold = press_->hit.kind == Hit::Kind::handle ? TextPlaceDrag::resizeThreshold
                                                             : TextPlaceDrag::moveThreshold;
    // The threshold holds only until the drag starts; after that every move counts.
    if (!press_->dragging && std::hypot(travel.x(), travel.y()) < threshold)
        return;
    press_->dragging = true;
    drag(event->position());
}

// One step of a drag: the place's zone at the start of the drag, moved or
// resized by the whole way the pointer went, as the store's draft.
void CanvasView::drag(QPointF to) {
    const Hit &hit = press_->hit;
    std::optional<QRectF> pageRect = editablePage();
    std::optional<Page> page = store_.page();
    if (!pageRect || !page || page->id != hit.pageID)
        return;
    // Dragging a place that is not selected selects it first.
    if (hit.kind == Hit::Kind::place && store_.selectedBlock() != hit.blockID)
        store_.setSelectedBlock(hit.blockID);
    // The zone is taken once, at the first step. Every step moves that zone by the whole travel
    // from the press, so steps do not add up their errors.
    if (!dragStart_) {
        const TextBlock *block = page->block(hit.blockID);
        if (!block)
            return;
        dragStart_ = block->zone;
    }
    QPointF travel = to - press_->at;
    QSizeF pageSize = pageRect->size();
    if (hit.kind == Hit::Kind::place) {
        store_.draftZone(hit.pageID, hit.blockID,
                         TextPlaceDrag::moved(*dragStart_, travel, pageSize));
    } else if (auto zone = TextPlaceDrag::resized(*dragStart_, hit.corner, travel, pageSize)) {
        store_.draftZone(hit.pageID, hit.blockID, *zone);
    }
}

void CanvasView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !press_)
        return QWidget::mouseReleaseEvent(event);
    // Copied before the reset, which ends the press whatever follows.
    Press press = *press_;
    press_.reset();
    // Clearing dragStart_ lets the next drag take its zone afresh. Committing turns the last draft
    // into the book's change.
    if (press.dragging) {
        dragStart_.reset();
        store_.commitZone(press.hit.pageID, press.hit.blockID);
        return;
    }
    // A click without a drag selects the place. On a facing page it selects that page and clears
    // the selected block.
    switch (press.hit.kind) {
    case Hit::Kind::place:
    case Hit::Kind::handle:
        store_.setSelectedBlock(press.hit.blockID);
        break;
    case Hit::Kind::facing:
        store_.setSelection(press.hit.pageID);
        store_.setSelectedBlock(std::nullopt);
        break;
    case Hit::Kind::guide:
        break;
    }
}

bool CanvasView::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // Tooltip events only; the rest go to QWidget.
    auto *help = static_cast<QHelpEvent *>(event);
    std::optional<Hit> hit = hitAt(help->pos());
    const char *text = nullptr;
    if (hit) {
        switch (hit->kind) {
        case Hit::Kind::place:
        case Hit::Kind::handle:
            text = placeHelp;
            break;
        case Hit::Kind::facing:
            text = facingHelp;
            break;
        case Hit::Kind::guide:
            text = guideHelp;
            break;
        }
    }
    if (text)
        QToolTip::showText(help->globalPos(), text, this);
    else
        QToolTip::hideText();
    // The tooltip is handled even over empty canvas, where any shown text is hidden.
    return true;
}

// ---- Dropped pictures ----

bool CanvasView::overEditable(QPointF point) const {
    std::optional<QRectF> page = editablePage();
    return page && page->contains(point);
}

void CanvasView::dragEnterEvent(QDragEnterEvent *event) {
    // Only drags that carry URLs are taken.
    if (!event->mimeData()->hasUrls())
        return event->ignore();
    // Accepted anywhere on the canvas, so that the moves over it arrive.
    event->acceptProposedAction();
    dropping_ = overEditable(event->position());
    update();
}

void CanvasView::dragMoveEvent(QDragMoveEvent *event) {
    bool over = overEditable(event->position());
    // Outside the editable page the move is refused, so the cursor shows that no drop is possible
    // there.
    if (over)
        event->acceptProposedAction();
    else
        event->ignore();
    // Repaints only when the pointer crosses the edge of the editable page.
    if (over != dropping_) {
        dropping_ = over;
        update();
    }
}

void CanvasView::dragLeaveEvent(QDragLeaveEvent *) {
    dropping_ = false;
    update();
}

void CanvasView::dropEvent(QDropEvent *event) {
    dropping_ = false;
    update();
    std::optional<Page> page = store_.page();
    std::optional<QUrl> picture;
    // Only a drop on the editable page counts, and only the first picture among the URLs is used.
    if (page && overEditable(event->position()))
        picture = PictureDrop::firstPicture(event->mimeData()->urls());
    // With no page, a drop off the page, or no picture, the event is refused and the store is left
    // alone.
    if (!picture)
        return event->ignore();
    event->acceptProposedAction();
    store_.dropImage(*picture, page->id, false);
}

} // namespace plumet
