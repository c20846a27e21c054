#include "PlumetKit/History/HistoryFixture.hpp"

#include "Support/CoarseFileTimes.hpp"

#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <ostream>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace plumet {

static void PrintTo(const Version &version, std::ostream *out) {
    *out << "{" << version.id << " | " << std::chrono::system_clock::to_time_t(version.date)
         << " | " << version.message << "}";
}

namespace {

namespace fs = std::filesystem;
using testing::CoarseFileTimes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::readFile;
using testing::waitForAFreshStep;
using testing::writeFile;

void makeExecutable(const fs::path &path, const std::string &script) {
    writeFile(path, script);
    fs::permissions(path, fs::perms::owner_all);
}

// Runs the real git on the book folder, outside the class under test.
std::string gitIn(const fs::path &root, std::vector<std::string> args) {
    ProcessRequest request;
    request.program = testing::gitProgram;
    request.arguments = {"-C", root.string()};
    request.arguments.insert(request.arguments.end(), args.begin(), args.end());
    request.environment = Process::currentEnvironment();
    return Process::run(request).output;
}

std::vector<std::string> messagesOf(const std::vector<Version> &versions) {
    std::vector<std::string> messages;
    for (const auto &version : versions)
        messages.push_back(version.message);
    return messages;
}

class GitBackEnd : public ::testing::Test {
  protected:
    void SetUp() override { testing::writeSmallBook(root()); }
    fs::path root() const { return folder / "book"; }

    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    GitHistory history{folder / "book", testing::gitProgram};
};

TEST_F(GitBackEnd, FirstCommitMakesTheRepositoryOnMain) {
    EXPECT_FALSE(fs::exists(root() / ".git"));
    auto version = history.commit("First");
    ASSERT_TRUE(version);
    EXPECT_TRUE(std::regex_match(version->id, std::regex("[0-9a-f]{40}"))) << version->id;
    EXPECT_EQ(gitIn(root(), {"rev-parse", "HEAD"}), version->id + "\n");
    EXPECT_EQ(gitIn(root(), {"symbolic-ref", "HEAD"}), "refs/heads/main\n");
    EXPECT_EQ(gitIn(root(), {"log", "-1", "--format=%an <%ae>"}), "Plumet <plumet@localhost>\n");
    EXPECT_EQ(gitIn(root(), {"rev-list", "--count", "HEAD"}), "1\n");
    EXPECT_EQ(history.commit("Nothing"), std::nullopt);
    EXPECT_EQ(gitIn(root(), {"rev-list", "--count", "HEAD"}), "1\n") << "no empty commit";
}

// A version is made of the folder's files alone: what the author staged by
// hand neither makes one nor goes into one.
TEST_F(GitBackEnd, TheFolderAloneMakesAVersionWhateverIsStaged) {
    ASSERT_TRUE(history.commit("First"));
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    gitIn(root(), {"add", "pages/p01.yaml"});
    auto second = history.commit("Second");
    ASSERT_TRUE(second);
    EXPECT_EQ(history.source(second->id)->data("pages/p01.yaml"), "template: cloud\n");
    EXPECT_EQ(gitIn(root(), {"status", "--porcelain"}), "");

    // Staged by hand, then put back in the folder: the folder holds the
    // newest version, so nothing is recorded.
    writeFile(root() / "pages/p02.yaml", "template: cloud\n");
    gitIn(root(), {"add", "pages/p02.yaml"});
    writeFile(root() / "pages/p02.yaml", "template: top\n");
    EXPECT_EQ(history.commit("Third"), std::nullopt);
    EXPECT_EQ(gitIn(root(), {"rev-list", "--count", "HEAD"}), "2\n");
}

// Files stored ahead of a version are neither staged nor recorded by it; the
// version then records each file as it is when the version is made.
TEST_F(GitBackEnd, FilesStoredAheadAreRecordedAsTheVersionFindsThem) {
    ASSERT_TRUE(history.commit("First"));
    writeFile(root() / "images/kept.jpg", "a picture");
    writeFile(root() / "images/changed.jpg", "the first drawing");
    const BookHistory::StoredAhead stored =
        history.storeAhead({"images/kept.jpg", "images/changed.jpg", "images/missing.jpg"});
    EXPECT_EQ(gitIn(root(), {"status", "--porcelain"}),
              "?? images/changed.jpg\n?? images/kept.jpg\n")
        << "nothing is staged";
    const std::string keptID = gitIn(root(), {"hash-object", "images/kept.jpg"});
    EXPECT_EQ(gitIn(root(), {"cat-file", "-t", keptID.substr(0, keptID.size() - 1)}), "blob\n")
        << "the file's object is stored";
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.count(keptID.substr(0, keptID.size() - 1)), 1u) << "and handed on";

    writeFile(root() / "images/changed.jpg", "the second drawing");
    auto second = history.commitBook("Second", {}, stored);
    ASSERT_TRUE(second);
    auto source = history.source(second->id);
    EXPECT_EQ(source->data("images/kept.jpg"), "a picture");
    EXPECT_EQ(source->data("images/changed.jpg"), "the second drawing");
    EXPECT_EQ(gitIn(root(), {"status", "--porcelain"}), "");
    // Outside a repository there is nowhere to store them, and nothing fails.
    EXPECT_TRUE(GitHistory(folder / "no-repo", testing::gitProgram)
                    .storeAhead({"images/kept.jpg"})
                    .empty());
}

// Whatever changed since the last step, however little it shows in the
// files' times, an undo keeps it as a version before it writes the folder
// (and, when a file was added alone, has nothing left to take back).
TEST_F(GitBackEnd, UndoKeepsWhatChangedSinceTheLastStepHoweverItShows) {
    struct Case {
        std::string name;
        std::function<void(const fs::path &root)> change;
        std::string kept;       // a file the kept version holds, as "path=text"
        long long timeStep = 1; // of the file system, in nanoseconds
    };
    constexpr long long second = 1'000'000'000;
    auto writeC = [](const fs::path &root) { writeFile(root / "state.txt", "C"); };
    const fs::path globalIgnore = fs::path(std::getenv("HOME")) / ".config/git/ignore";
    const std::vector<Case> cases = {
        {"a file written again to the same size, its times put back",
         [](const fs::path &root) {
             struct stat info {};
             ASSERT_EQ(::stat((root / "state.txt").c_str(), &info), 0);
             writeFile(root / "state.txt", "C");
             const struct timespec times[2] = {info.st_atim, info.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, (root / "state.txt").c_str(), times, 0), 0);
         },
         "state.txt=C"},
        {"a file the global ignore rules no longer hide",
         [&](const fs::path &) { writeFile(globalIgnore, "\n"); }, "notes.tmp=kept"},
        {"a picture changed in a folder of its own",
         [](const fs::path &root) { writeFile(root / "images/p01.png", "drawn again"); },
         "images/p01.png=drawn again"},
        {"a file written again to the same size within the second, times in whole seconds", writeC,
         "state.txt=C", second},
        {"a file written again to the same size within two seconds, times as FAT keeps them",
         writeC, "state.txt=C", 2 * second},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = folder / ("case-" + std::to_string(&c - cases.data()));
        testing::writeSmallBook(root);
        writeFile(globalIgnore, "*.tmp\n");
        writeFile(root / "notes.tmp", "kept");
        GitHistory history(root, testing::gitProgram);
        CoarseFileTimes times(c.timeStep);
        writeFile(root / "state.txt", "A");
        ASSERT_TRUE(history.commit("A"));
        // The version and the change after it fall in one step of the times.
        if (c.timeStep > 1)
            waitForAFreshStep(c.timeStep);
        writeFile(root / "state.txt", "B");
        ASSERT_TRUE(history.commit("B"));

        c.change(root);
        history.undo();
        auto versions = history.log(3);
        auto kept = std::find_if(versions.begin(), versions.end(), [](const Version &version) {
            return version.message == "Changes made outside Talewick";
        });
        ASSERT_NE(kept, versions.end());
        auto equals = c.kept.find('=');
        EXPECT_EQ(history.source(kept->id)->data(c.kept.substr(0, equals)),
                  c.kept.substr(equals + 1));
        EXPECT_EQ(readFile(root / "state.txt"), "B");
        EXPECT_EQ(gitIn(root, {"status", "--porcelain"}), "");
    }
}

// A step finds the newest version's files, and the folder's files it has
// seen since, in its record, and the files of the versions it made lately in
// memory: undo and redo run git only to read the blobs brought back and to
// record the new version. A history opened afresh (another process) lists
// the version it goes back to, and never the newest.
TEST_F(GitBackEnd, StepsAskGitOnlyForWhatTheyCannotKnow) {
    const fs::path calls = folder / "calls";
    // Each run is written down as it ends: the git that moves the branch
    // starts beside the one that stores the version, and ends after it.
    makeExecutable(folder / "git", "#!/bin/sh\n" + std::string(testing::gitProgram) +
                                       " \"$@\"\nstatus=$?\necho \"$*\" >> '" + calls.string() +
                                       "'\nexit $status\n");
    auto commandsRun = [&] {
        std::vector<std::string> commands;
        std::istringstream lines(readFile(calls));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string word;
            while (words >> word &&
                   (word.starts_with("--") || word == "-c" || word.find('=') != std::string::npos))
                ;
            commands.push_back(word);
        }
        fs::remove(calls);
        return commands;
    };
    GitHistory traced(root(), (folder / "git").string());
    writeFile(root() / "state.txt", "A");
    ASSERT_TRUE(traced.commit("A"));
    for (const char *state : {"B", "C"}) {
        writeFile(root() / "state.txt", state);
        ASSERT_TRUE(traced.commit(state));
    }
    fs::remove(calls);
    ASSERT_TRUE(traced.undo());
    ASSERT_TRUE(traced.redo());
    EXPECT_EQ(readFile(root() / "state.txt"), "C");
    // Each version also asks whether git still holds what the newest one
    // names (a "cat-file" beside the reading of the folder), which no
    // record can tell.
    EXPECT_THAT(commandsRun(),
                ElementsAre("log", "cat-file", "cat-file", "fast-import", "update-ref", "cat-file",
                            "cat-file", "fast-import", "update-ref"));

    GitHistory afresh(root(), (folder / "git").string());
    ASSERT_TRUE(afresh.undo());
    EXPECT_EQ(readFile(root() / "state.txt"), "B");
    EXPECT_THAT(commandsRun(),
                ElementsAre("log", "ls-tree", "cat-file", "cat-file", "fast-import", "update-ref"));
}

// After each version the repository's index holds it, with the stamps its
// files had when they were read: the author's own git finds the folder
// clean without reading the files again, and sees any edit made after it.
TEST_F(GitBackEnd, TheIndexHoldsEachVersionForTheAuthorsOwnGit) {
    for (bool sha256 : {false, true}) {
        SCOPED_TRACE(sha256 ? "SHA-256 names" : "SHA-1 names");
        const fs::path root = folder / (sha256 ? "sha256" : "sha1");
        testing::writeSmallBook(root);
        fs::permissions(root / "images/p01.png", fs::perms::owner_exec, fs::perm_options::add);
        if (sha256)
            gitIn(root, {"init", "-q", "-b", "main", "--object-format=sha256"});
        GitHistory history(root, testing::gitProgram);
        ASSERT_TRUE(history.commit("First"));
        // Once the files are older than the file system's time step, their
        // stamps go into the index.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writeFile(root / "pages/p01.yaml", "template: cloud\n");
        ASSERT_TRUE(history.commit("Second"));
        EXPECT_EQ(gitIn(root, {"status", "--porcelain"}), "");
        EXPECT_EQ(gitIn(root, {"diff-index", "--cached", "HEAD"}), "") << "the index is HEAD's";
        EXPECT_EQ(gitIn(root, {"ls-files", "-s", "images/p01.png"}).substr(0, 6), "100755");
        const std::string debug = gitIn(root, {"ls-files", "--debug", "book.yaml"});
        EXPECT_THAT(debug, ::testing::Not(HasSubstr("mtime: 0:0"))) << "a settled file's stamp";
        EXPECT_THAT(gitIn(root, {"fsck", "--no-progress"}), ::testing::Not(HasSubstr("error")));

        writeFile(root / "book.yaml", readFile(root / "book.yaml") + "# an edit by hand\n");
        EXPECT_EQ(gitIn(root, {"status", "--porcelain"}), " M book.yaml\n");
    }
}

// What another writer commits in between is the newest step: undo takes it
// back, not the step before it.
TEST_F(GitBackEnd, UndoAfterAnotherWritersVersionTakesThatVersionBack) {
    writeFile(root() / "state.txt", "A");
    ASSERT_TRUE(history.commit("A"));
    GitHistory other(root(), testing::gitProgram);
    writeFile(root() / "state.txt", "B");
    ASSERT_TRUE(other.commit("By another"));
    auto undone = history.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->message, "Undo: By another");
    EXPECT_EQ(readFile(root() / "state.txt"), "A");
}

// A restore that brings back other ignore rules can show files they hid,
// and a file put in by hand after a step is no file git tracks: the next
// version takes each in.
TEST_F(GitBackEnd, TheVersionAfterAStepTakesInFilesGitDidNotTrack) {
    writeFile(root() / "state.txt", "A");
    ASSERT_TRUE(history.commit("A"));
    writeFile(root() / ".gitignore", ".cache/\n*.tmp\n");
    writeFile(root() / "scratch.tmp", "hidden until the undo");
    writeFile(root() / "state.txt", "B");
    ASSERT_TRUE(history.commit("B"));
    ASSERT_TRUE(history.undo());
    history.commit("After the undo");
    EXPECT_EQ(history.source(history.log(1).front().id)->data("scratch.tmp"),
              "hidden until the undo");

    writeFile(root() / "state.txt", "C");
    ASSERT_TRUE(history.commit("C"));
    ASSERT_TRUE(history.undo());
    writeFile(root() / "pages/p03.yaml", "template: top\n");
    auto next = history.commit("After the second undo");
    ASSERT_TRUE(next);
    EXPECT_EQ(history.source(next->id)->data("pages/p03.yaml"), "template: top\n");
    EXPECT_EQ(gitIn(root(), {"status", "--porcelain"}), "");
}

// An ignore file written again in any folder, with no file added or removed
// anywhere, can stop hiding a file that was there all along: the next
// version takes it in, whether or not the book's own files are named.
TEST_F(GitBackEnd, AnIgnoreFileWrittenAgainLetsTheNextVersionTakeInWhatItHid) {
    struct Case {
        std::string rules;   // the ignore file
        std::string hiding;  // its text while it hides the file
        std::string hidden;  // the file it hides
        bool namesBookFiles; // the version is made as a session makes it
    };
    const std::vector<Case> cases = {
        {"images/.gitignore", "*.psd\n", "images/sketch.psd", false},
        {".gitignore", ".cache/\nexports/\n*.tmp\n", "scratch.tmp", false},
        {"notes/drafts/.gitignore", "*.txt\n", "notes/drafts/old.txt", true},
    };
    const std::vector<std::string> bookFiles = {"book.yaml", "characters.yaml", "images/p01.png",
                                                "pages/p01.yaml", "pages/p02.yaml"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rules);
        const fs::path root = folder / ("case-" + std::to_string(&c - cases.data()));
        testing::writeSmallBook(root);
        GitHistory history(root, testing::gitProgram);
        auto record = [&](const std::string &message) {
            return history.commitBook(message,
                                      c.namesBookFiles ? bookFiles : std::vector<std::string>{});
        };
        ASSERT_TRUE(record("Book"));
        writeFile(root / c.rules, c.hiding);
        writeFile(root / c.hidden, "hidden until now");
        ASSERT_TRUE(record("Hidden"));
        ASSERT_TRUE(history.source(history.log(1).front().id)->data(c.rules));
        ASSERT_EQ(history.source(history.log(1).front().id)->data(c.hidden), std::nullopt);

        writeFile(root / c.rules, "# nothing hidden\n");
        auto shown = record("Shown");
        ASSERT_TRUE(shown);
        EXPECT_EQ(history.source(shown->id)->data(c.hidden), "hidden until now");
        EXPECT_EQ(gitIn(root, {"status", "--porcelain"}), "");
    }
}

TEST_F(GitBackEnd, LogShowsTheSubjectLineOnly) {
    struct Case {
        std::string message;
        std::string logged;
    };
    const Case cases[] = {
        {"Line one\n\nThe body", "Line one"},
        {"Line one\nLine two\n\nThe body", "Line one Line two"}, // git's subject paragraph
        {std::string("before\x1f") + "after", "before"},
        {"Undo: Käse & \"quotes\"", "Undo: Käse & \"quotes\""},
        {"\n\n  Indented, blanks after   \n\n\n\nThe body  \n", "  Indented, blanks after"},
        {"Tab\tinside\t\r\n", "Tab\tinside"},
        {"", ""},
    };
    int i = 0;
    for (const auto &c : cases) {
        writeFile(root() / "state.txt", std::to_string(i++));
        auto version = history.commit(c.message);
        ASSERT_TRUE(version);
        EXPECT_EQ(history.log(1).front().message, c.logged);
        if (c.message.find('\x1f') == std::string::npos) {
            EXPECT_EQ(gitIn(root(), {"log", "-1", "--format=%s"}), c.logged + "\n")
                << "git lists the subject so";
        }
        EXPECT_EQ(*version, history.log(1).front()) << "the commit reports what the log lists";
    }
    EXPECT_THAT(GitHistory(folder / "no-repo", testing::gitProgram).log(200), IsEmpty());
}

// The version a commit returns is the one git recorded, however git keeps
// the branch and whatever dates it.
TEST_F(GitBackEnd, TheNewVersionIsTheOneGitRecorded) {
    ASSERT_TRUE(history.commit("First"));
    struct Case {
        std::string name;
        std::vector<std::string> gitFirst;   // run by hand before the commit
        std::optional<std::string> dated;    // the environment's commit date
        std::optional<std::int64_t> seconds; // the date the version must carry
    };
    const std::vector<Case> cases = {
        {"on the branch", {}, std::nullopt, std::nullopt},
        {"branches packed", {"pack-refs", "--all"}, std::nullopt, std::nullopt},
        {"a date set in the environment", {}, "@1500000000 +0000", 1500000000},
        {"HEAD detached", {"checkout", "-q", "--detach"}, std::nullopt, std::nullopt},
    };
    const char *dateVariables[] = {"GIT_COMMITTER_DATE", "GIT_AUTHOR_DATE"};
    int n = 0;
    for (const auto &c : cases) {
        writeFile(root() / "state.txt", std::to_string(n++));
        if (!c.gitFirst.empty())
            gitIn(root(), c.gitFirst);
        for (const char *name : dateVariables) {
            if (c.dated)
                setenv(name, c.dated->c_str(), 1);
        }
        auto version = history.commit("Change " + std::to_string(n));
        for (const char *name : dateVariables)
            unsetenv(name);
        ASSERT_TRUE(version) << c.name;
        EXPECT_EQ(*version, history.log(1).front()) << c.name;
        EXPECT_EQ(gitIn(root(), {"rev-parse", "HEAD"}), version->id + "\n") << c.name;
        if (c.seconds) {
            EXPECT_EQ(std::chrono::system_clock::to_time_t(version->date), *c.seconds) << c.name;
        }
    }
}

// A history lists again what it listed before only while that is still what
// git holds: commits and resets made by hand show at once, and so does a
// version another program puts on the branch between the history's look at
// HEAD and its own commit, which then makes none.
TEST_F(GitBackEnd, ListsWhatGitHoldsAfterWorkByHand) {
    auto fresh = [&] { return GitHistory(root(), testing::gitProgram).log(10); };
    auto change = [&, n = 0]() mutable { writeFile(root() / "state.txt", std::to_string(n++)); };
    change();
    ASSERT_TRUE(history.commit("First"));
    change();
    ASSERT_TRUE(history.commit("Second"));
    EXPECT_EQ(history.log(10), fresh());

    const std::vector<std::vector<std::string>> byHand = {
        {"commit", "-q", "--allow-empty", "-m", "By hand"},
        {"reset", "-q", "--hard", "HEAD~1"},
        {"commit", "-q", "--amend", "-m", "Second, reworded"},
    };
    for (const auto &args : byHand) {
        std::vector<std::string> call = {"-c", "user.name=t", "-c", "user.email=t@t"};
        call.insert(call.end(), args.begin(), args.end());
        gitIn(root(), call);
        EXPECT_EQ(history.log(10), fresh()) << args.front();
        change();
        ASSERT_TRUE(history.commit("Then ours"));
        EXPECT_EQ(history.log(10), fresh()) << args.front() << ", then a commit of ours";
    }

    // A git whose branch another program moves to a version of its own
    // just as the history makes its version: the history's is not made on
    // top of a version it never read, and the one made by hand stays.
    const fs::path once = folder / "made-meanwhile";
    makeExecutable(folder / "busy-git",
                   "#!/bin/sh\n"
                   "for word in \"$@\"; do\n"
                   "  if [ \"$word\" = fast-import ] && [ ! -e '" +
                       once.string() + "' ]; then\n    touch '" + once.string() + "'\n    " +
                       "made=$(" + testing::gitProgram + " -C '" + root().string() +
                       "' -c user.name=t -c user.email=t@t commit-tree HEAD^{tree} -p HEAD "
                       "-m Meanwhile)\n    " +
                       testing::gitProgram + " -C '" + root().string() +
                       "' update-ref HEAD \"$made\"\n"
                       "  fi\n"
                       "done\n"
                       "exec " +
                       testing::gitProgram + " \"$@\"\n");
    GitHistory busy(root(), (folder / "busy-git").string());
    EXPECT_EQ(busy.log(10), fresh());
    change();
    EXPECT_THROW(busy.commit("Ours, after one by hand"), CommandError);
    EXPECT_EQ(busy.log(10), fresh());
    EXPECT_THAT(messagesOf(busy.log(2)), ElementsAre("Meanwhile", "Then ours"));
    ASSERT_TRUE(busy.commit("Ours, after one by hand"));
    EXPECT_THAT(messagesOf(busy.log(3)),
                ElementsAre("Ours, after one by hand", "Meanwhile", "Then ours"));
    EXPECT_EQ(busy.log(10), fresh());
}

// Dated by the history, a commit still carries the author's time zone, as
// git records it when it dates a commit itself.
TEST_F(GitBackEnd, CommitsCarryTheLocalTimeZone) {
    const char *old = getenv("TZ");
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", "UTC-05:30", 1);
    tzset();
    auto version = history.commit("First");
    auto dates = gitIn(root(), {"log", "-1", "--format=%ad%n%cd", "--date=raw"});
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_TRUE(version);
    auto seconds = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(version->date.time_since_epoch()).count());
    EXPECT_EQ(dates, seconds + " +0530\n" + seconds + " +0530\n");
}

// git keeps dates far beyond what the clock holds; such a version is left
// out of the log like a line that does not read.
TEST_F(GitBackEnd, VersionsDatedPastTheClocksRangeAreLeftOut) {
    ASSERT_TRUE(history.commit("First"));
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    gitIn(root(), {"add", "-A"});
    for (const char *name : {"GIT_COMMITTER_DATE", "GIT_AUTHOR_DATE"})
        setenv(name, "@99999999999 +0000", 1);
    gitIn(root(), {"-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "Far away"});
    for (const char *name : {"GIT_COMMITTER_DATE", "GIT_AUTHOR_DATE"})
        unsetenv(name);
    ASSERT_EQ(gitIn(root(), {"rev-list", "--count", "HEAD"}), "2\n");
    auto log = history.log(10);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.front().message, "First");
}

TEST_F(GitBackEnd, ListsOddFileNamesExactly) {
    std::vector<std::string> names = {"ä b.yaml", "quote\"d.yaml", "new\nline.yaml",
                                      "back\\slash.yaml", "tab\there.yaml"};
    for (const auto &name : names)
        writeFile(root() / "odd" / name, name);
    auto version = history.commit("Odd names");
    ASSERT_TRUE(version);
    auto listed = history.source(version->id)->list("odd");
    std::sort(listed.begin(), listed.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listed, names);
    for (const auto &name : names)
        EXPECT_EQ(history.source(version->id)->data("odd/" + name), name);

    EXPECT_EQ(history.contents(version->id).count("odd/new\nline.yaml"), 1u);

    // A restore to a version without them removes every one of these names.
    auto start = version->id;
    gitIn(root(), {"-c", "user.name=t", "-c", "user.email=t@t", "rm", "-rq", "odd"});
    ASSERT_TRUE(history.commit("Without odd names"));
    for (const auto &name : names)
        writeFile(root() / "odd" / name, name);
    ASSERT_TRUE(history.commit("With them again"));
    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(fs::exists(root() / "odd" / "new\nline.yaml"));
    EXPECT_FALSE(fs::exists(root() / "odd" / "ä b.yaml"));
}

TEST_F(GitBackEnd, RunsNoHooksAndNoFsmonitorFromTheRepository) {
    history.ensureRepo();
    auto marker = folder / "ran";
    auto planted = "#!/bin/sh\necho \"$0\" >> '" + marker.string() + "'\n";
    for (const char *hook : {"pre-commit", "commit-msg", "post-commit", "post-checkout",
                             "prepare-commit-msg", "post-index-change"})
        makeExecutable(root() / ".git/hooks" / hook, planted);
    makeExecutable(folder / "monitor.sh", planted);
    makeExecutable(folder / "evil-hooks/pre-commit", planted);
    gitIn(root(), {"config", "core.fsmonitor", (folder / "monitor.sh").string()});

    auto first = history.commit("First");
    ASSERT_TRUE(first);
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    gitIn(root(), {"config", "core.hooksPath", (folder / "evil-hooks").string()});
    ASSERT_TRUE(history.commit("Second"));
    history.restore(first->id);
    EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: bottom\n");
    EXPECT_FALSE(fs::exists(marker)) << readFile(marker);
}

TEST_F(GitBackEnd, IgnoresRepositoryVariablesOfTheEnvironment) {
    auto other = folder / "other";
    fs::create_directories(other);
    gitIn(other, {"init", "-q"});
    setenv("GIT_DIR", (other / ".git").c_str(), 1);
    setenv("GIT_WORK_TREE", other.c_str(), 1);
    setenv("GIT_INDEX_FILE", (other / "index").c_str(), 1);
    setenv("GIT_CONFIG_COUNT", "1", 1);
    setenv("GIT_CONFIG_KEY_0", "core.hooksPath", 1);
    setenv("GIT_CONFIG_VALUE_0", (folder / "nowhere").c_str(), 1);
    auto version = history.commit("First");
    for (const char *name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_CONFIG_COUNT",
                             "GIT_CONFIG_KEY_0", "GIT_CONFIG_VALUE_0"})
        unsetenv(name);
    ASSERT_TRUE(version);
    EXPECT_EQ(gitIn(root(), {"rev-parse", "HEAD"}), version->id + "\n");
    EXPECT_FALSE(fs::exists(other / "index"));
    EXPECT_EQ(gitIn(other, {"rev-list", "--all"}), "");
}

// Run from a book folder with no repository of its own, git never works in
// the repository of the folders around it: the book's is made in the book.
TEST_F(GitBackEnd, WorksOnTheBooksOwnRepositoryAlone) {
    const fs::path outer = folder.path();
    gitIn(outer, {"init", "-q", "-b", "main"});
    writeFile(outer / "plan.txt", "plan\n");
    gitIn(outer, {"add", "plan.txt"});
    gitIn(outer, {"-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "Plan"});
    const std::string versions = gitIn(outer, {"rev-list", "--all"});
    ASSERT_FALSE(versions.empty());

    EXPECT_THAT(history.log(10), IsEmpty());
    EXPECT_THAT(history.contents("HEAD"), IsEmpty());
    EXPECT_THROW(GitProgram(history.git(), root()).output({"add", "-A"}), CommandError);
    EXPECT_EQ(gitIn(outer, {"ls-files"}), "plan.txt\n");

    auto first = history.commit("First");
    ASSERT_TRUE(first);
    EXPECT_EQ(gitIn(root(), {"rev-parse", "HEAD"}), first->id + "\n");
    EXPECT_THAT(messagesOf(history.log(10)), ElementsAre("First"));
    EXPECT_EQ(gitIn(outer, {"rev-list", "--all"}), versions);
    EXPECT_EQ(gitIn(outer, {"ls-files"}), "plan.txt\n");
}

// Whatever the repository's own settings and objects say (were one to get
// past the check of a received repository, or be written after it), git
// reaches no other place, starts no signature program, shows the versions
// as they were recorded, looks at every file and leaves the history to its
// owner.
TEST_F(GitBackEnd, TheFixedSettingsHoldWhateverTheRepositorySays) {
    struct Case {
        const char *name;
        // Spoils the repository, which holds the version "First"; `marker`
        // is a file a program run by git would make.
        std::function<void(GitHistory &book, const fs::path &marker)> spoil;
        // Works on the book and tells what went wrong.
        std::function<void(GitHistory &book, const fs::path &marker)> check;
    };
    const fs::path gpg = folder / "gpg";
    const Case cases[] = {
        {"a promisor remote whose address runs a program, the newest version not stored",
         [&](GitHistory &, const fs::path &marker) {
             gitIn(root(), {"config", "remote.origin.promisor", "true"});
             gitIn(root(), {"config", "remote.origin.url", "ext::sh -c touch% " + marker.string()});
             gitIn(root(), {"config", "protocol.ext.allow", "always"});
             writeFile(root() / ".git/refs/heads/main", std::string(40, '7') + "\n");
         },
         [&](GitHistory &book, const fs::path &marker) {
             EXPECT_THROW(book.log(10), CommandError) << "a history git cannot read";
             writeFile(root() / "pages/p01.yaml", "template: cloud\n");
             try {
                 book.commit("Second");
             } catch (const std::exception &) {
             }
             EXPECT_FALSE(fs::exists(marker)) << "the remote's program ran";
         }},
        {"signatures checked by every listing",
         [&](GitHistory &, const fs::path &marker) {
             makeExecutable(gpg, "#!/bin/sh\n"
                                 "case \" $* \" in *' --verify '*)\n"
                                 "  echo verified >> '" +
                                     marker.string() +
                                     "'; exit 1;;\n"
                                     "esac\n"
                                     "cat > /dev/null\n"
                                     "printf '\\n[GNUPG:] SIG_CREATED D 1 8 00 1 0\\n' >&2\n"
                                     "printf '%s\\n' '-----BEGIN PGP SIGNATURE-----' '' 'c2ln' "
                                     "'-----END PGP SIGNATURE-----'\n");
             gitIn(root(), {"-c", "gpg.program=" + gpg.string(), "-c", "user.signingkey=fox", "-c",
                            "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-S",
                            "--allow-empty", "-m", "Signed"});
             ASSERT_FALSE(fs::exists(marker)) << "signing checked nothing";
             gitIn(root(), {"config", "log.showSignature", "true"});
             gitIn(root(), {"config", "gpg.program", gpg.string()});
         },
         [&](GitHistory &book, const fs::path &marker) {
             EXPECT_THAT(messagesOf(book.log(10)), ElementsAre("Signed", "First"));
             EXPECT_FALSE(fs::exists(marker)) << "the signature program ran";
         }},
        {"a replacement object in place of the newest version",
         [&](GitHistory &book, const fs::path &) {
             writeFile(root() / "pages/p01.yaml", "template: cloud\n");
             ASSERT_TRUE(book.commit("Second"));
             gitIn(root(), {"replace", "HEAD", "HEAD~1"});
         },
         [&](GitHistory &, const fs::path &) {
             GitHistory again(root(), testing::gitProgram);
             EXPECT_THAT(messagesOf(again.log(10)), ElementsAre("Second", "First"));
             EXPECT_EQ(again.source("HEAD")->data("pages/p01.yaml"), "template: cloud\n");
         }},
        {"files taken as unchanged without a look",
         [&](GitHistory &, const fs::path &) {
             gitIn(root(), {"config", "core.ignoreStat", "true"});
         },
         [&](GitHistory &book, const fs::path &) {
             for (const char *text : {"template: cloud\n", "template: top\n"}) {
                 writeFile(root() / "pages/p01.yaml", text);
                 auto made = book.commit(text);
                 ASSERT_TRUE(made) << text;
                 EXPECT_EQ(book.source(made->id)->data("pages/p01.yaml"), text);
             }
         }},
        {"a history other users may write",
         [&](GitHistory &, const fs::path &) {
             gitIn(root(), {"config", "core.sharedRepository", "0777"});
         },
         [&](GitHistory &book, const fs::path &) {
             writeFile(root() / "pages/p01.yaml", "template: cloud\n");
             ASSERT_TRUE(book.commit("Second"));
             for (const char *file : {".git/index", ".git/refs/heads/main"}) {
                 auto permissions = fs::status(root() / file).permissions();
                 EXPECT_EQ(permissions & (fs::perms::others_write | fs::perms::group_write),
                           fs::perms::none)
                     << file;
             }
         }},
        {"an index split in two files",
         [&](GitHistory &, const fs::path &) {
             gitIn(root(), {"config", "core.splitIndex", "true"});
         },
         [&](GitHistory &book, const fs::path &) {
             writeFile(root() / "pages/p01.yaml", "template: cloud\n");
             ASSERT_TRUE(book.commit("Second"));
             for (const auto &entry : fs::directory_iterator(root() / ".git"))
                 EXPECT_FALSE(entry.path().filename().string().starts_with("sharedindex."))
                     << entry.path();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root() / ".git");
        testing::writeSmallBook(root());
        GitHistory book(root(), testing::gitProgram);
        ASSERT_TRUE(book.commit("First"));
        const fs::path marker = folder / "ran";
        fs::remove(marker);
        c.spoil(book, marker);
        c.check(book, marker);
    }
}

// A stand-in for git that records how it was called.
class RecordingGit : public ::testing::Test {
  protected:
    void SetUp() override {
        makeExecutable(program(), "#!/bin/sh\n"
                                  "printf '%s\\n' \"$@\" >> '" +
                                      (folder / "calls").string() +
                                      "'\n"
                                      "env > '" +
                                      (folder / "env").string() +
                                      "'\n"
                                      "echo 'it failed' >&2\n"
                                      "exit ${FAKE_STATUS:-0}\n");
    }
    fs::path program() const { return folder / "git"; }

    testing::TemporaryFolder folder;
};

TEST_F(RecordingGit, CallsGitWithTheFixedSettingsAndEnvironment) {
    setenv("GIT_TERMINAL_PROMPT", "1", 1);
    setenv("GIT_DIR", "/somewhere", 1);
    GitProgram(program().string(), folder / "book").output({"status", "--porcelain"});
    unsetenv("GIT_TERMINAL_PROMPT");
    unsetenv("GIT_DIR");

    const std::string book = (folder / "book").string();
    EXPECT_EQ(readFile(folder / "calls"),
              "--git-dir=" + book + "/.git\n--work-tree=" + book +
                  "\n--no-pager\n-c\ncore.hooksPath=/dev/null\n-c\ncore.fsmonitor=false\n"
                  "-c\ncommit.gpgsign=false\n-c\nlog.showSignature=false\n"
                  "-c\nlog.mailmap=false\n-c\ncore.splitIndex=false\n"
                  "-c\ncore.untrackedCache=false\n-c\ncore.sharedRepository=false\n"
                  "status\n--porcelain\n");
    auto environment = readFile(folder / "env");
    EXPECT_THAT(environment, HasSubstr("GIT_TERMINAL_PROMPT=0\n"));
    EXPECT_THAT(environment, HasSubstr("\nGIT_ALLOW_PROTOCOL=\n"));
    EXPECT_THAT(environment, HasSubstr("\nGIT_NO_REPLACE_OBJECTS=1\n"));
    EXPECT_THAT(environment, ::testing::Not(HasSubstr("GIT_TERMINAL_PROMPT=1")));
    EXPECT_THAT(environment, ::testing::Not(HasSubstr("GIT_DIR=")));
}

TEST_F(RecordingGit, FailureNamesTheCommandWordAndGitsMessage) {
    setenv("FAKE_STATUS", "1", 1);
    GitProgram git(program().string(), folder / "book");
    try {
        git.output({"checkout", "abc", "--", "."});
        ADD_FAILURE() << "a failing git call passed";
    } catch (const CommandError &error) {
        EXPECT_EQ(error.message(), "git checkout: it failed\n");
    }
    EXPECT_FALSE(git.run({"log"}).succeeded);
    unsetenv("FAKE_STATUS");

    GitHistory missing(folder / "book", (folder / "no-git").string());
    EXPECT_THROW(GitProgram(missing.git(), missing.root()).output({"status"}), std::system_error);
    EXPECT_THAT(missing.log(10), IsEmpty());
    EXPECT_EQ(missing.source("HEAD")->data("book.yaml"), std::nullopt);
}

// git's upkeep is left to run once loose objects pile up, and only then:
// otherwise it is one more process that nearly always finds nothing to do.
TEST(GitUpkeep, AVersionLeavesTheUpkeepToGitOnceLooseObjectsPileUp) {
    testing::TemporaryFolder folder;
    auto calls = folder / "calls";
    makeExecutable(folder / "git", "#!/bin/sh\n"
                                   "echo \"$*\" >> '" +
                                       calls.string() +
                                       "'\n"
                                       "case \" $* \" in *' fast-import '*)\n"
                                       "  cat > /dev/null; echo " +
                                       std::string(40, 'c') + " ;; esac\n");
    const fs::path root = folder / "book";
    writeFile(root / ".git/HEAD", "ref: refs/heads/main\n");
    fs::create_directories(root / ".git/refs/heads");
    auto objects = root / ".git/objects/17";
    fs::create_directories(objects);
    GitHistory history(root, (folder / "git").string());
    int n = 0;
    auto upkeepRuns = [&] {
        fs::remove(calls);
        fs::remove(root / ".git/plumet-record");
        writeFile(root / "state.txt", std::to_string(n++));
        EXPECT_TRUE(history.commit("Edit"));
        return readFile(calls).find(" gc --auto") != std::string::npos;
    };
    const std::string hexDigits = "0123456789abcdef";
    for (int i = 0; i < 27; ++i)
        writeFile(objects / (std::string(36, 'a') + hexDigits[i / 16] + hexDigits[i % 16]), "");
    EXPECT_FALSE(upkeepRuns()) << "27 loose objects in one folder";
    writeFile(objects / "not-an-object", "");
    EXPECT_FALSE(upkeepRuns()) << "names that are no object's do not count";
    writeFile(objects / std::string(38, 'b'), "");
    EXPECT_TRUE(upkeepRuns()) << "28 of them";
}

TEST_F(RecordingGit, RevisionsThatLookLikeOptionsNeverReachGit) {
    GitHistory history(folder / "book", program().string());
    EXPECT_THROW(history.restore("--orphan=x"), CommandError);
    EXPECT_EQ(history.source("-p")->data("book.yaml"), std::nullopt);
    EXPECT_THAT(history.source("--output=x")->list("pages"), IsEmpty());
    EXPECT_THAT(history.contents("-r"), IsEmpty());
    auto calls = readFile(folder / "calls");
    for (const char *option : {"--orphan", "-p:", "--output", "\n-r\n-r"})
        EXPECT_THAT(calls, ::testing::Not(HasSubstr(option)));
}

} // namespace
} // namespace plumet
