/*
 * Checks the fixed instructions text `AIPrompts::rules`, the size formatter `AIPrompts::fmt`, and
 * the picture prompt that `AIPrompts::picturePrompt` builds for one page. The rules tests cut the
 * text into lines with `linesOf` and check its shape: the section headers and the blank lines
 * between them, the seven layout rules, and the command forms in their order with remarks aligned
 * in one column. They also check that every verb the text teaches is in `AIReply::knownVerbs`. The
 * `PicturePrompt` fixture sets up a two-page book with three characters. Its tests either compare
 * whole prompts or collect the "- name: " lines to see which characters were described.
 */
#include "AI/AIPrompts.hpp"
#include "AI/AIReply.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>
#include <string>
#include <vector>

namespace plumet {
namespace {

// Splits on '\n' with getline: a trailing line end adds no empty last line, an empty text gives no
// lines, and inner blank lines become "" entries, which the blank-line count below relies on.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in{std::string(text)};
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

TEST(AIPromptRules, SectionsInOrderWithTheFixedLines) {
    std::string_view rules = AIPrompts::rules;
    ASSERT_FALSE(rules.empty());
    // The text must not end with a line end, so its last line is the closing sentence checked by
    // ends_with further down.
    EXPECT_NE(rules.back(), '\n');
    EXPECT_TRUE(rules.starts_with(
        "You are the editor inside Talewick, a desktop app for children's picture books."));

    // Three sections separated by one blank line each; the reply format
    // follows the commands without one.
    const std::vector<std::string> headers{
        "Layout rules the engine enforces (you cannot break them, so plan for them):",
        "Commands (one per line; long text between <<< and >>>; pages by number, e.g. 3, or id, "
        "e.g. p03):",
        "Reply format: one or two short sentences for the author (in the author's language), then "
        "exactly one block:"};
    std::vector<std::string> lines = linesOf(rules);
    std::vector<std::size_t> at;
    for (const std::string &header : headers) {
        auto it = std::find(lines.begin(), lines.end(), header);
        ASSERT_NE(it, lines.end()) << header;
        // `at` keeps each header's line index in header order; the order itself is checked after
        // the blank-line checks.
        at.push_back(std::size_t(it - lines.begin()));
    }
    // The first two sections are preceded by a blank line; the reply format follows the commands
    // directly.
    EXPECT_EQ(lines[at[0] - 1], "");
    EXPECT_EQ(lines[at[1] - 1], "");
    EXPECT_NE(lines[at[2] - 1], "");
    // Exactly two blank lines in the whole text, so neither the role paragraph nor any section may
    // hold one of its own.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 2);
    EXPECT_LT(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
    EXPECT_EQ(at[0], 4u) << "the role takes three lines";

    // Seven layout rules, each starting with "- ", continued by two blanks.
    int ruleCount = 0;
    // Runs from the line after the layout header up to, but not including, the blank line at at[1]
    // - 1. Any line not starting "- " must be a continuation indented by exactly two blanks.
    for (std::size_t i = at[0] + 1; i + 1 < at[1]; ++i) {
        if (lines[i].starts_with("- "))
            ++ruleCount;
        else
            EXPECT_TRUE(lines[i].starts_with("  ") && lines[i][2] != ' ') << lines[i];
    }
    EXPECT_EQ(ruleCount, 7);
    EXPECT_TRUE(contains(rules, "\n- Each page lists its capacity: about how many characters fit. "
                                "Keep text at or under it.\n"));

    // The reply's block, exactly, closing the text.
    EXPECT_TRUE(rules.ends_with("```plumet\n…commands…\n```\nIf nothing needs to change, reply "
                                "without a block."));

    // Every line, form lines and remarks included, stays at most 125 characters wide.
    for (const std::string &line : lines)
        EXPECT_LE(line.size(), 125u) << line;
    EXPECT_FALSE(contains(rules, "Mac"));
}

TEST(AIPromptRules, CommandFormsIndentedWithRemarksInOneColumn) {
    std::vector<std::string> lines = linesOf(AIPrompts::rules);
    auto start = std::find_if(lines.begin(), lines.end(),
                              [](const std::string &l) { return l.starts_with("Commands ("); });
    auto end = std::find_if(lines.begin(), lines.end(),
                            [](const std::string &l) { return l.starts_with("Reply format:"); });
    ASSERT_NE(start, lines.end());
    // The forms are the lines strictly between the "Commands (" header and the "Reply format:"
    // header.
    std::vector<std::string> forms(start + 1, end);
    for (const std::string &form : forms)
        EXPECT_TRUE(form.starts_with("  ")) << form;

    const std::vector<std::string> expectedStarts{
        "  text <page> [<block>] [<lang>] <<<",
        "  split <page>",
        "  autofix",
        "  move-text <page> first|last <n> to <page>",
        "  insert-page after|before <page> [template cloud|bottom|top|left|right|picture]",
        "  delete-page <page>",
        "  template <page> <name>",
        "  fit <page> <block> auto|bubble|box",
        "  picture <page> <<< what the illustration should show >>>",
        "  character <id> [name <lang> <name>] <<< how the character looks >>>",
        "  title <lang> <<< … >>>"};
    // `expectedStarts` is matched as a subsequence: `next` advances only on a match, so
    // continuation and second-form lines may sit between them, while a form out of order leaves
    // `next` short of the end.
    std::size_t next = 0;
    for (const std::string &form : forms) {
        if (next < expectedStarts.size() && form.starts_with(expectedStarts[next]))
            ++next;
    }
    EXPECT_EQ(next, expectedStarts.size()) << "missing or out of order: " << expectedStarts[next];
    // The text form spans the first three form lines, the third being its bare closing marker.
    EXPECT_EQ(forms[2], "  >>>");

    // Remarks start in one column; their continuation lines are indented to it.
    std::size_t column = std::string::npos;
    for (const std::string &form : forms) {
        // The first " (" marks the remark. find_first_not_of from there lands on the "(", so every
        // remark's "(" must stand in the same column. Text lines are skipped.
        std::size_t paren = form.find(" (");
        if (paren == std::string::npos || form.starts_with("  text"))
            continue;
        std::size_t at = form.find_first_not_of(' ', paren);
        if (column == std::string::npos)
            column = at;
        EXPECT_EQ(at, column) << form;
    }
    ASSERT_NE(column, std::string::npos);
    int continued = 0;
    for (const std::string &form : forms) {
        // A continuation line is one whose first non-blank falls exactly on the remark column;
        // only the split remark's two extra lines should do so.
        if (form.find_first_not_of(' ') == column) {
            ++continued;
        }
    }
    EXPECT_EQ(continued, 2) << "the split remark takes three lines";
    // Returns the first form with the prefix, or an empty string, so a missing form fails the
    // checks below instead of crashing.
    auto formStarting = [&](std::string_view start) {
        for (const std::string &form : forms) {
            if (form.starts_with(start))
                return form;
        }
        return std::string();
    };
    EXPECT_TRUE(
        contains(formStarting("  split"), "(the rest of the text goes to a new page after it"));
    EXPECT_TRUE(formStarting("  autofix")
                    .ends_with("(the engine's own fix for every page that does not fit)"));
    EXPECT_TRUE(formStarting("  move-text").ends_with("(move n paragraphs to another page)"));
    // The template line also carries the zone form, and the delete-page line carries move-page, as
    // second forms.
    EXPECT_TRUE(contains(formStarting("  template"), "zone <page> <block> <x> <y> <w> <h>"));
    EXPECT_TRUE(formStarting("  template").ends_with("(0..1 of the page)"));
    EXPECT_TRUE(contains(formStarting("  delete-page"), "move-page <page> to <n>"));
}

TEST(AIPromptRules, EveryCommandTaughtIsAVerbOfTheLanguage) {
    // Each form line names its verb first, and a line may hold two forms.
    std::vector<std::string> lines = linesOf(AIPrompts::rules);
    auto start = std::find_if(lines.begin(), lines.end(),
                              [](const std::string &l) { return l.starts_with("Commands ("); });
    auto end = std::find_if(lines.begin(), lines.end(),
                            [](const std::string &l) { return l.starts_with("Reply format:"); });
    int taught = 0;
    // Skips continuation lines (three or more blanks), the bare ">>>" and the body line of the
    // text form, so only lines starting with a verb are read.
    for (auto it = start + 1; it != end; ++it) {
        if (!it->starts_with("  ") || it->starts_with("   ") || *it == "  >>>" ||
            it->starts_with("  new text"))
            continue;
        std::istringstream words(*it);
        std::string word;
        words >> word;
        EXPECT_TRUE(AIReply::knownVerbs().contains(word)) << word;
        ++taught;
        // The second form on a line stands after four blanks.
        if (std::size_t second = it->find("    ", 2);
            second != std::string::npos && (*it)[second + 4] != ' ' && (*it)[second + 4] != '(') {
            std::istringstream rest(it->substr(second + 4));
            rest >> word;
            EXPECT_TRUE(AIReply::knownVerbs().contains(word)) << word;
            ++taught;
        }
    }
    // The count includes the second forms found on shared lines.
    EXPECT_EQ(taught, 13);
}

TEST(AIPromptsFmt, WholeSizesWithoutPointOthersWithOneDecimal) {
    // The whole-number test is on the input, not on the rounded text: 17.96 rounds to "18.0" and
    // keeps its point, while 18 prints as "18".
    const std::vector<std::pair<double, std::string>> cases{
        {18, "18"}, {16.5, "16.5"},  {14.25, "14.2"}, {14.26, "14.3"},
        {0, "0"},   {17.96, "18.0"}, {100, "100"},    {9.5, "9.5"}};
    for (const auto &[size, text] : cases)
        EXPECT_EQ(AIPrompts::fmt(size), text) << size;
}

// A small book for picture prompts: three characters, a title per edition.
class PicturePrompt : public ::testing::Test {
  protected:
    // c2 has only a German name and the owl only an empty English one; p01 uses the bottom
    // template and one text block containing a line end, while p02 uses the picture template and
    // has no blocks.
    void SetUp() override {
        book.title["en"] = "The Fox";
        book.title["de"] = "Der Fuchs";
        book.languages = {"en", "de"};
        book.artStyle = "Soft watercolour.";
        book.characters = {
            CharacterSpec{.id = "pippa", .names = {{"en", "Pippa"}}, .look = "a small red fox"},
            CharacterSpec{.id = "c2", .names = {{"de", "Tom"}}, .look = "a grey cat"},
            CharacterSpec{.id = "owl", .names = {{"en", ""}}, .look = "a wise owl"},
        };
        Page p1{.id = "p01", .pageTemplate = Template::bottom};
        p1.blocks.push_back(TextBlock{.id = "text1", .text = {{"en", "Pippa's hat\nflew away."}}});
        Page p2{.id = "p02", .pageTemplate = Template::picture};
        book.pages["p01"] = p1;
        book.pages["p02"] = p2;
        book.order = {"p01", "p02"};
    }
    Book book;
};

TEST_F(PicturePrompt, WholePromptOfAPageWithTextAndACharacter) {
    // The page number is the page's 1-based place in `order`. Only Pippa is listed because the
    // text names her. With no description, the scene falls back to a fixed sentence. The text's
    // line end turns into a space, and the template's space is followed by the square shape.
    std::string prompt = AIPrompts::picturePrompt(book, book.pages["p01"], "en");
    EXPECT_EQ(prompt,
              "Children's picture-book illustration for page 1 of \"The Fox\".\n"
              "Art style: Soft watercolour.\n"
              "Characters (draw them exactly like this, the same on every page):\n"
              "- Pippa: a small red fox\n"
              "Scene: illustrate this moment of the story\n"
              "The page's text, for context only (do NOT write it in the picture): \"Pippa's hat "
              "flew away.\"\n"
              "Composition: " +
                  std::string(promptSpace(Template::bottom)) + " Square picture.");
}

TEST_F(PicturePrompt, CharactersFoundByNameStartInTextOrWholeNameInDescription) {
    struct Case {
        std::string text;
        std::string description;
        std::vector<std::string> expected; // prompt names, in book order
    };
    // Text matching uses at most a name's first five characters and ignores case; description
    // matching needs whole names. A name or id that matches nowhere leaves every character
    // described.
    const std::vector<Case> cases{
        // Short names are tested whole, in any case: a tomato mentions Tom.
        {"A TOMATO on the table.", "", {"Tom"}},
        // Five first characters are enough in the text.
        {"Pippas Hut", "", {"Pippa"}},
        // The id counts too.
        {"Look, an owl!", "", {"owl"}},
        // Only whole names count in the description.
        {"", "Pipp sits by the river", {"Pippa", "Tom", "owl"}},
        {"", "pippa and the OWL", {"Pippa", "owl"}},
        // Nobody named: everyone is described.
        {"The river runs.", "", {"Pippa", "Tom", "owl"}},
    };
    for (const Case &c : cases) {
        // The page's `picture` field is the description the characters are also searched in.
        Page page{.id = "p01", .pageTemplate = Template::top, .picture = c.description};
        if (!c.text.empty())
            page.blocks.push_back(TextBlock{.id = "text1", .text = {{"en", c.text}}});
        std::string prompt = AIPrompts::picturePrompt(book, page, "en");
        // `listed` joins the expected "- name: " prefixes in book order; `got` joins the same
        // prefix cut from each "- " line of the prompt.
        std::string listed;
        for (const std::string &name : c.expected)
            listed += "- " + name + ": ";
        std::string got;
        for (const std::string &line : linesOf(prompt)) {
            if (line.starts_with("- "))
                got += line.substr(0, line.find(": ") + 2);
        }
        EXPECT_EQ(got, listed) << c.text << " / " << c.description;
    }
}

TEST_F(PicturePrompt, EmptyNamesAreNeverTested) {
    // The owl's empty English name would occur in any text.
    book.characters = {book.characters[2], book.characters[0]};
    book.characters[0].id = "zzzzzz";
    Page page{.id = "p01", .picture = "Pippa waves"};
    std::string prompt = AIPrompts::picturePrompt(book, page, "en");
    EXPECT_TRUE(contains(prompt, "- Pippa: a small red fox\n"));
    EXPECT_FALSE(contains(prompt, "a wise owl"));
}

TEST_F(PicturePrompt, PlaceTextFallbackDescriptionAndShape) {
    // A page outside the order is page 0; the German edition's title; a
    // block without German text falls back to English; a spread's right half
    // gets the wide shape; a multi-line description stays multi-line.
    Page page{.id = "p09",
              .pageTemplate = Template::cloud,
              .spread = SpreadSide::right,
              .picture = "Line one\nLine two"};
    // Block a has only German text, b only English (the fallback), and c has none. The prompt
    // joins what there is with spaces and turns line ends into spaces.
    page.blocks.push_back(TextBlock{.id = "a", .text = {{"de", "Hallo\nWelt"}}});
    page.blocks.push_back(TextBlock{.id = "b", .text = {{"en", "Hello"}}});
    page.blocks.push_back(TextBlock{.id = "c"});
    std::string prompt = AIPrompts::picturePrompt(book, page, "de");
    EXPECT_TRUE(
        prompt.starts_with("Children's picture-book illustration for page 0 of \"Der Fuchs\".\n"));
    EXPECT_TRUE(contains(prompt, "\nScene: Line one\nLine two\n"));
    EXPECT_TRUE(contains(prompt, "(do NOT write it in the picture): \"Hallo Welt Hello\"\n"));
    EXPECT_TRUE(prompt.ends_with(std::string(promptSpace(Template::cloud)) +
                                 " Wide 2:1 picture covering two facing pages; keep faces and "
                                 "important objects away from the centre fold."));
}

TEST_F(PicturePrompt, NoArtStyleNoCharactersNoText) {
    // With no art style, no characters and no blocks, the prompt drops the art-style line, the
    // character list and the page-text line.
    book.artStyle.clear();
    book.characters.clear();
    std::string prompt = AIPrompts::picturePrompt(book, book.pages["p02"], "en");
    EXPECT_EQ(prompt, "Children's picture-book illustration for page 2 of \"The Fox\".\n"
                      "Scene: illustrate this moment of the story\n"
                      "Composition: " +
                          std::string(promptSpace(Template::picture)) + " Square picture.");
}

TEST_F(PicturePrompt, NameForThePromptPrefersEnglish) {
    // The listed name is English when present, otherwise a name in another language, otherwise the
    // character's id.
    book.characters = {
        CharacterSpec{.id = "f", .names = {{"de", "Fuchsi"}, {"en", "Foxy"}}, .look = "L1"},
        CharacterSpec{.id = "g", .names = {{"fr", "Gigi"}}, .look = "L2"},
        CharacterSpec{.id = "h", .look = "L3"},
    };
    std::string prompt = AIPrompts::picturePrompt(book, book.pages["p02"], "en");
    EXPECT_TRUE(contains(prompt, "- Foxy: L1\n- Gigi: L2\n- h: L3\n"));
}

} // namespace
} // namespace plumet
