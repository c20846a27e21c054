#include "Storage/BookIO.hpp"

#include "Base/Unicode.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Platform/YAML.hpp"
#include "Storage/BookPaths.hpp"
#include "Storage/FolderSource.hpp"

#include <algorithm>
#include <set>
#include <system_error>
#include <unordered_set>

namespace plumet::BookIO {

namespace fs = std::filesystem;

static bool endsWithYAML(std::string_view name) { return name.ends_with(".yaml"); }

bool isBook(const fs::path &folder) {
    std::error_code error;
    return fs::exists(fs::symlink_status(folder / bookFile, error));
}

Book load(const fs::path &folder) {
    if (!isBook(folder))
        throw BookIOError::notABook(folder);
    return load(readFiles(folder));
}

// The refusals of a book beyond any picture book.
static BookIOError tooManyPageFiles(std::size_t count) {
    return BookIOError::beyondAnyBook("pages", std::to_string(count) +
                                                   " page files, more pages than any picture book "
                                                   "has (a book has at most " +
                                                   std::to_string(mostPages) + ")");
}

static BookIOError tooLongAnOrder(std::size_t count) {
    return BookIOError::beyondAnyBook(
        std::string(bookFile), "a reading order of " + std::to_string(count) +
                                   " pages, more than any picture book has (a book has at most " +
                                   std::to_string(mostPages) + ")");
}

static BookIOError tooMuchText() {
    return BookIOError::beyondAnyBook("pages",
                                      "more text than any picture book holds (the page files "
                                      "of a book hold at most " +
                                          std::to_string(largestPages >> 20) + " MB together)");
}

// Adds a page file's bytes to those read before it, refusing a book whose
// page files together are larger than any book's.
static void count(std::size_t &read, const std::optional<std::string> &bytes) {
    if (!bytes)
        return;
    read += bytes->size();
    if (read > largestPages)
        throw tooMuchText();
}

bool isReadFile(std::string_view path) {
    if (path == bookFile || path == charactersFile)
        return true;
    std::string_view name = path.substr(std::min(path.size(), std::string_view("pages/").size()));
    return path.starts_with("pages/") && name.find('/') == std::string_view::npos &&
           endsWithYAML(name);
}

FileBytes readFiles(const fs::path &folder) {
    FolderSource source(folder);
    FileBytes files;
    for (std::string_view file : {bookFile, charactersFile})
        files.emplace(file, source.data(std::string(file)));
    std::vector<std::string> names = source.list("pages");
    std::erase_if(names, [](const std::string &name) { return !endsWithYAML(name); });
    // Refused before a page is read: the load would refuse it anyway.
    if (names.size() > mostPages)
        throw tooManyPageFiles(names.size());
    std::size_t read = 0;
    for (const std::string &name : names) {
        auto bytes = source.data("pages/" + name);
        count(read, bytes);
        files.emplace("pages/" + name, std::move(bytes));
    }
    return files;
}

namespace {

// The files of a book as they were read: the pages folder lists the page
// files that were read, or found unreadable.
class ReadSource : public BookSource {
  public:
    explicit ReadSource(const FileBytes &files) : files_(files) {}

    std::optional<std::string> data(const std::string &path) const override {
        auto found = files_.find(path);
        return found == files_.end() ? std::nullopt : found->second;
    }

    std::vector<std::string> list(const std::string &path) const override {
        std::vector<std::string> names;
        std::string prefix = path + "/";
        for (auto it = files_.lower_bound(prefix);
             it != files_.end() && it->first.starts_with(prefix); ++it)
            names.push_back(it->first.substr(prefix.size()));
        return names;
    }

  private:
    const FileBytes &files_;
};

} // namespace

Book load(const FileBytes &files) { return load(ReadSource(files)); }

// ---- book.yaml, key by key ----

static bool isTextKeyedMap(const YAMLNode *node) { return node && node->isTextKeyedMap(); }

static BookStyle styleOf(const YAMLNode *node) {
    BookStyle style;
    if (!isTextKeyedMap(node))
        return style;
    if (const YAMLNode *v = node->find("font"))
        style.font = textOf(*v);
    style.size = num(node->find("size")).value_or(style.size);
    style.minSize = num(node->find("minSize")).value_or(style.minSize);
    style.lineHeight = num(node->find("lineHeight")).value_or(style.lineHeight);
    style.headingScale = num(node->find("headingScale")).value_or(style.headingScale);
    if (const YAMLNode *v = node->find("color"))
        style.color = textOf(*v);
    if (const YAMLNode *v = node->find("align"))
        style.align = fromString<Align>(textOf(*v)).value_or(Align::center);
    style.padding = num(node->find("padding")).value_or(style.padding);
    style.paragraphSpacing = num(node->find("paragraphSpacing")).value_or(style.paragraphSpacing);
    return style;
}

static CoverSpec coverOf(const YAMLNode *node) {
    CoverSpec cover;
    if (!isTextKeyedMap(node))
        return cover;
    if (const YAMLNode *v = node->find("front"))
        cover.front = textOf(*v);
    if (const YAMLNode *v = node->find("back"))
        cover.back = textOf(*v);
    if (const YAMLNode *v = node->find("backColor"))
        cover.backColor = textOf(*v);
    cover.backText = strings(node->find("backText"));
    return cover;
}

static std::vector<std::string> textList(const YAMLNode &list) {
    std::vector<std::string> result;
    for (const YAMLNode &item : list.items)
        result.push_back(textOf(item));
    return result;
}

static void applyBookFile(Book &book, const YAMLNode &top) {
    book.title = strings(top.find("title"));
    if (const YAMLNode *languages = top.find("languages"); languages && languages->isList())
        book.languages = textList(*languages);
    if (const YAMLNode *trim = top.find("trim"))
        book.trim = TrimSize::named(textOf(*trim));
    book.style = styleOf(top.find("style"));
    if (const YAMLNode *sizes = top.find("sizes"); isTextKeyedMap(sizes)) {
        for (const YAMLEntry &entry : sizes->entries) {
            if (std::optional<double> size = num(&entry.value))
                book.sizes.insert_or_assign(entry.key.text, *size);
        }
    }
    book.cover = coverOf(top.find("cover"));
    if (const YAMLNode *pages = top.find("pages"); pages && pages->isList())
        book.order = textList(*pages);
}

static void applyCharactersFile(Book &book, const YAMLNode &top) {
    if (const YAMLNode *style = top.find("style"); style && style->isText())
        book.artStyle = style->text;
    const YAMLNode *characters = top.find("characters");
    if (!characters || !characters->isList())
        return;
    for (const YAMLNode &item : characters->items) {
        if (!item.isTextKeyedMap())
            continue;
        CharacterSpec character;
        const YAMLNode *id = item.find("id");
        character.id = id ? textOf(*id) : "character";
        character.names = strings(item.find("names"));
        if (const YAMLNode *look = item.find("look"); look && look->isText())
            character.look = look->text;
        book.characters.push_back(std::move(character));
    }
}

// ---- Pages and their order ----

// An id that could name a file outside "pages" (or cut a path short) names no
// page file at all.
static bool namesPageFile(std::string_view id) {
    return id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

// Ids under canonical equivalence, each looked up in constant time: a stored
// order may list hundreds of thousands.
class IDSet {
  public:
    bool contains(std::string_view id) const { return ids_.contains(Unicode::nfc(id)); }
    void insert(std::string_view id) { ids_.insert(Unicode::nfc(id)); }

  private:
    std::unordered_set<std::string> ids_;
};

static std::vector<std::string> pageFileIDs(const BookSource &source) {
    std::vector<std::string> ids;
    for (const std::string &name : source.list("pages")) {
        if (endsWithYAML(name))
            ids.push_back(name.substr(0, name.size() - 5));
    }
    // Plain code point order ('p10' before 'p2'): UTF-8 byte order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

static void loadPages(Book &book, const BookSource &source) {
    std::vector<std::string> fileIDs = pageFileIDs(source);
    if (fileIDs.size() > mostPages)
        throw tooManyPageFiles(fileIDs.size());
    IDSet ordered;
    for (const std::string &id : book.order)
        ordered.insert(id);
    for (const std::string &id : fileIDs) {
        if (ordered.contains(id))
            continue;
        ordered.insert(id);
        book.order.push_back(id);
    }
    IDSet missing;
    std::size_t read = 0;
    for (const std::string &id : book.order) {
        if (book.pages.contains(id))
            continue; // listed twice: read once, kept in the order twice
        if (!namesPageFile(id)) {
            missing.insert(id);
            continue;
        }
        std::string name = "pages/" + id + ".yaml";
        std::optional<std::string> bytes = source.data(name);
        if (!bytes) {
            missing.insert(id);
            continue;
        }
        count(read, bytes);
        // Dropping it would let the next save delete the page for good.
        if (!Unicode::isValidUTF8(*bytes))
            throw BookIOError::badFile(name, "not UTF-8");
        book.pages.insert_or_assign(id, page(id, yaml(*bytes, name)));
    }
    std::erase_if(book.order, [&](const std::string &id) { return missing.contains(id); });
    // An order may name one page many times over.
    if (book.order.size() > mostPages)
        throw tooLongAnOrder(book.order.size());
}

Book load(const BookSource &source) {
    Book book;
    std::optional<std::string> bookBytes = source.data(std::string(bookFile));
    if (!bookBytes || !Unicode::isValidUTF8(*bookBytes))
        throw BookIOError::badFile(std::string(bookFile), "missing");
    applyBookFile(book, yaml(*bookBytes, bookFile));

    if (std::optional<std::string> bytes = source.data(std::string(charactersFile))) {
        // Going on with defaults would reset the characters at the next save.
        if (!Unicode::isValidUTF8(*bytes))
            throw BookIOError::badFile(std::string(charactersFile), "not UTF-8");
        applyCharactersFile(book, yaml(*bytes, charactersFile));
    }

    loadPages(book, source);
    return book;
}

// ---- Saving ----

static FileSystem::Durability durability(Flush flush) {
    return flush == Flush::eachFile ? FileSystem::Durability::synced
                                    : FileSystem::Durability::cached;
}

// A file of the book (a text file like `text`) that needs writing: one that
// is missing, unreadable, not UTF-8 or canonically different.
static bool needsWriting(const std::optional<std::string> &current, std::string_view text) {
    return !current || !Unicode::isValidUTF8(*current) ||
           !Unicode::canonicallyEqual(*current, text);
}

void writeIfChanged(std::string_view text, const fs::path &file, Flush flush) {
    if (needsWriting(FileSystem::readRegularFile(file), text))
        FileSystem::writeAtomically(file, text, durability(flush));
}

// A book file as the readers find it: its bytes (through a link that stays
// inside the book), or absent; `unread` when something is there all the
// same (a file this user may not read, a FIFO, a device, a folder, or a
// place whose folder cannot be looked into).
struct FoundFile {
    std::optional<std::string> bytes;
    bool unread = false;
};

static FoundFile findFile(const fs::path &folder, const std::string &path) {
    FoundFile found{FolderSource(folder).data(path)};
    if (found.bytes)
        return found;
    std::error_code error;
    found.unread = fs::symlink_status(folder / path, error).type() != fs::file_type::not_found;
    return found;
}

// The page files in "pages", by name, in ascending order; absent when there
// is a folder that cannot be listed.
static std::optional<std::vector<std::string>> pageFileNames(const fs::path &folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder / "pages", error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (endsWithYAML(name))
            names.push_back(std::move(name));
    }
    if (error) {
        // No folder there, or a file in its place (a save then fails to make
        // the folder before it writes anything): no page files.
        fs::file_status status = fs::status(folder / "pages", error);
        if (status.type() == fs::file_type::not_found || (!error && !fs::is_directory(status)))
            return std::vector<std::string>{};
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Why the book file at `path`, which is there, gave the readers nothing: the
// system's words when it, or the folder it lies in, cannot be opened; else
// what it is instead of a book file. A folder on the way that cannot be
// looked into is the one told of.
static UnreadableFile whyUnread(const fs::path &folder, const std::string &path) {
    if (std::optional<BookPaths::Unreadable> blocked = BookPaths::unreadable(folder, path))
        return {blocked->place, blocked->why, blocked->onTheWay};
    std::error_code error;
    fs::file_status status = fs::status(folder / path, error);
    if (fs::is_directory(status))
        return {path, "it is a folder"};
    if (fs::is_regular_file(status))
        return {path, "it is larger than any book file (" +
                          std::to_string(FolderSource::largestFile >> 20) + " MB)"};
    return {path, "it is no regular file"};
}

static UnreadableFile whyUnlisted(const fs::path &folder, const std::string &path) {
    if (std::optional<BookPaths::Unreadable> blocked = BookPaths::unreadable(folder, path))
        return {blocked->place, blocked->why, true};
    return {path, "it cannot be listed", true};
}

std::string told(const UnreadableFile &file) {
    return std::string(file.folder ? "folder " : "file ") + file.path + " cannot be read (" +
           file.why + ")";
}

static std::string refusedUnread(const UnreadableFile &file) {
    return "The book was not changed: its " + told(file) +
           ", so a save would lose what it holds. Let this user read it (or move it out of the "
           "book folder) and try again.";
}

// What a writer finds in one of the book's files before it replaces or
// removes it. What could not be read is refused: the book was read without
// it, so a save would drop it, or replace it unseen.
static std::optional<std::string> heldForWriting(const fs::path &folder, const std::string &path) {
    FoundFile found = findFile(folder, path);
    if (found.unread)
        throw CommandError(refusedUnread(whyUnread(folder, path)));
    return std::move(found.bytes);
}

std::vector<UnreadableFile> unreadableFiles(const fs::path &folder) {
    std::vector<UnreadableFile> unreadable;
    try {
        for (std::string_view file : {bookFile, charactersFile}) {
            if (findFile(folder, std::string(file)).unread)
                unreadable.push_back(whyUnread(folder, std::string(file)));
        }
        if (BookPaths::linkOut(folder, "pages"))
            return unreadable;
        std::optional<std::vector<std::string>> names = pageFileNames(folder);
        if (!names) {
            unreadable.push_back(whyUnlisted(folder, "pages"));
            return unreadable;
        }
        for (const std::string &name : *names) {
            if (!findFile(folder, "pages/" + name).unread)
                continue;
            UnreadableFile file = whyUnread(folder, "pages/" + name);
            // A folder that can be listed but not looked into hides every
            // page file in it: it is told of once.
            if (std::find(unreadable.begin(), unreadable.end(), file) == unreadable.end())
                unreadable.push_back(std::move(file));
        }
    } catch (const BookIOError &) {
        // A link out of the book: refused by the readers and writers, with
        // its own message, and never read here.
    }
    return unreadable;
}

void refuseUnreadable(const fs::path &folder, Refusal refusal) {
    std::vector<UnreadableFile> unreadable = unreadableFiles(folder);
    if (unreadable.empty())
        return;
    if (refusal == Refusal::change)
        throw CommandError(refusedUnread(unreadable.front()));
    throw CommandError("The book's " + told(unreadable.front()) +
                       ", so the book cannot be read whole. Let this user read it (or move it "
                       "out of the book folder) and try again.");
}

// The page files of pages the book no longer has, as names in "pages".
static std::vector<std::string> stalePageFiles(const Book &book,
                                               const std::vector<std::string> &names) {
    std::vector<std::string> stale;
    for (const std::string &name : names) {
        std::string id = name.substr(0, name.size() - 5);
        if (book.pages.contains(id))
            continue;
        // A page kept under another key is still written under its own id:
        // never delete the file just written.
        bool writtenAsID =
            std::any_of(book.pages.begin(), book.pages.end(), [&](const auto &entry) {
                return Unicode::canonicallyEqual(entry.second.id, id);
            });
        if (!writtenAsID)
            stale.push_back(name);
    }
    return stale;
}

// What the readers would refuse is never written: the book could not be
// opened again.
static void refuseBeyondAnyBook(const Book &book) {
    std::size_t pages = std::max(book.pages.size(), book.order.size());
    if (pages > mostPages)
        throw CommandError("The book was not changed: it would have " + std::to_string(pages) +
                           " pages, more than any picture book has (a book has at most " +
                           std::to_string(mostPages) + ").");
}

static void refuseTooMuchText(std::size_t bytes) {
    if (bytes > largestPages)
        throw CommandError("The book was not changed: its pages would hold more text than any "
                           "picture book (the page files of a book hold at most " +
                           std::to_string(largestPages >> 20) + " MB together).");
}

std::vector<FileChange> changes(const Book &book, const fs::path &folder) {
    refuseBeyondAnyBook(book);
    // The book's files are replaced, never written through a link; its
    // folders are written into and their stale page files deleted.
    BookPaths::refuseLinkOut(folder, "pages");
    BookPaths::refuseLinkOut(folder, "images");
    // A page file that cannot be listed cannot be known to be kept.
    std::optional<std::vector<std::string>> pageNames = pageFileNames(folder);
    if (!pageNames)
        throw CommandError(refusedUnread(whyUnlisted(folder, "pages")));
    std::vector<FileChange> found;
    auto write = [&](std::string path, std::string text) {
        std::optional<std::string> before = heldForWriting(folder, path);
        if (needsWriting(before, text))
            found.push_back({std::move(path), std::move(text), std::move(before)});
    };
    std::size_t written = 0;
    for (const auto &[key, page] : book.pages) {
        if (!namesPageFile(page.id))
            continue;
        std::string text = pageYAML(page);
        written += text.size();
        refuseTooMuchText(written);
        write("pages/" + page.id + ".yaml", std::move(text));
    }
    write(std::string(charactersFile), charactersYAML(book));
    write(std::string(bookFile), bookYAML(book));
    for (const std::string &name : stalePageFiles(book, *pageNames)) {
        std::string path = "pages/" + name;
        auto before = heldForWriting(folder, path);
        found.push_back({std::move(path), std::nullopt, std::move(before)});
    }
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder / ".gitignore", error)))
        found.push_back({".gitignore", std::string(gitignoreText), std::nullopt});
    return found;
}

// The file must still hold what the change was made from (`before`): an
// editor may have saved it since, or git written it, and replacing or
// removing it now would lose that without a trace.
static void refuseChangedSince(const fs::path &folder, const FileChange &change) {
    if (heldForWriting(folder, change.path) != change.before)
        throw BookIOError::changed(change.path);
}

// Makes one change, checked against `before` in the same step where the file
// system allows it and otherwise by a last look just before, once the new
// bytes are on the disk, the slow part: little time is then left for
// another program's write to slip in.
static void make(const FileChange &change, const fs::path &folder,
                 const std::optional<fs::path> &temporaryFolder, Flush flush) {
    fs::path file = folder / change.path;
    auto lastLook = [&] { refuseChangedSince(folder, change); };
    if (!change.text && !change.before) {
        lastLook(); // nothing was there to remove: nothing may be there now
        return;
    }
    if (!change.text) {
        try {
            FileSystem::removeOver(file, *change.before, temporaryFolder, lastLook);
        } catch (const std::system_error &error) {
            // A page file that cannot be removed stays.
            if (error.code() == FileSystem::errorCode(FileSystem::Refusal::changedSince))
                throw;
        }
        return;
    }
    FileSystem::ReplacementFile replacement(file, FileSystem::ReplacementFile::Target::asNamed,
                                            temporaryFolder);
    replacement.write(*change.text);
    replacement.commitOver(change.before, durability(flush), lastLook);
}

void apply(const std::vector<FileChange> &changes, const fs::path &folder,
           const std::optional<fs::path> &temporaryFolder, Flush flush) {
    fs::create_directories(folder / "pages");
    fs::create_directories(folder / "images");
    for (const FileChange &change : changes) {
        try {
            make(change, folder, temporaryFolder, flush);
        } catch (const std::system_error &error) {
            if (error.code() == FileSystem::errorCode(FileSystem::Refusal::changedSince))
                throw BookIOError::changed(change.path);
            throw;
        }
    }
}

void save(const Book &book, const fs::path &folder, const std::optional<fs::path> &temporaryFolder,
          Flush flush) {
    apply(changes(book, folder), folder, temporaryFolder, flush);
}

// Places that belong to a history or to work kept beside the book, never to
// the book itself, whatever a book file names.
static bool isOwnPlace(const fs::path &relative) {
    if (relative.empty() || relative.is_absolute())
        return false;
    static constexpr std::string_view notTheBook[] = {".git", ".plumet-history", ".cache",
                                                      "exports"};
    std::string top = relative.begin()->string();
    return std::find(std::begin(notTheBook), std::end(notTheBook), top) == std::end(notTheBook);
}

std::vector<std::string> picturesNamed(const Book &book) {
    std::vector<std::string> named;
    auto add = [&](const std::optional<std::string> &path) {
        if (path)
            named.push_back(*path);
    };
    for (const auto &[key, page] : book.pages) {
        add(page.image);
        for (const auto &[lang, path] : page.images)
            add(path);
    }
    add(book.cover.front);
    add(book.cover.back);
    return named;
}

std::vector<std::string> ownFiles(const Book &book, const fs::path &folder) {
    std::set<std::string> files{std::string(bookFile), std::string(charactersFile)};
    for (const auto &[key, page] : book.pages) {
        if (namesPageFile(page.id))
            files.insert("pages/" + page.id + ".yaml");
    }
    for (const std::string &path : picturesNamed(book)) {
        if (!BookPaths::pictureFile(folder, path))
            continue;
        fs::path relative = fs::path(path).lexically_normal();
        if (isOwnPlace(relative))
            files.insert(relative.generic_string());
    }
    std::vector<std::string> present;
    for (const std::string &file : files) {
        std::error_code error;
        if (fs::is_regular_file(fs::symlink_status(folder / file, error)))
            present.push_back(file);
    }
    return present;
}

} // namespace plumet::BookIO
