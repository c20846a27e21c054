#include "History/Git/GitUpkeep.hpp"

#include <string>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

// When git's upkeep packs loose objects and merges packs. Both are ours, so
// that `mayBeDue` counts against the limits git is given.
static constexpr std::size_t looseLimit = 6700;
static constexpr std::size_t packLimit = 50;

const std::vector<GitUpkeep::Setting> &GitUpkeep::settings() {
    // git's own defaults, as its documentation gives them, unless a line
    // says why not.
    static const std::vector<Setting> fixed = {
        // What there is to do, and when.
        {"gc.auto", std::to_string(looseLimit)},
        {"gc.autoPackLimit", std::to_string(packLimit)},
        {"gc.bigPackThreshold", "0"},
        {"gc.cruftPacks", "false"},
        {"gc.logExpiry", "1.day.ago"},
        {"gc.packRefs", "true"},
        {"gc.pruneExpire", "2.weeks.ago"},
        {"gc.worktreePruneExpire", "3.months.ago"},
        {"gc.reflogExpire", "90.days.ago"},
        {"gc.reflogExpireUnreachable", "30.days.ago"},
        {"gc.writeCommitGraph", "true"},
        // The merging of packs goes on after the step has returned, as it
        // does for the author's own git.
        {"gc.autoDetach", "true"},
        // Only "gc --aggressive" reads these, which is never run; fixed all
        // the same.
        {"gc.aggressiveDepth", "50"},
        {"gc.aggressiveWindow", "250"},
        // "rerere gc" prunes the records of resolved merges, following
        // whatever links the repository holds there; merges are the
        // author's, and so is that clean-up.
        {"rerere.enabled", "false"},
        {"gc.rerereResolved", "60"},
        {"gc.rerereUnresolved", "15"},

        // How hard packing works: the delta search and its memory.
        {"pack.window", "10"},
        {"pack.depth", "50"},
        {"pack.windowMemory", "0"},
        {"pack.threads", "0"},
        {"pack.deltaCacheSize", "256m"},
        {"pack.deltaCacheLimit", "1000"},
        {"pack.compression", "-1"},
        {"pack.packSizeLimit", "0"},
        {"pack.indexVersion", "2"},
        {"pack.allowPackReuse", "true"},
        {"pack.useBitmaps", "true"},
        {"pack.useSparse", "true"},
        {"pack.writeBitmapHashCache", "true"},
        {"pack.writeBitmapLookupTable", "false"},
        {"pack.writeReverseIndex", "false"},
        {"repack.cruftWindow", "10"},
        {"repack.cruftDepth", "50"},
        {"repack.cruftWindowMemory", "0"},
        {"repack.cruftThreads", "0"},
        {"repack.packKeptObjects", "false"},
        {"repack.useDeltaBaseOffset", "true"},
        {"repack.useDeltaIslands", "false"},
        {"repack.writeBitmaps", "false"},
        // Nothing serves a book over git's "dumb" transports, for which this
        // rewrites two listings after every repack.
        {"repack.updateServerInfo", "false"},

        // How objects are read and stored. A book is mostly pictures, which
        // neither compress nor make deltas against each other: as when
        // versions are made, files above a megabyte are not searched for
        // deltas, which would take seconds for each picture.
        {"core.bigFileThreshold", "1m"},
        {"core.compression", "-1"},
        {"core.looseCompression", "1"},
        {"core.deltaBaseCacheLimit", "96m"},
        {"core.packedGitLimit", "32768g"},
        {"core.packedGitWindowSize", "1g"},
        {"core.commitGraph", "true"},
        {"core.multiPackIndex", "true"},
        {"core.fsync", "committed,-loose-object"},
        {"core.fsyncMethod", "fsync"},
        // Not "core.fsyncObjectFiles": git warns whenever it is given, and
        // what the background upkeep says is kept in "gc.log", which stops
        // every automatic upkeep until it is a day old. A book's own "true"
        // only flushes loose objects one by one, of which the upkeep writes
        // next to none.
        // How long a lock is waited for: -1 would wait for ever on a lock
        // left behind.
        {"core.filesRefLockTimeout", "100"},
        {"core.packedRefsTimeout", "1000"},
    };
    return fixed;
}

const std::vector<GitUpkeep::LeftAlone> &GitUpkeep::leftAlone() {
    static const std::vector<LeftAlone> left = {
        {"gc.<pattern>.reflogExpire",
         "how long the log of the refs a pattern names is kept; expiring a log is a few lines "
         "rewritten, whatever the pattern"},
        {"gc.<pattern>.reflogExpireUnreachable", "as gc.<pattern>.reflogExpire"},
        {"pack.island", "read only when packing with delta islands, which repack.useDeltaIslands "
                        "turns off"},
        {"pack.islandCore", "as pack.island"},
        {"pack.preferBitmapTips",
         "read only when bitmaps are written, which repack.writeBitmaps turns off"},
    };
    return left;
}

bool GitUpkeep::mayBeDue(const fs::path &root) {
    auto count = [](const fs::path &folder, auto counts) {
        std::size_t n = 0;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            n += counts(it->path().filename().string()) ? 1 : 0;
        return n;
    };
    // git estimates the loose objects from the one object folder "17", as
    // 256 times as many as it holds; it packs them past `looseLimit`.
    auto objects = root / ".git" / "objects";
    auto loose = count(objects / "17", [](const std::string &name) {
        return name.size() == 38 || name.size() == 62;
    });
    auto packs = count(objects / "pack", [](const std::string &name) {
        return name.size() > 5 && name.ends_with(".pack");
    });
    return loose > (looseLimit + 255) / 256 || packs > packLimit;
}

void GitUpkeep::runIfDue(const GitProgram &git) {
    try {
        if (!mayBeDue(git.root()))
            return;
        std::vector<std::string> arguments;
        for (const Setting &setting : settings()) {
            arguments.emplace_back("-c");
            arguments.push_back(std::string(setting.name) + "=" + setting.value);
        }
        arguments.insert(arguments.end(), {"gc", "--auto", "--quiet"});
        git.run(arguments);
    } catch (const std::exception &) {
    }
}

} // namespace plumet
