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

void GitImportStream::commit(const std::string &ref, const std::optional<std::string> &parent,
                             const std::string &signature, const std::string &message) {
    commitMark_ = std::string(1, ':');
    *commitMark_ += std::to_string(++marks_);
    text_ += "commit " + ref + "\nmark " + *commitMark_ + "\n";
    text_ += "author " + signature + "\n";
    text_ += "committer " + signature + "\n";
    text_ += "data " + std::to_string(message.size()) + "\n";
    text_ += message;
    text_ += '\n';
    if (parent)
        text_ += "from " + *parent + "\n";
    // The whole tree is named below: nothing is taken over from the parent.
    text_ += "deleteall\n";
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

std::string GitImportStream::finish() {
    if (commitMark_)
        text_ += "get-mark " + *commitMark_ + "\n";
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
