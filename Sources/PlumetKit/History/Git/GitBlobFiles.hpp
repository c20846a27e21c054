#pragma once

#include "History/Git/GitBlobReader.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

// Blobs from GitBlobReader written straight into the files they become, as
// git writes them, so that a version of pictures of hundreds of megabytes is
// brought back without holding one: each file is its own replacement
// (FileSystem::ReplacementFile, its temporary file in the given folder when
// that is on the file's own file system, else beside it),
// which takes its place only once the reader has told the blob's end, its
// size and id checked. A blob refused half way never replaces its file.
// Blobs without a file (a version's book files, small and bounded together)
// are kept in memory instead, for the caller to judge before any file is
// written.
class GitBlobFiles : public GitBlobReader::Receiver {
  public:
    struct Target {
        std::string name; // the path in the book, for messages
        // Where the blob is written; absent: it is kept in memory.
        std::optional<std::filesystem::path> file;
        unsigned mode = 0644; // the written file's permissions

        bool operator==(const Target &) const = default;
    };

    // `targets[i]` is where the blob of the reader's request i goes.
    GitBlobFiles(std::vector<Target> targets, std::optional<std::filesystem::path> temporaryFolder);
    ~GitBlobFiles() override;

    // Called once, just before the first file is begun: a caller that asks
    // for the kept blobs first judges them here before anything is written
    // (and throws to write nothing).
    std::function<void()> beforeWriting;
    // Called before each file is begun (to make its folders, or refuse a
    // link on its way by throwing).
    std::function<void(std::size_t index)> beforeFile;

    // The kept blobs whole, by request.
    const std::map<std::size_t, std::string> &kept() const { return kept_; }
    // The requests whose files were put in place, in order.
    const std::vector<std::size_t> &written() const { return written_; }

    void begin(std::size_t index, std::uint64_t size) override;
    void bytes(std::string_view chunk) override;
    void end() override;
    // Throws CommandError "git cat-file: gave no contents for <name>.": a
    // version whose blob git lacks is never brought back in part.
    void missing(std::size_t index) override;

  private:
    struct Open;

    std::vector<Target> targets_;
    std::optional<std::filesystem::path> temporaryFolder_;
    std::unique_ptr<Open> open_;
    std::size_t index_ = 0;
    bool writing_ = false;
    std::map<std::size_t, std::string> kept_;
    std::vector<std::size_t> written_;
};

} // namespace plumet
