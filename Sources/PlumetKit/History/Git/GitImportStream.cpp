#include "History/Git/GitImportStream.hpp"

namespace plumet {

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

std::string GitImportStream::finish() {
    if (commitMark_) {
        text_ += "get-mark " + *commitMark_ + "\n";
        text_ += "reset " + std::string(madeOn) + "\nfrom " + nullID_ + "\n\n";
    }
    text_ += "done\n";
    return std::move(text_);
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
