#include "History/BookHistory.hpp"

#include "History/ChangeJournal.hpp"

#include <string_view>

namespace plumet {

static constexpr std::string_view undoPrefix = "Undo: ";
static constexpr std::string_view redoPrefix = "Redo: ";

static bool startsWith(const std::string &text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

BookHistory::UndoState BookHistory::undoState(const std::vector<Version> &log) {
    std::size_t window = std::min(log.size(), undoWindow);
    long counter = 0;
    std::size_t walked = 0;
    for (; walked < window; ++walked) {
        const auto &message = log[walked].message;
        if (startsWith(message, undoPrefix))
            ++counter;
        else if (startsWith(message, redoPrefix))
            --counter;
        else
            break;
    }
    UndoState state;
    state.real.assign(log.begin() + static_cast<std::ptrdiff_t>(walked),
                      log.begin() + static_cast<std::ptrdiff_t>(window));
    state.depth = counter < 0 ? 0 : static_cast<std::size_t>(counter);
    return state;
}

std::optional<Version> BookHistory::firstVersion() const {
    try {
        return readFirstVersion();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

BookHistory::UndoState BookHistory::undoState() const { return undoState(log(undoWindow)); }

// Undo and redo need the run of "Undo: " and "Redo: " versions on top of
// the log and the version just below the one the folder holds, which nearly
// always lie among the newest few: those are read first, and the whole
// window only when they do not reach that far.
std::vector<Version> BookHistory::undoLog() const {
    constexpr std::size_t firstRead = 32;
    std::vector<Version> recent = log(firstRead);
    if (recent.size() < firstRead)
        return recent;
    UndoState state = undoState(recent);
    std::size_t walked = recent.size() - state.real.size();
    if (walked + state.depth + 1 < recent.size())
        return recent;
    return log(undoWindow);
}

// A history that cannot be read offers nothing to step to: undo and redo
// themselves say why.
bool BookHistory::canUndo() const {
    try {
        auto state = undoState();
        return state.depth + 1 < state.real.size();
    } catch (const std::exception &) {
        return false;
    }
}

bool BookHistory::canRedo() const {
    try {
        return undoState().depth > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// A folder edited by hand since the newest version would lose those edits to
// the files a restore writes; recording them first keeps them one undo away.
// The restore then removes only files of the version from before, so a file
// added by hand stays in the folder as an untracked file would. An empty
// history has no newest version to compare with and is left alone. The log
// is read again only when the edits became a version.
std::optional<std::string> BookHistory::keepOutsideChanges(std::vector<Version> &log) {
    if (log.empty())
        return std::nullopt;
    auto base = log.front().id;
    if (mayHaveChanges() && commit(outsideChangesMessage))
        log = this->log(undoWindow);
    return base;
}

std::optional<Version>
BookHistory::recordOutsideChanges(const std::vector<std::string> &bookFiles) {
    if (log(1).empty() || !mayHaveChanges())
        return std::nullopt;
    return commitBook(outsideChangesMessage, bookFiles);
}

// Every file of the newest version is written over or removed by going back
// to any other: one the history cannot keep stops the step before the edits
// made by hand become a version, and before any file is written.
void BookHistory::refuseLosingNewestFiles(const std::vector<Version> &log) const {
    if (!log.empty())
        refuseLosingFiles(log.front().id, log.front().id);
}

void BookHistory::restore(const std::string &versionID) {
    auto held = holdStore();
    auto newest = log(1);
    refuseLosingNewestFiles(newest);
    auto base = keepOutsideChanges(newest);
    refuseLosingFiles(versionID, base);
    restoreFiles(versionID, base, {});
}

std::optional<Version> BookHistory::restore(const std::string &versionID,
                                            const std::string &message) {
    auto held = holdStore();
    auto newest = log(1);
    refuseLosingNewestFiles(newest);
    auto base = keepOutsideChanges(newest);
    if (newest.empty()) {
        restoreFiles(versionID, base, {});
        return commit(message);
    }
    return bringBack(versionID, base, message);
}

// A restored state that cannot be recorded, or is written only in part,
// would ride along unseen into the next version: the newest version's files
// go back first, and a process that dies half way has noted what to put back.
// A step refused before its first file has nothing to put back, and leaves
// no note that a later step would have to finish.
std::optional<Version> BookHistory::bringBack(const std::string &versionID,
                                              const std::optional<std::string> &base,
                                              const std::string &message) {
    refuseLosingFiles(versionID, base);
    bool noted = false;
    auto note = [&] {
        ChangeJournal::write(*this, ChangeNote{.bringsBack = versionID});
        noted = true;
    };
    std::optional<Version> version;
    try {
        version = restoreFiles(versionID, base, note)(message);
    } catch (...) {
        if (noted) {
            try {
                ChangeJournal::recover(*this, root());
            } catch (...) {
            }
        }
        throw;
    }
    if (noted)
        ChangeJournal::finish(*this);
    return version;
}

std::optional<Version> BookHistory::undo() {
    auto current = undoLog();
    if (undoState(current).real.size() < 2)
        return std::nullopt;
    // Where the step stands is read again once the store is held.
    auto held = holdStore();
    current = undoLog();
    refuseLosingNewestFiles(current);
    auto base = keepOutsideChanges(current);
    auto [real, depth] = undoState(current);
    if (depth + 1 >= real.size())
        return std::nullopt;
    return bringBack(real[depth + 1].id, base, std::string(undoPrefix) + real[depth].message);
}

std::optional<Version> BookHistory::redo() {
    auto current = undoLog();
    if (undoState(current).depth == 0)
        return std::nullopt;
    auto held = holdStore();
    current = undoLog();
    refuseLosingNewestFiles(current);
    auto base = keepOutsideChanges(current);
    auto [real, depth] = undoState(current);
    if (depth < 1 || depth > real.size())
        return std::nullopt;
    return bringBack(real[depth - 1].id, base, std::string(redoPrefix) + real[depth - 1].message);
}

} // namespace plumet
