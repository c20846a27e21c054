/*
 * Runs twik's AI commands end to end against fake claude and codex tools. Most tests make a book
 * through the fixture, write a fake tool into FakeAIWorld's bin folder, run twik with that folder
 * first on PATH, then check the printed lines and exit status, the book's history and page files,
 * and what the fake tool was given. ScriptedAITool answers each run with the next canned reply and
 * keeps its prompt; drawingCodex writes a codex that drops a sample picture among its generated
 * images. Comparing versionCount before and after a command shows whether it committed a version.
 */
#include "TwikFixture.hpp"

#include "AI/AIPrompts.hpp"
#include "Support/ScriptedAITool.hpp"

#include <gmock/gmock.h>

namespace twik::testing {
namespace {

using plumet::testing::FakeAIWorld;
using plumet::testing::ScriptedAITool;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// The AI commands over a book made by the tool, with fake AI tools on PATH.
class AICommandTest : public TwikTest {
  protected:
    // Runs twik with the fake tools first on PATH.
    Outcome ai(std::vector<std::string> arguments) const {
        // The fake tools' folder comes before /usr/bin and /bin, so a written fake shadows those;
        // with none written, a tool is looked for in those two folders alone.
        return twik(std::move(arguments), std::nullopt,
                    {{"PATH", world.bin().string() + ":/usr/bin:/bin"}});
    }

    // The newest version message of the book, from `twik history`.
    std::string newestVersion() const {
        // EXPECT rather than ASSERT: gtest's ASSERT macros return from the function, which a
        // function returning a string cannot do.
        Outcome history = twik({"history", "book"});
        EXPECT_EQ(history.status, 0) << history;
        auto lines = history.lines();
        if (lines.empty())
            return "";
        // Identifier, date and message, separated by two blanks.
        std::size_t date = lines.front().find("  ");
        // For a line "1a2b3c4d  when  Saved reply", the first search finds the blanks at 8, the
        // second starts at 10 and finds those after the date, and the message begins two past
        // them.
        return lines.front().substr(lines.front().find("  ", date + 2) + 2);
    }

    // Counts the lines twik history prints, one for each version of the book.
    int versionCount() const { return int(twik({"history", "book"}).lines().size()); }

    bool contains(const std::string &text, const std::string &part) const {
        return text.find(part) != std::string::npos;
    }

    // A fresh fake world for each test, since gtest makes a new fixture object per test; its
    // records folder holds what the fake tools were given.
    FakeAIWorld world;
};

TEST_F(AICommandTest, AIPrintsWhatTheAISaidTheLogAndTheVersion) {
    makeBook(picturesScript());
    ScriptedAITool claude(world, "claude",
                          {"Shorter now.\n```plumet\ntext 2 <<<\nShort.\n>>>\n```"});
    // A 90-character request: the version message keeps only its first 80 characters after "AI: ",
    // while the prompt ends with all of it.
    std::string request(90, 'r');
    // The page given as "#2" reaches the prompt as "page(s): 2".
    Outcome run = ai({"ai", "book", request, "--page", "#2"});
    ASSERT_EQ(run.status, 0) << run;
    auto lines = run.lines();
    ASSERT_EQ(lines.size(), 4u) << run;
    // The prose before the fenced block follows "AI: ", then one line for each page changed, then
    // the new version's 8-digit identifier.
    EXPECT_EQ(lines[0], "… Asking Claude…");
    EXPECT_EQ(lines[1], "AI: Shorter now.");
    EXPECT_EQ(lines[2], "  Page 2: new English text.");
    EXPECT_THAT(lines[3], MatchesRegex("Version [0-9a-f]{8}"));
    EXPECT_EQ(newestVersion(), "AI: " + std::string(80, 'r'));
    EXPECT_TRUE(contains(claude.prompt(1), "\nThe author is looking at page(s): 2.\n"));
    EXPECT_TRUE(claude.prompt(1).ends_with("\nAUTHOR'S REQUEST:\n" + request + "\n"));
}

TEST_F(AICommandTest, AIWithOnlyWordsChangesNothing) {
    makeBook(picturesScript());
    ScriptedAITool claude(world, "claude", {"It reads well as it is."});
    int before = versionCount();
    // Page 99 names no page, so the prompt gets no "looking at" line, and the provider "chatgtp"
    // still leads to Claude, as the first printed line shows.
    Outcome run = ai({"ai", "book", "Is it good?", "--page", "99", "--provider", "chatgtp"});
    ASSERT_EQ(run.status, 0) << run;
    // A reply with no block to run prints its words and "Nothing changed." and commits no version.
    EXPECT_THAT(run.lines(),
                ElementsAre("… Asking Claude…", "AI: It reads well as it is.", "Nothing changed."));
    EXPECT_EQ(versionCount(), before);
    EXPECT_FALSE(contains(claude.prompt(1), "looking at"));
}

TEST_F(AICommandTest, AIListsTheProblemsLeftAndUsesChatGPTWhenAsked) {
    makeBook(picturesScript());
    std::string longText;
    for (int i = 0; i < 100; ++i)
        longText += "The little fox ran all the way home through the dark wet woods. ";
    // Every run gets this over-long text, since ScriptedAITool repeats its last reply, so the text
    // never fits and each fixing round fails again.
    ScriptedAITool codex(world, "codex", {"```\ntext 2 <<<\n" + longText + "\n>>>\n```"});
    Outcome run = ai({"ai", "book", "Longer!", "--provider", "chatgpt"});
    ASSERT_EQ(run.status, 0) << run;
    // Three runs: the request, then layout rounds 2 and 3; the problem still left is named on the
    // last line.
    EXPECT_EQ(codex.runs(), 3);
    auto lines = run.lines();
    EXPECT_EQ(lines[0], "… Asking ChatGPT…");
    EXPECT_EQ(lines[1], "… Fixing the layout (round 2)…");
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), StartsWith("still: The text does not fit"));
}

TEST_F(AICommandTest, AIFailsWhenTheToolIsMissing) {
    makeBook();
    // No fake claude is written, so none is found on the narrowed PATH and the run fails with exit
    // status 1.
    Outcome run = ai({"ai", "book", "Hello"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "error: Claude is not installed on this computer.\n");
}

// Claude ends with nothing on either stream: the error says so rather than
// "Claude:" with nothing after it; what it wrote on its error stream is told.
TEST_F(AICommandTest, AIFailsSayingWhatClaudeGaveBack) {
    makeBook();
    struct Case {
        const char *body;
        const char *error;
    };
    // Exit 0 and exit 1 with nothing written give the same message; text on the error stream is
    // reported after "Claude: " instead.
    const Case cases[] = {
        {"cat > /dev/null\nexit 0", "error: Claude gave no answer and wrote nothing.\n"},
        {"cat > /dev/null\nexit 1", "error: Claude gave no answer and wrote nothing.\n"},
        {"cat > /dev/null\necho 'Overloaded, try later' >&2\nexit 1",
         "error: Claude: Overloaded, try later\n"},
    };
    for (const Case &c : cases) {
        // Each case replaces the fake claude, so the runs do not share a script.
        world.writeTool("claude", c.body);
        Outcome run = ai({"ai", "book", "Hello"});
        EXPECT_EQ(run.status, 1) << c.body;
        EXPECT_EQ(run.err, c.error) << c.body;
    }
}

TEST_F(AICommandTest, TranslateCommitsOneVersionPerEdition) {
    makeBook(picturesScript());
    // Replies go out in run order, so the German reply comes first, matching the order of the
    // languages on the command line.
    ScriptedAITool claude(world, "claude",
                          {"```\ntext 2 text de <<<\nWangari war gern draußen.\n>>>\n```",
                           "```\ntext 2 text fr <<<\nWangari aimait être dehors.\n>>>\n```"});
    Outcome run = ai({"translate", "book", "de", "fr"});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_THAT(run.lines(),
                ElementsAre("… Translating pages 2–2 into German…", "… Fitting the German edition…",
                            "Translated 1 pages into German.",
                            MatchesRegex("German edition: [0-9.]+ pt on every page\\."),
                            "… Translating pages 2–2 into French…", "… Fitting the French edition…",
                            "Translated 1 pages into French.",
                            MatchesRegex("French edition: [0-9.]+ pt on every page\\.")));
    // History lists the newest version first, so French, committed second, heads it.
    Outcome history = twik({"history", "book"});
    auto lines = history.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("  French edition"));
    EXPECT_THAT(lines[1], HasSubstr("  German edition"));
    EXPECT_THAT(plumet::testing::readFile(work() / "book" / "pages" / "p02.yaml"),
                HasSubstr("Wangari aimait"));
}

TEST_F(AICommandTest, PromptPrintsThePicturePromptOrFailsForAnUnknownPage) {
    makeBook(picturesScript());
    // A page is named by its number "2" here and as "p09" below; the missing page's error has no
    // "error: " prefix.
    Outcome run = twik({"prompt", "book", "2"});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_THAT(run.out,
                StartsWith("Children's picture-book illustration for page 2 of \"Fox\".\n"));
    EXPECT_THAT(run.out, HasSubstr("\"Wangari loved being outside.\"\n"));

    Outcome missing = twik({"prompt", "book", "p09"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "No page p09\n");
}

// A codex that draws one picture into its generated-images folder.
void drawingCodex(FakeAIWorld &world) {
    // After the lastMessageFile() text, the script saves its input to $R.stdin, copies 03.jpg as
    // new.png into generated_images below $HOME, and writes a one-line answer to $out.
    world.writeTool("codex", FakeAIWorld::lastMessageFile() +
                                 "cat > \"$R.stdin\"\n"
                                 "G=\"$HOME/.codex/generated_images\"\nmkdir -p \"$G\"\n"
                                 "cp '" +
                                 samplePicture("03.jpg").string() +
                                 "' \"$G/new.png\"\n"
                                 "echo 'Here it is.' > \"$out\"\n");
}

TEST_F(AICommandTest, PictureCopiesTheNewPictureIntoTheBookAsOneVersion) {
    auto root = makeBook(picturesScript());
    drawingCodex(world);
    const int versions = versionCount();
    Outcome run = ai({"picture", "book", "2"});
    ASSERT_EQ(run.status, 0) << run;
    // One version: the picture enters the book with the command that puts
    // it on the page, never first as a change of the folder of its own.
    EXPECT_EQ(versionCount(), versions + 1);
    auto lines = run.lines();
    ASSERT_EQ(lines.size(), 2u) << run;
    EXPECT_EQ(lines[0], "… asking ChatGPT for a picture (about a minute)");
    EXPECT_THAT(lines[1], StartsWith("Page 2: "));
    EXPECT_EQ(newestVersion(), "Page 2: new picture");
    std::string page = plumet::testing::readFile(root / "pages" / "p02.yaml");
    EXPECT_THAT(page, MatchesRegex("(.|\n)*images/p02-en-[0-9]+\\.png(.|\n)*"));
    // A new picture takes the book's first two pictures as references.
    auto arguments = world.arguments("codex");
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-i"), 2);
    EXPECT_THAT(world.input("codex"), HasSubstr("Children's picture-book illustration for page 2"));
    // Undone, the picture leaves the folder with the version.
    std::vector<fs::path> made;
    // Finds the new picture by its prefix, p02-en-, made of the page and edition.
    for (const auto &entry : fs::directory_iterator(root / "images"))
        if (entry.path().filename().string().starts_with("p02-en-"))
            made.push_back(entry.path());
    ASSERT_EQ(made.size(), 1u);
    // Undo must delete the picture file the version added, and redo must bring back the same path.
    ASSERT_EQ(twik({"undo", "book"}).status, 0);
    EXPECT_FALSE(fs::exists(made.front()));
    ASSERT_EQ(twik({"redo", "book"}).status, 0);
    EXPECT_TRUE(fs::exists(made.front()));

    // Another edition's picture: the script names the edition.
    drawingCodex(world);
    Outcome french = ai({"picture", "book", "2", "--lang", "fr"});
    ASSERT_EQ(french.status, 0) << french;
    page = plumet::testing::readFile(root / "pages" / "p02.yaml");
    // With --lang fr the page names the picture under an fr: key.
    EXPECT_THAT(page, MatchesRegex("(.|\n)*fr: images/p02-fr-[0-9]+\\.png(.|\n)*"));
}

TEST_F(AICommandTest, PictureInTheMainEditionNamesNoLanguageAndANewWidePictureItsOwnShape) {
    // "spread 1 on" makes page 1 a two-page spread, which brings the wide-picture wording into the
    // prompt.
    auto root = makeBook(picturesScript() + "spread 1 on\n");
    drawingCodex(world);
    Outcome run = ai({"picture", "book", "1", "--lang", "en"});
    ASSERT_EQ(run.status, 0) << run;
    std::string page = plumet::testing::readFile(root / "pages" / "p01.yaml");
    EXPECT_THAT(page, MatchesRegex("(.|\n)*image: images/p01-en-[0-9]+\\.png(.|\n)*"));
    // --lang en names the main edition here, so the page keeps a single image: key and no images:
    // map.
    EXPECT_FALSE(contains(page, "images:"));
    std::string input = world.input("codex");
    EXPECT_TRUE(input.ends_with("Wide 2:1 picture covering two facing pages; keep faces and "
                                "important objects away from the centre fold."));
    // "Keep the wide 2:1 format." ends edits of an existing wide picture, as the next test shows;
    // a new picture gets the spread wording instead.
    EXPECT_FALSE(contains(input, "Keep the wide 2:1 format."));
}

TEST_F(AICommandTest, PictureCleanWinsOverEditAndKeepsTheWideFormat) {
    makeBook(picturesScript() + "spread 1 on\n");
    drawingCodex(world);
    // Both --edit and --clean are given: the clean instruction is used, the edit text is dropped,
    // and the version message says clean.
    Outcome run = ai({"picture", "book", "1", "--edit", "add a hat", "--clean"});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(newestVersion(), "Page 1: clean picture (en)");
    std::string input = world.input("codex");
    EXPECT_THAT(input, HasSubstr("Edit the attached illustration: remove the white or light "
                                 "cloud-shaped panel(s) meant for text"));
    EXPECT_FALSE(contains(input, "add a hat"));
    EXPECT_TRUE(input.ends_with(" Keep the wide 2:1 format."));
    auto arguments = world.arguments("codex");
    // One -i alone: the attached page picture, without the reference pictures a new picture takes.
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-i"), 1);
}

TEST_F(AICommandTest, PictureRefusesWhatCannotBeMadeSafely) {
    makeBook();
    drawingCodex(world);
    Outcome noPicture = ai({"picture", "book", "2", "--edit", "add a hat"});
    EXPECT_EQ(noPicture.status, 1);
    EXPECT_EQ(noPicture.err, "Page has no picture to edit.\n");

    // Each is refused as a language code: path separators, a bare or trailing dash, a blank.
    for (std::string lang : {"../x", "en/fr", "-", "en-", "e n"}) {
        Outcome bad = ai({"picture", "book", "2", "--lang", lang});
        EXPECT_EQ(bad.status, 1) << lang;
        EXPECT_EQ(bad.err, "error: \"" + lang + "\" is not a language code.\n");
    }
    Outcome noPage = ai({"picture", "book", "7"});
    EXPECT_EQ(noPage.status, 1);
    EXPECT_EQ(noPage.err, "No page 7\n");
    // codex.args is never written, so none of these refusals ran the tool.
    EXPECT_FALSE(fs::exists(world.records() / "codex.args")) << "ChatGPT was never asked";
}

TEST_F(AICommandTest, LearnShowsChatGPTThePageImagesAndCommitsWhatItWrote) {
    makeBook(picturesScript());
    ScriptedAITool codex(world, "codex",
                         {"```plumet\nart-style <<< Bright gouache. >>>\n"
                          "picture 2 <<< Wangari in the garden. >>>\n```"});
    Outcome run = ai({"learn", "book"});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.lines().size(), 2u) << run;
    EXPECT_EQ(newestVersion(), "Characters and pictures described by ChatGPT");
    auto arguments = world.arguments("codex");
    ASSERT_GE(arguments.size(), 5u);
    // The last four arguments hold the page images p01.png then p02.png, in page order, from a
    // plumet-learn- folder.
    EXPECT_THAT(arguments[arguments.size() - 4],
                MatchesRegex(".*/plumet-learn-[-0-9a-f]+/p01\\.png"));
    EXPECT_THAT(arguments[arguments.size() - 2],
                MatchesRegex(".*/plumet-learn-[-0-9a-f]+/p02\\.png"));
    EXPECT_TRUE(contains(codex.prompt(1), "in order: page 1, page 2.\n"));
    // The page images do not outlive the run.
    for (const auto &entry : fs::directory_iterator(tmp()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("plumet-learn-"));
}

TEST_F(AICommandTest, LearnWithoutPicturesShowsNoPages) {
    makeBook();
    ScriptedAITool codex(world, "codex", {"No pictures to look at."});
    Outcome run = ai({"learn", "book"});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.out, "");
    // With no pictures the prompt's page list is empty, so "in order: ." comes right before the
    // numbered items, and no image is passed.
    EXPECT_TRUE(contains(codex.prompt(1), "in order: .\n1) "));
    auto arguments = world.arguments("codex");
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-i"), 0);
}

TEST_F(AICommandTest, AIPromptPrintsTheFirstPromptOfAnEdit) {
    makeBook(picturesScript());
    // ai-prompt only prints the prompt, so twik runs without the fake tools on PATH; without
    // --page the prompt has no "looking at" line.
    Outcome run = twik({"ai-prompt", "book", "Make it rhyme.", "--lang", "en"});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_TRUE(run.out.starts_with(std::string(plumet::AIPrompts::rules) + "\n\nBOOK: \"Fox\""));
    EXPECT_TRUE(run.out.ends_with("\nAUTHOR'S REQUEST:\nMake it rhyme.\n"));
    EXPECT_TRUE(contains(run.out, "  block text (28/"));
    EXPECT_FALSE(contains(run.out, "looking at"));
}

TEST_F(AICommandTest, AIApplyRunsASavedReplyAsOneVersion) {
    makeBook(picturesScript());
    plumet::testing::writeFile(work() / "reply.txt",
                               "Here you go.\n```plumet\ntext 2 <<<\nShort.\n>>>\n```\nBye.");
    Outcome run = twik({"ai-apply", "book", "reply.txt", "-m", "Saved reply"});
    ASSERT_EQ(run.status, 0) << run;
    // Prose before and after the block is printed ahead of the page changes, and a check summary
    // takes the place of the version line.
    EXPECT_THAT(run.lines(),
                ElementsAre("AI: Here you go.", "Bye.", "  Page 2: new English text.",
                            MatchesRegex("Check: [0-9]+ error\\(s\\), [0-9]+ warning\\(s\\)\\.")));
    EXPECT_EQ(newestVersion(), "Saved reply");

    // A reply may only bring in pictures from inside the book folder.
    plumet::testing::writeFile(work() / "outside.txt",
                               "```\nimage 2 " + samplePicture("04.jpg").string() + "\n```");
    // The picture path in outside.txt lies outside the book folder, so applying it fails.
    Outcome outside = twik({"ai-apply", "book", "outside.txt"});
    EXPECT_EQ(outside.status, 1);
    EXPECT_THAT(outside.err, StartsWith("error: No picture file "));

    Outcome missing = twik({"ai-apply", "book", "nothing.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, StartsWith("error: "));
}

TEST_F(AICommandTest, StatusNamesBothToolsFoundOrNot) {
    // No fake tool is written yet, so both are reported as not found.
    Outcome none = ai({"status"});
    ASSERT_EQ(none.status, 0) << none;
    EXPECT_THAT(none.lines(),
                ElementsAre("Claude: not found — Claude Code is not installed.",
                            "ChatGPT: not found — The ChatGPT app (with its codex tool) is not "
                            "installed."));

    // A claude that prints a signed-in JSON status; writeTool returns its path, which the status
    // line names.
    auto claude =
        world.writeTool("claude", "echo '{\"loggedIn\":true,\"authMethod\":\"claude.ai\"}'");
    Outcome found = ai({"status"});
    ASSERT_EQ(found.status, 0) << found;
    EXPECT_EQ(found.lines().front(), "Claude: " + claude.string() + " — Signed in (claude.ai).");
}

} // namespace
} // namespace twik::testing
