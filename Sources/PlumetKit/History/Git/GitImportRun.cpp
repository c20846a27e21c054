#include "History/Git/GitImportRun.hpp"

#include "Platform/FileSystem.hpp"

#include <set>
#include <string_view>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view reportPrefix = "fast_import_crash_";
// What fast-import writes into the keep file of a pack it writes.
constexpr std::string_view keepText = "fast-import";

// The names in `folder` now that `wanted` accepts.
template <typename Wanted> std::set<std::string> namesIn(const fs::path &folder, Wanted wanted) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (wanted(name))
            names.insert(std::move(name));
    }
    return names;
}

bool isReport(const std::string &name) { return name.starts_with(reportPrefix); }

// What a failed fast-import leaves in the pack folder when it dies on the
// way: its pack and index still under git's temporary names, and the keep
// file it makes just before it gives them their names.
bool isPackLeftover(const std::string &name) {
    return name.starts_with("tmp_") || (name.starts_with("pack-") && name.ends_with(".keep"));
}

// What is in the repository before a run that a failed run may leave.
struct Before {
    std::set<std::string> reports;
    std::set<std::string> packFiles;
};

// The crash report a failed run's git made, when it is empty: on a full
// disk git makes the file and writes nothing into it. A report of that
// name from before is another git's, whose process had the same id.
void removeEmptyReport(const fs::path &gitFolder, const Before &before, int processID) {
    if (processID <= 0)
        return;
    const std::string name = std::string(reportPrefix) + std::to_string(processID);
    if (before.reports.contains(name))
        return;
    std::optional<FileStamp> report = FileSystem::stamp(gitFolder / name);
    if (report && report->size == 0)
        FileSystem::removeUnopened(gitFolder / name);
}

// The pack files a failed run's git left: each one that came into being
// during the run and that no process has open. A keep file goes only when
// it is fast-import's (its words, or a part of them on a full disk) and
// the pack it keeps has no index: fast-import gives the index its name
// right after it makes the keep file, and a live one's keep stays until
// it ends. Without them, the same version made again (the same pack, of
// the same name) would find the keep file in its way.
void removePackLeftovers(const fs::path &packFolder, const Before &before) {
    for (const std::string &name : namesIn(packFolder, isPackLeftover)) {
        if (before.packFiles.contains(name))
            continue;
        const fs::path file = packFolder / name;
        if (name.ends_with(".keep")) {
            std::optional<std::string> text =
                FileSystem::readRegularFileStart(file, keepText.size() + 1);
            fs::path index = file;
            index.replace_extension(".idx");
            if (!text || !keepText.starts_with(*text) || !FileSystem::sight(index).absent())
                continue;
        }
        FileSystem::removeUnopened(file);
    }
}

} // namespace

GitProgram::Result GitImportRun::run(const GitProgram &program,
                                     const std::vector<std::string> &arguments,
                                     const ProcessStreams &streams) {
    const fs::path gitFolder = program.root() / ".git";
    const fs::path packFolder = gitFolder / "objects" / "pack";
    const Before before{namesIn(gitFolder, isReport), namesIn(packFolder, isPackLeftover)};
    GitProgram::Result result = program.run(arguments, streams);
    if (result.succeeded)
        return result;
    removeEmptyReport(gitFolder, before, result.processID);
    removePackLeftovers(packFolder, before);
    return result;
}

} // namespace plumet
