#pragma once

#include "Model/CommandError.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// What one run of "git fast-import" is given to store: blobs from bytes
// Talewick read itself, and at most one commit, on top of the version it
// names. git stores the bytes as they are; it never looks at the book folder.
// The commit starts from its parent's tree and names only what changes, so
// every other entry (a link, another repository's version, a file Talewick
// does not read) passes into it unchanged. No ref is left holding it: it is
// made on a ref of the stream's own, which the stream removes again before it
// ends, so the caller moves the branch itself, from the version it read. The
// stream ends with "done", so that a run cut short stores no commit.
class GitImportStream {
  public:
    GitImportStream();

    // Adds a blob holding `bytes` and returns its mark (":1", ":2", ...).
    std::string addBlob(std::string_view bytes);

    // A file of the book folder stored as a blob: read from `file` in
    // chunks while the stream is sent, never held whole. It must still hold
    // what it held when it was hashed (GitBlobHash::ofFile): `size` bytes
    // whose blob id is `id`.
    struct FileBlob {
        std::filesystem::path file;
        std::string name; // the path in the book, for a message
        std::string id;
        std::uint64_t size = 0;

        bool operator==(const FileBlob &) const = default;
    };
    // Adds the blob and returns its mark.
    std::string addBlob(const FileBlob &blob);

    // The commit, once, after the blobs, on top of `parent` (absent: the
    // first version). `signature` is the author and committer:
    // "<name> <<address>> <seconds> <+hhmm>". `nullID` is the repository's
    // id of no object (40 or 64 zeros).
    void commit(const std::optional<std::string> &parent, const std::string &signature,
                const std::string &message, const std::string &nullID);
    // A file the commit holds in place of what its parent held there: its
    // mode ("100644", "100755") and a blob's mark or a stored object's id.
    void file(std::string_view path, std::string_view mode, std::string_view object);
    // A file of the parent the commit no longer holds.
    void remove(std::string_view path);

    // The stream, ended, written through `write` in pieces (as a
    // ProcessStreams producer writes git's input); the blobs of files are
    // read as they go. Their bytes are hashed again as they pass: a file
    // that no longer holds the bytes hashed for it (other bytes, a size or
    // time changed, ended short) throws GitImportStream::FileChanged once
    // its last byte is written, before anything that follows it, so that
    // git, ended by the failed producer, never stores the commit. Once only.
    void send(const std::function<void(std::string_view)> &write);

    // The stream, ended, whole (its files' blobs read into it); once the
    // commit is made, git answers with its id and a line feed. Throws
    // FileChanged as `send` does. Once only.
    std::string finish();

    // A path as the stream names it: always in double quotes, with a
    // backslash before '"' and '\', and "\n" for a line feed, so that any
    // name reads back as itself.
    static std::string quoted(std::string_view path);

    // A file of the book that changed while its version was being made.
    class FileChanged : public CommandError {
      public:
        explicit FileChanged(const std::string &name);
    };

  private:
    void end();

    // Text to write, then the bytes of a file's blob, when there is one.
    struct Part {
        std::string text;
        std::optional<FileBlob> blob;
    };
    std::vector<Part> parts_;
    std::string text_;
    bool ended_ = false;
    std::size_t marks_ = 0;
    std::optional<std::string> commitMark_;
    std::string nullID_;
};

} // namespace plumet
