/*
 * Brings the index up to a new version for each path that differs between `parent` and `version`.
 * A path whose index entry still matches the parent is removed, replaced or inserted to match the
 * version. Paths in conflict, marked skip-worktree or inside a left-out sparse folder are left
 * alone, and so is any change the author has staged. The result says whether any entry changed.
 */
#include "History/Git/GitIndexCatchUp.hpp"

#include <algorithm>
#include <optional>
#include <set>

namespace plumet {

using Entry = GitIndexFile::Entry;

// The entries at `path`, all stages, as a range of the sorted entries.
static std::pair<std::vector<Entry>::iterator, std::vector<Entry>::iterator>
entriesAt(std::vector<Entry> &entries, const std::string &path) {
    // The entries must be sorted by path. With no entry at `path` the range is empty, and `first`
    // is where one would be inserted.
    auto first = std::lower_bound(
        entries.begin(), entries.end(), path,
        [](const Entry &entry, const std::string &wanted) { return entry.path < wanted; });
    auto last = first;
    while (last != entries.end() && last->path == path)
        ++last;
    return {first, last};
}

// Whether a folder of a sparse index, left out whole, holds `path`.
static bool inLeftOutFolder(std::vector<Entry> &entries, const std::string &path) {
    // For "a/b/c" this looks up "a/" and "a/b/", the folder entries with their trailing slash.
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        auto [first, last] = entriesAt(entries, path.substr(0, slash + 1));
        if (first != last && first->isSparseFolder())
            return true;
    }
    return false;
}

static bool holds(const std::optional<Entry> &entry, const FolderRecord::File *file) {
    // Both absent counts as a match: a file new in the version, with no entry yet.
    if (!entry || !file)
        return !entry && !file;
    return entry->mode == file->mode && entry->object == file->object;
}

bool GitIndexCatchUp::bringUp(std::vector<Entry> &entries, const Files &parent,
                              const Files &version) {
    std::set<std::string> changed;
    for (const auto &[path, file] : version) {
        auto before = parent.find(path);
        if (before == parent.end() || !(before->second == file))
            changed.insert(path);
    }
    for (const auto &[path, file] : parent)
        if (version.count(path) == 0)
            changed.insert(path);

    bool any = false;
    for (const std::string &path : changed) {
        auto [first, last] = entriesAt(entries, path);
        if (std::distance(first, last) > 1 || (first != last && first->stage != 0) ||
            (first != last && first->skipWorktree) || inLeftOutFolder(entries, path))
            continue;
        std::optional<Entry> entry;
        if (first != last)
            entry = *first;
        auto before = parent.find(path);
        auto after = version.find(path);
        // An entry that differs from the parent holds the author's own staged change, which is
        // kept.
        if (!holds(entry, before == parent.end() ? nullptr : &before->second))
            continue;
        any = true;
        if (after == version.end()) {
            // The path is in the parent here, so the match above guarantees an entry at `first`.
            entries.erase(first);
            continue;
        }
        Entry brought = entry.value_or(Entry{path, {}, {}});
        brought.mode = after->second.mode;
        brought.object = after->second.object;
        // A zeroed stat no longer matches the file, so git checks the file again.
        brought.stat = {};
        brought.intentToAdd = false;
        if (first != last)
            *first = std::move(brought);
        else
            entries.insert(first, std::move(brought));
    }
    return any;
}

} // namespace plumet
