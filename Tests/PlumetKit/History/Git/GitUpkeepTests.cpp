#include "History/Git/GitUpkeep.hpp"

#include "PlumetKit/History/HistoryFixture.hpp"

#include "Platform/Process.hpp"
#include "Support/ScopedEnvironment.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// Runs the real git, outside the code under test.
ProcessResult git(const fs::path &in, const std::vector<std::string> &args) {
    ProcessRequest request;
    request.program = testing::gitProgram;
    request.arguments = {"-C", in.string()};
    request.arguments.insert(request.arguments.end(), args.begin(), args.end());
    request.environment = Process::currentEnvironment();
    return Process::run(request);
}

// Every setting git's own documentation lists (`git help --config`).
std::set<std::string> settingsGitKnows() {
    ProcessResult listed = git(fs::temp_directory_path(), {"help", "--config"});
    EXPECT_TRUE(listed.succeeded()) << listed.errorOutput;
    std::set<std::string> names;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            names.insert(line);
    return names;
}

bool underUpkeep(const std::string &name) {
    return name.starts_with("gc.") || name.starts_with("pack.") || name.starts_with("repack.");
}

// Every setting git lists under "gc.", "pack." and "repack." is given a
// value of ours or is named as left alone, with why: a newer git's new
// setting there fails here until it is judged. Every setting we give is one
// git knows, spelt as it spells it.
TEST(GitUpkeep, EverySettingOfGitsUpkeepIsOursOrJudgedHarmless) {
    testing::GitIsolation isolation;
    const std::set<std::string> known = settingsGitKnows();
    ASSERT_GT(std::count_if(known.begin(), known.end(), underUpkeep), 20);
    std::set<std::string> ours, left;
    for (const GitUpkeep::Setting &setting : GitUpkeep::settings()) {
        EXPECT_TRUE(ours.insert(std::string(setting.name)).second) << setting.name << " twice";
        EXPECT_EQ(known.count(std::string(setting.name)), 1u)
            << setting.name << " is no setting this git knows";
        EXPECT_FALSE(setting.value.empty()) << setting.name;
    }
    for (const GitUpkeep::LeftAlone &alone : GitUpkeep::leftAlone()) {
        left.insert(std::string(alone.name));
        EXPECT_EQ(known.count(std::string(alone.name)), 1u) << alone.name;
        EXPECT_FALSE(alone.why.empty()) << alone.name;
        EXPECT_EQ(ours.count(std::string(alone.name)), 0u) << alone.name << " is both";
    }
    for (const std::string &name : known) {
        if (!underUpkeep(name))
            continue;
        EXPECT_TRUE(ours.count(name) + left.count(name) == 1)
            << name << " is read by git's upkeep and neither fixed nor judged harmless";
    }
}

std::size_t packsIn(const fs::path &root) {
    std::size_t packs = 0;
    for (const auto &entry : fs::directory_iterator(root / ".git/objects/pack"))
        packs += entry.path().extension() == ".pack" ? 1 : 0;
    return packs;
}

// A received book that asks git's upkeep for a delta window of fifty
// thousand, the deepest deltas and a merge of packs whenever there are two:
// the upkeep Talewick starts after a version is due only by its own limits,
// and git's gc, repack and pack-objects all run with Talewick's values, as
// git's own trace of the settings each process uses shows.
TEST(GitUpkeep, TheBooksUpkeepSettingsNeverReachTheUpkeep) {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    const fs::path root = folder / "book";
    testing::writeSmallBook(root);
    GitHistory history(root, testing::gitProgram);
    ASSERT_TRUE(history.commit("First"));
    for (const char *setting : {"pack.window=50000", "pack.depth=4095", "gc.autoPackLimit=1",
                                "gc.autoDetach=false", "pack.threads=1"}) {
        std::string text(setting);
        auto equals = text.find('=');
        ASSERT_TRUE(
            git(root, {"config", text.substr(0, equals), text.substr(equals + 1)}).succeeded());
    }
    // Each version is a pack of its own: the upkeep is due by our limit only
    // once there are more than fifty.
    auto take = [&](int n) {
        writeFile(root / "pages/p01.yaml", "template: bottom\n# take " + std::to_string(n) + "\n");
        return history.commit("Take " + std::to_string(n)).has_value();
    };
    for (int n = 1; packsIn(root) < 50; ++n) {
        ASSERT_TRUE(take(n));
        ASSERT_LT(n, 60);
        EXPECT_FALSE(GitUpkeep::mayBeDue(root)) << n;
    }

    const fs::path trace = folder / "trace.json";
    {
        testing::ScopedEnvironment environment;
        environment.set("GIT_TRACE2_EVENT", trace.string());
        environment.set("GIT_TRACE2_CONFIG_PARAMS",
                        "pack.window,pack.depth,pack.threads,gc.autoPackLimit,gc.autoDetach");
        // The fifty-first pack: the version's upkeep is due.
        ASSERT_TRUE(take(100));
        // It goes on in the background, as git's own does.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((packsIn(root) > 2 || fs::exists(root / ".git/gc.pid")) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_LE(packsIn(root), 2u) << "the packs were merged";
    // Whatever the upkeep says in the background is kept in gc.log, and
    // while it is there git starts no automatic upkeep for a day: it says
    // nothing.
    EXPECT_FALSE(fs::exists(root / ".git/gc.log")) << readFile(root / ".git/gc.log");

    // The settings each process of the upkeep (gc and every process it
    // starts, which share its id as their prefix) used: the last value it
    // was given.
    std::map<std::string, std::string> commands; // process id → command
    std::map<std::string, std::map<std::string, std::string>> used;
    std::istringstream lines(readFile(trace));
    for (std::string line; std::getline(lines, line);) {
        auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_discarded())
            continue;
        std::string sid = event.value("sid", "");
        if (event.value("event", "") == "cmd_name")
            commands[sid] = event.value("name", "");
        if (event.value("event", "") == "def_param")
            used[sid][event.value("param", "")] = event.value("value", "");
    }
    std::optional<std::string> gc;
    for (const auto &[sid, name] : commands)
        if (name == "gc")
            gc = sid;
    ASSERT_TRUE(gc) << "no upkeep ran";
    const std::map<std::string, std::string> expected = {{"pack.window", "10"},
                                                         {"pack.depth", "50"},
                                                         {"pack.threads", "0"},
                                                         {"gc.autopacklimit", "50"},
                                                         {"gc.autodetach", "true"}};
    std::set<std::string> upkeep;
    for (const auto &[sid, name] : commands) {
        if (sid != *gc && !sid.starts_with(*gc + "/"))
            continue;
        upkeep.insert(name);
        for (const auto &[param, value] : expected)
            EXPECT_EQ(used[sid][param], value) << name << " used the book's " << param;
    }
    EXPECT_EQ(upkeep.count("pack-objects"), 1u) << "the packs were merged by pack-objects";
}

} // namespace
} // namespace plumet
