// Error texts as windows and alerts show them: cut to what a label can lay
// out, whatever an error carries.
#include "Desktop/MessageText.hpp"

#include "Desktop/QtText.hpp"
#include "Plumet/Window/WindowTesting.hpp"

#include "Base/Unicode.hpp"

#include "Desktop/Alert.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

using testing::ExampleBook;
using testing::OpenWindow;

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string numberedLines(int count) {
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += (i > 1 ? "\n" : "") + std::to_string(i);
    return out;
}

TEST(MessageText, LongLinesLinesAndWordsAreCutBetweenCharacters) {
    const std::string folder = "/home/ann/" + repeated("deep/", 40) + "Fox.twik";
    struct Case {
        const char *what;
        std::string message;
        std::string shown;
    };
    const Case cases[] = {
        {"a short message", "book.yaml: missing", "book.yaml: missing"},
        {"a long line", repeated("fox, ", 120000), repeated("fox, ", 80) + "…"},
        {"a long word", "The folder " + folder + " already holds a book.",
         "The folder " + folder.substr(0, 50) + "…" + folder.substr(folder.size() - 49) +
             " already holds a book."},
        {"a long line without a space", std::string(600000, 'x'),
         std::string(50, 'x') + "…" + std::string(49, 'x') + "…"},
        {"many lines", numberedLines(5000), numberedLines(24) + "\n…"},
        {"a long word of multi-byte characters", repeated("é😀文", 50),
         repeated("é😀文", 16) + "é😀…文" + repeated("é😀文", 16)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString shown = Desktop::boundedMessage(c.message);
        EXPECT_EQ(Desktop::toUTF8(shown), c.shown);
        EXPECT_EQ(Desktop::boundedMessage(Desktop::toQString(c.message)), shown);
    }
}

// A line a message quotes and the pointer under it stand apart from the
// prose, as the YAML reader wrote them (a tab under a tab); a "^" after no
// line that ends in a colon is prose. (The reader quotes no empty line: a
// fault at a file's end has no pointer.)
TEST(MessageText, AQuotedLineAndItsPointerStandApart) {
    using Part = Desktop::MessagePart;
    struct Case {
        const char *what;
        QString message;
        std::vector<Part> parts;
    };
    const Case cases[] = {
        {"a quoted line",
         "book.yaml: 2:5: error: scanner: bad:\n\tab: c\n\t   ^",
         {{"book.yaml: 2:5: error: scanner: bad:", false}, {"\tab: c\n\t   ^", true}}},
        {"then more prose",
         "x: bad:\nab\n ^\nNot saved.",
         {{"x: bad:", false}, {"ab\n ^", true}, {"Not saved.", false}}},
        {"a fault at a file's end, then more prose",
         "x: bad\nNot saved.",
         {{"x: bad\nNot saved.", false}}},
        {"no colon before", "look\nab\n ^", {{"look\nab\n ^", false}}},
        {"no pointer", "one:\ntwo\nthree", {{"one:\ntwo\nthree", false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Desktop::messageParts(c.message), c.parts);
    }
}

// The window's alert shows a message of hundreds of kilobytes cut, and stays
// on the screen.
TEST(MessageText, TheWindowsAlertShowsALongErrorCut) {
    ExampleBook example(2);
    OpenWindow window(example);
    const std::string message = "pages/p01.yaml: " + std::string(300000, 'x');
    window.store->setLastError(message);
    Alert *alert = window.content->errorAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), Desktop::boundedMessage(message));
    EXPECT_LT(alert->message().size(), 1000);
}

} // namespace
} // namespace plumet
