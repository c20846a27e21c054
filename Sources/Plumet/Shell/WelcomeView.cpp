/*
 * Draws the start window in two fixed-width columns split by a sunken line: on the left the icon,
 * name, tagline and three links that call the Router to make, open or import a book; on the right
 * the recent books, in a scroll area. `showRecent` rebuilds that list from `router_.recent()` at
 * construction and on each `recentChanged`, each entry opening its book through the Router.
 */
#include "Shell/WelcomeView.hpp"

#include "Desktop/ApplicationIcon.hpp"
#include "Desktop/Icons.hpp"
#include "Desktop/Layouts.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/TextStyles.hpp"
#include "Shell/Router.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace plumet {

namespace fs = std::filesystem;

namespace {

// One of the three ways into a book, drawn as a link with its symbol.
QToolButton *actionLink(const QString &text, const char *symbol, QWidget *parent) {
    auto *link = new QToolButton(parent);
    link->setText(text);
    link->setIcon(Icons::themed(symbol));
    link->setIconSize(QSize(20, 20));
    link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Auto-raise draws no bevel until the pointer is over the button.
    link->setAutoRaise(true);
    // Flush with the text above it: no frame, no inset.
    link->setStyleSheet("QToolButton { border: none; padding: 2px 0px; }");
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(Desktop::scaledFont(1.25));
    // The text takes the palette's link colour, so the button reads as a link.
    QPalette palette = link->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    link->setPalette(palette);
    return link;
}

// A recent book: a plain button holding its name and, below it in small
// muted type, the folder that holds it, cut to one line.
QPushButton *recentEntry(const fs::path &book, int width, QWidget *parent) {
    // A flat push button holding a layout of two labels, so the whole block is one click target.
    auto *entry = new QPushButton(parent);
    entry->setFlat(true);
    entry->setCursor(Qt::PointingHandCursor);
    // The tooltip carries the book's full path, which the folder line may cut.
    entry->setToolTip(Desktop::plainToolTip(Desktop::fromPath(book)));
    entry->setFixedWidth(width);
    auto *lines = new QVBoxLayout(entry);
    lines->setContentsMargins(0, 3, 6, 3); // flush with the heading
    lines->setSpacing(1);

    auto *name = Desktop::plainLabel(WelcomeView::entryName(book), entry);
    auto *folder = new QLabel(entry);
    folder->setTextFormat(Qt::PlainText);
    folder->setFont(Desktop::scaledFont(0.85));
    Desktop::makeSecondary(folder);
    QString path = WelcomeView::entryFolder(book);
    // Cut at the right with an ellipsis so the folder stays on one line within the entry's fixed
    // width.
    folder->setText(folder->fontMetrics().elidedText(path, Qt::ElideRight, width - 12));
    for (QLabel *line : {name, folder}) {
        // The labels let clicks through, so they reach the button beneath.
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(line);
    }
    // The button's own size hint does not follow the child layout, so its height is set from the
    // layout's.
    entry->setMinimumHeight(lines->sizeHint().height());
    return entry;
}

} // namespace

QString WelcomeView::entryName(const fs::path &book) {
    // A path with a trailing separator has an empty filename: "/home/me/Tale.book/" becomes
    // "/home/me/Tale.book", whose stem gives "Tale".
    fs::path folder = book.filename().empty() ? book.parent_path() : book;
    return Desktop::fromPath(folder.stem());
}

QString WelcomeView::entryFolder(const fs::path &book) {
    // Same trailing-separator rule: "/home/me/Tale.book/" gives "/home/me", the folder holding the
    // book.
    fs::path folder = book.filename().empty() ? book.parent_path() : book;
    return Desktop::fromPath(folder.parent_path());
}

WelcomeView::WelcomeView(Router &router, QWidget *parent) : QWidget(parent), router_(router) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *left = new QWidget(this);
    left->setFixedWidth(columnWidth);
    auto *intro = new QVBoxLayout(left);
    intro->setContentsMargins(28, 28, 28, 28);
    intro->setSpacing(18);
    auto *icon = new QLabel(left);
    icon->setPixmap(Desktop::applicationIcon().pixmap(QSize(84, 84), devicePixelRatioF()));
    icon->setFixedSize(84, 84);
    intro->addWidget(icon);
    auto *title = Desktop::plainLabel(QStringLiteral("Talewick"), left);
    title->setFont(Desktop::scaledFont(2.4, QFont::Bold));
    intro->addWidget(title);
    auto *tagline = Desktop::plainLabel(
        QString("Picture books as projects: your AI changes exactly the page you "
                "ask about, and every text stays inside its cloud — one size on "
                "every page."),
        left);
    tagline->setWordWrap(true);
    Desktop::makeSecondary(tagline);
    intro->addWidget(tagline);
    auto *actions = new QVBoxLayout;
    actions->setSpacing(8);
    auto *newBook = actionLink(QString("New Book…"), "document-new", left);
    auto *openBook = actionLink(QString("Open Book…"), "document-open", left);
    auto *importPDF = actionLink(QString("Import a PDF…"), "document-import", left);
    // Each link only forwards to the Router, which makes, opens or imports the book.
    connect(newBook, &QToolButton::clicked, this, [this] { router_.newBook(); });
    connect(openBook, &QToolButton::clicked, this, [this] { router_.openPanel(); });
    connect(importPDF, &QToolButton::clicked, this, [this] { router_.importPDF(); });
    for (QToolButton *link : {newBook, openBook, importPDF})
        actions->addWidget(link, 0, Qt::AlignLeft);
    intro->addLayout(actions);
    intro->addStretch(1);
    row->addWidget(left);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    row->addWidget(divider);

    auto *right = new QWidget(this);
    right->setFixedWidth(columnWidth);
    auto *recent = new QVBoxLayout(right);
    // No inset on the right: the list's scroll bar, when it has one, takes
    // that place beside the entries.
    recent->setContentsMargins(24, 24, 0, 24);
    recent->setSpacing(8);
    auto *heading = Desktop::plainLabel(QString("Recent Books"), right);
    heading->setFont(Desktop::scaledFont(1.1, QFont::Bold));
    recent->addWidget(heading);
    recent->addSpacing(4);
    // The window keeps its height: a list longer than the column scrolls.
    auto *scroll = new QScrollArea(right);
    scroll->setObjectName("recentBooks");
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the list widget takes the viewport's width; entries have fixed widths, so no
    // horizontal bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the list paint no background, so the column's own shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    // A layout of its own inside listColumn: refilling it leaves the stretch below untouched,
    // which keeps the entries at the top.
    recentList_ = new QVBoxLayout;
    recentList_->setSpacing(8);
    listColumn->addLayout(recentList_);
    listColumn->addStretch(1);
    scroll->setWidget(list);
    recent->addWidget(scroll, 1);
    row->addWidget(right);

    setFixedHeight(height);
    showRecent();
    // Connected after the first fill, so the list follows every later change to the recent books.
    connect(&router_, &Router::recentChanged, this, &WelcomeView::showRecent);
}

void WelcomeView::showRecent() {
    Desktop::emptyLayout(recentList_);
    // A sublayout's parent widget is the one its top layout manages, here the scrolled list
    // widget.
    QWidget *column = recentList_->parentWidget();
    // With no recent books, a muted hint stands in for the list.
    if (router_.recent().empty()) {
        auto *none = Desktop::plainLabel(QString("Books you open appear here."), column);
        Desktop::makeSecondary(none);
        recentList_->addWidget(none);
        return;
    }
    for (const fs::path &book : router_.recent()) {
        auto *entry = recentEntry(book, columnWidth - 48, column);
        // The book is captured by value, so each button keeps its own path.
        connect(entry, &QPushButton::clicked, this, [this, book] { router_.open(book); });
        recentList_->addWidget(entry);
    }
}

} // namespace plumet
