#pragma once

#include "Base/FileStamp.hpp"
#include "History/Git/FolderRecord.hpp"
#include "History/Version.hpp"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plumet {

// What a git history knows of its versions without asking git, for none of
// it ever changes: what lies below a commit, and the tree a commit holds.
// Kept in memory (the newest versions as last listed, the trees of the few
// versions made or listed lately, which undo and redo go back to) and, for
// the newest version, in the repository's record (FolderRecord), so that the
// next run of Talewick needs no git to know it either. Everything is looked
// up by full id, and what HEAD names is always read afresh: a commit, reset
// or branch switch of the author's shows at once. For one thread at a time.
class GitVersionCache {
  public:
    // The entries of a version's tree, by path.
    using Files = std::map<std::string, FolderRecord::File>;

    // `root` is the book folder, whose ".git" holds the record.
    explicit GitVersionCache(std::filesystem::path root);

    // The record's file, in the repository.
    std::filesystem::path recordFile() const;

    // The tree of the version `id`, when known.
    const Files *files(const std::string &id);
    // Keeps the tree of the version `id`: among the last few (only a full id
    // names one version for good), and in the record when `newest`.
    void keep(const std::string &id, const Files &files, bool newest);

    // The `limit` newest versions below `head` when they were listed or made
    // here; absent when that is not known.
    std::optional<std::vector<Version>> listed(const std::string &head, std::size_t limit) const;
    // The version `head` as the record keeps it, when it does.
    std::optional<Version> recorded(const std::string &head);
    // Keeps a listing whose newest version is HEAD's; `whole` when it holds
    // every version there is.
    void keepListing(std::vector<Version> versions, bool whole);
    void forgetListing();
    // Puts a version made here on top of the listing, when that was listed on
    // top of its parent; and keeps its tree as the newest's.
    void made(const Version &version, const std::optional<std::string> &parent, const Files &files,
              std::size_t longest);

  private:
    // The record as last written, when it is one of this repository's; an
    // empty one of this repository otherwise.
    FolderRecord &record();
    void save();

    std::filesystem::path root_;

    // The newest versions as last listed or made here (newest first, never
    // empty), and whether they are all the versions there are.
    struct Listing {
        std::vector<Version> versions;
        bool whole = false;
    };
    std::optional<Listing> listing_;
    // The trees of the versions made or listed lately, the newest last.
    std::deque<std::pair<std::string, Files>> recent_;
    std::optional<FolderRecord> record_;
    std::optional<FileStamp> recordStamp_;
};

} // namespace plumet
