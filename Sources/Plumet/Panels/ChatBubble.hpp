#pragma once

#include "Store/ChatItem.hpp"

#include <QWidget>

class QLabel;
class QPushButton;

namespace plumet {

class BookStore;

// One item of the assistant's conversation: the author's request on the
// right, the AI's answer and the application's notes on the left. Under an
// answer that changed the book: what was done, the problems that remain, the
// command lines applied (on request), and an offer to undo the change while
// it is still the book's newest version; neither offer for a change whose
// version the book's history does not hold.
class ChatBubble : public QWidget {
    Q_OBJECT

  public:
    ChatBubble(BookStore &store, ChatItem item, QWidget *parent = nullptr);

    const ChatItem &item() const { return item_; }

    QLabel *bubble() const { return bubble_; }
    QWidget *details() const { return details_; }
    QPushButton *commandsButton() const { return commandsButton_; }
    QPushButton *undoButton() const { return undo_; }
    QLabel *commands() const { return commands_; }

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void followVersions();
    void showCommands(bool shown);

    BookStore &store_;
    ChatItem item_;
    QWidget *ground_ = nullptr;
    QLabel *bubble_ = nullptr;
    QWidget *details_ = nullptr;
    QPushButton *commandsButton_ = nullptr;
    QPushButton *undo_ = nullptr;
    QLabel *commands_ = nullptr;
};

} // namespace plumet
