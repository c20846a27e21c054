#include "TwikFixture.hpp"

#include <gmock/gmock.h>

namespace twik::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The usage text as the tool must print it, word for word.
const std::string usageText =
    "twik — Talewick: picture books as projects\n"
    "\n"
    "  twik new <book> --title <t> [--lang en] [--trim square-8.5]\n"
    "  twik import <file.pdf> <book> [--title <t>]\n"
    "  twik check <book> [--lang <l>]\n"
    "  twik run <book> [--lang <l>] [-m <message>] <script|->      apply "
    "commands (see the "
    "command language)\n"
    "  twik export <book> amazon-interior|amazon-cover|home|images [--lang "
    "<l>] [--out <path>]\n"
    "  twik render <book> <page> [--lang <l>] [--out <png>] [--dpi 100]\n"
    "  twik sheet <book> [--lang <l>] [--out <png>]                 all pages "
    "on one image\n"
    "  twik ai <book> \"<request>\" [--provider claude|chatgpt] [--lang <l>] "
    "[--page <n>]\n"
    "  twik translate <book> <lang>… [--provider claude|chatgpt]   new "
    "editions, fitted\n"
    "  twik prompt <book> <page> [--lang <l>]                      the picture "
    "prompt for "
    "ChatGPT\n"
    "  twik picture <book> <page> [--lang <l>] [--edit \"<what to change>\"] "
    "[--clean]\n"
    "  twik learn <book>                                            art style "
    "+ characters from "
    "the pictures (ChatGPT)\n"
    "  twik fit <book> [<lang>…]                                   one text "
    "size per edition\n"
    "  twik ai-prompt <book> \"<request>\" [--lang <l>]              print the "
    "prompt the AI "
    "gets\n"
    "  twik ai-apply <book> <reply.txt> [--lang <l>] [-m <message>]\n"
    "  twik history <book> · undo <book> · redo <book> · diff <book> <from> "
    "[<to>]\n"
    "  twik status                                                  AI tools "
    "found and signed "
    "in\n";

using FrameTest = TwikTest;

TEST_F(FrameTest, NoOrUnknownCommandPrintsTheUsageOnStandardOutput) {
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{}, {"frobnicate"}, {"NEW", "book"}, {"Check", "book"}}) {
        Outcome run = twik(arguments);
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(run.out, usageText);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(FrameTest, TooFewArgumentsPrintTheUsageOnStandardErrorWithStatus1) {
    for (std::vector<std::string> arguments : {std::vector<std::string>{"check"},
                                               {"new"},
                                               {"run", "book"},
                                               {"export", "book"},
                                               {"render", "book"},
                                               {"layout", "book"},
                                               {"diff", "book"},
                                               {"history"},
                                               {"undo"},
                                               {"redo"},
                                               {"sheet"},
                                               {"fit"},
                                               {"import", "file.pdf"}}) {
        Outcome run = twik(arguments);
        EXPECT_EQ(run.status, 1) << arguments.front() << "\n" << run;
        EXPECT_EQ(run.out, "") << arguments.front();
        EXPECT_EQ(run.err, usageText) << arguments.front();
    }
}

TEST_F(FrameTest, TheAICommandsCountTheirArgumentsAndOpenTheirBook) {
    for (std::vector<std::string> arguments : {std::vector<std::string>{"ai", "book"},
                                               {"translate", "book"},
                                               {"prompt", "book"},
                                               {"picture", "book", "--clean"},
                                               {"learn"},
                                               {"ai-prompt", "book"},
                                               {"ai-apply", "book"}}) {
        Outcome run = twik(arguments);
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, StartsWith("twik — Talewick")) << arguments[0];
    }
    Outcome noBook = twik({"ai", "nowhere", "make it shorter"});
    EXPECT_EQ(noBook.status, 1);
    EXPECT_THAT(noBook.err, StartsWith("nowhere: "));
}

TEST_F(FrameTest, ABookThatCannotBeOpenedIsNamedAsTyped) {
    Outcome run = twik({"history", "~/nowhere"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, StartsWith("~/nowhere: "));
    EXPECT_THAT(run.err, HasSubstr("is not a book folder"));
}

TEST_F(FrameTest, ATildeBookIsMadeAndOpenedUnderTheHomeFolder) {
    Outcome made = twik({"new", "~/Books/fox", "--title", "Fox"});
    ASSERT_EQ(made.status, 0) << made;
    auto root = home() / "Books" / "fox";
    EXPECT_TRUE(fs::exists(root / "book.yaml"));
    EXPECT_EQ(made.out, "New book " + root.string() + " (git history).\n");

    Outcome history = twik({"history", "~/Books/fox"});
    EXPECT_EQ(history.status, 0) << history;
    EXPECT_THAT(history.out, HasSubstr("Start of history"));
}

TEST_F(FrameTest, OptionsAreReadWhereverTheyStandAndTakeTheNextWordWhateverItIs) {
    // The title option is followed directly by the language option: the
    // title is "--lang" and "de" is left behind as an ignored positional.
    Outcome made = twik({"new", "--title", "--lang", "book", "de"});
    ASSERT_EQ(made.status, 0) << made;
    auto book = plumet::testing::readFile(work() / "book" / "book.yaml");
    EXPECT_THAT(book, HasSubstr("--lang"));
    EXPECT_THAT(book, HasSubstr("languages: [en]"));

    // Before, between or after the positionals: the same run.
    std::string script = "title de <<<\nFuchs\n>>>\n";
    plumet::testing::writeFile(work() / "s.txt", script);
    Outcome before = twik({"run", "--lang", "de", "book", "s.txt"});
    EXPECT_EQ(before.status, 0) << before;
    Outcome after = twik({"run", "book", "s.txt", "--lang", "de"});
    EXPECT_EQ(after.status, 0) << after;
    EXPECT_THAT(after.lines(), ::testing::Contains("Nothing changed."));
}

TEST_F(FrameTest, AnOptionStandingLastStaysAPositionalAndARepeatedOneStaysBehind) {
    makeBook();
    // "--out" last has no value: the default name is used and the bare
    // "--out" is an ignored third positional.
    Outcome render = twik({"render", "book", "1", "--out"});
    ASSERT_EQ(render.status, 0) << render;
    EXPECT_EQ(render.out, (work() / "page-1-en.png").string() + "\n");

    // Only the first "--out" is consumed; the second and its value stay as
    // positionals 2 and 3, which render ignores.
    Outcome twice = twik({"render", "book", "1", "--out", "a.png", "--out", "b.png"});
    ASSERT_EQ(twice.status, 0) << twice;
    EXPECT_EQ(twice.out, (work() / "a.png").string() + "\n");
    EXPECT_FALSE(fs::exists(work() / "b.png"));
}

} // namespace
} // namespace twik::testing
