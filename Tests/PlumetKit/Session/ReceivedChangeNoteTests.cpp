// A received book's private folder is the sender's: a note of an unfinished
// change in it is followed only when a writer of this book could have left
// it. Anything else is set aside unused, the author is told, and nothing is
// written or removed, in the book, in its history or outside it.
#include "History/ChangeJournal.hpp"

#include "History/Git/GitHistory.hpp"
#include "History/HistoryFactory.hpp"
#include "History/Snapshot/SnapshotHistory.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Session/BookSession.hpp"
#include "Storage/BookIO.hpp"

#include "PlumetKit/History/CraftedRepository.hpp"
#include "PlumetKit/History/NoteText.hpp"
#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <unistd.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Every file below the folder with its bytes, as `everyFile` gives them,
// but those of the history's private folder, whose note is what recovery
// deals with (and may be too large to read).
std::map<std::string, std::string> everyFileBut(const fs::path &root,
                                                const fs::path &privateFolder) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->path() == privateFolder) {
            it.disable_recursion_pending();
            continue;
        }
        auto relative = fs::relative(it->path(), root);
        if (it->is_regular_file() && relative != ".git/index" && relative != ".git/plumet-record")
            files[relative.string()] = testing::readFile(it->path());
    }
    return files;
}

// A version of the book's history whose files include "../outside/x.yaml",
// holding `text`; returns the id of the older of two, whose copy holds
// "original\n" as the file outside does. The newer one is the newest.
using VersionOutOfTheBook = std::function<std::string(const BookHistory &history)>;

std::string gitVersionsOutOfTheBook(const BookHistory &history) {
    const auto &git = dynamic_cast<const GitHistory &>(history);
    auto blob = [&](const std::string &text) {
        return trimmed(testing::gitOn(git, {"hash-object", "-w", "--stdin"}, text));
    };
    auto tree = [&](const std::string &listing) {
        return trimmed(testing::gitOn(git, {"mktree"}, listing));
    };
    std::string top = testing::gitOn(git, {"ls-tree", "HEAD"});
    auto crafted = [&](const std::string &text) {
        auto file = tree("100644 blob " + blob(text) + "\tx.yaml\n");
        auto folder = tree("040000 tree " + file + "\toutside\n");
        return tree(top + "040000 tree " + folder + "\t..\n");
    };
    auto older =
        trimmed(testing::gitOn(git, {"-c", "user.name=t", "-c", "user.email=t@t", "commit-tree",
                                     crafted("original\n"), "-m", "Older"}));
    auto newer =
        trimmed(testing::gitOn(git, {"-c", "user.name=t", "-c", "user.email=t@t", "commit-tree",
                                     crafted("evil\n"), "-p", older, "-m", "Newer"}));
    testing::gitOn(git, {"update-ref", "HEAD", newer});
    return older;
}

std::string snapshotVersionsOutOfTheBook(const BookHistory &history) {
    const auto &snapshots = dynamic_cast<const SnapshotHistory &>(history);
    auto entries = *snapshots.readEntries();
    auto store = [&](const std::string &text) {
        auto digest = Hash::sha256Hex(text);
        testing::writeFile(history.root() / SnapshotHistory::folderName / "objects" / digest, text);
        return digest;
    };
    entries.front().files["../outside/x.yaml"] = store("original\n");
    entries.back().files["../outside/x.yaml"] = store("evil\n");
    snapshots.save(entries);
    return entries.front().id;
}

class ReceivedChangeNote : public ::testing::TestWithParam<std::string> {
  protected:
    bool onGit() const { return GetParam() == "git"; }

    testing::GitIsolation isolation_;
};

INSTANTIATE_TEST_SUITE_P(BackEnds, ReceivedChangeNote, ::testing::Values("git", "built-in"),
                         testing::historyName);

TEST_P(ReceivedChangeNote, ANoteNoWriterCouldHaveLeftIsSetAsideAndNothingIsTouched) {
    struct Case {
        const char *name;
        // Prepares the book (`root`, beside the folder `outside`) and gives
        // the note's text.
        std::function<std::string(const fs::path &root, const fs::path &outside,
                                  const BookHistory &history)>
            craft;
        // Where the note is expected: kept aside with a message holding
        // `why`, or followed (absent) without touching a picture.
        const char *why;
    };
    auto sha = [](const std::string &text) { return Hash::sha256Hex(text); };
    // What a file of the book holds now; "" when there is none.
    auto now = [](const fs::path &file) { return FileSystem::readRegularFile(file).value_or(""); };
    auto replacing = [&](const std::string &path, const std::string &was) {
        return testing::noteText({{"file", path}, {"before", "evil\n"}, {"after", sha(was)}});
    };
    const Case cases[] = {
        {"a path out of the book",
         [&](const fs::path &, const fs::path &, const BookHistory &) {
             return replacing("../outside/x", "original\n");
         },
         "../outside/x"},
        {"an absolute path",
         [&](const fs::path &, const fs::path &outside, const BookHistory &) {
             return replacing((outside / "x").string(), "original\n");
         },
         "outside/x"},
        {"a path that climbs out through pages",
         [&](const fs::path &, const fs::path &, const BookHistory &) {
             return replacing("pages/../../outside/x", "original\n");
         },
         "pages/../../outside/x"},
        {"the repository's settings",
         [&](const fs::path &root, const fs::path &, const BookHistory &) {
             return replacing(".git/config", now(root / ".git/config"));
         },
         ".git/config"},
        {"the built-in history's log",
         [&](const fs::path &root, const fs::path &, const BookHistory &) {
             return replacing(".plumet-history/log.json", now(root / ".plumet-history/log.json"));
         },
         ".plumet-history/log.json"},
        {"a page reached through a link in the book",
         [&](const fs::path &root, const fs::path &, const BookHistory &) {
             fs::rename(root / "pages", root / "pages-kept");
             fs::create_directory_symlink("pages-kept", root / "pages");
             return replacing("pages/p01.yaml", testing::readFile(root / "pages/p01.yaml"));
         },
         "through the link pages"},
        {"the digest of a file outside",
         [&](const fs::path &, const fs::path &, const BookHistory &) {
             return testing::noteText({{"file", "../outside/secret"}, {"after", sha("secret\n")}});
         },
         "../outside/secret"},
        {"a digest that is none",
         [&](const fs::path &root, const fs::path &, const BookHistory &) {
             return testing::noteText({{"file", "book.yaml"},
                                       {"before", "title: evil\n"},
                                       {"after", testing::readFile(root / "book.yaml")}});
         },
         "damaged"},
        {"a version that is none",
         [&](const fs::path &, const fs::path &, const BookHistory &) {
             return testing::noteText({{"brings-back", "HEAD~1"}});
         },
         "no version"},
        {"a version brought back whose files leave the book",
         [&](const fs::path &, const fs::path &, const BookHistory &history) {
             std::string older = dynamic_cast<const GitHistory *>(&history)
                                     ? gitVersionsOutOfTheBook(history)
                                     : snapshotVersionsOutOfTheBook(history);
             return testing::noteText({{"brings-back", older}});
         },
         "../outside/x.yaml"},
        {"a note larger than any change",
         [&](const fs::path &, const fs::path &, const BookHistory &) {
             return replacing("book.yaml", "anything");
         },
         "larger than any change"},
        {"a path of a megabyte",
         [&](const fs::path &, const fs::path &, const BookHistory &) {
             return replacing("../" + std::string(1 << 20, 'x'), "original\n");
         },
         "../xxxxxxxx"},
        {"more files than any change writes",
         [&](const fs::path &root, const fs::path &, const BookHistory &) {
             // The first is there, as the note says the change wrote it.
             testing::writeFile(root / "pages/n0.yaml", "template: top\n");
             std::vector<std::pair<std::string, std::string>> fields;
             for (std::size_t n = 0; n <= ChangeJournal::mostFiles; ++n) {
                 fields.emplace_back("file", "pages/n" + std::to_string(n) + ".yaml");
                 fields.emplace_back("after", sha("template: top\n"));
             }
             return testing::noteText(fields);
         },
         "names 20004 files, more than any change of a book writes"},
        {"a note putting back more page files than any book has",
         [&](const fs::path &, const fs::path &, const BookHistory &history) {
             // Each page file the change removed, under the note cap and
             // the most files a change names.
             std::vector<std::pair<std::string, std::string>> fields{
                 {"from", history.log(1).front().id}};
             for (std::size_t n = 0; n < 20000; ++n) {
                 fields.emplace_back("file", "pages/n" + std::to_string(n) + ".yaml");
                 fields.emplace_back("before", "template: top\n");
             }
             return testing::noteText(fields);
         },
         "it would put back 20000 page files, more than any picture book has"},
        {"a note putting back more page text than any book holds",
         [&](const fs::path &, const fs::path &, const BookHistory &history) {
             const std::string half(BookIO::largestPages / 2 + 1, '#');
             return testing::noteText({{"from", history.log(1).front().id},
                                       {"file", "pages/n1.yaml"},
                                       {"before", half},
                                       {"file", "pages/n2.yaml"},
                                       {"before", half}});
         },
         "it would put back page files of more than 64 MB together"},
        {"a file named twice",
         [&](const fs::path &root, const fs::path &, const BookHistory &) {
             std::string was = testing::readFile(root / "book.yaml");
             return testing::noteText({{"file", "book.yaml"},
                                       {"before", "title: one\n"},
                                       {"after", sha(was)},
                                       {"file", "book.yaml"},
                                       {"before", "title: two\n"},
                                       {"after", sha(was)}});
         },
         "book.yaml more than once"},
        {"an earlier writer's empty list of pictures",
         [&](const fs::path &, const fs::path &, const BookHistory &) {
             return testing::noteText({{"pictures", ""}});
         },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        const fs::path root = folder / "book", outside = folder / "outside";
        for (const char *name : {"x", "x.yaml"})
            testing::writeFile(outside / name, "original\n");
        testing::writeFile(outside / "secret", "secret\n");
        if (!onGit())
            fs::create_directories(root / SnapshotHistory::folderName);
        {
            auto session = BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5"));
            testing::writeFile(root / "images/one.png", "one");
            testing::writeFile(root / "images/two.png", "two");
            ASSERT_TRUE(session.history().commit("Pictures"));
            std::string text = c.craft(root, outside, session.history());
            fs::path note = session.history().makePrivateFolder() / "change";
            testing::writeFile(note, text);
            // Sparse: three gigabytes that take no room and must never be read.
            if (std::string_view(c.name) == "a note larger than any change")
                fs::resize_file(note, std::uintmax_t(3) << 30);
        }
        fs::path privateFolder = HistoryFactory::open(root, onGit())->privateFolder();
        auto outsideBefore = testing::everyFile(outside);
        auto bookBefore = everyFileBut(root, privateFolder);
        auto noteBefore = fs::file_size(privateFolder / "change");

        BookSession next(root);
        EXPECT_EQ(testing::everyFile(outside), outsideBefore);
        EXPECT_EQ(everyFileBut(root, privateFolder), bookBefore);
        EXPECT_FALSE(ChangeJournal::isPending(next.history()));
        if (!c.why) {
            EXPECT_EQ(next.noteSetAside(), std::nullopt);
            continue;
        }
        ASSERT_TRUE(next.noteSetAside());
        EXPECT_THAT(*next.noteSetAside(), HasSubstr(c.why));
        // Kept whole beside, under the name the message gives.
        std::vector<fs::path> kept;
        for (const auto &entry : fs::directory_iterator(privateFolder))
            kept.push_back(entry.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(fs::file_size(kept.front()), noteBefore);
        EXPECT_THAT(*next.noteSetAside(), HasSubstr(kept.front().string()));
        // However long what the note names, the message stays one to read.
        EXPECT_LT(next.noteSetAside()->size(), 1000 + kept.front().string().size());
    }
}

// A received repository whose settings were checked when the book was
// opened may have changed before a writer recovers; a recovery that wrote
// into the folder has them checked again before git runs.
// A note that is no file (a FIFO a tar kept) is set aside unread, and the
// book opens: git never reads the private folder, so the repository is not
// refused for it.
TEST_P(ReceivedChangeNote, ANoteThatIsAFIFOIsSetAsideAndTheBookOpens) {
    testing::TemporaryFolder folder;
    const fs::path root = folder / "book";
    if (!onGit())
        fs::create_directories(root / SnapshotHistory::folderName);
    fs::path note;
    {
        auto session = BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5"));
        note = session.history().makePrivateFolder() / "change";
    }
    ASSERT_EQ(::mkfifo(note.c_str(), 0600), 0);
    BookSession next(root);
    ASSERT_TRUE(next.noteSetAside());
    EXPECT_THAT(*next.noteSetAside(), HasSubstr("cannot be read"));
    EXPECT_FALSE(ChangeJournal::isPending(next.history()));
    EXPECT_TRUE(next.run("size 24").version);
}

// A repository whose settings changed since the note was left is judged
// when the book is opened again, and git, which never looks at the book's
// files, runs none of its programs when the recovery has written them.
TEST_P(ReceivedChangeNote, ARecoveryThatWritesLetsGitRunNoProgramOfTheRepository) {
    if (!onGit())
        GTEST_SKIP() << "the built-in history runs no program";
    testing::TemporaryFolder folder;
    fs::path root = folder / "book";
    auto session = BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5"));
    const std::string page = testing::readFile(root / "pages/p02.yaml");
    testing::writeFile(session.history().makePrivateFolder() / "change",
                       testing::noteText({{"file", "pages/p02.yaml"},
                                          {"before", page},
                                          {"after", Hash::sha256Hex("template: top\n")}}));
    testing::writeFile(root / "pages/p02.yaml", "template: top\n");
    fs::path marker = folder / "ran";
    testing::writeFile(root / ".gitattributes", "* filter=evil\n");
    std::ofstream(root / ".git/config", std::ios::app)
        << "[filter \"evil\"]\n\tclean = touch " << marker.string() << "; cat\n";

    EXPECT_TRUE(session.run("size 30").version);
    EXPECT_FALSE(fs::exists(marker)) << "git ran the repository's program";
    EXPECT_EQ(testing::readFile(root / "pages/p02.yaml"), page) << "the change was put back first";
}

// A writer notes only what a recovery would follow: a change through a link
// inside the book, or one too large for a note, is refused before anything
// is written.
TEST_P(ReceivedChangeNote, AWriterNotesNothingARecoveryWouldRefuse) {
    testing::TemporaryFolder folder;
    fs::path root = folder / "book";
    if (!onGit())
        fs::create_directories(root / SnapshotHistory::folderName);
    auto session = BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5"));
    auto log = testing::messages(session.history());

    // Old bytes of "book.yaml" alone: no more page text than a book holds.
    ChangeNote large;
    large.files.push_back({"book.yaml", std::string(ChangeJournal::largestNote, 'x'),
                           Hash::sha256Hex("title: Fox\n")});
    try {
        ChangeJournal::write(session.history(), large);
        ADD_FAILURE() << "a note larger than any change was written";
    } catch (const CommandError &error) {
        EXPECT_THAT(error.what(), HasSubstr("too large"));
    }
    EXPECT_FALSE(ChangeJournal::isPending(session.history()));

    fs::rename(root / "pages", root / "pages-kept");
    fs::create_directory_symlink("pages-kept", root / "pages");
    // The link is an edit made outside Talewick, recorded as a step records
    // one before it writes.
    session.history().recordOutsideChanges({});
    log = testing::messages(session.history());
    auto files = testing::everyFile(root, false);
    try {
        session.run("text p02 <<<\nThe seed.\n>>>\n");
        ADD_FAILURE() << "a page was written through a link";
    } catch (const CommandError &error) {
        EXPECT_THAT(error.what(), HasSubstr("through the link pages"));
    }
    EXPECT_EQ(testing::everyFile(root, false), files);
    EXPECT_EQ(testing::messages(session.history()), log);
    EXPECT_FALSE(ChangeJournal::isPending(session.history()));
}

// A note that cannot be written is the book's first write failing: the
// error names the book, not the history's private folder.
TEST_P(ReceivedChangeNote, ANoteThatCannotBeWrittenNamesTheBook) {
    struct Case {
        const char *name;
        std::function<void(const fs::path &root, const fs::path &privateFolder)> block;
        std::function<void(const fs::path &root)> unblock;
    };
    auto everything = [](const fs::path &root, fs::perms perms) {
        for (const auto &entry : fs::recursive_directory_iterator(root))
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), perms, fs::perm_options::remove);
        fs::permissions(root, perms, fs::perm_options::remove);
    };
    const Case cases[] = {
        {"a file in the note's folder's place",
         [](const fs::path &, const fs::path &privateFolder) {
             fs::remove_all(privateFolder);
             testing::writeFile(privateFolder, "in the way");
         },
         [](const fs::path &) {}},
        {"a read-only book",
         [&](const fs::path &root, const fs::path &) {
             everything(root,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
         },
         [](const fs::path &root) {
             fs::permissions(root, fs::perms::owner_write, fs::perm_options::add);
             for (const auto &entry : fs::recursive_directory_iterator(root))
                 if (entry.is_directory() && !entry.is_symlink())
                     fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) == "a read-only book" && ::geteuid() == 0)
            continue; // permissions do not bind the superuser
        testing::TemporaryFolder folder;
        fs::path root = folder / "book";
        if (!onGit())
            fs::create_directories(root / SnapshotHistory::folderName);
        auto session = BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5"));
        c.block(root, session.history().privateFolder());
        try {
            session.run("text p02 <<<\nThe seed.\n>>>\n");
            ADD_FAILURE() << "the change was made";
        } catch (const std::system_error &error) {
            EXPECT_THAT(error.what(), HasSubstr("Cannot write the book " + root.string() + ": "));
            EXPECT_THAT(error.what(), ::testing::Not(HasSubstr("writing")));
        }
        c.unblock(root);
    }
}

} // namespace
} // namespace plumet
