// What stands at an export's target decides what the export may do there. A
// received book is outside input: its "exports" folder may hold a device
// node, a FIFO or a socket under an export's name (a tar unpacked as root
// keeps them). A PDF replaces only a regular file and the page pictures only
// a folder, and only once they are whole; a symbolic link is replaced itself,
// never followed; anything else is refused with the reason, never opened.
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

// The page pictures replace their folder whole: an export that fails part
// way leaves the earlier pictures as they were, never a mix of old and new
// pages; one that succeeds keeps what else the folder held (the author's
// own files, a stale page of a longer book) and writes no picture through a
// link. What a killed export left beside the folder goes with the next one.
TEST(ImagesExport, ReplacesTheFolderWholeOrLeavesItAsItWas) {
    TempFolder folder;
    const fs::path root = folder / "book";
    fs::path pages = folder / "out" / "pages";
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
    writeFile(pages / "page-21.png", "a page of a longer book");
    writeFile(folder / "outside.png", "a file outside");
    fs::remove(pages / "page-02.png");
    fs::create_symlink(folder / "outside.png", pages / "page-02.png");
    fs::permissions(pages, fs::perms(0750));
    // What killed exports left beside the folder, and a folder of the
    // author's whose name only looks like one.
    fs::create_directories(folder / "out" / "pages.tmp-0123abcd");
    fs::create_directories(folder / "out" / "pages.tmp-notes");
    writeFile(folder / "out" / "pages.tmp-0123abcd" / "page-01.png", "half an export");
    writeFile(folder / "out" / "pages.tmp-notes" / "kept.txt", "kept");
    const auto before = entriesBelow(folder / "out");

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
    afterFailure.erase("pages.tmp-0123abcd");
    afterFailure.erase("pages.tmp-0123abcd/page-01.png");
    auto expected = before;
    expected.erase("pages.tmp-0123abcd");
    expected.erase("pages.tmp-0123abcd/page-01.png");
    EXPECT_EQ(afterFailure, expected) << "the failed export changed the folder";

    struct stat notes {};
    ::lstat((pages / "notes.txt").c_str(), &notes);
    Layouts renewed;
    auto result =
        Exporter::exportWith(bookOf(20), root, "en", Kind::images, pages, 10, renewed.layouter());
    ASSERT_EQ(result.files.size(), 20u);
    auto after = entriesBelow(folder / "out");
    for (int i = 1; i <= 20; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pages/page-%02d.png", i);
        EXPECT_TRUE(after[name].starts_with("\x89PNG")) << name;
        EXPECT_NE(after[name], before.at(name)) << name;
    }
    for (const char *kept : {"pages/notes.txt", "pages/page-21.png", "pages.tmp-notes/kept.txt"})
        EXPECT_EQ(after[kept], before.at(kept)) << kept;
    struct stat carried {};
    ::lstat((pages / "notes.txt").c_str(), &carried);
    EXPECT_EQ(carried.st_ino, notes.st_ino) << "the author's file is carried over, not copied";
    EXPECT_EQ(readFile(folder / "outside.png"), "a file outside");
    EXPECT_EQ(fs::status(pages).permissions(), fs::perms(0750));
    EXPECT_FALSE(fs::exists(folder / "out" / "pages.tmp-0123abcd"));
    std::vector<std::string> beside;
    for (const auto &entry : fs::directory_iterator(folder / "out"))
        beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"pages", "pages.tmp-notes"}));
}

// The page pictures replace a folder that holds files alone, on the file
// system of the folder around it: a broad folder given as the target (the
// current folder, the home folder) would otherwise be rebuilt whole, and
// removing it could reach a file system mounted below it. Any other folder
// is refused before a page is written, and again before it is replaced when
// it changed so meanwhile; it then stays the very folder it was, with
// nothing left beside it. The author's files stay as the same files.
TEST(ImagesExport, OnlyAFolderOfFilesIsReplacedAndAnyOtherIsLeftAsItWas) {
    enum class Change { none, file, folder, disk };
    struct Case {
        Change change;
        bool whileWriting;
        std::optional<std::string> refusal; // absent: the folder is replaced
    };
    const std::string holdsFolder =
        ": it holds folders of its own; choose a folder for the page pictures alone";
    const std::string otherDisk = ": it or a file in it lies on another file system than the "
                                  "folder around it; choose a folder for the page pictures alone";
    const Case cases[] = {
        {Change::none, false, std::nullopt},  {Change::file, true, std::nullopt},
        {Change::folder, false, holdsFolder}, {Change::folder, true, holdsFolder},
        {Change::disk, false, otherDisk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        TempFolder folder;
        const fs::path root = folder / "book";
        const fs::path out = folder / "out";
        const fs::path pages = out / "pages";
        ASSERT_EQ(exportTo(Kind::images, root, pages, 2), std::nullopt);
        writeFile(pages / "notes.txt", "the author's notes");
        writeFile(pages / "page-13.png", "a page of a longer book");
        std::optional<SmallDisk> disk; // unmounted before the folder goes
        auto inode = [](const fs::path &path) {
            struct stat info {};
            ::lstat(path.c_str(), &info);
            return info.st_ino;
        };
        const ino_t notes = inode(pages / "notes.txt");
        const ino_t firstPage = inode(pages / "page-01.png");
        // The folder as the check that refuses it last sees it.
        std::map<std::string, std::string> before;
        ino_t earlierFolder = 0;
        auto change = [&] {
            if (c.change == Change::file)
                writeFile(pages / "cover.txt", "the author's cover text");
            if (c.change == Change::folder && fs::create_directory(pages / "drafts"))
                writeFile(pages / "drafts" / "sketch.txt", "a sketch");
            if (c.change == Change::disk && disk.emplace(pages, 1 << 20).mounted())
                writeFile(pages / "on-the-disk.txt", "on another disk");
            before = entriesBelow(pages);
            earlierFolder = inode(pages);
        };
        if (!c.whileWriting)
            change();
        if (c.change == Change::disk && !disk->mounted())
            continue; // only root may mount

        std::optional<std::string> error = exportTo(
            Kind::images, root, pages, 2, c.whileWriting ? change : std::function<void()>());

        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1)
            << "something left beside the folder";
        auto after = entriesBelow(pages);
        if (c.refusal) {
            EXPECT_EQ(error, "1 Cannot write " + pages.string() + *c.refusal);
            EXPECT_EQ(after, before);
            EXPECT_EQ(inode(pages), earlierFolder);
            continue;
        }
        EXPECT_EQ(error, std::nullopt);
        EXPECT_TRUE(after["page-01.png"].starts_with("\x89PNG"));
        EXPECT_NE(inode(pages / "page-01.png"), firstPage) << "the page is not written anew";
        EXPECT_EQ(after["page-13.png"], before.at("page-13.png"));
        EXPECT_EQ(inode(pages / "notes.txt"), notes) << "the author's file is not the same file";
        if (c.change == Change::file) {
            EXPECT_EQ(after["cover.txt"], fileSummary("the author's cover text"));
        }
    }
}

} // namespace
} // namespace plumet
