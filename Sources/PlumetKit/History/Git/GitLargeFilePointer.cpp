/*
 * Reads a git-lfs pointer blob strictly and checks a file in the folder against it. `parse` peels
 * the three lines off the text in order with `line`, trying each only when the one before matched,
 * then checks the oid and converts the size. `standsFor` first compares the file's stamp with the
 * pointer's size and with `as`, and only then hashes the file's chunks with SHA-256 and compares
 * the result with `oid`.
 */
#include "History/Git/GitLargeFilePointer.hpp"

#include "Platform/FileChunks.hpp"
#include "Platform/Hash.hpp"

#include <charconv>

namespace plumet {

// Takes `prefix`, then the rest of the line up to its "\n", off `text`.
static std::optional<std::string_view> line(std::string_view &text, std::string_view prefix) {
    // The prefix must open the text. The value runs from the prefix's end to the next "\n", and
    // the text moves past that "\n" so the next call sees the next line: "size 12\nX" with prefix
    // "size " gives "12" and leaves "X".
    if (!text.starts_with(prefix))
        return std::nullopt;
    std::size_t end = text.find('\n', prefix.size());
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view value = text.substr(prefix.size(), end - prefix.size());
    text.remove_prefix(end + 1);
    return value;
}

std::optional<GitLargeFilePointer> GitLargeFilePointer::parse(std::string_view text) {
    if (text.size() > largest)
        return std::nullopt;
    std::optional<std::string_view> version =
        line(text, "version https://git-lfs.github.com/spec/v1");
    std::optional<std::string_view> oid = version ? line(text, "oid sha256:") : std::nullopt;
    std::optional<std::string_view> size = oid ? line(text, "size ") : std::nullopt;
    // The version line must have nothing after its prefix, and nothing may follow the size line.
    // The size may not start with a zero unless it is "0": "012" is refused, "0" is read.
    if (!size || !version->empty() || !text.empty() || !Hash::isSHA256Hex(*oid) || size->empty() ||
        (size->size() > 1 && size->front() == '0'))
        return std::nullopt;
    GitLargeFilePointer pointer{std::string(*oid), 0};
    // from_chars refuses a size past the range of uint64_t, and the end check refuses trailing
    // characters such as "12a".
    auto [end, error] = std::from_chars(size->data(), size->data() + size->size(), pointer.size);
    if (error != std::errc() || end != size->data() + size->size())
        return std::nullopt;
    return pointer;
}

bool GitLargeFilePointer::standsFor(const std::filesystem::path &path,
                                    const std::optional<FileStamp> &as) const {
    FileChunks chunks(path, size);
    if (chunks.fault() != FileChunks::Fault::none ||
        static_cast<std::uint64_t>(chunks.stamp().size) != size || (as && chunks.stamp() != *as))
        return false;
    Hash::Hasher hasher(Hash::Algorithm::sha256);
    for (std::string_view bytes = chunks.next(); !bytes.empty(); bytes = chunks.next())
        hasher.add(bytes);
    // The hash counts only when the chunks covered the whole file.
    return chunks.whole() && hasher.finishHex() == oid;
}

} // namespace plumet
