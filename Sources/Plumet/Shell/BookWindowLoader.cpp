#include "Shell/BookWindowLoader.hpp"

#include "Desktop/MessageText.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/TypedWords.hpp"
#include "Shell/AppMenus.hpp"
#include "Shell/PlumetApp.hpp"
#include "Store/Background.hpp"
#include "Store/BookStore.hpp"
#include "Window/BookWindow.hpp"

#include "Session/BookSession.hpp"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace plumet {

namespace fs = std::filesystem;

namespace {

constexpr int statusInset = 40;

// "Opening…" under an indeterminate progress bar, 40 pixels from the edges.
QWidget *openingPage() {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(statusInset, statusInset, statusInset, statusInset);
    auto *progress = new QProgressBar(page);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(240);
    auto *label = new QLabel(QString("Opening…"), page);
    label->setTextFormat(Qt::PlainText);
    layout->addStretch(1);
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

// A line of a file the error quotes with its pointer under it, in a
// fixed-pitch font and unwrapped, so that the pointer stands under its column;
// a line wider than the window scrolls rather than widening the window.
QWidget *quotedLines(const QString &text, QWidget *parent) {
    auto *quote = new QLabel(text);
    quote->setTextFormat(Qt::PlainText);
    quote->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    quote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setBackgroundRole(QPalette::Window);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(quote);
    scroll->setFixedHeight(quote->sizeHint().height() +
                           scroll->horizontalScrollBar()->sizeHint().height());
    return scroll;
}

// The error's description, 40 pixels from the edges: the text runs across
// the whole window between them. A long one is cut to what a window can show.
// A YAML fault's quoted line and pointer stand apart from the prose around
// them, as the alert shows them.
QWidget *errorPage(const std::string &message) {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(statusInset, statusInset, statusInset, statusInset);
    bool first = true;
    for (const Desktop::MessagePart &part :
         Desktop::messageParts(Desktop::boundedMessage(message))) {
        if (part.quote) {
            layout->addWidget(quotedLines(part.text, page));
            continue;
        }
        auto *label = new QLabel(part.text, page);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (first)
            label->setObjectName("loadError");
        first = false;
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        // Placed with an alignment, a wrapping label would keep to the narrow
        // width of its own size hint.
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return page;
}

} // namespace

BookWindowLoader::BookWindowLoader(fs::path url, PlumetApp &app) : url_(std::move(url)), app_(app) {
    setAttribute(Qt::WA_DeleteOnClose);
    app_.menus().addBookMenus(*this);
    // The book window's fitter sizes it to its content later; until then the
    // default size, kept inside the screen.
    QSize size = defaultSize;
    if (QScreen *screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    setCentralWidget(openingPage());
    showTitle();
}

BookWindowLoader::~BookWindowLoader() {
    // The content keeps a reference to the store: it goes first.
    delete takeCentralWidget();
    // A long job of the store still has its result to commit.
    app_.keepStore(url_, std::move(store_));
}

void BookWindowLoader::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (loadStarted_)
        return;
    loadStarted_ = true;
    // After this event, so that "Opening…" is on screen while the book opens.
    QTimer::singleShot(0, this, &BookWindowLoader::load);
}

void BookWindowLoader::load() {
    // The store of a window of this book closed while its work runs, which
    // this window takes over, else a store of its own.
    store_ = app_.takeKeptStore(url_);
    try {
        if (!store_)
            store_ = std::make_unique<BookStore>(BookSession(url_));
    } catch (...) {
        error_ = Background::messageOf(std::current_exception());
        setCentralWidget(errorPage(*error_));
        emit loaded();
        return;
    }
    app_.handOverLateNews(url_, *store_);
    root_ = store_->session().root();
    setCentralWidget(new BookWindow(*store_, this));
    store_->onChange(BookStore::Change::book | BookStore::Change::lang, this,
                     &BookWindowLoader::showTitle);
    store_->onChange(BookStore::Change::away, this, &BookWindowLoader::followBook);
    showTitle();
    emit loaded();
}

// The book was found at its new place: the window is that folder's now, and
// a store kept when it closes is kept for it.
void BookWindowLoader::followBook() {
    if (!store_ || store_->away() || store_->session().root() == root_)
        return;
    root_ = store_->session().root();
    url_ = root_;
    app_.bookMoved(*this, url_);
}

void BookWindowLoader::showTitle() {
    if (store_) {
        setWindowTitle(Desktop::toQString(store_->book().titleFor(store_->lang())));
        return;
    }
    setWindowTitle(Desktop::fromPath(url_.stem()));
}

void BookWindowLoader::closeEvent(QCloseEvent *event) {
    // Words the author typed and has not saved (a picture description, the
    // characters sheet) are asked about first; Cancel keeps the window, and
    // so ends a Quit.
    if (!TypedWords::mayAllGo(this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

} // namespace plumet
