// Whether the folder still holds exactly what git last found nothing to
// record in, told from file stamps alone: every run of git costs the author a
// process start, and undo and redo ask before each move.
#include "History/GitHistory.hpp"

#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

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
    // Taken before any stamp: a file written after it is read gets a newer
    // time than this.
    const long long readAt = FileSystem::stampClock();
    std::optional<std::string> head = headID();
    if (!head)
        return std::nullopt;
    std::optional<std::vector<fs::path>> sources = ignoreRuleSources();
    if (!sources)
        return std::nullopt;
    auto files = FileSystem::stampsBelow(root_, ".git");
    if (!files)
        return std::nullopt;
    std::vector<FileSystem::FileStamp> settings;
    FolderState state{{}, {}, std::move(*head), readAt, 0};
    for (const fs::path &source : *sources) {
        std::optional<FileSystem::FileStamp> stamp = FileSystem::stampOfTarget(source);
        state.settings.insert_or_assign(source.string(), text(stamp));
        if (stamp)
            settings.push_back(*stamp);
    }
    // The index lists what is tracked: a file taken out of it by hand shows
    // in "status" although no file of the folder changed. It is told by its
    // contents, for git writes it again on nearly every step, a moment
    // before its stamp would be read.
    // One larger than any book's (a received one claiming gigabytes) is
    // left to git, which reads no more of it than its header.
    constexpr std::size_t largestIndex = std::size_t(64) << 20;
    const fs::path indexFile = root_ / ".git/index";
    std::optional<std::string> index =
        FileSystem::readRegularFileStart(indexFile, largestIndex + 1);
    std::error_code error;
    if ((!index && fs::exists(fs::symlink_status(indexFile, error))) ||
        (index && index->size() > largestIndex))
        return std::nullopt;
    state.settings.insert_or_assign("index", index ? Hash::sha256Hex(*index) : "-");

    FileSystem::TimeSteps steps;
    for (const auto &[path, stamp] : *files)
        steps.see(stamp);
    for (const FileSystem::FileStamp &stamp : settings)
        steps.see(stamp);
    auto include = [&](const FileSystem::FileStamp &stamp) {
        state.settlesAt = std::max(state.settlesAt, steps.settlesAt(stamp));
    };
    for (const auto &[path, stamp] : *files) {
        include(stamp);
        state.files.emplace_hint(state.files.end(), path, text(stamp));
    }
    for (const FileSystem::FileStamp &stamp : settings)
        include(stamp);
    return state;
}

// Longer than a tick of the clock files are dated with (1 to 10 ms), which
// is all a file just written on a file system with fine times needs, and
// about as long as the run of git that a state not kept costs the next step.
static constexpr long long longestWait = 15'000'000;

void GitHistory::settle(std::optional<FolderState> &state) const {
    if (!state || state->proves() || state->settlesAt - state->readAt >= longestWait)
        return;
    constexpr long long shortestSleep = 250'000;
    for (long long now = FileSystem::stampClock(); now <= state->settlesAt;
         now = FileSystem::stampClock())
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(std::max(state->settlesAt - now + 1, shortestSleep)));
    state = folderState();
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
    if (!before || !before->proves())
        return;
    std::optional<FolderState> now = folderState();
    if (now && now->files == before->files && now->proves())
        clean_ = std::move(now);
}

bool GitHistory::isKnownClean() const {
    if (!clean_)
        return false;
    std::optional<FolderState> now = folderState();
    return now && *now == *clean_;
}

} // namespace plumet
