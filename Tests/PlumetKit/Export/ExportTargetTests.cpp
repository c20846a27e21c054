// What stands at an export's target decides what the export may do there. A
// received book is outside input: its "exports" folder may hold a device
// node, a FIFO or a socket under an export's name (a tar unpacked as root
// keeps them). A PDF replaces only a regular file and the page pictures go
// only into a folder, each once it is whole; a symbolic link is replaced
// itself, never followed; anything else is refused with the reason, never
// opened.
#include "Export/ExporterSteps.hpp"

#include "PlumetKit/Export/ExportFixtures.hpp"
#include "Support/FullDisk.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plumet {
namespace {

using namespace plumet::testing;
namespace fs = std::filesystem;
using Kind = Exporter::Kind;

// Everything below a folder by its path from there: a file as its size and
// a digest of its bytes, a link as where it leads, anything else as its kind
// and inode (a refused node must be the very one that was there).
std::string fileSummary(const std::string &bytes) {
    return bytes.substr(0, 4) + "… " + std::to_string(bytes.size()) + " bytes, digest " +
           std::to_string(std::hash<std::string>{}(bytes));
}

std::map<std::string, std::string> entriesBelow(const fs::path &folder) {
    std::map<std::string, std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        std::string &seen = entries[entry.path().lexically_relative(folder).string()];
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        if (S_ISLNK(info.st_mode))
            seen = "link to " + fs::read_symlink(entry.path()).string();
        else if (S_ISREG(info.st_mode))
            seen = fileSummary(readFile(entry.path()));
        else
            seen = "mode " + std::to_string(info.st_mode & S_IFMT) + " inode " +
                   std::to_string(info.st_ino);
    }
    return entries;
}

enum class Node { fifo, socket, device, folder, file };

// Makes the node; false when this user may not (a device node needs root).
// The device is the null device's twin: nothing is harmed if it is written.
bool make(Node node, const fs::path &at) {
    switch (node) {
    case Node::fifo:
        return ::mkfifo(at.c_str(), 0600) == 0;
    case Node::socket:
        return ::mknod(at.c_str(), S_IFSOCK | 0600, 0) == 0;
    case Node::device:
        return ::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    case Node::folder:
        return fs::create_directory(at);
    case Node::file:
        writeFile(at, "the earlier file");
        return true;
    }
    return false;
}

// Reads whatever is written into a FIFO while the object lives, so that a
// writer that opens it waits neither for a reader nor for room in the pipe:
// an export that wrote into it fails its test instead of hanging it.
class FIFODrain {
  public:
    explicit FIFODrain(const fs::path &fifo)
        : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] {
              char buffer[1 << 16];
              while (!stop_) {
                  if (::read(fd_, buffer, sizeof buffer) <= 0)
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~FIFODrain() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    FIFODrain(const FIFODrain &) = delete;
    FIFODrain &operator=(const FIFODrain &) = delete;

  private:
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The export's error code and message, or nothing when it ran to its end.
// `whileWriting`, when given, runs once as the first page is laid out.
std::optional<std::string> exportTo(Kind kind, const fs::path &root, const fs::path &to,
                                    int pages = 1, const std::function<void()> &whileWriting = {}) {
    Layouts layouts;
    std::once_flag once;
    auto layouter = [&, inner = layouts.layouter()](const Page &page) {
        if (whileWriting)
            std::call_once(once, whileWriting);
        return inner(page);
    };
    try {
        Exporter::exportWith(bookOf(pages), root, "en", kind, to, 10, layouter);
    } catch (const ExportError &error) {
        return std::to_string(error.code()) + " " + error.message();
    } catch (const std::exception &error) {
        return std::string("not an export error: ") + error.what();
    }
    return std::nullopt;
}

TEST(ExportTargets, OnlyAFileOrFolderOrLinkIsReplacedAndAnythingElseIsRefusedUnopened) {
    const std::string notFile = ": it is not a regular file";
    const std::string notFolder = ": it is not a folder";
    struct Case {
        Kind kind;
        Node node;
        bool linked;                        // the target is a link to the node
        std::optional<std::string> refusal; // absent: the target is replaced
    };
    const Case cases[] = {
        {Kind::amazonInterior, Node::fifo, false, notFile},
        {Kind::amazonInterior, Node::socket, false, notFile},
        {Kind::home, Node::device, false, notFile},
        {Kind::amazonCover, Node::folder, false, notFile},
        {Kind::home, Node::file, true, std::nullopt},
        {Kind::amazonInterior, Node::device, true, std::nullopt},
        {Kind::amazonInterior, Node::fifo, true, std::nullopt},
        {Kind::images, Node::fifo, false, notFolder},
        {Kind::images, Node::device, false, notFolder},
        {Kind::images, Node::file, false, notFolder},
        {Kind::images, Node::folder, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        TempFolder folder;
        fs::path out = folder / "out";
        fs::path elsewhere = folder / "elsewhere";
        fs::create_directories(out);
        fs::create_directories(elsewhere);
        fs::path to = out / (c.kind == Kind::images ? "pages" : "book.pdf");
        fs::path node = c.linked ? elsewhere / "node" : to;
        if (!make(c.node, node))
            continue; // a device node needs root
        if (c.linked)
            fs::create_symlink(node, to);
        if (c.node == Node::folder && c.linked)
            writeFile(node / "page-01.png", "a picture of the linked folder");
        auto before = entriesBelow(folder.path());

        std::optional<std::string> error;
        {
            std::optional<FIFODrain> drain;
            if (c.node == Node::fifo)
                drain.emplace(node);
            error = exportTo(c.kind, folder / "book", to);
        }

        if (c.refusal) {
            EXPECT_EQ(error, "1 Cannot write " + to.string() + *c.refusal);
            EXPECT_EQ(entriesBelow(folder.path()), before);
            continue;
        }
        EXPECT_EQ(error, std::nullopt);
        // Read only what is no longer the link: through it may lie a FIFO.
        if (fs::is_symlink(to)) {
            ADD_FAILURE() << "the export went through the link";
            continue;
        }
        std::string written = readFile(c.kind == Kind::images ? to / "page-01.png" : to);
        EXPECT_TRUE(written.starts_with(c.kind == Kind::images ? "\x89PNG" : "%PDF"));
        auto after = entriesBelow(folder.path());
        for (const auto &[path, seen] : before) {
            if (!path.starts_with("out")) {
                EXPECT_EQ(after[path], seen) << path << " changed through the link";
            }
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1)
            << "a temporary file is left beside the export";
    }
}

// A disk that fills up, or a file that may grow no further, while an export
// writes: the export says why, and the earlier export stays as it was with
// nothing left beside it.
TEST(ExportTargets, AFailedWriteIsToldWithTheSystemsReasonAndLeavesTheEarlierExport) {
    struct Case {
        Kind kind;
        bool fullDisk; // else a limit on the size of files
    };
    const Case cases[] = {
        {Kind::home, false},
        {Kind::images, false},
        {Kind::home, true},
        {Kind::images, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fullDisk ? "full disk, " : "size limit, ") +
                     (c.kind == Kind::images ? "images" : "home"));
        TempFolder folder;
        fs::path out = folder / "out";
        std::optional<SmallDisk> disk;
        if (c.fullDisk && !disk.emplace(out, 1 << 20).mounted())
            continue; // only root may mount the small disk
        fs::create_directories(out);
        fs::path to = out / (c.kind == Kind::images ? "pages" : "home.pdf");
        const fs::path root = folder / "book";
        ASSERT_EQ(exportTo(c.kind, root, to, 2), std::nullopt);
        auto before = entriesBelow(out);

        std::optional<std::string> error;
        std::string reason;
        if (c.fullDisk) {
            std::ofstream filler(out / "filler", std::ios::binary);
            std::string block(1 << 16, 'x');
            while (filler.write(block.data(), std::streamsize(block.size())))
                ;
            filler.close();
            error = exportTo(c.kind, root, to, 2);
            fs::remove(out / "filler");
            reason = "No space left on device";
        } else {
            FileSizeLimit limit(16);
            error = exportTo(c.kind, root, to, 2);
            reason = "File too large";
        }
        if (c.kind == Kind::images) {
            EXPECT_EQ(error, "5 Cannot finish writing the picture file " +
                                 (to / "page-01.png").string() + ": " + reason);
        } else {
            EXPECT_EQ(error, "1 Cannot write " + to.string() + ": " + reason);
        }
        EXPECT_EQ(entriesBelow(out), before);
    }
}

// Each page picture replaces its file whole: an export that fails part way
// leaves every file the earlier picture or the new one, each whole, and
// removes nothing. One that succeeds removes the page pictures it did not
// write (a longer book's last pages), each only while it is a regular file
// of exactly a page picture's name, never through a link, and what killed
// exports left of their pictures; everything else in the folder stays as the
// same files (the author's notes, a folder, a file another user owns, a
// folder or a link under a page picture's name). No picture is written
// through a link.
TEST(ImagesExport, EachPictureReplacesItsFileAndOnlyStalePicturesGo) {
    TempFolder folder;
    const fs::path root = folder / "book";
    const fs::path pages = folder / "out" / "pages";
    Layouts earlier;
    for (int i = 1; i <= 20; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "p%02d", i);
        earlier.special[id] = layoutWithText(id, "Earlier", 100, 300);
    }
    ASSERT_EQ(
        Exporter::exportWith(bookOf(20), root, "en", Kind::images, pages, 10, earlier.layouter())
            .files.size(),
        20u);
    writeFile(pages / "notes.txt", "the author's notes");
    fs::create_directories(pages / "drafts");
    writeFile(pages / "drafts" / "sketch.txt", "a sketch");
    for (const char *longer : {"page-21.png", "page-22.png", "page-100.png"})
        writeFile(pages / longer, "a page of a longer book");
    for (const char *notAPage : {"page-7.png", "page-007.png", "page-00.png", "page-21.PNG"})
        writeFile(pages / notAPage, "not named as the export names its pictures");
    writeFile(pages / "theirs.txt", "another user's file");
    writeFile(pages / "page-23.png", "another user's stale page");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((pages / "theirs.txt").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown((pages / "page-23.png").c_str(), 65534, 65534), 0);
    }
    fs::create_directories(pages / "page-24.png");
    writeFile(folder / "outside.png", "a file outside");
    fs::create_symlink(folder / "outside.png", pages / "page-25.png");
    fs::remove(pages / "page-02.png");
    fs::create_symlink(folder / "outside.png", pages / "page-02.png");
    // What killed exports left, and files of the author's named like it.
    writeFile(pages / "page-03.png.tmp-0123abcd", "half a picture");
    writeFile(pages / "notes.txt.tmp-89abcdef", "the author's");
    fs::permissions(pages, fs::perms(0750));
    const auto before = entriesBelow(folder / "out");
    struct stat notes {};
    ::lstat((pages / "notes.txt").c_str(), &notes);

    // Page 20 cannot be laid out: the run ends after the first pages are made.
    auto layoutFailing = [&](const Page &page) -> PageLayout {
        if (page.id == "p20")
            throw std::runtime_error("cannot lay page 20 out");
        return layoutWithText(page.id, "New", 100, 300);
    };
    EXPECT_THROW(
        Exporter::exportWith(bookOf(20), root, "en", Kind::images, pages, 10, layoutFailing),
        std::runtime_error);
    auto afterFailure = entriesBelow(folder / "out");
    for (const auto &[path, seen] : before) {
        if (!afterFailure.contains(path)) {
            ADD_FAILURE() << path << " went with a failed export";
        } else if (afterFailure.at(path) != seen) {
            EXPECT_TRUE(path.starts_with("pages/page-") &&
                        afterFailure.at(path).starts_with("\x89PNG"))
                << path << " is neither the earlier file nor a new picture";
        }
    }
    for (const auto &[path, seen] : afterFailure)
        EXPECT_TRUE(before.contains(path)) << path << " is left by the failed export";

    Layouts renewed;
    auto result =
        Exporter::exportWith(bookOf(18), root, "en", Kind::images, pages, 10, renewed.layouter());
    ASSERT_EQ(result.files.size(), 18u);
    EXPECT_EQ(result.notes, std::vector<std::string>{"18 PNG files at 10 ppi."});
    auto after = entriesBelow(folder / "out");
    std::set<std::string> pictures;
    for (const auto &[path, seen] : after) {
        if (seen.starts_with("\x89PNG"))
            pictures.insert(path);
    }
    std::set<std::string> expected;
    for (int i = 1; i <= 18; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pages/page-%02d.png", i);
        expected.insert(name);
        EXPECT_NE(after[name], before.at(name)) << name << " is not written anew";
    }
    EXPECT_EQ(pictures, expected);
    for (const char *gone :
         {"pages/page-19.png", "pages/page-20.png", "pages/page-21.png", "pages/page-22.png",
          "pages/page-23.png", "pages/page-100.png", "pages/page-03.png.tmp-0123abcd"})
        EXPECT_FALSE(after.contains(gone)) << gone << " is left";
    for (const char *kept :
         {"pages/notes.txt", "pages/drafts", "pages/drafts/sketch.txt", "pages/page-7.png",
          "pages/page-007.png", "pages/page-00.png", "pages/page-21.PNG", "pages/theirs.txt",
          "pages/page-25.png", "pages/notes.txt.tmp-89abcdef"})
        EXPECT_EQ(after[kept], before.at(kept)) << kept;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(pages / "page-24.png")));
    EXPECT_FALSE(fs::is_symlink(pages / "page-02.png")) << "the link is written through";
    EXPECT_EQ(readFile(folder / "outside.png"), "a file outside");
    struct stat kept {};
    ::lstat((pages / "notes.txt").c_str(), &kept);
    EXPECT_EQ(kept.st_ino, notes.st_ino) << "the author's file is not the same file";
    EXPECT_EQ(fs::status(pages).permissions(), fs::perms(0750));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "out"), fs::directory_iterator()), 1)
        << "something is left beside the folder";
}

// The pictures go into the folder given, whatever it holds and wherever it
// lies: a folder of the author's files, one that holds folders of its own,
// the root of a disk mounted on it (a USB stick), one with a disk mounted on
// a folder in it, and one the author adds to while the export writes. The
// folder stays the very folder it was, its files the same files, and only
// the stale page picture goes.
TEST(ImagesExport, AnyFolderTakesThePicturesAndKeepsWhatItHolds) {
    enum class Change { none, file, folder, diskOnIt, diskOnAFolder };
    struct Case {
        Change change;
        bool whileWriting;
    };
    const Case cases[] = {
        {Change::none, false},         {Change::file, true},      {Change::folder, false},
        {Change::folder, true},        {Change::diskOnIt, false}, {Change::diskOnAFolder, false},
        {Change::diskOnAFolder, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        TempFolder folder;
        const fs::path root = folder / "book";
        const fs::path out = folder / "out";
        const fs::path pages = out / "pages";
        std::optional<SmallDisk> disk; // unmounted before the folder goes
        if (c.change == Change::diskOnIt && !disk.emplace(pages, 1 << 22).mounted())
            continue; // only root may mount
        ASSERT_EQ(exportTo(Kind::images, root, pages, 2), std::nullopt);
        writeFile(pages / "notes.txt", "the author's notes");
        writeFile(pages / "page-13.png", "a page of a longer book");
        auto inode = [](const fs::path &path) {
            struct stat info {};
            ::lstat(path.c_str(), &info);
            return info.st_ino;
        };
        const ino_t notes = inode(pages / "notes.txt");
        const ino_t firstPage = inode(pages / "page-01.png");
        const ino_t theFolder = inode(pages);
        bool changed = true;
        auto change = [&] {
            if (c.change == Change::file)
                writeFile(pages / "cover.txt", "the author's cover text");
            if (c.change == Change::folder && fs::create_directories(pages / "drafts"))
                writeFile(pages / "drafts" / "sketch.txt", "a sketch");
            if (c.change == Change::diskOnAFolder) {
                changed = disk.emplace(pages / "disk", 1 << 20).mounted();
                if (changed)
                    writeFile(pages / "disk" / "on-the-disk.txt", "on another disk");
            }
        };
        if (!c.whileWriting)
            change();
        std::optional<std::string> error = exportTo(
            Kind::images, root, pages, 2, c.whileWriting ? change : std::function<void()>());
        if (!changed)
            continue; // only root may mount

        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(inode(pages), theFolder) << "the folder is not the same folder";
        auto after = entriesBelow(pages);
        EXPECT_TRUE(after["page-01.png"].starts_with("\x89PNG"));
        EXPECT_NE(inode(pages / "page-01.png"), firstPage) << "the page is not written anew";
        EXPECT_FALSE(after.contains("page-13.png")) << "the stale page is left";
        EXPECT_EQ(inode(pages / "notes.txt"), notes) << "the author's file is not the same file";
        EXPECT_EQ(after["notes.txt"], fileSummary("the author's notes"));
        if (c.change == Change::file) {
            EXPECT_EQ(after["cover.txt"], fileSummary("the author's cover text"));
        }
        if (c.change == Change::folder) {
            EXPECT_EQ(after["drafts/sketch.txt"], fileSummary("a sketch"));
        }
        if (c.change == Change::diskOnAFolder) {
            EXPECT_EQ(after["disk/on-the-disk.txt"], fileSummary("on another disk"));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1)
            << "something left beside the folder";
    }
}

} // namespace
} // namespace plumet
