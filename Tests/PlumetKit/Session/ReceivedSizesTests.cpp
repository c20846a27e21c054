// A received book's history may hold files of any size, stored in little
// room (git packs a blob of zeros into a few kilobytes, a zip the built-in
// history's object). A file of a version is read only when it is no larger
// than any of its kind (a book file, a picture), and the book files of one
// version only while they add up to no more than any book's: a larger one
// refuses the version, naming the file, before it is read. So do refs and
// rule files longer than any git writes.
#include "Session/BookSession.hpp"

#include "Base/ReceivedLimits.hpp"
#include "History/ChangeJournal.hpp"
#include "History/Git/GitHistory.hpp"
#include "History/Snapshot/SnapshotHistory.hpp"
#include "History/VersionFiles.hpp"
#include "Model/CommandError.hpp"
#include "Platform/Hash.hpp"
#include "Storage/BookIO.hpp"
#include "Storage/FolderSource.hpp"

#include "PlumetKit/History/CraftedRepository.hpp"
#include "PlumetKit/History/NoteText.hpp"
#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A page file of `size` bytes that reads as a page: its template and a
// comment line.
std::string pageOf(std::uint64_t size) {
    std::string page = "template: top\n#";
    page.append(size - page.size() - 1, 'x');
    return page + "\n";
}

class ReceivedSizes : public testing::SessionOnEitherHistory {
  protected:
    bool onGit() const { return GetParam() == "git"; }

    // An older version than the newest: the newest version's files and
    // page files (path → size, made by `pageOf`), the same bytes stored
    // once. Returns its id.
    std::string olderVersionWith(const BookHistory &history,
                                 const std::map<std::string, std::uint64_t> &sizes) {
        std::map<std::uint64_t, std::string> made;
        std::map<std::string, const std::string *> files;
        for (const auto &[path, size] : sizes) {
            if (!made.contains(size))
                made.emplace(size, pageOf(size));
            files.emplace(path, &made.at(size));
        }
        if (onGit()) {
            // Every file is a page file: the tree is the newest version's
            // with more entries in "pages".
            const auto &git = dynamic_cast<const GitHistory &>(history);
            auto mktree = [&](const std::string &listing) {
                return testing::withoutLineEnd(testing::gitOn(git, {"mktree"}, listing));
            };
            std::string pages = testing::gitOn(git, {"ls-tree", "HEAD:pages"});
            std::map<const std::string *, std::string> objects; // bytes → object
            for (const auto &[path, bytes] : files) {
                EXPECT_TRUE(path.starts_with("pages/"));
                auto &object = objects[bytes];
                if (object.empty())
                    object = testing::withoutLineEnd(
                        testing::gitOn(git, {"hash-object", "-w", "--stdin"}, *bytes));
                pages += "100644 blob " + object + "\t" + path.substr(6) + "\n";
            }
            std::string top;
            for (const auto &line : testing::lines(testing::gitOn(git, {"ls-tree", "HEAD"})))
                top += (line.ends_with("\tpages") ? "040000 tree " + mktree(pages) + "\tpages"
                                                  : line) +
                       "\n";
            std::string older = testing::withoutLineEnd(
                testing::gitOn(git, {"-c", "user.name=t", "-c", "user.email=t@t", "commit-tree",
                                     mktree(top), "-p", "HEAD", "-m", "Sender"}));
            std::string newer = testing::withoutLineEnd(
                testing::gitOn(git, {"-c", "user.name=t", "-c", "user.email=t@t", "commit-tree",
                                     "HEAD^{tree}", "-p", older, "-m", "Later"}));
            testing::gitOn(git, {"update-ref", "HEAD", newer});
            return older;
        }
        const auto &snapshots = dynamic_cast<const SnapshotHistory &>(history);
        auto entries = *snapshots.readEntries();
        SnapshotHistory::Entry older = entries.back();
        older.id = "0badc0de";
        for (const auto &[path, bytes] : files) {
            std::string digest = Hash::sha256Hex(*bytes);
            fs::path object = history.root() / SnapshotHistory::folderName / "objects" / digest;
            if (!fs::exists(object))
                testing::writeFile(object, *bytes);
            older.files[path] = digest;
        }
        entries.insert(entries.begin(), older);
        snapshots.save(entries);
        return older.id;
    }
};

INSTANTIATE_TEST_SUITE_P(BackEnds, ReceivedSizes, ::testing::Values("git", "built-in"),
                         testing::historyName);

TEST_P(ReceivedSizes, AVersionWithAFileLargerThanAnyOfItsKindIsRefusedBeforeItIsRead) {
    const std::uint64_t book = FolderSource::largestFile;
    struct Case {
        const char *name;
        std::map<std::string, std::uint64_t> sizes;
        const char *why;
    };
    const Case cases[] = {
        {"a page file larger than any book file",
         {{"pages/p09.yaml", book + 1}},
         "pages/p09.yaml of 65 MB, larger than any book file (64 MB)"},
        {"page files each no larger, more than any book's together",
         {{"pages/p09.yaml", book},
          {"pages/p10.yaml", book},
          {"pages/p11.yaml", book},
          {"pages/p12.yaml", book},
          {"pages/p13.yaml", book}},
         "book files of more than 256 MB together"},
        {"a page file larger than any book file among more than any book's together",
         {{"pages/p09.yaml", book + 1},
          {"pages/p10.yaml", book},
          {"pages/p11.yaml", book},
          {"pages/p12.yaml", book},
          {"pages/p13.yaml", book}},
         "pages/p09.yaml of 65 MB, larger than any book file (64 MB)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto session = makeBook();
        std::string older = olderVersionWith(session.history(), c.sizes);
        // Recovery weighs a note that brings the version back against it.
        testing::writeFile(session.history().makePrivateFolder() / "change",
                           testing::noteText({{"from", session.history().log(1).front().id},
                                              {"brings-back", older}}));
        auto bookBefore = testing::everyFile(folder_.path(), false);

        BookSession next(folder_.path());
        EXPECT_THAT(next.noteSetAside().value_or("followed"), HasSubstr(c.why));
        EXPECT_EQ(testing::everyFile(folder_.path(), false), bookBefore);
        // Compared, it reads as no version.
        EXPECT_EQ(next.bookAt(older), std::nullopt);
        try {
            BookIO::load(*next.history().source(older));
            ADD_FAILURE() << "the version was read";
        } catch (const VersionRefused &refused) {
            EXPECT_THAT(refused.what(), HasSubstr(c.why));
        }
        fs::remove_all(folder_.path());
    }
}

// Going back to it refuses it too: a restore writes no file that no reader
// would read back.
TEST_P(ReceivedSizes, GoingBackToAVersionWithAFileLargerThanAnyOfItsKindIsRefused) {
    auto session = makeBook();
    std::string older =
        olderVersionWith(session.history(), {{"pages/p09.yaml", FolderSource::largestFile + 1}});
    auto log = testing::messages(session.history());
    auto bookBefore = testing::everyFile(folder_.path(), false);
    try {
        session.restore(older, "Back to: Sender");
        ADD_FAILURE() << "the version was brought back";
    } catch (const VersionRefused &refused) {
        EXPECT_THAT(refused.what(), HasSubstr("pages/p09.yaml"));
    }
    EXPECT_EQ(testing::everyFile(folder_.path(), false), bookBefore);
    EXPECT_EQ(testing::messages(session.history()), log);
    EXPECT_FALSE(ChangeJournal::isPending(session.history()));
}

// Pictures each no larger than any, but more together than any book holds
// (one picture of zeros named many times, which a history stores once),
// would fill the disk: going back to such a version is refused before a
// picture is written.
TEST_P(ReceivedSizes, GoingBackToAVersionWithMorePicturesThanAnyBookIsRefused) {
    auto session = makeBook();
    const BookHistory &history = session.history();
    const std::uint64_t size = VersionFiles::largest("images/p.png");
    const std::uint64_t count = VersionFiles::largestPictures / size + 1;
    // Outside the book, and of this test alone: the temporary folder's own
    // parent is shared with every test that runs beside it.
    testing::TemporaryFolder outside;
    const fs::path zeros = outside / "zeros.png";
    testing::writeFile(zeros, "");
    fs::resize_file(zeros, size);
    std::string older;
    if (onGit()) {
        const auto &git = dynamic_cast<const GitHistory &>(history);
        const std::string blob = testing::withoutLineEnd(
            testing::gitOn(git, {"hash-object", "-w", "--", zeros.string()}));
        std::string images;
        for (std::uint64_t n = 0; n < count; ++n)
            images += "100644 blob " + blob + "\tp" + std::to_string(n) + ".png\n";
        std::string top = testing::gitOn(git, {"ls-tree", "HEAD"});
        top += "040000 tree " + testing::withoutLineEnd(testing::gitOn(git, {"mktree"}, images)) +
               "\timages\n";
        auto commit = [&](const std::string &tree, const std::string &parent,
                          const std::string &message) {
            return testing::withoutLineEnd(
                testing::gitOn(git, {"-c", "user.name=t", "-c", "user.email=t@t", "commit-tree",
                                     tree, "-p", parent, "-m", message}));
        };
        older =
            commit(testing::withoutLineEnd(testing::gitOn(git, {"mktree"}, top)), "HEAD", "Sender");
        testing::gitOn(git, {"update-ref", "HEAD", commit("HEAD^{tree}", older, "Later")});
    } else {
        const auto &snapshots = dynamic_cast<const SnapshotHistory &>(history);
        auto entries = *snapshots.readEntries();
        SnapshotHistory::Entry entry = entries.back();
        entry.id = "0badc0de";
        const std::string digest = Hash::sha256HexOfFile(zeros);
        const fs::path object = history.root() / SnapshotHistory::folderName / "objects" / digest;
        testing::writeFile(object, "");
        fs::resize_file(object, size);
        for (std::uint64_t n = 0; n < count; ++n)
            entry.files["images/p" + std::to_string(n) + ".png"] = digest;
        entries.insert(entries.begin(), entry);
        snapshots.save(entries);
        older = entry.id;
    }
    auto log = testing::messages(history);
    auto bookBefore = testing::everyFile(folder_.path(), false);
    try {
        session.restore(older, "Back to: Sender");
        ADD_FAILURE() << "the version was brought back";
    } catch (const VersionRefused &refused) {
        EXPECT_THAT(refused.what(), HasSubstr("pictures of more than 8 GB together"));
    }
    EXPECT_EQ(testing::everyFile(folder_.path(), false), bookBefore);
    EXPECT_EQ(testing::messages(history), log);
    EXPECT_FALSE(ChangeJournal::isPending(history));
}

// git reads a ref, the packed refs, the shallow list and the grafts whole
// whatever their size: a received repository with one longer than any git
// writes is refused before git reads it, naming the file. The repository's
// own ignore rules are read by Talewick, never further than any such file
// goes: one longer is named when a version would need it. Files git never
// reads for a book (its attributes) are no reason to refuse, and a merge's
// ids (or a bisect's log) are never read: that they are there says a merge
// (or a bisect) is under way.
TEST(ReceivedRepositoryFiles, RefsAndRuleFilesLongerThanAnyAreRefusedBeforeTheyAreRead) {
    testing::GitIsolation isolation;
    struct Case {
        const char *file;
        const char *text; // what it starts with
        std::uintmax_t size;
        const char *refused; // when the book is opened, or at a version; null: never
        bool atOpen;
    };
    const Case cases[] = {
        {"HEAD", "ref: refs/heads/main\n", std::uintmax_t(3) << 30, " is longer", true},
        {"refs/heads/main", nullptr, std::uintmax_t(3) << 30, " is longer", true},
        {"refs/tags/v1", "ref: refs/heads/main\n", 4096, " is longer", true},
        {"packed-refs", "# pack-refs with: peeled fully-peeled sorted\n", 128 << 20, " is longer",
         true},
        {"info/grafts", nullptr, 32 << 20, " is longer", true},
        {"shallow", nullptr, 32 << 20, " is longer", true},
        {"info/exclude", "# nothing\n", std::uintmax_t(3) << 30, " are larger than any", false},
        {"info/attributes", "*.yaml text\n", std::uintmax_t(3) << 30, nullptr, false},
        // Never read: that they are there says a merge or a bisect is under way.
        {"MERGE_HEAD", nullptr, std::uintmax_t(3) << 30, "in the middle of a merge", false},
        {"BISECT_LOG", "git bisect start\n", std::uintmax_t(3) << 30, "in the middle of a bisect",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        testing::TemporaryFolder folder;
        const fs::path root = folder / "book";
        BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5")).run("size 24");
        GitHistory git(root, testing::gitProgram);
        auto log = testing::messages(git);
        const fs::path file = root / ".git" / c.file;
        // Sparse: gigabytes that take no room and must never be read.
        std::string text = c.text ? c.text : testing::gitOn(git, {"rev-parse", "HEAD"});
        testing::writeFile(file, text);
        fs::resize_file(file, c.size);
        try {
            BookSession session(root);
            EXPECT_FALSE(c.atOpen) << "the book was opened";
            session.run("size 20");
            EXPECT_FALSE(c.refused) << "a version was made";
        } catch (const CommandError &error) {
            ASSERT_TRUE(c.refused) << error.what();
            EXPECT_THAT(error.what(), HasSubstr(".git/" + std::string(c.file)));
            EXPECT_THAT(error.what(), HasSubstr(c.refused));
        } catch (const std::exception &error) {
            ADD_FAILURE() << "the book failed to open: " << error.what();
        }
        fs::resize_file(file, text.size());
        if (c.refused) {
            EXPECT_EQ(testing::messages(git), log);
        }
    }
}

// A commit and a tree of a few kilobytes can hold a subject of gigabytes and
// a listing of millions of files. A version listing more files than any book
// holds is refused, naming it, whether it is gone back to, compared or the
// newest; git's log is taken in no further than the versions asked for may
// reach, and lists the versions above one whose subject goes past it.
TEST(ReceivedRepositoryObjects, ListingsLongerThanAnyBooksAreRefusedOrCutShort) {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    const fs::path root = folder / "book";
    BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5")).run("size 24");
    GitHistory git(root, testing::gitProgram);
    auto commit = [&](const std::string &tree, const std::string &parent,
                      const std::string &message) {
        std::string id = testing::withoutLineEnd(testing::gitOn(
            git, {"-c", "user.name=t", "-c", "user.email=t@t", "commit-tree", tree, "-p", parent},
            message));
        testing::gitOn(git, {"update-ref", "HEAD", id});
        return id;
    };

    // A folder of one file more than any version holds, all the same empty
    // file.
    std::string empty =
        testing::withoutLineEnd(testing::gitOn(git, {"hash-object", "-w", "--stdin"}, ""));
    std::string art;
    for (std::size_t i = 0; i <= ReceivedLimits::mostVersionFiles; ++i)
        art += "100644 blob " + empty + "\tn" + std::to_string(i) + ".png\n";
    std::string artTree = testing::withoutLineEnd(testing::gitOn(git, {"mktree"}, art));
    std::string top =
        testing::gitOn(git, {"ls-tree", "HEAD"}) + "040000 tree " + artTree + "\tart\n";
    std::string many =
        commit(testing::withoutLineEnd(testing::gitOn(git, {"mktree"}, top)), "HEAD", "Sender");
    const std::string refused = "lists more than 100000 files";
    {
        // The newest: no version is made on top of it.
        BookSession session(root);
        EXPECT_THAT([&] { session.run("size 20"); },
                    ::testing::ThrowsMessage<VersionRefused>(HasSubstr(refused)));
    }
    commit(many + "^^{tree}", many, "Later");
    {
        BookSession session(root);
        auto bookBefore = testing::everyFile(root, false);
        EXPECT_THAT([&] { session.restore(many, "Back to: Sender"); },
                    ::testing::ThrowsMessage<VersionRefused>(HasSubstr(refused)));
        EXPECT_EQ(testing::everyFile(root, false), bookBefore);
        EXPECT_EQ(session.bookAt(many), std::nullopt);
    }

    // A subject longer than the log asked for may take: the versions above
    // it are listed, and a log of fewer versions stops there too.
    std::string subject(200 * ReceivedLimits::longestLogLine, 'a');
    commit("HEAD^{tree}", "HEAD", subject);
    BookSession session(root);
    session.run("size 20");
    EXPECT_THAT(testing::messages(session.history()),
                ::testing::ElementsAre("Text size 20.0 pt for the whole book."));
    EXPECT_THAT(session.history().log(1), ::testing::SizeIs(1));
    EXPECT_THAT(session.history().log(2), ::testing::SizeIs(1));
    EXPECT_FALSE(session.history().canUndo());
}

} // namespace
} // namespace plumet
