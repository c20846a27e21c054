#include "Session/BookSession.hpp"

#include "Model/CommandError.hpp"
#include "Platform/Process.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::everyFile;
using ::testing::HasSubstr;
using testing::readFile;
using testing::writeFile;

ProcessResult runGit(const fs::path &in, const std::vector<std::string> &args) {
    ProcessRequest request;
    request.program = testing::gitProgram;
    request.arguments = {"-C", in.string(), "-c", "user.name=t", "-c", "user.email=t@t"};
    request.arguments.insert(request.arguments.end(), args.begin(), args.end());
    request.environment = Process::currentEnvironment();
    return Process::run(request);
}

void git(const fs::path &in, std::vector<std::string> args) {
    ASSERT_TRUE(runGit(in, args).succeeded()) << args.front();
}

// What git says, run by hand in the folder.
std::string gitOutput(const fs::path &in, const std::vector<std::string> &args) {
    return runGit(in, args).output;
}

// A book received from someone else brings its own git repository. Whatever
// its settings say, opening, running, undoing and redoing never make git run
// a program of the repository's choosing or work outside the book folder:
// such a repository is refused, with the setting that is the reason.
TEST(ReceivedRepository, GitNeverRunsItsProgramsOrLeavesTheBook) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        // Makes the received book's repository hostile; `marker` is a file
        // that a program run by git would make, `elsewhere` a folder outside.
        std::function<void(const fs::path &root, const fs::path &marker, const fs::path &elsewhere)>
            spoil;
        const char *reason;
    };
    auto filterTouching = [](const fs::path &marker) {
        return "[filter \"evil\"]\n\tclean = touch " + marker.string() +
               "; cat\n\tsmudge = touch " + marker.string() + "; cat\n";
    };
    auto setting = [](std::string name, std::string value) {
        return [name, value](const fs::path &root, const fs::path &, const fs::path &) {
            git(root, {"config", name, value});
        };
    };
    // A repository of its own in the folder `notes`, whose filter would make
    // `marker`, with a file changed since its version.
    auto plantRepository = [&](const fs::path &notes, const fs::path &marker) {
        writeFile(notes / "note.txt", "a note\n");
        writeFile(notes / ".gitattributes", "* filter=evil\n");
        git(notes, {"init", "-q", "-b", "main"});
        git(notes, {"add", "-A"});
        git(notes, {"commit", "-q", "-m", "Notes"});
        writeFile(notes / ".git/config", readFile(notes / ".git/config") + filterTouching(marker));
        writeFile(notes / "note.txt", "a note changed\n");
    };
    const Case cases[] = {
        {"a filter driver",
         [&](const fs::path &root, const fs::path &marker, const fs::path &) {
             writeFile(root / ".gitattributes", "* filter=evil\n");
             writeFile(root / ".git/config",
                       readFile(root / ".git/config") + filterTouching(marker));
         },
         "filter.evil.clean"},
        {"a filter driver through an included file",
         [&](const fs::path &root, const fs::path &marker, const fs::path &elsewhere) {
             writeFile(root / ".gitattributes", "* filter=evil\n");
             writeFile(elsewhere / "more.config", filterTouching(marker));
             git(root, {"config", "include.path", (elsewhere / "more.config").string()});
         },
         "include.path"},
        {"a working folder elsewhere",
         [&](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             git(root, {"config", "core.worktree", elsewhere.string()});
         },
         "core.worktree"},
        {"a text conversion program in the worktree's own settings",
         [&](const fs::path &root, const fs::path &marker, const fs::path &) {
             writeFile(root / ".gitattributes", "*.yaml diff=evil\n");
             git(root, {"config", "extensions.worktreeConfig", "true"});
             writeFile(root / ".git/config.worktree",
                       "[diff \"evil\"]\n\ttextconv = touch " + marker.string() + "\n");
         },
         "diff.evil.textconv"},
        {"a .git file naming a repository elsewhere",
         [&](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             fs::rename(root / ".git", elsewhere / "repository.git");
             writeFile(root / ".git", "gitdir: " + (elsewhere / "repository.git").string() + "\n");
         },
         ".git is not a folder"},
        {"objects kept elsewhere",
         [&](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             fs::rename(root / ".git/objects", elsewhere / "objects");
             fs::create_directory_symlink(elsewhere / "objects", root / ".git/objects");
         },
         ".git/objects is a link"},
        {"branches kept elsewhere",
         [&](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             fs::rename(root / ".git/refs/heads", elsewhere / "heads");
             fs::create_directory_symlink(elsewhere / "heads", root / ".git/refs/heads");
         },
         ".git/refs/heads is a link"},
        {"the index as a FIFO, which git would wait on for ever",
         [&](const fs::path &root, const fs::path &, const fs::path &) {
             fs::remove(root / ".git/index");
             ASSERT_EQ(::mkfifo((root / ".git/index").c_str(), 0644), 0);
         },
         ".git/index is a FIFO or a device"},
        {"the settings as a FIFO",
         [&](const fs::path &root, const fs::path &, const fs::path &) {
             fs::remove(root / ".git/config");
             ASSERT_EQ(::mkfifo((root / ".git/config").c_str(), 0644), 0);
         },
         ".git/config is a FIFO or a device"},
        {"a promisor remote whose address runs a program, the newest version not stored",
         [&](const fs::path &root, const fs::path &marker, const fs::path &) {
             git(root, {"config", "remote.origin.promisor", "true"});
             git(root, {"config", "remote.origin.url", "ext::sh -c touch% " + marker.string()});
             git(root, {"config", "protocol.ext.allow", "always"});
             writeFile(root / ".git/refs/heads/main", std::string(40, '7') + "\n");
         },
         "remote.origin.promisor"},
        {"a partial clone's promisor named by the format",
         [&](const fs::path &root, const fs::path &marker, const fs::path &) {
             git(root, {"config", "extensions.partialClone", "origin"});
             git(root, {"config", "remote.origin.url", "ext::sh -c touch% " + marker.string()});
             writeFile(root / ".git/refs/heads/main", std::string(40, '7') + "\n");
         },
         "extensions.partialclone"},
        {"transports allowed", setting("protocol.allow", "always"), "protocol.allow"},
        {"an attributes file that never ends", setting("core.attributesFile", "/dev/zero"),
         "core.attributesfile"},
        {"signatures checked by every listing", setting("log.showSignature", "true"),
         "log.showsignature"},
        {"a history other users may write", setting("core.sharedRepository", "0777"),
         "core.sharedrepository"},
        {"files taken as unchanged without a look", setting("core.ignoreStat", "true"),
         "core.ignorestat"},
        {"a setting a book's repository has no need of", setting("gc.auto", "1"), "gc.auto"},
        {"the newest version's object as a FIFO",
         [&](const fs::path &root, const fs::path &, const fs::path &) {
             std::string id = readFile(root / ".git/refs/heads/main").substr(0, 40);
             fs::path object = root / ".git/objects" / id.substr(0, 2) / id.substr(2);
             fs::remove(object);
             ASSERT_EQ(::mkfifo(object.c_str(), 0644), 0);
         },
         "is a FIFO or a device"},
        {"the newest version's object stored elsewhere",
         [&](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             std::string id = readFile(root / ".git/refs/heads/main").substr(0, 40);
             fs::path object = root / ".git/objects" / id.substr(0, 2) / id.substr(2);
             fs::rename(object, elsewhere / "object");
             fs::create_symlink(elsewhere / "object", object);
         },
         "is a link"},
        {"a pack stored elsewhere",
         [&](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             git(root, {"repack", "-a", "-d", "-q"});
             for (const auto &entry : fs::directory_iterator(root / ".git/objects/pack")) {
                 if (entry.path().extension() != ".pack")
                     continue;
                 fs::rename(entry.path(), elsewhere / "objects.pack");
                 fs::create_symlink(elsewhere / "objects.pack", entry.path());
             }
         },
         "is a link"},
        {"a repository inside the book with a filter of its own",
         [&](const fs::path &root, const fs::path &marker, const fs::path &) {
             plantRepository(root / "notes", marker);
         },
         "notes/.git is a repository inside the book"},
        {"a repository inside the book deeper than folders are looked through",
         [&](const fs::path &root, const fs::path &marker, const fs::path &) {
             fs::path notes = root / "notes";
             for (int depth = 0; depth < 70; ++depth)
                 notes /= "n";
             plantRepository(notes, marker);
         },
         "lies too deep in the book"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        fs::path root = folder / "book";
        fs::path marker = folder / "ran";
        fs::path elsewhere = folder / "elsewhere";
        fs::create_directories(elsewhere);
        {
            auto session = BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5"));
            session.run("size 20");
        }
        c.spoil(root, marker, elsewhere);
        auto outside = everyFile(elsewhere);
        try {
            BookSession session(root);
            session.run("size 24");
            session.undo();
            session.redo();
            ADD_FAILURE() << "the repository was used";
        } catch (const CommandError &error) {
            EXPECT_THAT(error.message(), HasSubstr(c.reason));
            EXPECT_THAT(error.message(), HasSubstr("cannot keep its history"));
        }
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(everyFile(elsewhere), outside);
    }
}

// git cannot keep a book whose attributes ask for another encoding of its
// files; its message names the book file it could not convert, and ours
// adds the attributes file that holds the rule, wherever git found it.
TEST(ReceivedRepository, AnEncodingErrorNamesTheAttributesFileBehindIt) {
    testing::GitIsolation isolation;
    fs::path home = std::getenv("HOME");
    struct Case {
        fs::path file; // relative to the book, or absolute
        const char *rule;
        std::string named;
    };
    const Case cases[] = {
        {".gitattributes", "*.yaml working-tree-encoding=UTF-16\n", ".gitattributes"},
        {"pages/.gitattributes", "* working-tree-encoding=NOPE-9\n", "pages/.gitattributes"},
        {".git/info/attributes", "book.yaml working-tree-encoding=UTF-16\n",
         ".git/info/attributes"},
        {home / ".config/git/attributes", "*.yaml working-tree-encoding=UTF-16\n",
         (home / ".config/git/attributes").string()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named);
        testing::TemporaryFolder folder;
        BookSession::create(folder.path(), "Fox", "en", TrimSize::named("square-8.5"));
        fs::path file = c.file.is_absolute() ? c.file : folder.path() / c.file;
        fs::create_directories(file.parent_path());
        writeFile(file, c.rule);
        try {
            BookSession session(folder.path());
            session.run("insert-page after 1");
            ADD_FAILURE() << "kept";
        } catch (const CommandError &error) {
            EXPECT_THAT(error.message(), HasSubstr("git add: "));
            EXPECT_THAT(
                error.message(),
                HasSubstr("\nThe encoding is asked for by a working-tree-encoding rule in " +
                          c.named + "."));
        }
        if (c.file.is_absolute())
            fs::remove(file);
    }
}

// The settings a repository of one's own has, and harmless ones of the
// author's, are no reason to refuse it.
TEST(ReceivedRepository, OrdinarySettingsAreKept) {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    {
        auto session =
            BookSession::create(folder.path(), "Fox", "en", TrimSize::named("square-8.5"));
    }
    git(folder.path(), {"config", "remote.origin.url", "https://example.org/fox.git"});
    git(folder.path(), {"config", "branch.main.remote", "origin"});
    git(folder.path(), {"config", "core.autocrlf", "false"});
    git(folder.path(), {"config", "user.name", "Fox Author"});
    BookSession session(folder.path());
    EXPECT_EQ(session.history().kind(), "git");
    EXPECT_TRUE(session.run("size 20").version);
}

// Ignore rules of a received book, of its repository or of the author's own
// settings that cover the page files never keep an edit of the book out of
// its version: the book's own files are recorded whatever the rules say, so
// undo and redo bring back exactly what the author had.
TEST(ReceivedRepository, IgnoreRulesNeverKeepTheBooksFilesOutOfItsVersions) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        std::function<void(const fs::path &root)> ignorePages;
    };
    const Case cases[] = {
        {"the book's .gitignore",
         [](const fs::path &root) {
             writeFile(root / ".gitignore", ".cache/\nexports/\npages/\n*.png\n");
         }},
        {"the repository's info/exclude",
         [](const fs::path &root) {
             git(root, {"init", "-q", "-b", "main"});
             writeFile(root / ".git/info/exclude", "pages/\n*.png\n");
         }},
        {"the author's global excludes file",
         [](const fs::path &) {
             writeFile(fs::path(std::getenv("HOME")) / ".config/git/ignore", "pages/\n*.png\n");
         }},
        {"an excludes file named in the author's settings",
         [](const fs::path &) {
             fs::path home = std::getenv("HOME");
             writeFile(home / "ignored", "pages/\n*.png\n");
             writeFile(home / ".gitconfig",
                       "[core]\n\texcludesFile = " + (home / "ignored").string() + "\n");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        fs::path root = folder / "book";
        BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5"));
        fs::remove_all(root / ".git"); // received without its history
        writeFile(root / "images/fox.png", "a fox");
        c.ignorePages(root);

        BookSession session(root);
        ASSERT_EQ(session.history().kind(), "git");
        auto run = session.run("text p02 <<<\nThe fox.\n>>>\nimage p01 images/fox.png\n"
                               "insert-page after 2");
        ASSERT_TRUE(run.version) << "the edit made no version";
        auto files = session.history().contents(run.version->id);
        for (const char *path :
             {"book.yaml", "pages/p01.yaml", "pages/p02.yaml", "pages/p03.yaml", "images/fox.png"})
            EXPECT_TRUE(files.contains(path)) << path;
        auto recorded = session.bookAt(run.version->id);
        ASSERT_TRUE(recorded);
        EXPECT_EQ(*recorded, session.book());

        ASSERT_TRUE(session.undo());
        EXPECT_EQ(session.book().order.size(), 2u);
        EXPECT_EQ(session.book().pages.get("p02")->blocks.front().text.get("en"), nullptr);
        ASSERT_TRUE(session.redo());
        EXPECT_EQ(session.book(), *recorded);
        fs::remove_all(fs::path(std::getenv("HOME")) / ".config");
        fs::remove(fs::path(std::getenv("HOME")) / ".gitconfig");
    }
}

// A repository made by a newer git, in a format this git cannot read, holds
// the book's versions all the same: opening the book refuses with git's
// reason instead of starting a second history beside it.
TEST(ReceivedRepository, AFormatGitCannotReadIsRefusedNotSetAside) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        std::vector<std::vector<std::string>> settings;
        const char *reason; // git's words for it
    };
    const Case cases[] = {
        {"a format version above 1", {{"core.repositoryformatversion", "2"}}, "version"},
        {"an unknown extension",
         {{"core.repositoryformatversion", "1"}, {"extensions.futureThing", "true"}},
         "futurething"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        {
            auto session =
                BookSession::create(folder.path(), "Fox", "en", TrimSize::named("square-8.5"));
            session.run("size 20");
        }
        for (const auto &setting : c.settings)
            git(folder.path(), {"config", setting[0], setting[1]});
        auto files = everyFile(folder.path());
        try {
            BookSession session(folder.path());
            session.run("size 24");
            ADD_FAILURE() << "the book was opened on another history";
        } catch (const CommandError &error) {
            EXPECT_THAT(error.message(), HasSubstr("cannot read"));
            std::string lower = error.message();
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return char(std::tolower(ch)); });
            EXPECT_THAT(lower, HasSubstr(c.reason));
        }
        EXPECT_FALSE(fs::exists(folder / SnapshotHistory::folderName));
        EXPECT_EQ(everyFile(folder.path()), files);
    }
}

// A received book whose .git holds no repository, unpacked in a folder the
// author keeps under git: git would find the author's repository around the
// book and record the book, and the author's other files, there. The book
// is refused instead, and the author's repository stays as it was.
TEST(ReceivedRepository, AGitFolderWithoutARepositoryIsRefusedNotPassedOver) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        std::function<void(const fs::path &dotGit)> leave;
    };
    const Case cases[] = {
        {"an empty .git", [](const fs::path &) {}},
        {"objects and refs without HEAD",
         [](const fs::path &dotGit) {
             fs::create_directories(dotGit / "objects");
             fs::create_directories(dotGit / "refs");
         }},
        {"HEAD without objects",
         [](const fs::path &dotGit) {
             writeFile(dotGit / "HEAD", "ref: refs/heads/main\n");
             fs::create_directories(dotGit / "refs");
         }},
    };
    for (bool outerHasVersions : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (outerHasVersions ? "" : ", no version around"));
            testing::TemporaryFolder folder;
            fs::path outer = folder / "author";
            fs::path root = outer / "received/book";
            BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5")).run("size 20");
            fs::remove_all(root / ".git");
            git(outer, {"init", "-q", "-b", "main"});
            writeFile(outer / "diary.txt", "private\n");
            if (outerHasVersions) {
                writeFile(outer / "plan.txt", "plan\n");
                git(outer, {"add", "plan.txt"});
                git(outer, {"commit", "-q", "-m", "Plan"});
            }
            fs::create_directories(root / ".git");
            c.leave(root / ".git");
            const std::string versions = gitOutput(outer, {"rev-list", "--all"});
            const std::string status = gitOutput(outer, {"status", "--porcelain"});

            try {
                BookSession session(root);
                session.run("size 24");
                ADD_FAILURE() << "the book was opened";
            } catch (const CommandError &error) {
                EXPECT_THAT(error.message(), HasSubstr(".git holds no repository"));
            }
            EXPECT_EQ(gitOutput(outer, {"rev-list", "--all"}), versions);
            EXPECT_EQ(gitOutput(outer, {"status", "--porcelain"}), status);
            EXPECT_FALSE(fs::exists(root / ".git/HEAD") && fs::exists(root / ".git/objects") &&
                         fs::exists(root / ".git/refs"))
                << "made again";
        }
    }
}

// A book without .git, inside a folder the author keeps under git, gets a
// repository of its own, as any book without one does.
TEST(ReceivedRepository, ABookWithoutARepositoryGetsItsOwnInsideAnother) {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    fs::path outer = folder / "author";
    fs::path root = outer / "book";
    BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5"));
    fs::remove_all(root / ".git");
    git(outer, {"init", "-q", "-b", "main"});
    writeFile(outer / "plan.txt", "plan\n");
    git(outer, {"add", "plan.txt"});
    git(outer, {"commit", "-q", "-m", "Plan"});
    const std::string versions = gitOutput(outer, {"rev-list", "--all"});

    BookSession session(root);
    ASSERT_EQ(session.history().kind(), "git");
    ASSERT_TRUE(session.run("size 24").version);
    EXPECT_EQ(testing::messages(session.history()).size(), 2u);
    EXPECT_EQ(gitOutput(outer, {"rev-list", "--all"}), versions);
    EXPECT_EQ(gitOutput(root, {"rev-parse", "--git-dir"}), ".git\n");
}

// A received index may mark the book's files as unchanged, or as left out
// of the folder: git would pass over the author's edits, record none of them
// and undo to an older version over them. The marks are cleared before git
// looks, in every form the index may take.
TEST(ReceivedRepository, IndexMarksNeverKeepTheAuthorsEditsOutOfItsVersions) {
    testing::GitIsolation isolation;
    const std::vector<std::string> bookFiles = {"book.yaml", "pages/p01.yaml", "pages/p02.yaml"};
    auto marking = [&](const char *mark) {
        std::vector<std::string> args = {"update-index", mark, "--"};
        args.insert(args.end(), bookFiles.begin(), bookFiles.end());
        return args;
    };
    struct Case {
        const char *name;
        std::vector<std::vector<std::string>> steps;
    };
    const std::vector<Case> cases = {
        {"assume unchanged", {marking("--assume-unchanged")}},
        {"skip worktree", {marking("--skip-worktree")}},
        {"both", {marking("--assume-unchanged"), marking("--skip-worktree")}},
        {"assume unchanged in an index of version 4",
         {{"update-index", "--index-version", "4"}, marking("--assume-unchanged")}},
        {"skip worktree in the shared part of a split index",
         {marking("--skip-worktree"), {"update-index", "--split-index"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        Book before;
        {
            auto session =
                BookSession::create(folder.path(), "Fox", "en", TrimSize::named("square-8.5"));
            session.run("size 20");
            before = session.book();
        }
        for (const auto &step : c.steps)
            git(folder.path(), step);

        BookSession session(folder.path());
        auto first = session.run("size 24");
        ASSERT_TRUE(first.version) << "the first edit made no version";
        auto second = session.run("size 28");
        ASSERT_TRUE(second.version) << "the second edit made no version";
        EXPECT_EQ(session.bookAt(second.version->id), session.book());
        EXPECT_NE(session.bookAt(first.version->id), session.book());
        ASSERT_TRUE(session.undo());
        ASSERT_TRUE(session.undo());
        EXPECT_EQ(session.book(), before);
        ASSERT_TRUE(session.redo());
        EXPECT_EQ(session.book(), session.bookAt(first.version->id));
        // Each entry's tag: "H" when unmarked, lower case when assumed
        // unchanged, "S" when skipped.
        std::istringstream entries(gitOutput(folder.path(), {"ls-files", "-v"}));
        for (std::string entry; std::getline(entries, entry);)
            EXPECT_EQ(entry.front(), 'H') << entry;
    }
}

// What git writes in a repository it makes, on this system and on others,
// and what an author who keeps the book on a remote has, are no reason to
// refuse a repository.
TEST(ReceivedRepository, SettingsOfARepositoryMadeElsewhereAreKept) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> settings;
    };
    const Case cases[] = {
        {"made on a system whose file names ignore case",
         {{"core.ignorecase", "true"}, {"core.precomposeunicode", "true"}}},
        {"made where files have no modes or links",
         {{"core.filemode", "false"}, {"core.symlinks", "false"}, {"core.autocrlf", "true"}}},
        {"kept on a remote",
         {{"remote.origin.url", "git@example.org:fox/fox.git"},
          {"remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"},
          {"remote.Backup.pushurl", "/mnt/stick/fox.git"},
          {"branch.main.remote", "origin"},
          {"branch.main.merge", "refs/heads/main"},
          {"user.email", "fox@example.org"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        BookSession::create(folder.path(), "Fox", "en", TrimSize::named("square-8.5"));
        for (const auto &[name, value] : c.settings)
            git(folder.path(), {"config", name, value});
        BookSession session(folder.path());
        EXPECT_EQ(session.history().kind(), "git");
        EXPECT_TRUE(session.run("size 20").version);
        EXPECT_TRUE(session.undo());
    }
}

// A repository whose objects are named by SHA-256 keeps the book's history
// as one named by SHA-1 does.
TEST(ReceivedRepository, ARepositoryOfSHA256NamesKeepsTheHistory) {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    git(folder.path(), {"init", "-q", "-b", "main", "--object-format=sha256"});
    auto session = BookSession::create(folder.path(), "Fox", "en", TrimSize::named("square-8.5"));
    Book start = session.book();
    auto edit = session.run("size 20");
    ASSERT_TRUE(edit.version);
    EXPECT_EQ(edit.version->id.size(), 64u);
    git(folder.path(), {"update-index", "--assume-unchanged", "book.yaml"});

    BookSession again(folder.path());
    EXPECT_TRUE(again.run("size 24").version);
    ASSERT_TRUE(again.undo());
    ASSERT_TRUE(again.undo());
    EXPECT_EQ(again.book(), start);
}

} // namespace
} // namespace plumet
