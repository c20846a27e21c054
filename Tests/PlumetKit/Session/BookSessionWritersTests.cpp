#include "Session/BookSession.hpp"

#include "Model/CommandError.hpp"
#include "Platform/Process.hpp"
#include "Storage/BookIO.hpp"
#include "Storage/BookIOError.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::everyFile;
using ::testing::HasSubstr;
using testing::messages;
using ::testing::UnorderedElementsAreArray;
using testing::writeFile;

// Several writers of one book: sessions of one process (the application's
// windows and stores) and of several (the command-line tool beside it).
class BookWriters : public testing::SessionOnEitherHistory {};

INSTANTIATE_TEST_SUITE_P(BackEnds, BookWriters, ::testing::Values("git", "built-in"),
                         testing::historyName);

// A session that has not seen another's change works on the book as the
// folder holds it: a run keeps the other change, and a whole book made from
// the old one is refused rather than saved over it.
TEST_P(BookWriters, NoSessionSavesOverAChangeItHasNotSeen) {
    auto first = makeBook();
    BookSession second(folder_.path());

    first.run("language add fr");
    second.run("language add de");
    EXPECT_THAT(BookIO::load(folder_.path()).languages, ::testing::ElementsAre("en", "fr", "de"));
    EXPECT_EQ(second.book(), BookIO::load(folder_.path()));

    first.run("size 20");
    Book edited = second.book();
    edited.artStyle = "soft watercolour";
    auto files = everyFile(folder_.path());
    auto log = messages(second.history());
    try {
        second.commit(edited, "Style");
        ADD_FAILURE() << "a book made from an old one was saved";
    } catch (const CommandError &error) {
        EXPECT_THAT(error.message(), HasSubstr("changed elsewhere"));
    }
    EXPECT_EQ(everyFile(folder_.path()), files);
    EXPECT_EQ(messages(second.history()), log);
    EXPECT_EQ(second.book(), BookIO::load(folder_.path())) << "the book was read again";

    edited = second.book();
    edited.artStyle = "soft watercolour";
    ASSERT_TRUE(second.commit(edited, "Style"));
    EXPECT_EQ(BookIO::load(folder_.path()).style.size, 20);
    EXPECT_EQ(BookIO::load(folder_.path()).artStyle, "soft watercolour");

    // Undone by the other session, which reads the book again afterwards.
    ASSERT_TRUE(first.undo());
    EXPECT_EQ(first.book().artStyle, "");
    EXPECT_EQ(first.book().style.size, 20);
}

// Writers in two threads, each with its own session, change the book at the
// same time: each change waits for the other and all become versions.
TEST_P(BookWriters, WritersInThreadsWaitForEachOther) {
    makeBook();
    const std::vector<std::vector<std::string>> codes{{"fr", "de", "es", "it"},
                                                      {"pt", "nl", "sv", "pl"}};
    std::vector<std::thread> writers;
    std::vector<std::string> failures(codes.size());
    for (std::size_t w = 0; w < codes.size(); ++w) {
        writers.emplace_back([&, w] {
            try {
                BookSession session(folder_.path());
                for (const auto &code : codes[w]) {
                    if (!session.run("language add " + code).version)
                        failures[w] = code + " made no version";
                }
            } catch (const std::exception &error) {
                failures[w] = error.what();
            }
        });
    }
    for (auto &writer : writers)
        writer.join();
    EXPECT_THAT(failures, ::testing::Each(""));
    std::vector<std::string> expected{"en"};
    for (const auto &list : codes)
        expected.insert(expected.end(), list.begin(), list.end());
    EXPECT_THAT(BookIO::load(folder_.path()).languages, UnorderedElementsAreArray(expected));
    EXPECT_EQ(messages(BookSession(folder_.path()).history()).size(), 9u);
}

// A change whose version cannot be recorded is taken back out of the book's
// files; otherwise it would ride along unseen into some later version.
TEST_P(BookWriters, AChangeWhoseVersionCannotBeRecordedIsTakenBack) {
    auto session = makeBook();
    session.run("size 20");
    // git cannot move its branch while the branch's lock file is there; the
    // built-in history cannot replace its log while a folder holds its name.
    auto blocker = GetParam() == "git" ? folder_ / ".git/refs/heads/main.lock"
                                       : folder_ / SnapshotHistory::folderName / "log.json";
    auto blockLog = [&] {
        if (GetParam() == "git") {
            writeFile(blocker, "");
            return;
        }
        fs::rename(blocker, folder_ / "log.json.kept");
        fs::create_directories(blocker);
    };
    blockLog();
    Book book = session.book();
    Book edited = book;
    edited.artStyle = "soft watercolour";
    std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"run", [&] { session.run("size 24\nlanguage add fr"); }},
        {"commit", [&] { session.commit(edited, "Style"); }},
    };
    // Without a readable log the built-in history has nothing to undo.
    if (GetParam() == "git")
        changes.emplace_back("undo", [&] { session.undo(); });
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        auto files = everyFile(folder_.path(), false);
        EXPECT_ANY_THROW(change());
        EXPECT_EQ(everyFile(folder_.path(), false), files);
        EXPECT_EQ(session.book(), book);
    }
}

// The author's own commit of every edited file, as "git commit -a" by hand.
static void commitByHand(const fs::path &root, const std::string &message) {
    ProcessRequest request{.program = testing::gitProgram,
                           .arguments = {"-C", root.string(), "-c", "user.name=Author", "-c",
                                         "user.email=author@example.org", "commit", "-q", "-a",
                                         "-m", message},
                           .environment = Process::currentEnvironment()};
    auto result = Process::run(request);
    ASSERT_TRUE(result.succeeded()) << result.errorOutput;
}

// An editor saves the page file that a run changes while the run works, at
// the first point where the run writes to the disk: before the run has found
// what it changes (a run that brings a picture in notes that first) or after
// (a run of text alone notes its files first), also together with the
// author's own commit. The run is made again on the book as the editor left
// it: the edit is on the disk and in the run's version, and a commit by hand
// stays where it is, below the run's version, never taken back by it.
TEST_P(BookWriters, AHandEditSavedWhileARunWorksIsKept) {
    struct Case {
        const char *name;
        bool bringsPicture;
        bool commitsByHand;
    };
    const Case cases[] = {
        {"edited before the run found its changes", true, false},
        {"edited after the run found its changes", false, false},
        {"edited and committed before the run found its changes", true, true},
        {"edited and committed after the run found its changes", false, true},
    };
    const std::string picture =
        (fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed" / "images" / "01.jpg").string();
    for (const Case &c : cases) {
        if (c.commitsByHand && GetParam() != "git")
            continue;
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_.path());
        fs::create_directories(folder_.path());
        auto session = makeBook();
        session.run("text 2 <<<\nOld text.\n>>>");
        const fs::path page = folder_ / "pages/p02.yaml";
        std::string byHand = testing::readFile(page);
        ASSERT_EQ(byHand.rfind("template: bottom\n", 0), 0u);
        byHand.replace(0, 16, "template: cloud");
        bool edited = false;
        testing::AtEveryWritingPoint editor([&] {
            if (edited)
                return;
            edited = true;
            writeFile(page, byHand);
            if (c.commitsByHand)
                commitByHand(folder_.path(), "By hand");
        });
        std::string script = "text 2 <<<\nNew text.\n>>>\n";
        if (c.bringsPicture)
            script = "image 2 " + picture + "\n" + script;
        auto result =
            session.run(script, std::nullopt, std::string("The run"), CommandOrigin::author);
        ASSERT_TRUE(edited) << "the run reached no writing point";
        ASSERT_TRUE(result.version);

        Book onDisk = BookIO::load(folder_.path());
        EXPECT_EQ(onDisk.pages.get("p02")->pageTemplate, Template::cloud) << "the edit was lost";
        EXPECT_EQ(onDisk.pages.get("p02")->blocks.at(0).text.at("en"), "New text.");
        EXPECT_EQ(onDisk.pages.get("p02")->image.has_value(), c.bringsPicture);
        EXPECT_EQ(session.book(), onDisk);
        EXPECT_EQ(session.bookAt(result.version->id), onDisk) << "the version lacks the edit";
        auto log = messages(session.history());
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0], "The run");
        if (c.commitsByHand) {
            EXPECT_EQ(log[1], "By hand");
        }
        EXPECT_FALSE(session.history().commit("left over"))
            << "the folder holds more than its newest version";
    }
}

// A book file that another program writes again and again while a run
// changes it makes each try of the run give up, and after a few the run
// fails, having saved nothing and left no picture behind. A whole edited book
// meets such a write at its first try: it is refused with the message for a
// book changed elsewhere, and the session reads the book again.
TEST_P(BookWriters, AChangeThatMeetsAnotherProgramsWritesSavesNothing) {
    auto session = makeBook();
    session.run("text 2 <<<\nOld text.\n>>>");
    const std::string picture =
        (fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed" / "images" / "01.jpg").string();
    Book edited = session.book();
    edited.artStyle = "soft watercolour";
    struct Change {
        const char *name;
        const char *file; // the file it changes, which the other program writes
        std::function<void()> make;
    };
    const Change changes[] = {
        {"run", "pages/p02.yaml",
         [&] {
             session.run("image 2 " + picture + "\ntext 2 <<<\nNew text.\n>>>", std::nullopt,
                         std::nullopt, CommandOrigin::author);
         }},
        {"commit", "characters.yaml", [&] { session.commit(edited, "Style"); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        const fs::path file = folder_ / change.file;
        // What the other program left in the book before is recorded, as a
        // step records edits made outside Talewick before it writes.
        session.history().recordOutsideChanges({});
        auto files = everyFile(folder_.path(), false);
        auto log = messages(session.history());
        int writes = 0;
        try {
            testing::AtEveryWritingPoint everyTime([&] {
                writeFile(file, "template: cloud\n# save " + std::to_string(++writes) + "\n");
            });
            change.make();
            ADD_FAILURE() << "saved over another program's writes";
        } catch (const CommandError &error) {
            EXPECT_THAT(error.message(), HasSubstr("changed elsewhere"));
        }
        EXPECT_GT(writes, 0);
        files[change.file] = testing::readFile(file);
        EXPECT_EQ(everyFile(folder_.path(), false), files);
        EXPECT_EQ(messages(session.history()), log);
        EXPECT_EQ(session.book(), BookIO::load(folder_.path())) << "the book was read again";
    }
}

// What the author's git leaves half done: its index lock behind after a
// commit stopped half way (never removed on a guess), a merge stopped at a
// conflict (which no version may conclude with nothing resolved), a bisect
// with HEAD detached on an older version (a version made there would end up
// off every branch). Every change fails before touching anything, naming
// what to do, and leaves git's work as it was; once the author has finished
// it, changes go on from the branch.
TEST(BookWritersOnGit, GitsWorkUnderWayStopsEveryChangeBeforeItBegins) {
    struct Case {
        const char *name;
        // Leaves git's work under way in the book's repository.
        std::function<void(const fs::path &, const testing::AuthorsGit &)> start;
        // What each refusal says.
        std::function<std::vector<std::string>(const fs::path &)> says;
        // What git's work left, which no refused change may touch.
        std::function<std::string(const fs::path &, const testing::AuthorsGit &)> left;
        // The author finishes it.
        std::function<void(const fs::path &, const testing::AuthorsGit &)> finish;
    };
    const Case cases[] = {
        {"a stale index lock",
         [](const fs::path &root, const testing::AuthorsGit &) {
             writeFile(root / ".git/index.lock", "");
         },
         [](const fs::path &root) {
             return std::vector<std::string>{(root / ".git/index.lock").string(),
                                             "delete that file"};
         },
         [](const fs::path &root, const testing::AuthorsGit &) {
             return std::to_string(fs::exists(root / ".git/index.lock"));
         },
         [](const fs::path &root, const testing::AuthorsGit &) {
             fs::remove(root / ".git/index.lock");
         }},
        {"a merge stopped at a conflict",
         [](const fs::path &root, const testing::AuthorsGit &git) {
             writeFile(root / "notes.txt", "the notes\n");
             git({"add", "notes.txt"});
             git({"commit", "-qm", "Notes"});
             git({"checkout", "-q", "-b", "theirs"});
             writeFile(root / "notes.txt", "their notes\n");
             git({"commit", "-qam", "Theirs"});
             git({"checkout", "-q", "main"});
             writeFile(root / "notes.txt", "our notes\n");
             git({"commit", "-qam", "Ours"});
             git({"merge", "-q", "theirs"}, std::nullopt, true);
             ASSERT_NE(git({"ls-files", "-u"}), "");
         },
         [](const fs::path &) { return std::vector<std::string>{"git merge --abort"}; },
         [](const fs::path &root, const testing::AuthorsGit &git) {
             return git({"ls-files", "-u"}) + std::to_string(fs::exists(root / ".git/MERGE_HEAD"));
         },
         [](const fs::path &, const testing::AuthorsGit &git) {
             git({"merge", "--abort"});
         }},
        {"a bisect",
         [](const fs::path &, const testing::AuthorsGit &git) {
             const std::string oldest = git({"rev-list", "--max-parents=0", "HEAD"}).substr(0, 40);
             git({"bisect", "start"});
             git({"bisect", "bad"});
             git({"bisect", "good", oldest});
             ASSERT_NE(git({"rev-parse", "HEAD"}), git({"rev-parse", "main"}));
         },
         [](const fs::path &) { return std::vector<std::string>{"git bisect reset"}; },
         [](const fs::path &, const testing::AuthorsGit &git) {
             return git({"rev-parse", "HEAD"});
         },
         [](const fs::path &, const testing::AuthorsGit &git) {
             git({"bisect", "reset"});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::GitIsolation isolation;
        testing::TemporaryFolder folder;
        BookSession made =
            BookSession::create(folder.path(), "Fox", "en", TrimSize::named("square-8.5"));
        for (const char *size : {"size 20", "size 21", "size 22"})
            made.run(size);
        const std::string first = made.history().log(10).back().id;
        testing::AuthorsGit git{folder.path()};
        c.start(folder.path(), git);
        const std::string left = c.left(folder.path(), git);

        // A window's session that was open before, and one opened now.
        BookSession during(folder.path());
        for (BookSession *session : {&made, &during}) {
            Book edited = session->book();
            edited.artStyle = "soft watercolour";
            const std::vector<std::pair<std::string, std::function<void()>>> changes{
                {"run", [&] { session->run("size 24"); }},
                {"commit", [&] { session->commit(edited, "Style"); }},
                {"undo", [&] { session->undo(); }},
                {"restore", [&] { session->restore(first, "Back to the start"); }},
            };
            for (const auto &[name, change] : changes) {
                SCOPED_TRACE(name);
                auto files = everyFile(folder.path());
                try {
                    change();
                    ADD_FAILURE() << "changed while git's work was under way";
                } catch (const CommandError &error) {
                    for (const std::string &words : c.says(folder.path()))
                        EXPECT_THAT(error.message(), HasSubstr(words));
                }
                EXPECT_EQ(everyFile(folder.path()), files);
                EXPECT_EQ(c.left(folder.path(), git), left);
            }
        }

        c.finish(folder.path(), git);
        const std::string branch = git({"rev-parse", "main"});
        EXPECT_TRUE(BookSession(folder.path()).run("size 24").version);
        EXPECT_EQ(git({"rev-parse", "main~1"}), branch) << "the version is on the branch";
    }
}

// The likeliest conflict of a book is in one of its own files, which then
// holds git's conflict markers and no longer reads as a book file: opening
// the book names the file and what is wrong with it, and then the merge
// under way and the git command that finishes or gives it up, so that the
// author knows why the file no longer reads. Nothing is written.
TEST(BookWritersOnGit, ABookFileAMergeLeftInConflictNamesTheMerge) {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    BookSession::create(folder.path(), "Fox", "en", TrimSize::named("square-8.5"));
    testing::AuthorsGit git{folder.path()};
    git({"checkout", "-q", "-b", "theirs"});
    BookSession(folder.path()).run("title en <<< Their fox >>>");
    git({"checkout", "-q", "main"});
    BookSession(folder.path()).run("title en <<< Our fox >>>");
    git({"merge", "-q", "theirs"}, std::nullopt, true);
    ASSERT_NE(git({"ls-files", "-u"}), "");
    auto files = everyFile(folder.path());
    try {
        BookSession opened(folder.path());
        ADD_FAILURE() << "a book file with conflict markers was read";
    } catch (const BookIOError &error) {
        EXPECT_EQ(error.path(), "book.yaml");
        EXPECT_THAT(error.what(), ::testing::StartsWith("book.yaml: "));
        EXPECT_THAT(error.what(), HasSubstr("in the middle of a merge"));
        EXPECT_THAT(error.what(), HasSubstr("git merge --abort"));
    }
    EXPECT_EQ(everyFile(folder.path()), files);

    // Without a merge under way, the file's own error stands alone.
    git({"merge", "--abort"});
    std::string broken = "title: [\n";
    writeFile(folder / "book.yaml", broken);
    try {
        BookSession opened(folder.path());
        ADD_FAILURE() << "a broken book file was read";
    } catch (const BookIOError &error) {
        EXPECT_THAT(error.what(), ::testing::Not(HasSubstr("git")));
    }
}

} // namespace
} // namespace plumet
