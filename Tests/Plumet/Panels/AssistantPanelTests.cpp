// The assistant panel with the fake `claude` and `codex` of Tests/Support:
// the tools' state and the sign-in, requests sent by button and Return, the
// answer with its commands applied, a failure as a chat item, the examples.
#include "Panels/AssistantPanel.hpp"

#include "Desktop/PanelLook.hpp"
#include "Panels/ChatBubble.hpp"
#include "Plumet/Panels/PanelTesting.hpp"
#include "Plumet/Support/ShellTesting.hpp"

#include "Support/FakeAITools.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace plumet {
namespace {

using testing::ExampleBook;
using testing::FakeAIWorld;
using ::testing::HasSubstr;
using testing::OpenPanel;
using testing::waitUntil;

// A `claude` that answers the sign-in query with `status` (JSON) and any
// request with `answer` (the text of its JSON result).
void claudeTool(FakeAIWorld &world, const std::string &status, const std::string &answer,
                bool failing = false) {
    nlohmann::json reply = {{"type", "result"}, {"is_error", failing}, {"result", answer}};
    auto statusFile = world.cannedFile("claude-status", status);
    auto answerFile = world.cannedFile("claude-answer", reply.dump());
    world.writeTool("claude", "if [ \"$1\" = auth ]; then cat '" + statusFile.string() +
                                  "'; exit 0; fi\ncat > \"$R.stdin\"\ncat '" + answerFile.string() +
                                  "'\n" + (failing ? "exit 1" : ""));
}

const std::string signedIn = R"({"loggedIn": true, "authMethod": "claude.ai"})";
const std::string signedOut = R"({"loggedIn": false})";

class AssistantPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (testing::realAIToolInstalled())
            GTEST_SKIP() << "a real claude or codex is installed";
    }

    AssistantPanel *show() {
        open = std::make_unique<OpenPanel>(example);
        return open->show<AssistantPanel>(SidePanel::assistant);
    }
    BookStore &store() { return *open->store; }
    bool probed(AssistantPanel *panel) {
        return panel->status(AIProvider::claude) && panel->status(AIProvider::chatgpt);
    }

    FakeAIWorld world; // before the store: its settings and tools are the test's
    ExampleBook example{3};
    std::unique_ptr<OpenPanel> open;
};

TEST_F(AssistantPanelTest, ShowsEachToolsStateAndSignsIn) {
    claudeTool(world, signedOut, "");
    testing::StandInDesktop desktop;
    AssistantPanel *panel = show();
    ASSERT_TRUE(waitUntil([&] { return probed(panel); }));
    OpenPanel::settle();

    // Claude found, not signed in: the sign-in is offered.
    EXPECT_TRUE(panel->providerButton(AIProvider::claude)->isChecked());
    EXPECT_TRUE(panel->statusGroup()->isVisible());
    EXPECT_EQ(panel->statusText()->text(), "Not signed in");
    EXPECT_TRUE(testing::drawsIn(panel->statusText(), PanelLook::orange()));
    EXPECT_EQ(panel->statusText()->toolTip(), "Not signed in.");
    ASSERT_TRUE(panel->signInButton()->isVisible());
    QTest::mouseClick(panel->signInButton(), Qt::LeftButton);
    ASSERT_EQ(desktop.terminal.scripts.size(), 1u);
    const std::filesystem::path &written = desktop.terminal.scripts.front();
    std::ifstream script(written);
    std::stringstream content;
    content << script.rdbuf();
    // The script removes itself and its folder once the terminal runs it.
    EXPECT_EQ(content.str(), "#!/bin/sh\n/bin/rm -f -- '" + written.string() +
                                 "'\n/bin/rmdir -- '" + written.parent_path().string() + "'\n'" +
                                 (world.bin() / "claude").string() + "' auth login\n");

    // ChatGPT's tool is missing: no sign-in; the picker switches the state
    // shown without probing again.
    panel->providerButton(AIProvider::chatgpt)->click();
    EXPECT_EQ(store().provider(), AIProvider::chatgpt);
    EXPECT_EQ(panel->statusText()->text(), "Not signed in");
    EXPECT_EQ(panel->statusText()->toolTip(),
              "The ChatGPT app (with its codex tool) is not installed.");
    EXPECT_FALSE(panel->signInButton()->isVisible());
    panel->providerButton(AIProvider::claude)->click();
    EXPECT_TRUE(panel->signInButton()->isVisible());

    // Signed in: ready, nothing to offer. A new showing starts afresh and
    // probes anew: only a new probe knows that the tool is signed in now.
    // (Whether the new panel's state is empty before its probe is the next
    // test's: here a fast probe may already be back once the panel shows.)
    claudeTool(world, signedIn, "");
    panel = open->show<AssistantPanel>(SidePanel::assistant);
    ASSERT_TRUE(
        waitUntil([&] { return probed(panel) && panel->status(AIProvider::claude)->signedIn; }));
    OpenPanel::settle();
    EXPECT_EQ(panel->statusText()->text(), "Subscription");
    EXPECT_TRUE(testing::drawsIn(panel->statusText(), PanelLook::green()));
    EXPECT_FALSE(testing::drawsIn(panel->statusText(), PanelLook::orange()));
    EXPECT_EQ(panel->statusText()->toolTip(), "Signed in (claude.ai).");
    EXPECT_FALSE(panel->signInButton()->isVisible());
}

TEST_F(AssistantPanelTest, NothingIsShownOfAToolBeforeItsProbeComesBack) {
    claudeTool(world, signedIn, "");
    open = std::make_unique<OpenPanel>(example);
    AssistantPanel panel(store());
    EXPECT_TRUE(panel.statusGroup()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return probed(&panel); }));
    EXPECT_FALSE(panel.statusGroup()->isHidden());
}

TEST_F(AssistantPanelTest, ARequestComesBackWithItsCommandsAppliedAndCanBeUndone) {
    claudeTool(world, signedIn, "Shortened it.\n```plumet\ntext 2 text1 en <<<\nA seed.\n>>>\n```");
    AssistantPanel *panel = show();
    EXPECT_TRUE(panel->examplesBlock()->isVisible());
    QTest::keyClicks(panel->input(), "Make page 2 shorter.");
    QTest::keyClick(panel->input(), Qt::Key_Return);
    EXPECT_TRUE(panel->input()->toPlainText().isEmpty());
    ASSERT_FALSE(store().chat().empty());
    EXPECT_EQ(store().chat().front().text, "Make page 2 shorter.");
    EXPECT_EQ(store().busy(), "Claude is working\u2026");
    OpenPanel::settle();
    EXPECT_FALSE(panel->examplesBlock()->isVisible());

    // While the AI works nothing more is sent, and the field keeps its text.
    QTest::keyClicks(panel->input(), "And page 3.");
    EXPECT_FALSE(panel->sendButton()->isEnabled());
    QTest::keyClick(panel->input(), Qt::Key_Return);
    EXPECT_EQ(panel->input()->toPlainText(), "And page 3.");
    EXPECT_EQ(store().chat().size(), 1u);

    ASSERT_TRUE(waitUntil([&] { return !store().busy(); }));
    OpenPanel::settle();
    EXPECT_TRUE(panel->sendButton()->isEnabled());
    std::vector<ChatBubble *> bubbles = panel->bubbles();
    ASSERT_EQ(bubbles.size(), 2u);
    EXPECT_EQ(bubbles[1]->bubble()->text(), "Shortened it.");
    ASSERT_TRUE(bubbles[1]->details());
    ASSERT_TRUE(bubbles[1]->undoButton()->isVisible());
    EXPECT_EQ(store().versions().front().message, "Claude: Make page 2 shorter.");

    QTest::mouseClick(bubbles[1]->undoButton(), Qt::LeftButton);
    EXPECT_EQ(store().versions().front().message, "Undo: Claude: Make page 2 shorter.");
    EXPECT_FALSE(bubbles[1]->undoButton()->isVisible()) << "a newer version exists";
    EXPECT_THAT(world.input("claude"), HasSubstr("Make page 2 shorter."));
}

TEST_F(AssistantPanelTest, AFailedRequestIsAChatItem) {
    claudeTool(world, signedIn, "Credit balance is too low", true);
    AssistantPanel *panel = show();
    panel->input()->setPlainText("Make it rhyme.");
    QTest::mouseClick(panel->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !store().busy(); }));
    OpenPanel::settle();
    ASSERT_EQ(store().chat().size(), 2u);
    EXPECT_EQ(store().chat().back().who, ChatItem::Who::app);
    std::vector<ChatBubble *> bubbles = panel->bubbles();
    ASSERT_EQ(bubbles.size(), 2u);
    EXPECT_THAT(bubbles[1]->bubble()->text().toStdString(), HasSubstr("Credit balance is too low"));
    EXPECT_FALSE(bubbles[1]->details());
}

TEST_F(AssistantPanelTest, ExamplesFillTheFieldAndTheSendButtonWantsARequest) {
    AssistantPanel *panel = show();
    std::vector<QLabel *> links = panel->exampleLinks();
    ASSERT_EQ(links.size(), 3u);
    for (std::size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i]->text().toStdString(), AssistantPanel::examples[i]);
        QTest::mouseClick(links[i], Qt::LeftButton);
        EXPECT_EQ(panel->input()->toPlainText().toStdString(), AssistantPanel::examples[i]);
    }
    EXPECT_EQ(std::string(AssistantPanel::examples[0]),
              "The text on this page is too long \u2014 split it nicely.");
    EXPECT_TRUE(store().chat().empty()) << "an example is not sent";

    struct Case {
        const char *typed;
        bool enabled;
    };
    for (Case c : {Case{"   \t ", false}, Case{"", false}, Case{"\n\n", true}, Case{" x ", true}}) {
        panel->input()->setPlainText(c.typed);
        EXPECT_EQ(panel->sendButton()->isEnabled(), c.enabled) << '"' << c.typed << '"';
    }
    // Only line breaks: the field empties and the store takes nothing.
    panel->input()->setPlainText("\n\n");
    QTest::mouseClick(panel->sendButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->input()->toPlainText().isEmpty());
    EXPECT_TRUE(store().chat().empty());
}

// Counts the paints of a widget.
class PaintCount final : public QObject {
  public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

TEST_F(AssistantPanelTest, ThePlaceholderNamesTheSelectedPage) {
    AssistantPanel *panel = show();
    store().setSelection(store().book().order.at(2));
    EXPECT_EQ(panel->input()->placeholderText(), "Ask about page 3 or the whole book\u2026");
    store().setSelection(std::nullopt);
    EXPECT_EQ(panel->input()->placeholderText(), "Ask about page 0 or the whole book\u2026");

    // The empty field shows the new words: it is painted again when the
    // page changes.
    OpenPanel::settle();
    PaintCount paints(panel->input()->viewport());
    store().setSelection(store().book().order.at(1));
    OpenPanel::settle();
    EXPECT_EQ(panel->input()->placeholderText(), "Ask about page 2 or the whole book\u2026");
    EXPECT_GT(paints.count, 0);
}

TEST_F(AssistantPanelTest, TheConversationFollowsItsNewestItem) {
    AssistantPanel *panel = show();
    std::vector<ChatItem> chat;
    for (int i = 0; i < 30; ++i)
        chat.push_back({.who = i % 2 ? ChatItem::Who::ai : ChatItem::Who::author,
                        .text = "Item " + std::to_string(i) + " of a long conversation."});
    store().setChat(chat);
    QScrollBar *bar = panel->conversation()->verticalScrollBar();
    ASSERT_TRUE(testing::waitUntil([&] { return bar->maximum() > 0; }));
    OpenPanel::settle();
    EXPECT_EQ(bar->value(), bar->maximum());
    QWidget *newest = panel->bubbles().back();
    EXPECT_EQ(newest->mapTo(panel->conversation()->viewport(), QPoint(0, newest->height())).y() +
                  10,
              panel->conversation()->viewport()->height())
        << "the newest item's bottom at the bottom of the view";
    // The same conversation again keeps its bubbles.
    ChatBubble *first = panel->bubbles().front();
    store().setChat(chat);
    EXPECT_EQ(panel->bubbles().front(), first);

    // A panel made anew shows the conversation from its start, and follows
    // it again once it grows.
    panel = open->show<AssistantPanel>(SidePanel::assistant);
    bar = panel->conversation()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    chat.push_back({.who = ChatItem::Who::app, .text = "One more."});
    store().setChat(chat);
    ASSERT_TRUE(testing::waitUntil([&] { return bar->value() == bar->maximum(); }));
}

} // namespace
} // namespace plumet
