#pragma once

#include "Model/CommandError.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

struct ProcessStreams;

// The one way git is started for a book: on the book folder's own
// repository, named and never looked for, with the same scrubbed environment
// and the same fixed settings every time. git is the store of versions only:
// the commands run through here read and write objects, refs and the index,
// never the book's files, so no attribute, filter, encoding or index bit of
// the folder applies to a byte of a version.
class GitProgram {
  public:
    // `program` is git's full path; `root` the book folder, whose ".git" is
    // the repository.
    GitProgram(std::string program, std::filesystem::path root);

    const std::string &program() const { return program_; }
    const std::filesystem::path &root() const { return root_; }

    // How a run of git ended.
    struct Result {
        std::string output;            // standard output, whole
        std::string errorOutput;       // standard error, whole
        bool succeeded = false;        // it exited with 0
        bool outputCut = false;        // the output went past the limit asked for
        std::optional<int> exitStatus; // set when git exited by itself
        std::optional<int> signal;     // set when a signal ended it
        int processID = 0;             // git's while it ran (ProcessResult)
    };

    // Runs git with `arguments` (and `input` on its standard input) and
    // returns how it ended. With `outputLimit`, no more than that many bytes
    // of its output are taken in: a listing past it is cut short there, and
    // git ends on its next write. Throws std::system_error when git cannot be
    // started.
    Result run(const std::vector<std::string> &arguments,
               const std::optional<std::string> &input = std::nullopt,
               std::optional<std::size_t> outputLimit = std::nullopt) const;

    // The same with git's standard input written by `streams.input` (none:
    // git reads nothing) and its standard output handed to `streams.output`
    // as it comes (none: gathered into the result's `output`). What either
    // throws ends git and is thrown here, as ProcessStreams says.
    Result run(const std::vector<std::string> &arguments, const ProcessStreams &streams,
               std::optional<std::size_t> outputLimit = std::nullopt) const;

    // The same, returning git's standard output; a non-zero exit throws
    // CommandError "git <command>: <standard error>", the command being the
    // first argument and the error text as git wrote it (empty when it is
    // not UTF-8).
    std::string output(const std::vector<std::string> &arguments,
                       const std::optional<std::string> &input = std::nullopt) const;

    // The CommandError `output` throws for a run of `arguments` that failed.
    // A git that said nothing (killed, or dead of a fault) is told by how it
    // ended.
    static CommandError failure(const std::vector<std::string> &arguments, const Result &result);

    // The CommandError of a read of the book's history that git could not
    // answer: `what` could not be read ("the versions", "version 1f258216"),
    // of which book, and git's own words for why (`why`, as `failure` gives
    // them). Never an empty answer in its place: what git cannot list is
    // not known to be absent.
    CommandError unreadable(const std::string &what, const std::string &why) const;
    CommandError unreadable(const std::string &what, const std::vector<std::string> &arguments,
                            const Result &result) const;

    // Whether `revision` may be handed to git as a revision: git would read
    // one that begins with "-" as an option, and a NUL would cut it short.
    static bool isSafeRevision(const std::string &revision);

    // The settings every run is given, after those of every file: hooks,
    // the file-system monitor, signatures and the mail map off, the index as
    // one file without a cache of untracked files, and the repository's files
    // with the author's own permissions.
    static const std::vector<std::string> &fixedSettings();

    // The environment every run is given: the caller's, without the
    // variables that would point git at another repository, index, object
    // store or settings, with no transport allowed (a book's history never
    // reaches another place), no replacement objects and no prompt.
    static std::map<std::string, std::string> environment();

  private:
    Result run(const std::vector<std::string> &arguments, const std::optional<std::string> &input,
               const ProcessStreams *streams, std::optional<std::size_t> outputLimit) const;

    std::string program_;
    std::filesystem::path root_;
};

} // namespace plumet
