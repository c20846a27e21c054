// The window snapshot mode as CI runs it: the built Plumet, headless, over a
// book made with twik from the sample book (two editions, two-page pictures,
// a page whose English text overflows). The run passes every check, images
// every window, panel and sheet, leaves the given book and the temporary
// folder as they were, and logs what it reports.
#include "Desktop/QtText.hpp"

#include "Support/TemporaryFolder.hpp"
#include "Support/TestDeadline.hpp"

#include <QCoreApplication>
#include <QImageReader>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// Runs a program to its end, at most until the test's deadline; its standard
// output goes to `output` when given. The program's standard error, and the
// output when not kept.
struct Ran {
    int status = -1;
    std::string output;
    std::string errors;
};

Ran runProgram(const QString &program, const QStringList &arguments,
               const std::optional<fs::path> &output = std::nullopt,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (output)
        process.setStandardOutputFile(Desktop::fromPath(*output));
    process.start(program, arguments);
    Ran ran;
    if (!process.waitForFinished(testing::patientMilliseconds())) {
        process.kill();
        process.waitForFinished();
        ran.errors = program.toStdString() + " did not finish in time";
        return ran;
    }
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.output = process.readAllStandardOutput().toStdString();
    ran.errors = process.readAllStandardError().toStdString();
    return ran;
}

void twik(const QStringList &arguments) {
    Ran ran = runProgram(TWIK_PROGRAM, arguments);
    ASSERT_EQ(ran.status, 0) << arguments.join(' ').toStdString() << ": " << ran.errors;
}

// The sample book "a-tiny-seed" as an author makes it with twik: eight
// pages (the cover, three two-page pictures, a single page) in English and
// French with fitted text sizes; then the single page gets far more English
// than it can hold.
void makeBook(const TemporaryFolder &work, const fs::path &book) {
    fs::path script = work / "story.txt";
    Ran story = runProgram("sh",
                           {Desktop::fromPath(fs::path(PLUMET_SCRIPTS_DIR) / "story-script"),
                            "--pages", "8", PLUMET_EXAMPLES_DIR "/a-tiny-seed", "en", "fr"},
                           script);
    ASSERT_EQ(story.status, 0) << story.errors;
    twik({"new", Desktop::fromPath(book), "--title", "A Tiny Seed", "--lang", "en"});
    twik({"run", Desktop::fromPath(book), Desktop::fromPath(script), "-m", "From the sample"});
    twik({"fit", Desktop::fromPath(book)});
    std::string paragraph = "Wangari was a clever child and couldn’t wait to go to school. But her "
                            "mother and father wanted her to stay and help them at home.";
    std::string longText = "text 8 text en <<<\n";
    for (int i = 0; i < 10; ++i)
        longText += paragraph + "\n\n";
    testing::writeFile(work / "long.txt", longText + ">>>\n");
    twik({"run", Desktop::fromPath(book), Desktop::fromPath(work / "long.txt"), "-m",
          "A long page"});
}

// Every file of a folder, by its path inside it, with its bytes.
std::map<std::string, std::string> contents(const fs::path &folder) {
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = testing::readFile(entry.path());
    }
    return files;
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The names in the temporary folder that start with one of the prefixes.
std::vector<std::string> leftIn(const fs::path &folder, const std::vector<std::string> &prefixes) {
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        for (const std::string &prefix : prefixes) {
            if (name.starts_with(prefix))
                left.push_back(name);
        }
    }
    return left;
}

// The lines standard error logged after "Plumet snapshot: ".
std::vector<std::string> loggedLines(const std::string &errors) {
    std::vector<std::string> logged;
    for (const std::string &line : linesOf(errors)) {
        if (line.starts_with("Plumet snapshot: "))
            logged.push_back(line.substr(17));
    }
    return logged;
}

// Runs that cannot make or open the working copy still write a whole report,
// ending with the count line, log it, quit, and leave no temporary folder.
TEST(SnapshotRun, ARunWithoutABookToTourStillEndsWithItsReport) {
    TemporaryFolder work;
    testing::writeFile(work / "Not a book/notes.txt", "no book.yaml here");
    struct Case {
        std::string name;
        QStringList book;               // the arguments that name the book
        std::vector<std::string> first; // patterns of the report's lines before the count
        std::string counts;
    };
    const std::vector<Case> cases{
        {"no --book", {}, {"no --book given"}, "passed 0, failed 0"},
        {"--book last", {"--book"}, {"no --book given"}, "passed 0, failed 0"},
        {"a missing folder",
         {"--book", Desktop::fromPath(work / "Gone.twik")},
         {"copy failed: .+"},
         "passed 0, failed 0"},
        // The copy's legacy twin is no book either, so its renaming check fails too.
        {"a folder that is no book",
         {"--book", Desktop::fromPath(work / "Not a book")},
         {"01-welcome: [0-9]+×[0-9]+", R"(FAIL  a \.plumet book from 0\.1\.0 opens as \.twik — .*)",
          "FAIL  open book"},
         "passed 0, failed 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path out = work / "windows" / c.name;
        Ran run = runProgram(PLUMET_PROGRAM,
                             QStringList{"--snapshot-windows", Desktop::fromPath(out)} + c.book);
        ASSERT_EQ(run.status, 0) << run.errors;
        std::string text = testing::readFile(out / "report.txt");
        EXPECT_FALSE(text.ends_with("\n"));
        std::vector<std::string> report = linesOf(text);
        ASSERT_EQ(report.size(), c.first.size() + 1) << text;
        for (std::size_t i = 0; i < c.first.size(); ++i)
            EXPECT_TRUE(std::regex_match(report[i], std::regex(c.first[i]))) << report[i];
        EXPECT_EQ(report.back(), c.counts);
        EXPECT_EQ(loggedLines(run.errors), report);
        EXPECT_THAT(leftIn(fs::temp_directory_path(), {"plumet-snap-"}), ::testing::IsEmpty());
    }
}

// How the application is started for the tour: headless on the offscreen
// platform the test's main sets up, or on a window system of its own.
struct Launch {
    QString program;
    QStringList before; // arguments before the application's own
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// The images and checks of a tour, in order, without an AI request.
struct Tour {
    std::vector<std::string> images{"01-welcome",
                                    "02-book-page-inspector",
                                    "02a-view-spreads",
                                    "02b-view-pages",
                                    "02c-view-spreads-page1",
                                    "03-book-assistant",
                                    "04-book-check",
                                    "05-book-history",
                                    "05b-book-second-edition",
                                    "06-book-spread",
                                    "07-characters",
                                    "08-picture-prompt",
                                    "09-languages",
                                    "10-export",
                                    "11-book-settings",
                                    "12-compare-versions",
                                    "13-settings-ai",
                                    "15-whats-new",
                                    "02d-small-window",
                                    "14-after-edits-history"};
    std::vector<std::string> checks{"a .plumet book from 0.1.0 opens as .twik",
                                    "open book",
                                    "window opens inside the visible screen",
                                    "window shrinks to 1440×820",
                                    "window shrinks to 1280×700",
                                    "window shrinks to 960×560",
                                    "book window (as opened by a person) fits the screen",
                                    "book window shrinks to 600 points tall",
                                    "drag text zone → new version",
                                    "edit text → new version",
                                    "undo ×2 restores zone and text",
                                    "redo brings the zone move back",
                                    "split an overflowing page",
                                    "after split the page fits",
                                    "insert page",
                                    "move page",
                                    "delete page",
                                    "replace picture by drop",
                                    "undo picture",
                                    "export amazon-interior",
                                    "export amazon-cover",
                                    "export home",
                                    "export images",
                                    "compare versions"};

    // Puts `item` before `next` in the list.
    static void insertBefore(std::vector<std::string> &list, const std::string &next,
                             const std::string &item) {
        list.insert(std::find(list.begin(), list.end(), next), item);
    }
};

// The tour over a book made with twik passes whole: every check, every image
// at its noted size, the log as the report; the book and the temporary
// folder are left as they were. The report goes to `kept` when asked.
void expectTheWholeTourPasses(const Launch &launch, const Tour &tour = {},
                              std::vector<std::string> *kept = nullptr) {
    TemporaryFolder work;
    fs::path book = work / "A Tiny Seed.twik";
    ASSERT_NO_FATAL_FAILURE(makeBook(work, book));
    std::map<std::string, std::string> before = contents(book);
    fs::path out = work / "windows";

    Ran run = runProgram(launch.program,
                         launch.before + QStringList{"--snapshot-windows", Desktop::fromPath(out),
                                                     "--book", Desktop::fromPath(book)},
                         std::nullopt, launch.environment);
    ASSERT_EQ(run.status, 0) << run.errors;

    std::string text = testing::readFile(out / "report.txt");
    ASSERT_NE(text, "<missing>");
    EXPECT_FALSE(text.ends_with("\n")) << "the report ends with its count line";
    std::vector<std::string> report = linesOf(text);
    ASSERT_FALSE(report.empty());
    EXPECT_THAT(report.back(), ::testing::MatchesRegex("passed [1-9][0-9]*, failed 0"));

    // Every image listed is there at its noted size; no window or sheet is
    // missing and no check failed.
    std::regex sizeLine(R"(([0-9a-z-]+): ([0-9]+)×([0-9]+))");
    std::vector<std::string> images;
    std::vector<std::string> checks;
    for (const std::string &line : report) {
        EXPECT_FALSE(line.starts_with("FAIL")) << line;
        EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr(": no image")));
        EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr(": no sheet")));
        EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr(": not written")));
        if (line.starts_with("PASS  "))
            checks.push_back(line.substr(6, line.find(" — ") - 6));
        std::smatch size;
        if (!std::regex_match(line, size, sizeLine))
            continue;
        images.push_back(size[1]);
        QImageReader png(Desktop::fromPath(out / (size[1].str() + ".png")));
        EXPECT_EQ(png.size(), QSize(std::stoi(size[2]), std::stoi(size[3]))) << line;
    }
    EXPECT_EQ(images, tour.images);
    EXPECT_EQ(checks, tour.checks);

    // The log is the report, line for line.
    EXPECT_EQ(loggedLines(run.errors), report);

    // The mode worked on copies only, and took them all away.
    EXPECT_TRUE(before == contents(book)) << "the given book was changed";
    EXPECT_THAT(leftIn(fs::temp_directory_path(), {"plumet-snap-", "plumet-test-picture"}),
                ::testing::IsEmpty());
    if (kept)
        *kept = report;
}

TEST(SnapshotRun, TheWholeTourPassesOverABookMadeWithTwik) {
    expectTheWholeTourPasses({PLUMET_PROGRAM});
}

// The same tour on a real X server (Xvfb, a screen of 1440 x 900) through
// Qt's xcb platform: every window and sheet is a real X window there, shown,
// sized and exposed by the server, and nothing is drawn offscreen.
TEST(SnapshotRun, TheWholeTourPassesOnAnXServerToo) {
    // xvfb-run looks for a free display from the number given upwards; two
    // test runs at once (other worktrees) start from different numbers, so
    // they do not race for the same one.
    QString display = QString::number(100 + QCoreApplication::applicationPid() % 20000);
    Launch launch{
        "xvfb-run",
        {"-a", "-n", display, "-s", "-screen 0 1440x900x24 -nolisten tcp", PLUMET_PROGRAM}};
    launch.environment.insert("QT_QPA_PLATFORM", "xcb");
    expectTheWholeTourPasses(launch);
}

// With a provider and a request in the environment the tour asks the real
// tool (here a stand-in `claude`, signed in, that shortens page 2), images
// the assistant at work and checks that the answer became a version.
TEST(SnapshotRun, ARealRequestGoesToTheChosenTool) {
    TemporaryFolder tools;
    std::string answer = nlohmann::json{{"type", "result"},
                                        {"is_error", false},
                                        {"result", "Shortened it.\n```plumet\ntext 2 text en <<<\n"
                                                   "Wangari worked in the fields.\n>>>\n```"}}
                             .dump();
    testing::writeFile(tools / "answer.json", answer);
    testing::writeFile(tools / "claude",
                       "#!/bin/sh\n"
                       "if [ \"$1\" = auth ]; then\n"
                       "  echo '{\"loggedIn\": true, \"authMethod\": \"claude.ai\"}'\n"
                       "  exit 0\n"
                       "fi\n"
                       "cat > /dev/null\n"
                       "cat '" +
                           (tools / "answer.json").string() + "'\n");
    fs::permissions(tools / "claude", fs::perms::owner_all);

    Launch launch{PLUMET_PROGRAM};
    launch.environment.insert("PATH", Desktop::fromPath(tools.path()) + ":" +
                                          launch.environment.value("PATH"));
    launch.environment.insert("PLUMET_SNAPSHOT_AI", "claude");
    launch.environment.insert("PLUMET_SNAPSHOT_ASK", "Make page 2 shorter.");
    launch.environment.insert("PLUMET_SNAPSHOT_PAGE", "#2");
    Tour tour;
    Tour::insertBefore(tour.images, "03-book-assistant", "03a-assistant-working");
    Tour::insertBefore(tour.checks, "book window (as opened by a person) fits the screen",
                       "AI request through Claude (subscription)");
    std::vector<std::string> report;
    expectTheWholeTourPasses(launch, tour, &report);
    EXPECT_THAT(report, ::testing::Contains(::testing::MatchesRegex(
                            "PASS  AI request through Claude \\(subscription\\) — [0-9]+ s; .*")));
    EXPECT_THAT(report, ::testing::Contains("AI Claude: " + (tools / "claude").string() +
                                            " — Signed in (claude.ai)."));
}

} // namespace
} // namespace plumet
