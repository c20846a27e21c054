// A book whose history store is a file system of its own (".git" or
// ".plumet-history" mounted inside the book folder, as an author may keep a
// repository on another disk): every step makes its temporary files on the
// file system of the file they become, so a run, an undo and a redo do there
// what they do in any book. The store is mounted for each run of twik in a
// mount namespace of its own, which leaves the machine's mounts alone; where
// this user cannot mount (only the superuser may), the test is skipped.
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
    plumet::testing::GitIsolation isolation;
    if (GetParam() == "built-in")
        fs::create_directories(work() / "book" / plumet::SnapshotHistory::folderName);
    fs::path book = makeBook(picturesScript());
    fs::path plain = work() / "plain";
    fs::copy(book, plain, fs::copy_options::recursive);

    // The store moves out, and each run of twik finds it mounted in place.
    const fs::path apart = work() / "store";
    fs::rename(book / storeName(), apart);
    fs::create_directory(book / storeName());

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

} // namespace
} // namespace twik::testing
