/*
 * Checks that LearnRenders renders each ordered page that has a picture into a PNG, inside a new
 * private folder under the system temporary directory, and that the folder is removed when the
 * object goes away. sampleBook copies two example pictures into a temporary book folder and builds
 * four pages, of which only two qualify.
 */
#include "AI/LearnRenders.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// Two sample pictures, a page without one and a page left out of the order.
Book sampleBook(const fs::path &root) {
    fs::path images = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed" / "images";
    fs::create_directories(root / "images");
    for (const char *name : {"02.jpg", "03.jpg"})
        fs::copy_file(images / name, root / "images" / name);
    Book book;
    book.title["en"] = "A Tiny Seed";
    // add puts a page with one English text block into book.pages, and into book.order only when
    // ordered; p01 is ordered but has no picture, and p04 has a picture but is left out of the
    // order.
    auto add = [&](const std::string &id, std::optional<std::string> image, bool ordered) {
        Page page{.id = id, .image = image};
        page.blocks.push_back(TextBlock{.id = "text1",
                                        .zone = NRect{0.1, 0.7, 0.8, 0.25},
                                        .text = {{"en", "The seed falls."}}});
        book.pages[id] = page;
        if (ordered)
            book.order.push_back(id);
    };
    add("p01", std::nullopt, true);
    add("p02", "images/03.jpg", true);
    add("p03", "images/02.jpg", true);
    add("p04", "images/02.jpg", false);
    return book;
}

TEST(LearnRenders, RendersPicturePagesIntoAPrivateFolderRemovedAfterwards) {
    TemporaryFolder book;
    Book value = sampleBook(book.path());
    fs::path folder;
    {
        // The third argument is 20, and the width check below matches 8.5 in at 20 dots per inch.
        LearnRenders renders(value, book.path(), 20);
        folder = renders.folder();
        EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(folder.filename().string().starts_with("plumet-learn-"));
        // The folder name is the prefix followed by exactly 36 more characters.
        EXPECT_EQ(folder.filename().string().size(), std::string("plumet-learn-").size() + 36);

        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // Permission bits 0700: only the owner may read, write or enter the folder.
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        // Renders follow book.order: p01 is skipped for having no picture and p04 for not being in
        // the order.
        ASSERT_EQ(renders.pages().size(), 2u);
        EXPECT_EQ(renders.pages()[0].id, "p02");
        EXPECT_EQ(renders.pages()[1].id, "p03");
        ASSERT_EQ(renders.renders().size(), 2u);
        EXPECT_EQ(renders.renders()[0], folder / "p02.png");
        EXPECT_EQ(renders.renders()[1], folder / "p03.png");
        for (const fs::path &file : renders.renders()) {
            // A PNG of 8.5 in at 20 dots per inch: 170 pixels wide.
            std::string bytes = testing::readFile(file);
            ASSERT_GT(bytes.size(), 24u);
            EXPECT_EQ(bytes.substr(1, 3), "PNG");
            // The PNG width is the big-endian 32-bit value at bytes 16–19, the first field of the
            // IHDR chunk after the 8-byte signature and the chunk's length and type.
            unsigned width = (unsigned char)bytes[16] << 24 | (unsigned char)bytes[17] << 16 |
                             (unsigned char)bytes[18] << 8 | (unsigned char)bytes[19];
            EXPECT_EQ(width, 170u);
        }
    }
    // Leaving the block destroyed renders, and with it the folder.
    EXPECT_FALSE(fs::exists(folder));
}

TEST(LearnRenders, ABookWithoutPicturesGivesNoPagesAndNoRenders) {
    TemporaryFolder book;
    Book value = sampleBook(book.path());
    for (auto &[id, page] : value.pages)
        page.image.reset();
    LearnRenders renders(value, book.path());
    EXPECT_TRUE(renders.pages().empty());
    EXPECT_TRUE(renders.renders().empty());
    // The folder is made even when there is nothing to render.
    EXPECT_TRUE(fs::is_directory(renders.folder()));
}

} // namespace
} // namespace plumet
