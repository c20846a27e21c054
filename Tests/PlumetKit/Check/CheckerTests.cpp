#include "Check/Checker.hpp"
#include "Check/Fitter.hpp"
#include "Layout/Print.hpp"

#include "PlumetKit/Layout/SampleBook.hpp"
#include "PlumetKit/TestSupport/AnalysisCacheFixtures.hpp"
#include "PlumetKit/TestSupport/JPEGFixtures.hpp"
#include "Support/PictureFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using Level = Issue::Level;

const char *story = "The little seed slept under the ground all winter long, waiting for the "
                    "warm rain and the first long days of spring to wake it.";

TextBlock textBlock(std::string id, std::map<std::string, std::string> texts,
                    NRect zone = NRect{0.07, 0.63, 0.86, 0.31}) {
    TextBlock block{.id = std::move(id), .fit = Fit::bubble, .zone = zone};
    for (auto &[lang, text] : texts)
        block.text[lang] = text;
    return block;
}

Book bookWith(std::vector<Page> pages, std::vector<std::string> languages = {"en"}) {
    Book book;
    book.languages = std::move(languages);
    for (const std::string &lang : book.languages)
        book.title[lang] = "Seed";
    for (Page &page : pages) {
        book.order.push_back(page.id);
        book.pages[page.id] = std::move(page);
    }
    return book;
}

std::vector<std::string> codesOf(const CheckReport &report, std::string_view page) {
    std::vector<std::string> codes;
    for (const Issue &issue : report.issuesOf(page))
        codes.push_back(issue.code);
    return codes;
}

// A book file the readers passed over because it cannot be read (here a
// FIFO in a page file's place, which even the superuser cannot read) is an
// error of the whole book, named in the report: the page is missing from
// the book, and no change can be saved until it can be read.
TEST(Checker, TellsOfABookFileThatCannotBeRead) {
    testing::TemporaryFolder folder;
    Book book = bookWith({Page{.id = "p01", .pageTemplate = Template::cloud}});
    testing::writeFile(folder / "book.yaml", "pages: [p01]\n");
    testing::writeFile(folder / "pages/p01.yaml", "template: cloud\n");
    LayoutEngine readable(book, folder.path());
    auto unreadable = [](const CheckReport &report) {
        return std::count_if(report.issues.begin(), report.issues.end(),
                             [](const Issue &issue) { return issue.code == "unreadable"; });
    };
    EXPECT_EQ(unreadable(Checker::check(book, readable)), 0);

    ASSERT_EQ(::mkfifo((folder / "pages/p02.yaml").c_str(), 0644), 0);
    LayoutEngine engine(book, folder.path());
    CheckReport report = Checker::check(book, engine);
    ASSERT_EQ(unreadable(report), 1);
    const Issue &issue = report.issues.front();
    EXPECT_EQ(issue.level, Level::error);
    EXPECT_FALSE(issue.page);
    EXPECT_NE(issue.message.find("pages/p02.yaml cannot be read"), std::string::npos)
        << issue.message;
}

TEST(Checker, MissingAndAbsentPictures) {
    testing::TemporaryFolder folder;
    testing::writeFile(folder / "images/there.jpg", "not decodable, but there");
    Page noPicture{.id = "p01"};
    noPicture.images["en"] = "images/there.jpg";
    Book book = bookWith({noPicture, Page{.id = "p02", .image = "images/gone.jpg"},
                          Page{.id = "p03", .image = "images/there.jpg"}});

    LayoutEngine engine(book, folder.path());
    CheckReport report = Checker::check(book, engine);
    EXPECT_EQ(codesOf(report, "p01"), std::vector<std::string>{"no-picture"});
    EXPECT_EQ(report.issuesOf("p01").at(0).fix, "picture 1");
    EXPECT_EQ(codesOf(report, "p02"), std::vector<std::string>{"picture-missing"});
    EXPECT_EQ(report.issuesOf("p02").at(0).message, "The picture file images/gone.jpg is missing.");
    // There, but no picture: it prints as white as a missing one.
    EXPECT_EQ(codesOf(report, "p03"), std::vector<std::string>{"picture-missing"});

    // Without a book folder no picture is found.
    LayoutEngine noRoot(book, std::nullopt);
    CheckReport blind = Checker::check(book, noRoot);
    EXPECT_EQ(codesOf(blind, "p02"), std::vector<std::string>{"picture-missing"});
    EXPECT_EQ(codesOf(blind, "p03"), std::vector<std::string>{"picture-missing"});
}

// A picture file that is no regular file, is too large or declares more
// pixels than any print needs is never read; the check says why it is not
// used, and does not wait on a FIFO.
TEST(Checker, PicturesThatCannotBeUsedSayWhy) {
    testing::TemporaryFolder folder;
    fs::create_directories(folder / "images");
    ASSERT_EQ(::mkfifo((folder / "images/fifo.png").c_str(), 0600), 0);
    testing::writeBytes(folder / "images/huge.png", testing::pngDeclaring(30000, 30000));
    testing::writeBytes(folder / "images/sparse.png", testing::pngDeclaring(40, 30));
    fs::resize_file(folder / "images/sparse.png", std::uintmax_t(8) << 30);
    struct Case {
        const char *file;
        const char *message;
    };
    const Case cases[] = {
        {"fifo.png", "The picture file images/fifo.png cannot be used: it is not a regular file "
                     "that can be read."},
        {"huge.png", "The picture file images/huge.png cannot be used: it declares 30000 \u00d7 "
                     "30000 pixels, more than any print needs."},
        {"sparse.png",
         "The picture file images/sparse.png cannot be used: it is larger than 200 MB."},
    };
    std::vector<Page> pages;
    for (const auto &c : cases)
        pages.push_back(Page{.id = c.file, .image = std::string("images/") + c.file});
    Book book = bookWith(pages);
    LayoutEngine engine(book, folder.path());
    CheckReport report = Checker::check(book, engine);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(codesOf(report, c.file), std::vector<std::string>{"picture-missing"});
        EXPECT_EQ(report.issuesOf(c.file).at(0).message, c.message);
        EXPECT_EQ(report.issuesOf(c.file).at(0).level, Level::error);
    }
}

// A picture file that is there but does not decode leaves its page white
// behind the text, and one that ends early leaves it grey where the rest of
// its picture should be: an error naming the file and why, for the page's
// picture (in every edition that shows it), for the main edition's own
// picture and for another edition's own one (in that edition). A sound
// picture says nothing.
TEST(Checker, PicturesThatDoNotDecodeOrEndEarlyAreErrorsNamingTheFile) {
    testing::TemporaryFolder folder;
    fs::create_directories(folder / "images");
    testing::writeBytes(folder / "images/sound.jpg",
                        ImageCodec::encodeJPEG(testing::redLeftBlueRight(64, 48)));
    const std::vector<testing::BrokenPicture> broken = testing::unusablePictures();
    std::vector<Page> pages{Page{.id = "sound", .image = "images/sound.jpg"}};
    for (const testing::BrokenPicture &b : broken) {
        std::string path = std::string("images/") + b.file;
        testing::writeBytes(folder / path, b.bytes);
        pages.push_back(Page{.id = std::string("page-") + b.file, .image = path});
        Page mainOwn{.id = std::string("en-") + b.file, .image = "images/sound.jpg"};
        mainOwn.images["en"] = path;
        Page frenchOwn{.id = std::string("fr-") + b.file, .image = "images/sound.jpg"};
        frenchOwn.images["fr"] = path;
        pages.push_back(mainOwn);
        pages.push_back(frenchOwn);
    }
    Book book = bookWith(pages, {"en", "fr"});
    LayoutEngine engine(book, folder.path());
    CheckReport report = Checker::check(book, engine);

    EXPECT_TRUE(report.issuesOf("sound").empty());
    for (const testing::BrokenPicture &b : broken) {
        SCOPED_TRACE(b.kind);
        std::string message = std::string("The picture file images/") + b.file +
                              " cannot be used: " + b.reason() + ".";
        auto error = [&](std::string page, std::optional<std::string> lang) {
            return Issue{.level = Level::error,
                         .code = "picture-missing",
                         .page = std::move(page),
                         .lang = std::move(lang),
                         .message = message};
        };
        std::string file = b.file;
        EXPECT_EQ(report.issuesOf("page-" + file), std::vector<Issue>{error("page-" + file, {})});
        EXPECT_EQ(report.issuesOf("en-" + file), std::vector<Issue>{error("en-" + file, {})});
        EXPECT_EQ(report.issuesOf("fr-" + file), std::vector<Issue>{error("fr-" + file, "fr")});
    }
}

// A picture that lacks only its end marker is whole: the check says
// nothing of it, and lays it out as the complete file. One cut short in the
// middle of its data is an error, also once its analysis is read from a
// cache file (which earlier builds and other programs write for it as for
// any picture, and which cannot say that part of it is missing).
TEST(Checker, APictureWithoutEndMarkerIsWholeAndOneCutShortAnErrorWhateverTheCache) {
    testing::TemporaryFolder folder;
    fs::create_directories(folder / "images");
    const std::vector<std::uint8_t> sample = testing::sampleJPEG();
    testing::writeBytes(folder / "images/whole.jpg", sample);
    testing::writeBytes(folder / "images/unended.jpg", testing::withoutEndMarker(sample));
    // Cut where no other test cuts it, so that nothing remembers it.
    const std::vector<std::uint8_t> cut = testing::firstBytes(sample, sample.size() * 3 / 4);
    testing::writeBytes(folder / "images/cut.jpg", cut);
    testing::writeTableFile(testing::tableFile(folder / ".cache", cut, "6"));
    Book book = bookWith({Page{.id = "whole", .image = "images/whole.jpg"},
                          Page{.id = "unended", .image = "images/unended.jpg"},
                          Page{.id = "cut", .image = "images/cut.jpg"}});
    LayoutEngine engine(book, folder.path());
    CheckReport report = Checker::check(book, engine);

    EXPECT_TRUE(report.issuesOf("whole").empty());
    EXPECT_TRUE(report.issuesOf("unended").empty());
    const PageLayout &whole = report.layouts.at(CheckReport::key("whole", "en"));
    const PageLayout &unended = report.layouts.at(CheckReport::key("unended", "en"));
    EXPECT_EQ(unended.pictureFlaw, PictureFlaw::none);
    EXPECT_EQ(unended.imageRect, whole.imageRect);
    EXPECT_EQ(unended.ppi, whole.ppi);

    EXPECT_EQ(report.issuesOf("cut"),
              (std::vector<Issue>{{.level = Level::error,
                                   .code = "picture-missing",
                                   .page = "cut",
                                   .message = "The picture file images/cut.jpg cannot be used: " +
                                              testing::endsEarly + "."}}));
    const PageLayout &cutLayout = report.layouts.at(CheckReport::key("cut", "en"));
    EXPECT_EQ(cutLayout.pictureFlaw, PictureFlaw::endsEarly);
    EXPECT_EQ(cutLayout.ppi, Print::ppi({640, 480}, engine.trim(), std::nullopt))
        << "laid out by the analysis read from the cache file";
}

TEST(Checker, EditionsMainLanguageAndLayouts) {
    Page page{.id = "p01", .pageTemplate = Template::bottom};
    page.blocks = {textBlock("neither", {}), textBlock("german", {{"de", "Der Samen schläft."}}),
                   textBlock("english", {{"en", "The seed sleeps."}})};
    Book book = bookWith({page}, {"de", "en"});

    LayoutEngine engine(book, std::nullopt);
    CheckReport report = Checker::check(book, engine);
    std::vector<Issue> missing;
    std::copy_if(report.issues.begin(), report.issues.end(), std::back_inserter(missing),
                 [](const Issue &issue) { return issue.code == "missing-text"; });
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0], (Issue{.level = Level::error,
                                 .code = "missing-text",
                                 .page = "p01",
                                 .block = "german",
                                 .lang = "en",
                                 .message = "No English text yet.",
                                 .fix = "translate en"}));
    // One layout per page and edition, parallel to the page's blocks.
    EXPECT_EQ(report.layouts.size(), 2u);
    ASSERT_NE(report.layout("p01", "de"), nullptr);
    EXPECT_EQ(report.layout("p01", "de")->blocks.size(), 3u);
    EXPECT_EQ(*report.layout("p01", "en"), engine.layout(book.pages.at("p01"), "en"));

    // Only French asked for, in an English book: the other editions are not laid
    // out.
    Book english = bookWith({Page{.id = "p01"}}, {"en", "fr"});
    LayoutEngine englishEngine(english, std::nullopt);
    CheckReport french = Checker::check(english, englishEngine, std::vector<std::string>{"fr"});
    EXPECT_NE(french.layout("p01", "fr"), nullptr);
    EXPECT_EQ(french.layout("p01", "en"), nullptr);
}

TEST(Checker, OverflowFoundByTheEngineAndItsFitterSize) {
    // A small place for a long text on a white page: too long at 18 pt.
    NRect small{0.3, 0.7, 0.4, 0.14};
    Page page{.id = "p01"};
    page.blocks = {textBlock("text", {{"en", story}, {"fr", story}}, small)};
    Book book = bookWith({page}, {"en", "fr"});
    book.style.minSize = 6;

    LayoutEngine engine(book, std::nullopt);
    CheckReport report = Checker::check(book, engine);
    EXPECT_EQ(report.worst("p01", "en"), Level::error);
    Issue overflow = report.issuesOf("p01").at(1); // after "no-picture"
    EXPECT_EQ(overflow.code, "overflow");
    EXPECT_EQ(overflow.message.rfind("The text does not fit at 18 pt: ", 0), 0u)
        << overflow.message;
    EXPECT_EQ(overflow.fix, "split 1");

    Fitter::Result fitted = Fitter::fit(book, std::nullopt, "fr");
    EXPECT_EQ(fitted.lang, "fr");
    EXPECT_TRUE(fitted.stillOverflowing.empty());
    ASSERT_LT(fitted.size, 18);
    ASSERT_GE(fitted.size, 6);
    // The size found fits and half a point more does not.
    LayoutEngine check(book, std::nullopt);
    EXPECT_FALSE(check.layout(book.pages.at("p01"), "fr", fitted.size).blocks[0].overflow);
    EXPECT_TRUE(check.layout(book.pages.at("p01"), "fr", fitted.size + 0.5).blocks[0].overflow);

    // With a minimum that is still too large, the page is named.
    book.style.minSize = 17;
    EXPECT_EQ(Fitter::fit(book, std::nullopt, "fr"), (Fitter::Result{"fr", 17, {"p01"}}));
    // An edition without text never overflows.
    EXPECT_EQ(Fitter::fit(book, std::nullopt, "de"), (Fitter::Result{"de", 18, {}}));
}

TEST(Checker, TinySeedInThreeEditions) {
    testing::SampleBook sample({"en", "fr", "xh"});
    Book book = sample.book();
    LayoutEngine engine(book, sample.root());
    CheckReport report = Checker::check(book, engine);

    EXPECT_EQ(report.layouts.size(), book.order.size() * 3);
    auto has = [&](std::string_view code, std::optional<std::string> lang) {
        return std::any_of(report.issues.begin(), report.issues.end(), [&](const Issue &issue) {
            return issue.code == code && issue.lang == lang;
        });
    };
    // The web pictures print below 300 ppi; 13 pages are fewer than Amazon
    // prints.
    EXPECT_TRUE(has("low-ppi", std::nullopt));
    EXPECT_TRUE(has("page-count", std::nullopt));
    EXPECT_TRUE(has("kdp-language", "xh"));
    EXPECT_FALSE(has("kdp-language", "en"));
    EXPECT_FALSE(has("kdp-language", "fr"));
    EXPECT_FALSE(has("no-picture", std::nullopt));
    EXPECT_FALSE(has("picture-missing", std::nullopt));
    // Every story picture is in the book; the Xhosa source has no text for the
    // seventh picture (its lines stand with the eighth).
    EXPECT_FALSE(has("missing-text", "fr"));
    std::vector<std::string> xhosaMissing;
    for (const Issue &issue : report.issues) {
        if (issue.code == "missing-text")
            xhosaMissing.push_back(*issue.page + " " + *issue.lang);
    }
    EXPECT_EQ(xhosaMissing, std::vector<std::string>{"p07 xh"});
    std::string text = report.text(book);
    EXPECT_NE(text.find("below 300 pixels per inch"), std::string::npos);
}

} // namespace
} // namespace plumet
