/*
 * Turns a FolderRecord into lines that each end in a NUL, and reads them back: the "record 3"
 * line, a store line, then optional head and subject lines, an optional newest line, and one line
 * per file, in that order. `decode` holds to the same order, and a text that breaks any check
 * reads as absent, never as part of a record.
 */
#include "History/Git/FolderRecord.hpp"

#include "Base/Unicode.hpp"
#include "History/Git/GitRefs.hpp"
#include "History/VersionFiles.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace plumet {

// Each line ends with a NUL, for a path may hold any other character; the
// fields before the last are separated by blanks, and the path or subject
// is the last.
static constexpr std::string_view firstLine = "record 3";

std::string FolderRecord::encode(const FolderRecord &record) {
    std::string text(firstLine);
    text += '\0';
    text += "store " + record.store;
    text += '\0';
    if (record.head) {
        // The date is kept as whole seconds: duration_cast truncates, so a date with a fraction of
        // a second reads back without it.
        auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(record.head->date.time_since_epoch());
        text += "head " + record.head->id + " " + std::to_string(seconds.count());
        text += '\0';
        text += "subject " + record.head->message;
        text += '\0';
    }
    if (record.newest) {
        text += "newest " + *record.newest;
        text += '\0';
    }
    // Files come out in the map's order, sorted by path.
    for (const auto &[path, file] : record.files) {
        text +=
            "file " + file.mode + " " + file.object + " " + std::to_string(file.size) + " " + path;
        text += '\0';
    }
    return text;
}

namespace {

// The first `count` fields of a line and the rest after them.
std::optional<std::vector<std::string_view>> fields(std::string_view line, std::size_t count) {
    // Splits off `count` fields, each ending at a blank, and keeps the rest whole, blanks
    // included, as the last part. For example, "100644 abc 12 pages/a b.yaml" with a count of 3
    // gives "100644", "abc", "12" and "pages/a b.yaml". A line with fewer blanks gives nothing.
    std::vector<std::string_view> parts;
    for (std::size_t i = 0; i < count; ++i) {
        auto blank = line.find(' ');
        if (blank == std::string_view::npos)
            return std::nullopt;
        parts.push_back(line.substr(0, blank));
        line.remove_prefix(blank + 1);
    }
    parts.push_back(line);
    return parts;
}

template <typename Number> bool readNumber(std::string_view text, Number &number) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be the number: "12x", "" and a value too large for `Number` all fail.
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Checks the id the way GitRefs::idOf reads it, given the text followed by a newline.
bool isObject(std::string_view text) { return GitRefs::idOf(std::string(text) + "\n").has_value(); }

// A mode as git lists it: six octal digits.
bool isMode(std::string_view mode) {
    return mode.size() == 6 &&
           std::all_of(mode.begin(), mode.end(), [](char c) { return c >= '0' && c <= '7'; });
}

bool isPath(std::string_view path) {
    return Unicode::isValidUTF8(path) && VersionFiles::isBookPath(path);
}

} // namespace

std::optional<FolderRecord> FolderRecord::decode(std::string_view text) {
    if (text.size() > largest || text.empty() || text.back() != '\0')
        return std::nullopt;
    std::vector<std::string_view> lines;
    // Because the text ends in a NUL, every find succeeds. An empty line between two NULs becomes
    // an empty entry, which no prefix check accepts, so the record is absent.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\0', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 2 || lines[0] != firstLine || !lines[1].starts_with("store "))
        return std::nullopt;
    FolderRecord record;
    record.store = std::string(lines[1].substr(6));
    std::size_t at = 2;
    if (at < lines.size() && lines[at].starts_with("head ")) {
        auto head = fields(lines[at].substr(5), 1);
        long long seconds = 0;
        // The head line holds an id and a count of seconds, and the subject line must follow it.
        if (!head || !isObject((*head)[0]) || !readNumber((*head)[1], seconds) ||
            !isVersionDate(double(seconds)) || at + 1 >= lines.size() ||
            !lines[at + 1].starts_with("subject "))
            return std::nullopt;
        record.head = Version{std::string((*head)[0]),
                              std::chrono::system_clock::time_point(std::chrono::seconds(seconds)),
                              std::string(lines[at + 1].substr(8))};
        at += 2;
    }
    if (at < lines.size() && lines[at].starts_with("newest ")) {
        std::string_view id = lines[at].substr(7);
        if (!isObject(id))
            return std::nullopt;
        record.newest = std::string(id);
        ++at;
    }
    for (; at < lines.size() && lines[at].starts_with("file "); ++at) {
        auto parts = fields(lines[at].substr(5), 3);
        File file;
        if (!parts || !isMode((*parts)[0]) || !isObject((*parts)[1]) ||
            !readNumber((*parts)[2], file.size) || !isPath((*parts)[3]))
            return std::nullopt;
        file.mode = std::string((*parts)[0]);
        file.object = std::string((*parts)[1]);
        // A path listed twice makes the record absent.
        if (!record.files.emplace(std::string((*parts)[3]), std::move(file)).second)
            return std::nullopt;
    }
    // A line that is unknown or out of order stops the loop early, so the record is absent.
    if (at != lines.size())
        return std::nullopt;
    return record;
}

} // namespace plumet
