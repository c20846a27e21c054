/*
 * Tests AIEditor::edit and AIEditor::prompt against scripted replies from a fake claude tool, over
 * plain text books. edit sends a first prompt carrying the author's request and applies the
 * commands in the reply's fenced plumet block. It then checks the layout and sends follow-up
 * rounds with failed commands and problems. This goes on until a reply has no commands, nothing is
 * left to send, or maxRounds is reached. The returned Outcome collects the new book, each reply's
 * prose, the applied commands, a log, the touched pages and the problems left over. prompt builds
 * the first round's text: rules, book listing, check problems, focus, recent conversation and
 * request.
 */
#include "AI/AIEditor.hpp"
#include "AI/AIError.hpp"

#include "AIEditFixtures.hpp"
#include "Support/ScriptedAITool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace plumet {
namespace {

using testing::contains;
using testing::EditorSetup;
using testing::ScriptedAITool;
using testing::textBook;
using testing::tooLong;

// Wraps commands in the fenced plumet block a reply carries, after the prose "Done.". The tests
// then find that prose in the outcome's said list.
std::string block(const std::string &commands) { return "Done.\n```plumet\n" + commands + "\n```"; }

// A reply without a block ends the edit after one run. That run's prompt must equal what prompt()
// builds for the same arguments. Only the first progress text is reported.
TEST(AIEditorEdit, ProseOnlyEndsAfterOneRoundWithTheBookUnchanged) {
    EditorSetup setup;
    ScriptedAITool claude(setup.world, "claude", {"It already reads well.\n\nNothing to change."});
    Book book = textBook(3);
    AIEditor::Outcome outcome =
        setup.editor.edit(book, "Is page 2 fine?", "en", {"p02"}, {{"author", "Hi"}});
    EXPECT_EQ(claude.runs(), 1);
    EXPECT_EQ(claude.prompt(1),
              setup.editor.prompt(book, "Is page 2 fine?", "en", {"p02"}, {{"author", "Hi"}}));
    EXPECT_EQ(outcome.book, book);
    EXPECT_EQ(outcome.said,
              std::vector<std::string>{"It already reads well.\n\nNothing to change."});
    EXPECT_TRUE(outcome.applied.empty() && outcome.log.empty() && outcome.touched.empty());
    EXPECT_TRUE(outcome.remaining.empty());
    EXPECT_EQ(setup.progress, std::vector<std::string>{"Asking Claude…"});
}

// A single round whose commands apply cleanly. "text 2" and "picture 3" are addressed by page
// number and touch p02 and p03, and no second run follows.
TEST(AIEditorEdit, CleanRoundEndsWithTheCommandsApplied) {
    EditorSetup setup;
    ScriptedAITool claude(setup.world, "claude",
                          {block("text 2 <<<\nA shorter text.\n>>>\npicture 3 <<< A fox. >>>")});
    Book book = textBook(3);
    AIEditor::Outcome outcome = setup.editor.edit(book, "Shorten page 2.", "en", {}, {});
    EXPECT_EQ(claude.runs(), 1);
    EXPECT_EQ(*outcome.book.pages["p02"].blocks[0].text.get("en"), "A shorter text.");
    EXPECT_EQ(outcome.book.pages["p03"].picture, "A fox.");
    EXPECT_EQ(outcome.applied, (std::vector<std::string>{"text 2", "picture 3"}));
    EXPECT_EQ(outcome.log.size(), 2u);
    EXPECT_EQ(outcome.touched, (AIPrompts::PageSet{"p02", "p03"}));
    EXPECT_EQ(outcome.said, std::vector<std::string>{"Done."});
    EXPECT_TRUE(outcome.remaining.empty());
    // edit works on its own copy of the book. The caller's book keeps page 2's original text.
    EXPECT_EQ(book.pages["p02"].blocks[0].text.get("en") != nullptr, true);
    EXPECT_EQ(*book.pages["p02"].blocks[0].text.get("en"), "Page 2 text.")
        << "the caller's book is never changed";
}

TEST(AIEditorEdit, ProblemsLeftAfterTheLastRoundAreRemaining) {
    EditorSetup setup;
    // Every round makes page 2 too long again.
    ScriptedAITool claude(setup.world, "claude", {block("text 2 <<<\n" + tooLong() + "\n>>>")});
    AIEditor::Outcome outcome = setup.editor.edit(textBook(3), "Longer, please.", "en", {}, {});
    EXPECT_EQ(claude.runs(), 3);
    EXPECT_EQ(setup.progress,
              (std::vector<std::string>{"Asking Claude…", "Fixing the layout (round 2)…",
                                        "Fixing the layout (round 3)…"}));
    // The overflow still present after the last round is returned in remaining rather than sent
    // again.
    ASSERT_EQ(outcome.remaining.size(), 1u);
    EXPECT_EQ(outcome.remaining[0].code, "overflow");
    EXPECT_EQ(outcome.applied.size(), 3u);
    EXPECT_EQ(outcome.said.size(), 3u);

    // The follow-ups carry the rules and the feedback, not the request.
    for (int round : {2, 3}) {
        std::string prompt = claude.prompt(round);
        EXPECT_TRUE(prompt.starts_with(std::string(AIPrompts::rules) +
                                       "\n\nYour commands were applied.\n"
                                       "The layout check still finds problems:\n- page 2: "));
        EXPECT_FALSE(contains(prompt, "These commands failed"));
        EXPECT_FALSE(contains(prompt, "Longer, please."));
        EXPECT_FALSE(contains(prompt, "AUTHOR'S REQUEST"));
        // Touched page 2 in full, the others one line per block.
        EXPECT_TRUE(contains(prompt, "\nThe book now:\nBOOK: "));
        EXPECT_TRUE(
            contains(prompt, "[1 · p01 · bottom · right-hand]\n  block text: Page 1 text.\n"));
        EXPECT_TRUE(contains(prompt, "[2 · p02 · bottom · left-hand]\n  block text ("));
        EXPECT_TRUE(contains(prompt, "DOES NOT FIT ("));
        EXPECT_TRUE(prompt.ends_with("\nFix these with commands (same format), or reply without a "
                                     "block if they cannot be fixed."));
    }

    // A single round allowed: the problems come back at once.
    EditorSetup once;
    ScriptedAITool again(once.world, "claude", {block("text 2 <<<\n" + tooLong() + "\n>>>")});
    // With maxRounds at 1, the first round's problems are returned as remaining without a second
    // run.
    once.editor.maxRounds = 1;
    EXPECT_EQ(once.editor.edit(textBook(3), "Longer.", "en", {}, {}).remaining.size(), 1u);
    EXPECT_EQ(again.runs(), 1);
}

// Commands in one block are applied separately. "text 9" fails because there is no such page, yet
// "text 1" still applies. The failure goes back in round 2, and the second reply has no block,
// which ends the edit.
TEST(AIEditorEdit, FailedCommandGoesBackWithItsMessage) {
    EditorSetup setup;
    ScriptedAITool claude(setup.world, "claude",
                          {block("text 9 <<<\nNowhere.\n>>>\ntext 1 <<<\nHello.\n>>>"),
                           "Sorry, page 9 does not exist."});
    AIEditor::Outcome outcome = setup.editor.edit(textBook(3), "Fix it.", "en", {}, {});
    EXPECT_EQ(claude.runs(), 2);
    EXPECT_TRUE(claude.prompt(2).starts_with(std::string(AIPrompts::rules) +
                                             "\n\nYour commands were applied.\n"
                                             "These commands failed:\n"
                                             "- text 9: No page \"9\".\n"
                                             "\nThe book now:\n"));
    EXPECT_EQ(outcome.applied, std::vector<std::string>{"text 1"});
    EXPECT_EQ(outcome.said, (std::vector<std::string>{"Done.", "Sorry, page 9 does not exist."}));
    EXPECT_TRUE(outcome.remaining.empty());
}

TEST(AIEditorEdit, OnlyProblemsOfTheTouchedPagesAndSpreadSidesGoBack) {
    EditorSetup setup;
    // The German edition is edited. Untouched problems: an overflow on page 5
    // and the missing picture files of pages 2 and 3. Page 4 has no German
    // text yet: the AI touches it, but a missing text is no layout problem.
    Book book = textBook(5);
    book.languages = {"en", "de"};
    // Every page except p04 gets a German text. p05's text is then replaced by tooLong() so that
    // it overflows.
    for (const std::string id : {"p01", "p02", "p03", "p05"})
        book.pages[id].blocks[0].text["de"] = "Seite.";
    book.pages["p05"].blocks[0].text["de"] = tooLong();
    // A two-page picture on pages 2 and 3 that the AI's new page pushes to the
    // wrong side.
    book.pages["p02"].spread = SpreadSide::left;
    book.pages["p03"].spread = SpreadSide::right;
    book.pages["p02"].image = book.pages["p03"].image = "images/wide.jpg";
    // "insert-page after 1" shifts the later pages by one. p02 and p03 become pages 3 and 4, so
    // the wide picture now starts on a right-hand page. "picture 5" then names p04, which is why
    // p04 is touched.
    ScriptedAITool claude(setup.world, "claude",
                          {block("insert-page after 1 template cloud\npicture 5 <<< A fox. >>>"),
                           "I cannot fix that."});
    AIEditor::Outcome outcome = setup.editor.edit(book, "Add a page.", "de", {}, {});
    ASSERT_EQ(claude.runs(), 2);
    EXPECT_TRUE(outcome.touched.contains("p04"));
    std::string feedback = claude.prompt(2);
    // Cuts out the problems section, between its heading and the book listing, so the exact list
    // can be compared. Neither the untouched overflow nor the missing picture files appear in it.
    std::size_t from = feedback.find("The layout check still finds problems:\n");
    std::size_t to = feedback.find("\nThe book now:\n");
    ASSERT_LT(from, to);
    EXPECT_EQ(feedback.substr(from, to - from),
              "The layout check still finds problems:\n- page 3: The two-page picture on pages "
              "3–4 starts on a right-hand page, so a page turn would cut it. One more page before "
              "it fixes that.\n");
    EXPECT_TRUE(outcome.remaining.empty()) << "the reply without commands ends the edit";
    // The inserted page brings the five pages to six.
    EXPECT_EQ(outcome.book.order.size(), 6u);
}

TEST(AIEditorEdit, AnAIFailureIsThrownUnchangedAfterEarlierRounds) {
    EditorSetup setup;
    // A shell tool counts its runs in a file. The first run returns a result with a command that
    // makes page 2 overflow, which forces a second round. Every later run prints a sign-in failure
    // and exits with 1. edit must let that reach the caller as an AIError with the sign-in
    // message.
    setup.world.writeTool(
        "claude",
        "n=$(cat \"$R.count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$R.count\"\n"
        "cat > /dev/null\n"
        "if [ $n = 1 ]; then printf '%s' '{\"is_error\":false,\"result\":\"```\\ntext 2 "
        "<<<\\n" +
            tooLong() + "\\n>>>\\n```\"}'; else echo 'Not logged in'; exit 1; fi");
    try {
        setup.editor.edit(textBook(3), "Longer.", "en", {}, {});
        FAIL() << "no error";
    } catch (const AIError &error) {
        EXPECT_EQ(error.message(), "Claude is not signed in. Settings ▸ AI ▸ Sign in.");
    }
}

// Seven turns alternate author and ai, starting with the author. The prompt keeps them from Turn 2
// on and cuts the 700-character last turn to 600 characters. The focus ids p07 and p03 appear as
// the page numbers "3, 7".
TEST(AIEditorPrompt, FocusConversationAndRequest) {
    EditorSetup setup;
    Book book = textBook(8);
    AIEditor::Conversation chat;
    for (int i = 1; i <= 7; ++i)
        chat.push_back({i % 2 ? "author" : "ai", "Turn " + std::to_string(i)});
    chat.back().second = std::string(700, 'x');
    std::string prompt = setup.editor.prompt(book, "Make it rhyme.", "en", {"p07", "p03"}, chat);

    EXPECT_TRUE(prompt.starts_with(std::string(AIPrompts::rules) + "\n\nBOOK: \"The Fox\""));
    std::string expectedEnd = "\nThe author is looking at page(s): 3, 7.\n"
                              "\nEARLIER IN THIS CONVERSATION:\n"
                              "ai: Turn 2\nauthor: Turn 3\nai: Turn 4\nauthor: Turn 5\nai: Turn 6\n"
                              "author: " +
                              std::string(600, 'x') +
                              "\n"
                              "\nAUTHOR'S REQUEST:\nMake it rhyme.\n";
    EXPECT_TRUE(prompt.ends_with(expectedEnd)) << prompt.substr(prompt.size() - 900);
    // Up to 30 pages every page is detailed; the fresh check's problems close
    // the listing.
    EXPECT_TRUE(contains(prompt, "[1 · p01 · bottom · right-hand]\n  block text (12/"));
    EXPECT_TRUE(contains(prompt, "CHECK (problems now):\n- warning: page 1: No picture yet."));

    // Neither focus nor conversation: the listing is followed by the request.
    std::string plain = setup.editor.prompt(book, "Hi.", "en", {}, {});
    EXPECT_FALSE(contains(plain, "looking at"));
    EXPECT_FALSE(contains(plain, "EARLIER"));
    EXPECT_TRUE(contains(plain, ".\n\nAUTHOR'S REQUEST:\nHi.\n"));
}

// At 30 pages every page is detailed. At 31, every page but the focused p02 is listed on one line
// with its text, while p02 stays detailed.
TEST(AIEditorPrompt, BooksOfMoreThanThirtyPagesAreListedCompactly) {
    EditorSetup setup;
    std::string thirty = setup.editor.prompt(textBook(30), "Hi.", "en", {"p02"}, {});
    EXPECT_TRUE(contains(thirty, "[1 · p01 · bottom · right-hand]\n  block text (12/"));
    std::string thirtyOne = setup.editor.prompt(textBook(31), "Hi.", "en", {"p02"}, {});
    EXPECT_TRUE(
        contains(thirtyOne, "[1 · p01 · bottom · right-hand]\n  block text: Page 1 text.\n"));
    EXPECT_TRUE(contains(thirtyOne, "[2 · p02 · bottom · left-hand]\n  block text (12/"));
}

} // namespace
} // namespace plumet
