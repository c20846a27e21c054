// An editor that saves a book file while twik puts its new text in place. A
// save that lands after twik's last look at the file and before its rename
// is one no look can see: strace holds twik in that rename (it delays the
// system call) while the editor saves. The save is kept, and the run is made
// again over it, as for a save that lands earlier.
#include "TwikFixture.hpp"

#include "Platform/FileSystem.hpp"
#include "Platform/Process.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"
#include "Session/BookSession.hpp"
#include "Storage/BookIO.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/syscall.h>

namespace twik::testing {
namespace {

using ::testing::HasSubstr;

// The system calls that put a file in place.
const std::vector<long> renames = {
#ifdef SYS_rename
    SYS_rename,
#endif
    SYS_renameat, SYS_renameat2};

// Whether a process of `program` is inside one of `calls` now.
bool insideCall(const fs::path &program, const std::vector<long> &calls) {
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc", error)) {
        std::error_code gone;
        if (fs::read_symlink(entry.path() / "exe", gone) != program || gone)
            continue;
        std::ifstream state(entry.path() / "syscall");
        long number = -1;
        if (state >> number && std::find(calls.begin(), calls.end(), number) != calls.end())
            return true;
    }
    return false;
}

class EditorSave : public TwikTest {
  protected:
    plumet::testing::GitIsolation isolation_;
};

TEST_F(EditorSave, ASaveInTheMomentBeforeTheFileIsPutInPlaceIsKept) {
    const fs::path strace = "/usr/bin/strace";
    if (!plumet::FileSystem::isExecutableFile(strace))
        GTEST_SKIP() << "strace is missing (scripts/install-deps installs it)";
    // A container may forbid tracing (no ptrace for its processes).
    plumet::ProcessRequest probe;
    probe.program = strace.string();
    probe.arguments = {"-qq", "-o", "/dev/null", "/bin/true"};
    if (!plumet::Process::run(probe).succeeded())
        GTEST_SKIP() << "strace cannot trace a program here";
    const fs::path root = makeBook("text 2 <<<\nOld text.\n>>>\n");
    const fs::path page = root / "pages" / "p02.yaml";
    std::string byHand = plumet::testing::readFile(page);
    ASSERT_EQ(byHand.rfind("template: bottom\n", 0), 0u);
    byHand.replace(0, 16, "template: cloud");

    // A run's first rename puts its note in place, its next one the page
    // file: a plain rename, or an exchange where the file system has one.
    // The leak checker of a sanitized build cannot work in a traced process:
    // it stops it with a fatal error at the end, so it is left out there.
    launcher_ = {strace.string(),
                 "-f",
                 "-qq",
                 "-o",
                 "/dev/null",
                 "-E",
                 "ASAN_OPTIONS=detect_leaks=0",
                 "-e",
                 "trace=rename,renameat,renameat2",
                 "-e",
                 "inject=rename,renameat:delay_enter=3000000:when=2",
                 "-e",
                 "inject=renameat2:delay_enter=3000000:when=1"};
    Outcome run;
    std::thread running([&] { run = twik({"run", "book", "-"}, "text 2 <<<\nNew text.\n>>>\n"); });
    bool saved = false;
    for (int wait = 0, seen = 0; wait < 6000 && !saved; ++wait) {
        // Seen there twice in a row: held, not passing through.
        seen = insideCall(TWIK_PROGRAM, renames) ? seen + 1 : 0;
        if (seen < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // As editors save: a new file renamed over the old one.
        plumet::testing::writeFile(page.string() + ".saving", byHand);
        fs::rename(page.string() + ".saving", page);
        saved = true;
    }
    running.join();
    launcher_.clear();
    ASSERT_TRUE(saved) << "twik never stopped in the page file's rename\n" << run;
    ASSERT_EQ(run.status, 0) << run;

    const plumet::Book onDisk = plumet::BookIO::load(root);
    EXPECT_EQ(onDisk.pages.get("p02")->pageTemplate, plumet::Template::cloud)
        << "the editor's save was lost";
    EXPECT_EQ(onDisk.pages.get("p02")->blocks.at(0).text.at("en"), "New text.");
    plumet::BookSession session(root);
    auto newest = session.history().log(1);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(session.bookAt(newest.front().id), onDisk) << "the version lacks the save";
}

} // namespace
} // namespace twik::testing
