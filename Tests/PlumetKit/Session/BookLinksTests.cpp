#include "Session/BookSession.hpp"

#include "Export/Exporter.hpp"
#include "History/Snapshot/SnapshotHistory.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Storage/BookIOError.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::everyFile;
using testing::writeFile;

// A cloned book may carry symbolic links (git stores them). No file or
// folder the library reads, writes or deletes in a book is ever reached
// through a link that leads out of the book: the book is refused with the
// link's name, or the place is left alone, and what lies outside is never
// read as the book, written or deleted.
TEST(BookLinks, NothingIsReadWrittenOrDeletedThroughALinkOutOfTheBook) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        // Turns a place of the book into a link to `outside`, a folder of
        // its own next to the book, and fills what is there.
        std::function<void(const fs::path &root, const fs::path &outside)> link;
        // What the book then does; absent when it must be refused.
        std::function<void(const fs::path &root)> use;
        const char *refusedLink; // the link a refusal names, if any
    };
    auto picture = [](const fs::path &file) {
        auto bytes = ImageCodec::encodePNG(
            RGBAImage{64, 48, std::vector<std::uint32_t>(64 * 48, 0xFF3366CC)});
        writeFile(file, std::string(bytes.begin(), bytes.end()));
    };
    auto linkFolder = [](const fs::path &root, const fs::path &outside, const char *name) {
        fs::remove_all(root / name);
        fs::create_directories(outside / name);
        fs::create_directory_symlink(outside / name, root / name);
    };
    auto open = [](const fs::path &root) { BookSession{root}; };
    const Case cases[] = {
        {"the pages folder",
         [&](const fs::path &root, const fs::path &outside) {
             fs::rename(root / "pages", outside / "pages");
             writeFile(outside / "pages/p09.yaml", "template: top\n");
             fs::create_directory_symlink(outside / "pages", root / "pages");
         },
         open, "pages"},
        {"a page file",
         [&](const fs::path &root, const fs::path &outside) {
             writeFile(outside / "p02.yaml", "template: top\n");
             fs::remove(root / "pages/p02.yaml");
             fs::create_symlink(outside / "p02.yaml", root / "pages/p02.yaml");
         },
         open, "pages/p02.yaml"},
        {"book.yaml",
         [&](const fs::path &root, const fs::path &outside) {
             fs::rename(root / "book.yaml", outside / "book.yaml");
             fs::create_symlink(outside / "book.yaml", root / "book.yaml");
         },
         open, "book.yaml"},
        {"characters.yaml",
         [&](const fs::path &root, const fs::path &outside) {
             fs::rename(root / "characters.yaml", outside / "characters.yaml");
             fs::create_symlink(outside / "characters.yaml", root / "characters.yaml");
         },
         open, "characters.yaml"},
        {"the snapshot store",
         [&](const fs::path &root, const fs::path &outside) {
             linkFolder(root, outside, SnapshotHistory::folderName);
         },
         open, SnapshotHistory::folderName},
        {"the snapshot store's objects",
         [&](const fs::path &root, const fs::path &outside) {
             fs::create_directories(root / SnapshotHistory::folderName);
             linkFolder(root, outside, ".plumet-history/objects");
         },
         open, ".plumet-history/objects"},
        {"the snapshot store's log",
         [&](const fs::path &root, const fs::path &outside) {
             fs::create_directories(root / SnapshotHistory::folderName);
             writeFile(outside / "log.json", "[]");
             fs::create_symlink(outside / "log.json", root / ".plumet-history/log.json");
         },
         open, ".plumet-history/log.json"},
        {"the pictures folder",
         [&](const fs::path &root, const fs::path &outside) {
             linkFolder(root, outside, "images");
             picture(root.parent_path() / "fox.png");
         },
         [](const fs::path &root) {
             BookSession(root).run("image 1 " + (root.parent_path() / "fox.png").string(),
                                   std::nullopt, std::nullopt, CommandOrigin::author);
         },
         "images"},
        {"the exports folder",
         [&](const fs::path &root, const fs::path &outside) {
             linkFolder(root, outside, "exports");
         },
         [](const fs::path &root) {
             BookSession session(root);
             Exporter::exportBook(session.book(), root, "en", Exporter::Kind::home,
                                  root / "exports/fox.pdf", 72);
         },
         nullptr},
        {"the cache's folder of whole pictures, passed over",
         [&](const fs::path &root, const fs::path &outside) {
             fs::create_directories(root / ".cache");
             linkFolder(root, outside, ".cache/whole");
             picture(root / "images/fox.png");
         },
         [](const fs::path &root) {
             BookSession session(root);
             session.run("image 1 images/fox.png");
             session.check();
         },
         nullptr},
        {"the cache folder, passed over",
         [&](const fs::path &root, const fs::path &outside) {
             linkFolder(root, outside, ".cache");
             picture(root / "images/fox.png");
         },
         [](const fs::path &root) {
             BookSession session(root);
             session.run("image 1 images/fox.png");
             session.check();
         },
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        fs::path root = folder / "book";
        fs::path outside = folder / "outside";
        fs::create_directories(outside);
        BookSession::create(root, "Fox", "en", TrimSize::named("square-8.5"));
        c.link(root, outside);
        auto before = everyFile(outside);
        try {
            c.use(root);
            EXPECT_FALSE(c.refusedLink) << "used through the link";
        } catch (const BookIOError &error) {
            ASSERT_TRUE(c.refusedLink) << error.what();
            EXPECT_EQ(error.path(), c.refusedLink);
            EXPECT_THAT(error.what(), ::testing::HasSubstr("a link to a place outside the book"));
        } catch (const ExportError &error) {
            EXPECT_EQ(error.code(), 7) << error.what();
        }
        EXPECT_EQ(everyFile(outside), before);
    }
}

// Going back to a version whose files are fewer deletes the newer ones, but
// never through a folder that has become a link out of the book.
TEST(BookLinks, GoingBackDeletesNothingThroughALink) {
    for (const auto &backEnd : {testing::gitBackEnd(), testing::snapshotBackEnd()}) {
        SCOPED_TRACE(backEnd.name);
        testing::GitIsolation isolation;
        testing::TemporaryFolder folder;
        fs::path root = folder / "book";
        writeFile(root / "book.yaml", "title: Fox\n");
        auto history = backEnd.make(root);
        auto first = history->commit("Title only");
        ASSERT_TRUE(first);
        writeFile(root / "notes/one.txt", "one");
        ASSERT_TRUE(history->commit("Notes"));
        fs::rename(root / "notes", folder / "outside");
        fs::create_directory_symlink(folder / "outside", root / "notes");
        auto outsideBefore = everyFile(folder / "outside");
        try {
            history->restore(first->id);
        } catch (const std::exception &) {
            // Refusing is as good as leaving it alone.
        }
        EXPECT_EQ(everyFile(folder / "outside"), outsideBefore);
    }
}

} // namespace
} // namespace plumet
