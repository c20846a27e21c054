// The demo's converter, scripts/story-script, turns a sample book's Markdown
// into a command-language script. These tests run the script it writes on a
// new book through the session, the way `twik run` does, and compare the book
// that comes out with what the Markdown says, read here on its own.
#include "Session/BookSession.hpp"

#include "History/Snapshot/SnapshotHistory.hpp"
#include "Platform/Process.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;

const fs::path examples = PLUMET_EXAMPLES_DIR;

// One edition's story as the Markdown gives it: the title (first "# "
// heading), then per picture reference its file name, description and text
// (the lines of a paragraph joined with spaces, paragraphs with a blank line).
struct Story {
    struct Scene {
        std::string picture;
        std::string description;
        std::string text;
    };
    std::string title;
    std::vector<Scene> scenes;
};

std::string trimmed(const std::string &text) {
    const char *blanks = " \t\r";
    std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return "";
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

Story readStory(const fs::path &markdown) {
    std::ifstream in(markdown, std::ios::binary);
    Story story;
    std::string line, paragraph;
    bool first = true, frontMatter = false;
    auto endParagraph = [&] {
        if (!paragraph.empty() && !story.scenes.empty()) {
            std::string &text = story.scenes.back().text;
            text += (text.empty() ? "" : "\n\n") + paragraph;
        }
        paragraph.clear();
    };
    while (std::getline(in, line)) {
        std::string clean = trimmed(line);
        if (std::exchange(first, false) && clean == "---") {
            frontMatter = true;
            continue;
        }
        if (frontMatter) {
            frontMatter = clean != "---";
            continue;
        }
        if (clean.starts_with("# ")) {
            endParagraph();
            if (story.title.empty())
                story.title = trimmed(clean.substr(2));
            continue;
        }
        std::size_t close = clean.find("](");
        std::size_t end = clean.rfind(')');
        if (clean.starts_with("![") && close != std::string::npos && end != std::string::npos &&
            end > close) {
            std::string path = clean.substr(close + 2, end - close - 2);
            endParagraph();
            story.scenes.push_back({trimmed(path.substr(path.find_last_of('/') + 1)),
                                    trimmed(clean.substr(2, close - 2)), ""});
            continue;
        }
        if (clean.empty()) {
            endParagraph();
            continue;
        }
        paragraph += (paragraph.empty() ? "" : " ") + clean;
    }
    endParagraph();
    return story;
}

// What scripts/story-script writes for the sample folder and editions, with
// `options` (such as "--pages", "8") before the folder.
ProcessResult convert(const fs::path &sample, const std::vector<std::string> &langs,
                      const std::vector<std::string> &options = {}) {
    ProcessRequest request{
        .program = "/bin/sh",
        .arguments = {(examples.parent_path() / "scripts" / "story-script").string()},
        .environment = Process::currentEnvironment()};
    request.arguments.insert(request.arguments.end(), options.begin(), options.end());
    request.arguments.push_back(sample.string());
    request.arguments.insert(request.arguments.end(), langs.begin(), langs.end());
    return Process::run(request);
}

// A new book made the way `twik new` makes one, on the built-in history (the
// test needs no git), with the converter's script run on it by the author.
struct ConvertedBook {
    TemporaryFolder folder;
    std::optional<BookSession> session;
    BookSession::RunResult run;

    ConvertedBook(const fs::path &sample, const std::vector<std::string> &langs,
                  const std::vector<std::string> &options = {}) {
        ProcessResult script = convert(sample, langs, options);
        if (!script.succeeded())
            throw std::runtime_error("story-script failed: " + script.errorOutput);
        fs::path root = folder / "book.twik";
        fs::create_directories(root / SnapshotHistory::folderName);
        session.emplace(
            BookSession::create(root, "Untitled", langs.front(), TrimSize::named("square-8.5")));
        run = session->run(script.output, std::nullopt, "Sample book", CommandOrigin::author);
    }
};

// Each edition's text of a block, by language.
std::map<std::string, std::string> texts(const TextBlock &block) {
    return {block.text.begin(), block.text.end()};
}

TEST(StoryScriptTest, SampleBookBecomesCoverAndOneTwoPagePicturePerScene) {
    const std::vector<std::string> langs{"en", "fr", "xh"};
    fs::path sample = examples / "a-tiny-seed";
    std::map<std::string, Story> stories;
    for (const std::string &lang : langs)
        stories[lang] = readStory(sample / lang / "index.md");
    const std::vector<Story::Scene> &scenes = stories["en"].scenes;
    ASSERT_EQ(scenes.size(), 12u);

    ConvertedBook converted(sample, langs);
    ASSERT_TRUE(converted.run.version);
    const Book &book = converted.session->book();
    EXPECT_EQ(book.languages, langs);
    for (const std::string &lang : langs)
        EXPECT_EQ(book.titleFor(lang), stories[lang].title) << lang;

    std::vector<Page> pages = book.orderedPages();
    ASSERT_EQ(pages.size(), 1 + 2 * scenes.size());
    const Page &cover = pages.front();
    EXPECT_EQ(cover.pageTemplate, Template::picture);
    EXPECT_EQ(cover.image, "images/cover.jpg");
    EXPECT_EQ(cover.imagePath("fr"), "images/cover-fr.jpg");
    EXPECT_EQ(cover.imagePath("xh"), "images/cover-xh.jpg");
    EXPECT_TRUE(cover.blocks.empty());

    for (std::size_t k = 0; k < scenes.size(); ++k) {
        SCOPED_TRACE(scenes[k].picture);
        const Page &left = pages[1 + 2 * k];
        const Page &right = pages[2 + 2 * k];
        std::string picture = "images/" + scenes[k].picture;
        EXPECT_EQ(left.image, picture);
        EXPECT_EQ(right.image, picture);
        EXPECT_EQ(left.spread, SpreadSide::left);
        EXPECT_EQ(right.spread, SpreadSide::right);
        EXPECT_EQ(left.picture, scenes[k].description);
        EXPECT_EQ(right.pageTemplate, Template::picture);
        EXPECT_TRUE(right.blocks.empty());
        EXPECT_EQ(left.pageTemplate, Template::cloud);
        ASSERT_EQ(left.blocks.size(), 1u);
        EXPECT_EQ(left.blocks.front().fit, Fit::bubble);
        EXPECT_EQ(left.blocks.front().zone, defaultZone(Template::cloud));
        std::map<std::string, std::string> expected;
        for (const std::string &lang : langs) {
            for (const Story::Scene &scene : stories[lang].scenes) {
                if (scene.picture == scenes[k].picture && !scene.text.empty())
                    expected[lang] = scene.text;
            }
        }
        // Every edition's text of the scene, and none where the Markdown has
        // none (the Xhosa story gives picture 07's text after picture 08).
        EXPECT_TRUE(expected.contains("en"));
        EXPECT_EQ(texts(left.blocks.front()), expected);
        // The book holds the very picture of the sample, copied once.
        EXPECT_EQ(readFile(converted.session->root() / picture),
                  readFile(sample / "images" / scenes[k].picture));
    }
    EXPECT_EQ(converted.run.version->message, "Sample book");
}

// A sample in a folder whose name holds spaces and an apostrophe, an edition
// that lacks the text of one picture and has a front matter of its own, a
// paragraph over several lines, text with quotes and an apostrophe, and an
// edition without its own cover picture.
TEST(StoryScriptTest, MarkdownDetailsSurviveTheScript) {
    TemporaryFolder sample;
    fs::path root = sample / "Tom's sample book";
    writeFile(root / "images" / "cover.jpg", "cover");
    writeFile(root / "images" / "cover-de.jpg", "Titelbild");
    writeFile(root / "images" / "a.jpg", "picture a");
    writeFile(root / "images" / "b b.jpg", "picture b");
    writeFile(root / "en" / "index.md", "---\n"
                                        "title: \"Front matter\"\n"
                                        "---\n"
                                        "# Tom's Day \n"
                                        "\n"
                                        "![A dog «runs».](x/a.jpg)\n"
                                        "\n"
                                        "Tom said: \"Run!\"\r\n"
                                        "  and ran.\n"
                                        "\n"
                                        "\n"
                                        "It's late.\n"
                                        "![A cat.]({{ site }}/b b.jpg)\n"
                                        "The end.\n");
    writeFile(root / "de" / "index.md", "# Toms Tag\n"
                                        "![Ein Hund.](x/a.jpg)\n"
                                        "![Eine Katze.](x/b b.jpg)\n"
                                        "Ende.\n");
    writeFile(root / "fr" / "index.md", "# La journée\n"
                                        "![Un chien.](a.jpg)\n"
                                        "Il court.\n"
                                        "![Un chat.](b b.jpg)\n"
                                        "Fin.\n");

    ConvertedBook converted(root, {"en", "de", "fr"});
    const Book &book = converted.session->book();
    EXPECT_THAT(book.languages, ElementsAre("en", "de", "fr"));
    EXPECT_EQ(book.titleFor("en"), "Tom's Day");
    EXPECT_EQ(book.titleFor("de"), "Toms Tag");

    std::vector<Page> pages = book.orderedPages();
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0].imagePath("de"), "images/cover-de.jpg");
    EXPECT_EQ(pages[0].imagePath("fr"), "images/cover.jpg");
    EXPECT_EQ(pages[1].picture, "A dog «runs».");
    EXPECT_EQ(texts(pages[1].blocks.front()),
              (std::map<std::string, std::string>{
                  {"en", "Tom said: \"Run!\" and ran.\n\nIt's late."}, {"fr", "Il court."}}));
    EXPECT_EQ(pages[3].image, "images/b-b.jpg");
    EXPECT_EQ(pages[4].image, "images/b-b.jpg");
    EXPECT_EQ(readFile(converted.session->root() / "images" / "b-b.jpg"), "picture b");
    EXPECT_EQ(
        texts(pages[3].blocks.front()),
        (std::map<std::string, std::string>{{"en", "The end."}, {"de", "Ende."}, {"fr", "Fin."}}));
}

// A book of a given length: the scenes come round again as fresh copies of
// their pictures, and an even count ends on one cloud page of the next scene.
TEST(StoryScriptTest, PagesOptionRepeatsTheStoryToTheLength) {
    TemporaryFolder sample;
    fs::path root = sample / "sample";
    writeFile(root / "images" / "cover.jpg", "cover");
    writeFile(root / "images" / "a.jpg", "picture a");
    writeFile(root / "images" / "b.jpg", "picture b");
    writeFile(root / "en" / "index.md", "# Two\n![A.](a.jpg)\nOne.\n![B.](b.jpg)\nTwo.\n");

    for (int count : {7, 8}) {
        SCOPED_TRACE(count);
        ConvertedBook converted(root, {"en"}, {"--pages", std::to_string(count)});
        std::vector<Page> pages = converted.session->book().orderedPages();
        ASSERT_EQ(pages.size(), std::size_t(count));
        std::vector<std::string> pictures, sides, texts;
        for (const Page &page : pages) {
            pictures.push_back(page.image.value_or(""));
            sides.push_back(page.spread ? std::string(toString(*page.spread)) : "none");
            const std::string *text =
                page.blocks.empty() ? nullptr : page.blocks.front().text.get("en");
            texts.push_back(text ? *text : "");
        }
        std::vector<std::string> expectedPictures{
            "images/cover.jpg", "images/a.jpg",   "images/a.jpg",   "images/b.jpg",
            "images/b.jpg",     "images/a-2.jpg", "images/a-2.jpg", "images/b-2.jpg"};
        std::vector<std::string> expectedTexts{"", "One.", "", "Two.", "", "One.", "", "Two."};
        expectedPictures.resize(std::size_t(count));
        expectedTexts.resize(std::size_t(count));
        EXPECT_EQ(pictures, expectedPictures);
        EXPECT_EQ(texts, expectedTexts);
        EXPECT_EQ(sides.back(), count == 8 ? "none" : "right");
        EXPECT_EQ(pages.back().pageTemplate, count == 8 ? Template::cloud : Template::picture);
        EXPECT_EQ(readFile(converted.session->root() / "images" / "a-2.jpg"), "picture a");
    }

    for (const char *count : {"2", "x", ""}) {
        ProcessResult result = convert(root, {"en"}, {"--pages", count});
        EXPECT_EQ(result.exitStatus, 2) << count;
        EXPECT_THAT(result.errorOutput, ::testing::StartsWith("usage: story-script")) << count;
    }
}

TEST(StoryScriptTest, RefusesWhatItCannotWriteAsAScript) {
    TemporaryFolder sample;
    fs::path closing = sample / "closing";
    writeFile(closing / "en" / "index.md", "# T\n![A.](a.jpg)\nThe arrow >>>\n");
    fs::path quoted = sample / "say \"hi\"";
    writeFile(quoted / "en" / "index.md", "# T\n![A.](a.jpg)\nHi.\n");

    for (const fs::path &folder : {closing, quoted, sample / "missing"}) {
        ProcessResult result = convert(folder, {"en"});
        EXPECT_EQ(result.exitStatus, 1) << folder;
        EXPECT_THAT(result.errorOutput, ::testing::StartsWith("story-script: ")) << folder;
    }
    EXPECT_EQ(convert(closing, {"en", "de"}).exitStatus, 1);
}

} // namespace
} // namespace plumet
