#include "History/ChangeJournal.hpp"

#include "History/BookHistory.hpp"
#include "History/VersionFiles.hpp"
#include "Model/CommandError.hpp"
#include "Platform/CrashPoint.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Storage/BookIO.hpp"
#include "Storage/BookPaths.hpp"
#include "Storage/FolderSource.hpp"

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

// The temporary files killed writers left in the private folder, where
// every file is a writer's: named as this version names them, or as
// earlier versions named them after the file they were to become. A file
// that a live writer holds stays (FileSystem::removeLeftover).
void removeTemporaries(const fs::path &folder) {
    FileSystem::removeLeftoverReplacements(folder, [](std::string_view) { return true; });
}

// ---- What a writer of this book could have noted ----

// Why a note, or a version it brings back, is none that a writer of this
// book could have left; absent when it could be.
using Refusal = std::optional<std::string>;

// A version id as both histories write them: lower-case hexadecimal.
bool isVersionID(std::string_view id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// A page file: a name ending in ".yaml" directly in "pages"; absent for any
// other path, else its name there.
std::optional<std::string_view> pageFileName(std::string_view path) {
    auto names = BookPaths::plainNames(path);
    if (!names || names->size() != 2 || names->front() != "pages" ||
        !names->back().ends_with(".yaml"))
        return std::nullopt;
    return names->back();
}

// The files a save replaces or removes (BookIO::changes): the book's two
// files, its ignore file and the page files.
bool isSavedFile(std::string_view path) {
    if (path == BookIO::bookFile || path == BookIO::charactersFile || path == ".gitignore")
        return true;
    return pageFileName(path).has_value();
}

// A picture's copy: a name directly in "images".
bool isCopy(std::string_view path) {
    auto names = BookPaths::plainNames(path);
    return names && names->size() == 2 && names->front() == "images";
}

Refusal notAFileOfTheBook(std::string_view path) {
    return "it names " + VersionFiles::quoted(path) +
           ", which is no file a change of this book writes";
}

// A path whose folders include a link: what lies behind it may be anywhere.
Refusal throughALink(const fs::path &root, const std::string &path) {
    if (auto link = BookPaths::linkOnTheWay(root, path))
        return "it reaches " + VersionFiles::quoted(path) + " through the link " +
               VersionFiles::quoted(link->string());
    return std::nullopt;
}

// Why page files, so many and so large together, are no book's: a reader
// refuses such a book (BookIO::mostPages, BookIO::largestPages), so no
// writer changed one, and no recovery may leave one. `leaving` says where
// they would be: "it would put back", "putting it back would leave".
Refusal beyondAnyBook(std::string_view leaving, std::size_t pages, std::size_t bytes) {
    if (pages > BookIO::mostPages)
        return std::string(leaving) + " " + std::to_string(pages) +
               " page files, more than any picture book has (a book has at most " +
               std::to_string(BookIO::mostPages) + " pages)";
    if (bytes > BookIO::largestPages)
        return std::string(leaving) + " page files of more than " +
               std::to_string(BookIO::largestPages >> 20) +
               " MB together, more text than any picture book holds";
    return std::nullopt;
}

// The old bytes a note keeps of page files are the pages of the book its
// change was made from, which a reader opened: never more, or more text,
// than any book's. Told from the note alone, before the folder is looked at.
Refusal beyondAnyBookBefore(const ChangeNote &note) {
    std::size_t pages = 0, bytes = 0;
    for (const ChangeNote::File &file : note.files) {
        if (!file.before || !pageFileName(file.path))
            continue;
        ++pages;
        bytes += file.before->size();
    }
    return beyondAnyBook("it would put back", pages, bytes);
}

Refusal refusal(const ChangeNote &note, const fs::path &root) {
    if (note.from && !note.from->empty() && !isVersionID(*note.from))
        return "it names no version of this book";
    if (note.bringsBack) {
        if (!isVersionID(*note.bringsBack))
            return "it names no version of this book";
        if (!note.files.empty() || !note.copies.empty())
            return "it mixes a version brought back with files written";
        return std::nullopt;
    }
    if (note.files.size() > ChangeJournal::mostFiles)
        return "it names " + std::to_string(note.files.size()) +
               " files, more than any change of a book writes";
    for (const ChangeNote::File &file : note.files) {
        if (!isSavedFile(file.path))
            return notAFileOfTheBook(file.path);
        if (file.after && !Hash::isSHA256Hex(*file.after))
            return "its entry for " + VersionFiles::quoted(file.path) + " is damaged";
    }
    for (const ChangeNote::Copy &copy : note.copies) {
        if (!isCopy(copy.path))
            return notAFileOfTheBook(copy.path);
        if (!Hash::isSHA256Hex(copy.digest))
            return "its entry for " + VersionFiles::quoted(copy.path) + " is damaged";
    }
    if (Refusal beyond = beyondAnyBookBefore(note))
        return beyond;
    // A writer notes each file once; a path named again would have
    // recovery read and weigh it again, as often as the note says.
    std::set<std::string_view> named;
    for (const ChangeNote::File &file : note.files)
        if (!named.insert(file.path).second)
            return "it names " + VersionFiles::quoted(file.path) + " more than once";
    for (const ChangeNote::Copy &copy : note.copies)
        if (!named.insert(copy.path).second)
            return "it names " + VersionFiles::quoted(copy.path) + " more than once";
    for (const ChangeNote::File &file : note.files) {
        if (auto link = throughALink(root, file.path))
            return link;
    }
    for (const ChangeNote::Copy &copy : note.copies) {
        if (auto link = throughALink(root, copy.path))
            return link;
    }
    return std::nullopt;
}

// ---- Putting a change back ----

// One file of the book as recovery leaves it: with these bytes, or gone.
struct PutBack {
    std::string path;
    std::optional<std::string> bytes;
};

// What recovery does to the folder, or why it does nothing: the note is
// none to follow (`refused`), or it cannot be followed yet (`blocked`).
struct Plan {
    std::vector<PutBack> steps;
    Refusal refused;
    Refusal blocked;
};

// A file of the book gets the bytes it had, or goes when it had none.
void putBack(const fs::path &root, const PutBack &step, const fs::path &temporaries) {
    fs::path file = root / step.path;
    if (!step.bytes) {
        CrashPoint::reached();
        std::error_code ignored;
        fs::remove(file, ignored);
        return;
    }
    fs::create_directories(file.parent_path());
    FileSystem::writeAtomically(file, *step.bytes, FileSystem::Durability::synced, temporaries);
}

// Why what the folder holds at `path` cannot be looked at, or read when it
// is a file; absent when it can. Recovery compares what is there with what
// the change wrote: a path it cannot see may hold anything, and is never
// written over or removed on a guess.
Refusal outOfSight(const fs::path &root, const std::string &path) {
    FileSystem::Sighting there = FileSystem::sight(root / path);
    if (there.unseen())
        return VersionFiles::quoted(path) + " cannot be looked at (" + there.why() + ")";
    if (!there.entry || !there.entry->regularFile)
        return std::nullopt;
    const int error = FileSystem::openingError(root / path);
    if (error == 0)
        return std::nullopt;
    return VersionFiles::quoted(path) + " cannot be read (" +
           std::generic_category().message(error) + ")";
}

// What a file of the book holds now, as far as it can be one of the bytes
// recovery compares it with: a longer file is read only up to one byte
// more than `longest`, however large it claims to be.
std::optional<std::string> current(const fs::path &root, const std::string &path,
                                   std::size_t longest) {
    return FileSystem::readRegularFileStart(root / path, longest + 1);
}

// An entry that is there but is no regular file (a link, a folder) was put
// there by someone else: it is left alone.
bool isSomethingElse(const fs::path &root, const std::string &path) {
    std::error_code error;
    auto status = fs::symlink_status(root / path, error);
    return fs::exists(status) && !fs::is_regular_file(status);
}

std::optional<std::string> digestOf(const std::optional<std::string> &bytes) {
    if (!bytes)
        return std::nullopt;
    return Hash::sha256Hex(*bytes);
}

std::optional<std::string> digestOfFile(const fs::path &file) {
    try {
        return Hash::sha256HexOfFile(file);
    } catch (const std::system_error &) {
        return std::nullopt;
    }
}

// Whether the newest version is no longer the one the note was written on:
// then the change was recorded, by its writer or by whoever committed since,
// and taking it back would undo a version. A history that reads as empty
// tells nothing.
bool recordedSince(const ChangeNote &note, const std::vector<Version> &newest) {
    return note.from && !newest.empty() && *note.from != newest.front().id;
}

// A change that saves a book: recorded when a version was made since the
// note. An earlier writer's note, which does not name its version, counts as
// recorded when the newest version holds every file as the change wrote it.
Plan planSave(const BookHistory &history, const fs::path &root, const ChangeNote &note) {
    std::vector<Version> newest = history.log(1);
    if (recordedSince(note, newest))
        return {};
    if (!note.from && !newest.empty()) {
        auto recorded = history.source(newest.front().id);
        bool whole = std::all_of(note.files.begin(), note.files.end(), [&](const auto &file) {
            return digestOf(recorded->data(file.path)) == file.after;
        });
        if (whole)
            return {};
    }
    Plan plan;
    for (const ChangeNote::File &file : note.files) {
        if (Refusal unseen = outOfSight(root, file.path))
            return {{}, std::nullopt, unseen};
        if (isSomethingElse(root, file.path))
            continue;
        std::optional<std::string> now = current(root, file.path, FolderSource::largestFile);
        bool written = file.after ? digestOf(now) == file.after : !now;
        if (written)
            plan.steps.push_back({file.path, file.before});
    }
    if (note.copies.empty())
        return plan;
    // A copy goes only while it is the change's alone: still what was
    // copied, and in no version that a name reused by hand may have made.
    std::map<std::string, std::string> inVersion;
    try {
        if (!newest.empty())
            inVersion = history.contents(newest.front().id);
    } catch (const VersionRefused &) {
        // A newest version the history refuses to read cannot tell whether
        // it holds a copy's name: the copies stay, the files go back.
        return plan;
    }
    for (const ChangeNote::Copy &copy : note.copies) {
        if (inVersion.contains(copy.path))
            continue;
        if (Refusal unseen = outOfSight(root, copy.path))
            return {{}, std::nullopt, unseen};
        if (isSomethingElse(root, copy.path))
            continue;
        if (digestOfFile(root / copy.path) == copy.digest)
            plan.steps.push_back({copy.path, std::nullopt});
    }
    return plan;
}

// Undo, redo or going back: recorded when a version was made since the note
// or the newest version holds the files of the version brought back;
// otherwise every file that holds the brought back bytes gets the newest
// version's again. The versions' paths come from the history, which came
// with the book: the history refuses a version that holds a path that is no
// file of a book (VersionRefused), and each path is checked for links
// before the folder is read there.
Plan planVersion(const BookHistory &history, const fs::path &root, const ChangeNote &note) {
    const std::string &target = *note.bringsBack;
    std::vector<Version> newest = history.log(1);
    if (newest.empty() || recordedSince(note, newest))
        return {};
    const std::string &newestID = newest.front().id;
    // A version the history cannot read was never written into the folder:
    // its restore fails before the first file.
    std::map<std::string, std::string> brought;
    try {
        brought = history.contents(target);
    } catch (const VersionRefused &) {
        throw;
    } catch (const CommandError &) {
        return {};
    }
    if (brought.empty())
        return {};
    const std::string cannotPutBack =
        "The book's last change was stopped half way and cannot be put back: its history cannot "
        "be read.";
    std::map<std::string, std::string> now;
    try {
        now = history.contents(newestID);
    } catch (const VersionRefused &) {
        throw;
    } catch (const CommandError &error) {
        throw CommandError(cannotPutBack + "\n" + error.what());
    }
    if (now.empty())
        throw CommandError(cannotPutBack);
    if (now == brought)
        return {};
    auto nowSource = history.source(newestID);
    auto broughtSource = history.source(target);
    std::set<std::string> paths;
    for (const auto &[path, id] : now)
        paths.insert(path);
    for (const auto &[path, id] : brought)
        paths.insert(path);
    Plan plan;
    for (const std::string &path : paths) {
        auto inNow = now.find(path);
        auto inBrought = brought.find(path);
        bool same =
            inNow != now.end() && inBrought != brought.end() && inNow->second == inBrought->second;
        if (same)
            continue;
        if (auto link = throughALink(root, path))
            return {{}, link};
        if (Refusal unseen = outOfSight(root, path))
            return {{}, std::nullopt, unseen};
        if (isSomethingElse(root, path))
            continue;
        std::optional<std::string> was;
        if (inNow != now.end()) {
            was = nowSource->data(path);
            if (!was)
                throw CommandError("The book's last change was stopped half way and cannot be "
                                   "put back: its copy of " +
                                   path + " cannot be read.");
        }
        std::optional<std::string> other;
        if (inBrought != brought.end())
            other = broughtSource->data(path);
        std::size_t longest = std::max(was ? was->size() : 0, other ? other->size() : 0);
        std::optional<std::string> here = current(root, path, longest);
        if (here == was)
            continue;
        if (here == other)
            plan.steps.push_back({path, was});
    }
    return plan;
}

// The bytes of a page file as a reader of the book counts them
// (FolderSource::data): a regular file no larger than any book file, else
// none.
std::size_t pageBytes(const fs::path &file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return 0;
    std::uintmax_t size = fs::file_size(file, error);
    return error || size > FolderSource::largestFile ? 0 : static_cast<std::size_t>(size);
}

// A recovery leaves no book that no reader opens: the page files the folder
// holds once the plan is carried out, those it writes and those that were
// there and stay, are counted as a reader counts them (BookIO::readFiles:
// every name in "pages" ending in ".yaml") before anything is written. A
// plan that writes no page file leaves no more of them than there are.
Refusal leavesBeyondAnyBook(const fs::path &root, const std::vector<PutBack> &steps) {
    std::map<std::string_view, const PutBack *> planned;
    bool writesPages = false;
    for (const PutBack &step : steps) {
        if (auto name = pageFileName(step.path)) {
            planned.insert_or_assign(*name, &step);
            writesPages = writesPages || step.bytes;
        }
    }
    if (!writesPages)
        return std::nullopt;
    std::size_t pages = 0, bytes = 0;
    for (const auto &[name, step] : planned) {
        if (step->bytes) {
            ++pages;
            bytes += step->bytes->size();
        }
    }
    for (const std::string &name : FolderSource(root).list("pages")) {
        if (!name.ends_with(".yaml") || planned.contains(name))
            continue;
        ++pages;
        bytes += pageBytes(root / "pages" / name);
    }
    return beyondAnyBook("putting it back would leave", pages, bytes);
}

// The folders of the files at `paths` (relative to the book folder), each
// reached through no link.
std::set<fs::path> foldersOf(const fs::path &root, const std::vector<std::string> &paths) {
    std::set<fs::path> folders;
    for (const std::string &path : paths)
        if (!BookPaths::linkOnTheWay(root, path))
            folders.insert(fs::path(path).parent_path());
    return folders;
}

// Removes the temporary files killed writers left in the folders (relative
// to the book folder), as this version names them, which no live writer
// holds (FileSystem::removeLeftover).
void removeTemporariesIn(const fs::path &root, const std::set<fs::path> &folders) {
    for (const fs::path &folder : folders)
        FileSystem::removeLeftoverReplacements(root / folder,
                                               [](std::string_view) { return false; });
}

// A file of each of the book's own folders: the folder itself, "pages" and
// "images", where the book's files and its pictures are written.
const std::vector<std::string> bookFolders = {"book.yaml", "pages/p.yaml", "images/p.jpg"};

// Removes the temporary files a killed writer left beside the book's files
// it wrote, which no live writer holds: a file whose folder lies on another
// file system than the history's private folder has its temporary file made
// beside it (FileSystem::temporaryFolderFor). Each folder the change may have
// written into is looked at: the book's own folders, those of the files the
// note names and, for undo, redo and going back, those of the version's
// files. None is reached through a link.
void removeTemporariesBeside(const BookHistory &history, const fs::path &root,
                             const ChangeNote &note) {
    std::vector<std::string> paths = bookFolders;
    for (const ChangeNote::File &file : note.files)
        paths.push_back(file.path);
    for (const ChangeNote::Copy &copy : note.copies)
        paths.push_back(copy.path);
    if (note.bringsBack) {
        try {
            for (const auto &[path, id] : history.contents(*note.bringsBack))
                paths.push_back(path);
        } catch (const std::exception &) {
            // A version that cannot be read was never written.
        }
    }
    const std::set<fs::path> folders = foldersOf(root, paths);
    removeTemporariesIn(root, folders);
}

// Keeps a note that is not followed beside, under a name of its own, and
// says so to the author.
ChangeJournal::Recovery setAside(const fs::path &folder, std::string_view kind,
                                 const std::string &why) {
    fs::path kept = folder / ("change." + std::string(kind) + "-" + Hash::randomHex(8));
    std::error_code error;
    fs::rename(folder / noteName, kept, error);
    removeTemporaries(folder);
    std::string where = error ? "it was left as " + (folder / noteName).string()
                              : "it was kept as " + kept.string();
    return {false, "The book held a note of an unfinished change that cannot be trusted: " + why +
                       ". Nothing was put back or removed for it; " + where + "."};
}

} // namespace

std::string ChangeJournal::encode(const ChangeNote &note) {
    std::string out(header);
    if (note.from)
        field(out, "from", *note.from);
    if (note.bringsBack)
        field(out, "brings-back", *note.bringsBack);
    for (const ChangeNote::File &file : note.files) {
        field(out, "file", file.path);
        if (file.before)
            field(out, "before", *file.before);
        if (file.after)
            field(out, "after", *file.after);
    }
    for (const ChangeNote::Copy &copy : note.copies) {
        field(out, "copy", copy.path);
        field(out, "copied", copy.digest);
    }
    return out;
}

std::optional<ChangeNote> ChangeJournal::decode(std::string_view text) {
    if (!text.starts_with(header))
        return std::nullopt;
    text.remove_prefix(header.size());
    ChangeNote note;
    // An earlier writer's list of the pictures folder before its change:
    // read, and never used to remove a file.
    bool pictures = false;
    while (!text.empty()) {
        std::optional<Field> next = nextField(text);
        if (!next)
            return std::nullopt;
        std::string bytes(next->bytes);
        if (next->tag == "from" && !note.from) {
            note.from = std::move(bytes);
        } else if (next->tag == "brings-back" && !note.bringsBack) {
            note.bringsBack = std::move(bytes);
        } else if (next->tag == "file") {
            note.files.push_back({std::move(bytes), std::nullopt, std::nullopt});
        } else if (next->tag == "before" && !note.files.empty() && !note.files.back().before) {
            note.files.back().before = std::move(bytes);
        } else if (next->tag == "after" && !note.files.empty() && !note.files.back().after) {
            note.files.back().after = std::move(bytes);
        } else if (next->tag == "copy") {
            note.copies.push_back({std::move(bytes), {}});
        } else if (next->tag == "copied" && !note.copies.empty() &&
                   note.copies.back().digest.empty()) {
            note.copies.back().digest = std::move(bytes);
        } else if (next->tag == "pictures" && !pictures) {
            pictures = true;
        } else if (next->tag != "picture" || !pictures) {
            return std::nullopt;
        }
    }
    return note;
}

void ChangeJournal::write(const BookHistory &history, const ChangeNote &note) {
    ChangeNote noted = note;
    std::vector<Version> newest = history.log(1);
    noted.from = newest.empty() ? std::string() : newest.front().id;
    // What recovery would not follow is never written: the change is
    // refused before its first file.
    if (Refusal refused = refusal(noted, history.root()))
        throw CommandError("This change cannot be made safely (" + *refused +
                           "), so nothing was changed.");
    std::string text = encode(noted);
    if (text.size() > largestNote)
        throw CommandError("This change is too large to be made safely: it replaces " +
                           std::to_string(text.size() >> 20) +
                           " MB of the book's files at once, and a change may replace at most " +
                           std::to_string(largestNote >> 20) + " MB. Nothing was changed.");
    try {
        fs::path folder = history.makePrivateFolder();
        FileSystem::writeAtomically(folder / noteName, text, FileSystem::Durability::synced,
                                    folder);
    } catch (const std::system_error &error) {
        // The note is the book's first write: its failure is the book's.
        throw std::system_error(error.code(), "Cannot write the book " + history.root().string());
    }
}

void ChangeJournal::finish(const BookHistory &history) {
    fs::path folder = history.privateFolder();
    std::error_code ignored;
    CrashPoint::reached();
    fs::remove(folder / noteName, ignored);
    removeTemporaries(folder);
}

void ChangeJournal::removeLeftovers(const BookHistory &history) {
    const fs::path &root = history.root();
    const fs::path privateFolder = history.privateFolder().lexically_relative(root);
    // A file in each of the store's folders stands for the folder.
    std::vector<std::string> places = bookFolders;
    for (const fs::path &folder : history.storeFolders())
        places.push_back((folder / "-").generic_string());
    places.push_back((privateFolder / "-").generic_string());
    std::set<fs::path> folders = foldersOf(root, places);
    if (folders.erase(privateFolder))
        removeTemporaries(root / privateFolder);
    removeTemporariesIn(root, folders);
}

bool ChangeJournal::isPending(const BookHistory &history) {
    std::error_code error;
    fs::path folder = history.privateFolder();
    return fs::is_directory(fs::symlink_status(folder, error)) &&
           fs::exists(fs::symlink_status(folder / noteName, error));
}

ChangeJournal::Recovery ChangeJournal::recover(const BookHistory &history, const fs::path &root) {
    fs::path folder = history.privateFolder();
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return {};
    if (!fs::exists(fs::symlink_status(folder / noteName, error))) {
        removeTemporaries(folder);
        return {};
    }
    // A note larger than the largest is no writer's: it is not read at all,
    // and one that grows while it is read is read no further.
    const std::string tooLarge =
        "it is larger than any change (" + std::to_string(largestNote >> 20) + " MB)";
    std::optional<FileSystem::FileStamp> found = FileSystem::stamp(folder / noteName);
    if (found && found->size > static_cast<long long>(largestNote))
        return setAside(folder, "unreadable", tooLarge);
    std::optional<std::string> text =
        FileSystem::readRegularFileStart(folder / noteName, largestNote + 1);
    if (!text)
        return setAside(folder, "unreadable", "it cannot be read");
    if (text->size() > largestNote)
        return setAside(folder, "unreadable", tooLarge);
    std::optional<ChangeNote> note = decode(*text);
    if (!note)
        return setAside(folder, "unreadable", "it cannot be read");
    if (Refusal refused = refusal(*note, root))
        return setAside(folder, "refused", *refused);
    Plan plan;
    try {
        plan =
            note->bringsBack ? planVersion(history, root, *note) : planSave(history, root, *note);
    } catch (const VersionRefused &refused) {
        // A version that the history refuses to read is one no writer
        // restored or saved over: nothing of it was ever written.
        plan.refused = refused.reason();
    }
    // What cannot be looked at stops the recovery before anything is
    // written, and the note stays for when it can.
    if (plan.blocked)
        return {false, std::nullopt, plan.blocked};
    if (!plan.refused)
        plan.refused = leavesBeyondAnyBook(root, plan.steps);
    if (plan.refused)
        return setAside(folder, "refused", *plan.refused);
    fs::path temporaries = history.privateFolder();
    for (const PutBack &step : plan.steps)
        putBack(root, step, temporaries);
    removeTemporariesBeside(history, root, *note);
    // What was written did not pass through the history: its store is
    // checked again before git runs in it.
    if (!plan.steps.empty())
        history.checkRepository();
    finish(history);
    return {true, std::nullopt};
}

} // namespace plumet
