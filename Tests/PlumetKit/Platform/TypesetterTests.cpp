#include "Platform/TextEngine/FontFace.hpp"
#include "Platform/TextEngine/Typesetter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace plumet {
namespace {

Font andika(double size = 20) {
    static FontFaceRef face =
        FontFace::open(std::string(PLUMET_TEST_FONTS_DIR) + "/Andika-Regular.ttf");
    return {face, size};
}

const TextColor ink{0.1, 0.2, 0.3, 1};

TEST(FontFace, ReadsNamesAndMetricsOfTheFile) {
    auto regular = FontFace::open(std::string(PLUMET_TEST_FONTS_DIR) + "/PTSerif-Regular.ttf");
    auto bold = FontFace::open(std::string(PLUMET_TEST_FONTS_DIR) + "/PTSerif-Bold.ttf");
    ASSERT_TRUE(regular && bold);
    EXPECT_EQ(regular->postScriptName(), "PTSerif-Regular");
    EXPECT_EQ(regular->familyName(), "PT Serif");
    EXPECT_FALSE(regular->isBold());
    EXPECT_EQ(bold->postScriptName(), "PTSerif-Bold");
    EXPECT_TRUE(bold->isBold());
    EXPECT_GT(regular->ascender(), 0);
    EXPECT_GT(regular->descender(), 0);
    EXPECT_TRUE(regular->hasGlyph(U'a'));
    EXPECT_FALSE(regular->hasGlyph(U'\u4E16'));
    EXPECT_EQ(FontFace::open(std::string(PLUMET_TEST_FONTS_DIR) + "/OFL-Andika.txt"), nullptr);
}

TEST(Typesetter, RunningSumsAgreeWithTheShapedLine) {
    Typesetter setter("Once upon a time, a fox AVATAR", andika(), ink);
    std::size_t n = setter.length();
    auto whole = setter.createLine(0, n);
    EXPECT_NEAR(setter.width(0, n), whole->width, 1e-9);
    EXPECT_GT(whole->width, 100);
    // A cut at a word boundary: the pieces add up to the whole.
    auto first = setter.createLine(0, 5); // "Once "
    auto rest = setter.createLine(5, n - 5);
    EXPECT_NEAR(first->width + rest->width, whole->width, 1e-6);
    EXPECT_NEAR(first->width, setter.width(0, 5), 1e-9);
    EXPECT_EQ(rest->textStart, 5u);
    EXPECT_EQ(rest->textLength, n - 5);
    EXPECT_EQ(rest->runs.front().glyphs.front().cluster, 5u);
    EXPECT_EQ(whole->color, ink);
    EXPECT_NEAR(whole->ascent, andika().ascent(), 1e-9);
    EXPECT_NEAR(whole->descent, andika().descent(), 1e-9);
}

TEST(Typesetter, TrailingWhiteSpaceIsMeasuredApart) {
    Typesetter setter("fox  ", andika(), ink);
    auto line = setter.createLine(0, 5);
    EXPECT_NEAR(line->width - line->trailingWhitespaceWidth, setter.width(0, 3), 1e-9);
    EXPECT_NEAR(line->trailingWhitespaceWidth, setter.width(3, 5), 1e-9);
    EXPECT_GT(line->trailingWhitespaceWidth, 0);
    EXPECT_EQ(setter.text(0, 5), "fox  ");
}

TEST(Typesetter, SuggestsBreaksAfterTheLastWordThatFits) {
    Typesetter setter("aaa bbb ccc", andika(), ink);
    double twoWords = setter.width(0, 7); // "aaa bbb" without its space
    struct Case {
        const char *what;
        std::size_t start;
        double width;
        std::size_t count;
    };
    const Case cases[] = {
        {"two words fit, the space after them is counted", 0, twoWords, 8},
        {"trailing space does not need room", 0, twoWords + 0.001, 8},
        {"a hair too narrow for two words", 0, twoWords - 0.01, 4},
        {"everything fits", 0, 1000, 11},
        {"from the second word", 4, setter.width(4, 11), 7},
        {"narrower than one letter: one character", 0, 1, 1},
        {"a word wider than the room: the letters that fit", 0, setter.width(0, 2) + 0.01, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(setter.suggestLineBreak(c.start, c.width), c.count) << c.what;
    EXPECT_EQ(setter.suggestLineBreak(11, 100), 0u);
}

TEST(Typesetter, InsideWordsItCutsOnlyBetweenWholeCharacters) {
    // "e" + combining acute three times, and two emoji: each a single
    // user-perceived character of two code units.
    Typesetter accents("e\u0301e\u0301e\u0301", andika(), ink);
    EXPECT_EQ(accents.suggestLineBreak(0, 1), 2u);
    EXPECT_EQ(accents.suggestLineBreak(0, accents.width(0, 4) + 0.01), 4u);
    Typesetter emoji("\U0001F600\U0001F600", andika(), ink);
    EXPECT_EQ(emoji.suggestLineBreak(0, 1), 2u);
}

TEST(Typesetter, BreakOpportunitiesFollowUnicodeRules) {
    Typesetter latin("little fox", andika(), ink);
    EXPECT_FALSE(latin.isLineBreakOpportunity(3));
    EXPECT_TRUE(latin.isLineBreakOpportunity(7));
    EXPECT_TRUE(latin.isLineBreakOpportunity(10));
    EXPECT_TRUE(latin.isAlphanumeric(0));
    EXPECT_FALSE(latin.isAlphanumeric(6));

    // Between ideographs a line may break although both are letters.
    Typesetter japanese("\u3053\u3093\u306B\u3061\u306F\u4E16\u754C", andika(), ink);
    EXPECT_TRUE(japanese.isLineBreakOpportunity(2));
    EXPECT_TRUE(japanese.isAlphanumeric(1) && japanese.isAlphanumeric(2));

    // A line separator ends the line even when more would fit.
    Typesetter separated("ab\u2028cd", andika(), ink);
    EXPECT_EQ(separated.suggestLineBreak(0, 1000), 3u);
}

TEST(Typesetter, CharactersTheFontLacksComeFromAFallbackFace) {
    // Andika has a few Greek letters for phonetics, but not these.
    Typesetter greek("fox \u03B6\u03B7\u03BD", andika(), ink);
    auto line = greek.createLine(0, greek.length());
    ASSERT_GE(line->runs.size(), 2u);
    EXPECT_EQ(line->runs.front().face, andika().face);
    const GlyphRun &last = line->runs.back();
    EXPECT_NE(last.face, andika().face);
    EXPECT_TRUE(last.face->hasGlyph(U'\u03B6'));
    for (const PositionedGlyph &glyph : last.glyphs)
        EXPECT_NE(glyph.id, 0u) << "a missing-glyph box in the fallback run";
    EXPECT_GT(greek.width(4, 7), 0);
}

TEST(Typesetter, RightToLeftRunsAreOrderedForDisplay) {
    // "ab " + Hebrew "shalom" + " cd": the Hebrew word is drawn right to left
    // between the Latin words.
    Typesetter mixed("ab \u05E9\u05DC\u05D5\u05DD cd", andika(), ink);
    auto line = mixed.createLine(0, mixed.length());
    ASSERT_EQ(line->runs.size(), 3u);
    EXPECT_FALSE(line->runs[0].rightToLeft);
    EXPECT_TRUE(line->runs[1].rightToLeft);
    EXPECT_FALSE(line->runs[2].rightToLeft);
    const auto &hebrew = line->runs[1].glyphs;
    ASSERT_EQ(hebrew.size(), 4u);
    // The first letter in reading order is the right-most glyph.
    EXPECT_EQ(hebrew.back().cluster, 3u);
    EXPECT_EQ(hebrew.front().cluster, 6u);
    double previousX = -1;
    for (const auto &run : line->runs)
        for (const auto &glyph : run.glyphs) {
            EXPECT_GT(glyph.x, previousX);
            previousX = glyph.x;
        }
}

// A line cut from anywhere in a long text, in a left-to-right run or a
// right-to-left one, holds exactly the glyphs of its own characters, each
// once, in display order, and is as wide as the running sums say.
TEST(Typesetter, ALineCutFromALongTextHoldsExactlyItsOwnGlyphs) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "ab cd \u05E9\u05DC\u05D5\u05DD \u05D0\u05D1 ef ";
    Typesetter setter(text, andika(), ink);
    const std::size_t period = 17; // UTF-16 code units of one repetition
    struct Case {
        const char *name;
        std::size_t start;
        std::size_t count;
    };
    const Case cases[] = {
        {"the first Latin words", 0, 6},
        {"Hebrew words far on", 150 * period + 6, 8},
        {"from Latin into Hebrew", 120 * period + 3, 8},
        {"from Hebrew into Latin", 60 * period + 11, 8},
        {"the last repetition", 199 * period, period},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto line = setter.createLine(c.start, c.count);
        std::vector<std::uint32_t> clusters;
        for (const GlyphRun &run : line->runs) {
            std::vector<std::uint32_t> own;
            for (const PositionedGlyph &glyph : run.glyphs)
                own.push_back(glyph.cluster);
            EXPECT_TRUE(run.rightToLeft ? std::is_sorted(own.rbegin(), own.rend())
                                        : std::is_sorted(own.begin(), own.end()));
            clusters.insert(clusters.end(), own.begin(), own.end());
        }
        std::sort(clusters.begin(), clusters.end());
        std::vector<std::uint32_t> expected;
        for (std::size_t i = c.start; i < c.start + c.count; ++i)
            expected.push_back(static_cast<std::uint32_t>(i));
        EXPECT_EQ(clusters, expected);
        EXPECT_NEAR(line->width, setter.width(c.start, c.start + c.count), 1e-6);
    }
}

TEST(Typesetter, ACutThatChangesTheGlyphsIsShapedAgain) {
    // Arabic letters join: cut after the second letter, that letter takes its
    // final form, exactly as when the two letters are set alone.
    const char *word = "\u0633\u0644\u0627\u0645";
    Typesetter whole(word, andika(), ink);
    Typesetter alone("\u0633\u0644", andika(), ink);
    auto cut = whole.createLine(0, 2);
    auto reference = alone.createLine(0, 2);
    ASSERT_FALSE(cut->runs.empty());
    EXPECT_EQ(cut->runs, reference->runs);
    EXPECT_NEAR(cut->width, reference->width, 1e-9);
}

TEST(Typesetter, EmptyTextAndMissingFaceMeasureNothing) {
    Typesetter empty("", andika(), ink);
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.suggestLineBreak(0, 100), 0u);
    Typesetter faceless("fox", Font{nullptr, 12}, ink);
    EXPECT_EQ(faceless.width(0, 3), 0);
    EXPECT_EQ(faceless.suggestLineBreak(0, 10), 3u);
    EXPECT_TRUE(faceless.createLine(0, 3)->runs.empty());
}

} // namespace
} // namespace plumet

#include "Platform/TextEngine/FontRegistry.hpp"

#include <fontconfig/fontconfig.h>

namespace plumet {
namespace {

// Fonts relies on the registry answering every look-up with some face and
// checks the name it got; an unknown name must come back as a substitute.
TEST(FontRegistry, UnknownNamesGetSubstitutesWhoseNamesDiffer) {
    auto byName = FontRegistry::faceByPostScriptName("NoSuchFace-Regular");
    ASSERT_TRUE(byName);
    EXPECT_NE(byName->postScriptName(), "NoSuchFace-Regular");
    auto byFamily = FontRegistry::faceByFamily("No Such Family", true);
    ASSERT_TRUE(byFamily);
    EXPECT_NE(byFamily->familyName(), "No Such Family");
    EXPECT_EQ(FontRegistry::faceForFile("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(FontRegistry::registerFile("/nonexistent/font.ttf"), 0);
}

// Another user of fontconfig in the process (the desktop application's
// toolkit) searches the process's current configuration on its own thread;
// adding files to that configuration meanwhile crashes fontconfig. Our
// fonts go into the library's own configuration only, and are found there.
TEST(FontRegistry, LeavesTheProcesssFontconfigConfigurationAlone) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "font-registry-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    fs::path copy = fs::path(pattern) / "Pangolin-Copy.ttf";
    fs::copy_file(std::string(PLUMET_TEST_FONTS_DIR) + "/Pangolin-Regular.ttf", copy);

    auto applicationFonts = [] {
        FcFontSet *set = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
        return set ? set->nfont : 0;
    };
    int before = applicationFonts();
    EXPECT_GT(FontRegistry::registerFile(copy), 0);
    EXPECT_EQ(applicationFonts(), before);
    auto found = FontRegistry::faceByFamily("Pangolin", false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->familyName(), "Pangolin");
    fs::remove_all(pattern);
}

} // namespace
} // namespace plumet

namespace plumet {
namespace {

TEST(Typesetter, InARightToLeftParagraphTrailingSpaceHangsOffTheLeft) {
    // Hebrew "shalom olam " cut after the space: the visible words start at
    // the line's origin and the space lies left of it.
    Typesetter hebrew("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ", andika(), ink);
    auto line = hebrew.createLine(0, 5);
    ASSERT_GT(line->trailingWhitespaceWidth, 0);
    double visibleLeft = 1e9, visibleRight = -1e9;
    for (const GlyphRun &run : line->runs)
        for (const PositionedGlyph &glyph : run.glyphs) {
            if (glyph.cluster == 4) {
                EXPECT_LT(glyph.x, 0) << "the space";
                continue;
            }
            visibleLeft = std::min(visibleLeft, glyph.x);
            visibleRight = std::max(visibleRight, glyph.x);
        }
    EXPECT_NEAR(visibleLeft, 0, 1.0);
    EXPECT_LT(visibleRight, line->width - line->trailingWhitespaceWidth);

    // In a left-to-right paragraph the space stays at the right end.
    Typesetter latin("ab \u05E9\u05DC cd", andika(), ink);
    auto first = latin.createLine(0, 3);
    EXPECT_GT(first->runs.back().glyphs.back().x, 0);
}

} // namespace
} // namespace plumet

namespace plumet {
namespace {

TEST(Typesetter, MeasuresScaleExactlyWithTheSize) {
    // Unhinted metrics: what is measured at one size is what is drawn at any
    // scale, so every measure is proportional to the size.
    const char *text = "Kavya tried a WAVE of 17 jumps.";
    Typesetter small(text, andika(9), ink);
    Typesetter large(text, andika(36), ink);
    auto a = small.createLine(0, small.length());
    auto b = large.createLine(0, large.length());
    EXPECT_NEAR(b->width, 4 * a->width, 1e-9);
    EXPECT_NEAR(b->ascent, 4 * a->ascent, 1e-9);
    EXPECT_NEAR(b->descent, 4 * a->descent, 1e-9);
    for (std::size_t i = 0; i < a->runs.front().glyphs.size(); ++i)
        EXPECT_NEAR(b->runs.front().glyphs[i].x, 4 * a->runs.front().glyphs[i].x, 1e-9);
}

} // namespace
} // namespace plumet
