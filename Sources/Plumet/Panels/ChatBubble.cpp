#include "Panels/ChatBubble.hpp"

#include "Desktop/PanelLook.hpp"
#include "Desktop/QtText.hpp"
#include "Store/BookStore.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace plumet {

// The ground of a bubble by who speaks: the accent tinted for the author,
// the controls' ground for the AI, a faint grey for the application.
static QColor groundOf(ChatItem::Who who, const QWidget *widget) {
    switch (who) {
    case ChatItem::Who::author:
        return PanelLook::accent(widget, 0.15);
    case ChatItem::Who::ai:
        return widget->palette().color(QPalette::Base);
    case ChatItem::Who::app:
        break;
    }
    return PanelLook::muted(widget, 0.1);
}

// A line of the details box: a small sign before a text that wraps.
static QWidget *signedLine(const std::string &text, const QPixmap &sign, QWidget *parent) {
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *icon = new QLabel(line);
    icon->setPixmap(sign);
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel *label = PanelLook::label(text, PanelLook::Style::caption, line);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return line;
}

ChatBubble::ChatBubble(BookStore &store, ChatItem item, QWidget *parent)
    : QWidget(parent), store_(store), item_(std::move(item)) {
    Qt::Alignment side = item_.who == ChatItem::Who::author ? Qt::AlignRight : Qt::AlignLeft;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // The bubble: the text on its ground, as wide as it needs up to the
    // whole row, at its side.
    auto *ground = new QFrame(this);
    ground_ = ground;
    ground->setObjectName("bubble");
    ground->setStyleSheet(QString("QFrame#bubble { background: %1; border-radius: 10px; }")
                              .arg(PanelLook::css(groundOf(item_.who, this))));
    auto *padding = new QVBoxLayout(ground);
    padding->setContentsMargins(10, 10, 10, 10);
    bubble_ = PanelLook::label(item_.text, PanelLook::Style::body, ground);
    bubble_->setWordWrap(true);
    bubble_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    padding->addWidget(bubble_);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    if (side == Qt::AlignRight)
        row->addStretch(1);
    row->addWidget(ground, 0);
    if (side == Qt::AlignLeft)
        row->addStretch(1);
    column->addLayout(row);

    if (item_.log.empty())
        return;
    auto *details = new QFrame(this);
    details->setObjectName("details");
    details->setStyleSheet(QString("QFrame#details { border: 1px solid %1; border-radius: 8px; }")
                               .arg(PanelLook::css(PanelLook::muted(this, 0.25))));
    details_ = details;
    auto *lines = new QVBoxLayout(details_);
    lines->setContentsMargins(8, 8, 8, 8);
    lines->setSpacing(3);
    QPixmap pencil = PanelLook::sign(PanelLook::Sign::edit, 12, this);
    for (const std::string &line : item_.log)
        lines->addWidget(signedLine(line, pencil, details_));
    QPixmap caution = PanelLook::sign(PanelLook::Sign::caution, 12, this);
    for (const std::string &problem : item_.remaining) {
        QWidget *line = signedLine(problem, caution, details_);
        // The details' frame is drawn by a style sheet, whose style takes
        // no palette from above: the colour goes into the text's own sheet.
        for (QLabel *text : line->findChildren<QLabel *>())
            text->setStyleSheet(QString("color: %1;").arg(PanelLook::css(PanelLook::orange())));
        lines->addWidget(line);
    }

    auto *actions = new QHBoxLayout;
    if (!item_.commands.empty()) {
        commandsButton_ = new QPushButton("Show commands", details_);
        commandsButton_->setFlat(true);
        commandsButton_->setCursor(Qt::PointingHandCursor);
        commandsButton_->setFont(PanelLook::font(PanelLook::Style::caption));
        QPalette link = commandsButton_->palette();
        link.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
        commandsButton_->setPalette(link);
        connect(commandsButton_, &QPushButton::clicked, this,
                [this] { showCommands(commands_->isHidden()); });
        actions->addWidget(commandsButton_);
    }
    undo_ = new QPushButton("Undo this change", details_);
    PanelLook::small(undo_);
    connect(undo_, &QPushButton::clicked, this, [this] { store_.undo(); });
    actions->addWidget(undo_);
    actions->addStretch(1);
    lines->addLayout(actions);

    std::string joined;
    for (const std::string &command : item_.commands)
        joined += (joined.empty() ? "" : "\n") + command;
    commands_ = PanelLook::label(joined, PanelLook::Style::monospaced, details_);
    commands_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    commands_->setWordWrap(true);
    commands_->hide();
    lines->addWidget(commands_);
    column->addWidget(details_);

    store_.onChange(BookStore::Change::versions, this, &ChatBubble::followVersions);
    followVersions();
}

// A bubble is as wide as its longest line, up to the whole row; its text
// wraps inside.
void ChatBubble::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    int longest = 0;
    for (const QString &line : bubble_->text().split('\n'))
        longest = std::max(longest, bubble_->fontMetrics().horizontalAdvance(line));
    int padding = 20 + 2;
    ground_->setFixedWidth(std::min(longest + padding, width()));
}

// The offer to undo stands while this answer's version is the newest. A
// card acts only on a version of the book's history as the window lists it:
// one that names another (the branch moved off it by the author's git, or a
// version the folder never had) offers neither undo nor its commands, which
// were never this book's or no longer are.
void ChatBubble::followVersions() {
    const std::vector<Version> &versions = store_.versions();
    undo_->setVisible(item_.version && !versions.empty() && versions.front().id == *item_.version);
    if (!commandsButton_)
        return;
    bool inHistory = !item_.version ||
                     std::any_of(versions.begin(), versions.end(), [&](const Version &version) {
                         return version.id == *item_.version;
                     });
    if (!inHistory)
        showCommands(false);
    commandsButton_->setVisible(inHistory);
}

void ChatBubble::showCommands(bool shown) {
    commands_->setVisible(shown);
    commandsButton_->setText(shown ? "Hide commands" : "Show commands");
}

} // namespace plumet
