/*
 * Checks CommandParser::parse, which turns a script into ParsedCommand values, and
 * CommandParser::tokenize, which splits one command line into words. Each table row describes its
 * case in `what`, and caseName turns that into the test's name. Parse cases pin down comments,
 * fence lines, bodies between <<< and >>>, line endings, and the line number and source kept per
 * command. Unclosed cases pin down the error message. Tokenize cases pin down quotation marks and
 * which spaces separate words.
 */
#include "Commands/CommandParser.hpp"
#include "Model/CommandError.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string_view>

namespace plumet {

// gtest finds this printer by argument-dependent lookup in ParsedCommand's namespace, so it must
// stay in plumet and not in the unnamed namespace. It prints every field when an expected command
// list differs.
static void PrintTo(const ParsedCommand &command, std::ostream *out) {
    *out << "{verb \"" << command.verb << "\", args [";
    for (const auto &arg : command.args)
        *out << '"' << arg << "\" ";
    *out << "], body ";
    if (command.body)
        *out << '"' << *command.body << '"';
    else
        *out << "none";
    *out << ", line " << command.line << ", source \"" << command.source << "\"}";
}

namespace {

// Test names show what each case is about.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case> &info) {
    // gtest test names may hold only letters, digits and underscores, so every other byte becomes
    // '_': ">>> in" gives "____in", and a multibyte UTF-8 letter gives one '_' per byte. isalnum
    // gets the byte as unsigned char, since a negative char is outside its domain.
    std::string name;
    for (char c : std::string_view(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The arguments follow ParsedCommand's field order: verb, args, body, line, source.
ParsedCommand command(std::string verb, std::vector<std::string> args,
                      std::optional<std::string> body, int line, std::string source) {
    return {std::move(verb), std::move(args), std::move(body), line, std::move(source)};
}

// Holds a script and the exact list of commands parse must return for it.
struct ParseCase {
    const char *what;
    std::string script;
    std::vector<ParsedCommand> expected;
    // Prints only the case's description, so a failing parameter is named by it rather than by its
    // bytes.
    friend void PrintTo(const ParseCase &c, std::ostream *out) { *out << c.what; }
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheScript) {
    const ParseCase &c = GetParam();
    EXPECT_EQ(CommandParser::parse(c.script), c.expected) << c.what;
}

const ParseCase parseCases[] = {
    {"comments, blank lines and a body over several lines",
     "# make page 3 roomier\ntemplate 3 cloud\n\ntext 3 en <<<\nOnce upon a time.\n>>>",
     {command("template", {"3", "cloud"}, std::nullopt, 2, "template 3 cloud"),
      command("text", {"3", "en"}, "Once upon a time.", 6, "text 3 en")}},
    {"a body on one line is trimmed and what follows its >>> is ignored",
     "text 1 <<<   Hello  >>> ignored words",
     {command("text", {"1"}, "Hello", 1, "text 1")}},
    {"the opening line is trimmed before it is cut",
     " \t text 1   <<< Hi >>>  ",
     {command("text", {"1"}, "Hi", 1, "text 1")}},
    {"an empty body is present, not absent",
     "text 1 <<<\n>>>",
     {command("text", {"1"}, "", 2, "text 1")}},
    {"an empty body on one line is present too",
     "text 1 <<<>>>",
     {command("text", {"1"}, "", 1, "text 1")}},
    {"inside a body, headings, fences, blank lines and indents are text",
     "text 1 <<<\n# Chapter one\n\n  indented\n```\n>>>",
     {command("text", {"1"}, "# Chapter one\n\n  indented\n```", 6, "text 1")}},
    {"a body loses line breaks at its ends but keeps its spaces",
     "text 1 <<<\n\n  Hi  \n\n>>>",
     {command("text", {"1"}, "  Hi  ", 5, "text 1")}},
    {"the rest of the opening line is the first piece, trimmed",
     "text 1 <<<   Once  \nupon\n>>>",
     {command("text", {"1"}, "Once\nupon", 3, "text 1")}},
    {"only spaces after <<< add no first piece",
     "text 1 <<<   \nHi\n>>>",
     {command("text", {"1"}, "Hi", 3, "text 1")}},
    {"a line ending in >>> closes and keeps what stands before its first >>>",
     "text 1 <<<\nOnce\n  upon a time >>> >>>  ",
     {command("text", {"1"}, "Once\n  upon a time ", 3, "text 1")}},
    {">>> in the middle of a body line is text",
     "text 1 <<<\na >>> b\n>>>",
     {command("text", {"1"}, "a >>> b", 3, "text 1")}},
    {"an indented closing line closes",
     "text 1 <<<\nHi\n \t>>>\nsize 20",
     {command("text", {"1"}, "Hi", 3, "text 1"),
      command("size", {"20"}, std::nullopt, 4, "size 20")}},
    {"fence lines of an AI reply are skipped",
     "```plumet\nsize 20\n```",
     {command("size", {"20"}, std::nullopt, 2, "size 20")}},
    {"indented comments are skipped, a # after the verb is a word",
     "   # note\nsize # 20",
     {command("size", {"#", "20"}, std::nullopt, 2, "size # 20")}},
    {"the verb is lower-cased, the arguments keep their case",
     "Text 3 Hello\nÉCRIRE Été",
     {command("text", {"3", "Hello"}, std::nullopt, 1, "Text 3 Hello"),
      command("écrire", {"Été"}, std::nullopt, 2, "ÉCRIRE Été")}},
    {"carriage return and line feed read like a line feed",
     "size 20\r\ntext 1 <<<\r\nHi\r\nthere\r\n>>>\r\n",
     {command("size", {"20"}, std::nullopt, 1, "size 20"),
      command("text", {"1"}, "Hi\nthere", 5, "text 1")}},
    {"a carriage return on its own breaks no line",
     "size 20\rfont Andika",
     {command("size", {"20", "font", "Andika"}, std::nullopt, 1, "size 20\rfont Andika")}},
    {"a carriage return on its own in a body stays, but not at its ends",
     "text 1 <<<\r\na\rb\r\n\r>>>",
     {command("text", {"1"}, "a\rb", 3, "text 1")}},
    {"a body without a command line makes no command but uses up its lines",
     "<<<\nsize 20\n>>>\nfont Andika\n<<< x >>>",
     {command("font", {"Andika"}, std::nullopt, 4, "font Andika")}},
    {"an empty quotation as command line makes no command", "\"\" <<<\nsize 20\n>>>", {}},
    {"non-breaking and other space separators are trimmed",
     "\u00A0size 20\u3000\u2003",
     {command("size", {"20"}, std::nullopt, 1, "size 20")}},
    {"a stray >>> on a command line is a word",
     "size 20 >>>",
     {command("size", {"20", ">>>"}, std::nullopt, 1, "size 20 >>>")}},
    {"an empty script has no command", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ParseTest, ::testing::ValuesIn(parseCases), caseName<ParseCase>);

// `message` is the whole text that CommandError::message() must return.
struct UnclosedCase {
    const char *what;
    std::string script;
    std::string message;
    friend void PrintTo(const UnclosedCase &c, std::ostream *out) { *out << c.what; }
};

class UnclosedBodyTest : public ::testing::TestWithParam<UnclosedCase> {};

// The script must throw CommandError; a parse that returns normally is counted as a failure.
TEST_P(UnclosedBodyTest, NamesTheLastLineAndReturnsNoCommand) {
    const UnclosedCase &c = GetParam();
    try {
        CommandParser::parse(c.script);
        ADD_FAILURE() << c.what << ": no error";
    } catch (const CommandError &error) {
        EXPECT_EQ(error.message(), c.message) << c.what;
    }
}

const UnclosedCase unclosedCases[] = {
    {"opening on the last line", "size 20\ntext 1 <<<",
     "Line 2: the text that starts with <<< has no closing >>>."},
    {"a final line break counts an empty last line", "text 1 <<<\n",
     "Line 2: the text that starts with <<< has no closing >>>."},
    {"two more lines without a close", "text 1 <<<\nOnce\nupon",
     "Line 3: the text that starts with <<< has no closing >>>."},
    {"a first piece on the opening line", "text 1 <<< Once\nupon a time",
     "Line 2: the text that starts with <<< has no closing >>>."},
    {"carriage return and line feed breaks", "text 1 <<<\r\nOnce\r\n",
     "Line 3: the text that starts with <<< has no closing >>>."},
    {"a >>> before the <<< closes nothing", "text 1 >>> <<<\nOnce",
     "Line 2: the text that starts with <<< has no closing >>>."},
    {"a body without a command line must close too", "<<<\nOnce",
     "Line 2: the text that starts with <<< has no closing >>>."},
};

INSTANTIATE_TEST_SUITE_P(Scripts, UnclosedBodyTest, ::testing::ValuesIn(unclosedCases),
                         caseName<UnclosedCase>);

struct TokenizeCase {
    const char *what;
    std::string line;
    std::vector<std::string> words;
    friend void PrintTo(const TokenizeCase &c, std::ostream *out) { *out << c.what; }
};

class TokenizeTest : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(TokenizeTest, SplitsIntoWords) {
    const TokenizeCase &c = GetParam();
    EXPECT_EQ(CommandParser::tokenize(c.line), c.words) << c.what;
}

// A quoted part joins the letters around it into one word, and an empty quotation yields no word,
// so "a\"b c\"d e" gives "ab cd" and "e". An apostrophe opens a quotation too, which is why it
// disappears from "Tom's".
const TokenizeCase tokenizeCases[] = {
    {"guillemets group words", "title en «Le petit prince»", {"title", "en", "Le petit prince"}},
    {"double quotes group words", "font \"Open Sans\" x", {"font", "Open Sans", "x"}},
    {"a quotation joins the letters around it", "a\"b c\"d e", {"ab cd", "e"}},
    {"an empty quotation is no word", "x \"\" '' «» y", {"x", "y"}},
    {"an apostrophe opens a quotation that runs to the end",
     "title en Tom's Day",
     {"title", "en", "Toms Day"}},
    {"a quotation left open ends with the line", "x \"open  quote", {"x", "open  quote"}},
    {"other marks inside a quotation are text", "«a \"b\" 'c'» '\"'", {"a \"b\" 'c'", "\""}},
    {"a closing guillemet or curly quote outside a quotation is text", "»x “y”", {"»x", "“y”"}},
    {"runs of tabs, spaces and line breaks separate words", "\t a \t\tb  \n c ", {"a", "b", "c"}},
    {"non-breaking and ideographic spaces separate words",
     "a\u00A0b\u3000c\u202Fd",
     {"a", "b", "c", "d"}},
    {"a zero-width space is not whitespace", "a\u200Bb", {"a\u200Bb"}},
    {"a quote mark with a combining accent is a letter", "\"\u0301ab c\"", {"\"\u0301ab", "c"}},
    {"an emoji with a skin tone stays whole", "👍🏽 ok", {"👍🏽", "ok"}},
    {"an empty line has no word", "   ", {}},
};

INSTANTIATE_TEST_SUITE_P(Lines, TokenizeTest, ::testing::ValuesIn(tokenizeCases),
                         caseName<TokenizeCase>);

} // namespace
} // namespace plumet
