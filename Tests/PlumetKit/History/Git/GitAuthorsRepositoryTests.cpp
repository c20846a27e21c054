// The book's repository is the author's too: what they commit, stage, leave
// out of a sparse checkout or have half done with their own git stays as
// they left it, whatever Talewick records, undoes and redoes beside it. Each
// repository here is made with ordinary git commands, and checked with git's
// own status, listings and fsck.
#include "History/Git/GitHistory.hpp"

#include "History/VersionFiles.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"

#include "PlumetKit/History/HistoryFixture.hpp"
#include "Support/CoarseFileTimes.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::AuthorsGit;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::readFile;
using testing::writeFile;

// A book folder whose repository the author made and committed by hand.
class AuthorsRepository : public ::testing::Test {
  public:
    void SetUp() override {
        fs::create_directories(root());
        git({"init", "-q", "-b", "main"});
        testing::writeSmallBook(root());
        commitAll("Start");
    }

    fs::path root() const { return folder / "book"; }

    // Every file the folder holds committed by hand, as the author does,
    // once the files are older than the index git writes.
    std::string commitAll(const std::string &message) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        git({"add", "-A"});
        git({"commit", "-q", "-m", message});
        return head();
    }
    std::string head() const {
        std::string id = git({"rev-parse", "HEAD"});
        return id.substr(0, id.find('\n'));
    }
    // The entry of `path` in a version, as git lists it.
    std::string entry(const std::string &rev, const std::string &path) const {
        return git({"ls-tree", "-z", rev, "--", path});
    }
    void expectWhole() const {
        EXPECT_THAT(git({"fsck", "--no-progress"}, std::nullopt, true), Not(HasSubstr("error")));
        EXPECT_EQ(git({"for-each-ref", "--format=%(refname)", "refs/plumet"}), "")
            << "no ref of Talewick's own is left";
    }

    // The author's git with a stand-in for the large-file filter: a file
    // committed is kept as a pointer naming its SHA-256 and size.
    std::string withLargeFiles(std::vector<std::string> arguments) const {
        const std::vector<std::string> filter = {
            "-c",
            "filter.lfs.clean=sh -c 'c=$(cat); printf \"version "
            "https://git-lfs.github.com/spec/v1\\noid sha256:%s\\nsize %s\\n\" "
            "$(printf %s \"$c\" | sha256sum | cut -c1-64) $(printf %s \"$c\" | wc -c)'",
            "-c",
            "filter.lfs.smudge=cat",
            "-c",
            "filter.lfs.required=true"};
        arguments.insert(arguments.begin(), filter.begin(), filter.end());
        return git(arguments);
    }

    // An edit of a page where the newest version holds a link.
    void expectTheEditRecorded();

    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    AuthorsGit git{folder / "book"};
};

// What the author committed and Talewick does not read (files a sparse
// checkout leaves out of the folder, larger than Talewick reads, named
// other than in UTF-8, links, other repositories' versions) stays in every
// version it makes, undoes and redoes, exactly as committed, and the folder
// gains or loses none of it.
TEST_F(AuthorsRepository, AVersionChangesOnlyWhatTalewickRead) {
    struct Case {
        const char *name;
        // Makes the author's repository; returns the paths that pass.
        std::function<std::vector<std::string>(AuthorsRepository &self)> make;
    };
    const auto sparse = [](bool sparseIndex) {
        return [sparseIndex](AuthorsRepository &self) {
            writeFile(self.root() / "art/fox.png", "the fox drawn");
            writeFile(self.root() / "notes/plan.txt", "the plan");
            self.commitAll("Art");
            if (sparseIndex)
                self.git({"config", "index.sparse", "true"});
            self.git({"sparse-checkout", "set", "--cone", "pages", "images"});
            return std::vector<std::string>{"art/fox.png", "notes/plan.txt"};
        };
    };
    const std::vector<Case> cases = {
        {"files outside a sparse checkout", sparse(false)},
        {"folders a sparse index leaves out whole", sparse(true)},
        {"files outside a sparse checkout, the index split in two files",
         [](AuthorsRepository &self) {
             writeFile(self.root() / "art/fox.png", "the fox drawn");
             self.commitAll("Art");
             self.git({"sparse-checkout", "set", "--no-sparse-index", "--cone", "pages"});
             self.git({"update-index", "--split-index"});
             return std::vector<std::string>{"art/fox.png", "images/p01.png"};
         }},
        {"a file marked skip-worktree and gone from the folder",
         [](AuthorsRepository &self) {
             writeFile(self.root() / "images/extra.png", "an extra picture");
             self.commitAll("Extra");
             self.git({"update-index", "--skip-worktree", "images/extra.png"});
             fs::remove(self.root() / "images/extra.png");
             return std::vector<std::string>{"images/extra.png"};
         }},
        {"a picture larger than any",
         [](AuthorsRepository &self) {
             writeFile(self.root() / "images/master.png", "");
             fs::resize_file(self.root() / "images/master.png", (std::uintmax_t(210) << 20));
             self.commitAll("Master");
             return std::vector<std::string>{"images/master.png"};
         }},
        {"a text larger than any book file",
         [](AuthorsRepository &self) {
             writeFile(self.root() / "notes.yaml", "");
             fs::resize_file(self.root() / "notes.yaml", (std::uintmax_t(65) << 20));
             self.commitAll("Notes");
             return std::vector<std::string>{"notes.yaml"};
         }},
        {"a name that is not UTF-8",
         [](AuthorsRepository &self) {
             writeFile(self.root() / "odd/caf\xe9.txt", "an old name");
             self.commitAll("Odd");
             return std::vector<std::string>{"odd/caf\xe9.txt"};
         }},
        {"a link",
         [](AuthorsRepository &self) {
             fs::create_symlink("images/p01.png", self.root() / "cover.png");
             self.commitAll("Link");
             return std::vector<std::string>{"cover.png"};
         }},
        {"another repository's version",
         [](AuthorsRepository &self) {
             self.git(
                 {"update-index", "--add", "--cacheinfo", "160000," + self.head() + ",vendor"});
             self.git({"commit", "-q", "-m", "Vendor"});
             return std::vector<std::string>{"vendor"};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(root());
        SetUp();
        const std::vector<std::string> passing = c.make(*this);
        const std::string authors = head();
        const std::string status = git({"status", "--porcelain"});
        auto inFolder = [&] {
            std::map<std::string, std::optional<FileSystem::EntryLook>> found;
            for (const std::string &path : passing)
                found[path] = FileSystem::look(root() / path);
            return found;
        };
        const auto folderBefore = inFolder();
        auto expectPassed = [&](const char *step) {
            SCOPED_TRACE(step);
            for (const std::string &path : passing)
                EXPECT_EQ(entry("HEAD", path), entry(authors, path)) << path;
            EXPECT_EQ(git({"status", "--porcelain"}), status);
            EXPECT_EQ(inFolder(), folderBefore);
        };

        GitHistory history(root(), testing::gitProgram);
        writeFile(root() / "pages/p01.yaml", "template: cloud\n");
        ASSERT_TRUE(history.commit("Cloud"));
        expectPassed("a version");
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: bottom\n");
        expectPassed("undone");
        ASSERT_TRUE(history.redo());
        EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: cloud\n");
        expectPassed("redone");
        ASSERT_TRUE(history.restore(git({"rev-list", "--max-parents=0", "HEAD"}).substr(0, 40),
                                    "Back to: Start"));
        EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: bottom\n");
        expectPassed("back to a version made before them");
        expectWhole();
    }
}

// Which files a sparse checkout leaves out of the folder is what the
// author's git reads in the index, whatever Talewick's own reader makes of
// it: git looks at the index's checksum only in "git fsck", and an index git
// reads and that reader does not (here one holding an entry at a path no
// version may hold) is listed by git. One git cannot read either refuses
// the step, naming it, and nothing changes: no file left out is ever taken
// for gone.
TEST_F(AuthorsRepository, TheFilesASparseCheckoutLeavesOutAreWhatGitReadsInTheIndex) {
    struct Case {
        const char *name;
        std::function<void(AuthorsRepository &self)> change; // the author's index
        bool gitReads;
    };
    const fs::path index = root() / ".git/index";
    auto rewritten = [index](const std::function<void(std::string & bytes)> &change) {
        return [index, change](AuthorsRepository &) {
            std::string bytes = readFile(index);
            change(bytes);
            fs::remove(index);
            writeFile(index, bytes);
        };
    };
    const Case cases[] = {
        {"a byte of its checksum changed",
         rewritten([](std::string &bytes) { bytes.back() = char(bytes.back() ^ 0x5a); }), true},
        {"an entry staged in a folder of another book's built-in history",
         [](AuthorsRepository &self) {
             writeFile(self.root() / "drafts/.plumet-history/log.json", "[]");
             self.git({"add", "--sparse", "drafts"});
         },
         true},
        {"a part git does not know and must read", rewritten([](std::string &bytes) {
             bytes.insert(bytes.size() - 20, std::string("abcd\0\0\0\0", 8));
         }),
         false},
        {"cut short", rewritten([](std::string &bytes) { bytes.resize(bytes.size() / 2); }), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(root());
        SetUp();
        for (int n = 1; n <= 15; ++n)
            writeFile(root() / "art" / ("picture-" + std::to_string(n) + ".png"),
                      "picture " + std::to_string(n));
        commitAll("Art");
        git({"sparse-checkout", "set", "--cone", "pages", "images"});
        ASSERT_FALSE(fs::exists(root() / "art"));
        c.change(*this);
        const std::string art = git({"ls-tree", "-r", "HEAD", "art"});
        // Asked without letting git write the index it reads.
        const std::string status =
            c.gitReads ? git({"--no-optional-locks", "status", "--porcelain"}) : "";
        const std::string head = this->head();
        const std::string indexBytes = readFile(index);

        GitHistory history(root(), testing::gitProgram);
        writeFile(root() / "pages/p01.yaml", "template: cloud\n");
        if (!c.gitReads) {
            try {
                history.commit("Cloud");
                ADD_FAILURE() << "a version was made without the index";
            } catch (const CommandError &error) {
                EXPECT_THAT(error.what(), HasSubstr(".git/index"));
            }
            EXPECT_EQ(this->head(), head);
            EXPECT_TRUE(readFile(index) == indexBytes) << "the index was written";
            EXPECT_FALSE(fs::exists(root() / ".git/index.lock"));
            continue;
        }
        ASSERT_TRUE(history.commit("Cloud"));
        for (const char *step : {"a version", "undone", "redone"}) {
            SCOPED_TRACE(step);
            if (std::string_view(step) == "undone") {
                ASSERT_TRUE(history.undo());
            } else if (std::string_view(step) == "redone") {
                ASSERT_TRUE(history.redo());
            }
            EXPECT_EQ(git({"ls-tree", "-r", "HEAD", "art"}), art);
            EXPECT_EQ(git({"status", "--porcelain"}), status);
            EXPECT_FALSE(fs::exists(root() / "art"));
        }
        git({"sparse-checkout", "disable"});
        EXPECT_EQ(readFile(root() / "art/picture-15.png"), "picture 15");
        expectWhole();
    }
}

// The bound on what bringing a version back may write weighs only what it
// writes: pictures a sparse checkout leaves out of the folder, together far
// more than the bound, never stop an undo that writes a page.
TEST_F(AuthorsRepository, PicturesLeftOutOfTheFolderNeverWeighOnAnUndo) {
    const std::uint64_t size = VersionFiles::largest("art/master.png");
    const std::uint64_t count = VersionFiles::largestPictures / size + 1;
    testing::TemporaryFolder outside;
    writeFile(outside / "zeros.png", "");
    fs::resize_file(outside / "zeros.png", size);
    const std::string hashed = git({"hash-object", "-w", "--", (outside / "zeros.png").string()});
    const std::string blob = hashed.substr(0, hashed.find('\n'));
    std::string entries;
    for (std::uint64_t n = 0; n < count; ++n)
        entries += "100644 " + blob + "\tart/master-" + std::to_string(n) + ".png\n";
    git({"update-index", "--index-info"}, entries);
    git({"commit", "-q", "-m", "Masters"});
    git({"sparse-checkout", "set", "--cone", "pages", "images"});
    const std::string art = git({"ls-tree", "-r", "HEAD", "art"});

    GitHistory history(root(), testing::gitProgram);
    writeFile(root() / "book.yaml", "title:\n  en: Fox and Hen\npages:\n- p01\n- p02\n");
    ASSERT_TRUE(history.commit("Title"));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(readFile(root() / "book.yaml"), "title:\n  en: Fox\npages:\n- p01\n- p02\n");
    EXPECT_EQ(git({"ls-tree", "-r", "HEAD", "art"}), art);
    EXPECT_EQ(git({"status", "--porcelain"}), "");
    EXPECT_FALSE(fs::exists(root() / "art"));
    expectWhole();
}

// A file of the folder that Talewick cannot record (larger than any picture,
// a link, a FIFO) is recorded as the newest version has it, and never written
// over or removed: a step that would is refused naming it, before anything
// is written; one that leaves it alone goes on.
TEST_F(AuthorsRepository, AStepNeverWritesOverAFileItCannotRecord) {
    struct Case {
        const char *name;
        std::function<void(const fs::path &file)> put; // the author's own in its place
    };
    const Case cases[] = {
        {"a picture larger than any",
         [](const fs::path &file) {
             fs::remove(file);
             writeFile(file, "");
             fs::resize_file(file, std::uintmax_t(220) << 20);
         }},
        {"a link",
         [](const fs::path &file) {
             fs::remove(file);
             fs::create_symlink("p01.png", file);
         }},
        {"a FIFO",
         [](const fs::path &file) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         }},
    };
    for (const Case &c : cases) {
        for (bool pictureChanged : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pictureChanged
                                                    ? ", the picture changed by the step undone"
                                                    : ", the picture the same in both versions"));
            TearDown();
            fs::remove_all(root());
            SetUp();
            const fs::path picture = root() / "images/05.png";
            writeFile(picture, "the first picture");
            commitAll("Picture");
            GitHistory history(root(), testing::gitProgram);
            if (pictureChanged)
                writeFile(picture, "the second picture");
            writeFile(root() / "pages/p01.yaml", "template: cloud\n");
            ASSERT_TRUE(history.commit("Change"));
            c.put(picture);
            const auto before = FileSystem::look(picture);
            const std::string log = git({"log", "--format=%H"});

            std::optional<Version> undone;
            try {
                undone = history.undo();
                EXPECT_FALSE(pictureChanged) << "the undo wrote over the author's picture";
            } catch (const CommandError &error) {
                EXPECT_TRUE(pictureChanged) << error.what();
                EXPECT_THAT(error.what(), HasSubstr("images/05.png"));
                EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: cloud\n")
                    << "nothing is written";
                EXPECT_EQ(git({"log", "--format=%H"}), log) << "nothing is recorded";
            }
            if (!pictureChanged) {
                ASSERT_TRUE(undone);
                EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: bottom\n");
                EXPECT_EQ(entry("HEAD", "images/05.png"), entry("HEAD~1", "images/05.png"))
                    << "the version keeps the picture it had";
                ASSERT_TRUE(history.redo());
            }
            EXPECT_EQ(FileSystem::look(picture), before) << "the author's file was touched";
            expectWhole();
        }
    }
}

// git would turn a large-file pointer into the whole picture were the
// picture read again; Talewick trusts, as git does, the index's word that a
// file is unchanged since the author's commit, and the entry stays a pointer.
TEST_F(AuthorsRepository, ALargeFilePointerTheAuthorCommittedStaysOne) {
    const std::vector<std::string> filter = {
        "-c",
        "filter.lfs.clean=sh -c 'printf \"version https://git-lfs.github.com/spec/v1\\noid "
        "sha256:%s\\nsize 1\\n\" $(sha256sum | cut -c1-64)'",
        "-c",
        "filter.lfs.smudge=cat",
        "-c",
        "filter.lfs.required=true"};
    auto withFilter = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), filter.begin(), filter.end());
        return git(arguments);
    };
    writeFile(root() / ".gitattributes", "*.jpg filter=lfs diff=lfs merge=lfs -text\n");
    for (int n = 1; n <= 15; ++n)
        writeFile(root() / "images" / ("picture-" + std::to_string(n) + ".jpg"),
                  "the whole picture " + std::to_string(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    withFilter({"add", "-A"});
    withFilter({"commit", "-q", "-m", "Pictures"});
    auto pointers = [&] {
        int count = 0;
        for (int n = 1; n <= 15; ++n)
            count += git({"cat-file", "-p", "HEAD:images/picture-" + std::to_string(n) + ".jpg"})
                         .starts_with("version https://git-lfs.github.com/spec/v1\n");
        return count;
    };
    ASSERT_EQ(pointers(), 15);

    GitHistory history(root(), testing::gitProgram);
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    ASSERT_TRUE(history.commit("Cloud"));
    EXPECT_EQ(pointers(), 15);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(pointers(), 15);
    EXPECT_EQ(readFile(root() / "images/picture-1.jpg"), "the whole picture 1");
    EXPECT_EQ(withFilter({"status", "--porcelain"}), "");
    expectWhole();
}

// A book folder copied, unzipped or restored from a backup keeps its
// pictures' bytes but not the times and file numbers the index holds, so
// the index no longer vouches for them. A picture whose bytes are still the
// ones its large-file pointer names (the pointer's SHA-256 and size) is
// unchanged all the same: the version keeps the pointer, and no undo ever
// writes a pointer's text over the picture it stands for.
TEST_F(AuthorsRepository, ALargeFilePointerStaysOneWhenTheIndexNoLongerVouches) {
    writeFile(root() / ".gitattributes", "*.jpg filter=lfs diff=lfs merge=lfs -text\n");
    const int count = 3;
    auto picture = [&](int n) {
        return root() / "images" / ("picture-" + std::to_string(n) + ".jpg");
    };
    auto whole = [](int n) { return "the whole picture " + std::to_string(n); };
    for (int n = 1; n <= count; ++n)
        writeFile(picture(n), whole(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    withLargeFiles({"add", "-A"});
    withLargeFiles({"commit", "-q", "-m", "Pictures"});
    auto pointers = [&] {
        int found = 0;
        for (int n = 1; n <= count; ++n)
            found += git({"cat-file", "-p", "HEAD:images/picture-" + std::to_string(n) + ".jpg"})
                         .starts_with("version https://git-lfs.github.com/spec/v1\n");
        return found;
    };
    ASSERT_EQ(pointers(), count);

    // As a copy leaves them: the same bytes, other times.
    for (int n = 1; n <= count; ++n)
        fs::last_write_time(picture(n), fs::last_write_time(picture(n)) + std::chrono::seconds(5));

    GitHistory history(root(), testing::gitProgram);
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    ASSERT_TRUE(history.commit("Cloud"));
    EXPECT_EQ(pointers(), count) << "a picture unchanged since its pointer was committed";
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(pointers(), count);
    for (int n = 1; n <= count; ++n)
        EXPECT_EQ(readFile(picture(n)), whole(n)) << "a pointer's text was written over a picture";
    EXPECT_EQ(withLargeFiles({"status", "--porcelain"}), "");
    expectWhole();
}

// A version whose pictures are large-file pointers, brought back over one
// that recorded the pictures' own bytes (the author's git without git-lfs
// set up, or a step that read them), finds the folder already holding what
// each pointer names: the pictures are left as they are, never written
// over with a pointer's text.
TEST_F(AuthorsRepository, BringingBackALargeFilePointerLeavesThePictureItNames) {
    writeFile(root() / ".gitattributes", "*.jpg filter=lfs diff=lfs merge=lfs -text\n");
    const fs::path picture = root() / "images/picture.jpg";
    writeFile(picture, "the whole picture");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    withLargeFiles({"add", "-A"});
    withLargeFiles({"commit", "-q", "-m", "Pictures"});
    const std::string pointer = git({"cat-file", "-p", "HEAD:images/picture.jpg"});
    ASSERT_THAT(pointer, ::testing::StartsWith("version https://git-lfs.github.com/spec/v1\n"));
    // The picture's own bytes recorded over the pointer.
    git({"add", "--renormalize", "."});
    git({"commit", "-q", "-m", "Bytes"});
    ASSERT_EQ(git({"cat-file", "-p", "HEAD:images/picture.jpg"}), "the whole picture");

    GitHistory history(root(), testing::gitProgram);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(readFile(picture), "the whole picture") << "a pointer's text was written over it";
    EXPECT_EQ(git({"cat-file", "-p", "HEAD:images/picture.jpg"}), pointer);
    EXPECT_EQ(withLargeFiles({"status", "--porcelain"}), "");
    expectWhole();
}

// A received book's newest version may hold a link where the book reads one
// of its own files, while the folder holds the file itself (an archive that
// kept no links, or a sender's doing). An edit of that file is either
// recorded or refused, naming it, before the step reports success: never
// passed over as if nothing had changed.
TEST_F(AuthorsRepository, ABookFileWhereTheNewestVersionHoldsALinkIsNeverPassedOver) {
    // Without modes on the disk (core.filemode false) too: the file is
    // recorded as a file, not with the link's mode.
    for (const char *fileMode : {"true", "false"}) {
        SCOPED_TRACE(std::string("core.filemode ") + fileMode);
        TearDown();
        fs::remove_all(root());
        SetUp();
        git({"config", "core.filemode", fileMode});
        expectTheEditRecorded();
    }
}

void AuthorsRepository::expectTheEditRecorded() {
    fs::remove(root() / "pages/p01.yaml");
    fs::create_symlink("../book.yaml", root() / "pages/p01.yaml");
    commitAll("A link for a page");
    ASSERT_THAT(entry("HEAD", "pages/p01.yaml"), ::testing::StartsWith("120000 "));
    fs::remove(root() / "pages/p01.yaml");
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");

    GitHistory history(root(), testing::gitProgram);
    const std::string before = head();
    try {
        std::optional<Version> made = history.commitBook(
            "Cloud", {"book.yaml", "characters.yaml", "pages/p01.yaml", "pages/p02.yaml"});
        ASSERT_TRUE(made) << "the edit of pages/p01.yaml was passed over";
        EXPECT_EQ(git({"cat-file", "-p", "HEAD:pages/p01.yaml"}), "template: cloud\n");
        EXPECT_THAT(entry("HEAD", "pages/p01.yaml"), ::testing::StartsWith("100644 "));
    } catch (const CommandError &error) {
        EXPECT_THAT(error.message(), HasSubstr("pages/p01.yaml"));
        EXPECT_EQ(head(), before);
    }
    expectWhole();
}

// Where the newest version holds a link, the author may put a folder of
// files, or a file, as `git add -A` then records them in the link's place.
// So does every version Talewick makes: nothing the folder holds there is
// left out of the versions, and undo and redo go on beside it.
TEST_F(AuthorsRepository, WhatTakesTheLinksPlaceIsRecorded) {
    struct Case {
        const char *name;
        const char *link;               // the newest version's link
        std::vector<std::string> files; // the author's files in its place
    };
    const Case cases[] = {
        {"files below a folder the newest version holds as a link",
         "art",
         {"art/fox.png", "art/sketches/hen.png"}},
        {"a picture at the link's own path", "images/cover.png", {"images/cover.png"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(root());
        SetUp();
        fs::create_symlink(fs::path(c.link).has_parent_path() ? "p01.png" : "images",
                           root() / c.link);
        commitAll("A link");
        ASSERT_THAT(entry("HEAD", c.link), ::testing::StartsWith("120000 "));
        fs::remove(root() / c.link);
        for (const std::string &file : c.files)
            writeFile(root() / file, "the author's " + file);

        GitHistory history(root(), testing::gitProgram);
        writeFile(root() / "pages/p01.yaml", "template: cloud\n");
        ASSERT_TRUE(history.commit("Cloud"));
        for (const std::string &file : c.files)
            EXPECT_EQ(git({"cat-file", "-p", "HEAD:" + file}), "the author's " + file) << file;
        EXPECT_EQ(git({"status", "--porcelain"}), "") << "git itself sees what the version lacks";
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: bottom\n");
        ASSERT_TRUE(history.redo());
        EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: cloud\n");
        for (const std::string &file : c.files)
            EXPECT_EQ(readFile(root() / file), "the author's " + file) << file;
        EXPECT_EQ(git({"status", "--porcelain"}), "");
        expectWhole();
    }
}

// A picture copied in place (`cp big.jpg images/01.jpg`) is empty for a
// moment, and an empty file reads at once, unchanged: where the newest
// version holds a picture, the empty file is a copy only begun, and the
// version keeps the picture the newest one holds. An empty picture new to the
// book, and an emptied file of the book's own, are what they are.
TEST_F(AuthorsRepository, APictureEmptiedByACopyInPlaceKeepsTheNewestVersionsPicture) {
    writeFile(root() / "images/01.jpg", "the first picture's bytes");
    writeFile(root() / ".gitignore", "*.tmp\n");
    const std::string before = commitAll("A picture");
    struct Case {
        const char *path;
        bool kept; // the version keeps the newest version's entry
    };
    const Case cases[] = {
        {"images/01.jpg", true},
        {"images/02.jpg", false},
        {".gitignore", false},
    };
    for (const Case &c : cases)
        writeFile(root() / c.path, "");
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");

    GitHistory history(root(), testing::gitProgram);
    ASSERT_TRUE(history.commit("Cloud"));
    const std::string empty = git({"hash-object", "--stdin"}, std::string());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.kept)
            EXPECT_EQ(entry("HEAD", c.path), entry(before, c.path));
        else
            EXPECT_THAT(entry("HEAD", c.path), HasSubstr(" blob " + empty.substr(0, 40) + "\t"));
    }
    // Once the copy is written, the next version records it.
    writeFile(root() / "images/01.jpg", "the second picture's bytes");
    ASSERT_TRUE(history.commit("The second picture"));
    EXPECT_EQ(git({"cat-file", "-p", "HEAD:images/01.jpg"}), "the second picture's bytes");
    expectWhole();
}

// On a file system that keeps coarse times (FAT, exFAT), a book file edited
// in place to the same size keeps its times: the book's own files are always
// read, so the edit is recorded.
TEST_F(AuthorsRepository, ABookFileEditedInPlaceIsRecordedWhateverItsTimesSay) {
    GitHistory history(root(), testing::gitProgram);
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    // Times in steps of an hour: every stamp looks long settled, and an edit
    // within the hour leaves it as it was.
    testing::CoarseFileTimes times(3600LL * 1'000'000'000);
    ASSERT_TRUE(history.commit("Cloud"));
    struct stat info {};
    ASSERT_EQ(::stat((root() / "pages/p01.yaml").c_str(), &info), 0);
    writeFile(root() / "pages/p01.yaml", "#loud\n  : cloud\n");
    const struct timespec kept[2] = {info.st_atim, info.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root() / "pages/p01.yaml").c_str(), kept, 0), 0);
    auto edit = history.commit("The comment typed by hand");
    ASSERT_TRUE(edit);
    EXPECT_EQ(history.source(edit->id)->data("pages/p01.yaml"), "#loud\n  : cloud\n");
}

// What the author staged and did not commit stays staged beside the versions
// Talewick makes, with every other entry of the index as git wrote it: the
// stamps and marks of files a version did not change.
TEST_F(AuthorsRepository, TheIndexKeepsTheAuthorsEntriesAVersionDidNotChange) {
    writeFile(root() / "notes.txt", "first notes");
    writeFile(root() / "kept.txt", "kept");
    commitAll("Notes");
    // Staged, then put back in the folder by hand.
    writeFile(root() / "notes.txt", "second notes");
    git({"add", "notes.txt"});
    writeFile(root() / "notes.txt", "first notes");
    git({"update-index", "--assume-unchanged", "kept.txt"});
    const std::string untouched = git({"ls-files", "--debug", "-v", "kept.txt", "images"});

    GitHistory history(root(), testing::gitProgram);
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    ASSERT_TRUE(history.commit("Cloud"));
    EXPECT_EQ(git({"diff", "--cached", "--name-only"}), "notes.txt\n") << "staged still";
    EXPECT_EQ(git({"ls-files", "--debug", "-v", "kept.txt", "images"}), untouched);
    EXPECT_EQ(git({"diff", "--cached", "--name-only", "HEAD", "--", "pages"}), "")
        << "the version's own entries are the version's";
    expectWhole();
}

// A fake git that, as the step runs git's command `when` (the commit made,
// "fast-import", or the branch moved, "update-ref"), lets the author's git act
// once first, as if typed in a terminal at that moment.
std::string actingGit(const fs::path &folder, const fs::path &root, const std::string &when,
                      const std::string &act) {
    const fs::path program = folder / "acting-git", once = folder / "acted";
    // The git that moves the branch is started early and told the move on
    // its input: it acts once it has been told, just before git moves it.
    const fs::path input = folder / "input";
    writeFile(program, "#!/bin/sh\n"
                       "for word in \"$@\"; do\n"
                       "  if [ \"$word\" = " +
                           when + " ] && [ ! -e '" + once.string() + "' ]; then\n    touch '" +
                           once.string() + "'\n    [ " + when + " = update-ref ] && cat > '" +
                           input.string() + "'\n    cd '" + root.string() + "'\n    " + act +
                           " > /dev/null 2>&1\n    echo $? > '" + once.string() + "'\n    [ " +
                           when + " = update-ref ] && exec " + testing::gitProgram + " \"$@\" < '" +
                           input.string() + "'\n  fi\ndone\nexec " + testing::gitProgram +
                           " \"$@\"\n");
    fs::permissions(program, fs::perms::owner_all);
    return program.string();
}

// The branch moves only from the version the step read: what the author's
// git does meanwhile is never reverted or brought back, no branch but the
// one checked out moves, and nothing half made is left behind. A commit of
// the author's waits for git's lock, which the step holds.
TEST_F(AuthorsRepository, TheBranchMovesOnlyFromTheVersionTheStepRead) {
    const std::string git_ =
        std::string(testing::gitProgram) + " -c user.name=Author -c user.email=author@example.org";
    const std::string moved = "made=$(" + git_ + " commit-tree HEAD^{tree} -p HEAD -m Meanwhile)" +
                              " && " + git_ + " update-ref HEAD $made";
    const std::string switched = git_ + " symbolic-ref HEAD refs/heads/other";
    struct Case {
        const char *name;
        const char *when;
        std::string act;
        std::optional<std::string> madeOn; // the branch the step's version goes on
        bool actSucceeds;                  // the author's command went through
    };
    const Case cases[] = {
        // Each takes git's lock, which the step holds: each fails, as it
        // does beside any git of the author's own, and the step goes on.
        {"a commit by hand", "fast-import", git_ + " commit -qam 'By hand'", "main", false},
        {"the newest version amended", "fast-import", git_ + " commit -q --amend -am Amended",
         "main", false},
        {"the newest version thrown away", "fast-import", git_ + " reset -q --hard HEAD~1", "main",
         false},
        {"another branch checked out", "fast-import", git_ + " switch -q other", "main", false},
        {"a look at the status", "update-ref", git_ + " status --porcelain", "main", true},
        {"the branch moved by plumbing as the version is made", "fast-import", moved, std::nullopt,
         true},
        {"the branch moved by plumbing as it is to move", "update-ref", moved, std::nullopt, true},
        {"the newest version reset away, the index kept", "update-ref",
         git_ + " reset -q --soft HEAD~1", std::nullopt, true},
        {"HEAD switched to another branch as the version is made", "fast-import", switched,
         std::nullopt, true},
        // git itself follows HEAD to the branch it names as it moves it: the
        // branch checked out moves, from the version the step read.
        {"HEAD switched to another branch on that version as it is to move", "update-ref", switched,
         "other", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(root());
        fs::remove(folder / "acted");
        SetUp();
        writeFile(root() / "pages/p02.yaml", "template: cloud\n");
        const std::string newest = commitAll("Newest");
        git({"branch", "other"});
        writeFile(root() / "pages/p02.yaml", "template: top\n");
        const std::string index = readFile(root() / ".git/index");
        GitHistory history(root(), actingGit(folder.path(), root(), c.when, c.act));
        writeFile(root() / "pages/p01.yaml", "template: cloud\n");

        std::optional<Version> made;
        try {
            made = history.commit("Ours");
            EXPECT_TRUE(c.madeOn);
        } catch (const CommandError &error) {
            EXPECT_FALSE(c.madeOn) << error.what();
            EXPECT_THAT(error.what(), HasSubstr("none was made"));
        }
        EXPECT_EQ(readFile(folder / "acted") == "0\n", c.actSucceeds) << readFile(folder / "acted");
        EXPECT_FALSE(fs::exists(root() / ".git/index.lock"));
        if (c.madeOn) {
            ASSERT_TRUE(made);
            EXPECT_EQ(git({"symbolic-ref", "--short", "HEAD"}), *c.madeOn + "\n");
            EXPECT_EQ(head(), made->id);
            EXPECT_EQ(git({"rev-parse", "HEAD~1"}), newest + "\n");
            EXPECT_EQ(git({"diff-index", "--cached", "--name-only", "HEAD"}), "");
            const std::string other = *c.madeOn == "main" ? "other" : "main";
            EXPECT_EQ(git({"rev-parse", other}), newest + "\n") << "a branch not checked out moved";
        } else {
            EXPECT_EQ(git({"log", "--all", "--format=%s"}).find("Ours"), std::string::npos);
            EXPECT_EQ(readFile(root() / ".git/index"), index) << "the index is as it was";
            EXPECT_EQ(git({"rev-parse", "other"}), newest + "\n") << "another branch moved";
        }
        expectWhole();
    }
}

// git may be killed, or fail, once its move of the branch is done: the
// branch then holds the new version, which was made, and the step says so
// and puts the version's index in place, so that the author's next commit
// does not take the version back. One killed before the move made none.
TEST_F(AuthorsRepository, AVersionTheBranchHoldsWasMadeWhateverBecameOfItsGit) {
    struct Case {
        const char *name;
        std::string moving; // what the fake git does when it is to move the branch
        bool made;
    };
    const Case cases[] = {
        {"git killed once the branch moved",
         std::string(testing::gitProgram) + " \"$@\"; kill -9 $$", true},
        {"git killed before the branch moved", "kill -9 $$", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(root());
        SetUp();
        const std::string newest = head();
        const fs::path program = folder / "dying-git";
        writeFile(program, "#!/bin/sh\n"
                           "for word in \"$@\"; do\n"
                           "  if [ \"$word\" = update-ref ]; then\n    " +
                               c.moving + "\n  fi\ndone\nexec " + testing::gitProgram +
                               " \"$@\"\n");
        fs::permissions(program, fs::perms::owner_all);
        GitHistory history(root(), program.string());
        writeFile(root() / "pages/p01.yaml", "template: cloud\n");
        const std::string index = readFile(root() / ".git/index");

        std::optional<Version> made;
        try {
            made = history.commit("Ours");
            EXPECT_TRUE(c.made) << "told as made";
        } catch (const CommandError &error) {
            EXPECT_FALSE(c.made) << "told as not made: " << error.what();
            EXPECT_THAT(error.what(), Not(HasSubstr("another git program")));
        }
        EXPECT_FALSE(fs::exists(root() / ".git/index.lock"));
        if (c.made) {
            ASSERT_TRUE(made);
            EXPECT_EQ(head(), made->id);
            EXPECT_EQ(git({"rev-parse", "HEAD~1"}), newest + "\n");
            EXPECT_EQ(git({"status", "--porcelain"}), "") << "the index is behind the branch";
        } else {
            EXPECT_EQ(head(), newest);
            EXPECT_EQ(readFile(root() / ".git/index"), index) << "the index is as it was";
        }
        expectWhole();
    }
}

// Between the author's commit, amend, reset or switch and the step that
// follows, the step reads the branch anew under git's lock: its version goes
// on top of what the author's git left, which it never reverts or brings
// back, on the branch checked out.
TEST_F(AuthorsRepository, AVersionGoesOnTopOfWhatTheAuthorsGitLeft) {
    struct Case {
        const char *name;
        std::function<void(AuthorsRepository &self)> byHand;
        std::string branch; // where the step's version goes
    };
    const Case cases[] = {
        {"a commit",
         [](AuthorsRepository &self) {
             writeFile(self.root() / "pages/p02.yaml", "template: cloud\n");
             self.git({"commit", "-qam", "By hand"});
         },
         "main"},
        {"the newest version amended",
         [](AuthorsRepository &self) {
             writeFile(self.root() / "pages/p02.yaml", "template: cloud\n");
             self.git({"commit", "-q", "--amend", "-am", "Amended"});
         },
         "main"},
        {"the newest version thrown away",
         [](AuthorsRepository &self) {
             self.git({"reset", "-q", "--hard", "HEAD~1"});
         },
         "main"},
        {"another branch checked out",
         [](AuthorsRepository &self) {
             self.git({"switch", "-q", "other"});
         },
         "other"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(root());
        SetUp();
        git({"branch", "other"});
        writeFile(root() / "pages/p02.yaml", "template: picture\n");
        commitAll("Newest");
        GitHistory history(root(), testing::gitProgram);
        ASSERT_EQ(history.log(1).front().message, "Newest");
        const std::string main = git({"rev-parse", "main"});
        c.byHand(*this);
        const std::string left = head();
        const std::string tree = git({"ls-tree", "-r", "HEAD"});

        writeFile(root() / "pages/p01.yaml", "template: cloud\n");
        auto made = history.commit("Ours");
        ASSERT_TRUE(made);
        EXPECT_EQ(git({"symbolic-ref", "--short", "HEAD"}), c.branch + "\n");
        EXPECT_EQ(git({"rev-parse", "HEAD~1"}), left + "\n");
        // The version is what the author's git left and the step's change.
        EXPECT_EQ(git({"diff", "--name-only", left, "HEAD"}), "pages/p01.yaml\n");
        if (c.branch != "main") {
            EXPECT_EQ(git({"rev-parse", "main"}), main) << "a branch not checked out moved";
        }
        EXPECT_EQ(git({"status", "--porcelain"}), "");
        EXPECT_EQ(git({"diff-index", "--cached", "--name-only", "HEAD"}), "");
        expectWhole();
    }
}

// While the author's git is half way through a merge, rebase, cherry-pick,
// revert or patch, or the index holds a conflict, no version is made: the
// refusal names the command that finishes or gives it up, and the conflict
// stays as the author left it.
TEST_F(AuthorsRepository, NoVersionIsMadeWhileTheAuthorsGitIsHalfWay) {
    // Two branches that change notes.txt each their own way.
    auto diverged = [](AuthorsRepository &self) {
        writeFile(self.root() / "notes.txt", "the notes\n");
        self.commitAll("Notes");
        self.git({"checkout", "-q", "-b", "theirs"});
        writeFile(self.root() / "notes.txt", "their notes\n");
        self.commitAll("Theirs");
        self.git({"checkout", "-q", "main"});
        writeFile(self.root() / "notes.txt", "our notes\n");
        self.commitAll("Ours");
    };
    struct Case {
        const char *name;
        std::vector<std::string> stop; // the author's command, which stops half way
        const char *command;           // what the refusal names
    };
    const Case cases[] = {
        {"a merge with a conflict", {"merge", "-q", "theirs"}, "git merge --abort"},
        {"a rebase with a conflict", {"rebase", "-q", "theirs"}, "git rebase --abort"},
        {"a rebase stopped to edit a version",
         {"-c", "sequence.editor=sed -i 1s/^pick/edit/", "rebase", "-q", "-i", "HEAD~1"},
         "git rebase --continue"},
        {"a cherry-pick with a conflict", {"cherry-pick", "theirs"}, "git cherry-pick --abort"},
        {"a revert with a conflict", {"revert", "--no-edit", "HEAD~1"}, "git revert --abort"},
        {"patches applied with a conflict", {"am", "-q", "theirs.patch"}, "git am --abort"},
        {"a stash put back with a conflict", {"stash", "pop", "-q"}, "git reset --merge"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(root());
        SetUp();
        diverged(*this);
        if (std::string_view(c.command) == "git am --abort")
            writeFile(root() / "theirs.patch", git({"format-patch", "--stdout", "main..theirs"}));
        if (std::string_view(c.command) == "git reset --merge") {
            writeFile(root() / "notes.txt", "stashed notes\n");
            git({"stash", "-q"});
            git({"revert", "--no-edit", "HEAD"});
        }
        git(c.stop, std::nullopt, true);
        const std::string head = git({"rev-parse", "HEAD"});
        const std::string conflicts = git({"ls-files", "-u"});
        const std::string status = git({"status", "--porcelain"});

        GitHistory history(root(), testing::gitProgram);
        try {
            history.checkReady();
            ADD_FAILURE() << "the history was ready";
        } catch (const CommandError &error) {
            EXPECT_THAT(error.what(), HasSubstr(c.command));
        }
        writeFile(root() / "pages/p01.yaml", "template: cloud\n");
        EXPECT_THROW(history.commit("Ours"), CommandError);
        EXPECT_EQ(git({"rev-parse", "HEAD"}), head);
        EXPECT_EQ(git({"ls-files", "-u"}), conflicts);
        EXPECT_EQ(git({"status", "--porcelain", "--", ".", ":!pages"}), status);
        EXPECT_FALSE(fs::exists(root() / ".git/index.lock"));
    }
}

// git's lock held for a moment by another program (a "git status" that
// writes what it learnt) is waited for; one held on is named, and nothing is
// recorded or taken from its holder.
TEST_F(AuthorsRepository, AStepWaitsForGitsLockAMomentAndThenNamesIt) {
    GitHistory history(root(), testing::gitProgram);
    const fs::path lock = root() / ".git/index.lock";
    writeFile(lock, "another program's");
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        fs::remove(lock);
    });
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    std::optional<Version> made;
    EXPECT_NO_THROW(made = history.commit("After a moment"));
    holder.join();
    ASSERT_TRUE(made);
    EXPECT_EQ(git({"diff-index", "--cached", "--name-only", "HEAD"}), "");

    writeFile(lock, "another program's");
    const std::string log = git({"log", "--format=%H"});
    writeFile(root() / "pages/p01.yaml", "template: top\n");
    try {
        history.commit("Held on");
        ADD_FAILURE() << "a version was made under another program's lock";
    } catch (const CommandError &error) {
        EXPECT_THAT(error.what(), HasSubstr(lock.string()));
    }
    EXPECT_EQ(git({"log", "--format=%H"}), log);
    EXPECT_EQ(readFile(lock), "another program's");
}

// An index that cannot be put in place is the step's error, never passed
// over; the lock goes with it.
TEST_F(AuthorsRepository, AnIndexThatCannotBeWrittenIsTold) {
    GitHistory history(root(), testing::gitProgram);
    fs::remove(root() / ".git/index");
    writeFile(root() / ".git/index/in-the-way", "a folder where the index goes");
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    try {
        history.commit("Cloud");
        ADD_FAILURE() << "the index was passed over";
    } catch (const CommandError &error) {
        EXPECT_THAT(error.what(), HasSubstr("index"));
    }
    EXPECT_FALSE(fs::exists(root() / ".git/index.lock"));
}

} // namespace
} // namespace plumet
