/*
 * Checks CommandRunner running command scripts on a fixed sample book. It covers each book-wide
 * verb's effect and log line, the usage message of each bad command, the full list of verb words
 * and their aliases, and what survives a failure. It also covers the helpers for the current
 * edition, page lookup, page numbers, storing pages and known languages. The case tables compare
 * the whole book against a fresh sample book changed by hand, so any change a case does not name
 * fails it. Every case starts from its own sampleRunner.
 */
#include "Commands/CommandParser.hpp"
#include "Commands/CommandRunner.hpp"
#include "Commands/CommandVerbs.hpp"
#include "Model/CommandError.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace plumet {
namespace {

// An English-French book of three pages in reading order (only the second has
// a picture) and one page that the reading order does not name.
Book sampleBook() {
    Book book;
    book.languages = {"en", "fr"};
    book.title.insert_or_assign("en", "The Fox");
    book.sizes.insert_or_assign("fr", 16.5);
    // The owl has no names, so a character command naming it adds to this existing entry instead
    // of making a new one.
    book.characters.push_back(CharacterSpec{.id = "owl", .names = {}, .look = "a grey owl"});
    book.order = {"p01", "p02", "p03"};
    // "loose" is in pages but not in order, which lets the lookup and numbering tests reach a page
    // outside the reading order. The language-removal cases show it keeps its texts.
    for (const char *id : {"p01", "p02", "p03", "loose"}) {
        Page page{.id = id};
        TextBlock block{.id = "text", .zone = NRect{0.07, 0.63, 0.86, 0.31}};
        block.text.insert_or_assign("en", std::string("Hello from ") + id);
        block.text.insert_or_assign("fr", std::string("Bonjour de ") + id);
        page.blocks.push_back(block);
        book.pages.insert_or_assign(id, page);
    }
    // Only p02 has an image, which the cover cases pick up by page number or id.
    book.pages.get("p02")->image = "images/fox.jpg";
    return book;
}

// No edition is given, so the runner works in the book's first language, English.
CommandRunner sampleRunner() { return CommandRunner(sampleBook(), "/nonexistent/book"); }

struct VerbCase {
    const char *script;
    std::vector<std::string> log;
    // What the script does to the sample book; everything else stays.
    std::function<void(Book &)> change;
    friend void PrintTo(const VerbCase &c, std::ostream *out) { *out << c.script; }
};

class VerbTest : public ::testing::TestWithParam<VerbCase> {};

// Builds the expected book by running the case's change on a fresh sample book. It then compares
// the whole book and the exact log, and touched pages must stay empty.
TEST_P(VerbTest, ChangesTheBookAndLogs) {
    const VerbCase &c = GetParam();
    CommandRunner runner = sampleRunner();
    runner.run(c.script);
    Book expected = sampleBook();
    c.change(expected);
    EXPECT_TRUE(runner.book == expected);
    EXPECT_EQ(runner.log, c.log);
    EXPECT_TRUE(runner.touched.empty()) << "book-wide verbs touch no page";
}

// A case with an empty change that still logs a line sets a value the sample book already holds,
// such as trim square-8.5 or align center. "language add fr" for an existing edition and "language
// rename fr" neither change the book nor log.
const VerbCase verbCases[] = {
    {"character fox name en Fox name de Fuchs <<< a small red fox >>>",
     {"Character fox updated."},
     [](Book &b) {
         // Names may be given for "de" even though the book has no German edition, and the look
         // comes from the body.
         CharacterSpec fox{.id = "fox", .names = {}, .look = "a small red fox"};
         fox.names.insert_or_assign("en", "Fox");
         fox.names.insert_or_assign("de", "Fuchs");
         b.characters.push_back(fox);
     }},
    {"character fox name en Fox name de Fuchs <<< a small red fox >>>\n"
     "character fox <<< a tall red fox >>>",
     {"Character fox updated.", "Character fox updated."},
     [](Book &b) {
         // A second command for the same id updates that entry: the look is replaced, and the
         // names from the first command stay.
         CharacterSpec fox{.id = "fox", .names = {}, .look = "a tall red fox"};
         fox.names.insert_or_assign("en", "Fox");
         fox.names.insert_or_assign("de", "Fuchs");
         b.characters.push_back(fox);
     }},
    {"character fox name en",
     {"Character fox updated."},
     [](Book &b) { b.characters.push_back(CharacterSpec{.id = "fox"}); }},
    {"character owl stray name fr «Hibou gris» name",
     {"Character owl updated."},
     [](Book &b) { b.characters[0].names.insert_or_assign("fr", "Hibou gris"); }},
    {"art-style <<< soft watercolour >>>",
     {"Art style updated."},
     [](Book &b) { b.artStyle = "soft watercolour"; }},
    {"art-style  soft   \"bright  colours\"",
     {"Art style updated."},
     [](Book &b) { b.artStyle = "soft bright  colours"; }},
    {"art-style", {"Art style updated."}, [](Book &b) { b.artStyle = ""; }},
    {"title fr Le petit livre",
     {"French title updated."},
     [](Book &b) { b.title.insert_or_assign("fr", "Le petit livre"); }},
    {"title de <<< Tom's Tag >>>",
     {"German title updated."},
     [](Book &b) { b.title.insert_or_assign("de", "Tom's Tag"); }},
    {"title en", {"English title updated."}, [](Book &b) { b.title.insert_or_assign("en", ""); }},
    {"title xx-test Hi",
     {"xx-test title updated."},
     [](Book &b) { b.title.insert_or_assign("xx-test", "Hi"); }},
    {"back-text en",
     {"Back cover text (en) updated."},
     [](Book &b) { b.cover.backText.insert_or_assign("en", ""); }},
    {"back-text fr ignored words <<< Une histoire. >>>",
     {"Back cover text (fr) updated."},
     [](Book &b) { b.cover.backText.insert_or_assign("fr", "Une histoire."); }},
    {"cover colour #F4EBD9",
     {"Cover colour #F4EBD9."},
     [](Book &b) { b.cover.backColor = "#F4EBD9"; }},
    {"cover color not-a-colour",
     {"Cover colour not-a-colour."},
     [](Book &b) { b.cover.backColor = "not-a-colour"; }},
    {"cover front 2",
     {"Cover front: images/fox.jpg."},
     [](Book &b) { b.cover.front = "images/fox.jpg"; }},
    {"cover back P02",
     {"Cover back: images/fox.jpg."},
     [](Book &b) { b.cover.back = "images/fox.jpg"; }},
    {"language add de", {"German edition added."}, [](Book &b) { b.languages.push_back("de"); }},
    {"lang add xh", {"Xhosa edition added."}, [](Book &b) { b.languages.push_back("xh"); }},
    {"language add fr", {}, [](Book &) {}},
    {"language rename fr", {}, [](Book &) {}},
    {"language remove fr",
     {"French edition removed."},
     [](Book &b) {
         // Only pages in the reading order lose their French text. "loose" keeps it, and the
         // French entry in sizes stays too.
         b.languages = {"en"};
         for (const char *id : {"p01", "p02", "p03"})
             b.pages.get(id)->blocks[0].text.erase("fr");
     }},
    {"language remove de", {"German edition removed."}, [](Book &) {}},
    {"language remove en",
     {"English edition removed."},
     [](Book &b) {
         // Removing English leaves the English title "The Fox" in place.
         b.languages = {"fr"};
         for (const char *id : {"p01", "p02", "p03"})
             b.pages.get(id)->blocks[0].text.erase("en");
     }},
    {"trim square-8.5", {"Page size 8.5 × 8.5 in (square)."}, [](Book &) {}},
    {"size 8",
     {"Text size 8.0 pt for the whole book."},
     [](Book &b) {
         // Setting the size clears every per-edition size, so French's 16.5 goes. 8 here and 48
         // below are the accepted bounds, as the error cases with 7.9 and 48.5 show.
         b.style.size = 8;
         b.sizes.clear();
     }},
    {"size 48",
     {"Text size 48.0 pt for the whole book."},
     [](Book &b) {
         b.style.size = 48;
         b.sizes.clear();
     }},
    {"size 20",
     {"Text size 20.0 pt for the whole book."},
     [](Book &b) {
         b.style.size = 20;
         b.sizes.clear();
     }},
    {"size 17.5",
     {"Text size 17.5 pt for the whole book."},
     [](Book &b) {
         b.style.size = 17.5;
         b.sizes.clear();
     }},
    {"min-size 6", {"Smallest text size 6.0 pt."}, [](Book &b) { b.style.minSize = 6; }},
    {"min-size 12.25", {"Smallest text size 12.25 pt."}, [](Book &b) { b.style.minSize = 12.25; }},
    {"font Open Sans",
     {"Font Open Sans for the whole book."},
     [](Book &b) {
         // A font change clears per-edition sizes just as a size change does.
         b.style.font = "Open Sans";
         b.sizes.clear();
     }},
    {"align left", {"Text alignment left."}, [](Book &b) { b.style.align = Align::left; }},
    {"align center", {"Text alignment center."}, [](Book &) {}},
    {"line-height 1", {"Line height 1.0."}, [](Book &b) { b.style.lineHeight = 1; }},
    {"line-height 2.5", {"Line height 2.5."}, [](Book &b) { b.style.lineHeight = 2.5; }},
    {"check\ncheck everything please", {}, [](Book &) {}},
    {"", {}, [](Book &) {}},
    {"SIZE 20\nArt-Style calm",
     {"Text size 20.0 pt for the whole book.", "Art style updated."},
     [](Book &b) {
         // Verbs match without regard to case, so SIZE and Art-Style run as size and art-style.
         b.style.size = 20;
         b.sizes.clear();
         b.artStyle = "calm";
     }},
};

INSTANTIATE_TEST_SUITE_P(Verbs, VerbTest, ::testing::ValuesIn(verbCases));

TEST(CommandRunner, TrimTakesTheWholeRowOfTheSize) {
    // Each TrimSize from the list sets the book's whole trim row and logs that size's name.
    for (const TrimSize &size : TrimSize::all()) {
        CommandRunner runner = sampleRunner();
        runner.run("trim " + size.id);
        EXPECT_EQ(runner.book.trim, size);
        EXPECT_EQ(runner.log, std::vector<std::string>{"Page size " + size.name + "."});
    }
}

struct ErrorCase {
    const char *script;
    std::string message;
    friend void PrintTo(const ErrorCase &c, std::ostream *out) { *out << c.script; }
};

class VerbErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// A failing one-command script must leave the book, the log and the touched pages as the sample
// had them.
TEST_P(VerbErrorTest, FailsWithItsMessageAndChangesNothing) {
    const ErrorCase &c = GetParam();
    CommandRunner runner = sampleRunner();
    try {
        runner.run(c.script);
        ADD_FAILURE() << "no error";
    } catch (const CommandError &error) {
        EXPECT_EQ(error.message(), c.message);
    }
    EXPECT_TRUE(runner.book == sampleBook());
    EXPECT_TRUE(runner.log.empty());
    EXPECT_TRUE(runner.touched.empty());
}

// Lists every TrimSize id in list order, joined by ", ", as the trim usage message does.
std::string trimList() {
    std::string ids;
    for (const TrimSize &size : TrimSize::all())
        ids += (ids.empty() ? "" : ", ") + size.id;
    return "trim: one of " + ids;
}

const ErrorCase errorCases[] = {
    {"character", "character: use  character <id> [name <lang> <name>] <<< look >>>"},
    {"character <<< a look >>>",
     "character: use  character <id> [name <lang> <name>] <<< look >>>"},
    {"title", "title: use  title <lang> <<< … >>>"},
    {"back-text <<< text >>>", "back-text: use  back-text <lang> <<< … >>>"},
    {"cover", "cover: use  cover front|back <file or page>  or  cover color <#hex>"},
    {"cover colour", "cover: use  cover front|back <file or page>  or  cover color <#hex>"},
    {"cover inside 2", "cover: front, back or color"},
    {"cover Front 2", "cover: front, back or color"},
    {"language add", "language: use  language add|remove <code>"},
    {"lang", "language: use  language add|remove <code>"},
    {"trim", trimList()},
    {"trim tabloid", trimList()},
    {"trim Square-8.5", trimList()},
    {"size", "size: a number of points, 8…48"},
    {"size 7.9", "size: a number of points, 8…48"},
    {"size 48.5", "size: a number of points, 8…48"},
    {"size big", "size: a number of points, 8…48"},
    {"size nan", "size: a number of points, 8…48"},
    {"size inf", "size: a number of points, 8…48"},
    {"size 0x14", "size: a number of points, 8…48"},
    {"size 20pt", "size: a number of points, 8…48"},
    {"min-size 5.5", "min-size: a number of points"},
    {"min-size", "min-size: a number of points"},
    {"min-size infinity", "min-size: a number of points"},
    {"min-size 1e400", "min-size: a number of points"},
    {"font", "font: a font name"},
    {"font \"\"", "font: a font name"},
    {"align", "align: center or left"},
    {"align Center", "align: center or left"},
    {"align right", "align: center or left"},
    {"line-height 0.9", "line-height: 1…2.5"},
    {"line-height 2.6", "line-height: 1…2.5"},
    {"line-height NaN", "line-height: 1…2.5"},
    {"line-height", "line-height: 1…2.5"},
    {"\n\n\nfrobnicate 3", "Unknown command \"frobnicate\" (line 4)."},
    {"Frobnicate", "Unknown command \"frobnicate\" (line 1)."},
    {"text 1 <<<\nHello", "Line 2: the text that starts with <<< has no closing >>>."},
    {"size 20\ntext 1 <<<", "Line 2: the text that starts with <<< has no closing >>>."},
};

INSTANTIATE_TEST_SUITE_P(Verbs, VerbErrorTest, ::testing::ValuesIn(errorCases));

// The language's words in their published order, which the AI reply reader
// lists; a word missing here would reach the author as an unknown command.
TEST(CommandRunner, DispatchesEveryWordOfTheLanguage) {
    // ElementsAreArray checks the order too, so this list must follow CommandVerbs::names()
    // exactly.
    const std::vector<std::string_view> words = {
        "text",        "set-text",    "split",     "move-text",    "insert-page", "add-page",
        "delete-page", "remove-page", "move-page", "image",        "swap-image",  "zone",
        "fit",         "template",    "add-block", "remove-block", "picture",     "describe",
        "character",   "art-style",   "title",     "back-text",    "cover",       "spread",
        "size",        "min-size",    "font",      "align",        "line-height", "trim",
        "language",    "lang",        "fit-sizes", "autofix",      "fix",         "check"};
    EXPECT_THAT(CommandVerbs::names(), ::testing::ElementsAreArray(words));
    // Each word is run alone; it may fail for lack of arguments, but never as an unknown command.
    for (std::string_view word : words) {
        CommandRunner runner = sampleRunner();
        try {
            runner.run(word);
        } catch (const CommandError &error) {
            EXPECT_THAT(error.message(), ::testing::Not(::testing::HasSubstr("Unknown command")))
                << word;
        }
    }
}

// Two names of one command do the same to the book, the log and the touched
// pages.
TEST(CommandRunner, AliasesAreTheSameCommand) {
    // A text far too long for its place, so that the automatic fix has work.
    std::string story = "text 2 <<<";
    // Twelve long paragraphs for page 2, so that fix and autofix have overflow to work on.
    for (int paragraph = 0; paragraph < 12; ++paragraph)
        story += "\nLittle Fox ran down to the river to look for the moon, and the owl came too.\n";
    story += ">>>\n";
    const std::pair<std::string, std::string> pairs[] = {
        {"set-text 1 fr <<< Salut >>>", "text 1 fr <<< Salut >>>"},
        {"add-page after 2 template top", "insert-page after 2 template top"},
        {"remove-page 3", "delete-page 3"},
        {"describe 1 a fox at the river", "picture 1 a fox at the river"},
        {"lang add de\nlang remove fr", "language add de\nlanguage remove fr"},
        {story + "fix en", story + "autofix en"},
    };
    for (const auto &[alias, command] : pairs) {
        CommandRunner byAlias = sampleRunner();
        CommandRunner byName = sampleRunner();
        byAlias.run(alias);
        byName.run(command);
        EXPECT_TRUE(byAlias.book == byName.book) << alias;
        EXPECT_EQ(byAlias.log, byName.log) << alias;
        EXPECT_EQ(byAlias.touched, byName.touched) << alias;
        // Guards against a pair that matches only because both scripts did nothing.
        EXPECT_FALSE(byAlias.log.empty() && byAlias.book == sampleBook())
            << alias << " did nothing";
    }
}

TEST(CommandRunner, StopsAtTheFirstFailureKeepingTheChangesBeforeIt) {
    CommandRunner runner = sampleRunner();
    try {
        // size 20 runs and stays applied, align sideways fails, and font Andika Bold never runs.
        runner.run("size 20\nalign sideways\nfont Andika Bold");
        ADD_FAILURE() << "no error";
    } catch (const CommandError &error) {
        EXPECT_EQ(error.message(), "align: center or left");
    }
    EXPECT_EQ(runner.book.style.size, 20);
    // The sample book's font is already Andika, so this shows the third line was never run.
    EXPECT_EQ(runner.book.style.font, "Andika");
    EXPECT_EQ(runner.log, std::vector<std::string>{"Text size 20.0 pt for the whole book."});
}

TEST(CommandRunner, AParseErrorChangesNothing) {
    CommandRunner runner = sampleRunner();
    // The unclosed body fails at parse time, before size 20 runs, so the size stays at its
    // starting 18.
    EXPECT_THROW(runner.run("size 20\ntitle en <<<\nNever closed"), CommandError);
    EXPECT_EQ(runner.book.style.size, 18);
    EXPECT_TRUE(runner.log.empty());
}

TEST(CommandRunner, WorksInTheGivenOrTheBooksFirstLanguage) {
    Book book;
    book.languages = {"de", "en"};
    // The given edition comes first, then the book's first language, and "en" for a book without
    // languages.
    EXPECT_EQ(CommandRunner(book, "").lang, "de");
    EXPECT_EQ(CommandRunner(book, "", "fr").lang, "fr");
    book.languages.clear();
    EXPECT_EQ(CommandRunner(book, "").lang, "en");
}

TEST(CommandRunner, FindsPagesByNumberOrIDAndNamesTheMissingOnes) {
    CommandRunner runner = sampleRunner();
    // A number counts places in the reading order, "#" may precede it, and ids match without
    // regard to case. A page outside the reading order is still found by its id.
    EXPECT_EQ(runner.page("2").id, "p02");
    EXPECT_EQ(runner.page("#3").id, "p03");
    EXPECT_EQ(runner.page("P01").id, "p01");
    EXPECT_EQ(runner.page("loose").id, "loose");

    // Page 0, a number past the end, an unknown id and no reference at all each give "No page"
    // with the reference quoted, empty for none.
    const struct {
        std::optional<std::string_view> reference;
        const char *message;
    } missing[] = {
        {"99", "No page \"99\"."},
        {"0", "No page \"0\"."},
        {"p09", "No page \"p09\"."},
        {std::nullopt, "No page \"\"."},
    };
    for (const auto &c : missing) {
        try {
            runner.page(c.reference);
            ADD_FAILURE() << c.message << ": no error";
        } catch (const CommandError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // An id in the reading order without a page is no page either.
    runner.book.order.push_back("ghost");
    // Page 4 now names "ghost", an id with no page, so looking it up fails.
    EXPECT_THROW(runner.page("4"), CommandError);
}

TEST(CommandRunner, NumbersPagesByTheirPlaceInTheReadingOrder) {
    CommandRunner runner = sampleRunner();
    // Numbers start at 1. A page outside the reading order and an unknown id both get 0.
    EXPECT_EQ(runner.num("p01"), 1);
    EXPECT_EQ(runner.num("p03"), 3);
    EXPECT_EQ(runner.num("loose"), 0);
    EXPECT_EQ(runner.num("nowhere"), 0);
}

TEST(CommandRunner, PutStoresThePageAndMarksItTouched) {
    CommandRunner runner = sampleRunner();
    Page page = runner.page("1");
    page.picture = "a fox at the river";
    // put stores each page under its id, adds a page the book lacked, marks both touched and
    // writes no log.
    runner.put(page);
    runner.put(Page{.id = "p09"});
    EXPECT_EQ(runner.book.pages.get("p01")->picture, "a fox at the river");
    ASSERT_NE(runner.book.pages.get("p09"), nullptr);
    EXPECT_EQ(runner.touched, (std::set<std::string, Unicode::CanonicalLess>{"p01", "p09"}));
    EXPECT_TRUE(runner.log.empty());
}

TEST(CommandRunner, KnowsTheBooksAndTheCommonLanguages) {
    Book book;
    book.languages = {"xh"};
    CommandRunner runner(book, "");
    // The book's own languages count, and so does a set of common codes; "zu" does not, nor does a
    // verb. Codes are case-sensitive, so "EN" fails.
    EXPECT_TRUE(runner.isLang("xh"));
    EXPECT_TRUE(runner.isLang("de"));
    EXPECT_TRUE(runner.isLang("el"));
    EXPECT_FALSE(runner.isLang("zu"));
    EXPECT_FALSE(runner.isLang("text"));
    EXPECT_FALSE(runner.isLang("EN"));
}

} // namespace
} // namespace plumet
