#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// What one run of "git fast-import" is given to store: blobs from bytes
// Talewick read itself, and at most one commit of a whole tree, on top of
// the version it names. git stores the bytes as they are; it never looks at
// the book folder. The stream ends with "done", so that a run cut short
// stores no commit.
class GitImportStream {
  public:
    GitImportStream();

    // Adds a blob holding `bytes` and returns its mark (":1", ":2", ...).
    std::string addBlob(std::string_view bytes);

    // The commit, once, after the blobs: recorded on `ref` ("refs/heads/<name>",
    // or "HEAD" when HEAD names no branch) on top of `parent` (absent: the
    // first version). git refuses to move `ref` when it holds a commit that
    // the new one does not descend from: a version made meanwhile by another
    // program is never lost. `signature` is the author and committer:
    // "<name> <<address>> <seconds> <+hhmm>".
    void commit(const std::string &ref, const std::optional<std::string> &parent,
                const std::string &signature, const std::string &message);
    // A file of the commit's tree: its mode ("100644", "100755") and a blob's
    // mark or a stored object's id. Every file of the tree is named.
    void file(std::string_view path, std::string_view mode, std::string_view object);

    // The stream, ended; once the commit is made, git answers with its id
    // and a line feed.
    std::string finish();

    // A path as the stream names it: always in double quotes, with a
    // backslash before '"' and '\', and "\n" for a line feed, so that any
    // name reads back as itself.
    static std::string quoted(std::string_view path);

  private:
    std::string text_;
    std::size_t marks_ = 0;
    std::optional<std::string> commitMark_;
};

} // namespace plumet
