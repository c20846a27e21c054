/*
 * Tests for font lookup and loading: case-insensitive lookup of the four bundled families, turning
 * a family and weight into a face with a fallback to Andika, finding a family installed on the
 * system, picking the files of the first folder that holds font files, the order of the folders
 * searched, and one-time registration across threads. TempFolder builds throwaway folder trees
 * whose files carry font extensions but no font data, so those tests depend only on names and
 * folders.
 */
#include "Layout/Fonts.hpp"
#include "Platform/TextEngine/Font.hpp"
#include "Platform/TextEngine/FontRegistry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;

// A folder of its own under the temporary directory, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of pattern; the
        // filled-in name is copied into path_ before pattern goes away.
        std::string pattern = (fs::temp_directory_path() / "plumet-fonts-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    // remove_all also deletes every subfolder and file made by add.
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path &path() const { return path_; }
    // Creates the subfolder on demand; the placeholder bytes mean these files can only be listed,
    // never loaded as fonts.
    fs::path add(const std::string &folder, const std::string &name) const {
        fs::create_directories(path_ / folder);
        fs::path file = path_ / folder / name;
        std::ofstream(file) << "not really a font";
        return file;
    }

  private:
    fs::path path_;
};

TEST(Fonts, FamilyLookUpIgnoresCaseButNothingElse) {
    struct Case {
        const char *name;
        const char *family; // nullptr: none
    };
    const Case cases[] = {
        {"Andika", "Andika"},
        {"andika", "Andika"},
        {"ANDIKA", "Andika"},
        {" Andika", nullptr},
        {"pt serif", "PT Serif"},
        {"PTSerif", nullptr},
        {"balsamiq sans", "Balsamiq Sans"},
        {"Pangolin", "Pangolin"},
        {"Andi\u212Aa", "Andika"}, // the Kelvin sign lower-cases to k
        {"", nullptr},
    };
    for (const Case &c : cases) {
        auto found = Fonts::family(c.name);
        if (!c.family)
            EXPECT_FALSE(found) << c.name;
        else
            EXPECT_TRUE(found && found->name == c.family) << c.name;
    }
    // The table order is fixed: Andika first, Pangolin fourth.
    ASSERT_EQ(Fonts::families().size(), 4u);
    EXPECT_EQ(Fonts::families()[0].regular, "Andika");
    // Pangolin has one weight, so its bold face is the regular file.
    EXPECT_EQ(Fonts::families()[3].bold, "Pangolin-Regular");
}

TEST(Fonts, FontsResolveToTheFacesOfTheTable) {
    struct Case {
        const char *family;
        bool bold;
        const char *postScriptName;
    };
    const Case cases[] = {
        {"Andika", false, "Andika"},
        {"andika", true, "Andika-Bold"},
        {"PT Serif", true, "PTSerif-Bold"},
        {"Balsamiq Sans", false, "BalsamiqSans-Regular"},
        {"Pangolin", true, "Pangolin-Regular"}, // one weight
        {"No Such Family", false, "Andika"},
        {"No Such Family", true, "Andika-Bold"},
    };
    for (const Case &c : cases) {
        Font font = Fonts::font(c.family, 17, c.bold);
        EXPECT_EQ(font.postScriptName(), c.postScriptName) << c.family << (c.bold ? " bold" : "");
        EXPECT_EQ(font.size, 17);
    }
}

// Relies on DejaVu Sans being installed on the machine that runs the tests.
TEST(Fonts, AFamilyInstalledOnTheSystemIsFoundByName) {
    Font font = Fonts::font("DejaVu Sans", 12, false);
    EXPECT_EQ(font.familyName(), "DejaVu Sans");
    EXPECT_FALSE(font.face->isBold());
    EXPECT_TRUE(Fonts::font("DejaVu Sans", 12, true).face->isBold());
}

TEST(Fonts, OnlyTheFirstFolderWithFontFilesCounts) {
    TempFolder temp;
    temp.add("empty", "readme.txt");
    temp.add("shouting", "A.TTF");
    temp.add("shouting", "B.OTF");
    fs::path only = temp.add("one", "Only.otf");
    temp.add("full", "X.ttf");
    temp.add("full", "Y.otf");
    auto in = [&](const char *name) { return temp.path() / name; };

    // A missing folder, a folder without font files and one whose extensions are upper case are
    // all skipped; "one" counts first, so the later "full" is never read.
    EXPECT_EQ(Fonts::firstFontFolderFiles(
                  {in("missing"), in("empty"), in("shouting"), in("one"), in("full")}),
              std::vector<fs::path>{only});
    auto full = Fonts::firstFontFolderFiles({in("full"), in("one")});
    // Sorted because directory listing order is unspecified.
    std::sort(full.begin(), full.end());
    EXPECT_EQ(full, (std::vector<fs::path>{in("full") / "X.ttf", in("full") / "Y.otf"}));
    EXPECT_TRUE(Fonts::firstFontFolderFiles({in("missing"), in("shouting")}).empty());
}

TEST(Fonts, FolderOrderStartsWithTheEnvironmentAndEndsInTheSourceTree) {
    const char *before = std::getenv("PLUMET_FONTS");
    std::string saved = before ? before : "";
    setenv("PLUMET_FONTS", "/somewhere/fonts", 1);
    auto folders = Fonts::fontFolders();
    // The variable is put back at once so that later calls and tests see the environment as it
    // was.
    if (before)
        setenv("PLUMET_FONTS", saved.c_str(), 1);
    else
        unsetenv("PLUMET_FONTS");

    ASSERT_GE(folders.size(), 3u);
    EXPECT_EQ(folders.front(), fs::path("/somewhere/fonts"));
    EXPECT_EQ(folders[1].filename(), "Fonts");
    EXPECT_EQ(folders[1].parent_path().filename(), "talewick");
    EXPECT_EQ(fs::weakly_canonical(folders.back()), fs::weakly_canonical(PLUMET_TEST_FONTS_DIR));
    // With the variable back to its earlier state, the list is expected to lose exactly its first
    // entry.
    auto withoutVariable = Fonts::fontFolders();
    EXPECT_EQ(withoutVariable.size(), folders.size() - 1);
}

TEST(Fonts, RegistrationHappensOnceAcrossThreads) {
    std::thread first([] { Fonts::registerBundled(); });
    std::thread second([] { Fonts::registerBundled(); });
    first.join();
    second.join();
    // A third call after both threads have finished must register nothing more.
    Fonts::registerBundled();
    auto files = FontRegistry::registeredFiles();
    std::set<fs::path> distinct(files.begin(), files.end());
    // Equal sizes mean no file was registered twice; the count must match the files of the first
    // folder that has fonts.
    EXPECT_EQ(distinct.size(), files.size());
    EXPECT_EQ(files.size(), Fonts::firstFontFolderFiles(Fonts::fontFolders()).size());
}

} // namespace
} // namespace plumet
