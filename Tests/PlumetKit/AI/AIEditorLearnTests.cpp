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
using testing::FakeAIWorld;
using testing::ScriptedAITool;
using testing::textBook;

struct LearnSetup {
    FakeAIWorld world;
    std::filesystem::path root = world.root() / "book";
    // Made for Claude: learning asks ChatGPT all the same.
    AIEditor editor{AIProvider::claude, root};
    std::vector<std::filesystem::path> renders{world.root() / "p01.png", world.root() / "p03.png",
                                               world.root() / "p05.png"};

    LearnSetup() { std::filesystem::create_directories(root); }
};

TEST(AIEditorLearn, AsksChatGPTWithThePagesAndAppliesWhatComesBack) {
    LearnSetup setup;
    ScriptedAITool codex(setup.world, "codex",
                         {"I looked at them.\n```plumet\n"
                          "art-style <<< Soft watercolour. >>>\n"
                          "character fox name de Fuchs name en Fox <<< A red fox. >>>\n"
                          "character <<< no id >>>\n"
                          "picture 1 <<< A fox in the snow. >>>\n"
                          "picture 3 <<< An owl. >>>\n```"});
    Book book = textBook(5, "de");
    std::vector<Page> pages{book.pages["p01"], book.pages["p03"], book.pages["p05"]};
    AIEditor::Outcome outcome = setup.editor.learnFromPictures(book, pages, setup.renders);

    ASSERT_EQ(codex.runs(), 1);
    std::vector<std::string> arguments = setup.world.arguments("codex");
    ASSERT_GE(arguments.size(), 7u);
    EXPECT_EQ(
        std::vector<std::string>(arguments.end() - 7, arguments.end()),
        (std::vector<std::string>{"-i", setup.renders[0].string(), "-i", setup.renders[1].string(),
                                  "-i", setup.renders[2].string(), "-"}));

    LayoutEngine engine(book, setup.root);
    EXPECT_EQ(codex.prompt(1),
              std::string(AIPrompts::rules) +
                  "\n\nTASK: the attached images are pages of this book, in order: page 1, page 3, "
                  "page 5.\n"
                  "1) Describe the art style in one or two sentences (`art-style <<< … >>>`).\n"
                  "2) For every recurring character write one `character <id> name de <name> name "
                  "en <English name> <<< … >>>` with a precise, reusable description of how they "
                  "look (species, size, fur/clothes colours, ears, legs, tail, eyes) so a picture "
                  "generator draws them the same every time.\n"
                  "3) For each attached page write `picture <page> <<< … >>>`: what the "
                  "illustration shows, one or two sentences.\n\n" +
                  AIPrompts::listing(book, engine, "de", nullptr, {}, true));

    // The character command without an id fails; the pictures still come.
    EXPECT_EQ(outcome.book.artStyle, "Soft watercolour.");
    ASSERT_EQ(outcome.book.characters.size(), 1u);
    EXPECT_EQ(outcome.book.characters[0].look, "A red fox.");
    EXPECT_EQ(outcome.book.pages["p01"].picture, "A fox in the snow.");
    EXPECT_EQ(outcome.book.pages["p03"].picture, "An owl.");
    EXPECT_EQ(outcome.applied.size(), 4u);
    EXPECT_EQ(outcome.log.size(), 4u);
    EXPECT_EQ(outcome.touched, (AIPrompts::PageSet{"p01", "p03"}));
    EXPECT_EQ(outcome.said, std::vector<std::string>{"I looked at them."});
    EXPECT_TRUE(outcome.remaining.empty());
}

TEST(AIEditorLearn, AReplyWithoutCommandsOrProse) {
    LearnSetup setup;
    ScriptedAITool codex(setup.world, "codex", {"Nothing to see.", "```plumet\n```"});
    Book book = textBook(2);
    AIEditor::Outcome words = setup.editor.learnFromPictures(book, {}, {});
    EXPECT_EQ(words.book, book);
    EXPECT_EQ(words.said, std::vector<std::string>{"Nothing to see."});
    EXPECT_TRUE(contains(codex.prompt(1), "in order: .\n1) "));

    AIEditor::Outcome empty = setup.editor.learnFromPictures(book, {}, {});
    EXPECT_EQ(empty.said, std::vector<std::string>{""});
    EXPECT_TRUE(empty.applied.empty());
}

TEST(AIEditorLearn, FailingRequestIsThrown) {
    LearnSetup setup;
    setup.world.codexAnswering("", "echo 'Please run codex login' >&2");
    try {
        setup.editor.learnFromPictures(textBook(1), {}, {});
        FAIL() << "no error";
    } catch (const AIError &error) {
        EXPECT_EQ(error.message(), "ChatGPT is not signed in. Settings ▸ AI ▸ Sign in.");
    }
}

} // namespace
} // namespace plumet
