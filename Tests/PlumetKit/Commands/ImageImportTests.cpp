#include "Commands/CommandRunner.hpp"
#include "Model/CommandError.hpp"
#include "Support/FullDisk.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// A book folder, a folder beside it with a private file, a home folder and a
// working folder, each with the picture files the cases name. HOME and the
// current directory point at the test's folders while it runs.
class ImageImport : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(book / "fox.png", "fox");
        writeFile(book / "art/my pic.png", "my pic");
        writeFile(book / "images/in place.png", "in place");
        writeFile(book / "same.png", "book's same");
        writeFile(book / "1", "a file named 1");
        writeFile(outside / "key.png", "private");
        writeFile(outside / "same.png", "cwd's same");
        writeFile(outside / "cwd.png", "cwd");
        writeFile(home / "pic.png", "home");
        ASSERT_EQ(::mkfifo((book / "pipe.png").c_str(), 0600), 0);
        fs::create_directory_symlink(outside, book / "elsewhere");
        fs::create_symlink(outside / "key.png", book / "key-link.png");

        const char *oldHome = std::getenv("HOME");
        savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
        ::setenv("HOME", home.c_str(), 1);
        savedDirectory = fs::current_path();
        fs::current_path(outside);
    }
    void TearDown() override {
        fs::current_path(savedDirectory);
        if (savedHome)
            ::setenv("HOME", savedHome->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

    // The returned path, or the error's message.
    std::string import(const std::string &path, CommandOrigin origin = CommandOrigin::author) {
        CommandRunner runner(Book{}, book, std::nullopt, origin);
        try {
            return runner.importImage(path);
        } catch (const CommandError &error) {
            return "error: " + error.message();
        }
    }

    std::vector<std::string> imagesFolder() const {
        std::vector<std::string> names;
        if (fs::exists(book / "images")) {
            for (const auto &entry : fs::directory_iterator(book / "images"))
                names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::TemporaryFolder folder;
    fs::path book = folder / "book";
    fs::path outside = folder / "outside";
    fs::path home = folder / "home";
    std::optional<std::string> savedHome;
    fs::path savedDirectory;
};

TEST_F(ImageImport, CopiesTheNamedFileUnderAFreeName) {
    const struct {
        std::string path;
        const char *result;
        const char *contents;
    } cases[] = {
        {"fox.png", "images/fox.png", "fox"},
        {"art/my pic.png", "images/my-pic.png", "my pic"},
        // Looked for in the book folder before the current directory.
        {"same.png", "images/same.png", "book's same"},
        {"cwd.png", "images/cwd.png", "cwd"},
        {"~/pic.png", "images/pic.png", "home"},
        {(outside / "key.png").string(), "images/key.png", "private"},
        {"1", "images/1", "a file named 1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(import(c.path), c.result) << c.path;
        EXPECT_EQ(readFile(book / c.result), c.contents) << c.path;
    }
}

TEST_F(ImageImport, NeverReplacesAPictureOfTheSameName) {
    EXPECT_EQ(import("fox.png"), "images/fox.png");
    EXPECT_EQ(import("fox.png"), "images/fox-2.png");
    // Anything holding a name takes it: a folder, a dangling link.
    fs::create_directory(book / "images/fox-3.png");
    fs::create_symlink(folder / "gone", book / "images/fox-4.png");
    EXPECT_EQ(import("fox.png"), "images/fox-5.png");
    EXPECT_EQ(import("art/my pic.png"), "images/my-pic.png");
    EXPECT_EQ(import("art/my pic.png"), "images/my-pic-2.png");
    writeFile(outside / "notes", "x");
    writeFile(book / "images/notes", "taken");
    EXPECT_EQ(import("notes"), "images/notes-2");
    EXPECT_EQ(readFile(book / "images/fox.png"), "fox");
    EXPECT_EQ(readFile(book / "images/fox-5.png"), "fox");
    EXPECT_EQ(readFile(book / "images/notes"), "taken");
}

TEST_F(ImageImport, UsesAPictureInTheImagesFolderWhereItLies) {
    for (const char *path : {"images/in place.png", "./art/../images/in place.png"})
        EXPECT_EQ(import(path), "images/in place.png") << path;
    EXPECT_EQ(import((book / "images/in place.png").string(), CommandOrigin::ai),
              "images/in place.png");
    EXPECT_EQ(imagesFolder(), std::vector<std::string>{"in place.png"});
}

TEST_F(ImageImport, MakesTheImagesFolderWhenMissing) {
    fs::remove_all(book / "images");
    EXPECT_EQ(import("fox.png"), "images/fox.png");
    EXPECT_EQ(imagesFolder(), std::vector<std::string>{"fox.png"});
}

// Only regular files are copied: a FIFO would block the copy and a device
// fill the disk. Nothing is written for them.
TEST_F(ImageImport, RefusesWhatIsNoRegularFile) {
    const char *paths[] = {"nothere.png", "pipe.png", "/dev/zero", "/dev/null", "art", "", "/"};
    for (const char *path : paths)
        EXPECT_EQ(import(path), std::string("error: No picture file ") + path + ".") << path;
    EXPECT_EQ(imagesFolder(), std::vector<std::string>{"in place.png"});
}

// A copy that fails says which picture could not be copied, to where in the
// book, and the system's reason; nothing of it is left in "images". (The file
// system's own text put its reason before the picture's path, as if the
// picture's disk were full rather than the book's.)
TEST_F(ImageImport, AFailedCopyNamesThePictureAndTheReason) {
    struct Case {
        bool fullDisk; // else a limit on the size of files
        std::string reason;
    };
    writeFile(outside / "big.png", std::string(16384, 'x'));
    for (const Case &c : {Case{false, "File too large"}, Case{true, "No space left on device"}}) {
        SCOPED_TRACE(c.reason);
        std::optional<testing::SmallDisk> disk;
        if (c.fullDisk && !disk.emplace(book / "images", 4096).mounted())
            continue; // only root may mount the small disk
        std::string said;
        {
            std::optional<testing::FileSizeLimit> limit;
            if (!c.fullDisk)
                limit.emplace(16);
            said = import((outside / "big.png").string());
        }
        EXPECT_EQ(said, "error: Cannot copy the picture " + (outside / "big.png").string() +
                            " to images/big.png in the book: " + c.reason + ".");
        EXPECT_FALSE(fs::exists(book / "images" / "big.png"));
    }
}

// A script from an AI reply may only bring in files that really lie inside
// the book folder; the author's own script may name any file.
TEST_F(ImageImport, AnAIReplyOnlyReachesFilesInsideTheBook) {
    EXPECT_EQ(import("fox.png", CommandOrigin::ai), "images/fox.png");
    EXPECT_EQ(import((book / "art/my pic.png").string(), CommandOrigin::ai), "images/my-pic.png");

    std::vector<std::string> refused = {
        (outside / "key.png").string(),
        "../outside/key.png",
        "~/pic.png",
        "key-link.png",
        "elsewhere/key.png",
        "cwd.png",
    };
    for (const std::string &path : refused) {
        EXPECT_EQ(import(path, CommandOrigin::ai), "error: No picture file " + path + ".") << path;
        EXPECT_TRUE(import(path, CommandOrigin::author).starts_with("images/"))
            << path << " is the author's to bring in";
    }
    EXPECT_EQ(readFile(book / "images/key.png"), "private") << "copied by the author only";
}

// The verbs that bring pictures in, over a book in the test's folder.
Book twoPageBook() {
    Book book;
    book.order = {"p01", "p02"};
    book.pages.insert_or_assign("p01", Page{.id = "p01", .pageTemplate = Template::picture});
    book.pages.insert_or_assign("p02", Page{.id = "p02", .image = "images/old.png"});
    return book;
}

TEST_F(ImageImport, VerbsStoreTheCopiedPicture) {
    const struct {
        const char *script;
        std::vector<std::string> log;
        std::function<void(Book &)> change;
    } cases[] = {
        {"image 2 fox.png",
         {"Page 2: new picture."},
         [](Book &b) { b.pages.get("p02")->image = "images/fox.png"; }},
        {"swap-image 1 fox.png fr",
         {"Page 1: own French picture."},
         [](Book &b) { b.pages.get("p01")->images.insert_or_assign("fr", "images/fox.png"); }},
        {"insert-page after 1 template picture image fox.png",
         {"New page 2 (p03), picture only."},
         [](Book &b) {
             b.pages.insert_or_assign(
                 "p03",
                 Page{.id = "p03", .pageTemplate = Template::picture, .image = "images/fox.png"});
             b.order = {"p01", "p03", "p02"};
         }},
        {"cover front fox.png",
         {"Cover front: images/fox.png."},
         [](Book &b) { b.cover.front = "images/fox.png"; }},
        // Page 1 has no picture, so "1" names a file; page 2's picture is used.
        {"cover back 1\ncover front 2",
         {"Cover back: images/1.", "Cover front: images/old.png."},
         [](Book &b) {
             b.cover.back = "images/1";
             b.cover.front = "images/old.png";
         }},
    };
    for (const auto &c : cases) {
        fs::remove_all(book / "images");
        CommandRunner runner(twoPageBook(), book, std::nullopt, CommandOrigin::author);
        runner.run(c.script);
        Book expected = twoPageBook();
        c.change(expected);
        EXPECT_TRUE(runner.book == expected) << c.script;
        EXPECT_EQ(runner.log, c.log) << c.script;
    }
}

TEST_F(ImageImport, VerbsFailWithoutTheFileAndChangeNothing) {
    const struct {
        const char *script;
        const char *message;
    } cases[] = {
        {"image 2 missing.png", "No picture file missing.png."},
        {"image 2 pipe.png fr", "No picture file pipe.png."},
        {"insert-page after 1 image missing.png", "No picture file missing.png."},
        {"cover back missing.png", "No picture file missing.png."},
        {"cover front 1", nullptr},
    };
    fs::remove(book / "1");
    for (const auto &c : cases) {
        CommandRunner runner(twoPageBook(), book, std::nullopt, CommandOrigin::author);
        std::string expected = c.message ? c.message : "No picture file 1.";
        try {
            runner.run(c.script);
            ADD_FAILURE() << c.script << ": no error";
        } catch (const CommandError &error) {
            EXPECT_EQ(error.message(), expected);
        }
        EXPECT_TRUE(runner.book == twoPageBook()) << c.script;
        EXPECT_TRUE(runner.log.empty()) << c.script;
        EXPECT_TRUE(runner.touched.empty()) << c.script;
    }
}

TEST_F(ImageImport, ARunnerTrustsOnlyWhatItIsToldIsTheAuthors) {
    CommandRunner runner(twoPageBook(), book);
    EXPECT_EQ(runner.origin, CommandOrigin::ai);
    EXPECT_THROW(runner.run("image 2 ../outside/key.png"), CommandError);
    EXPECT_FALSE(fs::exists(book / "images/key.png"));
}

} // namespace
} // namespace plumet
