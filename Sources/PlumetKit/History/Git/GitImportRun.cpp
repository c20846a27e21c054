#include "History/Git/GitImportRun.hpp"

#include "Platform/FileSystem.hpp"

#include <optional>
#include <set>
#include <string_view>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

static constexpr std::string_view reportPrefix = "fast_import_crash_";

// The names of the crash reports in the repository now.
static std::set<std::string> reportsIn(const fs::path &gitFolder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(gitFolder, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(reportPrefix))
            names.insert(std::move(name));
    }
    return names;
}

GitProgram::Result GitImportRun::run(const GitProgram &program,
                                     const std::vector<std::string> &arguments,
                                     const ProcessStreams &streams) {
    const fs::path gitFolder = program.root() / ".git";
    const std::set<std::string> before = reportsIn(gitFolder);
    GitProgram::Result result = program.run(arguments, streams);
    if (result.succeeded || result.processID <= 0)
        return result;
    const std::string name = std::string(reportPrefix) + std::to_string(result.processID);
    // A report of that name from before is another git's, whose process
    // had the same id.
    if (before.contains(name))
        return result;
    std::optional<FileStamp> report = FileSystem::stamp(gitFolder / name);
    std::error_code ignored;
    if (report && report->size == 0)
        fs::remove(gitFolder / name, ignored);
    return result;
}

} // namespace plumet
