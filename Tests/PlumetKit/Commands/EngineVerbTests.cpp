// The verbs that lay pages out, over the real layout engine: split, zone with
// the picture's light area, and the automatic fixes on a sample book.
#include "Commands/CommandRunner.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Layout/TextUnits.hpp"
#include "Model/CommandError.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;

// The sample book folder that the zone test takes pictures from and that sampleBook reads its
// English index.md and images from.
const fs::path sample = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed";

// A long story of short paragraphs, many times more than a page holds.
std::string longStory() {
    std::string text;
    // Forty paragraphs joined by blank lines; the empty check keeps a separator off the front, so
    // the text begins "Paragraph 1".
    for (int i = 1; i <= 40; ++i) {
        text += (text.empty() ? "" : "\n\n") + std::string("Paragraph ") + std::to_string(i) +
                " tells how the little seed grew a bit taller.";
    }
    return text;
}

// Every English line of the book's first blocks, in reading order.
std::vector<std::string> englishLines(const Book &book) {
    // Comparing this list before and after a command shows that no line was lost, doubled or
    // reordered, whichever pages the lines now lie on.
    std::vector<std::string> lines;
    for (const Page &page : book.orderedPages()) {
        // Pages without blocks, like a picture-only page, add nothing instead of indexing an empty
        // vector.
        if (page.blocks.empty())
            continue;
        // A block with no English text is parsed as an empty string.
        const std::string *text = page.blocks.front().text.get("en");
        for (const TextUnit &unit : TextUnits::parse(text ? *text : ""))
            lines.push_back(unit.text);
    }
    return lines;
}

// Ids, in reading order, of pages where any block's English layout overflows; the break lists each
// page at most once.
std::vector<std::string> overflowingPages(const Book &book, const fs::path &root) {
    std::vector<std::string> pages;
    for (const Page &page : book.orderedPages()) {
        PageLayout laid = LayoutEngine(book, root).layout(page, "en");
        for (const BlockLayout &block : laid.blocks) {
            if (block.overflow) {
                pages.push_back(page.id);
                break;
            }
        }
    }
    return pages;
}

// Page p01 holds the text in one box-fitted block in the bottom template's default zone with
// picture prompt "a seed"; p02 is picture only, so a split of page 1 must insert its new page
// between the two.
Book storyBook(const std::string &text) {
    Book book;
    book.order = {"p01", "p02"};
    Page first{.id = "p01", .pageTemplate = Template::bottom, .picture = "a seed"};
    // defaultZone is dereferenced, so it must return a zone for the bottom template.
    TextBlock block{.id = "text", .fit = Fit::box, .zone = *defaultZone(Template::bottom)};
    block.text.insert_or_assign("en", text);
    first.blocks.push_back(block);
    book.pages.insert_or_assign("p01", first);
    book.pages.insert_or_assign("p02", Page{.id = "p02", .pageTemplate = Template::picture});
    return book;
}

TEST(EngineVerbs, SplitKeepsWhatFitsAndMovesTheRestInOrder) {
    testing::TemporaryFolder folder;
    Book book = storyBook(longStory());
    CommandRunner runner(book, folder.path());
    runner.run("split 1");

    // The new page p03 sits right after the page it continues, ahead of p02.
    EXPECT_EQ(runner.book.order, (std::vector<std::string>{"p01", "p03", "p02"}));
    ASSERT_EQ(runner.log.size(), 1u);
    EXPECT_EQ(runner.log[0], "Split page 1: the rest of the text moved to a new page 2 (p03) — "
                             "it needs a picture (prompt ready).");
    EXPECT_EQ(englishLines(runner.book), englishLines(book));
    // The new page's prompt points back to page 1's prompt.
    EXPECT_EQ(runner.book.pages.get("p03")->picture, "Continues page 1: a seed");
    // What stayed is what the engine placed: the page no longer overflows.
    PageLayout laid =
        LayoutEngine(runner.book, folder.path()).layout(*runner.book.pages.get("p01"), "en");
    ASSERT_EQ(laid.blocks.size(), 1u);
    EXPECT_FALSE(laid.blocks[0].overflow);
}

TEST(EngineVerbs, SplitRefusesWhatCannotBeCut) {
    testing::TemporaryFolder folder;
    const struct {
        const char *script;
        const char *message;
    } cases[] = {
        {"split 2", "Page 2 has no text to split."},
        {"split 1 text", "Page 1: one paragraph cannot be split; shorten it instead."},
        {"split 99", "No page \"99\"."},
    };
    // Each case starts from a fresh one-sentence book: page 2 has no blocks, the sentence has no
    // paragraph break, and page 99 does not exist. A refusal must leave the book and the log as
    // they were.
    for (const auto &c : cases) {
        Book book = storyBook("Just one short sentence");
        CommandRunner runner(book, folder.path());
        try {
            runner.run(c.script);
            ADD_FAILURE() << c.script << ": no error";
        } catch (const CommandError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_TRUE(runner.book == book);
        EXPECT_TRUE(runner.log.empty());
    }
}

// zone … auto takes the picture's light area as the engine finds it, or
// fails, changing nothing, when the picture offers none.
TEST(EngineVerbs, ZoneAutoTakesThePicturesLightArea) {
    testing::TemporaryFolder folder;
    fs::create_directories(folder / "images");
    // Pictures accumulate in images across iterations; only the one page.image names is looked at.
    for (const char *picture : {"01.jpg", "06.jpg", "09.jpg"}) {
        fs::copy_file(sample / "images" / picture, folder / "images" / picture);
        Book book = storyBook("Text.");
        Page &page = *book.pages.get("p01");
        page.image = std::string("images/") + picture;
        // The engine is asked first, so the expected outcome follows whatever it finds and the
        // test holds for a picture with or without a light area.
        std::optional<NRect> area = LayoutEngine(book, folder.path()).detectTextArea(page, "en");

        CommandRunner runner(book, folder.path());
        if (!area) {
            try {
                runner.run("zone 1 text auto");
                ADD_FAILURE() << picture << ": no error";
            } catch (const CommandError &error) {
                EXPECT_EQ(error.message(), "Page 1: the picture has no light area for text; the "
                                           "app's cloud will be used (fit bubble).");
            }
            EXPECT_TRUE(runner.book == book);
            continue;
        }
        runner.run("zone 1 text auto");
        // The expected book is the original with the verb's two changes applied: the zone becomes
        // the found area and fit becomes automatic.
        TextBlock &block = book.pages.get("p01")->blocks[0];
        block.zone = *area;
        block.fit = Fit::automatic;
        EXPECT_TRUE(runner.book == book) << picture;
        EXPECT_EQ(runner.log,
                  std::vector<std::string>{"Page 1: text place set to the picture's light area."});
    }
}

TEST(EngineVerbs, AutofixMakesRoomForALongTextWithoutLosingIt) {
    testing::TemporaryFolder folder;
    Book book = storyBook(longStory());
    // The runner starts in French; "autofix en" must switch it to English, as the next check
    // shows.
    CommandRunner runner(book, folder.path(), "fr");
    runner.run("autofix en");
    EXPECT_EQ(runner.lang, "en");
    // Starting from two pages, more than three means autofix added at least two pages for the
    // forty paragraphs.
    EXPECT_GT(runner.book.order.size(), 3u);
    EXPECT_EQ(englishLines(runner.book), englishLines(book));
    EXPECT_EQ(overflowingPages(runner.book, folder.path()), std::vector<std::string>{});
}

// The sample book as pages: one per story picture, its English paragraphs in
// one block at the bottom, the pictures copied into the book folder.
Book sampleBook(const fs::path &root) {
    std::ifstream in(sample / "en" / "index.md");
    std::string line;
    // Matches a whole Markdown image line: group 1, the alt text, becomes the picture prompt, and
    // group 2 is the numeric .jpg name after the last slash, so "![A seed](../images/01.jpg)"
    // gives "A seed" and "01.jpg".
    std::regex picture(R"(^!\[(.*)\]\(.*/([0-9]+\.jpg)\)\s*$)");
    Book book;
    Page *page = nullptr;
    int frontMatter = 0;
    fs::create_directories(root / "images");
    while (std::getline(in, line)) {
        // Lines up to and including the second "---" are front matter; the comparison adds one per
        // delimiter.
        if (frontMatter < 2) {
            frontMatter += line == "---";
            continue;
        }
        std::smatch match;
        if (std::regex_match(line, match, picture)) {
            std::string id = book.newPageID();
            // Overwriting keeps a picture named twice from making copy_file throw.
            fs::copy_file(sample / "images" / match[2].str(), root / "images" / match[2].str(),
                          fs::copy_options::overwrite_existing);
            Page made{.id = id, .image = "images/" + match[2].str(), .picture = match[1].str()};
            made.blocks.push_back(TextBlock{.id = "text", .zone = *defaultZone(Template::bottom)});
            made.blocks[0].text.insert_or_assign("en", "");
            book.order.push_back(id);
            // Later paragraphs are appended to this page's block until the next picture line.
            page = &book.pages.insert_or_assign(id, made).first->second;
            continue;
        }
        std::string paragraph(Unicode::trimHorizontalSpace(line));
        // Text before the first picture, blank lines and Markdown headings are dropped.
        if (!page || paragraph.empty() || paragraph.starts_with("#"))
            continue;
        std::string &text = *page->blocks[0].text.get("en");
        text += (text.empty() ? "" : "\n\n") + paragraph;
    }
    return book;
}

TEST(EngineVerbs, AutofixOnTheSampleBookLeavesNoEnglishPageOverflowing) {
    testing::TemporaryFolder folder;
    Book book = sampleBook(folder.path());
    // At least ten pages guards against a parse that found no pictures, which would let the later
    // checks pass on an empty book.
    ASSERT_GE(book.order.size(), 10u);
    CommandRunner runner(book, folder.path());
    runner.run("autofix en");
    EXPECT_EQ(overflowingPages(runner.book, folder.path()), std::vector<std::string>{});
    EXPECT_EQ(englishLines(runner.book), englishLines(book));
}

} // namespace
} // namespace plumet
