/*
 * Checks the user settings store: string values round-trip through the settings file, and the AI
 * tools lookup finds a tool path written by the application. The file lives under
 * XDG_CONFIG_HOME/talewick, or under ~/.config when that variable is relative or unset. A file
 * over one megabyte is neither read nor overwritten.
 */
#include "Desktop/UserSettings.hpp"

#include "AI/AITools.hpp"

#include "Support/FakeAITools.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;

TEST(UserSettings, ValuesComeBackAsWritten) {
    const std::string values[] = {
        "chatgpt", "", " padded ", "a=b; c,d", "zoë \"quoted\" \\ slash", "two\nlines\ttab"};
    for (const std::string &value : values) {
        UserSettings::setString("plumet.test", value);
        EXPECT_EQ(UserSettings::string("plumet.test"), value);
    }
    UserSettings::remove("plumet.test");
    // After remove the key reads as absent, not as an empty string.
    EXPECT_EQ(UserSettings::string("plumet.test"), std::nullopt);
}

// The library reads the file the application writes: a tool path saved by
// the application is the one the library finds, whatever its characters and
// wherever the settings folder is.
TEST(UserSettings, TheLibraryReadsWhatTheApplicationWrites) {
    const char *home = std::getenv("HOME");
    ASSERT_TRUE(home);
    const std::string folders[] = {"tools",   "my tools",    "zoë's \"tools\"",
                                   "a=b;c,d", "back\\slash", " edge "};
    for (const std::string &folder : folders) {
        fs::path tool = fs::path(home) / folder / "claude";
        fs::create_directories(tool.parent_path());
        testing::writeFile(tool, "#!/bin/sh\n");
        ::chmod(tool.c_str(), 0755);
        // The path is written through UserSettings and read back through the lookup, so both must
        // agree on the file and its quoting.
        UserSettings::setString("plumet.claude.path", tool.string());
        EXPECT_EQ(AITools::find(AIProvider::claude), tool.string()) << folder;
    }
    EXPECT_TRUE(fs::exists(fs::path(std::getenv("XDG_CONFIG_HOME")) / "talewick/settings.ini"));

    // A relative or missing XDG_CONFIG_HOME means ~/.config for both.
    fs::path tool = fs::path(home) / "tools" / "claude";
    for (const char *config : {"relative/config", ""}) {
        testing::ScopedEnvironment environment;
        if (*config)
            environment.set("XDG_CONFIG_HOME", config);
        else
            environment.unset("XDG_CONFIG_HOME");
        // The folder is removed first, so the check after the write proves the file was created
        // there just now.
        fs::remove_all(fs::path(home) / ".config");
        UserSettings::setString("plumet.claude.path", tool.string());
        EXPECT_EQ(AITools::find(AIProvider::claude), tool.string()) << config;
        EXPECT_TRUE(fs::exists(fs::path(home) / ".config/talewick/settings.ini")) << config;
    }
}

// A settings file too large to be one is neither read nor written over.
TEST(UserSettings, AFileTooLargeIsNeitherReadNorWritten) {
    fs::path file = fs::path(std::getenv("XDG_CONFIG_HOME")) / "talewick/settings.ini";
    UserSettings::setString("plumet.test", "kept");
    ASSERT_EQ(UserSettings::string("plumet.test"), "kept");
    // 1 << 20 is 1 048 576, so the file is one byte over the megabyte limit; the growth is filled
    // with zero bytes after the content.
    fs::resize_file(file, (1 << 20) + 1);
    EXPECT_EQ(UserSettings::string("plumet.test"), std::nullopt);
    UserSettings::setString("plumet.test", "changed");
    UserSettings::setStrings("plumet.list", {"a", "b"});
    EXPECT_EQ(UserSettings::strings("plumet.list"), std::vector<std::string>{});
    // The unchanged size proves that neither write touched the oversized file.
    EXPECT_EQ(fs::file_size(file), (1u << 20) + 1);
    EXPECT_NE(testing::readFile(file).find("kept"), std::string::npos);

    // At exactly 1 048 576 bytes the file is within the limit again, and the old value is read
    // back.
    fs::resize_file(file, 1 << 20);
    EXPECT_EQ(UserSettings::string("plumet.test"), "kept") << "a megabyte is still read";
}

} // namespace
} // namespace plumet
