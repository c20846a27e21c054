/*
 * Checks that text and paths survive the trip to QString and back, and that a tool tip shows its
 * words literally.
 */
#include "Desktop/QtText.hpp"

#include "Plumet/Support/ToolTipText.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plumet {
namespace {

using namespace std::string_literals;

TEST(QtText, TextKeepsEveryCharacterBothWays) {
    // The "s" literal keeps the embedded NUL, so the conversion must use the string's length, not
    // stop at the zero byte.
    const std::string texts[] = {"", "Little Fox",
                                 "Ümlaut, façade, Ελληνικά, 漢字, 🦊", "a\0b"s,
                                 "<b>not markup</b> &amp;"};
    for (const std::string &text : texts) {
        QString converted = Desktop::toQString(text);
        EXPECT_EQ(Desktop::toUTF8(converted), text);
    }
    // The fox lies outside the Basic Multilingual Plane, so UTF-16 stores it as a surrogate pair.
    EXPECT_EQ(Desktop::toQString("🦊").size(), 2) << "one character, two UTF-16 units";
    EXPECT_EQ(Desktop::toQString("façade"), QString::fromUtf16(u"façade"));
}

TEST(QtText, PathsKeepTheirNames) {
    const std::filesystem::path paths[] = {"/home/zoë/My Books/A \"tiny\" seed.twik", "relative/x",
                                           ""};
    for (const auto &path : paths)
        EXPECT_EQ(Desktop::toPath(Desktop::fromPath(path)), path);
}

TEST(QtText, ToolTipsShowTheirTextAsTyped) {
    const char *texts[] = {"Claude: make it <b>bold</b>",
                           "<p>Start of history</p>",
                           "images/<i>sign</i> &amp; more.png",
                           "a < b and c > d",
                           "Back to: Page 2:  two  spaces\nand a line",
                           "Plain words"};
    // Whatever looks like markup, an entity, doubled spaces or a line break must come out of the
    // tool tip exactly as typed.
    for (const char *text : texts) {
        QString typed = QString::fromUtf8(text);
        EXPECT_EQ(testing::shownAsToolTip(Desktop::plainToolTip(typed)), typed) << text;
    }
    // Text with nothing to protect is returned unchanged.
    EXPECT_EQ(Desktop::plainToolTip("Plain words"), "Plain words") << "left as it is";
}

} // namespace
} // namespace plumet
