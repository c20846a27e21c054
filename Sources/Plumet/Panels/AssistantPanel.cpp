/*
 * Builds the assistant panel from three rows: the AI choice with its tool's status, the scrolling
 * conversation, and the request field. The store's change signals drive followProvider, followChat
 * and followBusy, and those functions alone bring the widgets up to date. Background probes fill
 * status_ one provider at a time. followChat keeps one ChatBubble for each chat item in bubbles_,
 * keyed by item id, and keeps the scroll at the newest item until the author scrolls.
 */
#include "Panels/AssistantPanel.hpp"

#include "Desktop/PanelLook.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/Terminal.hpp"
#include "Panels/ChatBubble.hpp"
#include "Store/Background.hpp"
#include "Store/BookStore.hpp"

#include "AI/AITools.hpp"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace plumet {

// Each entry becomes one ExampleLink, in this order, under the invitation text.
const std::array<const char *, 3> AssistantPanel::examples = {
    "The text on this page is too long \u2014 split it nicely.",
    "On page 7 the bunny's legs are too long in the picture description; make them shorter and "
    "keep it consistent.",
    "Make the dialogue on this page livelier, same length.",
};

namespace {

// The request field: it grows with its text from one line to six, and
// Return sends (Shift+Return starts a new line).
class RequestField final : public QPlainTextEdit {
  public:
    // onReturn runs on plain Return or Enter, and onCommandReturn on Return or Enter with Control
    // held.
    RequestField(std::function<void()> onReturn, std::function<void()> onCommandReturn,
                 QWidget *parent)
        : QPlainTextEdit(parent), onReturn_(std::move(onReturn)),
          onCommandReturn_(std::move(onCommandReturn)) {
        // Tab moves the focus on instead of typing a tab character into the request.
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        PanelLook::roundedEditor(this);
        connect(this, &QPlainTextEdit::textChanged, this, &RequestField::fitHeight);
        // Sets the height for the empty field right away, before any text change arrives.
        fitHeight();
    }

  protected:
    void keyPressEvent(QKeyEvent *event) override {
        bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Control is tested first, so Ctrl+Shift+Return counts as a command return, not a new
        // line.
        if (enter && event->modifiers() & Qt::ControlModifier) {
            onCommandReturn_();
            return;
        }
        if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
            onReturn_();
            return;
        }
        // Shift+Return and every other key go to the editor as usual, which is how a line break
        // gets in.
        QPlainTextEdit::keyPressEvent(event);
    }

    // A new width rewraps the text and can change its line count, so the height is fitted again.
    void resizeEvent(QResizeEvent *event) override {
        QPlainTextEdit::resizeEvent(event);
        fitHeight();
    }

  private:
    void fitHeight() {
        // The plain text layout counts its size in lines.
        int lines = static_cast<int>(document()->documentLayout()->documentSize().height());
        // The field shows 1 to 6 lines; longer text scrolls. For example, 9 lines with a line
        // spacing of 17 and margins adding up to 16 give 6 × 17 + 16 = 118 pixels.
        lines = std::clamp(lines, 1, 6);
        int margins = static_cast<int>(2 * document()->documentMargin()) + contentsMargins().top() +
                      contentsMargins().bottom() + 6;
        setFixedHeight(lines * fontMetrics().lineSpacing() + margins);
    }

    std::function<void()> onReturn_;
    std::function<void()> onCommandReturn_;
};

// An example request shown as a link: a click, Return or Space puts it into
// the request field.
class ExampleLink final : public QLabel {
  public:
    ExampleLink(const QString &text, std::function<void()> chosen, QWidget *parent)
        : QLabel(parent), chosen_(std::move(chosen)) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setWordWrap(true);
        setFont(PanelLook::font(PanelLook::Style::callout));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        PanelLook::tint(this, palette().color(QPalette::Link));
    }

  protected:
    // The press is accepted so that it does not reach the parent. The choice happens only on
    // release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Releasing outside the label cancels the choice, as with a button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            chosen_();
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space) {
            chosen_();
            return;
        }
        QLabel::keyPressEvent(event);
    }

  private:
    std::function<void()> chosen_;
};

} // namespace

// The rows are stacked with no gaps; only the conversation takes the extra height.
AssistantPanel::AssistantPanel(BookStore &store, QWidget *parent) : QWidget(parent), store_(store) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addLayout(makeProviderRow());
    column->addWidget(PanelLook::divider(this));
    column->addWidget(makeConversation(), 1);
    column->addWidget(PanelLook::divider(this));
    column->addLayout(makeRequestRow());

    // The button ids are the AIProvider values given in makeProviderRow, so the id maps straight
    // back to a provider.
    connect(providers_, &QButtonGroup::idClicked, this,
            [this](int id) { store_.setProvider(static_cast<AIProvider>(id)); });
    connect(signIn_, &QPushButton::clicked, this, &AssistantPanel::signIn);
    connect(input_, &QPlainTextEdit::textChanged, this, &AssistantPanel::followBusy);
    // canSend is checked again here, in case the button is clicked before followBusy has updated
    // its enabled state.
    connect(send_, &QToolButton::clicked, this, [this] {
        if (canSend())
            send();
    });
    QScrollBar *bar = conversation_->verticalScrollBar();
    // While the panel follows the newest item, each growth of the scroll range moves the view to
    // the new bottom.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (followingNewest_)
            bar->setValue(maximum);
    });
    // Slider actions come from the author's own scrolling, never from setValue, so only the author
    // turns following off.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { followingNewest_ = false; });
    using Change = BookStore::Change;
    store_.onChange(Change::provider, this, &AssistantPanel::followProvider);
    store_.onChange(Change::chat, this, &AssistantPanel::followChat);
    // The placeholder names the selected page, and the send button depends on the busy state, so
    // all of these changes update them.
    store_.onChange(Change::busy | Change::selection | Change::book | Change::draft, this,
                    &AssistantPanel::followBusy);

    // A conversation there already is shown from its start; it follows its
    // newest item once it grows.
    chatCount_ = store_.chat().size();
    // Setting chatCount_ first means the conversation already there does not count as growth, so
    // the view does not jump to the newest item.
    followProvider();
    followChat();
    followBusy();
    // Starts the chain of tool probes with the first provider.
    probe(0);
}

// The AI tools to choose from, and the chosen one's state with its sign-in.
QHBoxLayout *AssistantPanel::makeProviderRow() {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    row->addWidget(PanelLook::label("AI", PanelLook::Style::body, this));
    row->addSpacing(6);
    auto *segments = new QWidget(this);
    // The fixed width is split evenly among the expanding provider buttons.
    segments->setFixedWidth(180);
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    providers_ = new QButtonGroup(this);
    for (AIProvider provider : allAIProviders) {
        auto *button = new QToolButton(segments);
        button->setText(Desktop::toQString(title(provider)));
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        providers_->addButton(button, static_cast<int>(provider));
        segmentRow->addWidget(button);
    }
    row->addWidget(segments);
    row->addStretch(1);
    // Stays hidden until the chosen provider's probe has answered (see followProvider).
    statusGroup_ = new QWidget(this);
    auto *statusRow = new QHBoxLayout(statusGroup_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(4);
    statusSign_ = new QLabel(statusGroup_);
    statusRow->addWidget(statusSign_);
    statusText_ = PanelLook::label(QString(), PanelLook::Style::caption, statusGroup_);
    statusRow->addWidget(statusText_);
    signIn_ = new QPushButton("Sign In\u2026", statusGroup_);
    PanelLook::small(signIn_);
    statusRow->addWidget(signIn_);
    row->addWidget(statusGroup_);
    return row;
}

// The conversation, or the examples that invite a first request.
QScrollArea *AssistantPanel::makeConversation() {
    conversation_ = new QScrollArea(this);
    conversation_->setFrameShape(QFrame::NoFrame);
    conversation_->setWidgetResizable(true);
    conversation_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of this widget through setWidget below.
    auto *chat = new QWidget;
    chatLayout_ = new QVBoxLayout(chat);
    chatLayout_->setContentsMargins(10, 10, 10, 10);
    chatLayout_->setSpacing(10);

    // Sits at index 0 of chatLayout_, and the stretch comes last; followChat places the bubbles
    // between them.
    examples_ = new QWidget(chat);
    auto *exampleColumn = new QVBoxLayout(examples_);
    exampleColumn->setContentsMargins(4, 4, 4, 4);
    exampleColumn->setSpacing(8);
    QLabel *invitation =
        PanelLook::label("Ask for a change on a page, like you would ask an editor.",
                         PanelLook::Style::callout, examples_);
    invitation->setWordWrap(true);
    exampleColumn->addWidget(invitation);
    for (const char *example : examples) {
        QString text = QString::fromUtf8(example);
        auto *link = new ExampleLink(
            text, [this, text] { input_->setPlainText(text); }, examples_);
        exampleLinks_.push_back(link);
        exampleColumn->addWidget(link);
    }
    QLabel *promise = PanelLook::label(
        "The AI changes only what you ask; the layout engine checks every page after it, and "
        "each change is a version you can undo.",
        PanelLook::Style::caption, examples_);
    promise->setWordWrap(true);
    PanelLook::secondary(promise);
    exampleColumn->addWidget(promise);
    chatLayout_->addWidget(examples_);
    chatLayout_->addStretch(1);
    conversation_->setWidget(chat);
    return conversation_;
}

// The field of the request and the send button.
QHBoxLayout *AssistantPanel::makeRequestRow() {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    input_ = new RequestField(
        [this] {
            // Return checks only that the store is idle, while Ctrl+Return and the button go
            // through canSend.
            if (!store_.busy())
                send();
        },
        [this] {
            if (canSend())
                send();
        },
        this);
    row->addWidget(input_, 1, Qt::AlignBottom);
    send_ = new QToolButton(this);
    send_->setIcon(PanelLook::sendSymbol(this));
    send_->setIconSize(QSize(28, 28));
    send_->setAutoRaise(true);
    send_->setToolTip("Send");
    send_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    row->addWidget(send_, 0, Qt::AlignBottom);
    return row;
}

QAbstractButton *AssistantPanel::providerButton(AIProvider provider) const {
    // The buttons were added with each provider's int value as their id.
    return providers_->button(static_cast<int>(provider));
}

std::optional<AIStatus> AssistantPanel::status(AIProvider provider) const {
    auto found = status_.find(provider);
    if (found == status_.end())
        return std::nullopt;
    return found->second;
}

std::vector<ChatBubble *> AssistantPanel::bubbles() const {
    std::vector<ChatBubble *> ordered;
    for (int i = 0; i < chatLayout_->count(); ++i) {
        // The stretch and the examples are not bubbles, so they are skipped. The result keeps the
        // layout's top-to-bottom order.
        if (auto *bubble = qobject_cast<ChatBubble *>(chatLayout_->itemAt(i)->widget()))
            ordered.push_back(bubble);
    }
    return ordered;
}

// The tools are asked one after the other, once for each showing of the
// panel; a panel gone by then takes no answer.
void AssistantPanel::probe(std::size_t next) {
    // The chain ends after the last provider.
    if (next >= allAIProviders.size())
        return;
    AIProvider provider = allAIProviders[next];
    Background::run(
        Background::QoS::userInitiated, this, [provider] { return AITools::status(provider); },
        [this, next](AIStatus found) {
            // Each answer is stored under the provider it reports and the row is updated before
            // the next probe starts, so only one probe runs at a time.
            status_[found.provider] = found;
            followProvider();
            probe(next + 1);
        });
}

void AssistantPanel::followProvider() {
    AIProvider provider = store_.provider();
    providerButton(provider)->setChecked(true);
    auto found = status_.find(provider);
    // Until this provider's probe has answered, there is nothing to show.
    statusGroup_->setVisible(found != status_.end());
    if (found == status_.end())
        return;
    const AIStatus &status = found->second;
    if (status.ready()) {
        statusSign_->setPixmap(PanelLook::sign(PanelLook::Sign::success, 14, this));
        statusText_->setText("Subscription");
        PanelLook::tint(statusText_, PanelLook::green());
    } else {
        statusSign_->setPixmap(PanelLook::sign(PanelLook::Sign::notSignedIn, 14, this));
        statusText_->setText("Not signed in");
        PanelLook::tint(statusText_, PanelLook::orange());
    }
    QString detail = Desktop::plainToolTip(Desktop::toQString(status.detail));
    statusGroup_->setToolTip(detail);
    statusText_->setToolTip(detail);
    // Sign In appears only when the probe found the tool's path and it is not signed in.
    signIn_->setVisible(status.path && !status.signedIn);
}

void AssistantPanel::signIn() {
    AIProvider provider = store_.provider();
    auto found = status_.find(provider);
    // Without a probed path there is no sign-in command to run.
    if (found == status_.end() || !found->second.path)
        return;
    Terminal::run(AITools::signInCommand(provider, *found->second.path));
}

// One bubble per item, kept while its item stays the same (its commands stay
// shown); the conversation follows its newest item.
void AssistantPanel::followChat() {
    const std::vector<ChatItem> &chat = store_.chat();
    examples_->setVisible(chat.empty());
    std::map<QUuid, ChatBubble *> kept;
    std::vector<ChatBubble *> ordered;
    for (const ChatItem &item : chat) {
        ChatBubble *bubble = nullptr;
        // A bubble is reused only when its item is unchanged; removing it from bubbles_ leaves
        // only stale bubbles in the map.
        if (auto found = bubbles_.find(item.id);
            found != bubbles_.end() && found->second->item() == item) {
            bubble = found->second;
            bubbles_.erase(found);
        } else {
            bubble = new ChatBubble(store_, item, conversation_->widget());
        }
        kept[item.id] = bubble;
        ordered.push_back(bubble);
    }
    for (auto &[id, bubble] : bubbles_) {
        // Hiding takes the bubble off the screen at once, because the deletion waits for the event
        // loop.
        bubble->hide();
        bubble->deleteLater();
    }
    bubbles_ = std::move(kept);
    // Every bubble is taken out and put back in chat order, starting at index 1. With three items,
    // they land at 1, 2 and 3, and the stretch moves to 4.
    for (ChatBubble *bubble : ordered)
        chatLayout_->removeWidget(bubble);
    // After the examples, before the closing stretch.
    int at = 1;
    for (ChatBubble *bubble : ordered)
        chatLayout_->insertWidget(at++, bubble);

    // Any change in the number of items counts here, a shorter chat as well as a longer one.
    bool grew = chat.size() != chatCount_;
    chatCount_ = chat.size();
    if (grew && !chat.empty())
        showNewest();
}

// The newest item's bottom edge at the bottom of the view, also while the
// conversation lays itself out again (its height grows in steps).
void AssistantPanel::showNewest() {
    // Keeps the flag set so that rangeChanged goes on pinning the view while the new bubbles
    // settle their heights.
    followingNewest_ = true;
    QScrollBar *bar = conversation_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void AssistantPanel::followBusy() {
    send_->setEnabled(canSend());
    std::size_t number = 0;
    if (store_.selection())
        number = store_.shown().number(*store_.selection()).value_or(0);
    QString placeholder =
        Desktop::toQString("Ask about page " + std::to_string(number) + " or the whole book\u2026");
    // When the text is unchanged, the field is spared a repaint.
    if (placeholder == input_->placeholderText())
        return;
    input_->setPlaceholderText(placeholder);
    // The field paints its placeholder again only when it appears or goes,
    // not when its words change.
    input_->viewport()->update();
}

bool AssistantPanel::canSend() const {
    std::string typed = Desktop::toUTF8(input_->toPlainText());
    // Only spaces and tabs count as blank here: for " \t" this gives npos, so the result is false.
    std::size_t first = typed.find_first_not_of(" \t");
    return first != std::string::npos && !store_.busy();
}

void AssistantPanel::send() {
    std::string request = Desktop::toUTF8(input_->toPlainText());
    // The field is emptied before the store is asked. Its textChanged calls followBusy, which
    // disables the send button again.
    input_->clear();
    store_.ask(std::move(request));
}

} // namespace plumet
