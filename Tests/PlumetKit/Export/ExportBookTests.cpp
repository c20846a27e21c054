/*
 * Exports a small sample book in each export kind and checks the page counts, sizes and text of
 * what comes out. It also checks the rules on where an export may be written: targets among the
 * book's own files, or reached through links, are refused before anything is written. An export
 * replaces its target file, so a hard link to a book file keeps its old bytes. A last test renders
 * one page straight to a picture and checks its size and that it is not blank.
 */
#include "Export/Exporter.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Platform/PDFReader/PDFTextDocument.hpp"
#include "Storage/BookIO.hpp"

#include "PlumetKit/Export/ExportFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace plumet {
namespace {

using namespace plumet::testing;
namespace fs = std::filesystem;

// Three pages of a sample book, its pictures copied into a temporary book
// folder (the layout engine keeps its picture analyses in the folder).
struct SampleBook {
    // Owns the temporary folder, so the copied pictures and any exports go away with the sample.
    TempFolder folder;
    Book book;

    // Needs PLUMET_EXAMPLES_DIR to hold the example book's pictures. copy_file throws if one is
    // missing, which fails the test at setup.
    SampleBook() {
        fs::path images = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed" / "images";
        fs::create_directories(folder / "images");
        for (const char *name : {"02.jpg", "03.jpg", "04.jpg", "cover.jpg"})
            fs::copy_file(images / name, folder / "images" / name);
        book.languages = {"en"};
        book.title["en"] = "A Tiny Seed";
        const char *texts[] = {"The seed falls to the ground.", "A bird flies by.",
                               "Rain comes down on the seed."};
        for (int i = 0; i < 3; ++i) {
            // Loop index 0..2 gives page ids p01..p03 and pictures 02.jpg..04.jpg.
            std::string id = "p0" + std::to_string(i + 1);
            Page page{.id = id, .image = "images/0" + std::to_string(i + 2) + ".jpg"};
            TextBlock block;
            block.id = "b1";
            // Each page's one block "b1" sits in the lower part of the page: it starts at 70 % of
            // the height and runs for 25 %.
            block.zone = NRect{0.1, 0.7, 0.8, 0.25};
            block.text["en"] = texts[i];
            page.blocks.push_back(block);
            book.pages[id] = page;
            book.order.push_back(id);
        }
        book.cover.front = "images/cover.jpg";
        book.cover.backText["en"] = "A story about a seed that grows.";
    }
};

TEST(ExportBook, WritesEveryKindOfARealBook) {
    SampleBook sample;
    fs::path out = sample.folder / "out";
    using Kind = Exporter::Kind;

    auto interior = Exporter::exportBook(sample.book, sample.folder.path(), "en",
                                         Kind::amazonInterior, out / "interior.pdf", 72);
    // The three story pages come out as a 24-page interior.
    EXPECT_EQ(interior.pages, 24);
    auto document = PDFTextDocument::open(out / "interior.pdf");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), 24);
    auto lines = document->lines(1);
    ASSERT_TRUE(lines && !lines->empty());
    // Page index 1 of the PDF carries the second story page's text.
    EXPECT_EQ((*lines)[0].text, "A bird flies by.");
    // The text sits in its place: the lower part of the page.
    EXPECT_LT((*lines)[0].rect.maxY, 630 - 9 - 612 * 0.6);
    auto background = pageBackground(out / "interior.pdf", 0);
    ASSERT_TRUE(background);
    // At 72 dpi the page is 612 points plus 9, so it is 621 pixels wide.
    EXPECT_EQ(background->width, 621);

    auto cover = Exporter::exportBook(sample.book, sample.folder.path(), "en", Kind::amazonCover,
                                      out / "cover.pdf", 72);
    EXPECT_EQ(cover.pages, 1);
    auto coverText = PDFTextDocument::open(out / "cover.pdf")->lines(0);
    ASSERT_TRUE(coverText && !coverText->empty());
    EXPECT_EQ((*coverText)[0].text, "A story about a seed that grows.");

    auto home = Exporter::exportBook(sample.book, sample.folder.path(), "en", Kind::home,
                                     out / "home.pdf", 300);
    // The home kind writes only the story pages, with no padding to 24.
    EXPECT_EQ(home.pages, 3);
    EXPECT_EQ(PDFTextDocument::open(out / "home.pdf")->pageCount(), 3);

    auto pictures = Exporter::exportBook(sample.book, sample.folder.path(), "en", Kind::images,
                                         out / "pages", 36);
    ASSERT_EQ(pictures.files.size(), 3u);
    auto first = ImageCodec::decodeFile(out / "pages" / "page-01.png");
    ASSERT_TRUE(first);
    // At 36 dpi a 612-point page is 612 × 36 / 72 = 306 pixels wide.
    EXPECT_EQ(first->width, 306);

    // A NaN resolution is rejected with an ExportError rather than producing a file.
    EXPECT_THROW(Exporter::exportBook(sample.book, sample.folder.path(), "en", Kind::home,
                                      out / "x.pdf", std::nan("")),
                 ExportError);
}

// An export never replaces or fills the book's own files and folders,
// however its target is named: only "exports" and new files outside the
// book's own folders take one, and a target named in the book may not lead
// out of it through a link. A refused target fails before anything is written.
TEST(ExportBook, TargetsInTheBooksOwnPlacesAreRefusedBeforeAnythingIsWritten) {
    TempFolder folder;
    fs::path root = folder / "book";
    Book book;
    book.languages = {"en"};
    book.order = {"p01"};
    book.pages["p01"] = Page{.id = "p01"};
    // The saved book gives the folder its own files (book.yaml, pages/…) that the refused targets
    // aim at.
    BookIO::save(book, root);
    fs::create_directories(folder / "elsewhere");
    // This link lies outside the book folder but points at book.yaml.
    fs::create_symlink(root / "book.yaml", folder / "a link to book.yaml");
    fs::create_directories(root / "images/old");

    // Snapshots the whole tree as relative path → file contents, with entries that are not regular
    // files recorded as empty. Comparing two snapshots shows that nothing was added, removed or
    // rewritten.
    auto everyFile = [&](const fs::path &at) {
        std::map<std::string, std::string> files;
        for (const auto &entry : fs::recursive_directory_iterator(at))
            files[fs::relative(entry.path(), at).string()] =
                entry.is_regular_file() ? readFile(entry.path()) : "";
        return files;
    };
    using Kind = Exporter::Kind;
    struct Case {
        fs::path to;
        Kind kind;
    };
    // Each target names or leads into the book's own files: a page file that does not exist yet,
    // the pages folder, the book root with and without a trailing "/.", a subfolder of images,
    // .git, a link to book.yaml, and an exports path that climbs back out with "..".
    const Case refused[] = {
        {root / "book.yaml", Kind::home},
        {root / "pages/p01.yaml", Kind::home},
        {root / "pages/p02.yaml", Kind::home},
        {root / "pages", Kind::images},
        {root, Kind::images},
        {root / "." / "", Kind::images},
        {root / "images/old", Kind::images},
        {root / ".git/new.pdf", Kind::home},
        {folder / "a link to book.yaml", Kind::home},
        {root / "exports/../characters.yaml", Kind::home},
    };
    auto before = everyFile(folder.path());
    for (const auto &c : refused) {
        SCOPED_TRACE(c.to.string());
        try {
            Exporter::exportBook(book, root, "en", c.kind, c.to, 72);
            ADD_FAILURE() << "exported";
        } catch (const ExportError &error) {
            // Every refused target fails with error code 7.
            EXPECT_EQ(error.code(), 7);
        }
        // The snapshot is taken again after each attempt, so a partial write by any single case
        // would show up.
        EXPECT_EQ(everyFile(folder.path()), before);
    }

    // "exports" linked elsewhere: nothing goes there.
    fs::create_directory_symlink(folder / "elsewhere", root / "exports");
    // "exports" is accepted only while it is a real folder in the book. Once it is a link to
    // another folder, the export fails and that folder stays empty.
    EXPECT_THROW(Exporter::exportBook(book, root, "en", Kind::home, root / "exports/x.pdf", 72),
                 ExportError);
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
    // Removes the link so that the next exports can create a real exports folder.
    fs::remove(root / "exports");

    // These targets are accepted: a file under a real exports folder, new files directly in the
    // root or in images, and a folder outside the book.
    for (const fs::path &to : {root / "exports/book.pdf", root / "new.pdf", root / "images/new.pdf",
                               folder / "elsewhere/book.pdf"}) {
        SCOPED_TRACE(to.string());
        // The one-page book yields one page in the home kind.
        EXPECT_EQ(Exporter::exportBook(book, root, "en", Kind::home, to, 72).pages, 1);
        EXPECT_TRUE(fs::is_regular_file(to));
    }
}

// A received book may carry an export that is another name of one of its
// own files (a hard link, which a tar or zip copy can hold): every export
// replaces its file, so the link's other name keeps its bytes.
TEST(ExportBook, AnExportReplacesItsFileAndNeverWritesThroughALink) {
    SampleBook sample;
    fs::path root = sample.folder.path();
    BookIO::save(sample.book, root);
    const std::string bookFile = readFile(root / "book.yaml");
    using Kind = Exporter::Kind;
    struct Case {
        Kind kind;
        fs::path to;   // the export
        fs::path link; // the file of it that is another name of book.yaml
    };
    const Case cases[] = {
        {Kind::amazonInterior, root / "exports/interior.pdf", root / "exports/interior.pdf"},
        {Kind::amazonCover, root / "exports/cover.pdf", root / "exports/cover.pdf"},
        {Kind::home, root / "exports/home.pdf", root / "exports/home.pdf"},
        {Kind::images, root / "exports/pages", root / "exports/pages/page-02.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link.string());
        fs::create_directories(c.link.parent_path());
        // Gives book.yaml a second name at the export's target; for the images kind, at one of the
        // page pictures inside the target folder.
        fs::create_hard_link(root / "book.yaml", c.link);
        Exporter::exportBook(sample.book, root, "en", c.kind, c.to, 36);
        EXPECT_EQ(readFile(root / "book.yaml"), bookFile);
        // A link count back at 1 shows that the target was replaced by a new file rather than
        // written through, which is why book.yaml's bytes are unchanged.
        EXPECT_EQ(fs::hard_link_count(root / "book.yaml"), 1u);
        std::string written = readFile(c.link);
        // The target name now holds the export's own output, a PNG or a PDF depending on the kind.
        EXPECT_TRUE(written.starts_with(c.kind == Kind::images ? "\x89PNG" : "%PDF")) << written;
    }
    LayoutEngine engine(sample.book, root);
    auto picture = Exporter::renderPNG(sample.book.pages.at("p01"), engine, "en", 20);
    ASSERT_TRUE(picture);
    fs::create_hard_link(root / "book.yaml", root / "exports/page.png");
    // writePNG on its own keeps the same rule as a full export: book.yaml stays unchanged.
    Exporter::writePNG(*picture, root / "exports/page.png");
    EXPECT_EQ(readFile(root / "book.yaml"), bookFile);
    EXPECT_TRUE(readFile(root / "exports/page.png").starts_with("\x89PNG"));
}

TEST(ExportBook, RendersOnePageAsAPicture) {
    SampleBook sample;
    LayoutEngine engine(sample.book, sample.folder.path());
    const Page &page = sample.book.pages.at("p01");
    auto picture = Exporter::renderPNG(page, engine, "en", 100);
    ASSERT_TRUE(picture);
    // The sample pages are square: 612 points at 100 dpi gives 612 × 100 / 72 = 850 pixels in both
    // directions.
    EXPECT_EQ(picture->width, 850); // 100 / 72 × 612
    EXPECT_EQ(picture->height, 850);
    // A picture, not a blank page: the colours vary.
    std::uint32_t corner = picture->at(10, 10);
    int different = 0;
    for (std::uint32_t p : picture->pixels)
        different += p != corner;
    // More than 1000 pixels differ from the one at (10, 10), so real content was drawn.
    EXPECT_GT(different, 1000);
    // A resolution of zero or NaN yields an empty result instead of a picture.
    EXPECT_FALSE(Exporter::renderPNG(page, engine, "en", 0));
    EXPECT_FALSE(Exporter::renderPNG(page, engine, "en", std::nan("")));

    fs::path file = sample.folder / "page.png";
    Exporter::writePNG(*picture, file);
    // Reading back only the header of the written file is enough to confirm its width.
    EXPECT_EQ(ImageCodec::probeFile(file)->width, 850);
}

} // namespace
} // namespace plumet
