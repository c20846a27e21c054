/*
 * Checks how story text is split into units and written back: parse turns markup lines into units
 * carrying a heading flag and a paragraph-start flag, join writes units back as markup, and
 * sentences cuts one unit at its sentence ends. Parsing joined units must give the same units
 * back, so the two directions stay in step.
 */
#include "Layout/TextUnits.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

// Builds a unit field by field in the order text, heading, paragraph start; a heading always
// starts a paragraph.
TextUnit body(std::string text, bool paragraphStart) {
    return {std::move(text), false, paragraphStart};
}
TextUnit heading(std::string text) { return {std::move(text), true, true}; }

TEST(TextUnits, ParseSplitsLinesIntoUnits) {
    struct Case {
        const char *text;
        std::vector<TextUnit> units;
    };
    // Only a single "#" followed by a space, or by nothing but blanks, makes a heading; blank
    // lines are dropped but mark the next unit as a paragraph start, and the first unit always
    // starts one.
    const Case cases[] = {
        {"Hello\r\nworld", {body("Hello", true), body("world", false)}},
        {"# Title\nOnce upon a time.", {heading("Title"), body("Once upon a time.", true)}},
        {"\n\n  \nA\n\n\nB", {body("A", true), body("B", true)}},
        {"#", {heading("")}},
        {"#   ", {heading("")}},
        {"#Title", {body("#Title", true)}},
        {"## Title", {body("## Title", true)}},
        {"#\tTitle", {body("#\tTitle", true)}},
        {"A\n# H\nB\nC", {body("A", true), heading("H"), body("B", true), body("C", false)}},
        // Tabs and every Unicode space separator are trimmed; a lone CR is no line end.
        {"\t\u3000Hi\u00A0 ", {body("Hi", true)}},
        {"a\rb", {body("a\rb", true)}},
        {"last\n", {body("last", true)}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextUnits::parse(c.text), c.units) << c.text;
}

TEST(TextUnits, JoinWritesTheMarkupBack) {
    struct Case {
        std::vector<TextUnit> units;
        const char *text;
    };
    // A paragraph start is written after a blank line, a continuation after a single line break,
    // and a heading as "# " plus its text.
    const Case cases[] = {
        {{}, ""},
        {{body("Hello", true), body("world", false)}, "Hello\nworld"},
        {{heading("Title"), body("Once upon a time.", true)}, "# Title\n\nOnce upon a time."},
        {{heading("")}, "# "},
        // A unit after a heading is set apart even without its own paragraph flag.
        {{heading("H"), body("x", false), heading("I")}, "# H\n\nx\n\n# I"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextUnits::join(c.units), c.text) << c.text;

    // Parsing then joining tidies markup: trailing blanks and the CR go, three blank lines shrink
    // to one, and the line after the heading gains its blank line.
    EXPECT_EQ(TextUnits::join(TextUnits::parse("A  \nB\n\n\n# H\nC\r\n")), "A\nB\n\n# H\n\nC");
}

TEST(TextUnits, ParseOfJoinGivesTheUnitsBack) {
    const std::vector<std::vector<TextUnit>> samples = {
        {body("One.", true), body("Two.", false), body("Three.", true)},
        {heading("Chapter"), body("Text", true), heading(""), body("More", true)},
        {body("\u00C9t\u00E9 \U0001F600", true)},
    };
    for (const auto &units : samples)
        EXPECT_EQ(TextUnits::parse(TextUnits::join(units)), units);
}

TEST(TextUnits, SentencesCutAfterATerminatorAndOneSpace) {
    struct Case {
        const char *text;
        std::vector<const char *> sentences;
    };
    // A cut needs a run of terminators and then one space, which is consumed: in "A.  B" the
    // second space stays with " B", and the quote after "Go." prevents a cut there.
    const Case cases[] = {
        {"Run! Run, fox. Now\u2026", {"Run!", "Run, fox.", "Now\u2026"}},
        {"He said \"Go.\" Then he went.", {"He said \"Go.\" Then he went."}},
        {"A.  B", {"A.", " B"}},
        {"Why?! Because.", {"Why?!", "Because."}},
        {"End.", {"End."}},
        {"no ending here", {"no ending here"}},
        {"", {}},
        // A full stop carrying a combining mark is another character.
        {"A.\u0301 B", {"A.\u0301 B"}},
        {"Wait\u2026 what? Yes.", {"Wait\u2026", "what?", "Yes."}},
    };
    for (const Case &c : cases) {
        auto units = TextUnits::sentences(body(c.text, true));
        std::vector<std::string> texts;
        for (const auto &unit : units)
            texts.push_back(unit.text);
        EXPECT_EQ(texts, std::vector<std::string>(c.sentences.begin(), c.sentences.end()))
            << c.text;
    }
}

// Every sentence keeps the heading flag of its unit, but only the first keeps the paragraph start.
TEST(TextUnits, SentencesKeepTheUnitsFlags) {
    auto fromHeading = TextUnits::sentences(heading("One. Two."));
    ASSERT_EQ(fromHeading.size(), 2u);
    EXPECT_TRUE(fromHeading[0].heading && fromHeading[0].paragraphStart);
    EXPECT_TRUE(fromHeading[1].heading);
    EXPECT_FALSE(fromHeading[1].paragraphStart);
    auto continued = TextUnits::sentences(body("One. Two.", false));
    EXPECT_FALSE(continued[0].paragraphStart);
}

} // namespace
} // namespace plumet
