// Chat bubbles: the side and details by who speaks, the commands on request,
// the offer to undo while the item's version is the newest, and neither for
// a version the book's history does not hold.
#include "Panels/ChatBubble.hpp"

#include "Desktop/PanelLook.hpp"
#include "Plumet/Panels/PanelTesting.hpp"

#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace plumet {
namespace {

using testing::ExampleBook;
using testing::finishBackgroundWork;

class ChatBubbleTest : public ::testing::Test {
  protected:
    ChatBubbleTest() : store(example.open()) {}
    ~ChatBubbleTest() override {
        bubbles.clear();
        finishBackgroundWork();
    }

    ChatBubble *show(ChatItem item) {
        bubbles.push_back(std::make_unique<ChatBubble>(store, std::move(item)));
        bubbles.back()->resize(360, 200);
        bubbles.back()->show();
        QCoreApplication::processEvents();
        return bubbles.back().get();
    }

    ExampleBook example{2};
    BookStore store;
    std::vector<std::unique_ptr<ChatBubble>> bubbles;
};

TEST_F(ChatBubbleTest, TheAuthorOnTheRightOthersOnTheLeftAllAsTyped) {
    struct Case {
        ChatItem::Who who;
        bool right;
    };
    for (Case c : {Case{ChatItem::Who::author, true}, Case{ChatItem::Who::ai, false},
                   Case{ChatItem::Who::app, false}}) {
        ChatBubble *bubble = show({.who = c.who, .text = "<b>Bold</b> &amp; more"});
        EXPECT_EQ(bubble->bubble()->textFormat(), Qt::PlainText);
        EXPECT_EQ(bubble->bubble()->text(), "<b>Bold</b> &amp; more");
        QRect ground = bubble->bubble()->parentWidget()->geometry();
        if (c.right)
            EXPECT_EQ(ground.right(), bubble->rect().right());
        else
            EXPECT_EQ(ground.left(), 0);
        EXPECT_LT(ground.width(), bubble->width()) << "as wide as its text";
        EXPECT_FALSE(bubble->details());
    }
}

TEST_F(ChatBubbleTest, DetailsOnlyUnderAnAnswerThatLogged) {
    // No log: the bubble alone, whatever else the item holds.
    ChatBubble *alone = show({.who = ChatItem::Who::ai,
                              .text = "Done.",
                              .commands = {"split 2"},
                              .version = store.versions().front().id,
                              .remaining = {"Still long."}});
    EXPECT_FALSE(alone->details());

    // A log without commands: no commands button, the offer to undo.
    ChatBubble *logged = show({.who = ChatItem::Who::ai,
                               .text = "Done.",
                               .log = {"Page 2: text changed"},
                               .version = store.versions().front().id,
                               .remaining = {"Page 2 still does not fit."}});
    ASSERT_TRUE(logged->details());
    EXPECT_FALSE(logged->commandsButton());
    EXPECT_TRUE(logged->undoButton()->isVisible());
    QList<QLabel *> lines = logged->details()->findChildren<QLabel *>();
    auto shows = [&](const char *text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](QLabel *label) { return label->text() == text; });
    };
    EXPECT_TRUE(shows("Page 2: text changed"));
    EXPECT_TRUE(shows("Page 2 still does not fit."));
    // The problems that remain are drawn in orange, the log in the text's
    // own colour.
    for (QLabel *label : lines) {
        if (label->text().isEmpty())
            continue;
        EXPECT_EQ(testing::drawsIn(label, PanelLook::orange()),
                  label->text() == "Page 2 still does not fit.")
            << label->text().toStdString();
    }

    // An older version: no offer.
    ChatBubble *older =
        show({.who = ChatItem::Who::ai, .text = "Done.", .log = {"x"}, .version = "0000000"});
    EXPECT_FALSE(older->undoButton()->isVisible());
}

TEST_F(ChatBubbleTest, CommandsOnRequestAndUndoWhileNewest) {
    ASSERT_TRUE(store.run("fit 1 text1 bubble", "Claude: Bubbles"));
    ChatBubble *bubble = show({.who = ChatItem::Who::ai,
                               .text = "Done.",
                               .log = {"Page 1: fit bubble"},
                               .commands = {"fit 1 text1 bubble", "split 1"},
                               .version = store.versions().front().id});
    ASSERT_TRUE(bubble->commandsButton());
    EXPECT_EQ(bubble->commandsButton()->text(), "Show commands");
    EXPECT_FALSE(bubble->commands()->isVisible());
    bubble->commandsButton()->click();
    EXPECT_TRUE(bubble->commands()->isVisible());
    EXPECT_EQ(bubble->commands()->text(), "fit 1 text1 bubble\nsplit 1");
    EXPECT_EQ(bubble->commandsButton()->text(), "Hide commands");
    bubble->commandsButton()->click();
    EXPECT_FALSE(bubble->commands()->isVisible());
    EXPECT_EQ(bubble->commandsButton()->text(), "Show commands");

    ASSERT_TRUE(bubble->undoButton()->isVisible());
    bubble->undoButton()->click();
    EXPECT_EQ(store.versions().front().message, "Undo: Claude: Bubbles");
    EXPECT_EQ(store.book().pages.get(store.book().order.front())->blocks.front().fit,
              Fit::automatic);
    EXPECT_FALSE(bubble->undoButton()->isVisible());
}

// A card acts only on a version of the book's history as the window lists
// it: one naming a version the book never had (a conversation of another
// copy's), or one the author's git took off the branch, offers neither undo
// nor its commands; one naming an older version still shows its commands.
TEST_F(ChatBubbleTest, ACardActsOnlyOnAVersionOfTheBooksHistory) {
    ASSERT_TRUE(store.run("fit 1 text1 bubble", "Claude: Bubbles"));
    ASSERT_EQ(store.versions().size(), 2u);
    struct Case {
        const char *name;
        std::optional<std::string> version;
        bool undo;
        bool commands;
    };
    const Case cases[] = {
        {"the newest version", store.versions().front().id, true, true},
        {"an older version", store.versions().back().id, false, true},
        {"a version the book never had", std::string(40, 'a'), false, false},
        {"no version", std::nullopt, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChatBubble *bubble = show({.who = ChatItem::Who::ai,
                                   .text = "Done.",
                                   .log = {"Page 1: fit bubble"},
                                   .commands = {"fit 1 text1 bubble"},
                                   .version = c.version});
        EXPECT_EQ(bubble->undoButton()->isVisible(), c.undo);
        ASSERT_TRUE(bubble->commandsButton());
        EXPECT_EQ(bubble->commandsButton()->isVisible(), c.commands);
        EXPECT_FALSE(bubble->commands()->isVisible());
    }

    // The author's git takes the answer's version off the branch while its
    // commands are shown: the window, back on the book, lists the branch
    // without it, and the card no longer offers them.
    ChatBubble *shown = show({.who = ChatItem::Who::ai,
                              .text = "Done.",
                              .log = {"Page 1: fit bubble"},
                              .commands = {"fit 1 text1 bubble"},
                              .version = store.versions().front().id});
    shown->commandsButton()->click();
    ASSERT_TRUE(shown->commands()->isVisible());
    QProcess git;
    git.setWorkingDirectory(QString::fromStdString(example.root().string()));
    git.start("/usr/bin/git", {"reset", "--quiet", "--hard", "HEAD~1"});
    ASSERT_TRUE(git.waitForFinished(testing::patientMilliseconds()));
    ASSERT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
    ASSERT_TRUE(store.followFolder());
    ASSERT_EQ(store.versions().size(), 1u);
    EXPECT_FALSE(shown->undoButton()->isVisible());
    EXPECT_FALSE(shown->commandsButton()->isVisible());
    EXPECT_FALSE(shown->commands()->isVisible());
}

} // namespace
} // namespace plumet
