// A received book's versions are the sender's: git reports whatever paths
// their trees hold. A version holding a path that is no file of a book (one
// that climbs out through "..", one into the repository itself) is refused,
// naming the path, before anything is written or removed: undo, redo and
// going back never reach outside the book or into its repository. (A tree
// entry with an empty name is one git refuses to list at all; one whose name
// is an absolute path it lists as it stands.)
#include "History/Git/GitHistory.hpp"

#include "Model/CommandError.hpp"

#include "PlumetKit/History/CraftedRepository.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Every file below the folder with its bytes, the index and the history's
// record of the folder aside.
std::map<std::string, std::string> filesBelow(const fs::path &folder) {
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        auto relative = fs::relative(entry.path(), folder);
        if (entry.is_regular_file() && relative != "book/.git/index" &&
            relative != "book/.git/plumet-record")
            files[relative.string()] = testing::readFile(entry.path());
    }
    return files;
}

// Goes back to `version` by an undo ("undo") or by going back to it: the
// refusal's message, or what is said when it was brought back.
std::string refusalGoingBack(GitHistory &history, std::string_view action,
                             const std::string &version) {
    try {
        if (action == "undo")
            history.undo();
        else
            history.restore(version, "Back to: Sender");
    } catch (const VersionRefused &refused) {
        return refused.what();
    }
    return "the version was brought back";
}

TEST(ReceivedVersionPaths, AVersionHoldingAPathThatIsNoBookFileIsRefusedBeforeAnythingIsTouched) {
    testing::GitIsolation isolation;
    struct Path {
        std::vector<std::string> names; // the tree entries' names
        const char *quoted;             // how git lists it and the refusal quotes it
    };
    const Path paths[] = {
        {{"..", "outside", "victim"}, "../outside/victim"},
        {{"pages", "..", "..", "outside", "victim"}, "pages/../../outside/victim"},
        {{".git", "config"}, ".git/config"},
        {{}, nullptr}, // the victim's absolute path, one entry
    };
    struct Action {
        const char *name;
        // The message of the crafted version, on top of "Size" and "Start".
        const char *message;
        std::function<void(GitHistory &history, const std::string &crafted)> act;
    };
    const Action actions[] = {
        {"undo", "Sender", [](GitHistory &history, const std::string &) { history.undo(); }},
        {"redo", "Undo: Size", [](GitHistory &history, const std::string &) { history.redo(); }},
        {"going back from it", "Sender",
         [](GitHistory &history, const std::string &) {
             history.restore(history.log(10).back().id, "Back to: Start");
         }},
        {"going back to it", "Sender",
         [](GitHistory &history, const std::string &crafted) {
             history.restore(crafted, "Back to: Sender");
         }},
    };
    for (const Path &path : paths) {
        for (const Action &action : actions) {
            SCOPED_TRACE(std::string(path.quoted ? path.quoted : "absolute") + ", " + action.name);
            testing::TemporaryFolder folder;
            const fs::path root = folder / "book", outside = folder / "outside";
            const std::string victim = (outside / "victim").string();
            const std::vector<std::string> names =
                path.quoted ? path.names : std::vector<std::string>{victim};
            const std::string quoted = path.quoted ? path.quoted : victim;
            testing::writeFile(outside / "victim", "the author's own\n");
            testing::writeSmallBook(root);
            GitHistory history(root, testing::gitProgram);
            ASSERT_TRUE(history.commit("Start"));
            testing::writeFile(root / "pages/p01.yaml", "template: top\n");
            ASSERT_TRUE(history.commit("Size"));
            std::string crafted = testing::craftVersion(history, names, "evil\n", action.message);
            testing::writeIndexOf(history, crafted, true);
            if (std::string_view(action.name) == "going back to it") {
                // A version of the book's files alone on top of it.
                std::string tree = testing::withoutLineEnd(
                    testing::gitOn(history, {"rev-parse", crafted + "~1^{tree}"}));
                std::string newest = testing::withoutLineEnd(
                    testing::gitOn(history, {"-c", "user.name=t", "-c", "user.email=t@t",
                                             "commit-tree", tree, "-p", crafted, "-m", "Later"}));
                testing::gitOn(history, {"update-ref", "HEAD", newest});
                testing::writeIndexOf(history, newest, true);
            }
            auto before = filesBelow(folder.path());
            try {
                action.act(history, crafted);
                ADD_FAILURE() << "the version was used";
            } catch (const CommandError &error) {
                EXPECT_THAT(error.what(), HasSubstr(quoted));
            }
            EXPECT_EQ(filesBelow(folder.path()), before);
        }
    }
}

// A version may hold a link, or another repository's version, where a book
// holds files: git would write the link as it stands, pointing anywhere.
// Only regular files are brought back. Where the book reads a file (a page
// file, a picture it names), going back to such a version, or undoing to it,
// is refused naming the path before anything is written, and the book stays
// one the next step opens. Anywhere else the entry is simply not written:
// the version's files come back, nothing is written through or as the link,
// and the entry passes on in the history unchanged.
TEST(ReceivedVersionPaths, ALinkOrAnotherRepositoryInAVersionIsNeverBroughtBack) {
    testing::GitIsolation isolation;
    struct Entry {
        std::vector<std::string> names;
        const char *mode;
        const char *refused; // how the refusal names it; null: brought back without it
    };
    const Entry entries[] = {
        {{"pages", "p09.yaml"}, "120000", "pages/p09.yaml as a link"},
        {{"cover.jpg"}, "120000", "cover.jpg as a link"},
        {{"cover.jpg"}, "160000", "cover.jpg as another repository's version"},
        {{"linked", "p09.yaml"}, "120000", nullptr},
        {{"art.jpg"}, "120000", nullptr},
        {{"notes"}, "160000", nullptr},
    };
    for (const Entry &entry : entries) {
        for (const char *action : {"undo", "going back"}) {
            const std::string path = entry.names.size() == 1
                                         ? entry.names.front()
                                         : entry.names.front() + "/" + entry.names.back();
            SCOPED_TRACE(path + " " + entry.mode + ", " + action);
            testing::TemporaryFolder folder;
            const fs::path root = folder / "book", outside = folder / "outside";
            testing::writeFile(outside / "victim", "the author's own\n");
            testing::writeSmallBook(root);
            // The book names its front cover.
            testing::writeFile(root / "book.yaml", testing::readFile(root / "book.yaml") +
                                                       "cover:\n  front: cover.jpg\n");
            GitHistory history(root, testing::gitProgram);
            ASSERT_TRUE(history.commit("Start"));
            const std::vector<std::string> &names = entry.names;
            std::string crafted = testing::craftVersion(
                history, names, (outside / "victim").string(), "Sender", entry.mode);
            // The author's index holds the version, as after their own commit.
            testing::gitOn(history, {"reset", "-q"});
            testing::writeFile(root / "pages/p01.yaml", "template: top\n");
            ASSERT_TRUE(history.commit("Later"));
            auto before = filesBelow(folder.path());
            std::string said = refusalGoingBack(history, action, crafted);
            EXPECT_FALSE(fs::is_symlink(root / names.front()));
            EXPECT_EQ(testing::readFile(outside / "victim"), "the author's own\n");
            if (entry.refused) {
                EXPECT_THAT(said, HasSubstr(entry.refused));
                EXPECT_EQ(filesBelow(folder.path()), before);
            } else {
                EXPECT_EQ(said, "the version was brought back");
                EXPECT_EQ(testing::readFile(root / "pages/p01.yaml"), "template: bottom\n");
                EXPECT_FALSE(fs::exists(fs::symlink_status(root / path)));
                // The entry passes on unchanged, as the author's git keeps it.
                EXPECT_EQ(testing::gitOn(history, {"ls-tree", "HEAD", path}),
                          testing::gitOn(history, {"ls-tree", crafted, path}));
                // The index holds the version; the folder lacks only the
                // entry never written.
                EXPECT_EQ(testing::gitOn(history, {"diff", "--cached", "--name-only", "HEAD"}), "");
                EXPECT_EQ(testing::gitOn(history, {"status", "--porcelain"}), " D " + path + "\n");
            }
            // The book goes on from its newest version.
            testing::writeFile(root / "pages/p01.yaml", "template: cloud\n");
            EXPECT_TRUE(history.commit("Next"));
        }
    }
}

// A version whose book files are no book (a pointer of git's large-file
// extension in place of a page, a book file that does not parse, no book
// file at all) would leave a book that every step refuses: it is refused,
// naming why, before anything is written, and the book goes on.
TEST(ReceivedVersionPaths, AVersionThatIsNoBookIsNeverBroughtBack) {
    testing::GitIsolation isolation;
    const std::string pointer =
        "version https://git-lfs.github.com/spec/v1\n"
        "oid sha256:4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393\n"
        "size 12345\n";
    struct Case {
        const char *file;
        std::optional<std::string> text; // absent: the file is gone
        const char *why;
    };
    const Case cases[] = {
        {"pages/p02.yaml", pointer, "pages/p02.yaml"},
        {"book.yaml", std::string("title: [unclosed\n"), "book.yaml"},
        {"book.yaml", std::nullopt, "book.yaml: missing"},
    };
    for (const Case &c : cases) {
        for (const char *action : {"undo", "going back"}) {
            SCOPED_TRACE(std::string(c.why) + ", " + action);
            testing::TemporaryFolder folder;
            const fs::path root = folder / "book";
            testing::writeSmallBook(root);
            GitHistory history(root, testing::gitProgram);
            ASSERT_TRUE(history.commit("Start"));
            const std::string kept = testing::readFile(root / c.file);
            if (c.text)
                testing::writeFile(root / c.file, *c.text);
            else
                fs::remove(root / c.file);
            auto sender = history.commit("Sender");
            ASSERT_TRUE(sender);
            testing::writeFile(root / c.file, kept);
            ASSERT_TRUE(history.commit("Later"));
            auto before = filesBelow(folder.path());
            std::string refused = refusalGoingBack(history, action, sender->id);
            EXPECT_THAT(refused, HasSubstr("holds no book Talewick can open"));
            EXPECT_THAT(refused, HasSubstr(c.why));
            EXPECT_EQ(filesBelow(folder.path()), before);
            testing::writeFile(root / "pages/p01.yaml", "template: cloud\n");
            EXPECT_TRUE(history.commit("Next"));
        }
    }
}

} // namespace
} // namespace plumet
