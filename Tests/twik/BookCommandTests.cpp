#include "TwikFixture.hpp"

#include "Session/BookSession.hpp"
#include "Storage/BookIO.hpp"

#include <gmock/gmock.h>

namespace twik::testing {
namespace {

using plumet::testing::readFile;
using plumet::testing::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using BookCommandTest = TwikTest;

// Every version message of the book, newest first.
std::vector<std::string> messages(const fs::path &book) {
    plumet::BookSession session(book);
    std::vector<std::string> result;
    for (const auto &version : session.history().log(100))
        result.push_back(version.message);
    return result;
}

TEST_F(BookCommandTest, NewMakesATwoPageBookWithGitOrTheBuiltInHistory) {
    Outcome git = twik({"new", "fox", "--title", "Fox", "--lang", "fr", "--trim", "portrait-8x10"});
    ASSERT_EQ(git.status, 0) << git;
    EXPECT_EQ(git.out, "New book " + (work() / "fox").string() + " (git history).\n");
    auto book = plumet::BookIO::load(work() / "fox");
    EXPECT_THAT(book.languages, ElementsAre("fr"));
    EXPECT_EQ(book.titleFor("fr"), "Fox");
    EXPECT_THAT(book.order, ElementsAre("p01", "p02"));
    EXPECT_TRUE(fs::is_directory(work() / "fox" / ".git"));

    // A folder that already keeps snapshots stays with them.
    fs::create_directories(work() / "owl" / ".plumet-history");
    Outcome builtIn = twik({"new", "owl"});
    ASSERT_EQ(builtIn.status, 0) << builtIn;
    EXPECT_EQ(builtIn.out, "New book " + (work() / "owl").string() + " (built-in history).\n");
    auto owl = plumet::BookIO::load(work() / "owl");
    EXPECT_EQ(owl.titleFor("en"), "Untitled");
    EXPECT_EQ(owl.trim.id, "square-8.5");
    EXPECT_THAT(messages(work() / "owl"), ElementsAre("Start of history"));
}

TEST_F(BookCommandTest, NewRefusesAFolderThatHoldsABook) {
    makeBook();
    std::string before = readFile(work() / "book" / "book.yaml");
    Outcome again = twik({"new", "book", "--title", "Other"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_THAT(again.err, StartsWith("error: "));
    EXPECT_EQ(readFile(work() / "book" / "book.yaml"), before);
}

TEST_F(BookCommandTest, RunFromAFileAndFromStandardInputMakesOneVersionEach) {
    makeBook();
    writeFile(work() / "script.txt", "text p02 <<<\nOnce there was a fox.\n>>>\n");
    Outcome fromFile = twik({"run", "book", "script.txt", "-m", "First words"});
    ASSERT_EQ(fromFile.status, 0) << fromFile;
    auto lines = fromFile.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Page 2: new English text.");
    EXPECT_THAT(lines[1], ::testing::MatchesRegex("Version [0-9a-f]{8}: First words"));

    Outcome fromInput =
        twik({"run", "book", "-"}, "title en <<<\nThe Fox\n>>>\ntext p02 <<<\nA fox.\n>>>\n");
    ASSERT_EQ(fromInput.status, 0) << fromInput;
    lines = fromInput.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Page 2: new English text.");
    EXPECT_THAT(lines[2],
                ::testing::MatchesRegex("Version [0-9a-f]{8}: " + lines[0] + " \\(\\+1 more\\)"));
    EXPECT_THAT(messages(work() / "book"),
                ElementsAre(lines[0] + " (+1 more)", "First words", "Start of history"));
    EXPECT_EQ(plumet::BookIO::load(work() / "book").titleFor("en"), "The Fox");
}

TEST_F(BookCommandTest, RunThatChangesNothingSaysSo) {
    makeBook();
    Outcome run = twik({"run", "book", "-"}, "check\n");
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.lines().front(), "Nothing changed.");
    EXPECT_THAT(messages(work() / "book"), ElementsAre("Start of history"));
}

TEST_F(BookCommandTest, RunReadsStandardInputOnlyForAnExactDash) {
    makeBook();
    // "./-" is a file name: there is no such file, and standard input is not
    // read.
    Outcome run = twik({"run", "book", "./-"}, "text p02 <<<\nFrom input\n>>>\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, StartsWith("error: Cannot read ./-"));
    EXPECT_THAT(messages(work() / "book"), ElementsAre("Start of history"));
}

TEST_F(BookCommandTest, ScriptsThatCannotBeReadOrFailRunNothing) {
    makeBook();
    auto files = [&] { return readFile(work() / "book" / "pages" / "p02.yaml"); };
    std::string before = files();

    // Not UTF-8 on standard input: nothing runs, although the first line is good.
    std::string bad = "text p02 <<<\nfine\n>>>\ntext p02 <<<\n\xC3\x28 broken\n>>>\n";
    Outcome badInput = twik({"run", "book", "-"}, bad);
    EXPECT_EQ(badInput.status, 1);
    EXPECT_EQ(badInput.out, "");
    EXPECT_EQ(badInput.err, "error: The script on standard input is not valid UTF-8 text.\n");

    writeFile(work() / "bad.txt", bad);
    Outcome badFile = twik({"run", "book", "bad.txt"});
    EXPECT_EQ(badFile.status, 1);
    EXPECT_EQ(badFile.err, "error: bad.txt is not valid UTF-8 text.\n");

    // A script whose second command fails keeps the first one's change out too.
    Outcome failing = twik({"run", "book", "-"}, "text p02 <<<\nfine\n>>>\ntext p09 <<<\nx\n>>>\n");
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.out, "");
    EXPECT_THAT(failing.err, StartsWith("error: "));

    EXPECT_EQ(files(), before);
    EXPECT_THAT(messages(work() / "book"), ElementsAre("Start of history"));
}

} // namespace
} // namespace twik::testing
