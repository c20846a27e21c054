#pragma once

#include "AI/AIProvider.hpp"
#include "AI/AIStatus.hpp"

#include <QUuid>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace plumet {

class BookStore;
class ChatBubble;

// The "assistant" panel: the author picks the AI, sees whether its tool is
// ready (and can sign in), reads the conversation and asks for a change in
// plain words. The store does the work; the panel keeps only the request
// being typed and what the probes of the tools found since it was made.
class AssistantPanel : public QWidget {
    Q_OBJECT

  public:
    explicit AssistantPanel(BookStore &store, QWidget *parent = nullptr);

    // The three example requests, in their order.
    static const std::array<const char *, 3> examples;

    // Sends the request being typed to the store and empties the field.
    void send();
    // Whether the send button may send: a request that is more than spaces
    // and tabs, and the store not busy.
    bool canSend() const;

    // What the probe of a provider's tool found, when it has come back.
    std::optional<AIStatus> status(AIProvider provider) const;

    QAbstractButton *providerButton(AIProvider provider) const;
    QWidget *statusGroup() const { return statusGroup_; }
    QLabel *statusText() const { return statusText_; }
    QPushButton *signInButton() const { return signIn_; }
    QWidget *examplesBlock() const { return examples_; }
    std::vector<QLabel *> exampleLinks() const { return exampleLinks_; }
    std::vector<ChatBubble *> bubbles() const;
    QScrollArea *conversation() const { return conversation_; }
    QPlainTextEdit *input() const { return input_; }
    QToolButton *sendButton() const { return send_; }

  private:
    // The parts of the panel, top to bottom.
    QHBoxLayout *makeProviderRow();
    QScrollArea *makeConversation();
    QHBoxLayout *makeRequestRow();

    void probe(std::size_t next);
    void followProvider();
    void followChat();
    void followBusy();
    void signIn();
    void showNewest();

    BookStore &store_;
    std::map<AIProvider, AIStatus> status_;

    QButtonGroup *providers_ = nullptr;
    QWidget *statusGroup_ = nullptr;
    QLabel *statusSign_ = nullptr;
    QLabel *statusText_ = nullptr;
    QPushButton *signIn_ = nullptr;
    QScrollArea *conversation_ = nullptr;
    QVBoxLayout *chatLayout_ = nullptr;
    QWidget *examples_ = nullptr;
    std::vector<QLabel *> exampleLinks_;
    std::map<QUuid, ChatBubble *> bubbles_;
    std::size_t chatCount_ = 0;
    // Set when the conversation grew: it follows its newest item until the
    // author scrolls.
    bool followingNewest_ = false;
    QPlainTextEdit *input_ = nullptr;
    QToolButton *send_ = nullptr;
};

} // namespace plumet
