// git's index of the book folder as git itself writes it (every version of
// its format, a sparse index, SHA-256 names), read by Talewick's reader and
// written back by its writer, each compared with what git says of it.
#include "History/Git/GitIndexFile.hpp"

#include "History/Git/GitIndexListing.hpp"
#include "History/Git/GitProgram.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"

#include "PlumetKit/History/HistoryFixture.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::AuthorsGit;
using testing::writeFile;

// Every entry of the index as "git ls-files --debug -s" lists it, folders of
// a sparse index among them.
std::vector<GitIndexFile::Entry> listedByGit(const AuthorsGit &git) {
    std::istringstream lines(
        git({"-c", "core.quotepath=off", "ls-files", "--debug", "-s", "--sparse"}));
    std::vector<GitIndexFile::Entry> entries;
    auto pair = [](const std::string &text, std::uint32_t &first, std::uint32_t &second) {
        std::sscanf(text.c_str(), "%u:%u", &first, &second);
    };
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  ")) {
            GitIndexFile::Entry entry;
            std::istringstream header(line.substr(0, line.find('\t')));
            header >> entry.mode >> entry.object >> entry.stage;
            entry.path = line.substr(line.find('\t') + 1);
            entries.push_back(entry);
            continue;
        }
        GitIndexFile::StatData &stat = entries.back().stat;
        auto value = [&](const char *name) {
            return line.substr(line.find(name) + std::string(name).size());
        };
        if (line.starts_with("  ctime: "))
            pair(value("ctime: "), stat.changedSeconds, stat.changedNanoseconds);
        else if (line.starts_with("  mtime: "))
            pair(value("mtime: "), stat.modifiedSeconds, stat.modifiedNanoseconds);
        else if (line.starts_with("  dev: ")) {
            stat.device = std::stoul(value("dev: "));
            stat.inode = std::stoul(value("ino: "));
        } else if (line.starts_with("  uid: ")) {
            stat.owner = std::stoul(value("uid: "));
            stat.group = std::stoul(value("gid: "));
        } else if (line.starts_with("  size: ")) {
            stat.size = std::stoul(value("size: "));
            unsigned long flags = std::stoul(value("flags: "), nullptr, 16);
            entries.back().assumeValid = flags & 0x8000;
            entries.back().skipWorktree = flags & 0x40000000;
            entries.back().intentToAdd = flags & 0x20000000;
        }
    }
    return entries;
}

// A book folder the author's git keeps, with an executable, a link, a
// folder in a folder and many paths that share their beginnings.
void makeRepository(const AuthorsGit &git, const std::vector<std::string> &init = {}) {
    fs::create_directories(git.root);
    std::vector<std::string> arguments = {"init", "-q", "-b", "main"};
    arguments.insert(arguments.end(), init.begin(), init.end());
    git(arguments);
    testing::writeSmallBook(git.root);
    for (int page = 3; page < 30; ++page) {
        // Named piece by piece: GCC 12 takes the sum for an overlapping copy.
        std::string name = "p";
        name += std::to_string(page);
        name += ".yaml";
        writeFile(git.root / "pages" / name, "template: top\n");
    }
    writeFile(git.root / "art/sketches/fox.png", "a sketch");
    writeFile(git.root / "notes.txt", "notes");
    writeFile(git.root / "tools/make.sh", "#!/bin/sh\n");
    fs::permissions(git.root / "tools/make.sh", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_symlink("images/p01.png", git.root / "cover.png");
    // Files older than the index git writes next: none of them racy.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    git({"add", "-A"});
    git({"commit", "-qm", "Start"});
}

struct Kind {
    const char *name;
    std::function<void(const AuthorsGit &git)> make;
    bool sha256 = false;
};

const std::vector<Kind> &kindsGitWrites() {
    static const std::vector<Kind> kinds = {
        {"version 2, as a commit leaves it", [](const AuthorsGit &git) { makeRepository(git); }},
        {"version 3, files outside the checkout and added with intent",
         [](const AuthorsGit &git) {
             makeRepository(git);
             git({"update-index", "--skip-worktree", "notes.txt", "art/sketches/fox.png"});
             writeFile(git.root / "later.txt", "later");
             git({"add", "-N", "later.txt"});
         }},
        {"version 4, paths written as the change from the one before",
         [](const AuthorsGit &git) {
             makeRepository(git);
             git({"update-index", "--index-version", "4"});
         }},
        {"a sparse index leaving folders out whole",
         [](const AuthorsGit &git) {
             makeRepository(git);
             git({"config", "index.sparse", "true"});
             git({"sparse-checkout", "set", "--cone", "pages", "images"});
         }},
        {"SHA-256 names",
         [](const AuthorsGit &git) { makeRepository(git, {"--object-format=sha256"}); }, true},
        {"the sides of a conflict",
         [](const AuthorsGit &git) {
             makeRepository(git);
             git({"checkout", "-q", "-b", "other"});
             writeFile(git.root / "notes.txt", "theirs");
             git({"commit", "-qam", "Theirs"});
             git({"checkout", "-q", "main"});
             writeFile(git.root / "notes.txt", "ours");
             git({"commit", "-qam", "Ours"});
             git({"merge", "-q", "other"}, std::nullopt, true);
         }},
        {"split in two files, then changed: entries replaced, removed, added and left out",
         [](const AuthorsGit &git) {
             makeRepository(git);
             git({"update-index", "--split-index"});
             writeFile(git.root / "pages/p5.yaml", "template: cloud\n");
             writeFile(git.root / "added.txt", "added");
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             git({"add", "pages/p5.yaml", "added.txt"});
             git({"rm", "-q", "--cached", "pages/p7.yaml"});
             git({"update-index", "--skip-worktree", "notes.txt"});
         }},
        {"split in two files, with paths written as the change from the one before",
         [](const AuthorsGit &git) {
             makeRepository(git);
             git({"update-index", "--index-version", "4", "--split-index"});
             writeFile(git.root / "pages/p5.yaml", "template: cloud\n");
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             git({"add", "pages/p5.yaml"});
             git({"rm", "-q", "--cached", "pages/p7.yaml"});
         }},
        {"split in two files, with a sparse checkout",
         [](const AuthorsGit &git) {
             makeRepository(git);
             git({"sparse-checkout", "set", "--no-sparse-index", "--cone", "pages"});
             git({"update-index", "--split-index"});
         }},
        {"git's own extensions: the cached trees, the untracked files, the entries' offsets",
         [](const AuthorsGit &git) {
             makeRepository(git);
             git({"-c", "core.untrackedCache=true", "-c", "index.recordEndOfIndexEntries=true",
                  "-c", "index.recordOffsetTable=true", "-c", "index.threads=2", "status",
                  "--porcelain"});
         }},
    };
    return kinds;
}

TEST(GitIndexFile, ReadsEveryKindOfIndexGitWritesAsGitListsIt) {
    testing::GitIsolation isolation;
    for (const Kind &kind : kindsGitWrites()) {
        SCOPED_TRACE(kind.name);
        testing::TemporaryFolder folder;
        AuthorsGit git{folder / "book"};
        kind.make(git);
        std::optional<GitIndexFile::Index> index =
            GitIndexFile::read(git.root / ".git", kind.sha256);
        ASSERT_TRUE(index);
        EXPECT_EQ(index->entries, listedByGit(git));
        EXPECT_EQ(index->modified, FileSystem::stamp(git.root / ".git/index")->modified);
        // git's own listing, which stands in for this reading of an index
        // it does not read, gives the same entries.
        EXPECT_EQ(GitIndexListing::list(GitProgram(testing::gitProgram, git.root), kind.sha256),
                  *index);
    }
}

// A listing git gives of an index it misread (one cut short, read past its
// end) lists what comes: anything but entries as git lists them, in git's
// order and each once, is no index. An entry at a path git never writes
// into an index is left out, and the rest still read.
TEST(GitIndexFile, GitsListingOfAnIndexItMisreadIsNoIndex) {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    AuthorsGit git{folder / "book"};
    makeRepository(git);
    const GitProgram program(testing::gitProgram, git.root);
    const std::string listing =
        program.output({"ls-files", "--stage", "--debug", "--sparse", "-z"});
    std::optional<std::vector<GitIndexFile::Entry>> read = GitIndexListing::parse(listing, false);
    ASSERT_TRUE(read);
    ASSERT_EQ(*read, GitIndexFile::read(git.root / ".git", false)->entries);
    // Each entry of the listing, as git wrote it.
    std::vector<std::string> entries;
    for (std::size_t at = 0; at < listing.size();) {
        std::size_t end = listing.find("flags: ", listing.find('\0', at));
        end = listing.find('\n', end) + 1;
        entries.push_back(listing.substr(at, end - at));
        at = end;
    }
    ASSERT_GE(entries.size(), 3u);
    auto joined = [](const std::vector<std::string> &parts) {
        std::string text;
        for (const std::string &part : parts)
            text += part;
        return text;
    };
    auto changed = [&](std::size_t index, const std::string &from, const std::string &to) {
        std::vector<std::string> parts = entries;
        parts[index].replace(parts[index].find(from), from.size(), to);
        return joined(parts);
    };
    std::vector<std::string> swapped = entries, twice = entries;
    std::swap(swapped[0], swapped[1]);
    twice.insert(twice.begin() + 1, entries[0]);
    std::string cut = listing.substr(0, listing.size() - 20);
    struct Case {
        const char *name;
        std::string listing;
    };
    const Case cases[] = {
        {"entries out of order", joined(swapped)},
        {"an entry twice", joined(twice)},
        {"a mode git never writes", changed(0, "100644 ", "100664 ")},
        {"an id cut short", changed(0, " " + read->front().object, " abc")},
        {"a side of a conflict past the last", changed(0, " 0\t", " 7\t")},
        {"a line of the state missing", changed(1, "  uid: ", "")},
        {"a number that does not read", changed(1, "size: ", "size: -")},
        {"cut short", cut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GitIndexListing::parse(c.listing, false), std::nullopt);
    }
    for (const char *path : {"../outside", "/etc/passwd", ".git/config", "pages/.GIT/x"}) {
        SCOPED_TRACE(path);
        std::string odd = entries[0];
        odd.replace(odd.find('\t') + 1, read->front().path.size(), path);
        std::vector<std::string> parts = entries;
        parts.insert(parts.begin() + 1, odd);
        EXPECT_EQ(GitIndexListing::parse(joined(parts), false), read);
    }
}

// Written back, each index is the same to git, which finds every file as
// clean (or changed, or in conflict) as before.
TEST(GitIndexFile, WritesAnIndexGitReadsAsItsOwn) {
    testing::GitIsolation isolation;
    for (const Kind &kind : kindsGitWrites()) {
        SCOPED_TRACE(kind.name);
        testing::TemporaryFolder folder;
        AuthorsGit git{folder / "book"};
        kind.make(git);
        std::optional<GitIndexFile::Index> index =
            GitIndexFile::read(git.root / ".git", kind.sha256);
        ASSERT_TRUE(index);
        const std::vector<GitIndexFile::Entry> listed = listedByGit(git);
        const std::string status = git({"status", "--porcelain"});
        fs::remove(git.root / ".git/index");
        writeFile(git.root / ".git/index", GitIndexFile::encode(index->entries, kind.sha256));

        EXPECT_EQ(listedByGit(git), listed);
        EXPECT_EQ(git({"status", "--porcelain"}), status);
        EXPECT_THAT(git({"fsck", "--no-progress"}, std::nullopt, true),
                    ::testing::Not(::testing::HasSubstr("error")));
    }
}

// The bytes of an index with its checksum.
std::string withChecksum(const std::string &body) {
    std::string sum = Hash::sha1Hex(body), bytes;
    for (std::size_t i = 0; i < sum.size(); i += 2)
        bytes += static_cast<char>(std::stoi(sum.substr(i, 2), nullptr, 16));
    return body + bytes;
}

GitIndexFile::Entry fileEntry(const std::string &path) {
    return {path, "100644", std::string(40, 'a')};
}

// An index is the sender's: one that is anything but what git writes reads
// as none, which vouches for no file, and nothing in it is followed.
TEST(GitIndexFile, ReadsNoIndexGitWouldNotHaveWritten) {
    const std::string good = GitIndexFile::encode({fileEntry("a.txt"), fileEntry("b.txt")}, false);
    const std::string body = good.substr(0, good.size() - 20);
    ASSERT_TRUE(GitIndexFile::decode(good, false));
    auto patched = [&](std::size_t at, const std::string &bytes) {
        std::string changed = body;
        changed.replace(at, bytes.size(), bytes);
        return withChecksum(changed);
    };
    struct Case {
        const char *name;
        std::string bytes;
    };
    const std::size_t entry = 62 + 5 + 5; // an entry of a five-letter path and its NULs
    const Case cases[] = {
        {"bytes of no index", std::string(200, 'x')},
        {"cut short", good.substr(0, good.size() / 2)},
        {"SHA-256 names read as SHA-1", GitIndexFile::encode({fileEntry("a.txt")}, true)},
        {"billions of entries claimed", patched(8, std::string("\xff\xff\xff\xff", 4))},
        {"a version git never wrote", patched(4, std::string("\0\0\0\x05", 4))},
        {"entries out of order", withChecksum(body.substr(0, 12) + body.substr(12 + entry, entry) +
                                              body.substr(12, entry))},
        {"a path out of the book", GitIndexFile::encode({fileEntry("../x")}, false)},
        {"a path climbing out", GitIndexFile::encode({fileEntry("pages/../../x")}, false)},
        {"a path into the repository", GitIndexFile::encode({fileEntry(".git/config")}, false)},
        {"a path into the repository in capitals",
         GitIndexFile::encode({fileEntry(".GIT/config")}, false)},
        {"an absolute path", GitIndexFile::encode({fileEntry("/etc/passwd")}, false)},
        {"a mode git never writes", patched(12 + 24, std::string("\0\0\x81\xb4", 4))},
        {"a part git refuses to read", withChecksum(body + "abcd" + std::string(4, '\0'))},
        {"an index split in two files", withChecksum(body + "link" + std::string(4, '\0'))},
        {"a part longer than the file", withChecksum(body + "TREE" + std::string("\0\0\1\0", 4))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GitIndexFile::decode(c.bytes, false), std::nullopt);
    }
    // A part git may pass over, no checksum at all, as git writes it when
    // told to skip it, and a checksum that does not match, which git looks
    // at only in "git fsck", still read.
    EXPECT_TRUE(GitIndexFile::decode(withChecksum(body + "ABCD" + std::string(4, '\0')), false));
    EXPECT_TRUE(GitIndexFile::decode(body + std::string(20, '\0'), false));
    EXPECT_TRUE(GitIndexFile::decode(body + std::string(20, '\x01'), false));
}

TEST(GitIndexFile, ReadsNothingButARegularFileNoLargerThanAnyIndex) {
    testing::TemporaryFolder folder;
    const fs::path dotGit = folder / "book/.git";
    const std::string index = GitIndexFile::encode({fileEntry("a.txt")}, false);
    writeFile(folder / "elsewhere", index);
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a link to an index", [&] { fs::create_symlink(folder / "elsewhere", dotGit / "index"); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo((dotGit / "index").c_str(), 0600), 0); }},
        {"a folder", [&] { fs::create_directories(dotGit / "index"); }},
        {"larger than any index",
         [&] {
             writeFile(dotGit / "index", index);
             fs::resize_file(dotGit / "index", GitIndexFile::largestIndex + 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dotGit);
        fs::create_directories(dotGit);
        c.make();
        EXPECT_EQ(GitIndexFile::read(dotGit, false), std::nullopt);
    }
}

// The bytes of one of git's compressed bitmaps of `bits` bits: the words as
// they stand (marker words among them).
std::string ewah(std::uint32_t bits, const std::vector<std::uint64_t> &words) {
    std::string bytes;
    auto add = [&](std::uint64_t value, int count) {
        for (int shift = (count - 1) * 8; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xff);
    };
    add(bits, 4);
    add(words.size(), 4);
    for (std::uint64_t word : words)
        add(word, 8);
    add(0, 4);
    return bytes;
}

// A bitmap setting positions below 64: a marker of one word as it stands,
// then the word.
std::string bitsAt(const std::vector<unsigned> &positions) {
    std::uint64_t word = 0;
    for (unsigned position : positions)
        word |= std::uint64_t(1) << position;
    return ewah(positions.empty() ? 0 : 64, {std::uint64_t(1) << 33, word});
}

// A split index holding `own` entries and a link part `link` (the shared
// index's id and its bitmaps).
std::string splitIndex(const std::vector<GitIndexFile::Entry> &own, const std::string &link) {
    std::string index = GitIndexFile::encode(own, false);
    index.resize(index.size() - 20);
    index += "link";
    for (int shift = 24; shift >= 0; shift -= 8)
        index += static_cast<char>((link.size() >> shift) & 0xff);
    return withChecksum(index + link);
}

// A split index reads only with the shared index its link names, whole, and
// only as git would merge the two: every place a bitmap names is one of the
// shared index's, and no entry is both removed and replaced or comes twice.
TEST(GitIndexFile, ReadsASplitIndexOnlyWithItsSharedIndexAsGitMergesThem) {
    const std::string shared =
        GitIndexFile::encode({fileEntry("a.txt"), fileEntry("b.txt")}, false);
    const std::string id = shared.substr(shared.size() - 20);
    auto sharedIndex = [&](const std::string &hex) -> std::optional<std::string> {
        if (hex != Hash::hex(reinterpret_cast<const std::uint8_t *>(id.data()), id.size()))
            return std::nullopt;
        return shared;
    };
    GitIndexFile::Entry replacing = fileEntry("");
    replacing.object = std::string(40, 'b');
    replacing.skipWorktree = true;
    const std::string none = bitsAt({});

    // The shared entries as they stand; then the first gone, the second
    // replaced, and one added.
    std::optional<GitIndexFile::Index> whole =
        GitIndexFile::decode(splitIndex({}, id + none + none), false, sharedIndex);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->entries, GitIndexFile::decode(shared, false)->entries);
    std::optional<GitIndexFile::Index> changed = GitIndexFile::decode(
        splitIndex({replacing, fileEntry("c.txt")}, id + bitsAt({0}) + bitsAt({1})), false,
        sharedIndex);
    ASSERT_TRUE(changed);
    GitIndexFile::Entry replaced = replacing;
    replaced.path = "b.txt";
    EXPECT_EQ(changed->entries, (std::vector<GitIndexFile::Entry>{replaced, fileEntry("c.txt")}));
    // An id alone is a link with nothing removed or replaced.
    ASSERT_TRUE(GitIndexFile::decode(splitIndex({fileEntry("c.txt")}, id), false, sharedIndex));

    struct Case {
        const char *name;
        std::string bytes;
        GitIndexFile::SharedIndexReader sharedIndex;
    };
    const std::string otherIndex = GitIndexFile::encode({fileEntry("a.txt")}, false);
    const std::string splitShared = splitIndex({}, id);
    const Case cases[] = {
        {"no shared index to read", splitIndex({}, id + none + none), {}},
        {"a shared index that is not there", splitIndex({}, id + none + none),
         [](const std::string &) { return std::nullopt; }},
        {"another index in the shared index's place", splitIndex({}, id + none + none),
         [&](const std::string &) { return otherIndex; }},
        {"a shared index split in its turn",
         splitIndex({}, splitShared.substr(splitShared.size() - 20) + none + none),
         [&](const std::string &) { return splitShared; }},
        {"a removal past the shared entries", splitIndex({}, id + bitsAt({2}) + none), sharedIndex},
        {"a run of billions of removals",
         splitIndex({}, id + ewah(64, {1 | (std::uint64_t(0xffffffff) << 1)}) + none), sharedIndex},
        {"more words than the link holds", splitIndex({}, id + ewah(64, {}).replace(7, 1, "\x09")),
         sharedIndex},
        {"an entry removed and replaced", splitIndex({replacing}, id + bitsAt({1}) + bitsAt({1})),
         sharedIndex},
        {"a replacing entry with a name of its own",
         splitIndex({fileEntry("c.txt")}, id + none + bitsAt({1})), sharedIndex},
        {"more replaced than the split index holds",
         splitIndex({replacing}, id + none + bitsAt({0, 1})), sharedIndex},
        {"an added entry the shared index holds",
         splitIndex({fileEntry("a.txt")}, id + none + none), sharedIndex},
        {"bytes after the bitmaps", splitIndex({}, id + none + none + "x"), sharedIndex},
        {"a link too short for an id", splitIndex({}, id.substr(0, 19)), sharedIndex},
        {"a name git never writes outside a split index", GitIndexFile::encode({replacing}, false),
         sharedIndex},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GitIndexFile::decode(c.bytes, false, c.sharedIndex), std::nullopt);
    }
}

// A split index git wrote reads as none when its shared index is not a
// regular file no larger than any index, beside it.
TEST(GitIndexFile, ReadsNoSplitIndexWhoseSharedIndexIsNotARegularFileBesideIt) {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    AuthorsGit git{folder / "book"};
    makeRepository(git);
    git({"update-index", "--split-index"});
    const fs::path dotGit = git.root / ".git";
    ASSERT_TRUE(GitIndexFile::read(dotGit, false));
    fs::path sharedPath;
    for (const auto &entry : fs::directory_iterator(dotGit))
        if (entry.path().filename().string().starts_with("sharedindex."))
            sharedPath = entry.path();
    ASSERT_FALSE(sharedPath.empty());
    const std::string shared = *FileSystem::readRegularFileStart(sharedPath, 1 << 20);
    writeFile(folder / "elsewhere", shared);
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"missing", [] {}},
        {"a link to it", [&] { fs::create_symlink(folder / "elsewhere", sharedPath); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(sharedPath.c_str(), 0600), 0); }},
        {"a folder", [&] { fs::create_directories(sharedPath); }},
        {"larger than any index",
         [&] {
             writeFile(sharedPath, shared);
             fs::resize_file(sharedPath, GitIndexFile::largestIndex + 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(sharedPath);
        c.make();
        EXPECT_EQ(GitIndexFile::read(dotGit, false), std::nullopt);
    }
}

// As git judges an entry: its file's state must be the one kept, and the
// file must have been written before the index, or it proves nothing.
TEST(GitIndexFile, AnEntryVouchesForAFileOnlyAsGitWouldTrustIt) {
    testing::TemporaryFolder folder;
    writeFile(folder / "file", "contents");
    const FileStamp stamp = *FileSystem::stamp(folder / "file");
    const long long later = stamp.modified + 1'000'000;
    GitIndexFile::Entry entry = fileEntry("file");
    entry.stat = GitIndexFile::statData(stamp);
    struct Case {
        const char *name;
        std::function<void(GitIndexFile::Entry &, FileStamp &, long long &indexTime)> change;
        bool vouches;
    };
    const Case cases[] = {
        {"the state kept, the index written after", [](auto &, auto &, auto &) {}, true},
        {"the index written in the same instant",
         [&](auto &, auto &, long long &indexTime) { indexTime = stamp.modified; }, false},
        {"the index written before", [&](auto &, auto &, long long &t) { t = stamp.modified - 1; },
         false},
        {"another size", [](auto &, FileStamp &s, auto &) { s.size += 1; }, false},
        {"written again within the second", [](auto &, FileStamp &s, auto &) { s.modified += 1; },
         false},
        {"another file in its place", [](auto &, FileStamp &s, auto &) { s.inode += 1; }, false},
        {"its size emptied by git", [](GitIndexFile::Entry &e, auto &, auto &) { e.stat.size = 0; },
         false},
        {"outside the checkout",
         [](GitIndexFile::Entry &e, auto &, auto &) { e.skipWorktree = true; }, false},
        {"added with intent only",
         [](GitIndexFile::Entry &e, auto &, auto &) { e.intentToAdd = true; }, false},
        {"a side of a conflict", [](GitIndexFile::Entry &e, auto &, auto &) { e.stage = 2; },
         false},
        {"a link", [](GitIndexFile::Entry &e, auto &, auto &) { e.mode = "120000"; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GitIndexFile::Entry judged = entry;
        FileStamp found = stamp;
        long long indexTime = later;
        c.change(judged, found, indexTime);
        EXPECT_EQ(GitIndexFile::vouchesFor(judged, found, indexTime), c.vouches);
    }
}

} // namespace
} // namespace plumet
