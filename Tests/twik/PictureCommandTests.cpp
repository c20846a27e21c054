/*
 * Tests of twik's picture commands (export, render, sheet and layout), each run as its own process
 * on a book made from a script under the fixture's work folder. Each test checks an Outcome's exit
 * status, standard output and error, and its printed lines, and reads written pictures back
 * through decoded to compare sizes or pixels. Several tests build state in steps: the shorter-book
 * test exports a longer book first, and the broken-picture tests bring each file in with a run
 * before checking and exporting.
 */
#include "TwikFixture.hpp"

#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Support/PictureFixtures.hpp"

#include <gmock/gmock.h>

#include <set>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace twik::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

using PictureCommandTest = TwikTest;

// On a file that does not decode, the failure is recorded and an empty image is returned instead
// of dereferencing the empty optional, so a later width check fails with a width of 0 rather than
// crashing.
plumet::RGBAImage decoded(const fs::path &file) {
    auto image = plumet::ImageCodec::decodeFile(file);
    EXPECT_TRUE(image) << file;
    return image ? *image : plumet::RGBAImage{};
}

// Each PDF kind is written under the book's exports folder by default, and its full path is the
// first line printed; "--out" paths are taken from the work folder, and "~" from the fixture's
// home.
TEST_F(PictureCommandTest, ExportWritesEachKindUnderItsDefaultNameOrTheGivenPath) {
    auto root = makeBook(picturesScript());
    struct Case {
        std::string kind;
        std::string defaultName;
    };
    for (const Case &c :
         {Case{"amazon-interior", "fox-en-amazon-interior.pdf"},
          Case{"amazon-cover", "fox-en-amazon-cover.pdf"}, Case{"home", "fox-en-home-print.pdf"}}) {
        Outcome run = twik({"export", "book", c.kind});
        ASSERT_EQ(run.status, 0) << c.kind << run;
        auto file = root / "exports" / c.defaultName;
        ASSERT_GE(run.lines().size(), 1u);
        EXPECT_EQ(run.lines().front(), file.string()) << c.kind;
        // Only the first five bytes are compared: the PDF header, not the content.
        EXPECT_EQ(plumet::testing::readFile(file).substr(0, 5), "%PDF-") << c.kind;
    }

    // The page pictures go to a folder; "--out" is taken from the current
    // directory, and the notes follow the files.
    Outcome images = twik({"export", "--out", "out/pages", "book", "images"});
    ASSERT_EQ(images.status, 0) << images;
    EXPECT_THAT(images.lines(),
                ElementsAre((work() / "out/pages/page-01.png").string(),
                            (work() / "out/pages/page-02.png").string(), StartsWith("2 PNG")));
    EXPECT_EQ(decoded(work() / "out/pages/page-02.png").width,
              1700); // 8.5 in at 200 dpi

    // this->home() is needed because the local Outcome named home hides the fixture's member
    // function of that name.
    Outcome home = twik({"export", "book", "home", "--out", "~/fox.pdf"});
    ASSERT_EQ(home.status, 0) << home;
    EXPECT_EQ(home.lines().front(), (this->home() / "fox.pdf").string());
}

// The page pictures of a shorter book exported after a longer one's: the
// folder holds as many pictures as twik counts, and the author's own file.
TEST_F(PictureCommandTest, PagePicturesOfAShorterBookAreAllTheFolderHoldsOfThem) {
    auto root = makeBook(picturesScript());
    // Two inserted pages make four, so the first image export writes page-01 to page-04.
    ASSERT_EQ(twik({"run", "book", "-"}, "insert-page after 2\ninsert-page after 3\n").status, 0);
    Outcome longer = twik({"export", "book", "images"});
    ASSERT_EQ(longer.status, 0) << longer;
    EXPECT_THAT(longer.lines().back(), StartsWith("4 PNG files"));
    const fs::path pages = root / "exports" / "fox-en-pages";
    // A file the author keeps in the pages folder, which the second export must leave in place.
    plumet::testing::writeFile(pages / "notes.txt", "the author's notes");

    // Page 4 goes before page 3: once page 3 is deleted only three pages remain, and "delete-page
    // 4" would name no page.
    ASSERT_EQ(twik({"run", "book", "-"}, "delete-page 4\ndelete-page 3\n").status, 0);
    Outcome shorter = twik({"export", "book", "images"});
    ASSERT_EQ(shorter.status, 0) << shorter;
    EXPECT_THAT(shorter.lines(),
                ElementsAre((pages / "page-01.png").string(), (pages / "page-02.png").string(),
                            StartsWith("2 PNG files")));
    // A set makes the comparison independent of directory order; a page-03.png or page-04.png left
    // from the longer export would show up here.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(pages))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"notes.txt", "page-01.png", "page-02.png"}));
}

// A picture or PDF written over the book's own files would leave a book that
// no longer opens, beyond the reach of undo: such a target is refused.
// A picture file that gives no picture, or one that ends early or is
// damaged: the `image` command copies it in as it copies any file, the
// check names it as an error, and an export prints the page white behind
// its text, or grey where its picture is missing, or garbled, with a
// warning line on standard error.
TEST_F(PictureCommandTest, APictureThatGivesNoneOrOnlyPartIsACheckErrorAndAnExportWarning) {
    auto root = makeBook(picturesScript());
    // For every kind of unusable picture, the image is copied into the book and the check exits
    // with status 2 and an error line. The export still exits with status 0 and prints exactly one
    // warning line.
    for (const plumet::testing::BrokenPicture &broken : plumet::testing::unusablePictures()) {
        SCOPED_TRACE(broken.kind);
        fs::path file = work() / broken.file;
        plumet::testing::writeBytes(file, broken.bytes);
        Outcome brought = twik({"run", "book", "-"}, "image 2 " + file.string() + "\n");
        ASSERT_EQ(brought.status, 0) << brought;
        std::string shown = std::string("images/") + broken.file;
        ASSERT_TRUE(fs::exists(root / shown));
        // The same reason text appears in the check's error and, when the picture gives nothing,
        // in the export's warning.
        const std::string why = " cannot be used: " + broken.reason();

        Outcome check = twik({"check", "book"});
        EXPECT_EQ(check.status, 2) << check;
        EXPECT_THAT(check.lines(), ::testing::Contains("error: page 2 (p02): The picture file " +
                                                       shown + why + "."))
            << check;

        Outcome exported = twik({"export", "book", "home", "--out", "home.pdf"});
        EXPECT_EQ(exported.status, 0) << exported;
        using Gives = plumet::testing::BrokenPicture::Gives;
        // The expected warning depends on what decoding yields. Gives::nothing repeats the check's
        // reason, partMissing says the file ends early, and any other kind says it is damaged.
        const std::string printed =
            broken.gives == Gives::nothing ? why + "; the page is printed without it."
            : broken.gives == Gives::partMissing
                ? " ends early; the page is printed with part of its picture missing."
                : " is damaged; the page is printed with part of its picture garbled.";
        EXPECT_EQ(exported.err, "warning: page 2: the picture file " + shown + printed + "\n");
    }
}

// A picture that lacks only its two-byte end marker, or has bytes after
// it, is whole: the `image` command brings it in, the check says nothing of
// it and the exports print it without a warning, the page pixel for pixel
// as with the complete file.
TEST_F(PictureCommandTest, APictureWithoutItsEndMarkerIsWholeToTheCheckAndTheExports) {
    auto root = makeBook(picturesScript());
    const std::vector<std::uint8_t> sample = plumet::testing::sampleJPEG();
    // The trailing version is the whole file with extra bytes appended after its end.
    std::vector<std::uint8_t> trailing = sample;
    trailing.insert(trailing.end(), {'m', 'o', 'r', 'e', 0xFF, 0xD8});
    struct Version {
        std::string file;
        std::vector<std::uint8_t> bytes;
    };
    const Version versions[] = {{"whole.jpg", sample},
                                {"unended.jpg", plumet::testing::withoutEndMarker(sample)},
                                {"trailing.jpg", trailing}};
    // Results are kept per version and compared after the loop against index 0, the whole file.
    std::vector<Outcome> checks;
    std::vector<plumet::RGBAImage> pages;
    for (const Version &v : versions) {
        SCOPED_TRACE(v.file);
        fs::path file = work() / v.file;
        plumet::testing::writeBytes(file, v.bytes);
        ASSERT_EQ(twik({"run", "book", "-"}, "image 2 " + file.string() + "\n").status, 0);
        ASSERT_TRUE(fs::exists(root / "images" / v.file));

        checks.push_back(twik({"check", "book"}));
        // The check's output must not name the file at all, neither as an error nor as a warning.
        EXPECT_THAT(checks.back().out, ::testing::Not(HasSubstr(v.file))) << checks.back();

        Outcome exported = twik({"export", "book", "images", "--out", v.file + "-pages"});
        EXPECT_EQ(exported.status, 0) << exported;
        EXPECT_EQ(exported.err, "");
        pages.push_back(decoded(work() / (v.file + "-pages") / "page-02.png"));
    }
    // The whole file must give a real picture; otherwise two empty images would compare equal and
    // the pixel test would pass without testing anything.
    ASSERT_GT(pages[0].width, 0);
    for (std::size_t i = 1; i < std::size(versions); ++i) {
        SCOPED_TRACE(versions[i].file);
        EXPECT_EQ(checks[i].status, checks[0].status);
        EXPECT_EQ(checks[i].lines(), checks[0].lines());
        EXPECT_EQ(pages[i], pages[0]);
    }
}

TEST_F(PictureCommandTest, NoExportRenderOrSheetIsWrittenOverTheBook) {
    auto root = makeBook();
    auto bookFile = plumet::testing::readFile(root / "book.yaml");
    // Each target is a file or folder inside the book. Each command must exit with status 1 and
    // mention "of the book itself", and afterwards book.yaml is unchanged and the check still
    // passes.
    const std::vector<std::vector<std::string>> commands{
        {"export", "book", "home", "--out", "book/book.yaml"},
        {"export", "book", "images", "--out", "book/pages"},
        {"render", "book", "1", "--dpi", "20", "--out", "book/pages/p01.yaml"},
        {"sheet", "book", "--out", "book/book.yaml"},
    };
    for (const auto &command : commands) {
        Outcome run = twik(command);
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_THAT(run.err, HasSubstr("of the book itself")) << run;
    }
    EXPECT_EQ(plumet::testing::readFile(root / "book.yaml"), bookFile);
    EXPECT_EQ(twik({"check", "book"}).status, 0);
}

// A received book may hold a FIFO or a device node (a tar unpacked as root
// keeps one) under its export's name: the export is refused and says why,
// without opening it, where it once waited for ever on the FIFO and wrote
// the PDF onto the device.
TEST_F(PictureCommandTest, ExportRefusesAnythingButARegularFileAtItsTarget) {
    auto root = makeBook(picturesScript());
    // The target is the home export's default path, so the export is run without "--out".
    fs::path target = root / "exports" / "fox-en-home-print.pdf";
    fs::create_directories(target.parent_path());
    struct Case {
        const char *node;
        int (*make)(const char *path);
    };
    const Case cases[] = {
        {"FIFO", [](const char *path) { return ::mkfifo(path, 0600); }},
        {"device", [](const char *path) { return ::mknod(path, S_IFCHR | 0600, makedev(1, 3)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        // Creating a device node fails without the needed privileges; that case is skipped rather
        // than counted as a failure.
        if (c.make(target.c_str()) != 0)
            continue; // a device node needs root
        Outcome run = twik({"export", "book", "home"}, std::nullopt, {}, std::chrono::seconds(60));
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_EQ(run.err,
                  "error: Cannot write " + target.string() + ": it is not a regular file\n");
        EXPECT_FALSE(fs::is_regular_file(target));
        // The exports folder must hold exactly one entry, the node itself, so no PDF or temporary
        // file was left beside it.
        EXPECT_EQ(
            std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()),
            1);
        // Removing the node frees the path for the next case's node.
        fs::remove(target);
    }
}

TEST_F(PictureCommandTest, ExportWithAnUnknownKindShowsTheUsageBeforeLookingAtTheBook) {
    // The book does not exist, yet the unknown kind "poster" gets the usage text on standard
    // error. The second run, with a known kind, reaches the book and fails with its name as
    // prefix, which shows the kind is checked first.
    Outcome run = twik({"export", "no-such-book", "poster"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, StartsWith("twik — Talewick"));

    Outcome noBook = twik({"export", "no-such-book", "home"});
    EXPECT_EQ(noBook.status, 1);
    EXPECT_THAT(noBook.err, StartsWith("no-such-book: "));
}

TEST_F(PictureCommandTest, RenderNamesItsFileAfterThePageAsTyped) {
    makeBook(picturesScript());
    // The default name holds the page as typed and is written to the work folder. At 20 dpi the
    // page is 170 pixels wide, 8.5 in × 20.
    Outcome plain = twik({"render", "book", "2", "--dpi", "20"});
    ASSERT_EQ(plain.status, 0) << plain;
    EXPECT_EQ(plain.out, (work() / "page-2-en.png").string() + "\n");
    EXPECT_EQ(decoded(work() / "page-2-en.png").width, 170);

    // "#2" gives the same picture as "2" but keeps the '#' in the file name.
    Outcome hash = twik({"render", "book", "#2", "--dpi", "20"});
    ASSERT_EQ(hash.status, 0) << hash;
    EXPECT_EQ(hash.out, (work() / "page-#2-en.png").string() + "\n");
    EXPECT_EQ(decoded(work() / "page-#2-en.png"), decoded(work() / "page-2-en.png"));

    // "+10" is read as 10 dpi, so the page is 8.5 × 10 = 85 pixels wide.
    Outcome byID = twik({"render", "book", "P01", "--out", "first.png", "--dpi", "+10"});
    ASSERT_EQ(byID.status, 0) << byID;
    EXPECT_EQ(decoded(work() / "first.png").width, 85);

    // No number: the default resolution.
    Outcome fallback = twik({"render", "book", "1", "--dpi", "lots", "--out", "d.png"});
    ASSERT_EQ(fallback.status, 0) << fallback;
    // 850 pixels is 8.5 in at 100 dpi, the resolution used when "--dpi" is not a number.
    EXPECT_EQ(decoded(work() / "d.png").width, 850);
}

TEST_F(PictureCommandTest, RenderFailures) {
    makeBook();
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // Zero and negative resolutions fail only at rendering. inf, nan and 1e999, which overflows a
    // double to infinity, are refused by name before rendering.
    for (const Case &c : {Case{{"render", "book", "7"}, "No page 7\n"},
                          Case{{"render", "book", "p9"}, "No page p9\n"},
                          Case{{"render", "book", "1", "--dpi", "0"}, "render failed\n"},
                          Case{{"render", "book", "1", "--dpi", "-5"}, "render failed\n"},
                          Case{{"render", "book", "1", "--dpi", "inf"},
                               "error: --dpi must be a finite number, not inf.\n"},
                          Case{{"render", "book", "1", "--dpi", "nan"},
                               "error: --dpi must be a finite number, not nan.\n"},
                          Case{{"render", "book", "1", "--dpi", "1e999"},
                               "error: --dpi must be a finite number, not 1e999.\n"},
                          Case{{"layout", "book", "3"}, "No page 3\n"}}) {
        Outcome run = twik(c.arguments);
        // The index wraps on short lists. For {"layout", "book", "3"}, 3 % 3 = 0 gives "layout";
        // for the longer lists it gives the fourth argument.
        EXPECT_EQ(run.status, 1) << c.arguments[3 % c.arguments.size()] << run;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
    // After all the failures nothing was written: the book's images folder is still empty and the
    // work folder holds only the book.
    EXPECT_TRUE(fs::is_empty(work() / "book" / "images"));
    for (const auto &entry : fs::directory_iterator(work()))
        EXPECT_EQ(entry.path().filename(), "book");
}

TEST_F(PictureCommandTest, SheetOfThirteenPagesInSixColumns) {
    // Eleven more pages after p02, all without pictures: white cells.
    std::string script;
    for (int i = 0; i < 11; ++i)
        script += "insert-page after p02\n";
    // With the book's two pages this makes thirteen. Six columns give three rows of 308-pixel
    // cells plus an 8-pixel margin: 6 × 308 + 8 = 1856 wide and 3 × 308 + 8 = 932 high.
    makeBook(script);
    Outcome run = twik({"sheet", "book"});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.out, (work() / "sheet-en.png").string() + "\n");
    auto sheet = decoded(work() / "sheet-en.png");
    ASSERT_EQ(sheet.width, 1856);
    ASSERT_EQ(sheet.height, 932);
    // Only the red channel is read.
    auto grey = [&](int x, int y) { return plumet::RGBAImage::red(sheet.at(x, y)); };
    // The margin is grey; the 13th page (row 2, column 0) is drawn; the last
    // five cells of the third row stay grey.
    EXPECT_EQ(grey(4, 4), 217);
    // Each sample point is 8 + 150 pixels into its cell, inside the drawn page. Row 2, column 0 is
    // the 13th page.
    EXPECT_EQ(grey(8 + 150, 2 * 308 + 8 + 150), 255);
    for (int column = 1; column < 6; ++column)
        EXPECT_EQ(grey(column * 308 + 8 + 150, 2 * 308 + 8 + 150), 217) << column;
    // Row 1, column 5 is page 6 + 5 + 1 = 12, drawn white like any page without a picture.
    EXPECT_EQ(grey(5 * 308 + 8 + 150, 308 + 8 + 150), 255);
}

TEST_F(PictureCommandTest, SheetColumnsAndEmptyBooks) {
    makeBook(picturesScript());
    // Two pages in two columns make a single row: 2 × 308 + 8 wide and 308 + 8 high.
    Outcome two = twik({"sheet", "book", "--cols", "2", "--out", "two.png"});
    ASSERT_EQ(two.status, 0) << two;
    auto sheet = decoded(work() / "two.png");
    EXPECT_EQ(sheet.width, 2 * 308 + 8);
    EXPECT_EQ(sheet.height, 308 + 8);

    Outcome zero = twik({"sheet", "book", "--cols", "0"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.err, "error: --cols must be at least 1.\n");
    Outcome negative = twik({"sheet", "book", "--cols", "-2"});
    EXPECT_EQ(negative.status, 1);
    EXPECT_EQ(negative.err, "no context\n");
    // A column count that is not a number falls back to six columns, so the sheet is 6 × 308 + 8
    // wide even with two pages.
    Outcome words = twik({"sheet", "book", "--cols", "three", "--out", "six.png"});
    ASSERT_EQ(words.status, 0) << words;
    EXPECT_EQ(decoded(work() / "six.png").width, 6 * 308 + 8);

    // Page 1 is deleted twice because the second page becomes page 1 once the first is gone. This
    // run's Outcome is only printed if the empty sheet fails.
    Outcome emptied = twik({"run", "book", "-"}, "delete-page 1\ndelete-page 1\n");
    Outcome empty = twik({"sheet", "book", "--out", "empty.png"});
    ASSERT_EQ(empty.status, 0) << emptied << empty;
    // With no pages the sheet is the 8-pixel margin alone.
    EXPECT_EQ(decoded(work() / "empty.png").height, 8);
}

TEST_F(PictureCommandTest, LayoutDumpsThePageItsBlocksAndLines) {
    makeBook(picturesScript() + "add-block p01\ntext p01 text1 <<<\nA cloud.\n>>>\n"
                                "fit p01 text1 bubble\n");
    // The expected output is a header line, one line per block, then an optional shape line, then
    // the laid lines with position, width and text.
    Outcome run = twik({"layout", "book", "2"});
    ASSERT_EQ(run.status, 0) << run;
    auto lines = run.lines();
    ASSERT_GE(lines.size(), 3u) << run;
    EXPECT_EQ(lines[0], "page p02 size 18.0 ppi 64 words-in-picture []");
    // Rectangle pattern: four numbers each ending in ".0", the last two without a minus sign.
    const std::string rect = "\\([0-9-]+\\.0, [0-9-]+\\.0, [0-9]+\\.0, [0-9]+\\.0\\)";
    EXPECT_THAT(lines[1], MatchesRegex("block text fit auto pictureShape (true|false) overflow "
                                       "(true|false) fill [0-9]\\.[0-9][0-9] region " +
                                       rect + " text " + rect + " bubble (-|" + rect +
                                       ") subject [0-9]\\.[0-9]{3} contrast [0-9]+\\.[0-9]"));
    // Text on the picture's own light area brings the shape line first.
    std::size_t first = 2;
    // Text on the picture's own light area adds a shape line, which moves the first laid line from
    // index 2 to index 3.
    if (lines[1].find("pictureShape true") != std::string::npos) {
        EXPECT_THAT(lines[2], MatchesRegex("  shape rows [0-9]+: y [0-9]+…[0-9]+"));
        first = 3;
    }
    ASSERT_GT(lines.size(), first);
    EXPECT_THAT(lines[first], MatchesRegex("  [0-9]+,[0-9]+ w[0-9]+ Wangari .*"));

    // Page p01 is addressed by its ID. Its block was fitted as a bubble, so a rectangle stands
    // where a dash would be.
    Outcome cloud = twik({"layout", "book", "p01"});
    ASSERT_EQ(cloud.status, 0) << cloud;
    auto cloudLines = cloud.lines();
    ASSERT_GE(cloudLines.size(), 3u);
    EXPECT_THAT(cloudLines[1], MatchesRegex("block text1 fit bubble pictureShape false .* bubble " +
                                            rect + " subject .*"));
    EXPECT_THAT(cloudLines[2], MatchesRegex("  [0-9]+,[0-9]+ w[0-9]+ A cloud\\."));
}

TEST_F(PictureCommandTest, LayoutOfABlockWithoutCloudWritesADash) {
    makeBook("text p02 <<<\nA box of words that is long enough to be cut after "
             "thirty characters.\n>>>\n"
             "fit p02 text box\n");
    Outcome run = twik({"layout", "book", "2"});
    ASSERT_EQ(run.status, 0) << run;
    auto lines = run.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "page p02 size 18.0 ppi 0 words-in-picture []");
    EXPECT_THAT(lines[1], HasSubstr(" bubble - subject 0.000 "));
    // A laid line shows at most its first thirty characters.
    EXPECT_THAT(lines[2], MatchesRegex("  [0-9]+,[0-9]+ w[0-9]+ .{1,30}"));
    // The search finds " w", then the space after the width, and takes the rest as the laid text.
    // For "  12,40 w300 A box…" that is the text after "w300 ", and it must be exactly thirty
    // characters long.
    EXPECT_EQ(lines[2].substr(lines[2].find(' ', lines[2].find(" w") + 1) + 1).size(), 30u)
        << lines[2];
}

} // namespace
} // namespace twik::testing
