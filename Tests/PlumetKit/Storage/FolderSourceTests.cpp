/*
 * Tests that FolderSource returns file text and lists folder entries relative to its root, and
 * refuses paths that climb above the root or are absolute. It also tests how BookIOError words its
 * messages and what it keeps. The fixture gives each test a fresh temporary folder and a helper
 * that writes files under it.
 */
#include "Storage/BookIOError.hpp"
#include "Storage/FolderSource.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace plumet {
namespace {

namespace fs = std::filesystem;

class FolderSourceTest : public ::testing::Test {
  protected:
    void write(const fs::path &relative, const std::string &text) {
        testing::writeFile(root / relative, text);
    }
    testing::TemporaryFolder folder;
    // Members are initialised in declaration order, so root can read folder only because folder is
    // declared first.
    fs::path root = folder.path();
};

TEST_F(FolderSourceTest, ReadsFilesAndListsFolders) {
    write("book.yaml", "title: x\n");
    write("pages/p01.yaml", "template: bottom\n");
    write("pages/.hidden", "");
    FolderSource source(root);
    EXPECT_EQ(source.data("book.yaml"), "title: x\n");
    EXPECT_EQ(source.data("pages/p01.yaml"), "template: bottom\n");
    EXPECT_EQ(source.data("missing.yaml"), std::nullopt);
    EXPECT_EQ(source.data("pages"), std::nullopt); // a folder is not a file

    std::vector<std::string> names = source.list("pages");
    // list promises no order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "p01.yaml"}));
    EXPECT_TRUE(source.list("images").empty());
}

TEST_F(FolderSourceTest, NeverAnswersForPathsOutsideTheFolder) {
    write("inside/secret.txt", "s");
    // The root itself may hold ".."; what is refused is a path asked for that leaves the root.
    FolderSource source(root / "inside" / "..");
    FolderSource inner(root / "inside");
    // Refused even though it climbs out and back in to the same file, so a path is not judged by
    // where it ends up.
    EXPECT_EQ(inner.data("../inside/secret.txt"), std::nullopt);
    EXPECT_EQ(inner.data((root / "inside/secret.txt").string()), std::nullopt);
    EXPECT_TRUE(inner.list("..").empty());
    EXPECT_EQ(source.data("inside/secret.txt"), "s");
}

TEST(BookIOError, MessagesNameTheFolderOrFile) {
    EXPECT_STREQ(BookIOError::notABook("/books/Fox Story.twik").what(),
                 "Fox Story.twik is not a book folder (book.yaml is missing).");
    // A trailing slash still names the last folder, not an empty name.
    EXPECT_STREQ(BookIOError::notABook("/books/Fox Story.twik/").what(),
                 "Fox Story.twik is not a book folder (book.yaml is missing).");
    BookIOError bad = BookIOError::badFile("book.yaml", "missing");
    EXPECT_STREQ(bad.what(), "book.yaml: missing");
    EXPECT_EQ(bad.kind(), BookIOError::Kind::badFile);
    EXPECT_EQ(bad.path(), "book.yaml");
    EXPECT_EQ(bad.detail(), "missing");
}

} // namespace
} // namespace plumet
