#pragma once

#include "Base/FileStamp.hpp"
#include "History/BookHistory.hpp"
#include "History/Git/FolderRecord.hpp"
#include "History/Git/GitBranchMove.hpp"
#include "History/Git/GitIndexLock.hpp"
#include "History/Git/GitProgram.hpp"
#include "History/Git/GitRefs.hpp"
#include "History/Git/GitRepositoryState.hpp"
#include "History/Git/GitTree.hpp"
#include "History/Git/GitVersionCache.hpp"
#include "History/VersionFiles.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace plumet {

struct GitSettings;

// The history kept in an ordinary git repository in the book folder: one
// commit per version on the branch HEAD names, made by "Plumet". git is the
// store of versions and nothing more. Talewick reads every byte of a version
// from the book folder itself and hands it to git as a blob; it writes every
// byte of a version brought back into the folder itself, from the blobs git
// gives it. git never reads or writes the book's files (GitProgram), so no
// attribute, filter, encoding or index bit of the folder changes a byte or
// starts a program. Version ids are full commit hashes. Like every history,
// for one thread at a time.
//
// The repository is the author's too, and their own git may work on it at
// any moment. So a version is the newest version's tree with the changes
// Talewick saw applied, and nothing else: the files it reads
// (GitRepositoryState::isRead) that the folder holds otherwise, and those the
// folder shows it no longer holds at all. Every other entry (a link, another
// repository's version, a file larger than Talewick reads, a name that is
// not UTF-8, a file a sparse checkout leaves out of the folder, a file
// Talewick cannot look at or read) passes into the new version unchanged,
// unless the folder holds in its place a file Talewick reads, or a folder of
// them. Each step holds git's own index lock
// (GitIndexLock) from before it reads the branch until the new index is in
// place, moves the branch only from the version it read, and leaves every
// entry of the author's index that the version did not change as it was.
class GitHistory : public BookHistory {
  public:
    // The files of one revision, read through git. A whole book is read in
    // two runs of git, not one per file: the revision's tree is listed once,
    // with every file's size, and the book's YAML files are read together the
    // first time one is asked for; other files (pictures) are read one by one
    // when asked for. A file's size is known before it is read: one larger
    // than its kind may be, or YAML files larger together than any book's
    // (VersionFiles), are never read. Like every source, for one thread at a
    // time.
    class GitSource : public BookSource {
      public:
        GitSource(const GitHistory &history, std::string rev)
            : program_(history.program_), rev_(std::move(rev)) {}
        // Both throw VersionRefused for a revision that holds a path that is
        // no file of a book; `data` also for a file too large to be read, one
        // the revision holds as a link or another repository's version, or
        // one whose blob git lacks. Both throw GitProgram::unreadable for a
        // revision git cannot list, and `data` for a blob git cannot give.
        std::optional<std::string> data(const std::string &path) const override;
        std::vector<std::string> list(const std::string &path) const override;

      private:
        // Every entry of the revision's tree, and the text of its YAML files
        // (by object id) once read.
        struct Tree {
            GitTree files;
            std::optional<std::map<std::string, std::string>> yaml;
        };
        Tree &tree() const;
        void readYAML(Tree &tree) const;
        // "version <the first 8 characters of its id>", as messages name it.
        std::string versionName() const;

        GitProgram program_;
        std::string rev_;
        mutable std::optional<Tree> tree_;
        mutable std::optional<VersionRefused> refused_;
    };

    // Touches nothing; `git` is the program's full path.
    GitHistory(std::filesystem::path root, std::string git);

    const std::filesystem::path &root() const override { return root_; }
    const std::string &git() const { return program_.program(); }

    std::string kind() const override { return "git"; }
    // Refuses while git's index lock is held (after waiting a moment for a
    // git that holds it briefly), while a merge, rebase or the like of the
    // author's is under way, or while the index holds a conflict
    // (GitInProgress). git's lock names no process, so whether it is stale
    // is the author's call, never a guess of ours; only a lock a killed
    // Talewick left is finished here (GitIndexLock).
    void checkReady() const override;
    // What the author's git has under way in the repository of the book
    // folder `root` (a merge, rebase or the like, or a conflict in the index),
    // as `checkReady` refuses it, without waiting for git's lock; absent when
    // nothing is or the folder has no repository of its own.
    static std::optional<std::string> workUnderWay(const std::filesystem::path &root);
    std::optional<Version> commit(const std::string &message) override;
    // The folder's files as FolderScan finds them, the book's own included
    // whatever the ignore rules say.
    std::optional<Version> commitBook(const std::string &message,
                                      const std::vector<std::string> &bookFiles,
                                      const StoredAhead &stored) override;
    using BookHistory::commitBook;
    std::vector<Version> log(std::size_t limit) const override;
    std::optional<Version> readFirstVersion() const override;
    std::unique_ptr<BookSource> source(const std::string &versionID) const override;
    std::map<std::string, std::string> contents(const std::string &versionID) const override;
    // ".git/plumet-writing": no version ever holds anything inside ".git".
    std::filesystem::path privateFolder() const override;
    std::filesystem::path makePrivateFolder() const override;
    // ".git", where the record of the newest version's files is replaced
    // (GitVersionCache).
    std::vector<std::filesystem::path> storeFolders() const override;
    // The files' blobs, stored now in one run of git: the version handed
    // their ids names them without handing git their bytes. Safe to run on
    // another thread beside a step of this history.
    StoredAhead storeAhead(const std::vector<std::string> &files) const override;
    // ReceivedRepository::judge.
    void checkRepository() const override;

    // Makes the folder a repository (branch "main") when it has no ".git".
    void ensureRepo() const;
    // Whether the book folder `root` has a ".git" of any kind. Without one
    // the history holds no version: nothing there is left to read.
    static bool hasRepository(const std::filesystem::path &root);

    // The committer's name and address of every version made here.
    static constexpr const char *committerName = "Plumet";
    static constexpr const char *committerEmail = "plumet@localhost";

    // The record's file, in the repository.
    std::filesystem::path recordFile() const { return cache_.recordFile(); }

  protected:
    // Writes the files of the version that differ from the folder's and
    // removes the files of `base` (absent: HEAD) it lacks, of the files
    // Talewick reads (GitRepositoryState::isRead); nothing else in the folder
    // is written or removed, and no file a sparse checkout leaves out is
    // written in. The version is listed, and every entry judged, before
    // anything is written: a path that is no file of a book, a book that
    // does not open, pictures larger together than any book's, or anything
    // but a file Talewick reads where the book reads a file (its YAML files,
    // a picture it names) refuses it (VersionRefused); a file of the folder
    // Talewick cannot record (a link, a FIFO, a file larger than it reads)
    // that the step would write over or remove refuses the step
    // (CommandError naming it).
    // The version that records it holds the version's files whatever the
    // ignore rules say, the large-file pointers the restore left unwritten
    // (the folder already held the pictures they name) as the restored
    // version did, and names the blobs just read unread.
    RecordRestore restoreFiles(const std::string &versionID, const std::optional<std::string> &base,
                               const std::function<void()> &beforeWriting) override;
    bool mayHaveChanges() const override;
    // git's index lock, for the whole step.
    std::unique_ptr<StoreHold> holdStore() override;

  private:
    using Files = GitVersionCache::Files;
    class IndexHold;

    // What the folder holds now of the files Talewick reads, against the
    // newest version.
    struct FolderNow {
        struct File {
            std::string mode;
            std::string object; // the id git gives its bytes as a blob
            std::uint64_t size = 0;
            // Its stamp when it was read now and that proves what it holds
            // from then on; absent when it was not read (the index vouched
            // for it) or was written too lately.
            std::optional<FileStamp> settled;
        };
        std::map<std::string, File> files;
        // The files whose blobs the store may lack: by blob id, the path of
        // one that holds it, whose bytes the version sends git from the disk.
        std::map<std::string, std::string> toStore;
        // Files that changed each time they were read: the new version keeps
        // what the newest held there.
        std::set<std::string> unsteady;
        // Files the folder holds that could not be read (no permission, an
        // error of the file system), and why: the new version keeps what the
        // newest held there, and no step writes over them or removes them.
        std::map<std::string, std::string> unread;

        // Why the folder's file at `path` was not read, as a clause ("cannot
        // be read (...)"); absent when it was read or the walk found none.
        std::optional<std::string> notRead(const std::string &path) const;
    };
    // `stored`: blobs the store holds beyond the newest version's, which the
    // files read may name unread.
    FolderNow folderNow(const GitSettings &settings, const GitRepositoryState &repository,
                        const std::vector<std::string> &bookFiles, bool keepBytes,
                        const StoredAhead &stored) const;

    // A file of the folder read now whose bytes differ from the newest
    // version's small blob there, as it was read.
    struct PointerCandidate {
        std::string path;
        FileStamp stamp;
    };
    // Where the newest version's blob is a large-file pointer that the
    // file, still as it was read, stands for, the folder's file keeps the
    // pointer's blob: the file is unchanged as far as the author's git is
    // concerned.
    void keepLargeFilePointers(const GitRepositoryState &repository,
                               const std::vector<PointerCandidate> &candidates,
                               FolderNow &now) const;
    // `commitBook`, each file of `pointers` the folder still holds the
    // picture of recorded as that pointer.
    std::optional<Version> commitWith(const std::string &message,
                                      const std::vector<std::string> &bookFiles,
                                      const Files &pointers, const StoredAhead &stored);

    // What a new version changes in the newest version's tree: the files of
    // the folder that differ from it, and its files the folder no longer
    // holds at all.
    struct Changes {
        std::vector<std::string> removals;
        std::map<std::string, FolderNow::File> writes;

        bool empty() const { return removals.empty() && writes.empty(); }
    };
    Changes changes(const GitRepositoryState &repository, const FolderNow &folder) const;
    // git's index once the version `made` holds the changes.
    std::vector<GitIndexFile::Entry> indexAfter(const GitRepositoryState &repository,
                                                const FolderNow &folder, const Changes &changes,
                                                const std::string &made) const;

    // The repository as the step finds it; refuses, with the reason, while
    // git's own work is under way (GitInProgress) or HEAD does not read.
    GitRepositoryState readRepository(const GitSettings &settings) const;

    // A version's files as a listing of its tree gives them, and the files
    // it gave no size for (git lacks their blobs). Such a file is still one
    // of the version's, with size 0, so that no step takes it for gone; but
    // a tree with one is never kept in the cache, which would take the size
    // for known.
    struct Listed {
        Files files;
        std::set<std::string> unsized;
    };
    static Listed filesOf(GitTree &&tree);

    // The tree of the version `id`, from the cache when it holds it, else as
    // git lists it (and then kept there, when the listing is whole).
    Listed versionFiles(const std::string &id, bool newest) const;

    // The files of the repository's newest version whose blobs git no
    // longer holds, beyond those it knows lost already; throws
    // GitProgram::unreadable when git lacks the version itself or cannot
    // tell.
    std::set<std::string> lostBlobs(const GitRepositoryState &repository) const;
    // The files of the newest version whose blobs git lacks that the folder
    // holds, for the version `changes` makes to store again; throws
    // CommandError, naming "git fsck", for one it would keep without them.
    std::vector<std::string> lostBlobsKept(const GitRepositoryState &repository,
                                           const FolderNow &folder, const Changes &changes) const;
    // Records the folder's changes against the repository's newest version
    // as a new version with the message; absent when there are none. With
    // `indexBehind`, the index read differs from git's (`catchUpIndex`) and
    // is written even when no version is made.
    std::optional<Version> makeVersion(const std::string &message, const GitSettings &settings,
                                       const GitRepositoryState &repository,
                                       const FolderNow &folder, bool indexBehind);
    // Brings the index read under the lock up to the versions of HEAD's that
    // a killed step made and wrote no index for (GitIndexLock::unindexed,
    // GitIndexCatchUp); true when an entry changed.
    bool catchUpIndex(GitRepositoryState &repository) const;
    // Moves the branch HEAD names, or a detached HEAD, from the version the
    // step read to `made`; throws CommandError, moving nothing, when it holds
    // another version meanwhile or HEAD names another branch. (git itself
    // follows HEAD to the branch checked out as it moves it: a branch that is
    // no longer checked out never moves.) `move` is the git started for it.
    // A git that fails once the branch holds `made` moved it: that is no
    // failure.
    void moveBranch(GitBranchMove &move, const GitRefs::Head &read, const std::string &made) const;

    // Refuses a version whose book files are no files of a book: one the
    // book reads (BookIO::isReadFile) held as anything but a file no larger
    // than any of its kind, or all of them larger together than any book's.
    static void judgeBookFiles(const std::string &versionID, const Files &files);

    // git's index lock of the step under way: taken when the step's first
    // part holds the store, shared by the holds of its other parts (undo
    // holds it, and within it the version of the edits made by hand, the
    // restore and the version that records it hold it too), and let go with
    // the last. A part that put its index in place has let the lock go; the
    // next part takes it anew before it reads the branch
    // (`readRepository`).
    struct StepLock {
        std::unique_ptr<GitIndexLock> lock;
    };
    // The lock of the step under way; throws when no step holds the store.
    GitIndexLock &indexLock() const;

    // Whether git's log lists a version with this subject as it stands.
    static bool listsAsItStands(const std::string &subject);

    std::filesystem::path root_;
    GitProgram program_;
    mutable GitVersionCache cache_;
    std::weak_ptr<StepLock> step_;
};

} // namespace plumet
