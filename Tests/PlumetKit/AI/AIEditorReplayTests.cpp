// An AI task's outcome carries its change as commands, and is made again on
// a book the author changed while the AI worked.
#include "AI/AIEditor.hpp"
#include "Commands/CommandRunner.hpp"
#include "Model/CommandError.hpp"

#include "AIEditFixtures.hpp"
#include "Support/BookText.hpp"
#include "Support/ScriptedAITool.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::EditorSetup;
using testing::ScriptedAITool;
using testing::textBook;
using testing::textOf;
using testing::tooLong;

std::string block(const std::string &commands) { return "Done.\n```plumet\n" + commands + "\n```"; }

// The outcome's commands run on the book the task started from.
Book replayed(const Book &book, const AIEditor::Outcome &outcome, const std::string &lang,
              const fs::path &root) {
    CommandRunner runner(book, root, lang, CommandOrigin::ai);
    for (const ParsedCommand &command : outcome.commands)
        runner.apply(command);
    return runner.book;
}

// Several rounds, pages made, moved and deleted by the reply and named by
// their places, text cut where it stops fitting, commands that failed: run
// on the book the edit started from, the commands make the outcome's book.
TEST(AIEditorReplay, AnEditsCommandsMakeItsBook) {
    struct Case {
        std::string name;
        std::vector<std::string> replies;
    };
    const Case cases[] = {
        {"text and picture", {block("text 2 <<<\nShorter.\n>>>\npicture 3 <<< A fox. >>>")}},
        {"pages made and moved",
         {block("insert-page after 1 template cloud\ntext 2 <<<\nA new page.\n>>>\n"
                "move-page 4 to 1\npicture 4 <<< Moved. >>>")}},
        {"a page deleted", {block("delete-page 1\ntext 1 <<<\nOnce page 2.\n>>>")}},
        {"failed commands", {block("text 9 <<<\nNowhere.\n>>>\ntext 1 <<<\nHello.\n>>>"), "No."}},
        {"three rounds of cuts",
         {block("text 2 <<<\n" + tooLong() + "\n>>>"), block("split 2"), block("split 3")}},
    };
    for (const Case &c : cases) {
        EditorSetup setup;
        ScriptedAITool claude(setup.world, "claude", c.replies);
        Book book = textBook(4);
        AIEditor::Outcome outcome = setup.editor.edit(book, "Change it.", "en", {}, {});
        ASSERT_NE(outcome.book, book) << c.name;
        EXPECT_EQ(outcome.commands.size(), outcome.applied.size()) << c.name;
        EXPECT_EQ(replayed(book, outcome, "en", setup.editor.root()), outcome.book) << c.name;
    }
}

// The pages a reply found in the book are named by their ids; a page it made
// keeps the place it was named by.
TEST(AIEditorReplay, PagesThatWereThereAreNamedByTheirIDs) {
    EditorSetup setup;
    ScriptedAITool claude(
        setup.world, "claude",
        {block("insert-page after 1\ntext 2 <<<\nNew.\n>>>\nmove-text 3 first 1 to 4")});
    AIEditor::Outcome outcome = setup.editor.edit(textBook(4), "Add a page.", "en", {}, {});
    ASSERT_EQ(outcome.commands.size(), 3u);
    EXPECT_EQ(outcome.commands[0].args, (std::vector<std::string>{"after", "p01"}));
    EXPECT_EQ(outcome.commands[1].args, std::vector<std::string>{"2"}) << "p05, made by the reply";
    EXPECT_EQ(outcome.commands[2].args,
              (std::vector<std::string>{"p02", "first", "1", "to", "p03"}))
        << "the count stays a number";
    EXPECT_EQ(outcome.commands[2].source, "move-text 3 first 1 to 4");
}

// A translation adds the edition and fits its size outside the replies: both
// are commands too, so that its commands make its book.
TEST(AIEditorReplay, ATranslationsCommandsMakeItsBook) {
    EditorSetup setup;
    ScriptedAITool claude(
        setup.world, "claude",
        {"```\ntext 1 text de <<<\nSeite 1.\n>>>\ntext 2 text de <<<\n" + tooLong() + "\n>>>\n```",
         "```\ntext 2 text de <<<\nSeite 2, kurz.\n>>>\n```"});
    Book book = textBook(2);
    AIEditor::Outcome outcome = setup.editor.translate(book, "de");
    EXPECT_EQ(outcome.commands.front().source, "language add de");
    EXPECT_EQ(outcome.commands.back().source, "fit-sizes de");
    EXPECT_EQ(replayed(book, outcome, "de", setup.editor.root()), outcome.book);
}

// The book as the author left it while the AI worked, and what becomes of
// the answer there: the book made, or why it was refused.
TEST(AIEditorReplay, AnAnswerIsMadeAgainOnTheBookAsItIsNow) {
    struct Case {
        std::string name;
        std::string reply;
        std::function<void(Book &)> meanwhile;
        // The book expected, from the outcome's; none when it is refused.
        std::function<void(Book &)> expected;
        std::string refusal;
    };
    auto script = [](std::string commands) {
        return [commands](Book &book) {
            CommandRunner runner(book, fs::temp_directory_path(), "en", CommandOrigin::author);
            runner.run(commands);
            book = runner.book;
        };
    };
    auto typed = [](std::string page, std::string text, std::string lang = "en") {
        return [=](Book &book) { book.pages.at(page).blocks.at(0).text[lang] = text; };
    };
    const Case cases[] = {
        {"nothing changed", "text 2 <<<\nShort.\n>>>", [](Book &) {}, [](Book &) {}, ""},
        {"text typed on another page", "text 2 <<<\nShort.\n>>>",
         typed("p04", "Page 4 text. EPSILON"), typed("p04", "Page 4 text. EPSILON"), ""},
        {"a page inserted before the one changed", "text 3 <<<\nShort.\n>>>",
         script("insert-page after 1"), [&](Book &book) { script("insert-page after 1")(book); },
         ""},
        {"the page changed was deleted", "text 3 <<<\nShort.\n>>>", script("delete-page 3"),
         nullptr,
         "The book changed meanwhile, and \"text 3\" no longer applies to it: No page "
         "\"p03\"."},
        {"the text changed was typed in", "text 2 <<<\nShort.\n>>>", typed("p02", "Mine."), nullptr,
         "It changes page 2's English text, which was changed meanwhile."},
        {"a command finds more to do", "fit-sizes",
         [&](Book &book) {
             script("language add fr")(book);
             typed("p01", "Texte.", "fr")(book);
         },
         nullptr,
         "The book changed meanwhile, and its commands would now change the French text size "
         "too."},
    };
    for (const Case &c : cases) {
        EditorSetup setup;
        ScriptedAITool claude(setup.world, "claude", {block(c.reply)});
        Book sent = textBook(4);
        sent.languages = {"en", "de"};
        for (const std::string id : {"p01", "p02", "p03", "p04"})
            sent.pages.at(id).blocks.at(0).text["de"] = "Seite.";
        AIEditor::Outcome outcome = setup.editor.edit(sent, "Change it.", "en", {}, {});
        ASSERT_NE(outcome.book, sent) << c.name;
        Book current = sent;
        c.meanwhile(current);
        try {
            Book made = AIEditor::applyOutcome(current, sent, outcome, "en", setup.editor.root());
            ASSERT_TRUE(c.expected) << c.name << ": not refused";
            Book expected = outcome.book;
            c.expected(expected);
            EXPECT_EQ(made, expected) << c.name;
        } catch (const CommandError &error) {
            EXPECT_EQ(error.what(), c.refusal) << c.name;
        }
    }
}

// An edition made while the author typed keeps both; the picture an answer
// brought in is not brought in once more.
TEST(AIEditorReplay, EditionsAndPicturesMadeAgain) {
    EditorSetup setup;
    ScriptedAITool claude(setup.world, "claude",
                          {"```\ntext 1 text de <<<\nSeite 1.\n>>>\ntext 2 text de <<<\nSeite "
                           "2.\n>>>\n```"});
    Book sent = textBook(2);
    AIEditor::Outcome edition = setup.editor.translate(sent, "de");
    Book current = sent;
    current.pages.at("p02").blocks.at(0).text["en"] = "Page 2 text. EPSILON";
    Book made = AIEditor::applyOutcome(current, sent, edition, "de", setup.editor.root());
    EXPECT_EQ(textOf(made, "p02"), "Page 2 text. EPSILON");
    EXPECT_EQ(textOf(made, "p02", "de"), "Seite 2.");
    EXPECT_EQ(made.languages, (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(made.sizes, edition.book.sizes);

    // A reply that brings a picture of the book folder in; the next round
    // has nothing more to do.
    EditorSetup drawing;
    fs::path root = drawing.editor.root();
    testing::writeFile(root / "drafts" / "fox.png", "a picture");
    ScriptedAITool fox(drawing.world, "claude", {block("image 2 drafts/fox.png"), "Done."});
    AIEditor::Outcome pictured = drawing.editor.edit(sent, "Use the fox.", "en", {}, {});
    ASSERT_EQ(pictured.book.pages.at("p02").image, "images/fox.png");
    made = AIEditor::applyOutcome(current, sent, pictured, "en", root);
    EXPECT_EQ(made.pages.at("p02").image, "images/fox.png");
    EXPECT_EQ(textOf(made, "p02"), "Page 2 text. EPSILON");
    EXPECT_FALSE(fs::exists(root / "images" / "fox-2.png")) << "brought in once";
}

} // namespace
} // namespace plumet
