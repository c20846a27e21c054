#pragma once

#include "Base/ReceivedLimits.hpp"
#include "Model/Book.hpp"
#include "Storage/BookIOError.hpp"
#include "Storage/BookSource.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The only reader and writer of a book folder's YAML files: "book.yaml",
// "characters.yaml" and one "pages/<id>.yaml" per page. Readers are lenient
// (a value of the wrong kind falls back to its default), writers exact (an
// unchanged book gives the same bytes, so its files are left untouched).
namespace plumet {
struct YAMLNode;
}

namespace plumet::BookIO {

inline constexpr std::string_view bookFile = "book.yaml";
inline constexpr std::string_view charactersFile = "characters.yaml";
// The ".gitignore" a save writes into a folder that has none.
inline constexpr std::string_view gitignoreText = ".cache/\nexports/\n.DS_Store\n";

// A book beyond any picture book, refused when it is read (BookIOError
// beyondAnyBook) and never written (CommandError), rather than worked through
// page by page: more pages than `mostPages` in its reading order or as page
// files, or page files larger than `largestPages` together. A picture book
// has 24 to 48 pages of a few lines each, the thickest paperback a printer
// binds about 800 pages, and the whole text of a novel is under 1 MB: the
// limits are two hundred such picture books, and some sixty novels (a
// change that rewrites all of it is still noted whole,
// `ChangeJournal::largestNote`).
inline constexpr std::size_t mostPages = ReceivedLimits::mostPages;
inline constexpr std::size_t largestPages = ReceivedLimits::largestPages;

// ---- Folder level ----

// True when an entry named "book.yaml" (of any kind) is in the folder.
bool isBook(const std::filesystem::path &folder);

// The book stored in the folder. Throws BookIOError (notABook, badFile,
// beyondAnyBook).
Book load(const std::filesystem::path &folder);

// The bytes of the book's own files as one reading of the folder found them,
// by path relative to it: "book.yaml", "characters.yaml" and every page file
// that "pages" listed, each absent when it was not there or could not be
// read. A writer keeps what its book was read from, so that it can tell a
// file that another program changed since.
using FileBytes = std::map<std::string, std::optional<std::string>>;

// Whether `path` (from the book folder) is one of the files a book is read
// from: "book.yaml", "characters.yaml" or a page file "pages/<name>.yaml".
bool isReadFile(std::string_view path);

// Reads them: the files `load` of the folder reads, each once. Throws
// BookIOError, as `load` does, for a file or "pages" that leads out of the
// book through a link.
FileBytes readFiles(const std::filesystem::path &folder);

// The book those bytes hold: what `load` gives for the folder they were
// read from. Throws BookIOError::badFile as `load` does.
Book load(const FileBytes &files);

// The book of one version of a folder: the folder itself or a past version.
// Throws BookIOError::badFile naming the file: "book.yaml: missing", a file
// that does not parse or is not a map, or a page or characters file that is
// not UTF-8 ("not UTF-8"). Nothing is returned partly.
Book load(const BookSource &source);

// One of the book's files that is there but cannot be read, and why.
struct UnreadableFile {
    // Relative to the folder: "book.yaml", "characters.yaml", "pages" or a
    // page file in it.
    std::string path;
    // The system's words ("Permission denied"), or what stands there
    // instead ("it is a folder").
    std::string why;
    bool folder = false; // `path` names a folder: "pages", or the book's own

    bool operator==(const UnreadableFile &) const = default;
};

// The book's own files that are there but cannot be read: "book.yaml",
// "characters.yaml", "pages" itself when it cannot be listed or looked into,
// and each page file in it that this user may not read or that is no regular
// file (a FIFO, a device, a folder). The readers pass over them as if they
// were not there; the writers refuse to change the book while one is
// (`changes`), for a save would drop or replace what it holds. Never throws.
std::vector<UnreadableFile> unreadableFiles(const std::filesystem::path &folder);

// How the author is told of it, after "The book's " or "its ": "folder pages
// cannot be read (Permission denied)".
std::string told(const UnreadableFile &file);

// What the book's files that cannot be read stop.
enum class Refusal {
    change, // a change: a save would drop or replace what they hold
    read,   // a step that works on the whole book (an export, a listing)
};

// Throws CommandError naming the first of the book's files that cannot be
// read (`unreadableFiles`) and why, in the words of `refusal`, so that a step
// stops before it works on a book that is not whole. Nothing when there is
// none.
void refuseUnreadable(const std::filesystem::path &folder, Refusal refusal);

// When the files a save writes reach the disk: each before it takes the
// place of the file it replaces, so that a machine that stops leaves the old
// text or the new one (the rule for a book being changed); or when the caller
// flushes the folder (FileSystem::flushFileSystem) with everything else it
// wrote, for a book written into a new folder, where no file replaces another.
enum class Flush { eachFile, byCaller };

// One file that saving a book changes, as it is found before the save.
struct FileChange {
    std::string path;                // relative to the book folder, "/" between names
    std::optional<std::string> text; // what the save writes; absent: the file is removed
    // What the file held as the change was made from it (as `changes` found
    // it, or as the book it was made from was read); absent: no such file.
    std::optional<std::string> before;

    bool operator==(const FileChange &) const = default;
};

// What saving the book into the folder would change, file by file, in the
// order `apply` makes the changes: every page file, "characters.yaml" and
// "book.yaml" whose text differs, the page files of pages the book no
// longer has, and ".gitignore" when the folder has none. "book.yaml" comes
// after the book's other files, so that a new book's folder holds a book
// only once it holds all of it. Reads the folder and writes nothing. Refuses
// with BookIOError, like `save`, a "pages" or "images" that leads out of the
// book through a symbolic link, and with CommandError, naming it, any of the
// book's files that is there but cannot be read (`unreadableFiles`): a writer
// never replaces, removes or drops what it could not read.
std::vector<FileChange> changes(const Book &book, const std::filesystem::path &folder);

// Makes the changes in the folder (created when missing, with "pages" and
// "images"), each file replaced in one step with its temporary file made in
// `temporaryFolder` when that is on the file's own file system, else beside
// it (FileSystem::temporaryFolderFor). A file is
// replaced or removed only while it holds `before` (no file at all when
// that is absent): another program may have written it since, and its text
// would be lost. That is checked in the same step as the replacement where
// the file system allows it, otherwise just before. A file that holds
// anything else stays as the other program left it: BookIOError (changed)
// names it, and nothing more is changed. Throws the file system's error as a
// std::system_error (std::filesystem::filesystem_error when a folder cannot
// be made); changes made before a failure stay made, each file whole. A page
// file that cannot be removed stays.
void apply(const std::vector<FileChange> &changes, const std::filesystem::path &folder,
           const std::optional<std::filesystem::path> &temporaryFolder = std::nullopt,
           Flush flush = Flush::eachFile);

// Writes the book into the folder: `apply` of its `changes`. Every file whose
// text is unchanged is left untouched.
void save(const Book &book, const std::filesystem::path &folder,
          const std::optional<std::filesystem::path> &temporaryFolder = std::nullopt,
          Flush flush = Flush::eachFile);

// Every picture path the book names, as it gives them: each page's picture
// and its pictures for single editions, then the cover's front and back.
std::vector<std::string> picturesNamed(const Book &book);

// The book's own files that the folder holds as regular files, as paths
// relative to it: "book.yaml", "characters.yaml", the page files of its pages
// and the pictures it names inside the folder (outside the history stores,
// ".cache" and "exports"). Whatever rules a history has for leaving files
// out, these belong in every version.
std::vector<std::string> ownFiles(const Book &book, const std::filesystem::path &folder);

// Replaces the file with the text atomically, unless its current text is
// canonically equal (then the file and its modification time stay as they are).
// Throws std::system_error when the write fails; the old file then stays.
void writeIfChanged(std::string_view text, const std::filesystem::path &file,
                    Flush flush = Flush::eachFile);

// ---- File texts ----

std::string bookYAML(const Book &book);
std::string charactersYAML(const Book &book);
std::string pageYAML(const Page &page);

// A number as the book files write it: whole numbers without a point, else
// at most three decimals without trailing zeros ("1.32", "1." for 1.0004).
// A number that is not finite is written as YAML's .nan or .inf, which reads
// back as absent.
std::string fmt(double value);

// ---- Reading ----

// The document's top mapping with text keys; an empty or blank text gives an
// empty mapping. Throws BookIOError::badFile with the name and "not a map" or
// the YAML loader's description of the parse error.
YAMLNode yaml(std::string_view text, std::string_view name);

// The page of a page file's mapping. Never fails.
Page page(const std::string &id, const YAMLNode &yaml);

// The language map reading: a mapping with text keys gives the text of each
// value; a single text gives {"en": text}; anything else an empty map.
TextMap strings(const YAMLNode *value);

// The number reading: a finite double, an integer, or a text that is wholly a
// decimal number; anything else (infinities and NaN included) is absent.
std::optional<double> num(const YAMLNode *value);

// Any present value as text: text as is, an integer's decimal digits, a
// boolean's "true" or "false", other scalars as written; lists, maps and null
// give the empty text.
std::string textOf(const YAMLNode &value);

// The keys of a size map in writing order: the languages that have a size in
// their order, then every other key ascending.
std::vector<std::string> ordered(const std::vector<std::string> &keys,
                                 const std::vector<std::string> &languages);

} // namespace plumet::BookIO
