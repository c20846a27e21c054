/*
 * Tests the page rules that turn a hand-made PageLayout into Issue records in a CheckRun. They
 * cover the per-block rules (overflow, contrast, line length, subject cover, light page, glyphs,
 * missing text), the picture-words and picture rules, and the word and resolution tallies CheckRun
 * keeps. Fixture holds a three-language book with one text block on page p03. Each test changes
 * the book or page, builds a layout, runs one edition and compares the whole list of issues, so
 * the order and the exact wording are checked as well. The page number passed in shows up in fix
 * commands such as "split 3", while the page field comes from the page id.
 */
#include "Check/CheckRun.hpp"
#include "Check/PageChecks.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace plumet {
namespace {

using Level = Issue::Level;

// A book in English (main), French and Russian whose third page is the one
// under test; the layouts are made by hand, so every measure is exact.
struct Fixture {
    Book book;
    Page page{.id = "p03", .image = "images/p03.jpg"};

    Fixture() {
        book.languages = {"en", "fr", "ru"};
        // The zone is 0.31 high; the light-page cases depend on it being just above 0.3.
        TextBlock block{.id = "text", .zone = NRect{0.07, 0.63, 0.86, 0.31}};
        block.text["en"] = "The seed sleeps.";
        block.text["fr"] = "La graine dort.";
        block.text["ru"] = "\u0421\u0435\u043c\u044f \u0441\u043f\u0438\u0442.";
        page.blocks.push_back(block);
    }

    std::vector<Issue> run(const std::string &lang, const PageLayout &layout) const {
        // A new CheckRun for each call, so issues from earlier runs never appear in the result.
        CheckRun state(book, std::nullopt);
        PageChecks::edition(state, page, 3, lang, layout);
        return state.issues;
    }

    PageLayout layoutWith(const std::function<void(BlockLayout &)> &change) const {
        // By default a cloud is drawn (bubble is set) and fill is 0.5, so a block raises no
        // contrast or light-page finding unless a case changes these.
        BlockLayout laid{.blockID = "text", .bubble = BubbleShape{}, .fill = 0.5};
        change(laid);
        return PageLayout{.pageID = page.id, .blocks = {laid}};
    }
};

// Every block issue in these tests belongs to page p03 and block "text"; only the level, code,
// language, message and fix vary.
Issue blockIssue(Level level, const char *code, const char *lang, std::string message,
                 std::optional<std::string> fix) {
    return {.level = level,
            .code = code,
            .page = "p03",
            .block = "text",
            .lang = lang,
            .message = std::move(message),
            .fix = std::move(fix)};
}

TEST(PageChecks, BlockRulesCatalogue) {
    struct Case {
        const char *name;
        std::function<void(Fixture &)> setUp;
        std::function<void(BlockLayout &)> layout;
        const char *lang;
        std::vector<Issue> expected;
    };
    auto none = [](Fixture &) {};
    const std::vector<Case> cases = {
        {"clean block", none, [](BlockLayout &) {}, "en", {}},
        {"overflow in the main edition names its size; é decomposed is one "
         "character",
         none,
         [](BlockLayout &b) {
             b.overflow = true;
             b.overflowText = "cafe\u0301 ok";
         },
         "en",
         {blockIssue(Level::error, "overflow", "en",
                     "The text does not fit at 18 pt: 7 characters are left "
                     "over. Split the "
                     "page, shorten the text, or make the zone bigger.",
                     "split 3")}},
        {"overflow at a half-point edition size",
         [](Fixture &f) { f.book.sizes["en"] = 17.5; },
         [](BlockLayout &b) {
             // The size named for the main edition comes from book.sizes. 17.5 keeps its half
             // point, while the default 18 is shown without decimals.
             b.overflow = true;
             b.overflowText = "abc";
         },
         "en",
         {blockIssue(Level::error, "overflow", "en",
                     "The text does not fit at 17.5 pt: 3 characters are left "
                     "over. Split the "
                     "page, shorten the text, or make the zone bigger.",
                     "split 3")}},
        {"overflow in another edition names the smallest size and asks the AI",
         [](Fixture &f) { f.book.style.minSize = 12.5; },
         [](BlockLayout &b) {
             // Outside the main edition the message names style.minSize and the language's name,
             // and the fix asks the AI to shorten that edition.
             b.overflow = true;
             b.overflowText = "dort";
         },
         "fr",
         {blockIssue(Level::error, "overflow", "fr",
                     "The French text does not fit even at 12.5 pt: 4 characters "
                     "are left over. "
                     "Shorten it.",
                     "ai shorten 3 fr")}},
        {"low contrast on the picture itself",
         none,
         [](BlockLayout &b) {
             // Without a bubble the text sits directly on the picture, and 3.2 is below the 4.5
             // needed.
             b.bubble.reset();
             b.worstContrast = 3.2f;
         },
         "en",
         {blockIssue(Level::warning, "contrast", "en",
                     "Text is hard to read on the picture (contrast 3.2:1, needs "
                     "4.5:1). Let the "
                     "app draw a cloud behind it.",
                     "fit 3 text bubble")}},
        {"contrast of exactly 4.5 is enough",
         none,
         [](BlockLayout &b) {
             // The limit is inclusive: 4.5 itself raises nothing.
             b.bubble.reset();
             b.worstContrast = 4.5f;
         },
         "en",
         {}},
        {"a cloud makes any contrast readable",
         none,
         [](BlockLayout &b) { b.worstContrast = 1.1f; },
         "en",
         {}},
        {"60 characters a line are fine",
         none,
         [](BlockLayout &b) { b.maxLineChars = 60; },
         "en",
         {}},
        {"61 characters a line are long",
         none,
         [](BlockLayout &b) { b.maxLineChars = 61; },
         "en",
         {blockIssue(Level::warning, "long-lines", "en",
                     "Lines are long for children (61 characters). Make the zone "
                     "narrower.",
                     std::nullopt)}},
        {"subject overlap of 0.06 is allowed",
         none,
         [](BlockLayout &b) { b.subjectOverlap = 0.06; },
         "en",
         {}},
        {"subject overlap just under 0.07 shows 6 %",
         none,
         [](BlockLayout &b) { b.subjectOverlap = 0.0699; },
         "fr",
         {blockIssue(Level::warning, "covers-subject", "fr",
                     "The text cloud covers part of a character or an important "
                     "object (6 %). "
                     "Move the zone, shorten the text, or split the page.",
                     "split 3")}},
        {"light page on the picture's own light area",
         none,
         [](BlockLayout &b) {
             // Text on the picture's own shape, 20 % full, in a zone 0.31 high, is reported as
             // room to spare.
             b.usesPictureShape = true;
             b.fill = 0.2;
         },
         "en",
         {blockIssue(Level::info, "light-page", "en",
                     "Plenty of room: this page could hold more text.", std::nullopt)}},
        {"light page in a box",
         [](Fixture &f) { f.page.blocks[0].fit = Fit::box; },
         [](BlockLayout &b) { b.fill = 0.1; },
         "en",
         {blockIssue(Level::info, "light-page", "en",
                     "Plenty of room: this page could hold more text.", std::nullopt)}},
        {"a zone exactly 0.3 high is not a light page",
         [](Fixture &f) { f.page.blocks[0].zone.h = 0.3; },
         [](BlockLayout &b) {
             // At a height of exactly 0.3 the same layout is not a light page, so the zone must be
             // taller than 0.3.
             b.usesPictureShape = true;
             b.fill = 0.2;
         },
         "en",
         {}},
        {"a cloud outside the light area is never a light page",
         none,
         [](BlockLayout &b) { b.fill = 0.05; },
         "en",
         {}},
        {"an overflowing block is never a light page",
         [](Fixture &f) { f.page.blocks[0].fit = Fit::box; },
         [](BlockLayout &b) {
             // A box 10 % full would be light, but the overflow is the only finding.
             b.fill = 0.1;
             b.overflow = true;
             b.overflowText = "x";
         },
         "en",
         {blockIssue(Level::error, "overflow", "en",
                     "The text does not fit at 18 pt: 1 characters are left "
                     "over. Split the "
                     "page, shorten the text, or make the zone bigger.",
                     "split 3")}},
        {"letters the font cannot draw, in ascending order",
         [](Fixture &f) { f.page.blocks[0].text["en"] = "Seed \u754C \u4E16 \u754C"; },
         [](BlockLayout &) {},
         "en",
         {blockIssue(Level::error, "glyphs", "en", "The font Andika cannot draw: \u4E16\u754C.",
                     std::nullopt)}},
        {"every rule at once, in the rules' order",
         none,
         [](BlockLayout &b) {
             // The issues come in a fixed order: overflow, contrast, long lines, covered subject.
             // The contrast 2.04 is shown to one decimal as 2.0, and 0.25 as 25 %.
             b.overflow = true;
             b.overflowText = "ab";
             b.bubble.reset();
             b.worstContrast = 2.04f;
             b.maxLineChars = 70;
             b.subjectOverlap = 0.25;
         },
         "en",
         {blockIssue(Level::error, "overflow", "en",
                     "The text does not fit at 18 pt: 2 characters are left "
                     "over. Split the "
                     "page, shorten the text, or make the zone bigger.",
                     "split 3"),
          blockIssue(Level::warning, "contrast", "en",
                     "Text is hard to read on the picture (contrast 2.0:1, needs "
                     "4.5:1). Let the "
                     "app draw a cloud behind it.",
                     "fit 3 text bubble"),
          blockIssue(Level::warning, "long-lines", "en",
                     "Lines are long for children (70 characters). Make the zone "
                     "narrower.",
                     std::nullopt),
          blockIssue(Level::warning, "covers-subject", "en",
                     "The text cloud covers part of a character or an important "
                     "object (25 %). "
                     "Move the zone, shorten the text, or split the page.",
                     "split 3")}},
        {"no text in an edition where the main edition has some",
         [](Fixture &f) { f.page.blocks[0].text.erase("fr"); },
         [](BlockLayout &b) {
             // Missing text is the only finding: the overflow and the 90-character lines of that
             // edition are not reported.
             b.overflow = true;
             b.maxLineChars = 90;
         },
         "fr",
         {blockIssue(Level::error, "missing-text", "fr", "No French text yet.", "translate fr")}},
        {"a text of spaces and line breaks is no text",
         [](Fixture &f) { f.page.blocks[0].text["fr"] = " \n\t \u00a0"; },
         [](BlockLayout &) {},
         "fr",
         {blockIssue(Level::error, "missing-text", "fr", "No French text yet.", "translate fr")}},
        {"an empty main edition asks for nothing",
         [](Fixture &f) {
             // With no main-edition text there is nothing to translate, and the overflow is
             // ignored too.
             f.page.blocks[0].text.erase("en");
             f.page.blocks[0].text.erase("fr");
         },
         [](BlockLayout &b) { b.overflow = true; },
         "fr",
         {}},
        {"the main edition without text is not missing text",
         [](Fixture &f) { f.page.blocks[0].text["en"] = "  "; },
         [](BlockLayout &b) { b.overflow = true; },
         "en",
         {}},
    };
    for (const Case &c : cases) {
        // A fresh Fixture for each case, so setUp changes never carry over to the next case.
        Fixture fixture;
        c.setUp(fixture);
        EXPECT_EQ(fixture.run(c.lang, fixture.layoutWith(c.layout)), c.expected) << c.name;
    }
}

TEST(PageChecks, BlockWithoutLayoutIsPassedOver) {
    Fixture fixture;
    // The copied block has no layout, because layoutWith only lays out the block with id "text".
    fixture.page.blocks.push_back(fixture.page.blocks[0]);
    fixture.page.blocks[1].id = "second";
    fixture.page.blocks[1].text["en"] = "\u4E16"; // would be a glyph error if judged
    fixture.page.blocks[1].text.erase("fr");      // and missing text in French
    PageLayout layout = fixture.layoutWith([](BlockLayout &) {});
    EXPECT_TRUE(fixture.run("en", layout).empty());
    // Missing text needs no layout.
    std::vector<Issue> french = fixture.run("fr", layout);
    ASSERT_EQ(french.size(), 1u);
    EXPECT_EQ(french[0].code, "missing-text");
    EXPECT_EQ(french[0].block, "second");
}

TEST(PageChecks, PictureWords) {
    struct Case {
        const char *name;
        std::vector<std::string> words;
        const char *lang;
        bool ownPicture;
        std::optional<std::string> message; // absent: no finding
    };
    const Case cases[] = {
        {"Latin words in a Russian edition",
         {"STOP", "Hello"},
         "ru",
         false,
         "The picture has words in another language (\u00abSTOP \u00b7 "
         "Hello\u00bb). Give the "
         "Russian edition its own picture."},
        {"Latin words in English", {"STOP", "Hello"}, "en", false, std::nullopt},
        {"Latin words in French", {"STOP"}, "fr", false, std::nullopt},
        {"Cyrillic words in English",
         {"\u0421\u0422\u041e\u041f"},
         "en",
         false,
         "The picture has words in another language "
         "(\u00ab\u0421\u0422\u041e\u041f\u00bb). Give "
         "the English edition its own picture."},
        {"one Cyrillic letter among Latin words in Russian",
         {"STOP", "\u0434a"},
         "ru",
         false,
         std::nullopt},
        {"an edition with its own picture", {"STOP"}, "ru", true, std::nullopt},
        {"only the first three of four words",
         {"ONE", "TWO", "THREE", "FOUR"},
         "uk",
         false,
         "The picture has words in another language (\u00abONE \u00b7 TWO \u00b7 "
         "THREE\u00bb). "
         "Give the Ukrainian edition its own picture."},
        {"no words", {}, "ru", false, std::nullopt},
    };
    for (const Case &c : cases) {
        Fixture fixture;
        // Ukrainian is added with Cyrillic text so that it can be the edition named in the last
        // words case.
        fixture.book.languages.push_back("uk");
        for (const char *lang : {"uk"})
            fixture.page.blocks[0].text[lang] = "\u0422\u0435\u043a\u0441\u0442";
        if (c.ownPicture)
            fixture.page.images[c.lang] = "images/own.jpg";
        PageLayout layout = fixture.layoutWith([](BlockLayout &) {});
        // A Russian edition objects to the Latin words, English to the Cyrillic one, and French
        // accepts the Latin ones. One word holding a Cyrillic letter is enough for Russian to
        // raise nothing.
        layout.pictureWords = c.words;
        std::vector<Issue> issues = fixture.run(c.lang, layout);
        if (!c.message) {
            EXPECT_TRUE(issues.empty()) << c.name;
            continue;
        }
        // The finding concerns the whole picture, so it names no block; the fix names the page
        // number and the edition.
        Issue expected{.level = Level::warning,
                       .code = "picture-words",
                       .page = "p03",
                       .block = std::nullopt,
                       .lang = c.lang,
                       .message = *c.message,
                       .fix = std::string("ai picture 3 ") + c.lang};
        EXPECT_EQ(issues, std::vector<Issue>{expected}) << c.name;
    }
}

TEST(PageChecks, PictureRule) {
    Fixture fixture;
    CheckRun run(fixture.book, std::nullopt);
    Page noPicture{.id = "p01"};
    // The page has no image of its own, so the per-edition English picture does not stop the
    // no-picture warning.
    noPicture.images["en"] = "images/en.jpg"; // an edition's own picture is not the page's
    PageChecks::pictureRule(run, noPicture, 1, true);
    // The last argument decides the outcome: false raises nothing for a page with an image, while
    // true below reports that image's file as missing.
    PageChecks::pictureRule(run, fixture.page, 3, false);
    PageChecks::pictureRule(run, fixture.page, 4, true);
    std::vector<Issue> expected = {
        {.level = Level::warning,
         .code = "no-picture",
         .page = "p01",
         .message = "No picture yet. The picture prompt is ready (Picture \u25b8 "
                    "Prompt).",
         .fix = "picture 1"},
        {.level = Level::error,
         .code = "picture-missing",
         .page = "p03",
         .message = "The picture file images/p03.jpg is missing."},
    };
    EXPECT_EQ(run.issues, expected);
}

TEST(PageChecks, WordAndResolutionTallies) {
    Fixture fixture;
    // Double spaces, a line break, an em space, a no-break space and a trailing space all separate
    // words, so this text is 5 words.
    fixture.page.blocks[0].text["en"] = "One  two\nthree\u2003four\u00a0five ";
    TextBlock empty{.id = "empty"};
    fixture.page.blocks.push_back(empty);
    // French points at its own file, so its resolution is tallied under images/fr.jpg; Russian
    // uses the page's picture.
    fixture.page.images["fr"] = "images/fr.jpg";
    Page blank{.id = "p04", .image = "images/p04.jpg"};
    blank.blocks.push_back(empty);

    CheckRun run(fixture.book, std::nullopt);
    auto layoutAt = [](std::optional<double> ppi) {
        return PageLayout{.blocks = {BlockLayout{.blockID = "text", .bubble = BubbleShape{}},
                                     BlockLayout{.blockID = "empty", .bubble = BubbleShape{}}},
                          .ppi = ppi};
    };
    // For images/p03.jpg the tally keeps the lower of 250 (English) and 180.6 (Russian).
    PageChecks::edition(run, fixture.page, 3, "en", layoutAt(250));
    PageChecks::edition(run, fixture.page, 3, "ru", layoutAt(180.6));
    PageChecks::edition(run, fixture.page, 3, "fr", layoutAt(289.9));
    // At exactly 290 nothing is recorded, and a layout without a ppi is not recorded either.
    PageChecks::edition(run, blank, 4, "en", layoutAt(290));
    PageChecks::edition(run, blank, 4, "fr", layoutAt(std::nullopt));

    // Only the main edition is counted, and a page without words still has its
    // entry.
    ASSERT_NE(run.wordTally.get("p03"), nullptr);
    EXPECT_EQ(*run.wordTally.get("p03"), 5);
    ASSERT_NE(run.wordTally.get("p04"), nullptr);
    EXPECT_EQ(*run.wordTally.get("p04"), 0);
    // The lowest resolution per picture file, below 290 only; French has its own
    // picture.
    TextKeyedMap<double> expected;
    expected["images/p03.jpg"] = 180.6;
    expected["images/fr.jpg"] = 289.9;
    EXPECT_EQ(run.resolutionTally, expected);
}

TEST(PageChecks, WordCount) {
    EXPECT_EQ(PageChecks::wordCount(""), 0);
    EXPECT_EQ(PageChecks::wordCount(" \n\t "), 0);
    EXPECT_EQ(PageChecks::wordCount("one"), 1);
    // Apostrophes keep l'arbre and c'est whole, and the line separator splits c'est from beau, so
    // there are 3 words.
    EXPECT_EQ(PageChecks::wordCount("l'arbre, c'est\u2028beau!"), 3);
    // Two ideographs with no space between them count as one word.
    EXPECT_EQ(PageChecks::wordCount("\u4E16\u754C"), 1);
}

} // namespace
} // namespace plumet
