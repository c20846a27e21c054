// A received book's repository lists paths of the sender's choosing, in its
// index and in its versions' trees. Opening the book, undoing, going back and
// comparing never make git, or Talewick, read or remove a file outside the
// book: the index or the version is refused, naming the path.
#include "Session/BookSession.hpp"

#include "History/ChangeJournal.hpp"
#include "History/Git/GitHistory.hpp"
#include "Model/CommandError.hpp"

#include "PlumetKit/History/CraftedRepository.hpp"
#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A book made here, with a second version ("Size"), and the folder beside it
// holding the author's own file "secret".
struct ReceivedBook {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    fs::path root = folder / "book";
    fs::path outside = folder / "outside";

    ReceivedBook() {
        testing::writeFile(outside / "secret", "the author's own\n");
        auto session = BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5"));
        session.run("size 24");
    }
    GitHistory git() const { return GitHistory(root, testing::gitProgram); }
};

// git reads what an index lists wherever it leads, and a received index may
// list the author's file outside the book, marked "assume unchanged" or not.
// A version is made of the folder's files alone, and never by git looking at
// the folder through the index: the author's file stays out of every version
// and untouched, and the index then lists the new version's files.
TEST(ReceivedVersions, AnIndexListingAPathOutOfTheBookIsNeverFollowed) {
    // Each path as the index lists it, from the folder `outside`.
    const std::function<std::string(const fs::path &outside)> paths[] = {
        [](const fs::path &) { return std::string("../outside/secret"); },
        [](const fs::path &) { return std::string("pages/../../outside/secret"); },
        [](const fs::path &outside) { return (outside / "secret").string(); },
        [](const fs::path &) { return std::string(".git/description"); },
    };
    for (const auto &pathFrom : paths) {
        for (bool assumeUnchanged : {true, false}) {
            ReceivedBook book;
            const std::string path = pathFrom(book.outside);
            SCOPED_TRACE(path + (assumeUnchanged ? ", assumed unchanged" : ""));
            GitHistory git = book.git();
            std::string object = testing::withoutLineEnd(
                testing::gitOn(git, {"hash-object", "-w", "--stdin"}, "the author's own\n"));
            std::string head = testing::withoutLineEnd(testing::gitOn(git, {"rev-parse", "HEAD"}));
            testing::writeIndexOf(git, head, assumeUnchanged, {{path, object}});
            testing::writeFile(book.outside / "secret", "the author's later secret\n");
            auto outsideBefore = testing::everyFile(book.outside);

            BookSession session(book.root);
            auto run = session.run("size 30");
            ASSERT_TRUE(run.version);
            auto files = session.history().contents(run.version->id);
            EXPECT_FALSE(files.contains(path));
            const std::string secret = testing::withoutLineEnd(
                testing::gitOn(git, {"hash-object", "--stdin"}, "the author's later secret\n"));
            for (const auto &[file, id] : files)
                EXPECT_NE(id, secret) << file;
            EXPECT_EQ(testing::everyFile(book.outside), outsideBefore);
            std::string listed = testing::gitOn(git, {"ls-files", "-z"});
            EXPECT_EQ(listed.find(path), std::string::npos) << "the index lists it still";
        }
    }
}

// The newest version holds the path: whatever must read that version's
// files refuses it, naming the path, before anything is written: undo, going
// back from it or to it, and comparing with it.
TEST(ReceivedVersions, AVersionHoldingAPathOutOfTheBookIsRefusedAndNothingOutsideIsTouched) {
    struct Action {
        const char *name;
        std::function<void(BookSession &session, const std::string &crafted)> act;
    };
    const Action actions[] = {
        {"undo", [](BookSession &session, const std::string &) { session.undo(); }},
        {"going back from it",
         [](BookSession &session, const std::string &) {
             session.restore(session.history().log(10).back().id, "Back to: Start");
         }},
        {"going back to it",
         [](BookSession &session, const std::string &crafted) {
             session.restore(crafted, "Back to: Sender");
         }},
    };
    struct Path {
        std::vector<std::string> names; // the tree entries' names
        const char *quoted;             // how git lists it and the refusal quotes it
    };
    const Path paths[] = {
        {{"..", "outside", "secret"}, "../outside/secret"},
        {{"pages", "..", "..", "outside", "secret"}, "pages/../../outside/secret"},
        {{".git", "description"}, ".git/description"},
        {{}, nullptr}, // the outside file's absolute path, one entry
    };
    for (const Path &path : paths) {
        for (const Action &action : actions) {
            SCOPED_TRACE(std::string(path.quoted ? path.quoted : "absolute") + ", " + action.name);
            ReceivedBook book;
            const std::string secret = (book.outside / "secret").string();
            const std::string quoted = path.quoted ? path.quoted : secret;
            std::string crafted = testing::craftVersion(
                book.git(), path.quoted ? path.names : std::vector<std::string>{secret}, "evil\n",
                "Sender");
            auto outsideBefore = testing::everyFile(book.outside);
            auto bookBefore = testing::everyFile(book.root, false);
            BookSession session(book.root);
            try {
                action.act(session, crafted);
                ADD_FAILURE() << "the version was used";
            } catch (const CommandError &error) {
                EXPECT_THAT(error.what(), HasSubstr(quoted));
            }
            EXPECT_EQ(testing::everyFile(book.outside), outsideBefore);
            EXPECT_EQ(testing::everyFile(book.root, false), bookBefore);
            EXPECT_TRUE(fs::exists(book.root / ".git/description"));
            EXPECT_FALSE(ChangeJournal::isPending(session.history()));
            // Compared, it reads as no version; the others still read.
            EXPECT_EQ(session.bookAt(crafted), std::nullopt);
            EXPECT_TRUE(session.bookAt(session.history().log(10).back().id));
        }
    }
}

} // namespace
} // namespace plumet
