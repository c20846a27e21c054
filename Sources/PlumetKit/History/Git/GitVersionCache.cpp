/*
 * Answers questions about versions from memory and from a small record file in ".git", without
 * asking git. record() loads that file lazily and reads it again only when its stamp or the
 * repository's objects folder changes. Each change to the newest version's tree, or to HEAD's
 * version, goes through save(), which rewrites the file and notes its new stamp. Trees are looked
 * up first as the record's newest, then among the last four kept in memory. The listing lives only
 * in memory: made() extends it, and keepListing() replaces it.
 */
#include "History/Git/GitVersionCache.hpp"

#include "History/Git/GitRefs.hpp"
#include "Platform/FileSystem.hpp"

#include <algorithm>

namespace plumet {

namespace fs = std::filesystem;

GitVersionCache::GitVersionCache(fs::path root) : root_(std::move(root)) {}

fs::path GitVersionCache::recordFile() const { return root_ / ".git" / "plumet-record"; }

// Which repository the record belongs to: its objects folder, as the file
// system numbers it. A copy, a clone or an unpacked zip has another.
static std::optional<std::string> storeOf(const fs::path &root) {
    std::optional<FileSystem::EntryLook> objects = FileSystem::look(root / ".git" / "objects");
    // A missing or non-folder objects path gives no store, so the record is neither read nor
    // saved.
    if (!objects || !objects->folder)
        return std::nullopt;
    return std::to_string(objects->stamp.device) + ":" + std::to_string(objects->stamp.inode);
}

FolderRecord &GitVersionCache::record() {
    std::optional<std::string> store = storeOf(root_);
    std::optional<FileStamp> stamp = FileSystem::stamp(recordFile());
    // The cached record is reused only while both the repository and the file's stamp are
    // unchanged since it was last read or written; a file rewritten by another run shows a new
    // stamp and is read again.
    if (record_ && store && record_->store == *store && stamp == recordStamp_)
        return *record_;
    record_ = FolderRecord{store.value_or(""), {}, {}, {}};
    recordStamp_ = stamp;
    if (!store || !stamp)
        return *record_;
    std::optional<std::string> text =
        FileSystem::readRegularFileStart(recordFile(), FolderRecord::largest + 1);
    std::optional<FolderRecord> read = text ? FolderRecord::decode(*text) : std::nullopt;
    // A record copied in from another repository names another store and is dropped, leaving the
    // empty one.
    if (read && read->store == *store)
        record_ = std::move(*read);
    return *record_;
}

void GitVersionCache::save() {
    if (!record_ || record_->store.empty())
        return;
    // Only a help: a record that cannot be written leaves the next step to
    // ask git.
    try {
        FileSystem::ReplacementFile file(recordFile(),
                                         FileSystem::ReplacementFile::Target::regularFile);
        file.write(FolderRecord::encode(*record_));
        file.commit(FileSystem::Durability::cached);
        // Noting the stamp of this write keeps the next record() from reading the file back.
        recordStamp_ = FileSystem::stamp(recordFile());
    } catch (const std::exception &) {
        // A cleared stamp differs from any existing file's stamp, so the next record() reads
        // whatever is on disk.
        recordStamp_.reset();
    }
}

const GitVersionCache::Files *GitVersionCache::files(const std::string &id) {
    FolderRecord &kept = record();
    if (kept.newest == id)
        return &kept.files;
    for (const auto &[known, files] : recent_)
        if (known == id)
            return &files;
    return nullptr;
}

void GitVersionCache::keep(const std::string &id, const Files &files, bool newest) {
    if (newest) {
        FolderRecord &kept = record();
        // Writes only on a change, so keeping the same newest tree again costs no file write.
        if (kept.newest != id || kept.files != files) {
            kept.newest = id;
            kept.files = files;
            save();
        }
    }
    // Only a full id enters the recent list, and each id at most once; the record's newest is set
    // whatever the id.
    if (!GitRefs::idOf(id + "\n") ||
        std::any_of(recent_.begin(), recent_.end(),
                    [&](const auto &known) { return known.first == id; }))
        return;
    constexpr std::size_t most = 4;
    if (recent_.size() == most)
        recent_.pop_front();
    recent_.emplace_back(id, files);
}

std::optional<std::vector<Version>> GitVersionCache::listed(const std::string &head,
                                                            std::size_t limit) const {
    // Example: with ten versions kept and not whole, a limit of 5 gives five and a limit of 20
    // gives nothing; if whole, a limit of 20 gives all ten.
    if (listing_ && listing_->versions.front().id == head &&
        (listing_->whole || limit <= listing_->versions.size())) {
        auto count = std::min(limit, listing_->versions.size());
        return std::vector<Version>(listing_->versions.begin(),
                                    listing_->versions.begin() +
                                        static_cast<std::ptrdiff_t>(count));
    }
    return std::nullopt;
}

std::optional<Version> GitVersionCache::recorded(const std::string &head) {
    const FolderRecord &kept = record();
    if (kept.head && kept.head->id == head)
        return kept.head;
    return std::nullopt;
}

void GitVersionCache::keepListing(std::vector<Version> versions, bool whole) {
    if (versions.empty())
        return;
    FolderRecord &kept = record();
    // The record keeps only the listing's newest version, and the file is rewritten only when that
    // version changed.
    if (kept.head != versions.front()) {
        kept.head = versions.front();
        save();
    }
    listing_ = Listing{std::move(versions), whole};
}

void GitVersionCache::forgetListing() { listing_.reset(); }

void GitVersionCache::made(const Version &version, const std::optional<std::string> &parent,
                           const Files &files, std::size_t longest) {
    // The new version's one parent is the one it was made on: its log is
    // that version's with it on top.
    if (listing_ && parent && listing_->versions.front().id == *parent) {
        listing_->versions.insert(listing_->versions.begin(), version);
        // Dropping the oldest to stay within `longest` means the listing no longer holds every
        // version.
        if (listing_->versions.size() > longest) {
            listing_->versions.pop_back();
            listing_->whole = false;
        }
    } else {
        listing_.reset();
    }
    FolderRecord &kept = record();
    kept.head = version;
    // Passing false stops keep() from saving; newest and files are set below, so the file is
    // written once.
    keep(version.id, files, false);
    kept.newest = version.id;
    kept.files = files;
    save();
}

} // namespace plumet
