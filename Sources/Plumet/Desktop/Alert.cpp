#include "Desktop/Alert.hpp"

#include "Desktop/MessageText.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace plumet {

// The message is as wide as its longest line, within these bounds (and the
// screen's): a short message gives a small alert, a long one wraps.
static constexpr int leastTextWidth = 320;
static constexpr int mostTextWidth = 520;
// The message keeps at least this many lines when the screen is short.
static constexpr int leastLines = 3;

Alert::Alert(const QString &title, const QString &headline, const QString &message, QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 16);
    row->setSpacing(16);

    auto *sign = new QLabel(this);
    int signSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    sign->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this)
                        .pixmap(signSize, signSize));
    row->addWidget(sign, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(10);
    row->addLayout(column, 1);

    headline_ = new QLabel(headline, this);
    headline_->setTextFormat(Qt::PlainText);
    headline_->setWordWrap(true);
    QFont bold = headline_->font();
    bold.setBold(true);
    headline_->setFont(bold);
    headline_->setVisible(!headline.isEmpty());
    column->addWidget(headline_);

    // A text view rather than a label: it wraps inside a word too long for
    // a line (a path, a line of a damaged file) and scrolls a text too long
    // for the screen, and the author can select and copy it.
    message_ = new QTextEdit(this);
    message_->setReadOnly(true);
    message_->setAcceptRichText(false);
    message_->setFrameShape(QFrame::NoFrame);
    message_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    message_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message_->setFocusPolicy(Qt::ClickFocus);
    QPalette ground = message_->palette();
    ground.setColor(QPalette::Base, ground.color(QPalette::Window));
    message_->setPalette(ground);
    showMessage(message);
    column->addWidget(message_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(QString("OK"), this);
    ok_->setDefault(true);
    buttons->addWidget(ok_);
    column->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

QString Alert::headline() const { return headline_->text(); }

QString Alert::message() const { return message_->toPlainText(); }

void Alert::setMessage(const QString &message) {
    showMessage(message);
    // Open already: a new text gives a new size, which must not run past
    // the screen or leave the alert off its window.
    if (isVisible()) {
        fit();
        place();
    }
}

// The prose wraps; a line of a file the message quotes, and the pointer
// under it, keep to one line each in a fixed-pitch font, so that the pointer
// stands under its column.
void Alert::showMessage(const QString &message) {
    message_->clear();
    QTextCursor cursor(message_->document());
    QTextCharFormat prose = cursor.charFormat();
    QTextBlockFormat wrapping = cursor.blockFormat();
    QTextCharFormat quote = prose;
    quote.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QTextBlockFormat unbroken = wrapping;
    unbroken.setNonBreakableLines(true);
    bool first = true;
    for (const Desktop::MessagePart &part : Desktop::messageParts(message)) {
        for (const QString &line : part.text.split(u'\n')) {
            if (!first)
                cursor.insertBlock(part.quote ? unbroken : wrapping);
            else
                cursor.setBlockFormat(part.quote ? unbroken : wrapping);
            first = false;
            cursor.insertText(line, part.quote ? quote : prose);
        }
    }
}

void Alert::setOver(QWidget *over) {
    over_ = over;
    if (isVisible())
        place();
}

QRect Alert::placement(QSize size, const std::optional<QRect> &over, const QRect &available) {
    QRect frame(QPoint(), size.boundedTo(available.size()));
    frame.moveCenter(over ? over->center() : available.center());
    // Inside the screen's room, the top-left corner (the title bar) first.
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    return frame;
}

void Alert::showEvent(QShowEvent *event) {
    // Sized and placed before the window system maps it, so that it opens
    // where it stays.
    fit();
    place();
    QDialog::showEvent(event);
    ok_->setFocus(Qt::OtherFocusReason);
}

// How long an activation counts as the window system's own, given as the
// alert opens rather than asked for by the author.
static constexpr qint64 openingMilliseconds = 1000;

void Alert::openBeside() {
    beside_ = true;
    answering_ = false;
    workWindow_ = QApplication::activeWindow();
    workFocus_ = QApplication::focusWidget();
    setWindowModality(Qt::NonModal);
    // Asks the window system not to give it the keyboard (_NET_WM_USER_TIME
    // 0 on X11).
    setAttribute(Qt::WA_ShowWithoutActivating);
    for (QWidget *part : findChildren<QWidget *>())
        part->installEventFilter(this);
    installEventFilter(this);
    opened_.start();
    show();
}

bool Alert::heedsKeys() const { return !beside_ || answering_; }

void Alert::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || heedsKeys())
        return;
    // Come to later (switched to from the keyboard): the author means it.
    if (opened_.elapsed() > openingMilliseconds || !workWindow_ || workWindow_ == this) {
        answering_ = true;
        return;
    }
    // Given the keyboard as it opens: it goes back to where the author was.
    workWindow_->activateWindow();
    if (workFocus_)
        workFocus_->setFocus(Qt::ActiveWindowFocusReason);
}

bool Alert::eventFilter(QObject *watched, QEvent *event) {
    if (heedsKeys())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click on it is the author's answer, or the start of one.
        answering_ = true;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // A key typed for the author's work that reached the alert before
        // the keyboard went back goes on where it was meant to go.
        if (workFocus_ && event->type() != QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            QKeyEvent again(key->type(), key->key(), key->modifiers(), key->text(),
                            key->isAutoRepeat(), static_cast<ushort>(key->count()));
            QCoreApplication::sendEvent(workFocus_, &again);
        }
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// A window that is no longer shown (closed while its job ran on) is no
// place to stand over.
QWidget *Alert::shownOwner() const {
    for (QWidget *candidate : {over_.data(), parentWidget()}) {
        if (candidate && candidate->window()->isVisible())
            return candidate->window();
    }
    return nullptr;
}

QScreen *Alert::screenToUse() const {
    if (QWidget *owner = shownOwner())
        return owner->screen();
    QScreen *own = screen();
    return own ? own : QGuiApplication::primaryScreen();
}

// The message as wide as its longest line within the bounds, as high as its
// wrapped lines; the whole alert within the screen's room, the message
// scrolling where it is cut.
void Alert::fit() {
    QScreen *screen = screenToUse();
    if (!screen)
        return;
    QSize room = screen->availableGeometry().size() - frameAllowance;
    QMargins margins = layout()->contentsMargins();
    int besideText = margins.left() + margins.right() + layout()->spacing() +
                     style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    int scrollBar = message_->verticalScrollBar()->sizeHint().width();

    QTextDocument *document = message_->document();
    document->setTextWidth(-1);
    // A quoted line is not wrapped: the alert grows to show it whole, as far
    // as the screen allows.
    qreal ideal = document->idealWidth(); // lays the blocks out
    qreal quoteWidth = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().nonBreakableLines() && block.layout())
            quoteWidth = std::max(quoteWidth, block.layout()->maximumWidth());
    }
    int widest = std::max(mostTextWidth,
                          static_cast<int>(std::ceil(quoteWidth + 2 * document->documentMargin())));
    int most = std::max(std::min(widest, room.width() - besideText - scrollBar), 1);
    int width =
        std::clamp(static_cast<int>(std::ceil(ideal)), std::min(leastTextWidth, most), most);
    document->setTextWidth(width);
    int textHeight = static_cast<int>(std::ceil(document->size().height()));

    auto settle = [&](int shownHeight) {
        bool scrolls = shownHeight < textHeight;
        message_->setFixedSize(width + (scrolls ? scrollBar : 0), shownHeight);
        layout()->activate();
        QSize hint = layout()->totalSizeHint();
        int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(hint.width())
                                                   : hint.height();
        return QSize(hint.width(), height);
    };
    QSize size = settle(std::min(textHeight, room.height()));
    if (size.height() > room.height()) {
        int least = std::min(textHeight, leastLines * message_->fontMetrics().lineSpacing());
        size = settle(std::max(message_->height() - (size.height() - room.height()), least));
    }
    setFixedSize(size.boundedTo(room));
}

void Alert::place() {
    QScreen *screen = screenToUse();
    if (!screen)
        return;
    // The frame is known once the window manager has drawn it; until then
    // room is kept for a title bar above and borders around.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) {
        int border = frameAllowance.width() / 2;
        frame = QMargins(border, frameAllowance.height() - border, border, border);
    }
    std::optional<QRect> over;
    if (QWidget *owner = shownOwner())
        over = owner->frameGeometry();
    QRect placed = placement(size().grownBy(frame), over, screen->availableGeometry());
    move(placed.topLeft());
}

} // namespace plumet
