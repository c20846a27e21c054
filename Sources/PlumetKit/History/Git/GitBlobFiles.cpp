/*
 * Receives blobs from GitBlobReader one at a time: begin chooses, from the target, whether the
 * blob streams into a replacement file or builds up in memory. bytes sends each chunk to that
 * choice, and end commits the replacement or moves the bytes into kept_. The one Open held between
 * begin and end carries the choice, so a reader that throws leaves its replacement uncommitted.
 */
#include "History/Git/GitBlobFiles.hpp"

#include "History/VersionFiles.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"

#include <utility>

namespace plumet {

// The replacement being written, or the blob being kept.
struct GitBlobFiles::Open {
    std::optional<FileSystem::ReplacementFile> replacement;
    std::string kept;
};

GitBlobFiles::GitBlobFiles(std::vector<Target> targets,
                           std::optional<std::filesystem::path> temporaryFolder)
    : targets_(std::move(targets)), temporaryFolder_(std::move(temporaryFolder)) {}

GitBlobFiles::~GitBlobFiles() = default;

void GitBlobFiles::begin(std::size_t index, std::uint64_t size) {
    index_ = index;
    // Replacing open_ destroys any Open still left by an earlier begin whose blob never ended.
    open_ = std::make_unique<Open>();
    const Target &target = targets_.at(index);
    if (!target.file) {
        open_->kept.reserve(static_cast<std::size_t>(size));
        return;
    }
    // writing_ lets beforeWriting run only once, at the first blob that has a file, so a throw
    // there comes before any file is begun.
    if (!writing_) {
        writing_ = true;
        if (beforeWriting)
            beforeWriting();
    }
    if (beforeFile)
        beforeFile(index);
    open_->replacement.emplace(*target.file, FileSystem::ReplacementFile::Target::asNamed,
                               temporaryFolder_);
    open_->replacement->setPermissions(target.mode);
}

void GitBlobFiles::bytes(std::string_view chunk) {
    if (open_->replacement)
        open_->replacement->write(chunk);
    else
        open_->kept.append(chunk);
}

void GitBlobFiles::end() {
    // Moving open_ out first leaves no Open behind, even if commit throws.
    std::unique_ptr<Open> done = std::move(open_);
    if (!done->replacement) {
        kept_.insert_or_assign(index_, std::move(done->kept));
        return;
    }
    done->replacement->commit(FileSystem::Durability::cached);
    written_.push_back(index_);
}

void GitBlobFiles::missing(std::size_t index) {
    throw CommandError("git cat-file: gave no contents for " +
                       VersionFiles::quoted(targets_.at(index).name) + ".\n");
}

} // namespace plumet
