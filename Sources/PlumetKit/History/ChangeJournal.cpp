#include "History/ChangeJournal.hpp"

#include "History/BookHistory.hpp"
#include "Model/CommandError.hpp"
#include "Platform/CrashPoint.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Storage/BookPaths.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view header = "talewick change 1\n";
constexpr std::string_view noteName = "change";

// Each field as its tag, a blank, the length of its bytes, a line feed, the
// bytes and a line feed: any bytes (a page file that is not UTF-8) survive.
void field(std::string &out, std::string_view tag, std::string_view bytes) {
    out += tag;
    out += ' ';
    out += std::to_string(bytes.size());
    out += '\n';
    out += bytes;
    out += '\n';
}

struct Field {
    std::string_view tag;
    std::string_view bytes;
};

std::optional<Field> nextField(std::string_view &text) {
    auto blank = text.find(' ');
    auto newline = text.find('\n');
    if (blank == std::string_view::npos || newline == std::string_view::npos || newline < blank)
        return std::nullopt;
    std::size_t size = 0;
    const char *first = text.data() + blank + 1;
    const char *last = text.data() + newline;
    auto [end, error] = std::from_chars(first, last, size);
    if (error != std::errc() || end != last || size > text.size() - newline - 1 ||
        text.size() - newline - 1 - size < 1 || text[newline + 1 + size] != '\n')
        return std::nullopt;
    Field found{text.substr(0, blank), text.substr(newline + 1, size)};
    text.remove_prefix(newline + 2 + size);
    return found;
}

bool isTemporary(const std::string &name) { return name.find(".tmp-") != std::string::npos; }

void removeTemporaries(const fs::path &folder) {
    std::error_code error;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (isTemporary(it->path().filename().string()))
            found.push_back(it->path());
    }
    for (const fs::path &file : found)
        fs::remove(file, error);
}

// A file of the book gets the bytes it had, or goes when it had none.
void putBack(const fs::path &root, const std::string &path, const std::optional<std::string> &bytes,
             const fs::path &temporaries) {
    fs::path file = root / path;
    // Nothing is written or deleted through a link out of the book.
    if (BookPaths::linkOut(root, fs::path(path).parent_path()))
        return;
    if (!bytes) {
        CrashPoint::reached();
        std::error_code ignored;
        fs::remove(file, ignored);
        return;
    }
    fs::create_directories(file.parent_path());
    FileSystem::writeAtomically(file, *bytes, FileSystem::Durability::synced, temporaries);
}

std::optional<std::string> current(const fs::path &root, const std::string &path) {
    return FileSystem::readRegularFile(root / path);
}

// An entry that is there but is no regular file (a link, a folder) was put
// there by someone else: it is left alone.
bool isSomethingElse(const fs::path &root, const std::string &path) {
    std::error_code error;
    auto status = fs::symlink_status(root / path, error);
    return fs::exists(status) && !fs::is_regular_file(status);
}

// The pictures in "images" that a change brought in: every regular file that
// was not there before it.
std::vector<std::string> broughtInPictures(const fs::path &root,
                                           const std::vector<std::string> &before) {
    std::vector<std::string> pictures;
    if (BookPaths::linkOut(root, "images"))
        return pictures;
    std::set<std::string> known(before.begin(), before.end());
    std::error_code error;
    for (fs::directory_iterator it(root / "images", error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!known.contains(name) && it->is_regular_file(error) && !it->is_symlink(error))
            pictures.push_back("images/" + name);
    }
    return pictures;
}

std::optional<std::string> digestOf(const std::optional<std::string> &bytes) {
    if (!bytes)
        return std::nullopt;
    return Hash::sha256Hex(*bytes);
}

// A change that saves a book: recorded when the newest version holds every
// file as the change wrote it and every picture it brought in.
void putBackSave(const BookHistory &history, const fs::path &root, const ChangeNote &note) {
    std::vector<std::string> pictures;
    if (note.picturesBefore)
        pictures = broughtInPictures(root, *note.picturesBefore);
    std::vector<Version> newest = history.log(1);
    if (!newest.empty()) {
        auto recorded = history.source(newest.front().id);
        auto inVersion = history.contents(newest.front().id);
        bool whole = std::all_of(note.files.begin(), note.files.end(), [&](const auto &file) {
            return digestOf(recorded->data(file.path)) == file.after;
        });
        whole = whole && std::all_of(pictures.begin(), pictures.end(), [&](const auto &picture) {
                    return inVersion.contains(picture);
                });
        if (whole)
            return;
    }
    fs::path temporaries = history.privateFolder();
    for (const ChangeNote::File &file : note.files) {
        if (isSomethingElse(root, file.path))
            continue;
        std::optional<std::string> now = current(root, file.path);
        bool written = file.after ? digestOf(now) == file.after : !now;
        if (written)
            putBack(root, file.path, file.before, temporaries);
    }
    for (const std::string &picture : pictures)
        putBack(root, picture, std::nullopt, temporaries);
}

// Undo, redo or going back: recorded when the newest version holds the files
// of the version brought back; otherwise every file that holds the brought
// back bytes gets the newest version's again.
void putBackVersion(const BookHistory &history, const fs::path &root, const std::string &target) {
    std::vector<Version> newest = history.log(1);
    if (newest.empty())
        return;
    const std::string &newestID = newest.front().id;
    auto brought = history.contents(target);
    // A version the history cannot read was never written into the folder:
    // its restore fails before the first file.
    if (brought.empty())
        return;
    auto now = history.contents(newestID);
    if (now.empty())
        throw CommandError("The book's last change was stopped half way and cannot be put back: "
                           "its history cannot be read.");
    if (now == brought)
        return;
    auto nowSource = history.source(newestID);
    auto broughtSource = history.source(target);
    std::set<std::string> paths;
    for (const auto &[path, id] : now)
        paths.insert(path);
    for (const auto &[path, id] : brought)
        paths.insert(path);
    fs::path temporaries = history.privateFolder();
    for (const std::string &path : paths) {
        auto inNow = now.find(path);
        auto inBrought = brought.find(path);
        bool same =
            inNow != now.end() && inBrought != brought.end() && inNow->second == inBrought->second;
        if (same || isSomethingElse(root, path))
            continue;
        std::optional<std::string> was;
        if (inNow != now.end()) {
            was = nowSource->data(path);
            if (!was)
                throw CommandError("The book's last change was stopped half way and cannot be "
                                   "put back: its copy of " +
                                   path + " cannot be read.");
        }
        std::optional<std::string> here = current(root, path);
        if (here == was)
            continue;
        std::optional<std::string> other;
        if (inBrought != brought.end())
            other = broughtSource->data(path);
        if (here == other)
            putBack(root, path, was, temporaries);
    }
}

} // namespace

std::string ChangeJournal::encode(const ChangeNote &note) {
    std::string out(header);
    if (note.bringsBack)
        field(out, "brings-back", *note.bringsBack);
    for (const ChangeNote::File &file : note.files) {
        field(out, "file", file.path);
        if (file.before)
            field(out, "before", *file.before);
        if (file.after)
            field(out, "after", *file.after);
    }
    if (note.picturesBefore) {
        field(out, "pictures", "");
        for (const std::string &name : *note.picturesBefore)
            field(out, "picture", name);
    }
    return out;
}

std::optional<ChangeNote> ChangeJournal::decode(std::string_view text) {
    if (!text.starts_with(header))
        return std::nullopt;
    text.remove_prefix(header.size());
    ChangeNote note;
    while (!text.empty()) {
        std::optional<Field> next = nextField(text);
        if (!next)
            return std::nullopt;
        std::string bytes(next->bytes);
        if (next->tag == "brings-back" && !note.bringsBack) {
            note.bringsBack = std::move(bytes);
        } else if (next->tag == "file") {
            note.files.push_back({std::move(bytes), std::nullopt, std::nullopt});
        } else if (next->tag == "before" && !note.files.empty() && !note.files.back().before) {
            note.files.back().before = std::move(bytes);
        } else if (next->tag == "after" && !note.files.empty() && !note.files.back().after) {
            note.files.back().after = std::move(bytes);
        } else if (next->tag == "pictures" && !note.picturesBefore) {
            note.picturesBefore.emplace();
        } else if (next->tag == "picture" && note.picturesBefore) {
            note.picturesBefore->push_back(std::move(bytes));
        } else {
            return std::nullopt;
        }
    }
    return note;
}

void ChangeJournal::write(const BookHistory &history, const ChangeNote &note) {
    fs::path folder = history.makePrivateFolder();
    FileSystem::writeAtomically(folder / noteName, encode(note), FileSystem::Durability::synced,
                                folder);
}

void ChangeJournal::finish(const BookHistory &history) {
    fs::path folder = history.privateFolder();
    std::error_code ignored;
    fs::remove(folder / noteName, ignored);
    removeTemporaries(folder);
}

bool ChangeJournal::recover(const BookHistory &history, const fs::path &root) {
    fs::path folder = history.privateFolder();
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return false;
    std::optional<std::string> text = FileSystem::readRegularFile(folder / noteName);
    if (!text) {
        removeTemporaries(folder);
        return false;
    }
    std::optional<ChangeNote> note = decode(*text);
    if (!note) {
        // Not ours to judge: kept for whoever can read it.
        fs::rename(folder / noteName, folder / ("change.unreadable-" + Hash::randomHex(8)), error);
        removeTemporaries(folder);
        return false;
    }
    if (note->bringsBack)
        putBackVersion(history, root, *note->bringsBack);
    else
        putBackSave(history, root, *note);
    // A killed git may have staged the change it never recorded.
    history.unstage();
    finish(history);
    return true;
}

} // namespace plumet
