#pragma once

#include "Model/Page.hpp"

#include <QAbstractScrollArea>

#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace plumet {

class BookStore;
class PageThumbnails;

// The sidebar of the book window: every page of the shown book as a card,
// either as a list of single pages that can be reordered by dragging, or as
// the book's openings as they print (page 1 alone on the right, then
// pairs). A click selects a page; each card has a menu to insert, split,
// delete and move pages; a picture file dropped on a card becomes that
// page's picture. Every change is one run of the store.
class PageStrip : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit PageStrip(BookStore &store, QWidget *parent = nullptr);

    // One card or empty place of the strip, in content coordinates.
    struct Cell {
        std::optional<std::string> pageID; // none: an empty side of an opening
        int number = 0;                    // the page's place in the order
        bool hasPage = false;              // the order's id names a page
        bool twoPage = false;              // the page spans an opening: its card is marked
        QRectF rect;                       // the card, or the empty place

        bool operator==(const Cell &) const = default;
    };
    struct Row {
        QRectF rect;
        std::vector<Cell> cells;

        bool operator==(const Row &) const = default;
    };
    // The rows as laid out now: one per order entry (pages), or one per
    // opening (spreads).
    const std::vector<Row> &rows() const { return rows_; }
    // The openings of a book of `count` pages, as page numbers (0: none):
    // (0, 1), (2, 3), (4, 5), ...
    static std::vector<std::pair<int, int>> openings(int count);

    // The card of a page, in the viewport's coordinates; none when it has
    // none (or the page is not in the order).
    std::optional<QRect> cardRect(const std::string &pageID) const;

    // The menu of a page's card: insert after, split, delete, move up and
    // down. Belongs to the strip until it closes.
    QMenu *menu(const Page &page, int number);

    PageThumbnails &thumbnails() const { return *thumbnails_; }

    // The file name the page's card shows on its picture's sign, in the
    // shown edition: the picture the check found missing or giving no
    // picture. Empty when the card shows none.
    QString missingPicture(const Page &page) const;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool viewportEvent(QEvent *event) override;

  private:
    void relayout();
    void followSelection();
    const Cell *cellAt(QPoint viewportPoint) const;
    int insertionAt(QPoint viewportPoint) const;
    void select(const std::string &pageID);
    void reorder(int from, int to);

    BookStore &store_;
    PageThumbnails *thumbnails_ = nullptr;
    std::vector<Row> rows_;
    double contentHeight_ = 0;

    // A press on a card of the pages list, which may become a reordering.
    struct Press {
        QPoint at;
        int row = 0;
        bool dragging = false;
        int insertion = 0; // where the page would go, among the rows before the move
    };
    std::optional<Press> press_;
};

} // namespace plumet
