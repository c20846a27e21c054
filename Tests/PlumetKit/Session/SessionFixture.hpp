#pragma once

#include "History/BookHistory.hpp"
#include "History/Snapshot/SnapshotHistory.hpp"
#include "Model/TrimSize.hpp"
#include "Platform/CrashPoint.hpp"
#include "Session/BookSession.hpp"

#include "PlumetKit/History/HistoryFixture.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace plumet::testing {

// Every file below the folder with its bytes, history stores included, so a
// comparison sees any change to the book, its pictures or its versions. Git's
// index and the git history's record of the folder are left out: they only
// cache what the folder and the versions hold, and change no version. Without `stores`, the
// history stores (".git", ".plumet-history") are left out altogether, and
// so are folders this user may not read.
inline std::map<std::string, std::string> everyFile(const std::filesystem::path &root,
                                                    bool stores = true) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto &entry :
         fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
        auto relative = fs::relative(entry.path(), root);
        auto top = relative.begin()->string();
        if (!stores && (top == ".git" || top == SnapshotHistory::folderName))
            continue;
        if (entry.is_regular_file() && relative != ".git/index" && relative != ".git/plumet-record")
            files[relative.string()] = readFile(entry.path());
    }
    return files;
}

// The keys whose values differ between two maps of paths (two listings of a
// folder, two versions' files): added, removed or changed.
inline std::set<std::string> changedPaths(const std::map<std::string, std::string> &before,
                                          const std::map<std::string, std::string> &after) {
    std::set<std::string> changed;
    for (const auto &[path, what] : after)
        if (!before.contains(path) || before.at(path) != what)
            changed.insert(path);
    for (const auto &[path, what] : before)
        if (!after.contains(path))
            changed.insert(path);
    return changed;
}

// The messages of the newest versions, newest first.
inline std::vector<std::string> messages(const BookHistory &history) {
    std::vector<std::string> result;
    for (const auto &version : history.log(50))
        result.push_back(version.message);
    return result;
}

// A session test run on both histories: the session chooses git when it can,
// and a folder that already keeps snapshots stays with them.
class SessionOnEitherHistory : public ::testing::TestWithParam<std::string> {
  protected:
    // A new book folder made by `create`, on the history under test.
    BookSession makeBook(const std::string &lang = "en") {
        if (GetParam() == "built-in")
            std::filesystem::create_directories(folder_ / SnapshotHistory::folderName);
        return BookSession::create(folder_.path(), "Fox", lang, TrimSize::named("square-8.5"));
    }

    GitIsolation isolation_;
    TemporaryFolder folder_;
};

// A test's step at the points where a writer changes the disk
// (CrashPoint), for as long as it lives.
class AtEveryWritingPoint {
  public:
    explicit AtEveryWritingPoint(std::function<void()> step) {
        CrashPoint::setHook(std::move(step));
    }
    ~AtEveryWritingPoint() { CrashPoint::setHook({}); }
    AtEveryWritingPoint(const AtEveryWritingPoint &) = delete;
    AtEveryWritingPoint &operator=(const AtEveryWritingPoint &) = delete;
};

inline std::string historyName(const ::testing::TestParamInfo<std::string> &info) {
    return info.param == "git" ? "git" : "builtIn";
}

} // namespace plumet::testing
