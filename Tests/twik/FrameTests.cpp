#include "TwikFixture.hpp"

#include <gmock/gmock.h>

#include <set>
#include <utility>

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

// The usage of each command, as its "--help" prints it: its line of the
// usage text (the history commands share theirs), and for `layout`, which
// the usage text leaves out, a line of its own.
const std::pair<const char *, std::string> commandUsages[] = {
    {"new", "twik new <book> --title <t> [--lang en] [--trim square-8.5]"},
    {"import", "twik import <file.pdf> <book> [--title <t>]"},
    {"check", "twik check <book> [--lang <l>]"},
    {"run", "twik run <book> [--lang <l>] [-m <message>] <script|->      apply commands (see the "
            "command language)"},
    {"export",
     "twik export <book> amazon-interior|amazon-cover|home|images [--lang <l>] [--out <path>]"},
    {"render", "twik render <book> <page> [--lang <l>] [--out <png>] [--dpi 100]"},
    {"sheet",
     "twik sheet <book> [--lang <l>] [--out <png>]                 all pages on one image"},
    {"ai", "twik ai <book> \"<request>\" [--provider claude|chatgpt] [--lang <l>] [--page <n>]"},
    {"translate",
     "twik translate <book> <lang>… [--provider claude|chatgpt]   new editions, fitted"},
    {"prompt", "twik prompt <book> <page> [--lang <l>]                      the picture prompt "
               "for ChatGPT"},
    {"picture", "twik picture <book> <page> [--lang <l>] [--edit \"<what to change>\"] [--clean]"},
    {"learn", "twik learn <book>                                            art style + "
              "characters from the pictures (ChatGPT)"},
    {"fit", "twik fit <book> [<lang>…]                                   one text size per "
            "edition"},
    {"ai-prompt", "twik ai-prompt <book> \"<request>\" [--lang <l>]              print the "
                  "prompt the AI gets"},
    {"ai-apply", "twik ai-apply <book> <reply.txt> [--lang <l>] [-m <message>]"},
    {"history", "twik history <book> · undo <book> · redo <book> · diff <book> <from> [<to>]"},
    {"undo", "twik history <book> · undo <book> · redo <book> · diff <book> <from> [<to>]"},
    {"redo", "twik history <book> · undo <book> · redo <book> · diff <book> <from> [<to>]"},
    {"diff", "twik history <book> · undo <book> · redo <book> · diff <book> <from> [<to>]"},
    {"layout", "twik layout <book> <page> [--lang <l>]"},
    {"status",
     "twik status                                                  AI tools found and signed in"},
};

// What the working folder holds, by name.
std::set<std::string> namesIn(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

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

// Every command answers "--help" and "-h" with its usage on standard
// output and status 0, wherever the word stands among its arguments, and
// makes, opens and changes nothing: no book folder named "--help".
TEST_F(FrameTest, EveryCommandAnswersHelpWithItsUsageAndMakesNothing) {
    makeBook();
    const std::string before = plumet::testing::readFile(work() / "book" / "book.yaml");
    const std::string versions = twik({"history", "book"}).out;
    for (const auto &[word, line] : commandUsages) {
        for (const char *help : {"--help", "-h"}) {
            for (bool afterBook : {false, true}) {
                std::vector<std::string> arguments{word};
                if (afterBook)
                    arguments.insert(arguments.end(), {"book", "1"});
                arguments.push_back(help);
                SCOPED_TRACE(::testing::PrintToString(arguments));
                Outcome run = twik(arguments);
                EXPECT_EQ(run.status, 0) << run;
                EXPECT_EQ(run.out, line + "\n");
                EXPECT_EQ(run.err, "");
            }
        }
    }
    // Before the other options and positionals, too.
    Outcome run =
        twik({"run", "-h", "--lang", "de", "-m", "Note", "book", "-"}, "title en <<<\nX\n>>>\n");
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.out, std::string(commandUsages[3].second) + "\n");
    EXPECT_EQ(namesIn(work()), std::set<std::string>{"book"});
    EXPECT_EQ(plumet::testing::readFile(work() / "book" / "book.yaml"), before);
    EXPECT_EQ(twik({"history", "book"}).out, versions);
}

// A word that begins with "-" and is no option of the command is an error
// naming it, before anything is made or opened; "-" alone (standard input)
// and negative numbers stay arguments, and an option's value may begin
// with "-".
TEST_F(FrameTest, AnOptionTheCommandDoesNotHaveIsAnErrorNamingIt) {
    makeBook();
    const std::string versions = twik({"history", "book"}).out;
    const std::vector<std::pair<std::vector<std::string>, std::string>> unknown = {
        {{"new", "-x"}, "-x"},
        {{"new", "fox", "--titel", "Fox"}, "--titel"},
        {{"check", "book", "--lang=de"}, "--lang=de"},
        {{"check", "-name"}, "-name"},
        {{"run", "book", "-M", "Note", "-"}, "-M"},
        {{"export", "book", "home", "--output", "home.pdf"}, "--output"},
        {{"render", "book", "1", "-dpi", "20"}, "-dpi"},
        {{"sheet", "book", "--columns", "3"}, "--columns"},
        {{"fit", "book", "--lang", "en"}, "--lang"},
        {{"picture", "book", "1", "--clear"}, "--clear"},
        {{"ai", "book", "-shorter"}, "-shorter"},
        {{"history", "book", "-v"}, "-v"},
        {{"undo", "book", "--all"}, "--all"},
        {{"diff", "book", "--from", "abc"}, "--from"},
        {{"status", "--verbose"}, "--verbose"},
    };
    for (const auto &[arguments, option] : unknown) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        Outcome run = twik(arguments, "title en <<<\nX\n>>>\n");
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "error: unknown option " + option +
                               " (a file or folder of that name is written ./" + option + ")\n");
    }
    EXPECT_EQ(namesIn(work()), std::set<std::string>{"book"});
    EXPECT_EQ(twik({"history", "book"}).out, versions);

    // Negative numbers are arguments: a page that is not there.
    Outcome negative = twik({"render", "book", "-1"});
    EXPECT_EQ(negative.status, 1) << negative;
    EXPECT_THAT(negative.err, StartsWith("No page -1"));
    // "-" reads the script from standard input; a message may begin with "-".
    Outcome dashes =
        twik({"run", "book", "-m", "-- a note", "-"}, "title en <<<\nFox and Hen\n>>>\n");
    EXPECT_EQ(dashes.status, 0) << dashes;
    EXPECT_THAT(dashes.lines(), ::testing::Contains(::testing::EndsWith(": -- a note")));
}

// An option of the command left without its value is never taken for the
// book, a file or a page it stands in place of: `new --title` makes no
// folder named "--title". Beyond the arguments a command reads it is
// passed over, as before.
TEST_F(FrameTest, AnOptionWithoutItsValueIsNeverTakenForAnArgument) {
    makeBook();
    const std::string versions = twik({"history", "book"}).out;
    const std::vector<std::pair<std::vector<std::string>, std::string>> bare = {
        {{"new", "--title"}, "--title"},
        {{"import", "story.pdf", "--title"}, "--title"},
        {{"check", "--lang"}, "--lang"},
        {{"run", "book", "-m"}, "-m"},
        {{"translate", "book", "de", "--provider"}, "--provider"},
    };
    for (const auto &[arguments, option] : bare) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        Outcome run = twik(arguments);
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_EQ(run.err, "error: " + option + " is given without its value, or more than once\n");
    }
    Outcome twice = twik({"picture", "--clean", "--clean", "1"});
    EXPECT_EQ(twice.status, 1) << twice;
    EXPECT_EQ(twice.err, "error: --clean is given more than once\n");
    EXPECT_EQ(namesIn(work()), std::set<std::string>{"book"});
    EXPECT_EQ(twik({"history", "book"}).out, versions);
}

// A book folder whose name begins with "-" is reached as "./-name": made,
// changed, checked and listed like any other.
TEST_F(FrameTest, ABookNamedLikeAnOptionIsReachedThroughItsPath) {
    Outcome made = twik({"new", "./-fox", "--title", "Fox"});
    ASSERT_EQ(made.status, 0) << made;
    EXPECT_TRUE(fs::exists(work() / "-fox" / "book.yaml"));
    Outcome ran = twik({"run", "./-fox", "-"}, "title en <<<\nFox and Hen\n>>>\n");
    EXPECT_EQ(ran.status, 0) << ran;
    Outcome check = twik({"check", "./-fox"});
    EXPECT_EQ(check.status, 0) << check;
    Outcome history = twik({"history", "./-fox"});
    EXPECT_EQ(history.status, 0) << history;
    EXPECT_EQ(history.lines().size(), 2u) << history;
}

// "--" ends the options of every command: each word after it is a
// positional, a book folder "-x", a script "-s.txt" or a request "--lang"
// alike, and "--" itself is none. The options stand before it.
TEST_F(FrameTest, AfterTwoDashesEveryWordIsAPositional) {
    Outcome made = twik({"new", "--title", "Fox", "--", "-x"});
    ASSERT_EQ(made.status, 0) << made;
    ASSERT_TRUE(fs::exists(work() / "-x" / "book.yaml"));
    plumet::testing::writeFile(work() / "-s.txt", "title en <<<\nFox and Hen\n>>>\n");
    plumet::testing::writeFile(work() / "-reply.txt",
                               "Here you go.\n```\ntext 2 <<<\nA seed.\n>>>\n```\n");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string said; // what standard output holds; standard error when it fails
    };
    const std::string book = (work() / "-x").string();
    // The AI commands open the book, then find no AI tool.
    const std::string noTool = "is not installed";
    const Case cases[] = {
        {{"check", "--", "-x"}, 0, "\u2014 0 error(s)"},
        {{"run", "-m", "By script", "--", "-x", "-s.txt"}, 0, ": By script"},
        {{"run", "--", "-x", "-"}, 0, "Page 2: new English text."},
        {{"export", "--out", "home.pdf", "--", "-x", "home"}, 0, (work() / "home.pdf").string()},
        {{"render", "--out", "one.png", "--", "-x", "1"}, 0, (work() / "one.png").string()},
        {{"sheet", "--out", "all.png", "--", "-x"}, 0, (work() / "all.png").string()},
        {{"layout", "--", "-x", "2"}, 0, "page p02 size"},
        {{"fit", "--", "-x"}, 0, ""},
        {{"history", "--", "-x"}, 0, "Start of history"},
        {{"diff", "--", "-x", ""}, 0, ""},
        {{"undo", "--", "-x"}, 0, "Undo: "},
        {{"redo", "--", "-x"}, 0, "Redo: "},
        {{"prompt", "--lang", "en", "--", "-x", "1"}, 0, "Children's picture-book illustration"},
        {{"ai-prompt", "--", "-x", "--lang"}, 0, "AUTHOR'S REQUEST:\n--lang"},
        {{"ai-apply", "-m", "Saved", "--", "-x", "-reply.txt"}, 0, "AI: Here you go."},
        {{"ai", "--", "-x", "-shorter"}, 1, noTool},
        {{"translate", "--", "-x", "de"}, 1, noTool},
        {{"picture", "--", "-x", "1"}, 1, noTool},
        {{"learn", "--", "-x"}, 1, noTool},
        {{"status", "--"}, 0, "Claude: "},
        // Words that would be options before it name files after it.
        {{"check", "--", "--help"}, 1, "--help: "},
        {{"history", "--", "-h"}, 1, "-h: "},
        {{"import", "--", "-story.pdf", "-y"}, 1, "-story.pdf"},
        // An option right before it has no value: "--" is none.
        {{"check", "--lang", "--", "-x"}, 1, "error: --lang is given without its value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Outcome run = twik(c.arguments, "text 2 <<<\nA seed.\n>>>\n");
        EXPECT_EQ(run.status, c.status) << run;
        EXPECT_THAT(c.status == 0 ? run.out : run.err, HasSubstr(c.said)) << run;
        EXPECT_THAT(run.err, ::testing::Not(HasSubstr("unknown option")));
    }
    EXPECT_FALSE(fs::exists(work() / "-y")) << "a failed import left its folder";
    EXPECT_FALSE(fs::exists(work() / "--")) << "\"--\" was taken for a book";
    EXPECT_THAT(twik({"history", "./-x"}).out, HasSubstr("By script"));
}

} // namespace
} // namespace twik::testing
