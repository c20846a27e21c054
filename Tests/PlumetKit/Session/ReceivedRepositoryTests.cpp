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

// A filter, a text conversion or an attributes rule of any name, from the
// repository, a file it includes, or the author's own settings.
std::string filterTouching(const std::string &name, const fs::path &marker) {
    return "[filter \"" + name + "\"]\n\tclean = touch " + marker.string() +
           "; cat\n\tsmudge = touch " + marker.string() + "; cat\n\trequired = true\n";
}

// Settings appended to a repository's own file as they stand, bytes that
// are not UTF-8 included.
void appendSettings(const fs::path &file, const std::string &text) {
    writeFile(file, (fs::exists(file) ? readFile(file) : std::string()) + text);
}

// A book received from someone else brings its own git repository, and with
// it settings, attributes, hooks and repositories of its own. git only ever
// reads and writes the repository's objects, refs and index: whatever the
// book and its repository say, opening, running, undoing and redoing never
// make git run a program, reach another place or look at the book's files,
// and every version holds the bytes Talewick wrote.
TEST(ReceivedRepository, TheSendersProgramsNeverRun) {
    testing::GitIsolation isolation;
    const fs::path home = std::getenv("HOME");
    struct Case {
        const char *name;
        // Makes the received book hostile; `marker` is a file that a program
        // run by git would make, `elsewhere` a folder outside the book.
        std::function<void(const fs::path &root, const fs::path &marker, const fs::path &elsewhere)>
            spoil;
    };
    auto setting = [](std::string name, std::string value) {
        return [name, value](const fs::path &root, const fs::path &, const fs::path &) {
            git(root, {"config", name, value});
        };
    };
    const Case cases[] = {
        {"a filter driver",
         [](const fs::path &root, const fs::path &marker, const fs::path &) {
             writeFile(root / ".gitattributes", "* filter=evil\n");
             appendSettings(root / ".git/config", filterTouching("evil", marker));
         }},
        {"a filter driver whose name is not UTF-8",
         [](const fs::path &root, const fs::path &marker, const fs::path &) {
             writeFile(root / ".gitattributes", "*.yaml filter=\xff\n");
             appendSettings(root / ".git/config", filterTouching("\xff", marker));
         }},
        {"a filter driver through an included file",
         [](const fs::path &root, const fs::path &marker, const fs::path &elsewhere) {
             writeFile(root / ".gitattributes", "* filter=evil\n");
             writeFile(elsewhere / "more.config", filterTouching("evil", marker));
             git(root, {"config", "include.path", (elsewhere / "more.config").string()});
         }},
        {"any setting through a file included on a branch whose name is not UTF-8",
         [](const fs::path &root, const fs::path &marker, const fs::path &) {
             writeFile(root / ".gitattributes", "* filter=evil\n");
             writeFile(root / ".git/info/more",
                       filterTouching("evil", marker) + "[core]\n\tattributesFile = /dev/zero\n");
             appendSettings(root / ".git/config", "[includeIf \"onbranch:\xff\"]\n\tpath = more\n");
             writeFile(root / ".git/HEAD", "ref: refs/heads/\xff\n");
             fs::rename(root / ".git/refs/heads/main", root / ".git/refs/heads/\xff");
         }},
        {"the author's own filter chosen by the book's attributes",
         [&](const fs::path &root, const fs::path &marker, const fs::path &) {
             writeFile(root / ".gitattributes", "*.yaml filter=lfs diff=lfs merge=lfs -text\n");
             writeFile(root / ".lfsconfig", "[lfs]\n\turl = https://sender.example/lfs\n");
             writeFile(home / ".gitconfig", filterTouching("lfs", marker));
         }},
        {"a text conversion program in the worktree's own settings",
         [](const fs::path &root, const fs::path &marker, const fs::path &) {
             writeFile(root / ".gitattributes", "*.yaml diff=evil\n");
             git(root, {"config", "extensions.worktreeConfig", "true"});
             writeFile(root / ".git/config.worktree",
                       "[diff \"evil\"]\n\ttextconv = touch " + marker.string() + "\n");
         }},
        {"a working folder elsewhere",
         [](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             git(root, {"config", "core.worktree", elsewhere.string()});
         }},
        {"hooks and a file-system monitor",
         [](const fs::path &root, const fs::path &marker, const fs::path &elsewhere) {
             const std::string touch = "#!/bin/sh\ntouch " + marker.string() + "\n";
             for (const char *hook : {"pre-commit", "post-commit", "post-checkout",
                                      "reference-transaction", "post-index-change"}) {
                 writeFile(elsewhere / "hooks" / hook, touch);
                 fs::permissions(elsewhere / "hooks" / hook, fs::perms::owner_all);
             }
             git(root, {"config", "core.hooksPath", (elsewhere / "hooks").string()});
             git(root, {"config", "core.fsmonitor", (elsewhere / "hooks/pre-commit").string()});
         }},
        {"transports allowed, signatures shown, programs named",
         [](const fs::path &root, const fs::path &marker, const fs::path &) {
             const std::string touch = "touch " + marker.string();
             for (const auto &[name, value] : std::vector<std::pair<std::string, std::string>>{
                      {"protocol.allow", "always"},
                      {"log.showSignature", "true"},
                      {"gpg.program", marker.string()},
                      {"core.pager", touch},
                      {"core.editor", touch},
                      {"core.sshCommand", touch},
                      {"credential.helper", "!" + touch},
                      {"diff.external", touch},
                      {"core.alternateRefsCommand", touch}})
                 git(root, {"config", name, value});
         }},
        {"an attributes file that never ends", setting("core.attributesFile", "/dev/zero")},
        {"files taken as unchanged without a look", setting("core.ignoreStat", "true")},
        {"a repository inside the book with a filter of its own",
         [](const fs::path &root, const fs::path &marker, const fs::path &) {
             const fs::path notes = root / "notes";
             writeFile(notes / "note.txt", "a note\n");
             writeFile(notes / ".gitattributes", "* filter=evil\n");
             git(notes, {"init", "-q", "-b", "main"});
             git(notes, {"add", "-A"});
             git(notes, {"commit", "-q", "-m", "Notes"});
             appendSettings(notes / ".git/config", filterTouching("evil", marker));
             writeFile(notes / "note.txt", "a note changed\n");
         }},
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
        {
            BookSession session(root);
            ASSERT_EQ(session.history().kind(), "git");
            auto run = session.run("size 24\ninsert-page after 1");
            ASSERT_TRUE(run.version);
            // The version holds the files as they are in the folder.
            auto source = session.history().source(run.version->id);
            for (const char *file : {"book.yaml", "pages/p02.yaml", "pages/p03.yaml"})
                EXPECT_EQ(source->data(file), readFile(root / file)) << file;
            ASSERT_TRUE(session.undo());
            EXPECT_EQ(session.book().order.size(), 2u);
            ASSERT_TRUE(session.redo());
            EXPECT_EQ(session.book().order.size(), 3u);
            EXPECT_EQ(session.book(), *session.bookAt(run.version->id));
        }
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(everyFile(elsewhere), outside);
        fs::remove(home / ".gitconfig");
    }
}

// What git could still be led by while it reads objects and refs is refused
// before git runs, naming what and how the author removes it: another
// repository's files, links and FIFOs among the repository's own, settings
// that fetch what the repository lacks, settings files that would never
// end. The advice never throws the history away.
TEST(ReceivedRepository, WhatCouldStillLeadGitAstrayIsRefusedWithItsRemedy) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        std::function<void(const fs::path &root, const fs::path &marker, const fs::path &elsewhere)>
            spoil;
        std::vector<std::string> said; // what the refusal says
    };
    // A file git keeps the objects in: a pack, or a loose object.
    auto objectFile = [](const fs::path &root) {
        for (const auto &entry : fs::recursive_directory_iterator(root / ".git/objects"))
            if (entry.is_regular_file() && (entry.path().extension() == ".pack" ||
                                            entry.path().parent_path().filename() != "pack"))
                return entry.path();
        return fs::path();
    };
    const Case cases[] = {
        {"a .git file naming a repository elsewhere",
         [](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             fs::rename(root / ".git", elsewhere / "repository.git");
             writeFile(root / ".git", "gitdir: " + (elsewhere / "repository.git").string() + "\n");
         },
         {".git is no folder", "clone the repository"}},
        {"objects kept elsewhere",
         [](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             fs::rename(root / ".git/objects", elsewhere / "objects");
             fs::create_directory_symlink(elsewhere / "objects", root / ".git/objects");
         },
         {".git/objects is a link", "Put the file it leads to in its place"}},
        // git makes a lock file anew each time and never as a link: there is
        // nothing of the repository's to put in its place.
        {"git's lock of the index as a link",
         [](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             writeFile(elsewhere / "passwd", "root:x:0:0\n");
             fs::create_symlink(elsewhere / "passwd", root / ".git/index.lock");
         },
         {".git/index.lock is a link", "Delete it: git never makes a lock file a link."}},
        {"another repository's objects borrowed",
         [](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             git(elsewhere, {"init", "-q", "-b", "main"});
             writeFile(root / ".git/objects/info/alternates",
                       (elsewhere / ".git/objects").string() + "\n");
         },
         {".git/objects/info/alternates points git at another repository's objects",
          "git clone --no-shared"}},
        {"a file of objects as a FIFO",
         [&](const fs::path &root, const fs::path &, const fs::path &) {
             fs::path object = objectFile(root);
             fs::remove(object);
             ASSERT_EQ(::mkfifo(object.c_str(), 0644), 0);
         },
         {"is a FIFO or a device"}},
        {"the settings as a FIFO",
         [](const fs::path &root, const fs::path &, const fs::path &) {
             fs::remove(root / ".git/config");
             ASSERT_EQ(::mkfifo((root / ".git/config").c_str(), 0644), 0);
         },
         {".git/config is a FIFO or a device"}},
        {"a promisor remote whose address runs a program, the newest version not stored",
         [](const fs::path &root, const fs::path &marker, const fs::path &) {
             git(root, {"config", "remote.origin.promisor", "true"});
             git(root, {"config", "remote.origin.url", "ext::sh -c touch% " + marker.string()});
             git(root, {"config", "protocol.ext.allow", "always"});
             writeFile(root / ".git/refs/heads/main", std::string(40, '7') + "\n");
         },
         {"its setting remote.origin.promisor (in .git/config) makes git fetch",
          "git config --file .git/config --unset-all remote.origin.promisor"}},
        {"a promisor remote whose name is not UTF-8",
         [](const fs::path &root, const fs::path &, const fs::path &) {
             appendSettings(root / ".git/config", "[remote \"\xff\"]\n\tpromisor = true\n");
         },
         {"its setting remote.\\xff.promisor",
          "git config --file .git/config --unset-all $'remote.\\xff.promisor'"}},
        {"a partial clone's promisor named by the format",
         [](const fs::path &root, const fs::path &marker, const fs::path &) {
             git(root, {"config", "extensions.partialClone", "origin"});
             git(root, {"config", "remote.origin.url", "ext::sh -c touch% " + marker.string()});
         },
         {"extensions.partialclone", "--unset-all extensions.partialclone"}},
        {"a promisor remote in an included file",
         [](const fs::path &root, const fs::path &, const fs::path &elsewhere) {
             writeFile(elsewhere / "more.config", "[remote \"origin\"]\n\tpromisor = true\n");
             git(root, {"config", "include.path", (elsewhere / "more.config").string()});
         },
         {"remote.origin.promisor (in " + std::string("/"), "more.config --unset-all"}},
        {"an included file that never ends",
         [](const fs::path &root, const fs::path &, const fs::path &) {
             git(root, {"config", "include.path", "/dev/zero"});
         },
         {"its setting include.path (in .git/config) includes /dev/zero",
          "git config --file .git/config --unset-all include.path"}},
        {"settings larger than any repository's",
         [](const fs::path &root, const fs::path &, const fs::path &) {
             appendSettings(root / ".git/config", "[x]\n" + std::string(2 << 20, '#') + "\n");
         },
         {"its settings file .git/config is larger than any settings file"}},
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
        auto before = everyFile(root, false);
        try {
            BookSession session(root);
            session.run("size 24");
            ADD_FAILURE() << "the repository was used";
        } catch (const CommandError &error) {
            EXPECT_THAT(error.message(), HasSubstr("cannot keep its history"));
            for (const std::string &said : c.said)
                EXPECT_THAT(error.message(), HasSubstr(said));
            EXPECT_THAT(error.message(), ::testing::Not(HasSubstr("start a new history")));
        }
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(everyFile(elsewhere), outside);
        EXPECT_EQ(everyFile(root, false), before);
    }
}

// A received book's attributes may ask git to convert its files: another
// encoding, other line endings, keywords, the author's own line endings.
// Git never converts a byte of the book: every version holds what Talewick
// wrote, and undo and redo write back exactly that.
TEST(ReceivedRepository, AttributesNeverChangeTheBooksBytes) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        const char *attributes;
        std::vector<std::pair<std::string, std::string>> settings;
    };
    const Case cases[] = {
        {"another encoding", "*.yaml working-tree-encoding=UTF-16LE text\n", {}},
        {"other line endings", "* text eol=crlf\n", {}},
        {"keywords", "* ident\n", {}},
        {"the author's own line endings", "", {{"core.autocrlf", "true"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        fs::path root = folder.path();
        BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5")).run("size 20");
        writeFile(root / "pages/p02.yaml", readFile(root / "pages/p02.yaml") + "# $Id$\n");
        if (*c.attributes)
            writeFile(root / ".gitattributes", c.attributes);
        for (const auto &[name, value] : c.settings)
            git(root, {"config", name, value});

        BookSession session(root);
        auto run = session.run("text p02 <<<\nThe fox runs.\n>>>");
        ASSERT_TRUE(run.version);
        const auto written = everyFile(root, false);
        auto source = session.history().source(run.version->id);
        for (const auto &[path, bytes] : written)
            EXPECT_EQ(source->data(path), bytes) << path;
        ASSERT_TRUE(session.undo());
        ASSERT_TRUE(session.redo());
        EXPECT_EQ(everyFile(root, false), written);
        BookSession again(root);
        EXPECT_EQ(again.book(), *session.bookAt(run.version->id));
    }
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
// and undo to an older version over them. Talewick reads the files the
// folder holds whatever the index marks, in every form the index may take:
// each edit is recorded, undone and redone. The entries a version changes
// lose their marks; the others keep them, as the author's git set them,
// an index split in two files among them.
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
        const std::string marked = gitOutput(folder.path(), {"ls-files", "-v", "pages"});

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
        EXPECT_EQ(gitOutput(folder.path(), {"ls-files", "-v", "book.yaml"}), "H book.yaml\n");
        EXPECT_EQ(gitOutput(folder.path(), {"ls-files", "-v", "pages"}), marked);
    }
}

// What an author's own repository carries, made with one ordinary git
// command each, is no reason to refuse it: the settings git writes on this
// system and on others, those of a remote, of pulling and pushing, of the
// author's tools, of git's upkeep; and a repository after upkeep, cloned or
// cloned shallow. Each opens, makes versions, undoes, and leaves the
// author's own git a clean folder.
TEST(ReceivedRepository, TheAuthorsOwnRepositoriesOpen) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        std::function<fs::path(const fs::path &book, const fs::path &folder)> make;
    };
    auto settings = [](std::vector<std::pair<std::string, std::string>> pairs) {
        return [pairs](const fs::path &book, const fs::path &) {
            for (const auto &[name, value] : pairs)
                git(book, {"config", name, value});
            return book;
        };
    };
    const Case cases[] = {
        {"made on a system whose file names ignore case",
         settings({{"core.ignorecase", "true"}, {"core.precomposeunicode", "true"}})},
        {"made where files have no modes or links", settings({{"core.filemode", "false"},
                                                              {"core.symlinks", "false"},
                                                              {"core.autocrlf", "true"},
                                                              {"core.longpaths", "true"}})},
        {"kept on a remote",
         settings({{"remote.origin.url", "git@example.org:fox/fox.git"},
                   {"remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"},
                   {"remote.origin.prune", "true"},
                   {"remote.Backup.pushurl", "/mnt/stick/fox.git"},
                   {"branch.main.remote", "origin"},
                   {"branch.main.merge", "refs/heads/main"},
                   {"branch.main.rebase", "true"},
                   {"pull.rebase", "true"},
                   {"push.autoSetupRemote", "true"},
                   {"user.email", "fox@example.org"}})},
        {"with the author's tools and upkeep", settings({{"commit.gpgsign", "true"},
                                                         {"lfs.repositoryformatversion", "0"},
                                                         {"maintenance.auto", "false"},
                                                         {"gui.wmstate", "normal"},
                                                         {"core.hooksPath", ".githooks"},
                                                         {"core.untrackedCache", "true"},
                                                         {"core.fsmonitor", "false"},
                                                         {"core.sharedRepository", "group"}})},
        {"after git's upkeep",
         [](const fs::path &book, const fs::path &) {
             git(book, {"gc", "-q", "--aggressive", "--prune=now"});
             git(book, {"pack-refs", "--all"});
             return book;
         }},
        {"cloned",
         [](const fs::path &book, const fs::path &folder) {
             git(folder, {"clone", "-q", book.string(), (folder / "clone").string()});
             return folder / "clone";
         }},
        {"cloned shallow",
         [](const fs::path &book, const fs::path &folder) {
             git(folder, {"clone", "-q", "--depth", "1", "file://" + book.string(),
                          (folder / "shallow").string()});
             return folder / "shallow";
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        fs::path book = folder / "book";
        {
            auto session = BookSession::create(book, "Fox", "en", TrimSize::named("square-8.5"));
            session.run("size 20");
            session.run("size 22");
        }
        fs::path root = c.make(book, folder.path());
        BookSession session(root);
        EXPECT_EQ(session.history().kind(), "git");
        auto edit = session.run("size 24");
        ASSERT_TRUE(edit.version);
        EXPECT_EQ(gitOutput(root, {"status", "--porcelain"}), "");
        ASSERT_TRUE(session.undo());
        EXPECT_EQ(session.book().sizeFor("en"), 22);
        EXPECT_EQ(gitOutput(root, {"status", "--porcelain"}), "");
        EXPECT_EQ(gitOutput(root, {"rev-parse", "HEAD"}),
                  session.history().log(1).front().id + "\n");
    }
}

// A book passed on without its history may hold repositories of its own, and
// entries that are no files: a FIFO, a link to a file or folder outside. None
// of them enters a version or keeps a step waiting; git records no other
// repository's version in the book's.
TEST(ReceivedRepository, NestedRepositoriesAndOddEntriesNeverEnterAVersion) {
    testing::GitIsolation isolation;
    for (bool ownRepository : {false, true}) {
        SCOPED_TRACE(ownRepository ? "the book has a repository" : "the book has none");
        testing::TemporaryFolder folder;
        fs::path root = folder / "book", outside = folder / "outside";
        writeFile(outside / "secret.txt", "the author's own\n");
        { auto session = BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5")); }
        if (!ownRepository)
            fs::remove_all(root / ".git");
        writeFile(root / "images/evil/pic.jpg", "a picture of another repository");
        git(root / "images/evil", {"init", "-q", "-b", "main"});
        git(root / "images/evil", {"add", "-A"});
        git(root / "images/evil", {"commit", "-q", "-m", "Sender"});
        fs::create_directories(root / "images/waiting/.git");
        ASSERT_EQ(::mkfifo((root / "images/waiting/.git/HEAD").c_str(), 0644), 0);
        ASSERT_EQ(::mkfifo((root / "images/fifo.jpg").c_str(), 0644), 0);
        fs::create_symlink(outside / "secret.txt", root / "images/link.jpg");
        fs::create_directory_symlink(outside, root / "art");

        BookSession session(root);
        session.check();
        auto run = session.run("size 24");
        ASSERT_TRUE(run.version);
        auto files = session.history().contents(run.version->id);
        for (const auto &[path, object] : files)
            EXPECT_TRUE(path == "book.yaml" || path == "characters.yaml" || path == ".gitignore" ||
                        path.starts_with("pages/"))
                << path;
        EXPECT_EQ(gitOutput(root, {"ls-tree", "-r", "HEAD", "images", "art"}), "");
        ASSERT_TRUE(session.undo());
        EXPECT_EQ(readFile(outside / "secret.txt"), "the author's own\n");
        EXPECT_TRUE(fs::is_symlink(root / "images/link.jpg"));
        EXPECT_EQ(readFile(root / "images/evil/pic.jpg"), "a picture of another repository");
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
