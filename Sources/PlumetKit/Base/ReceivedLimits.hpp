#pragma once

#include <cstddef>
#include <cstdint>

// What a received book may weigh. A book comes from whoever sent it, with
// its history and the writers' notes, so everything read from its folder has
// a limit above anything a real book reaches and below what would cost the
// author minutes or gigabytes. They are gathered here so that they can be
// checked against each other: a limit on a whole must hold every part that
// passes its own limit, as many times as a real book holds it.
namespace plumet::ReceivedLimits {

// --- The book's files --------------------------------------------------------

// One book file (book.yaml, characters.yaml, a page file, .gitignore).
inline constexpr std::uint64_t largestBookFile = std::uint64_t(64) << 20;
// One picture: a print-ready spread of 600 dpi is some tens of megabytes.
inline constexpr std::uint64_t largestPicture = std::uint64_t(200) << 20;
// Pages: a picture book has 24 to 48, the thickest paperback a printer binds
// about 800.
inline constexpr std::size_t mostPages = 10000;
// The page files together: the whole text of a novel is under 1 MB.
inline constexpr std::uint64_t largestPages = std::uint64_t(64) << 20;
// The book files of one version read together from a history: `largestPages`
// and the book's other files, four times over.
inline constexpr std::uint64_t largestVersionBookFiles = std::uint64_t(256) << 20;
// The pictures of one version together, which bringing it back writes into
// the folder: forty print-ready pages each holding a picture at its largest,
// far more than a picture book's, and still only minutes of writing.
inline constexpr std::uint64_t largestVersionPictures = std::uint64_t(8) << 30;

// --- A YAML document -----------------------------------------------------------

// One document as the reader builds it, every alias counted as the copy it
// becomes: its nodes, the bytes of its texts and how deep its lists and maps
// nest. A page file holds a few hundred nodes and kilobytes, nested some five
// deep, and "book.yaml" one node for each page; they stop a file that a few
// aliases would blow up, to many nodes ("billion laughs") or to many copies
// of one long text.
inline constexpr std::size_t mostYAMLNodes = 250000;
inline constexpr std::size_t largestYAMLText = std::size_t(64) << 20;
inline constexpr std::size_t deepestYAML = 200;

// --- Folders ---------------------------------------------------------------------

// Folders nested deeper than this are not walked into, in the book folder or
// in its repository: a walk must end however the folders were made. A book's
// own files lie two deep, and git's objects and refs a few more.
inline constexpr int deepestFolder = 64;

// --- The histories ---------------------------------------------------------------

// The files a writer's change note names: a save of the largest book writes
// each of its pages and removes as many page files of pages it no longer has,
// with the book's own three files.
inline constexpr std::size_t mostNoteFiles = 2 * mostPages + 3;
// A change note: it keeps the old bytes of every page file a save replaces
// (`largestPages` together) and each file's fields (under 8 MB for
// `mostNoteFiles` files of the longest names a folder allows): twice the page
// text of the largest book holds both.
inline constexpr std::size_t largestNote = 2 * largestPages;
// The built-in history's log: a version's entry names every file of the
// book, some hundred bytes each, so this is some fifty thousand versions of a
// picture book of fifty files, or a hundred of the largest book.
inline constexpr std::size_t largestLog = std::size_t(256) << 20;
// The files of one version: the largest book's pages and as many pictures,
// and as many again five times over for the other files an author keeps in
// the folder.
inline constexpr std::size_t mostVersionFiles = 10 * mostPages;
// git's listing of one version's tree: a line of some hundred bytes for each
// file, most far shorter. git takes its time over a listing of many files,
// looking up each one's size: a listing is taken in no further, so that git
// ends at about as many lines of the shortest kind as `mostVersionFiles`.
inline constexpr std::size_t largestVersionListing = std::size_t(8) << 20;
// One version's line of git's log: its id, its date and its subject, which
// Talewick writes as one line of the command or the request that made it
// (an author's request is some hundred words at most).
inline constexpr std::size_t longestLogLine = std::size_t(64) << 10;

// --- A git repository ----------------------------------------------------------

// A ref file (HEAD, a branch): a branch name far longer than one an author
// types, or an id and its line feed.
inline constexpr std::size_t largestRef = 512;
// The packed refs: a ref for each of a hundred thousand versions.
inline constexpr std::uint64_t largestPackedRefs = std::uint64_t(64) << 20;
// The shallow list and the grafts, lines of ids git reads whole.
inline constexpr std::uint64_t largestCommitList = std::uint64_t(16) << 20;
// One settings file, and every settings file git reads for the repository
// together (through includes): a long one is some kilobytes.
inline constexpr std::size_t largestSettingsFile = std::size_t(1) << 20;
inline constexpr std::size_t largestSettings = std::size_t(4) << 20;
// How deep settings files include others: as deep as git itself follows
// them, so that what git reads is read.
inline constexpr int deepestSettingsInclude = 10;
// One ignore file (".gitignore", "info/exclude", the author's excludes file).
inline constexpr std::size_t largestIgnoreFile = std::size_t(1) << 20;
// The ignore patterns a path is weighed against, from every ignore file on its
// way together: a hundred times a long ".gitignore".
inline constexpr std::size_t mostIgnorePatterns = 10000;
// git's index of the folder, which the author's git writes and a received
// book brings: an entry of some hundred bytes for each file of a version
// with as many files as any.
inline constexpr std::size_t largestIndex = std::size_t(32) << 20;
// git's own listing of an index Talewick does not read itself, with each
// entry's state in words: some three times the index's bytes.
inline constexpr std::size_t largestIndexListing = 4 * largestIndex;
// The record a git history keeps of the folder: a line for each file of the
// largest book's version and one for each file of its folder, some hundred
// bytes each.
inline constexpr std::size_t largestFolderRecord = std::size_t(32) << 20;

// --- Checked against each other ---------------------------------------------

// The page files together hold at least one page file of the largest size.
static_assert(largestPages >= largestBookFile);
// A version's book files hold all its page files and its two other book
// files at their largest.
static_assert(largestVersionBookFiles >= largestPages + 2 * largestBookFile);
// A note holds the old bytes of all page files of the largest book and the
// fields of every file it names.
static_assert(largestNote >= largestPages + mostNoteFiles * 400);
// The folder's record holds two lines of some hundred bytes for each file of
// the largest book, its pages and as many pictures.
static_assert(largestFolderRecord >= 2 * 2 * mostPages * 300);
// A version's listing holds the files of the largest book, pages and
// pictures, in lines of two hundred bytes.
static_assert(largestVersionListing >= (2 * mostPages + 3) * 200);
// A version's pictures together hold forty pictures at their largest.
static_assert(largestVersionPictures >= 40 * largestPicture);
// The index holds an entry for each file of a version with as many files as
// any, in entries of two hundred bytes (the longest object ids and a long
// path).
static_assert(largestIndex >= mostVersionFiles * 200);
// The settings read together hold a settings file at its largest.
static_assert(largestSettings >= largestSettingsFile);
// A book file within its limit is read whole: its texts, however long, are
// never more than the reader takes.
static_assert(largestYAMLText >= largestBookFile);
// "book.yaml" of the largest book names each of its pages, with room for
// its other keys.
static_assert(mostYAMLNodes >= 2 * mostPages);

} // namespace plumet::ReceivedLimits
