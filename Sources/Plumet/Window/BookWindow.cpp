#include "Window/BookWindow.hpp"

#include "Desktop/Alert.hpp"
#include "Desktop/MessageText.hpp"
#include "Desktop/QtText.hpp"
#include "Sheets/SheetFactory.hpp"
#include "Store/BookStore.hpp"
#include "Window/BookAwayBar.hpp"
#include "Window/BookToolbar.hpp"
#include "Window/CanvasView.hpp"
#include "Window/NoticeBar.hpp"
#include "Window/PageStrip.hpp"
#include "Window/RightPanel.hpp"
#include "Window/StatusBar.hpp"
#include "Window/WindowFitter.hpp"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace plumet {

static void limitWidth(QWidget *column, BookWindow::ColumnWidths widths) {
    column->setMinimumWidth(widths.least);
    column->setMaximumWidth(widths.most);
}

BookWindow::BookWindow(BookStore &store, QWidget *parent) : QWidget(parent), store_(store) {
    setMinimumSize(minimumContentSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolbar_ = new BookToolbar(store_, this);
    connect(toolbar_, &BookToolbar::panelToggled, this,
            [this] { setShowInspector(!showInspector_); });
    layout->addWidget(toolbar_);

    // What the author must know before going on stands between the toolbar
    // and the pages, beside the work, taking no key.
    awayBar_ = new BookAwayBar(store_, this);
    layout->addWidget(awayBar_);
    noticeBar_ = new NoticeBar(PanelLook::Sign::info, this);
    connect(noticeBar_->addButton("OK"), &QPushButton::clicked, this,
            [this] { store_.setNotice(std::nullopt); });
    layout->addWidget(noticeBar_);

    columns_ = new QSplitter(Qt::Horizontal, this);
    columns_->setChildrenCollapsible(false);

    pageStrip_ = new PageStrip(store_, columns_);
    limitWidth(pageStrip_, sidebarWidths);

    auto *detail = new QWidget(columns_);
    limitWidth(detail, detailWidths);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    canvas_ = new CanvasView(store_, detail);
    statusBar_ = new StatusBar(store_, detail);
    detailLayout->addWidget(canvas_, 1);
    detailLayout->addWidget(statusBar_);

    rightPanel_ = new RightPanel(store_, columns_);
    limitWidth(rightPanel_, inspectorWidths);

    columns_->addWidget(pageStrip_);
    columns_->addWidget(detail);
    columns_->addWidget(rightPanel_);
    columns_->setStretchFactor(0, 0);
    columns_->setStretchFactor(1, 1);
    columns_->setStretchFactor(2, 0);
    columns_->setSizes({sidebarWidths.ideal, 1280 - sidebarWidths.ideal - inspectorWidths.ideal,
                        inspectorWidths.ideal});
    layout->addWidget(columns_, 1);

    store_.onChange(BookStore::Change::sheet, this, &BookWindow::presentSheet);
    store_.onChange(BookStore::Change::lastError, this, &BookWindow::showError);
    store_.onChange(BookStore::Change::panel, this, &BookWindow::followTyping);
    store_.onChange(BookStore::Change::notice, this, &BookWindow::showNotice);
    connect(qApp, &QApplication::focusChanged, this, &BookWindow::followTyping);
    presentSheet();
    showError();
    showNotice();
    followTyping();
}

BookWindow::BookWindow(BookStore &store, SidePanel panel, QWidget *parent)
    : BookWindow(store, parent) {
    store_.setPanel(panel);
}

BookWindow::~BookWindow() {
    // The parts go after this body and may move the focus as they go, when
    // there is no window left to follow it for.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    store_.setTypingOnPage(false);
}

void BookWindow::setShowInspector(bool shown) {
    showInspector_ = shown;
    rightPanel_->setVisible(shown);
    emit showInspectorChanged(shown);
}

void BookWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // An error that came while the window was not shown yet (a job of a
    // window closed before) is shown now, over the window.
    showError();
    if (fitted_)
        return;
    fitted_ = true;
    WindowFitter::fitLater(this, minimumContentSize);
    // The keyboard starts in the page strip, whose arrows, Home and End move
    // through the pages; once shown, so that its window gives it the focus.
    pageStrip_->setFocus(Qt::OtherFocusReason);
}

// The author comes back to the window, from a terminal where twik ran or
// from an editor: the window shows the book as the folder holds it now
// before the author goes on, so that no text shows words the book no longer
// has and the next key is typed into the book's own.
bool BookWindow::event(QEvent *event) {
    // Its window passes its activation on to its parts.
    if (event->type() == QEvent::WindowActivate)
        store_.followFolder();
    return QWidget::event(event);
}

// A text the author can type in.
static bool takesTyping(const QWidget *widget) {
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    return false;
}

// The window's own focus widget, which stays while another window (a sheet,
// a terminal) is in front: the author goes back to typing there.
void BookWindow::followTyping() {
    QWidget *focus = window()->focusWidget();
    QWidget *page =
        rightPanel_->shownPanel() == SidePanel::page ? rightPanel_->panelView() : nullptr;
    store_.setTypingOnPage(focus && page && page->isAncestorOf(focus) && takesTyping(focus));
}

void BookWindow::showNotice() {
    const std::optional<std::string> &notice = store_.notice();
    noticeBar_->setVisible(notice.has_value());
    if (notice)
        noticeBar_->setMessage(Desktop::toQString(*notice));
}

// The sheet follows the store's `sheet`: a new sheet for a new value, none
// for none. A sheet that closes by itself clears the store's `sheet`.
void BookWindow::presentSheet() {
    std::optional<BookSheet> wanted = store_.sheet();
    if (sheet_ && sheetShown_ == wanted)
        return;
    if (!closeSheet()) {
        // The author stayed in the open sheet, to keep words typed there.
        store_.setSheet(sheetShown_);
        return;
    }
    if (!wanted)
        return;
    QDialog *sheet = makeSheet(*wanted, store_, this);
    if (!sheet)
        return;
    sheet_ = sheet;
    sheetShown_ = wanted;
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (sheet_ != sheet)
            return;
        sheet_ = nullptr;
        sheetShown_.reset();
        if (store_.sheet())
            store_.setSheet(std::nullopt);
        // An alert still open over the sheet goes with it: the window shows
        // the error now.
        showError();
    });
    sheet->open();
    // An alert open over the window moves over the sheet, which would hold
    // it out of reach.
    showError();
}

bool BookWindow::closeSheet() {
    QPointer<QDialog> sheet = sheet_;
    if (!sheet)
        return true;
    std::optional<BookSheet> shown = sheetShown_;
    sheet_ = nullptr;
    sheetShown_.reset();
    sheet->close();
    if (!sheet || !sheet->isVisible())
        return true;
    sheet_ = sheet;
    sheetShown_ = shown;
    return false;
}

// The one alert of the window: "Something went wrong" with the store's
// message, shown while there is one; closing it clears the message. It
// stands over the sheet when one is open (the error is most likely the
// sheet's), else over the window; it waits for the window to be shown.
//
// An error comes when a job ends, whatever the author is doing then: the
// alert opens beside the author's work and takes none of the keys typed for
// it, and the author answers it with a click. Not modal, it belongs to the
// sheet while one is open, whose modality would hold it too.
void BookWindow::showError() {
    const std::optional<std::string> &message = store_.lastError();
    QWidget *owner = sheet_ ? static_cast<QWidget *>(sheet_.data()) : this;
    if (alert_ && (!message || alert_->parentWidget() != owner)) {
        Alert *alert = alert_;
        alert_ = nullptr;
        alert->close();
    }
    if (!message)
        return;
    // The message is the store's text as it stands, never read as markup.
    QString text = Desktop::boundedMessage(*message);
    if (alert_) {
        alert_->setMessage(text);
        return;
    }
    if (!window()->isVisible())
        return;
    auto *alert = new Alert("Something went wrong", "Something went wrong", text, owner);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QDialog::finished, this, [this, alert] {
        if (alert_ != alert)
            return;
        alert_ = nullptr;
        store_.setLastError(std::nullopt);
    });
    alert_ = alert;
    alert->openBeside();
}

} // namespace plumet
