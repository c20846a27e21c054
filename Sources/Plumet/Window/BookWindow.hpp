#pragma once

#include "Desktop/Alert.hpp"
#include "Store/BookSheet.hpp"
#include "Store/SidePanel.hpp"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QSplitter;

namespace plumet {

class BookAwayBar;
class BookStore;
class BookToolbar;
class NoticeBar;
class CanvasView;
class PageStrip;
class RightPanel;
class StatusBar;

// The whole content of one book's window: the toolbar over three columns
// (the page strip; the canvas with the status bar under it; the right
// panel), the sheet the store names, and the alert for the store's last
// error. The book's QMainWindow sets it as its central widget and keeps the
// store; every view here is made over that one store and keeps no copy of
// the book. Once, when first shown, it fits its window into the screen. It
// tells the store whether the keyboard is in a text of the page panel.
class BookWindow : public QWidget {
    Q_OBJECT

  public:
    // The window over the store, on the store's own panel.
    explicit BookWindow(BookStore &store, QWidget *parent = nullptr);
    // The same, opening on `panel` (it becomes the store's panel).
    BookWindow(BookStore &store, SidePanel panel, QWidget *parent = nullptr);
    ~BookWindow() override;

    BookStore &store() const { return store_; }

    // Whether the right panel is shown; the toolbar's "Panel" turns it over.
    // Starts true and is kept nowhere.
    bool showInspector() const { return showInspector_; }
    void setShowInspector(bool shown);

    // The columns' widths in points: least, ideal, most.
    struct ColumnWidths {
        int least = 0;
        int ideal = 0;
        int most = QWIDGETSIZE_MAX;
    };
    static constexpr ColumnWidths sidebarWidths{150, 180, 260};
    static constexpr ColumnWidths detailWidths{420, 0, QWIDGETSIZE_MAX};
    static constexpr ColumnWidths inspectorWidths{300, 380, 560};
    // The least the content may be.
    static constexpr QSize minimumContentSize{900, 520};

    // The parts, for the shell and the tests.
    BookToolbar *toolbar() const { return toolbar_; }
    PageStrip *pageStrip() const { return pageStrip_; }
    CanvasView *canvas() const { return canvas_; }
    StatusBar *statusBar() const { return statusBar_; }
    RightPanel *rightPanel() const { return rightPanel_; }
    QSplitter *columns() const { return columns_; }
    // The bar shown while the book is away from its folder, and the one
    // that shows the store's notice.
    BookAwayBar *awayBar() const { return awayBar_; }
    NoticeBar *noticeBar() const { return noticeBar_; }
    // The sheet and the alert while they are open.
    QDialog *openSheet() const { return sheet_; }
    Alert *errorAlert() const { return alert_; }

  signals:
    void showInspectorChanged(bool shown);

  protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

  private:
    void presentSheet();
    // False when the sheet stays open: the author kept words typed in it.
    bool closeSheet();
    void showError();
    void followTyping();
    void showNotice();

    BookStore &store_;
    bool showInspector_ = true;
    bool fitted_ = false;

    BookToolbar *toolbar_ = nullptr;
    PageStrip *pageStrip_ = nullptr;
    CanvasView *canvas_ = nullptr;
    StatusBar *statusBar_ = nullptr;
    RightPanel *rightPanel_ = nullptr;
    QSplitter *columns_ = nullptr;
    BookAwayBar *awayBar_ = nullptr;
    NoticeBar *noticeBar_ = nullptr;

    QPointer<QDialog> sheet_;
    std::optional<BookSheet> sheetShown_; // what `sheet_` is
    QPointer<Alert> alert_;
};

} // namespace plumet
