// git's index brought up to the versions a killed step made: the branch
// moved to them, and the index they were to get was never put in place.
#include "History/Git/GitHistory.hpp"

#include "Base/ReceivedLimits.hpp"
#include "History/Git/GitIndexCatchUp.hpp"

#include <algorithm>
#include <string_view>

namespace plumet {

// The versions, oldest first, with the parent each was made on (none for a
// first version), that HEAD and its first parents are among `unindexed`,
// made by "Plumet": the versions whose index no step put in place. The
// chain ends at the first that is not, since an index brought up to any
// other version would take back what the author's git did.
static std::vector<std::pair<std::string, std::optional<std::string>>>
unindexedChain(const GitProgram &program, const std::string &head,
               const std::vector<std::string> &unindexed) {
    std::vector<std::pair<std::string, std::optional<std::string>>> chain;
    if (std::find(unindexed.begin(), unindexed.end(), head) == unindexed.end())
        return chain;
    const std::vector<std::string> arguments = {
        "log",           "--first-parent",        "-n", std::to_string(unindexed.size()),
        "--no-decorate", "--format=%H %P%x1f%cn", head};
    GitProgram::Result listing =
        program.run(arguments, std::nullopt, unindexed.size() * ReceivedLimits::longestLogLine);
    if (!listing.succeeded)
        throw GitProgram::failure(arguments, listing);
    std::string_view lines = listing.output;
    while (!lines.empty()) {
        auto end = lines.find('\n');
        if (end == std::string_view::npos)
            break;
        std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end + 1);
        auto separator = line.find('\x1f');
        if (separator == std::string_view::npos ||
            line.substr(separator + 1) != GitHistory::committerName)
            break;
        std::string_view ids = line.substr(0, separator);
        auto blank = ids.find(' ');
        std::string id(ids.substr(0, blank));
        if (chain.empty() ? id != head : id != chain.back().second)
            break;
        if (std::find(unindexed.begin(), unindexed.end(), id) == unindexed.end())
            break;
        std::optional<std::string> parent;
        if (blank != std::string_view::npos && blank + 1 < ids.size())
            parent = std::string(ids.substr(blank + 1, ids.find(' ', blank + 1) - blank - 1));
        chain.emplace_back(std::move(id), std::move(parent));
        if (!chain.back().second)
            break;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

bool GitHistory::catchUpIndex(GitRepositoryState &repository) const {
    const std::vector<std::string> &unindexed = indexLock().unindexed();
    if (unindexed.empty() || !repository.index || !repository.head.id)
        return false;
    bool changed = false;
    for (const auto &[id, parent] : unindexedChain(program_, *repository.head.id, unindexed)) {
        Files before = parent ? versionFiles(*parent, false).files : Files{};
        Files after = id == *repository.head.id ? repository.files : versionFiles(id, false).files;
        changed = GitIndexCatchUp::bringUp(repository.index->entries, before, after) || changed;
    }
    return changed;
}

} // namespace plumet
