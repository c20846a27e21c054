#pragma once

#include "History/Git/FolderRecord.hpp"
#include "History/Git/GitIndexFile.hpp"
#include "History/Git/GitRefs.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace plumet {

class GitProgram;

// The author's repository as one step of a git history finds it, under git's
// index lock (GitIndexLock): the version HEAD names and its tree, and the
// author's index, which tells which files lie outside a sparse checkout and
// which files the author's git knows to be unchanged.
struct GitRepositoryState {
    GitRefs::Head head;
    // HEAD's tree by path (empty while the branch has no version), without
    // the entries whose names are not UTF-8, which Talewick never names.
    std::map<std::string, FolderRecord::File> files;
    // The files of HEAD's tree whose blobs git lacks: those it listed
    // without a size (`files` holds each with size 0), and those a step found
    // missing since. No version made on one is kept in the cache, which would
    // take its size for known.
    std::set<std::string> lost;
    // Absent when the repository has none (`readIndex`).
    std::optional<GitIndexFile::Index> index;

    // The index of the repository `program` works on, as the author's git
    // reads it: Talewick's own reading (GitIndexFile), or git's listing of
    // it where that reads none (GitIndexListing). Absent when the folder
    // shows no index at all. Throws CommandError, naming it and saying what
    // the author can do, when this user may not read it, or git cannot read
    // it either: an index is never taken for none, for without it every file
    // a sparse checkout leaves out would look gone.
    static std::optional<GitIndexFile::Index> readIndex(const GitProgram &program, bool sha256);

    // The index's entry for a file at `path`, or null.
    const GitIndexFile::Entry *entry(std::string_view path) const;

    // Whether the index marks `path` as outside a sparse checkout:
    // "skip-worktree", or inside a folder a sparse index leaves out whole.
    bool isSkipped(std::string_view path) const;

    // Whether the entry `file` at `path` of a version is one Talewick reads,
    // records and brings back: a regular file no larger than any of its kind
    // (VersionFiles::largest). Every other entry (a link, another
    // repository's version, a larger file) passes from version to version
    // unchanged.
    static bool isRead(const std::string &path, const FolderRecord::File &file);

    // Whether the file at `path` is left out of the folder by a sparse
    // checkout: marked so, and the folder holds no file there. git keeps
    // such a file in every version whatever the folder lacks, and so does
    // Talewick. A mark on a file the folder holds hides nothing from
    // Talewick: a received index may mark the book's own files, and their
    // edits must still be recorded, and never written over unrecorded.
    bool leftOut(const std::filesystem::path &root, const std::string &path) const;
};

} // namespace plumet
