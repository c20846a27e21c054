#include "Desktop/QtText.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plumet {
namespace {

using namespace std::string_literals;

TEST(QtText, TextKeepsEveryCharacterBothWays) {
    const std::string texts[] = {"", "Little Fox",
                                 "Ümlaut, façade, Ελληνικά, 漢字, 🦊", "a\0b"s,
                                 "<b>not markup</b> &amp;"};
    for (const std::string &text : texts) {
        QString converted = Desktop::toQString(text);
        EXPECT_EQ(Desktop::toUTF8(converted), text);
    }
    EXPECT_EQ(Desktop::toQString("🦊").size(), 2) << "one character, two UTF-16 units";
    EXPECT_EQ(Desktop::toQString("façade"), QString::fromUtf16(u"façade"));
}

TEST(QtText, PathsKeepTheirNames) {
    const std::filesystem::path paths[] = {"/home/zoë/My Books/A \"tiny\" seed.twik", "relative/x",
                                           ""};
    for (const auto &path : paths)
        EXPECT_EQ(Desktop::toPath(Desktop::fromPath(path)), path);
}

} // namespace
} // namespace plumet
