// A book whose history store is a file system of its own (".git" or
// ".plumet-history" mounted inside the book folder, as an author may keep a
// repository on another disk): every step makes its temporary files on the
// file system of the file they become, so a run, an undo and a redo do there
// what they do in any book. The store is mounted for each run of twik in a
// mount namespace of its own, which leaves the machine's mounts alone; where
// this user cannot mount (only the superuser may), the test is skipped.
#include "KilledTwik.hpp"
#include "TwikFixture.hpp"

#include "History/Snapshot/SnapshotHistory.hpp"
#include "Platform/Hash.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"
#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>

namespace twik::testing {
namespace {

const char *unshareProgram = "/usr/bin/unshare";

class StoreOnItsOwnFileSystem : public TwikTest, public ::testing::WithParamInterface<std::string> {
  protected:
    std::string storeName() const {
        return GetParam() == "git" ? ".git" : plumet::SnapshotHistory::folderName;
    }

    // A new mount namespace in which `from` is mounted at `at` before
    // `then` runs: a file system of its own to rename, whichever disk holds
    // it.
    static std::vector<std::string> mountedLauncher(const fs::path &from, const fs::path &at) {
        return {unshareProgram,
                "--mount",
                "--propagation",
                "private",
                "/bin/sh",
                "-c",
                "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"",
                "sh",
                from.string(),
                at.string()};
    }

    // The book each test starts from, on the history under test.
    fs::path makeOriginal() {
        if (GetParam() == "built-in")
            fs::create_directories(work() / "book" / plumet::SnapshotHistory::folderName);
        return makeBook(picturesScript());
    }

    // Moves the book's store out of it, to where each run of twik finds it
    // mounted in place; returns where it went.
    fs::path moveStoreOut(const fs::path &book) {
        const fs::path apart = work() / "store";
        fs::rename(book / storeName(), apart);
        fs::create_directory(book / storeName());
        return apart;
    }

    // Whether this user may mount in a namespace of its own.
    static bool canMount(const fs::path &folder) {
        fs::create_directories(folder / "from");
        fs::create_directories(folder / "at");
        plumet::ProcessRequest request;
        request.program = unshareProgram;
        request.arguments = mountedLauncher(folder / "from", folder / "at");
        request.arguments.erase(request.arguments.begin());
        request.arguments.push_back("/bin/true");
        bool can = fs::exists(unshareProgram) && plumet::Process::run(request).succeeded();
        fs::remove_all(folder);
        return can;
    }

    plumet::testing::GitIsolation isolation_;
};

// The book's files outside its store, each by the digest of its bytes.
std::map<std::string, std::string> bookFiles(const fs::path &book) {
    std::map<std::string, std::string> files;
    for (const auto &[path, bytes] : plumet::testing::everyFile(book, false))
        files.emplace(path, plumet::Hash::sha256Hex(bytes));
    return files;
}

INSTANTIATE_TEST_SUITE_P(BackEnds, StoreOnItsOwnFileSystem, ::testing::Values("git", "built-in"),
                         [](const auto &info) { return info.param == "git" ? "git" : "builtIn"; });

// A run that copies a picture in and writes the book's files, its undo, its
// redo and a run that removes a page file leave the book as they leave one
// whose store shares its file system, and git finds its versions whole. A run
// killed as it puts a file in place leaves its temporary file beside it, which
// the next command removes as it puts the change back.
TEST_P(StoreOnItsOwnFileSystem, EveryStepWritesTheBookOnItsOwnFileSystem) {
    if (!canMount(work() / "probe"))
        GTEST_SKIP() << "this user cannot mount a file system in a namespace of its own";
    fs::path book = makeOriginal();
    fs::path plain = work() / "plain";
    fs::copy(book, plain, fs::copy_options::recursive);
    const fs::path apart = moveStoreOut(book);

    const std::string change = "image p01 " + samplePicture("03.jpg").string() +
                               "\ntext p02 <<<\nThe seed grew.\n>>>\ninsert-page after 2\n";
    struct Step {
        std::vector<std::string> arguments;
        std::optional<std::string> input;
    };
    const Step steps[] = {{{"run", "BOOK", "-"}, change},
                          {{"undo", "BOOK"}, std::nullopt},
                          {{"redo", "BOOK"}, std::nullopt},
                          {{"run", "BOOK", "-"}, "delete-page 3\n"}};
    auto on = [](std::vector<std::string> arguments, const std::string &name) {
        std::replace(arguments.begin(), arguments.end(), std::string("BOOK"), name);
        return arguments;
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.arguments.front() + (step.input ? " " + *step.input : ""));
        launcher_.clear();
        ASSERT_EQ(twik(on(step.arguments, "plain"), step.input).status, 0);
        launcher_ = mountedLauncher(apart, book / storeName());
        Outcome apartRun = twik(on(step.arguments, "book"), step.input);
        ASSERT_EQ(apartRun.status, 0) << apartRun;
        EXPECT_EQ(bookFiles(book), bookFiles(plain))
            << "the book differs from the same step's on one file system";
    }

    // A run killed with a file's temporary file written beside it.
    const std::vector<std::string> killed = {"run", "BOOK", "-"};
    const std::string later = "text p02 <<<\nThe seed grew tall.\n>>>\nsize 28\n";
    auto temporaryLeft = [](const fs::path &folder) {
        for (const auto &[path, digest] : bookFiles(folder))
            if (path.find(".plumet.tmp-") != std::string::npos)
                return true;
        return false;
    };
    bool left = false;
    for (int step = 1; step < 100 && !left; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        fs::remove_all(work() / "book-killed");
        fs::remove_all(work() / "store-killed");
        fs::copy(book, work() / "book-killed", fs::copy_options::recursive);
        fs::copy(apart, work() / "store-killed", fs::copy_options::recursive);
        launcher_ = mountedLauncher(work() / "store-killed", work() / "book-killed" / storeName());
        Outcome stopped = twik(on(killed, "book-killed"), later,
                               {{"PLUMET_CRASH_AT_STEP", std::to_string(step)}});
        ASSERT_EQ(stopped.status, -1) << "the run was never killed with a file half put in place";
        left = temporaryLeft(work() / "book-killed");
    }
    ASSERT_TRUE(left);
    Outcome next = twik({"run", "book-killed", "-"}, later);
    EXPECT_EQ(next.status, 0) << next;
    launcher_.clear();
    ASSERT_EQ(twik(on(killed, "plain"), later).status, 0);
    EXPECT_EQ(bookFiles(work() / "book-killed"), bookFiles(plain))
        << "the killed run was not put back whole, or its temporary file stayed";

    if (GetParam() == "git") {
        plumet::testing::AuthorsGit git{book};
        const std::vector<std::string> apartStore = {"--git-dir=" + apart.string(),
                                                     "--work-tree=" + book.string()};
        auto withStore = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.begin(), apartStore.begin(), apartStore.end());
            return arguments;
        };
        EXPECT_EQ(git(withStore({"status", "--porcelain"})), "");
        EXPECT_TRUE(git.succeeds(withStore({"fsck", "--no-progress"})));
    }
}

// A one-line run killed at each point where it changes something, its store
// a file system of its own, so that the book's files have their temporary
// files beside them: after the next step, which only reads, no temporary
// file is left in the book or in its store, and git finds the folder as its
// newest version holds it.
TEST_P(StoreOnItsOwnFileSystem, NoTemporaryFileOutlivesTheStepAfterAKill) {
    if (!canMount(work() / "probe"))
        GTEST_SKIP() << "this user cannot mount a file system in a namespace of its own";
    const fs::path book = makeOriginal();
    const fs::path apart = moveStoreOut(book);

    const fs::path killed = work() / "book-killed";
    const fs::path killedStore = work() / "store-killed";
    int besideTheBook = 0;
    for (int step = 1; step < 100; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        fs::remove_all(killed);
        fs::remove_all(killedStore);
        fs::copy(book, killed, fs::copy_options::recursive);
        fs::copy(apart, killedStore, fs::copy_options::recursive);
        launcher_ = mountedLauncher(killedStore, killed / storeName());
        Outcome stopped = twik({"run", "book-killed", "-"}, "text p02 <<<\nThe seed grew.\n>>>\n",
                               {{"PLUMET_CRASH_AT_STEP", std::to_string(step)}});
        if (stopped.status != -1) {
            EXPECT_EQ(stopped.status, 0) << stopped;
            break;
        }
        waitForGitToEnd(killed);
        for (const std::string &left : temporaryFiles(killed))
            besideTheBook += !left.starts_with(storeName());

        Outcome next = twik({"history", "book-killed"});
        EXPECT_EQ(next.status, 0) << next;
        EXPECT_THAT(temporaryFiles(killed), ::testing::IsEmpty());
        EXPECT_THAT(temporaryFiles(killedStore), ::testing::IsEmpty());
        if (GetParam() == "git") {
            plumet::testing::AuthorsGit git{killed};
            EXPECT_EQ(git({"--git-dir=" + killedStore.string(), "--work-tree=" + killed.string(),
                           "status", "--porcelain"}),
                      "");
        }
    }
    EXPECT_GE(besideTheBook, 1) << "no kill left a book file's temporary file beside it";
}

} // namespace
} // namespace twik::testing
