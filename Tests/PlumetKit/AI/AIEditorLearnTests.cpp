/*
 * Tests AIEditor::learnFromPictures and AIEditor::applyLearnt against scripted replies from a fake
 * codex tool. learnFromPictures sends the rendered pages as image arguments along with a prompt
 * that asks for the art style, the characters and each page's scene. It goes to the codex tool
 * even for an editor made for claude. It applies the commands in the reply's plumet block and
 * returns an Outcome like edit's, in a single run in these tests. applyLearnt merges what the run
 * changed between the book it started from and the book it returned into the book as it is when
 * the answer arrives.
 */
#include "AI/AIEditor.hpp"
#include "AI/AIError.hpp"
#include "Layout/LayoutEngine.hpp"

#include "AIEditFixtures.hpp"
#include "Support/ScriptedAITool.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace plumet {
namespace {

using testing::contains;
using testing::FakeAIWorld;
using testing::ScriptedAITool;
using testing::textBook;

// A book folder inside the fake world and three render paths. The render files are never written;
// only their paths are checked among the tool's arguments.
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
    // Each render goes in as "-i <path>" in page order, and "-" is the final argument.
    std::vector<std::string> arguments = setup.world.arguments("codex");
    ASSERT_GE(arguments.size(), 7u);
    EXPECT_EQ(
        std::vector<std::string>(arguments.end() - 7, arguments.end()),
        (std::vector<std::string>{"-i", setup.renders[0].string(), "-i", setup.renders[1].string(),
                                  "-i", setup.renders[2].string(), "-"}));

    // The expected prompt's listing comes from AIPrompts::listing, using a layout engine over the
    // same book and folder in the edition "de". The test is tied to that function rather than to a
    // fixed text.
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
    // Of the five commands, only the id-less character command fails. That leaves one character
    // added and four commands applied. Only p01 and p03 are touched, since no command names page
    // 5.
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
    // Two runs of the same tool. A reply with prose only leaves the book unchanged. With no pages
    // passed, the prompt's list of pages is empty.
    AIEditor::Outcome words = setup.editor.learnFromPictures(book, {}, {});
    EXPECT_EQ(words.book, book);
    EXPECT_EQ(words.said, std::vector<std::string>{"Nothing to see."});
    EXPECT_TRUE(contains(codex.prompt(1), "in order: .\n1) "));

    // The empty plumet block gives one empty prose entry and applies nothing.
    AIEditor::Outcome empty = setup.editor.learnFromPictures(book, {}, {});
    EXPECT_EQ(empty.said, std::vector<std::string>{""});
    EXPECT_TRUE(empty.applied.empty());
}

TEST(AIEditorLearn, FailingRequestIsThrown) {
    LearnSetup setup;
    // The fake codex writes a login hint to standard error. learnFromPictures must throw it as an
    // AIError naming the sign-in step.
    setup.world.codexAnswering("", "echo 'Please run codex login' >&2");
    try {
        setup.editor.learnFromPictures(textBook(1), {}, {});
        FAIL() << "no error";
    } catch (const AIError &error) {
        EXPECT_EQ(error.message(), "ChatGPT is not signed in. Settings ▸ AI ▸ Sign in.");
    }
}

// What a run learnt goes into the book as it is when the answer comes: the
// run's own changes win, everything else changed meanwhile stays.
TEST(AIEditorLearn, AppliesOnlyWhatTheRunChanged) {
    // before is the book the run started from and learnt is the book it returned. current is
    // before as changed by each case while the run was going.
    Book before;
    before.artStyle = "Old.";
    before.characters = {CharacterSpec{.id = "fox", .look = "Red."},
                         CharacterSpec{.id = "owl", .look = "Brown."}};
    before.order = {"p01", "p02"};
    before.pages["p01"] = Page{.id = "p01", .picture = "A fox."};
    before.pages["p02"] = Page{.id = "p02", .picture = "An owl."};

    // The run rewrote the style, the owl and page 2's scene, and found a bird.
    Book learnt = before;
    learnt.artStyle = "New.";
    learnt.characters[1].look = "A tawny owl.";
    learnt.characters.push_back(CharacterSpec{.id = "bird", .look = "Blue."});
    learnt.pages["p02"].picture = "An owl at night.";

    auto looks = [](const Book &book) {
        std::vector<std::string> list;
        for (const CharacterSpec &character : book.characters)
            list.push_back(character.id + ": " + character.look);
        return list;
    };
    auto scenes = [](const Book &book) {
        std::vector<std::string> list;
        for (const auto &[id, page] : book.pages)
            list.push_back(id + ": " + page.picture);
        return list;
    };

    struct Case {
        const char *meanwhile;
        std::function<void(Book &)> change;
        std::vector<std::string> looks;
        std::vector<std::string> scenes;
    };
    // The rules these cases pin down. A character the author changed and the run did not keeps the
    // author's look. One both changed takes the run's look. One the author removed but the run
    // changed comes back. A run's new character joins at the end, or takes the place of the
    // author's character with the same id. Scenes follow the same rules, but a page deleted
    // meanwhile stays deleted.
    const Case cases[] = {
        {"nothing",
         [](Book &) {},
         {"fox: Red.", "owl: A tawny owl.", "bird: Blue."},
         {"p01: A fox.", "p02: An owl at night."}},
        {"the fox's look and page 1's scene changed",
         [](Book &book) {
             book.characters[0].look = "Orange.";
             book.pages["p01"].picture = "Two foxes.";
         },
         {"fox: Orange.", "owl: A tawny owl.", "bird: Blue."},
         {"p01: Two foxes.", "p02: An owl at night."}},
        {"the owl's look and page 2's scene changed too",
         [](Book &book) {
             book.characters[1].look = "Grey.";
             book.pages["p02"].picture = "Two owls.";
         },
         {"fox: Red.", "owl: A tawny owl.", "bird: Blue."},
         {"p01: A fox.", "p02: An owl at night."}},
        {"the owl removed and page 2 deleted",
         [](Book &book) {
             // This removes the owl, the last character, and page 2 from both pages and order.
             book.characters.pop_back();
             book.pages.erase("p02");
             book.order.pop_back();
         },
         {"fox: Red.", "owl: A tawny owl.", "bird: Blue."},
         {"p01: A fox."}},
        {"the bird added by the author first",
         [](Book &book) {
             // The author's own "bird" comes first. In the result it keeps that first place but
             // takes the run's look.
             book.characters.insert(book.characters.begin(),
                                    CharacterSpec{.id = "bird", .look = "Green."});
         },
         {"bird: Blue.", "fox: Red.", "owl: A tawny owl."},
         {"p01: A fox.", "p02: An owl at night."}},
    };
    for (const Case &c : cases) {
        Book current = before;
        // Every case also changes the title, which the run never touched, so every result must
        // keep it.
        current.title.insert_or_assign("en", "Changed meanwhile");
        c.change(current);
        Book result = AIEditor::applyLearnt(current, before, learnt);
        EXPECT_EQ(result.artStyle, "New.") << c.meanwhile;
        EXPECT_EQ(looks(result), c.looks) << c.meanwhile;
        EXPECT_EQ(scenes(result), c.scenes) << c.meanwhile;
        EXPECT_EQ(result.order, current.order) << c.meanwhile;
        EXPECT_EQ(*result.title.get("en"), "Changed meanwhile") << c.meanwhile;
    }

    // A style the run left alone stays as the author changed it.
    Book current = before;
    // learnt equal to before means the run changed nothing. So applyLearnt must return current
    // unchanged, including the author's style "Ink.".
    current.artStyle = "Ink.";
    EXPECT_EQ(AIEditor::applyLearnt(current, before, before), current);
}

} // namespace
} // namespace plumet
