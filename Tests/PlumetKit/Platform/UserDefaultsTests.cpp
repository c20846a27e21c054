/*
 * Checks how stored settings are read: parse turns INI text into one flat map, file picks the
 * settings path from the environment, and string looks a key up in that file. The first test pins
 * the parse rules and the second the path choice and the lookup.
 */
#include "Platform/UserDefaults.hpp"

#include "Support/FakeAITools.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

TEST(UserDefaults, ReadsTheINIFormatTheDesktopAppWrites) {
    // Lines starting with ; or # are skipped, and so are lines with no key or no equals sign.
    // Spaces around keys and values are trimmed, and CR LF endings are accepted. A section named
    // twice simply carries on.
    auto values = UserDefaults::parse("; comment\n"
                                      "# another\n"
                                      "top = level\n"
                                      "[General]\r\n"
                                      "plumet.claude.path=/home/a b/.local/bin/claude\r\n"
                                      "plumet.provider = chatgpt  \n"
                                      "quoted=\"  spaced \\\"q\\\" \\\\ \\n\"\n"
                                      "empty=\n"
                                      "=no key\n"
                                      "no equals sign\n"
                                      "[twik.viewMode]\n"
                                      "/books/a.twik=pages\n"
                                      "equals=a=b\n"
                                      "[General]\n"
                                      "unquoted=/zo\xc3\xab's \\\"tools\\\"/back\\\\slash\n"
                                      "controls=a\\x1f\\x62\\0\\x7f\n"
                                      "at=@@String\n"
                                      "half=\"a, b\" c\n"
                                      "trailing=ends in \\");
    // Keys in General or before any section stay bare; other sections give "section/key", so the
    // key "/books/a.twik" becomes "twik.viewMode//books/a.twik". Only the first equals sign
    // splits, and a doubled @ reads as one.
    std::map<std::string, std::string, std::less<>> expected{
        {"top", "level"},
        {"plumet.claude.path", "/home/a b/.local/bin/claude"},
        {"plumet.provider", "chatgpt"},
        {"quoted", "  spaced \"q\" \\ \n"},
        {"empty", ""},
        {"twik.viewMode//books/a.twik", "pages"},
        {"twik.viewMode/equals", "a=b"},
        {"unquoted", "/zoë's \"tools\"/back\\slash"},
        {"controls", std::string("a\x1f"
                                 "b") +
                         '\0' + "\x7f"},
        {"at", "@String"},
        {"half", "a, b c"},
        {"trailing", "ends in \\"},
    };
    EXPECT_EQ(values, expected);
}

TEST(UserDefaults, FileUnderTheConfigFolder) {
    testing::TemporaryFolder folder;
    testing::ScopedEnvironment environment;
    environment.set("HOME", (folder / "home").string());

    environment.set("XDG_CONFIG_HOME", (folder / "config").string());
    EXPECT_EQ(UserDefaults::file(), folder / "config/talewick/settings.ini");
    // A relative XDG_CONFIG_HOME is ignored, so the path falls back to HOME/.config, the same as
    // when it is unset.
    environment.set("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(UserDefaults::file(), folder / "home/.config/talewick/settings.ini");
    environment.unset("XDG_CONFIG_HOME");
    EXPECT_EQ(UserDefaults::file(), folder / "home/.config/talewick/settings.ini");

    // A missing file gives no value rather than an error.
    EXPECT_EQ(UserDefaults::string("plumet.provider"), std::nullopt) << "no file";
    testing::writeFile(folder / "home/.config/talewick/settings.ini",
                       "[General]\nplumet.provider=claude\n");
    EXPECT_EQ(UserDefaults::string("plumet.provider"), "claude");
    EXPECT_EQ(UserDefaults::string("plumet.claude.path"), std::nullopt);
    // A key before any section is found the same as one under General.
    testing::writeFile(folder / "home/.config/talewick/settings.ini", "plumet.provider=chatgpt\n");
    EXPECT_EQ(UserDefaults::string("plumet.provider"), "chatgpt") << "read fresh every time";
}

} // namespace
} // namespace plumet
