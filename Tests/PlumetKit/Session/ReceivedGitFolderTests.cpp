#include "Session/BookSession.hpp"

#include "Model/CommandError.hpp"
#include "Platform/FolderWalk.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::writeFile;

void makeExecutable(const fs::path &path, const std::string &script) {
    writeFile(path, script);
    fs::permissions(path, fs::perms::owner_all);
}

// A received book with a repository of its own, one version past its start.
fs::path receivedBook(const testing::TemporaryFolder &folder) {
    fs::path root = folder / "book";
    auto session = BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5"));
    session.run("size 20");
    return root;
}

// A link, a FIFO or anything else where git never looks while Talewick runs
// it (hooks never run, nothing reads a description, the ignore and attribute
// rules git would read only to look at the folder, Git LFS's store, old
// remotes, merge resolutions) does not keep the book from its history: it
// opens, runs, undoes and redoes, and nothing the entries lead to is run or
// touched.
TEST(ReceivedGitFolder, WhatGitNeverOpensKeepsNoBookFromItsHistory) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        std::function<void(const fs::path &git, const fs::path &marker, const fs::path &elsewhere)>
            put;
    };
    auto hook = [](const fs::path &marker) { return "#!/bin/sh\ntouch " + marker.string() + "\n"; };
    const Case cases[] = {
        {"a hook shared through a link",
         [&](const fs::path &git, const fs::path &marker, const fs::path &elsewhere) {
             makeExecutable(elsewhere / "pre-commit", hook(marker));
             fs::create_symlink(elsewhere / "pre-commit", git / "hooks/pre-commit");
         }},
        {"the hooks folder a link to hooks shared by every repository",
         [&](const fs::path &git, const fs::path &marker, const fs::path &elsewhere) {
             for (const char *name : {"pre-commit", "post-commit", "reference-transaction"})
                 makeExecutable(elsewhere / "hooks" / name, hook(marker));
             fs::remove_all(git / "hooks");
             fs::create_directory_symlink(elsewhere / "hooks", git / "hooks");
         }},
        {"a hook as a FIFO",
         [](const fs::path &git, const fs::path &, const fs::path &) {
             ASSERT_EQ(::mkfifo((git / "hooks/post-commit").c_str(), 0755), 0);
         }},
        {"ignore and attribute rules kept elsewhere",
         [](const fs::path &git, const fs::path &, const fs::path &elsewhere) {
             writeFile(elsewhere / "exclude", "*.tmp\n");
             writeFile(elsewhere / "attributes", "* filter=evil\n");
             fs::create_directories(git / "info");
             fs::remove(git / "info/exclude");
             fs::create_symlink(elsewhere / "exclude", git / "info/exclude");
             fs::create_symlink(elsewhere / "attributes", git / "info/attributes");
         }},
        {"a description, Git LFS's store, old remotes and merge resolutions elsewhere",
         [](const fs::path &git, const fs::path &, const fs::path &elsewhere) {
             for (const char *folder : {"lfs", "remotes", "branches", "rr-cache"}) {
                 writeFile(elsewhere / folder / "kept", "kept");
                 fs::remove_all(git / folder);
                 fs::create_directory_symlink(elsewhere / folder, git / folder);
             }
             writeFile(elsewhere / "description", "a book\n");
             fs::remove(git / "description");
             fs::create_symlink(elsewhere / "description", git / "description");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        const fs::path root = receivedBook(folder);
        const fs::path marker = folder / "ran";
        const fs::path elsewhere = folder / "elsewhere";
        fs::create_directories(elsewhere);
        c.put(root / ".git", marker, elsewhere);
        auto outside = testing::everyEntry(elsewhere);
        try {
            BookSession session(root);
            ASSERT_EQ(session.history().kind(), "git");
            auto run = session.run("size 24\ninsert-page after 1");
            ASSERT_TRUE(run.version);
            ASSERT_TRUE(session.undo());
            EXPECT_EQ(session.book().order.size(), 2u);
            ASSERT_TRUE(session.redo());
            EXPECT_EQ(session.book(), *session.bookAt(run.version->id));
        } catch (const CommandError &error) {
            ADD_FAILURE() << error.message();
        }
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(testing::everyEntry(elsewhere), outside);
    }
}

// Where git follows a link into what it reads, or writes through it, the
// link is refused before git runs: the logs of HEAD and of the branch, to
// which git appends a line whenever it moves them; the grafts, which give
// versions other parents, and the folder that holds them; the refs, the
// index, the settings and the other worktrees' folders.
TEST(ReceivedGitFolder, LinksGitWouldFollowAreRefused) {
    testing::GitIsolation isolation;
    const char *linked[] = {
        "logs/HEAD",       "logs/refs/heads/main", "logs",  "info/grafts", "info",
        "refs/heads/main", "packed-refs",          "index", "config",      "worktrees",
    };
    for (const char *path : linked) {
        SCOPED_TRACE(path);
        testing::TemporaryFolder folder;
        const fs::path root = receivedBook(folder);
        const fs::path git = root / ".git";
        const fs::path elsewhere = folder / "elsewhere" / path;
        fs::create_directories(elsewhere.parent_path());
        if (fs::exists(git / path)) {
            fs::rename(git / path, elsewhere);
        } else if (std::string(path) == "info/grafts") {
            writeFile(elsewhere, "");
        } else {
            fs::create_directories(elsewhere);
        }
        fs::create_directories((git / path).parent_path());
        fs::create_symlink(elsewhere, git / path);
        auto outside = testing::everyEntry(folder / "elsewhere");
        auto before = testing::everyFile(root, false);
        try {
            BookSession session(root);
            session.run("size 24");
            ADD_FAILURE() << "the repository was used";
        } catch (const CommandError &error) {
            EXPECT_THAT(error.message(), HasSubstr(".git/" + std::string(path) + " is a link"));
        }
        EXPECT_EQ(testing::everyEntry(folder / "elsewhere"), outside);
        EXPECT_EQ(testing::everyFile(root, false), before);
    }
}

// git's own upkeep removes an emptied object folder at any moment, also
// between the listing of ".git/objects" and the look into that folder: what
// is gone holds nothing git reads, and the book opens. A folder that is
// still there but cannot be looked through is refused, as before.
TEST(ReceivedGitFolder, AFolderRemovedDuringTheLookIsGone) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        std::function<void(const fs::path &folder)> meanwhile; // done to it before it is opened
        bool opens;
    };
    const Case cases[] = {
        {"removed", [](const fs::path &folder) { fs::remove_all(folder); }, true},
        {"replaced by a link",
         [](const fs::path &folder) {
             fs::remove_all(folder);
             fs::create_directory_symlink("/tmp", folder);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        const fs::path root = receivedBook(folder);
        const fs::path objects = root / ".git/objects";
        writeFile(objects / "ee/emptied-by-git", "");
        bool done = false;
        FolderWalk::setBeforeOpeningHook([&](const std::string &path) {
            if (path != "objects/ee" || done)
                return;
            done = true;
            c.meanwhile(objects / "ee");
        });
        std::optional<std::string> refused;
        try {
            BookSession session(root);
            EXPECT_TRUE(session.run("size 24").version);
        } catch (const CommandError &error) {
            refused = error.message();
        }
        FolderWalk::setBeforeOpeningHook({});
        EXPECT_TRUE(done) << "the look never reached the folder";
        if (c.opens) {
            EXPECT_EQ(refused, std::nullopt);
        } else {
            ASSERT_TRUE(refused);
            EXPECT_THAT(*refused, HasSubstr(".git/objects/ee"));
        }
    }
}

} // namespace
} // namespace plumet
