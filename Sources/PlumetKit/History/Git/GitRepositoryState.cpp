/*
 * Answers what the author's index says for one step of a history: its plain entry for a path,
 * whether a sparse checkout marks a path, and whether such a path is really missing from the
 * folder. Lookups binary-search the index's entries, so they hold only while those entries are
 * sorted by path. `readIndex` tries the own reading of the file first, then looks at the file
 * itself, and asks git for its listing only once it knows the file is there and opens.
 */
#include "History/Git/GitRepositoryState.hpp"

#include "History/Git/GitIndexListing.hpp"
#include "History/Git/GitProgram.hpp"
#include "History/VersionFiles.hpp"
#include "Platform/FileSystem.hpp"

#include <algorithm>
#include <system_error>

namespace plumet {

// The index's entry at exactly `path` (the first of a conflict's sides).
static const GitIndexFile::Entry *entryAt(const GitIndexFile::Index &index, std::string_view path) {
    // Lower bound on the path finds its first entry, the lowest stage when a conflict lists the
    // path more than once.
    auto found = std::lower_bound(index.entries.begin(), index.entries.end(), path,
                                  [](const GitIndexFile::Entry &entry, std::string_view wanted) {
                                      return entry.path < wanted;
                                  });
    return found != index.entries.end() && found->path == path ? &*found : nullptr;
}

const GitIndexFile::Entry *GitRepositoryState::entry(std::string_view path) const {
    if (!index)
        return nullptr;
    const GitIndexFile::Entry *found = entryAt(*index, path);
    // A conflicted path, whose first entry has a stage above 0, and a sparse folder entry both
    // give null.
    return found && found->stage == 0 && !found->isSparseFolder() ? found : nullptr;
}

bool GitRepositoryState::isSkipped(std::string_view path) const {
    if (!index)
        return false;
    if (const GitIndexFile::Entry *found = entryAt(*index, path); found && found->skipWorktree)
        return true;
    // A sparse index names each folder it leaves out, with its "/".
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        // For "a/b/c.md" this asks for "a/" and then "a/b/", each folder with its slash as a
        // sparse index names it.
        const GitIndexFile::Entry *folder = entryAt(*index, path.substr(0, slash + 1));
        if (folder && folder->isSparseFolder())
            return true;
    }
    return false;
}

std::optional<GitIndexFile::Index> GitRepositoryState::readIndex(const GitProgram &program,
                                                                 bool sha256) {
    const std::filesystem::path dotGit = program.root() / ".git";
    if (std::optional<GitIndexFile::Index> index = GitIndexFile::read(dotGit, sha256))
        return index;
    FileSystem::Sighting seen = FileSystem::sight(dotGit / "index");
    if (seen.absent())
        return std::nullopt;
    // What this user may not read, the author's git may not read either:
    // asking it would only say so in its own words.
    int error = seen.unseen() ? seen.error : FileSystem::openingError(dotGit / "index");
    // No error means the file opens, so only its contents defeated the own reading, and git's
    // listing is asked instead.
    if (error)
        throw GitIndexListing::notReadable(program, std::generic_category().message(error));
    return GitIndexListing::list(program, sha256);
}

bool GitRepositoryState::isRead(const std::string &path, const FolderRecord::File &file) {
    return VersionFiles::isRecordable(path, file.isFile(), file.size);
}

bool GitRepositoryState::leftOut(const std::filesystem::path &root, const std::string &path) const {
    if (!isSkipped(path))
        return false;
    std::optional<FileSystem::EntryLook> look = FileSystem::look(root / path);
    // A marked path the folder holds as a regular file is not left out; no entry there, or an
    // entry of another kind, is.
    return !look || !look->regularFile;
}

} // namespace plumet
