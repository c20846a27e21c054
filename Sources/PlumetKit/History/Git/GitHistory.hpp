#pragma once

#include "History/BookHistory.hpp"
#include "History/Git/FolderRecord.hpp"
#include "History/Git/GitProgram.hpp"
#include "History/Git/GitTree.hpp"
#include "History/VersionFiles.hpp"

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace plumet {

struct GitSettings;
struct ScannedFile;

// The history kept in an ordinary git repository in the book folder: one
// commit per version on the branch HEAD names, made by "Plumet". git is the
// store of versions and nothing more. Talewick reads every byte of a version
// from the book folder itself and hands it to git as a blob; it writes every
// byte of a version brought back into the folder itself, from the blobs git
// gives it. git never reads or writes the book's files (GitProgram), so no
// attribute, filter, encoding or index bit of the folder changes a byte or
// starts a program. After each version the repository's index holds its
// tree, so that the author's own git sees a clean folder and ordinary
// commits. Version ids are full commit hashes. Like every history, for one
// thread at a time.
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
        // no file of a book; `data` also for a file too large to be read, or
        // one the revision holds as a link or another repository's version.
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
    // Refuses while git's index lock is in place: the index is written after
    // every version. git's lock names no process, so whether it is stale is
    // the author's call, never a guess of ours.
    void checkReady() const override;
    std::optional<Version> commit(const std::string &message) override;
    // The folder's files as FolderScan finds them, the book's own included
    // whatever the ignore rules say.
    std::optional<Version> commitBook(const std::string &message,
                                      const std::vector<std::string> &bookFiles) override;
    std::vector<Version> log(std::size_t limit) const override;
    std::optional<Version> firstVersion() const override;
    std::unique_ptr<BookSource> source(const std::string &versionID) const override;
    std::map<std::string, std::string> contents(const std::string &versionID) const override;
    // ".git/plumet-writing": no version ever holds anything inside ".git".
    std::filesystem::path privateFolder() const override;
    std::filesystem::path makePrivateFolder() const override;
    // The files' blobs, stored now in one run of git: the next version
    // finds them stored and names them without handing git their bytes.
    void storeAhead(const std::vector<std::string> &files) const override;
    // The index goes back to the newest version ("read-tree").
    void unstage() const override;
    // ReceivedRepository::judge.
    void checkRepository() const override;

    // Makes the folder a repository (branch "main") when it has no ".git".
    void ensureRepo() const;

    // Runs git on the book's repository (GitProgram) and returns its
    // standard output. Unless `allowFail`, a non-zero exit throws
    // CommandError "git <command>: <standard error>". Throws std::system_error
    // when git cannot be started.
    std::string run(const std::vector<std::string> &args, bool allowFail) const;
    // The same with `input` on git's standard input.
    std::string runWithInput(const std::vector<std::string> &args, const std::string &input,
                             bool allowFail) const;

    // Every file path of a revision; empty when git cannot tell. Throws
    // VersionRefused for a revision that holds a path that is no file of a
    // book.
    std::vector<std::string> listAll(const std::string &rev) const;

    // The committer's name and address of every version made here.
    static constexpr const char *committerName = "Plumet";
    static constexpr const char *committerEmail = "plumet@localhost";

    // The record's file, in the repository.
    std::filesystem::path recordFile() const;

  protected:
    // Writes the files of the version that differ from those of `base`
    // (absent: HEAD) and removes the files of `base` it lacks. Both versions
    // are listed, and every entry judged, before anything is written: either
    // version holding a path that is no file of a book, a file to be written
    // larger than any of its kind, or the version holding anything but a
    // regular file (a link, another repository's version), is refused.
    void restoreFiles(const std::string &versionID,
                      const std::optional<std::string> &base) override;
    // The folder as the restore left it.
    std::optional<Version> commitRestored(const std::string &message) override;
    bool mayHaveChanges() const override;

  private:
    using Files = std::map<std::string, FolderRecord::File>;

    // What the folder holds now: each file's mode, blob and size, and the
    // bytes of the files whose blobs the store may lack.
    struct FolderNow {
        Files files;
        std::map<std::string, std::string> bytes; // by blob id
        std::map<std::string, FolderRecord::Stamped> settled;
    };
    FolderNow folderNow(const GitSettings &settings, const Files &newest,
                        const std::vector<std::string> &bookFiles, bool keepBytes) const;

    // The record as last written, when it is one of this repository's;
    // an empty one of this repository otherwise.
    FolderRecord &folderRecord() const;
    void saveRecord() const;
    // The files of the version `rev` (absent: none), from the record when it
    // holds them, else as git lists them (and then kept in the record). Its
    // links and other repositories' versions are left out: no version made
    // here holds them.
    Files newestFiles(const std::optional<std::string> &rev) const;

    // Records `files` as a version with the message on top of HEAD, handing
    // git the bytes of the blobs it may lack (`bytes`, by blob id); absent
    // when they are the newest version's files. `settled` are the stamps the
    // record keeps from then on.
    std::optional<Version> makeVersion(const std::string &message, const Files &files,
                                       const std::map<std::string, std::string> &bytes,
                                       std::map<std::string, FolderRecord::Stamped> settled);

    // The files of the version `id` when this history made it, or listed it
    // whole, lately: what a version holds never changes, and an undo or a
    // redo goes back to one of the last few. `remember` keeps a version's
    // files, all of them regular files, under its full id, and may drop the
    // files `knownFiles` pointed to before.
    const Files *knownFiles(const std::string &id) const;
    void remember(const std::string &id, const Files &files) const;

    // The bytes of the blobs, by id, read in one run of git.
    std::map<std::string, std::string> readBlobs(const std::set<std::string> &objects) const;

    // Puts a version this history has just made on top of the listed
    // versions when they were listed on top of its parent.
    void listCommitted(const Version &made, const std::optional<std::string> &parent);

    std::filesystem::path root_;
    GitProgram program_;

    // The newest versions as last listed or made here (newest first, never
    // empty), and whether they are all the versions there are.
    struct Listed {
        std::vector<Version> versions;
        bool whole = false;
    };
    mutable std::optional<Listed> listed_;

    // The versions `remember` keeps, the newest last.
    mutable std::deque<std::pair<std::string, Files>> known_;

    mutable std::optional<FolderRecord> record_;
    mutable std::optional<FileStamp> recordStamp_;
    // Blobs stored here by `storeAhead`, which `record` may name unread.
    mutable std::mutex storedMutex_;
    mutable std::set<std::string> stored_;
    // The files of the version the newest restore wrote, which the version
    // that records it holds whatever the ignore rules say.
    std::optional<std::vector<std::string>> restored_;
};

} // namespace plumet
