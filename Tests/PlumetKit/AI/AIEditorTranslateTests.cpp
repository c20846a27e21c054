/*
 * Tests that AIEditor::translate sends a book's main-language text to the AI in batches of pages,
 * applies the German commands in each reply, then fits the edition's text size and asks again to
 * shorten texts that still overflow. Each test scripts the tool's replies in order with
 * ScriptedAITool, runs translate on a textBook, and checks the prompts by run number, the progress
 * messages, and the outcome's book, log and remaining issues. The helper german builds replies in
 * the same fenced command form an AI answer takes.
 */
#include "AI/AIEditor.hpp"
#include "AI/AIError.hpp"
#include "Layout/LayoutEngine.hpp"

#include "AIEditFixtures.hpp"
#include "Support/ScriptedAITool.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plumet {
namespace {

using testing::contains;
using testing::EditorSetup;
using testing::ScriptedAITool;
using testing::textBook;
using testing::tooLong;

// A reply translating the given pages (by position) into German.
std::string german(const std::vector<int> &pages, bool title = false) {
    // The commands sit inside a ```plumet fence after some chat, the shape the editor reads
    // commands out of.
    std::string reply = "Here you are.\n```plumet\n";
    // Each position gives one command for the block named "text"; for 3 it is "text 3 text de
    // <<<\nSeite 3.\n>>>".
    for (int n : pages)
        reply +=
            "text " + std::to_string(n) + " text de <<<\nSeite " + std::to_string(n) + ".\n>>>\n";
    // Only a batch whose prompt asks for the title should answer with this command.
    if (title)
        reply += "title de <<<Der Fuchs>>>\n";
    return reply + "```";
}

// Twelve pages make batches 1–5, 6–10 and 11–12, and only the first prompt asks for the title;
// fitting comes last and shows its own progress message.
TEST(AIEditorTranslate, BatchesOfFivePagesTheFirstAskingForTheTitle) {
    EditorSetup setup;
    ScriptedAITool claude(
        setup.world, "claude",
        {german({1, 2, 3, 4, 5}, true), german({6, 7, 8, 9, 10}), german({11, 12})});
    Book book = textBook(12);
    AIEditor::Outcome outcome = setup.editor.translate(book, "de");
    // Three replies are used up by the three batches, so fitting the sizes here makes no further
    // request.
    ASSERT_EQ(claude.runs(), 3);
    EXPECT_EQ(setup.progress, (std::vector<std::string>{"Translating pages 1–5 into German…",
                                                        "Translating pages 6–10 into German…",
                                                        "Translating pages 11–12 into German…",
                                                        "Fitting the German edition…"}));
    EXPECT_TRUE(contains(claude.prompt(1), "for the title \"The Fox\". No other commands."));
    EXPECT_FALSE(contains(claude.prompt(2), "for the title"));
    EXPECT_FALSE(contains(claude.prompt(3), "for the title"));
    // The third prompt holds only its own pages, 11 and 12, and nothing from the batch before.
    EXPECT_TRUE(contains(claude.prompt(3), "[page 11 block text, capacity "));
    EXPECT_FALSE(contains(claude.prompt(3), "[page 10 "));

    EXPECT_EQ(outcome.book.languages, (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(*outcome.book.title.get("de"), "Der Fuchs");
    EXPECT_EQ(*outcome.book.pages["p12"].blocks[0].text.get("de"), "Seite 12.");
    // Twelve pages touched, and thirteen commands applied against them, the title being the only
    // command not tied to a page.
    EXPECT_EQ(outcome.touched.size(), 12u);
    EXPECT_EQ(outcome.applied.size(), 13u);
    EXPECT_TRUE(outcome.said.empty());
    EXPECT_EQ(outcome.log, (std::vector<std::string>{"Translated 12 pages into German.",
                                                     "German edition: 18 pt on every page."}));
    EXPECT_EQ(*outcome.book.sizes.get("de"), 18);
    EXPECT_TRUE(outcome.remaining.empty());
}

// Checks the first prompt word for word: the shared rules, the task, the character names, the
// command instruction with the title, then each block with its capacity.
TEST(AIEditorTranslate, TheWholeRequestOfOneBatch) {
    EditorSetup setup;
    ScriptedAITool claude(setup.world, "claude", {german({1, 2})});
    Book book = textBook(2);
    // Only fox has a German name, so the names line reads "Fox = Fuchs; owl": a character without
    // one is listed by its id alone.
    book.characters = {CharacterSpec{.id = "fox", .names = {{"en", "Fox"}, {"de", "Fuchs"}}},
                       CharacterSpec{.id = "owl"}};
    // The paragraph break reaches the prompt as it is, blank line included.
    book.pages["p02"].blocks[0].text["en"] = "Two\n\nparagraphs.";
    // A second block with no English text gets no entry in the prompt.
    book.pages["p02"].blocks.push_back(TextBlock{.id = "empty", .zone = NRect{0, 0, 1, 0.2}});
    setup.editor.translate(book, "de");

    // The expected capacities come from a LayoutEngine on the same book at the book's style size,
    // so the test holds whatever the font metrics are.
    LayoutEngine engine(book, setup.world.root() / "book");
    auto capacity = [&](const char *page) {
        const Page &p = book.pages[page];
        return std::to_string(engine.capacity(p, p.blocks[0], "en", book.style.size));
    };
    EXPECT_EQ(
        claude.prompt(1),
        std::string(AIPrompts::rules) +
            "\n\nTASK: translate this children's picture book from English into German for the de "
            "edition. Translate faithfully and completely, the way a good children's book "
            "translator would: every sentence, every detail, every line of dialogue and every "
            "name stays — do not shorten, simplify, merge or retell, and do not invent. Natural, "
            "warm, read-aloud language (not word for word); keep the author's headings' meaning, "
            "the book titles mentioned in the story, paragraph breaks, dialogue lines and \"# \" "
            "headings. Each block shows its capacity in characters: it is a limit, not a target — "
            "only if a translation would exceed it, tighten wording, never content. Use the target "
            "language's own punctuation for dialogue (English: quotation marks, not dashes).\n"
            "Character names: Fox = Fuchs; owl\n"
            "Write one `text <page> <block> de` command per block below, in a ```plumet block, "
            "plus `title de <<<…>>>` for the title \"The Fox\". No other commands.\n\n"
            "[page 1 block text, capacity " +
            capacity("p01") +
            " chars]\nPage 1 text.\n\n"
            "[page 2 block text, capacity " +
            capacity("p02") + " chars]\nTwo\n\nparagraphs.\n\n");
}

// Pages 4 and 9 are left out of both batch replies, and the retry asks for them together; the
// first reply brought no title either, so the retry prompt asks for it.
TEST(AIEditorTranslate, SkippedPagesAreAskedForOnceMore) {
    EditorSetup setup;
    // Pages 4 and 9 are skipped twice; the title comes with the retry.
    ScriptedAITool claude(setup.world, "claude",
                          {german({1, 2, 3, 5}), german({6, 7, 8, 10}), "I could not."});
    Book book = textBook(10);
    // Page 6 has no English text, so it is never sent, yet it counts among the translated pages:
    // 1, 2, 3, 5, 6, 7, 8 and 10 make eight.
    book.pages["p06"].blocks[0].text.clear(); // nothing to translate on page 6
    AIEditor::Outcome outcome = setup.editor.translate(book, "de");
    ASSERT_EQ(claude.runs(), 3);
    // The retry's progress names the range from the first to the last skipped page, 4 to 9.
    EXPECT_EQ(setup.progress[2], "Translating pages 4–9 into German…");
    std::string retry = claude.prompt(3);
    EXPECT_TRUE(contains(retry, "for the title \"The Fox\""));
    EXPECT_TRUE(contains(retry, "[page 4 block text, capacity "));
    EXPECT_TRUE(contains(retry, "[page 9 block text, capacity "));
    EXPECT_FALSE(contains(retry, "[page 5 "));
    EXPECT_FALSE(contains(claude.prompt(2), "[page 6 "));
    ASSERT_GE(outcome.log.size(), 2u);
    // The skipped pages are logged before the count of pages translated.
    EXPECT_EQ(outcome.log[0], "Not translated (try again): pages 4, 9");
    EXPECT_EQ(outcome.log[1], "Translated 8 pages into German.") << "page 6 is touched too";
    // The final check names the German texts still missing.
    EXPECT_EQ(outcome.remaining.size(), 2u);
    for (const Issue &issue : outcome.remaining)
        EXPECT_EQ(issue.code, "missing-text");
}

TEST(AIEditorTranslate, SevenPagesTwoBatchesThenFitting) {
    EditorSetup setup;
    ScriptedAITool claude(setup.world, "claude", {german({1, 2, 3, 4, 5}, true), german({6, 7})});
    setup.editor.translate(textBook(7), "de");
    EXPECT_EQ(setup.progress, (std::vector<std::string>{"Translating pages 1–5 into German…",
                                                        "Translating pages 6–7 into German…",
                                                        "Fitting the German edition…"}));
}

// With no English text anywhere, nothing is sent, yet the French edition is still added and given
// a size.
TEST(AIEditorTranslate, NoMainLanguageTextMakesNoRequest) {
    EditorSetup setup;
    ScriptedAITool claude(setup.world, "claude", {german({1})});
    Book book = textBook(3);
    for (auto &[id, page] : book.pages)
        page.blocks[0].text.clear();
    AIEditor::Outcome outcome = setup.editor.translate(book, "fr");
    EXPECT_EQ(claude.runs(), 0);
    EXPECT_EQ(outcome.log, (std::vector<std::string>{"Translated 0 pages into French.",
                                                     "French edition: 18 pt on every page."}));
    EXPECT_EQ(outcome.book.languages, (std::vector<std::string>{"en", "fr"}));
}

// German text already there is sent again like any other page and replaced by the reply; the
// language is not added a second time.
TEST(AIEditorTranslate, AnExistingEditionIsSentAgainAndReplaced) {
    EditorSetup setup;
    ScriptedAITool claude(setup.world, "claude", {german({1, 2})});
    Book book = textBook(2);
    book.languages = {"en", "de"};
    book.pages["p01"].blocks[0].text["de"] = "Alt.";
    AIEditor::Outcome outcome = setup.editor.translate(book, "de");
    EXPECT_EQ(outcome.book.languages, book.languages);
    EXPECT_EQ(*outcome.book.pages["p01"].blocks[0].text.get("de"), "Seite 1.");
    EXPECT_TRUE(contains(claude.prompt(1), "[page 1 block text, capacity "));
}

// Page 2 comes back too long, fitting drops the edition to 14 pt, and shortening is asked for
// twice before the page is left as an overflow issue.
TEST(AIEditorTranslate, TextsTooLongAreShortenedTwiceAtMost) {
    EditorSetup setup;
    std::string tooLongGerman = "```\ntext 2 text de <<<\n" + tooLong() + "\n>>>\n```";
    ScriptedAITool claude(
        setup.world, "claude",
        {"```\ntext 1 text de <<<\nSeite 1.\n>>>\ntext 2 text de <<<\n" + tooLong() + "\n>>>\n```",
         tooLongGerman});
    AIEditor::Outcome outcome = setup.editor.translate(textBook(2), "de");
    ASSERT_EQ(claude.runs(), 3);
    EXPECT_EQ(setup.progress,
              (std::vector<std::string>{"Translating pages 1–2 into German…",
                                        "Fitting the German edition…", "Shortening 1 page(s)…",
                                        "Shortening 1 page(s)…"}));
    // The shortening prompt is the second run; it lists only the overflowing block, with the text
    // the reply gave.
    std::string shorten = claude.prompt(2);
    EXPECT_TRUE(shorten.starts_with(
        std::string(AIPrompts::rules) +
        "\n\nTASK: these pages of the German edition are too long for their place even at the "
        "smallest text size. Shorten each to its capacity, keeping the meaning, the dialogue and "
        "the warmth. One `text` command per block.\n\n[page 2 block text, capacity "));
    EXPECT_TRUE(shorten.ends_with(" chars]\n" + tooLong() + "\n\n"));
    // Each shortening round logs the size again; it stays at 14 pt because the replies never
    // shorten the text.
    EXPECT_EQ(outcome.log, (std::vector<std::string>{"Translated 2 pages into German.",
                                                     "German edition: 14 pt on every page.",
                                                     "Shortened; German edition: 14 pt.",
                                                     "Shortened; German edition: 14 pt."}));
    EXPECT_EQ(*outcome.book.sizes.get("de"), 14);
    ASSERT_EQ(outcome.remaining.size(), 1u);
    EXPECT_EQ(outcome.remaining[0].code, "overflow");
    EXPECT_EQ(outcome.remaining[0].page, "p02");
}

// A reply that is not JSON ends the translation at once with an AIError naming Claude.
TEST(AIEditorTranslate, AFailingRequestEndsTheTranslation) {
    EditorSetup setup;
    setup.world.claudePrinting("garbage, not JSON");
    try {
        setup.editor.translate(textBook(2), "de");
        FAIL() << "no error";
    } catch (const AIError &error) {
        EXPECT_EQ(error.message(), "Claude: garbage, not JSON");
    }
}

} // namespace
} // namespace plumet
