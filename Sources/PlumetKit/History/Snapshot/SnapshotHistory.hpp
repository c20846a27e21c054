#pragma once

#include "Base/FileStamp.hpp"
#include "History/BookHistory.hpp"
#include "History/Snapshot/SnapshotLog.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

// The built-in history: versions kept inside the book folder in
// ".plumet-history", without any outside program. Each version maps every
// tracked file to the SHA-256 of its contents ("log.json"); the contents are
// stored once per digest under "objects". Entries are only appended and
// objects only added.
class SnapshotHistory : public BookHistory {
  public:
    // One version as stored in the log.
    using Entry = SnapshotEntry;

    // The files of one version. Reads objects only by well-formed digests and
    // only when their contents still match them. An object larger than its
    // file's kind may be, or book files larger together than any book's
    // (VersionFiles), is refused with VersionRefused before it is read.
    class Source : public BookSource {
      public:
        Source(std::filesystem::path dir, std::string id, std::map<std::string, std::string> files)
            : dir_(std::move(dir)), id_(std::move(id)), files_(std::move(files)) {}
        std::optional<std::string> data(const std::string &path) const override;
        std::vector<std::string> list(const std::string &path) const override;

      private:
        std::filesystem::path dir_; // the ".plumet-history" folder
        std::string id_;
        std::map<std::string, std::string> files_;
        mutable bool bookWeighed_ = false; // the book files found no larger than any book's
    };

    explicit SnapshotHistory(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path &root() const override { return root_; }

    std::string kind() const override { return "built-in"; }
    std::optional<Version> commit(const std::string &message) override;
    std::vector<Version> log(std::size_t limit) const override;
    std::optional<Version> readFirstVersion() const override;
    std::optional<std::filesystem::path> damagedLogKept() const override { return damagedLog_; }
    // The store's places as links out of the book (`refuseStoreLinkOut`).
    void checkRepository() const override { refuseStoreLinkOut(root_); }
    std::unique_ptr<BookSource> source(const std::string &versionID) const override;
    std::map<std::string, std::string> contents(const std::string &versionID) const override;
    // "writing" in the store, which the walk of tracked files never enters.
    std::filesystem::path privateFolder() const override;
    std::filesystem::path makePrivateFolder() const override;
    // The store, where the log is replaced, and its objects.
    std::vector<std::filesystem::path> storeFolders() const override;

    // The sorted relative paths of the tracked files: every regular file below
    // the folder except under ".git", ".cache", "exports" and
    // ".plumet-history" and any path ending in ".DS_Store". Symbolic links are
    // not followed, names that are not UTF-8 are skipped, and a folder that
    // cannot be read is passed over. Empty when the book folder itself cannot
    // be read.
    std::vector<std::string> trackedFiles() const;

    // Writes the whole log, replacing "log.json" in one step.
    void save(const std::vector<Entry> &entries) const;

    // The log as stored, oldest first; absent when "log.json" exists but does
    // not decode, empty when there is none.
    std::optional<std::vector<Entry>> readEntries() const;

    // A new version id: 8 lower-case hex digits from `draw`, drawn again while
    // an entry of the log already has it.
    static std::string freshID(const SnapshotLog::Entries &entries,
                               const std::function<std::string()> &draw);

    static constexpr const char *folderName = ".plumet-history";

    // Throws BookIOError naming the link when the store, its objects or its
    // log lead out of the book through a link.
    static void refuseStoreLinkOut(const std::filesystem::path &root);

    // A test's own step, run with a file's path (from the book folder) each
    // time this history has read the file, before it looks whether the file
    // changed meanwhile, and with an empty path each time a commit has read
    // every file, before it looks at them all again: there the test changes
    // a file as an editor saving it would. It may run on several threads at
    // once. Tests set it, nothing else does; an empty function removes it.
    static void setAfterReadingHook(std::function<void(const std::string &path)> hook);

  protected:
    RecordRestore restoreFiles(const std::string &versionID, const std::optional<std::string> &base,
                               const std::function<void()> &beforeWriting) override;
    // The book's own files (its YAML files and ".gitignore") compared by
    // their contents, which a time put back or a file system of coarse
    // times never hides; other files (pictures) by their stamps where this
    // history read them before and they have not changed since.
    bool mayHaveChanges() const override;
    void refuseLosingFiles(const std::string &versionID,
                           const std::optional<std::string> &base) const override;

  private:
    std::filesystem::path dir() const { return root_ / folderName; }
    bool storeLeadsOut() const;

    // What a file of the folder other than the book's own held when this
    // history last read it, known by the stamp it had then: while the stamp
    // stays, a commit or a look for changes need not read it again.
    struct Known {
        FileStamp stamp;
        std::string digest;
    };
    std::optional<std::string> knownDigest(const std::string &path, const FileStamp &stamp) const;
    void remember(const std::string &path, const FileStamp &stamp, const std::string &digest,
                  long long readAt) const;
    // The digest of every path's file, as `commit` records them: each
    // content the store lacks is stored; a file that cannot be recorded has
    // none, and one that keeps changing while it is read has the one it has
    // in `newest`, if any.
    std::vector<std::optional<std::string>>
    storeContents(const std::vector<std::string> &paths,
                  const std::map<std::string, std::string> &newest) const;

    std::filesystem::path root_;
    std::optional<std::filesystem::path> damagedLog_;
    mutable std::mutex knownMutex_;
    mutable std::map<std::string, Known> known_;
};

} // namespace plumet
