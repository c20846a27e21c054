#pragma once

#include "Check/CheckReport.hpp"
#include "Model/NRect.hpp"
#include "Model/Page.hpp"
#include "Store/ViewMode.hpp"
#include "Window/CanvasRender.hpp"
#include "Window/TextPlaceDrag.hpp"

#include <QImage>
#include <QWidget>

#include <cstdint>

#include <optional>
#include <string>
#include <vector>

namespace plumet {

class BookStore;

// The page view in the middle of the book window: the selected page alone,
// or with its facing page in spreads, each in a square slot as large as the
// room allows, with a soft shadow. On the selected page lie the safe-area
// guide and the text places, which can be selected, moved and resized; a
// picture file dropped on it becomes the page's picture; a click on the
// facing page selects it. A page whose picture the check found missing or
// giving none carries a sign that says so. The pages' pictures are rendered
// in the background for a key of everything that changes them; a result is
// shown only while its key is still current.
class CanvasView : public QWidget {
    Q_OBJECT

  public:
    explicit CanvasView(BookStore &store, QWidget *parent = nullptr);
    ~CanvasView() override;

    // The edge of every slot, in points, for a room of that size.
    static double side(QSizeF room, ViewMode mode);

    // One slot of the row, left to right.
    struct Slot {
        std::optional<Page> page; // none: the empty side of an opening
        QRectF square;            // the slot, side x side
        QRectF pageRect;          // the page in its trim's proportions inside it
        bool editable = false;    // the selected page
    };
    // The slots now; none when no page is selected.
    std::vector<Slot> pageSlots() const;
    // The editable slot's page rectangle; none without a selected page.
    std::optional<QRectF> editablePage() const;

    // Where a block of the selected page lies now (the draft's zone while
    // there is a draft).
    std::optional<QRectF> placeOf(const std::string &blockID) const;

    // The safe-area guide is drawn: the user default "plumet.guides", true
    // when absent.
    static bool guides();

    // A text place is drawn red when the check found an error in its block
    // in the shown edition, or in every edition (an error without one).
    static bool flagged(const CheckReport &report, const std::string &pageID,
                        const std::string &blockID, const std::string &lang);

    // The sign a page shows over its picture in the shown edition: the
    // check's message when it found the picture missing or giving none.
    std::optional<std::string> pictureSign(const Page &page) const;

    // The last render of the selected page and of the facing page; null
    // before the first and for a page without one.
    QImage image() const;
    QImage partnerImage() const;
    // The key the canvas renders for now, and the key of the pictures it
    // painted last.
    const std::optional<CanvasRender::RenderKey> &renderKey() const { return key_; }
    const std::optional<CanvasRender::RenderKey> &paintedKey() const { return paintedKey_; }
    // A drag with files hovers over the selected page.
    bool dropping() const { return dropping_; }
    // During a drag of a text place, its zone when the drag began.
    const std::optional<NRect> &dragStart() const { return dragStart_; }

    // Takes the pictures of the render numbered `serial`, made for `key`.
    // They are shown while `key` is still the canvas's key, and also when
    // they are a later step of the same live edit than the pictures shown (a
    // drag that moves on faster than pages render still sees the page follow
    // it). Anything else is dropped: a late result never shows another page,
    // edition, revision or size, nor an older step over a newer one.
    void receive(const CanvasRender::RenderKey &key, std::uint64_t serial,
                 CanvasRender::Result result);

    static constexpr const char *placeHelp =
        "Drag to move the text place; drag a corner to resize it.";
    static constexpr const char *guideHelp =
        "Safe area: text stays inside it (0.375 in from the edge).";
    static constexpr const char *facingHelp = "Click to edit this page";

  signals:
    // A render result was taken and will be painted.
    void rendered();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;

  private:
    // What lies under a point of the canvas.
    struct Hit {
        enum class Kind { place, handle, facing, guide } kind;
        std::string pageID;
        std::string blockID;
        TextPlaceDrag::Corner corner = TextPlaceDrag::Corner::topLeft;
    };
    std::optional<Hit> hitAt(QPointF point) const;

    // A press that may become a drag.
    struct Press {
        QPointF at;
        Hit hit;
        bool dragging = false;
    };

    struct Shown {
        QImage image;
        std::string pageID;
    };

    void follow();
    void startRender();
    void drag(QPointF to);
    QImage imageFor(const std::string &pageID) const;
    bool overEditable(QPointF point) const;

    void paintSlot(QPainter &painter, const Slot &slot, int number) const;
    void paintGuide(QPainter &painter, const QRectF &page) const;
    void paintPlaces(QPainter &painter, const Page &page, const QRectF &pageRect) const;

    BookStore &store_;
    Shown image_;
    Shown partner_;
    std::optional<CanvasRender::RenderKey> key_;
    std::optional<CanvasRender::RenderKey> paintedKey_;
    std::optional<CanvasRender::RenderKey> shownKey_; // the key of image_ and partner_
    CanvasRender::MadePictures made_;
    std::uint64_t serial_ = 0;      // of the last render started
    std::uint64_t shownSerial_ = 0; // of image_ and partner_
    int inFlight_ = 0;
    bool pending_ = false;
    std::optional<Press> press_;
    std::optional<NRect> dragStart_;
    bool dropping_ = false;
};

} // namespace plumet
