// Whether the folder still holds exactly what git last found nothing to
// record in, told from file stamps alone: every run of git costs the author a
// process start, and undo and redo ask before each move.
#include "History/GitHistory.hpp"

#include "Platform/FileSystem.hpp"

namespace plumet {

namespace fs = std::filesystem;

static std::string text(const std::optional<FileSystem::FileStamp> &stamp) {
    if (!stamp)
        return "-";
    return std::to_string(stamp->device) + ' ' + std::to_string(stamp->inode) + ' ' +
           std::to_string(stamp->size) + ' ' + std::to_string(stamp->modified) + ' ' +
           std::to_string(stamp->changed);
}

std::optional<GitHistory::FolderState> GitHistory::folderState() const {
    std::optional<std::string> head = headID();
    if (!head)
        return std::nullopt;
    std::optional<std::vector<fs::path>> sources = ignoreRuleSources();
    if (!sources)
        return std::nullopt;
    auto files = FileSystem::stampsBelow(root_, ".git");
    if (!files)
        return std::nullopt;
    FolderState state{{}, {}, std::move(*head)};
    for (const auto &[path, stamp] : *files)
        state.files.emplace_hint(state.files.end(), path, text(stamp));
    // The index lists what is tracked: a file taken out of it by hand shows
    // in "status" although no file of the folder changed.
    sources->push_back(root_ / ".git/index");
    for (const fs::path &source : *sources)
        state.settings.insert_or_assign(source.string(), text(FileSystem::stampOfTarget(source)));
    return state;
}

bool GitHistory::FolderState::isRules(const std::string &path) {
    auto name = fs::path(path).filename();
    return name == ".gitignore" || name == ".gitattributes";
}

std::map<std::string, std::string> GitHistory::FolderState::rules() const {
    std::map<std::string, std::string> stamps;
    for (const auto &[path, stamp] : files) {
        if (isRules(path))
            stamps.emplace_hint(stamps.end(), path, stamp);
    }
    return stamps;
}

void GitHistory::rememberClean(const std::optional<FolderState> &before) const {
    clean_.reset();
    if (!before)
        return;
    std::optional<FolderState> now = folderState();
    if (now && now->files == before->files)
        clean_ = std::move(now);
}

bool GitHistory::isKnownClean() const {
    if (!clean_)
        return false;
    std::optional<FolderState> now = folderState();
    return now && *now == *clean_;
}

} // namespace plumet
