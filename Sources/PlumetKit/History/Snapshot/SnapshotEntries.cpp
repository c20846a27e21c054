/*
 * Keeps a snapshot log's entries as numbers into one shared run of text bytes, so a repeated path,
 * digest or message is stored once. A reader calls addFile for each file of an entry in any order,
 * then endEntry, which sorts and de-duplicates those pending files and closes the entry; append
 * does the same from a whole SnapshotEntry. Texts are reached only through text(number), and each
 * entry's files through the end offset its Head records in files_.
 */
#include "History/Snapshot/SnapshotEntries.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace plumet {

SnapshotEntries::SnapshotEntries(const std::vector<SnapshotEntry> &entries) {
    for (const SnapshotEntry &entry : entries)
        append(entry);
}

std::uint32_t SnapshotEntries::add(std::string_view text) {
    // The overflow test subtracts on the left, so it cannot wrap: an end offset above 4 GB could
    // not be held in ends_.
    if (text.size() > std::numeric_limits<std::uint32_t>::max() - bytes_.size())
        throw std::length_error("a snapshot log's texts pass 4 GB");
    bytes_ += text;
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    return static_cast<std::uint32_t>(ends_.size() - 1);
}

std::string_view SnapshotEntries::text(std::uint32_t number) const {
    // After add("ab") then add("cde"), bytes_ is "abcde" and ends_ is {2, 5}, so text(1) starts at
    // 2 and takes 3 bytes, giving "cde".
    std::uint32_t start = number == 0 ? 0 : ends_[number - 1];
    return std::string_view(bytes_).substr(start, ends_[number] - start);
}

// The file at the path in the last entry, found by halving its sorted files.
std::optional<SnapshotEntries::File> SnapshotEntries::lastFile(std::string_view path) const {
    if (empty())
        return std::nullopt;
    // Only the newest ended entry is searched, and its files are sorted by path, so lower_bound on
    // the path text finds a match in logarithmic time.
    auto last = files(size() - 1);
    auto found = std::lower_bound(
        last.begin(), last.end(), path,
        [&](const File &file, std::string_view wanted) { return text(file.path) < wanted; });
    if (found == last.end() || text(found->path) != path)
        return std::nullopt;
    return *found;
}

// A digest is held again only when neither the path's file in the entry
// before nor the file added just before has it.
void SnapshotEntries::addFile(std::string_view path, std::string_view digest) {
    std::optional<File> before = lastFile(path);
    File file;
    // The path number is shared with the entry before whenever that entry had the same path, even
    // when its digest differs.
    file.path = before ? before->path : add(path);
    // The second test looks only at the file added just before in this entry, which catches runs
    // of identical contents without searching.
    if (before && text(before->digest) == digest)
        file.digest = before->digest;
    else if (files_.size() > filesEnd() && text(files_.back().digest) == digest)
        file.digest = files_.back().digest;
    else
        file.digest = add(digest);
    files_.push_back(file);
}

// Texts of files dropped stay, unused: no more than the reader was given.
void SnapshotEntries::dropFiles() { files_.resize(filesEnd()); }

void SnapshotEntries::endEntry(std::string_view id, std::chrono::system_clock::time_point date,
                               std::string_view message) {
    // Sorted by path, a path given again after the one before it: the last
    // one given is kept, as in a JSON object.
    auto first = files_.begin() + static_cast<std::ptrdiff_t>(filesEnd());
    // The sort is stable, so among files given the same path the last one given ends its run. For
    // b, a, b′ the order becomes a, b, b′, and the loop below keeps a and b′.
    std::stable_sort(first, files_.end(),
                     [&](const File &a, const File &b) { return text(a.path) < text(b.path); });
    auto kept = first;
    for (auto it = first; it != files_.end(); ++it) {
        if (std::next(it) != files_.end() && text(std::next(it)->path) == text(it->path))
            continue;
        *kept++ = *it;
    }
    files_.erase(kept, files_.end());
    // A message equal to the entry before reuses that entry's text number rather than adding its
    // bytes again.
    std::uint32_t messageNumber =
        !empty() && this->message(size() - 1) == message ? heads_.back().message : add(message);
    heads_.push_back(Head{add(id), messageNumber, date, files_.size()});
}

void SnapshotEntries::append(const SnapshotEntry &entry) {
    // Files left pending by an entry that was never ended are forgotten, so they cannot join this
    // one.
    dropFiles();
    for (const auto &[path, digest] : entry.files)
        addFile(path, digest);
    endEntry(entry.id, entry.date, entry.message);
}

std::string_view SnapshotEntries::id(std::size_t index) const { return text(heads_[index].id); }

std::chrono::system_clock::time_point SnapshotEntries::date(std::size_t index) const {
    return heads_[index].date;
}

std::string_view SnapshotEntries::message(std::size_t index) const {
    return text(heads_[index].message);
}

std::span<const SnapshotEntries::File> SnapshotEntries::files(std::size_t index) const {
    // Entry 0 starts at offset 0, and every later entry starts where the entry before ended.
    std::size_t start = index == 0 ? 0 : heads_[index - 1].filesEnd;
    return std::span<const File>(files_).subspan(start, heads_[index].filesEnd - start);
}

SnapshotEntry SnapshotEntries::entry(std::size_t index) const {
    SnapshotEntry entry{std::string(id(index)), date(index), std::string(message(index)), {}};
    // The files come out of files() already sorted by path bytes, so each insertion at the end of
    // the map is a constant-time hint.
    for (const File &file : files(index))
        entry.files.emplace_hint(entry.files.end(), text(file.path), text(file.digest));
    return entry;
}

std::vector<SnapshotEntry> SnapshotEntries::all() const {
    std::vector<SnapshotEntry> entries;
    entries.reserve(size());
    for (std::size_t index = 0; index < size(); ++index)
        entries.push_back(entry(index));
    return entries;
}

std::optional<std::size_t> SnapshotEntries::find(std::string_view id) const {
    for (std::size_t index = 0; index < size(); ++index) {
        if (this->id(index) == id)
            return index;
    }
    return std::nullopt;
}

bool SnapshotEntries::operator==(const SnapshotEntries &other) const {
    // Text numbers differ between logs built in different orders, so the comparison below reads
    // the texts themselves.
    if (size() != other.size())
        return false;
    auto sameFile = [&](const File &mine, const File &theirs) {
        return text(mine.path) == other.text(theirs.path) &&
               text(mine.digest) == other.text(theirs.digest);
    };
    for (std::size_t index = 0; index < size(); ++index) {
        if (id(index) != other.id(index) || date(index) != other.date(index) ||
            message(index) != other.message(index))
            return false;
        auto mine = files(index), theirs = other.files(index);
        if (!std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(), sameFile))
            return false;
    }
    return true;
}

} // namespace plumet
