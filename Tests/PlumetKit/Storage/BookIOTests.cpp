/*
 * Runs BookIO's loading and saving against real folders under a temporary directory and against an
 * in-memory BookSource. The fixture's identity helper (inode plus modification time) lets tests
 * prove that a save leaves unchanged files untouched. The tests cover round trips, how the stored
 * page order is completed and cut, the page-count and byte limits enforced both when reading and
 * before any write, refusals to save over files that could not be read, and the changes/apply
 * split. In that split, apply stops at a file another program wrote in between. Most tests that
 * need several folders give each case its own folder under root.
 */
#include "Model/CommandError.hpp"
#include "Platform/CrashPoint.hpp"
#include "Storage/BookIO.hpp"
#include "Storage/FolderSource.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh TemporaryFolder; root is that folder's path, and every helper takes paths
// relative to it.
class BookIOTest : public ::testing::Test {
  protected:
    void write(const fs::path &relative, const std::string &text) {
        testing::writeFile(root / relative, text);
    }
    std::string read(const fs::path &relative) { return testing::readFile(root / relative); }
    // Inode and modification time: what "left untouched" means.
    std::pair<ino_t, timespec> identity(const fs::path &relative) {
        struct stat info {};
        // A failed stat is recorded as a test failure, but the function still returns the
        // zero-initialised fields.
        EXPECT_EQ(::stat((root / relative).c_str(), &info), 0) << relative;
        return {info.st_ino, info.st_mtim};
    }
    // timespec has no equality operator, so seconds and nanoseconds are compared one by one.
    static bool same(const std::pair<ino_t, timespec> &a, const std::pair<ino_t, timespec> &b) {
        return a.first == b.first && a.second.tv_sec == b.second.tv_sec &&
               a.second.tv_nsec == b.second.tv_nsec;
    }
    std::vector<std::string> folderNames(const fs::path &relative) {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(root / relative))
            names.push_back(entry.path().filename().string());
        // Sorted because directory_iterator gives entries in no set order.
        std::sort(names.begin(), names.end());
        return names;
    }
    void expectBadFile(const std::string &file, const std::string &messageStart) {
        try {
            BookIO::load(root);
            ADD_FAILURE() << "loaded";
        } catch (const BookIOError &error) {
            EXPECT_EQ(error.kind(), BookIOError::Kind::badFile);
            EXPECT_EQ(error.path(), file);
            // rfind with position 0 can only match at the start, so this is a starts-with check on
            // "file: messageStart".
            EXPECT_EQ(std::string(error.what()).rfind(file + ": " + messageStart, 0), 0u)
                << error.what();
        }
    }
    testing::TemporaryFolder folder;
    fs::path root = folder.path();
};

// Files live in a std::map keyed by full relative path; data gives nullopt for a path not in the
// map.
struct MemorySource : BookSource {
    std::map<std::string, std::string> files;
    std::optional<std::string> data(const std::string &path) const override {
        auto it = files.find(path);
        if (it == files.end())
            return std::nullopt;
        return it->second;
    }
    std::vector<std::string> list(const std::string &path) const override {
        std::vector<std::string> names;
        for (const auto &[name, bytes] : files) {
            // A prefix match, so names in deeper folders would also be listed, with their
            // remaining path; results come in map key order.
            if (name.rfind(path + "/", 0) == 0)
                names.push_back(name.substr(path.size() + 1));
        }
        return names;
    }
};

// Keys that YAML 1.1 reads as booleans or null ("no", "on", "y", "null") or as a comment ("#k"),
// and text with a lone CR, U+2028, U+0085, DEL, blank lines and leading spaces, all must survive
// writing and reading. The language "y" has no title, and the page p02 has no image.
Book richBook() {
    Book book;
    book.title = {{"en", "The Fox"}, {"no", "Reven"}, {"on", "x"}, {"#k", "hash"}};
    book.languages = {"en", "no", "y"};
    book.sizes = {{"en", 17.5}, {"no", 16}};
    book.cover.back = "images/back.png";
    book.cover.backText = {{"en", "Lone\rCR and \u2028 separator"}};
    book.artStyle = "Ink\nand wash";
    book.characters = {CharacterSpec{.id = "fox", .names = {{"null", "Fox"}}, .look = "Red\u0085"}};
    Page p01{.id = "p01", .pageTemplate = Template::cloud, .image = "images/01.jpg"};
    p01.images = {{"no", "images/01-no.jpg"}};
    p01.blocks = {TextBlock{.id = "text1",
                            .fit = Fit::bubble,
                            .zone = {0.1, 0.2, 0.5, 0.25},
                            .text = {{"en", "One\n\nTwo\x7F"}, {"no", "En\ntre"}}}};
    Page p02{.id = "p02", .pageTemplate = Template::picture};
    p02.spread = SpreadSide::right;
    p02.spreadSuggested = true;
    p02.picture = "  two lines\nof picture";
    book.pages = {{"p01", p01}, {"p02", p02}};
    book.order = {"p01", "p02"};
    return book;
}

TEST_F(BookIOTest, SavedBookLoadsBackEqualIncludingAwkwardKeysAndCharacters) {
    Book book = richBook();
    BookIO::save(book, root);
    EXPECT_EQ(BookIO::load(root), book);
    // A first save also makes the .gitignore and the images and pages folders, besides one file
    // per page.
    EXPECT_EQ(folderNames(""), (std::vector<std::string>{".gitignore", "book.yaml",
                                                         "characters.yaml", "images", "pages"}));
    EXPECT_EQ(folderNames("pages"), (std::vector<std::string>{"p01.yaml", "p02.yaml"}));
    EXPECT_EQ(read(".gitignore"), ".cache/\nexports/\n.DS_Store\n");
}

TEST_F(BookIOTest, SavingAnUnchangedBookTouchesNoFile) {
    Book book = richBook();
    BookIO::save(book, root);
    const char *files[] = {"book.yaml", "characters.yaml", "pages/p01.yaml", "pages/p02.yaml",
                           ".gitignore"};
    std::vector<std::pair<ino_t, timespec>> before;
    for (const char *file : files)
        before.push_back(identity(file));
    // Saving what was just loaded must leave every file with the same inode and modification time,
    // so equal content is never rewritten.
    BookIO::save(BookIO::load(root), root);
    for (std::size_t i = 0; i < std::size(files); ++i)
        EXPECT_TRUE(same(identity(files[i]), before[i])) << files[i];

    // A one-page edit rewrites that page's file only.
    book.pages["p02"].picture = "changed";
    BookIO::save(book, root);
    // before[3] and before[2] follow the order of the files array: p02 and p01.
    EXPECT_FALSE(same(identity("pages/p02.yaml"), before[3]));
    EXPECT_TRUE(same(identity("pages/p01.yaml"), before[2]));
    EXPECT_TRUE(same(identity("book.yaml"), before[0]));
}

TEST_F(BookIOTest, WriteIfChangedComparesUnderCanonicalEquivalenceAndKeepsPermissions) {
    // The stored text spells the accent with a combining mark; the new text uses the precomposed
    // letter, which is canonically equivalent, so nothing is written and the old bytes stay as
    // they were.
    write("note.yaml", "title: cafe\u0301\n");
    ::chmod((root / "note.yaml").c_str(), 0640);
    auto before = identity("note.yaml");
    BookIO::writeIfChanged("title: caf\u00E9\n", root / "note.yaml");
    EXPECT_TRUE(same(identity("note.yaml"), before));
    EXPECT_EQ(read("note.yaml"), "title: cafe\u0301\n");

    BookIO::writeIfChanged("title: tea\n", root / "note.yaml");
    EXPECT_EQ(read("note.yaml"), "title: tea\n");
    // A real change gives the file a new inode, so the new text went to another file that replaced
    // the old one, and mode 0640 (owner read and write, group read) was carried over.
    EXPECT_NE(identity("note.yaml").first, before.first); // replaced, not rewritten in place
    EXPECT_EQ(fs::status(root / "note.yaml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file stays behind.
    EXPECT_EQ(folderNames(""), std::vector<std::string>{"note.yaml"});
}

TEST_F(BookIOTest, FailedWriteLeavesWhatWasThereAndNoTemporaryFile) {
    // A folder standing where the file should go: the final rename fails.
    write("book.yaml/inside", "old\n");
    // The rename onto a folder fails with system_error; the folder and its file are untouched, and
    // only "book.yaml" is left in root, so the temporary file was removed.
    EXPECT_THROW(BookIO::writeIfChanged("new\n", root / "book.yaml"), std::system_error);
    EXPECT_EQ(read("book.yaml/inside"), "old\n");
    EXPECT_EQ(folderNames(""), std::vector<std::string>{"book.yaml"});
    // With the parent folder missing, the write fails with system_error as well.
    EXPECT_THROW(BookIO::writeIfChanged("new\n", root / "missing-folder" / "book.yaml"),
                 std::system_error);
}

TEST_F(BookIOTest, PageOrderIsCompletedAndMissingPagesLeaveIt) {
    // Trace: the stored order p01 p02 p03 p02 ../notes keeps listed ids that have page files, in
    // stored order and with the repeat of p02. It drops p01, which has no file, and "../notes",
    // which is a path, not a page id. Then it appends unlisted page files in byte order (p10
    // before p2), giving p02 p03 p02 p10 p2 over four pages.
    write("book.yaml", "pages:\n  - p01\n  - p02\n  - p03\n  - p02\n  - ../notes\n");
    write("notes.yaml", "template: top\n");
    for (const char *id : {"p02", "p03", "p10", "p2"})
        write(std::string("pages/") + id + ".yaml", "template: top\n");
    // Only lower-case ".yaml" files in pages are pages; notes.txt and P04.YAML are ignored.
    write("pages/notes.txt", "keep me");
    write("pages/P04.YAML", "keep me");
    Book book = BookIO::load(root);
    EXPECT_EQ(book.order, (std::vector<std::string>{"p02", "p03", "p02", "p10", "p2"}));
    EXPECT_EQ(book.pages.size(), 4u);
    EXPECT_FALSE(book.pages.contains("../notes"));
    EXPECT_EQ(book.pages.get("p2")->pageTemplate, Template::top);

    // The save removes no file it does not read as a page, and never reaches notes.yaml through
    // the "../notes" id.
    BookIO::save(book, root);
    EXPECT_EQ(read("pages/notes.txt"), "keep me");
    EXPECT_EQ(read("pages/P04.YAML"), "keep me");
    EXPECT_EQ(read("notes.yaml"), "template: top\n");
}

// A stored order of 200,000 ids, most of them without a page file: the
// order is completed and cut as for a short one. (Comparing every id with
// every missing one, as loading once did, would not end in any test's time.)
TEST_F(BookIOTest, ALongStoredOrderIsCompletedAndCut) {
    MemorySource source;
    std::string bookFile = "pages:\n";
    std::vector<std::string> expected;
    // Only every hundredth id gets a page file, so 2,000 of the 200,000 ids stay in the order, in
    // stored order.
    for (int n = 1; n <= 200000; ++n) {
        char id[16];
        std::snprintf(id, sizeof id, "p%06d", n);
        bookFile += std::string("  - ") + id + "\n";
        if (n % 100 != 0)
            continue;
        source.files[std::string("pages/") + id + ".yaml"] = "template: top\n";
        expected.push_back(id);
    }
    // A trailing repeat of an id with a file stays in the order, and the unlisted page file is
    // appended after it, though it is empty.
    bookFile += "  - p000100\n";
    expected.push_back("p000100");
    source.files["pages/unlisted.yaml"] = "";
    expected.push_back("unlisted");
    source.files["book.yaml"] = bookFile;
    Book book = BookIO::load(source);
    EXPECT_EQ(book.order, expected);
    // 2,000 listed pages plus "unlisted"; the repeated id does not add a page.
    EXPECT_EQ(book.pages.size(), 2001u);
}

// A book beyond any picture book is refused when it is read, with what is
// too large and the limit, whether the folder is read as the session reads
// it (its files first) or as a source; a book at the limits reads.
TEST_F(BookIOTest, ABookBeyondAnyPictureBookIsRefusedWhenRead) {
    const std::size_t most = BookIO::mostPages;
    // pageFiles writes count empty page files with no stored order; order writes one page and an
    // order naming it count times.
    auto pageFiles = [](std::size_t count) {
        return [count](const fs::path &book) {
            for (std::size_t n = 1; n <= count; ++n)
                testing::writeFile(book / ("pages/p" + std::to_string(n) + ".yaml"), "");
        };
    };
    auto order = [](std::size_t count) {
        return [count](const fs::path &book) {
            std::string text = "pages:\n";
            for (std::size_t n = 0; n < count; ++n)
                text += "  - p1\n";
            testing::writeFile(book / "book.yaml", text);
            testing::writeFile(book / "pages/p1.yaml", "template: top\n");
        };
    };
    // Eight page files of `bytes` together (a comment each).
    auto pagesOf = [](std::size_t bytes) {
        return [bytes](const fs::path &book) {
            const std::string start = "template: top\n# ";
            for (std::size_t n = 1; n <= 8; ++n) {
                // The first seven files take bytes / 8 each and the last the remainder, so the
                // sizes add up to exactly bytes; each file is the header, x's and a final line
                // break, e.g. 80 bytes in all gives eight 10-byte files.
                std::size_t size = n < 8 ? bytes / 8 : bytes - 7 * (bytes / 8);
                testing::writeFile(book / ("pages/p" + std::to_string(n) + ".yaml"),
                                   start + std::string(size - start.size() - 1, 'x') + "\n");
            }
        };
    };
    const std::string limit = "(a book has at most " + std::to_string(most) + ")";
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> make;
        std::optional<std::string> refusal; // absent: the book reads
        std::size_t pages = 0;
    };
    // Each limit is tried at exactly its value, which must read, and one over, which must be
    // refused with beyondAnyBook and a message naming where the excess is.
    const Case cases[] = {
        {"as many page files as a book has pages", pageFiles(most), std::nullopt, most},
        {"one page file more", pageFiles(most + 1),
         "pages: " + std::to_string(most + 1) +
             " page files, more pages than any picture book has " + limit},
        {"an order naming one page as often", order(most), std::nullopt, most},
        {"an order naming it once more", order(most + 1),
         "book.yaml: a reading order of " + std::to_string(most + 1) +
             " pages, more than any picture book has " + limit},
        {"page files as large as a book's together", pagesOf(BookIO::largestPages), std::nullopt,
         8},
        {"one byte more", pagesOf(BookIO::largestPages + 1),
         "pages: more text than any picture book holds (the page files of a book hold at most "
         "64 MB together)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path book = root / c.name;
        testing::writeFile(book / "book.yaml", "title: x\n");
        c.make(book);
        // The path overload and a FolderSource over the same folder must agree, both reading or
        // both refusing with the same message.
        std::function<Book()> readers[] = {[&] { return BookIO::load(book); },
                                           [&] { return BookIO::load(FolderSource(book)); }};
        for (const auto &read : readers) {
            try {
                Book loaded = read();
                // Reaching here fails a case that expected a refusal; otherwise the order must
                // have as many ids as the case says.
                EXPECT_FALSE(c.refusal) << "read";
                EXPECT_EQ(loaded.order.size(), c.pages);
            } catch (const BookIOError &error) {
                EXPECT_EQ(error.kind(), BookIOError::Kind::beyondAnyBook);
                // value_or("") turns an unexpected refusal into a message mismatch rather than an
                // empty optional.
                EXPECT_EQ(std::string(error.what()), c.refusal.value_or("")) << "refused";
            }
        }
    }
}

// What the readers refuse is never written, so that no change makes a book
// that cannot be opened again; a book at the limits would be (its changes
// are found: all its files, ".gitignore" and the two book files).
TEST_F(BookIOTest, ABookBeyondAnyPictureBookIsNeverWritten) {
    const std::size_t most = BookIO::mostPages;
    auto withPages = [](std::size_t count) {
        Book book;
        for (std::size_t n = 1; n <= count; ++n) {
            std::string id = "p";
            id += std::to_string(n);
            book.order.push_back(id);
            book.pages[id] = Page{.id = id, .pageTemplate = Template::picture};
        }
        return book;
    };
    // Eight pages whose files take `bytes` together.
    auto withText = [](std::size_t bytes) {
        Book book;
        std::size_t left = bytes;
        for (std::size_t n = 1; n <= 8; ++n) {
            Page page{.id = "p" + std::to_string(n), .pageTemplate = Template::picture};
            std::size_t size = n < 8 ? bytes / 8 : left;
            page.picture = std::string(size, 'x');
            // pageYAML(page).size() is size plus the file's overhead, so the picture shrinks to
            // size minus that overhead and the page file comes out at size bytes; e.g. an overhead
            // of 30 and size 100 leaves 70 x's.
            page.picture.resize(2 * size - BookIO::pageYAML(page).size());
            // left drops by each file's actual size, so the eighth page takes whatever remains and
            // the files add up to bytes.
            left -= BookIO::pageYAML(page).size();
            book.order.push_back(page.id);
            book.pages[page.id] = page;
        }
        return book;
    };
    struct Case {
        const char *name;
        Book book;
        std::optional<std::string> refusal; // absent: the book is written
    };
    const Case cases[] = {
        {"as many pages as a book has", withPages(most), std::nullopt},
        {"one page more", withPages(most + 1),
         "The book was not changed: it would have " + std::to_string(most + 1) +
             " pages, more than any picture book has (a book has at most " + std::to_string(most) +
             ")."},
        {"page files as large as a book's together", withText(BookIO::largestPages), std::nullopt},
        {"one byte more", withText(BookIO::largestPages + 1),
         "The book was not changed: its pages would hold more text than any picture book (the "
         "page files of a book hold at most 64 MB together)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path book = root / c.name;
        try {
            auto found = BookIO::changes(c.book, book);
            EXPECT_FALSE(c.refusal) << "would be written";
            // For a folder that does not exist yet, the changes are one file per page plus
            // .gitignore, book.yaml and characters.yaml.
            EXPECT_EQ(found.size(), c.book.pages.size() + 3);
        } catch (const CommandError &error) {
            EXPECT_EQ(error.message(), c.refusal.value_or("")) << "refused";
            // save must refuse the same way, and do so before creating the folder, so nothing is
            // written in part.
            EXPECT_THROW(BookIO::save(c.book, book), CommandError);
            EXPECT_FALSE(fs::exists(book)) << "written in part";
        }
    }
}

TEST_F(BookIOTest, WithoutAStoredOrderPagesComeInAscendingOrder) {
    write("book.yaml", "title: My book\n");
    write("pages/p2.yaml", "");
    write("pages/p10.yaml", "");
    Book book = BookIO::load(root);
    // Without a stored order, page files come in byte order (p10 before p2).
    EXPECT_EQ(book.order, (std::vector<std::string>{"p10", "p2"}));
    EXPECT_EQ(book.title, (TextMap{{"en", "My book"}}));
    // A scalar title becomes the "en" entry; a missing characters.yaml leaves art style and
    // characters empty.
    EXPECT_TRUE(book.artStyle.empty() && book.characters.empty()); // no characters.yaml
}

TEST_F(BookIOTest, BookFileReadingFallsBackKeyByKey) {
    // Trace: "Letter" differs in case and falls back to square-8.5, "right" falls back to center,
    // the quoted "17" reads as 17. minSize "big" and lineHeight .inf keep 14 and 1.32, sizes drops
    // only de, and backColor 12 is read as the text "12". A non-list pages value gives an empty
    // order, since no page files exist.
    write("book.yaml", "languages: []\n"
                       "trim: Letter\n"
                       "style: {align: right, size: \"17\", minSize: big, lineHeight: .inf}\n"
                       "sizes: {en: 18, de: big}\n"
                       "cover: {front: images/f.png, backColor: 12}\n"
                       "pages: not-a-list\n");
    Book book = BookIO::load(root);
    EXPECT_TRUE(book.languages.empty());
    EXPECT_EQ(book.trim.id, "square-8.5");
    EXPECT_EQ(book.style.align, Align::center);
    EXPECT_EQ(book.style.size, 17);
    EXPECT_EQ(book.style.minSize, 14);
    EXPECT_EQ(book.style.lineHeight, 1.32);
    EXPECT_EQ(book.sizes, (TextKeyedMap<double>{{"en", 18}}));
    EXPECT_EQ(book.cover.front, "images/f.png");
    EXPECT_EQ(book.cover.back, std::nullopt);
    EXPECT_EQ(book.cover.backColor, "12");
    EXPECT_TRUE(book.order.empty());

    // A style or cover that is not a map resets the whole section to its default; a non-list
    // languages reads as {"en"}, unlike "[]" above, which stays empty.
    write("book.yaml", "style: [1]\ncover: text\nlanguages: notalist\n");
    Book fallback = BookIO::load(root);
    EXPECT_EQ(fallback.style, BookStyle());
    EXPECT_EQ(fallback.cover, CoverSpec());
    EXPECT_EQ(fallback.languages, std::vector<std::string>{"en"});

    write("book.yaml", "");
    // Empty text is an empty map, so every key takes its default and the result equals Book().
    EXPECT_EQ(BookIO::load(root), Book());
}

TEST_F(BookIOTest, CharactersFileReading) {
    write("book.yaml", "languages: [en]\n");
    write("characters.yaml", "style: 42\ncharacters:\n  - names: Fox\n    look: 7\n  - plain\n"
                             "  - id: owl\n    look: |-\n      Big\n      eyes\n");
    Book book = BookIO::load(root);
    EXPECT_EQ(book.artStyle, "");
    ASSERT_EQ(book.characters.size(), 2u);
    EXPECT_EQ(book.characters[0].id, "character");
    EXPECT_EQ(book.characters[0].names, (TextMap{{"en", "Fox"}}));
    EXPECT_EQ(book.characters[0].look, "");
    EXPECT_EQ(book.characters[1].look, "Big\neyes");
}

TEST_F(BookIOTest, LoadErrorsNameTheFile) {
    try {
        // The message names the folder by its last path component, not by its full path.
        BookIO::load(root / "Fox Story.twik");
        ADD_FAILURE();
    } catch (const BookIOError &error) {
        EXPECT_EQ(error.kind(), BookIOError::Kind::notABook);
        EXPECT_STREQ(error.what(), "Fox Story.twik is not a book folder (book.yaml is missing).");
    }

    // isBook accepts a folder named book.yaml, but loading then fails with badFile and a message
    // starting "missing".
    fs::create_directories(root / "book.yaml");
    EXPECT_TRUE(BookIO::isBook(root));
    expectBadFile("book.yaml", "missing");
    fs::remove(root / "book.yaml");

    // A book.yaml holding a byte that is not UTF-8 is also reported with a message starting
    // "missing".
    write("book.yaml", "title: \xFF\n");
    expectBadFile("book.yaml", "missing");

    write("book.yaml", "# only comments\n");
    expectBadFile("book.yaml", "not a map");

    write("book.yaml", "title: x\n");
    // The parse error is reported with the page file's path relative to the book and the line and
    // column.
    write("pages/p03.yaml", "blocks: [\n");
    expectBadFile("pages/p03.yaml", "2:1: error: ");

    // One megabyte repeated through a hundred aliases is refused unexpanded.
    std::string aliases = "*a";
    for (int i = 1; i < 100; ++i)
        aliases += ", *a";
    // A one-megabyte scalar anchored as &a and aliased a hundred times in the block list would
    // expand to about a hundred megabytes.
    write("pages/p03.yaml",
          "picture: &a " + std::string(1 << 20, 'x') + "\nblocks: [" + aliases + "]\n");
    expectBadFile("pages/p03.yaml", "2:");
    // Loads once more only to read the whole message.
    try {
        BookIO::load(root);
    } catch (const BookIOError &error) {
        EXPECT_NE(std::string(error.what())
                      .find(": error: composer: the document is too large after expanding aliases"),
                  std::string::npos);
    }

    // A file that is not UTF-8 fails the load instead of being dropped and
    // then deleted or reset by the next save.
    write("pages/p03.yaml", "picture: caf\xE9\n");
    expectBadFile("pages/p03.yaml", "not UTF-8");
    fs::remove(root / "pages/p03.yaml");
    // characters.yaml is checked for UTF-8 the same way as page files.
    write("characters.yaml", "style: caf\xE9\n");
    expectBadFile("characters.yaml", "not UTF-8");

    write("characters.yaml", "- a list\n");
    expectBadFile("characters.yaml", "not a map");
}

TEST_F(BookIOTest, LoadReadsThroughAnySource) {
    MemorySource source;
    // An empty source has no book.yaml, so loading throws.
    EXPECT_THROW(BookIO::load(source), BookIOError);
    Book book = richBook();
    source.files = {{"book.yaml", BookIO::bookYAML(book)},
                    {"characters.yaml", BookIO::charactersYAML(book)},
                    {"pages/p01.yaml", BookIO::pageYAML(*book.pages.get("p01"))},
                    {"pages/p02.yaml", BookIO::pageYAML(*book.pages.get("p02"))}};
    // Texts written by BookIO and read through a source must give back the same book as the folder
    // round trip.
    EXPECT_EQ(BookIO::load(source), book);
}

TEST_F(BookIOTest, SaveRemovesStalePageFilesOnly) {
    Book book = richBook();
    BookIO::save(book, root);
    write("pages/old.yaml", "template: top\n");
    write("pages/readme.txt", "x");
    write("images/01.jpg", "jpeg");
    book.pages.erase("p02");
    // p02 is erased but stays in the order; the save drops it from the written order and removes
    // its file.
    book.order = {"p01", "p02"}; // an id without a page is not written
    BookIO::save(book, root);
    // old.yaml is a stale page file and is removed; readme.txt and the image file are not page
    // files and stay.
    EXPECT_EQ(folderNames("pages"), (std::vector<std::string>{"p01.yaml", "readme.txt"}));
    EXPECT_EQ(read("images/01.jpg"), "jpeg");
    EXPECT_EQ(BookIO::load(root).order, std::vector<std::string>{"p01"});
}

TEST_F(BookIOTest, GitignoreIsWrittenOnlyWhenMissing) {
    BookIO::save(Book(), root);
    write(".gitignore", "mine\n");
    BookIO::save(Book(), root);
    // An existing .gitignore is kept as the user wrote it; a missing one is written again on the
    // next save.
    EXPECT_EQ(read(".gitignore"), "mine\n");
    fs::remove(root / ".gitignore");
    BookIO::save(Book(), root);
    EXPECT_EQ(read(".gitignore"), ".cache/\nexports/\n.DS_Store\n");
}

TEST_F(BookIOTest, SaveCreatesTheFolderAndFailsEarlyOnAFileNamedPages) {
    // The save creates the missing folders along the path.
    BookIO::save(Book(), root / "new" / "Book.twik");
    EXPECT_EQ(folderNames("new/Book.twik"),
              (std::vector<std::string>{".gitignore", "book.yaml", "characters.yaml", "images",
                                        "pages"}));

    fs::create_directories(root / "blocked");
    write("blocked/pages", "a file");
    // A file named pages blocks the pages folder; the save throws before writing anything, so the
    // folder still holds only that file.
    EXPECT_THROW(BookIO::save(Book(), root / "blocked"), std::system_error);
    EXPECT_EQ(folderNames("blocked"), std::vector<std::string>{"pages"});
}

TEST_F(BookIOTest, WritingAHandMadeBookReachesAFixedPoint) {
    // A hand-made book with comments, an unknown key, an out-of-range zone, trailing spaces,
    // trailing line breaks and a size just off a whole number; the order lists b before a.
    write("book.yaml", "title: {en: Hand made}\nlanguages: [en, fr]\nstyle: {size: 17.00001}\n"
                       "pages: [b, a]\n");
    write("characters.yaml", "style: \"Ink   \"\ncharacters: [{id: fox, look: \"Sly \\n\"}]\n");
    write("pages/a.yaml", "template: top\nblocks:\n  - zone: [0.9, 0.9, 0.5, 0.5]\n"
                          "    text: {en: \"Trailing  \\nspaces  \\n\\n\"}\nunknown: key\n");
    write("pages/b.yaml", "# hand comment\ntemplate: left\n");
    const char *files[] = {"book.yaml", "characters.yaml", "pages/a.yaml", "pages/b.yaml"};
    auto writeAndRead = [&] {
        BookIO::save(BookIO::load(root), root);
        std::vector<std::string> texts;
        for (const char *file : files)
            texts.push_back(read(file));
        return texts;
    };
    std::vector<std::string> first = writeAndRead();
    // The first writing drops comments and unknown keys and clamps zones.
    EXPECT_EQ(first[3], "template: left\nblocks: []\n");
    EXPECT_NE(first[2].find("zone: [0.5, 0.5, 0.5, 0.5]"), std::string::npos);
    // A text ending in a line break and a number just off a whole one read
    // back changed after the first writing ("|-" strips the last breaks,
    // "17." reads as 17); from the second writing on the texts stay.
    std::vector<std::string> second = writeAndRead();
    // The first written text changes on the second pass because a text ending in line breaks loses
    // them on reading back.
    EXPECT_NE(first[2], second[2]);
    // From the second save on, loading and saving yields the same bytes: a fixed point.
    EXPECT_EQ(writeAndRead(), second);
}

// Every entry below the folder as what it is, a regular file with its bytes
// (or "<unreadable>"), so that a comparison sees any file written, removed or
// put in another's place.
std::map<std::string, std::string> entries(const fs::path &root) {
    std::map<std::string, std::string> found;
    std::error_code error;
    // The error_code form ends the walk on an error instead of throwing, and
    // skip_permission_denied passes over folders this user may not open.
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        auto relative = fs::relative(it->path(), root).string();
        // symlink_status keeps a link from being followed, and only regular files are opened, so a
        // FIFO is never opened for reading, which would wait for a writer.
        auto status = it->symlink_status();
        if (fs::is_regular_file(status)) {
            std::ifstream in(it->path(), std::ios::binary);
            found[relative] = in ? std::string(std::istreambuf_iterator<char>(in), {})
                                 : std::string("<unreadable>");
        } else {
            found[relative] = fs::is_directory(status) ? "<folder>" : "<other>";
        }
    }
    return found;
}

// A book file that is there but cannot be read was passed over by the
// reading, so a save would drop it (a page leaves the order and its file is
// deleted) or replace it unseen: the save refuses, naming it, before it
// writes anything, and the check's list has it. A FIFO or a folder in a
// file's place cannot be read even by the superuser, who reads every file,
// so those cases hold wherever the tests run; files and folders that this
// user may not read are tried when the tests run as an ordinary user.
TEST_F(BookIOTest, NothingIsSavedOverAFileThatCouldNotBeRead) {
    struct Case {
        const char *name;
        std::string unread;                         // what the refusal names
        std::function<void(const fs::path &)> make; // makes it unreadable
        bool afterLoading = false;                  // made unreadable after the book was read
        bool ordinaryUserOnly = false;
        std::string why = "it is no regular file"; // why, as the refusal and the check say
    };
    // fifo replaces the file with a named pipe, which load cannot read as text.
    auto fifo = [](const char *path) {
        return [path](const fs::path &root) {
            fs::remove(root / path);
            ASSERT_EQ(::mkfifo((root / path).c_str(), 0644), 0);
        };
    };
    auto locked = [](const char *path) {
        // locked removes every permission, so an ordinary user can neither read the file nor list
        // the folder.
        return [path](const fs::path &root) { fs::permissions(root / path, fs::perms::none); };
    };
    const Case cases[] = {
        {"a FIFO as a page file", "pages/p03.yaml", fifo("pages/p03.yaml")},
        {"a folder as a page file", "pages/p03.yaml",
         [](const fs::path &root) {
             fs::remove(root / "pages/p03.yaml");
             fs::create_directory(root / "pages/p03.yaml");
         },
         false, false, "it is a folder"},
        {"a page file larger than any book file", "pages/p03.yaml",
         [](const fs::path &root) {
             // Grows the page file to one byte over the largest file a FolderSource reads.
             fs::resize_file(root / "pages/p03.yaml", FolderSource::largestFile + 1);
         },
         false, false, "it is larger than any book file (64 MB)"},
        {"a FIFO as the characters file", "characters.yaml", fifo("characters.yaml")},
        {"a page file of a page the book has", "pages/p02.yaml", fifo("pages/p02.yaml"), true},
        {"a page file this user may not read", "pages/p03.yaml", locked("pages/p03.yaml"), false,
         true, "Permission denied"},
        {"the characters file this user may not read", "characters.yaml", locked("characters.yaml"),
         false, true, "Permission denied"},
        {"a pages folder this user may not list", "pages", locked("pages"), false, true,
         "Permission denied"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ordinaryUserOnly && ::geteuid() == 0)
            continue; // permissions do not bind the superuser
        fs::path book = root / c.name;
        BookIO::save(richBook(), book);
        // p03 is written after the save, so it is a page file the book does not yet have; unless
        // made unreadable, loading would take it in.
        testing::writeFile(book / "pages/p03.yaml", "template: top\n");
        ASSERT_TRUE(BookIO::unreadableFiles(book).empty());
        if (!c.afterLoading)
            c.make(book);
        Book loaded = BookIO::load(book);
        if (c.afterLoading)
            c.make(book);
        // Without a change the save would have nothing to write and nothing to refuse.
        loaded.artStyle = "changed, so that the save writes";
        // Snapshot of every entry and its bytes, to prove the refused save changed nothing at all.
        auto before = entries(book);
        try {
            BookIO::save(loaded, book);
            ADD_FAILURE() << "saved over what could not be read";
        } catch (const CommandError &error) {
            EXPECT_THAT(error.message(),
                        ::testing::HasSubstr(" " + c.unread + " cannot be read (" + c.why + ")"));
        }
        EXPECT_EQ(entries(book), before);
        // The check must list exactly the one unreadable entry, with the same reason as the
        // refusal; the third field is set only in the case of the pages folder.
        const BookIO::UnreadableFile told{c.unread, c.why, c.unread == "pages"};
        EXPECT_EQ(BookIO::unreadableFiles(book), std::vector<BookIO::UnreadableFile>{told});
        // Missing only when the save removed it, which is reported above.
        std::error_code gone;
        // Gives the owner back full permissions so the temporary folder can be removed; the
        // error_code form keeps a missing path from throwing.
        fs::permissions(book / c.unread, fs::perms::owner_all, fs::perm_options::add, gone);
    }
}

// Between finding what a save changes and changing it, another program (an
// editor, git) may write one of the book's files, down to the moment just
// before the file is replaced. The save stops at that file, which keeps what
// the other program wrote, and names it; files done before it stay done,
// each whole.
TEST_F(BookIOTest, ApplyStopsAtAFileWrittenSinceItsChangesWereFound) {
    struct Case {
        const char *name;
        const char *edited;
        bool atItsLastMoment; // written at the point just before its rename
    };
    const Case cases[] = {
        {"a page file it replaces", "pages/p01.yaml", false},
        {"a page file it replaces, at the last moment", "pages/p01.yaml", true},
        {"the book file, written while the pages are put in place", "book.yaml", true},
        {"a stale page file it removes", "pages/old.yaml", false},
        {"a .gitignore it makes", ".gitignore", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path book = root / c.name;
        Book edited = richBook();
        // After the save, a stale page file is added and .gitignore removed; with the p01 and
        // title edits, changes finds four: replace p01, replace book.yaml, remove old.yaml and
        // make .gitignore.
        BookIO::save(edited, book);
        testing::writeFile(book / "pages/old.yaml", "template: top\n");
        fs::remove(book / ".gitignore");
        edited.pages.get("p01")->picture = "A new picture";
        edited.title.insert_or_assign("en", "A new title");
        auto changes = BookIO::changes(edited, book);
        ASSERT_EQ(changes.size(), 4u);

        const std::string byHand = "# written by hand meanwhile\n";
        if (c.atItsLastMoment) {
            // The hook writes the file from inside apply, at the point the case field names, just
            // before that file would be renamed into place.
            CrashPoint::setHook([&] { testing::writeFile(book / c.edited, byHand); });
        } else {
            testing::writeFile(book / c.edited, byHand);
        }
        try {
            BookIO::apply(changes, book);
            ADD_FAILURE() << "applied over another program's write";
        } catch (const BookIOError &error) {
            // apply must throw a changed error naming the file written meanwhile.
            EXPECT_EQ(error.kind(), BookIOError::Kind::changed);
            EXPECT_EQ(error.path(), c.edited);
        }
        // Cleared so that later cases and tests run apply without the extra write.
        CrashPoint::setHook({});
        // The other program's bytes stay in the file; apply did not replace them.
        EXPECT_EQ(testing::readFile(book / c.edited), byHand);
    }
}

TEST_F(BookIOTest, ExampleBookFoldersAreNotBooks) {
    // The folder under the examples directory must not count as a book folder.
    EXPECT_FALSE(BookIO::isBook(fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed"));
}

} // namespace
} // namespace plumet
