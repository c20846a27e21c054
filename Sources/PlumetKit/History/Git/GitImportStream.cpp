#include "History/Git/GitImportStream.hpp"

#include "History/Git/GitBlobHash.hpp"
#include "History/VersionFiles.hpp"
#include "Platform/FileChunks.hpp"

#include <utility>

namespace plumet {

GitImportStream::FileChanged::FileChanged(const std::string &name)
    : CommandError("The book's file " + VersionFiles::quoted(name) +
                   " changed while its version was being made. Try again.") {}

GitImportStream::GitImportStream() : text_("feature done\n") {}

std::string GitImportStream::addBlob(std::string_view bytes) {
    std::string mark(1, ':');
    mark += std::to_string(++marks_);
    text_ += "blob\nmark ";
    text_ += mark;
    text_ += "\ndata ";
    text_ += std::to_string(bytes.size());
    text_ += '\n';
    text_ += bytes;
    text_ += '\n';
    return mark;
}

std::string GitImportStream::addBlob(const FileBlob &blob) {
    std::string mark(1, ':');
    mark += std::to_string(++marks_);
    text_ += "blob\nmark " + mark + "\ndata " + std::to_string(blob.size) + "\n";
    parts_.push_back(Part{std::move(text_), blob});
    // Begun afresh rather than assigned over the moved-from string, which
    // GCC 12 takes for an overlapping copy (-Wrestrict).
    text_ = std::string(1, '\n');
    return mark;
}

// The ref the commit is made on, which no other program uses, and which the
// stream removes before it ends.
static constexpr std::string_view madeOn = "refs/plumet/making";

void GitImportStream::commit(const std::optional<std::string> &parent, const std::string &signature,
                             const std::string &message, const std::string &nullID) {
    commitMark_ = std::string(1, ':');
    *commitMark_ += std::to_string(++marks_);
    nullID_ = nullID;
    text_ += "commit " + std::string(madeOn) + "\nmark " + *commitMark_ + "\n";
    text_ += "author " + signature + "\n";
    text_ += "committer " + signature + "\n";
    text_ += "data " + std::to_string(message.size()) + "\n";
    text_ += message;
    text_ += '\n';
    // Without a parent, a ref left behind by a run that was killed must not
    // give the commit one.
    text_ += "from " + parent.value_or(nullID) + "\n";
}

void GitImportStream::file(std::string_view path, std::string_view mode, std::string_view object) {
    text_ += "M ";
    text_ += mode;
    text_ += ' ';
    text_ += object;
    text_ += ' ';
    text_ += quoted(path);
    text_ += '\n';
}

void GitImportStream::remove(std::string_view path) {
    text_ += "D ";
    text_ += quoted(path);
    text_ += '\n';
}

void GitImportStream::end() {
    if (ended_)
        return;
    ended_ = true;
    if (commitMark_) {
        text_ += "get-mark " + *commitMark_ + "\n";
        text_ += "reset " + std::string(madeOn) + "\nfrom " + nullID_ + "\n\n";
    }
    text_ += "done\n";
    parts_.push_back(Part{std::move(text_), std::nullopt});
}

// Writes the file's bytes as the blob's, hashing them as they go: what is
// sent is what was hashed, or the stream stops once it is written.
static void sendFile(const GitImportStream::FileBlob &blob,
                     const std::function<void(std::string_view)> &write) {
    FileChunks chunks(blob.file, blob.size);
    if (chunks.fault() != FileChunks::Fault::none ||
        static_cast<std::uint64_t>(chunks.stamp().size) != blob.size)
        throw GitImportStream::FileChanged(blob.name);
    GitBlobHash hash(blob.size, blob.id.size() == 64);
    for (std::string_view bytes = chunks.next(); !bytes.empty(); bytes = chunks.next()) {
        hash.add(bytes);
        write(bytes);
    }
    if (!chunks.whole() || hash.id() != blob.id)
        throw GitImportStream::FileChanged(blob.name);
}

void GitImportStream::send(const std::function<void(std::string_view)> &write) {
    end();
    for (const Part &part : parts_) {
        if (!part.text.empty())
            write(part.text);
        if (part.blob)
            sendFile(*part.blob, write);
    }
    parts_.clear();
}

std::string GitImportStream::finish() {
    end();
    if (parts_.size() == 1 && !parts_.front().blob) {
        std::string whole = std::move(parts_.front().text);
        parts_.clear();
        return whole;
    }
    std::string whole;
    send([&whole](std::string_view bytes) { whole += bytes; });
    return whole;
}

std::string GitImportStream::quoted(std::string_view path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace plumet
