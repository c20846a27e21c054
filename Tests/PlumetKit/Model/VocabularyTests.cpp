/*
 * Checks the fixed word lists of the model enums: every case writes and reads back its own word,
 * reading accepts only exact words, and enumWords builds such a two-way table. Templates, trim
 * sizes and language names also carry the extra data written out here, such as titles, default
 * zones, point sizes and display names.
 */
#include "Model/Align.hpp"
#include "Model/Fit.hpp"
#include "Model/LanguageNames.hpp"
#include "Model/SpreadSide.hpp"
#include "Model/Template.hpp"
#include "Model/TrimSize.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace plumet {
namespace {

TEST(Vocabulary, CaseTextsReadBackExactlyAndNothingElse) {
    for (Template t : allTemplates)
        EXPECT_EQ(fromString<Template>(toString(t)), t);
    for (Fit f : allFits)
        EXPECT_EQ(fromString<Fit>(toString(f)), f);
    for (Align a : allAligns)
        EXPECT_EQ(fromString<Align>(toString(a)), a);
    EXPECT_EQ(fromString<SpreadSide>("left"), SpreadSide::left);
    EXPECT_EQ(fromString<SpreadSide>("right"), SpreadSide::right);

    EXPECT_EQ(toString(Fit::automatic), "auto");
    // fromString matches whole words only, with no case folding and no trimming, and a word of
    // another enum, like "right" for Align, gives nothing.
    for (const char *text : {"Bottom", " bottom", "bottom ", "", "fullbleed"})
        EXPECT_EQ(fromString<Template>(text), std::nullopt) << text;
    EXPECT_EQ(fromString<Fit>("Bubble"), std::nullopt);
    EXPECT_EQ(fromString<Align>("right"), std::nullopt);
    EXPECT_EQ(fromString<SpreadSide>("Left"), std::nullopt);
}

// The words are those of the book files and the command language: each case
// keeps its own.
TEST(Vocabulary, EveryCaseHasItsWord) {
    // Collects each enum's words in the order of its all-cases list, so the expected lists also
    // pin down that order.
    auto words = [](const auto &cases) {
        std::vector<std::string> list;
        for (auto value : cases)
            list.emplace_back(toString(value));
        return list;
    };
    using Words = std::vector<std::string>;
    EXPECT_EQ(words(allTemplates), (Words{"picture", "cloud", "bottom", "top", "left", "right"}));
    EXPECT_EQ(words(allFits), (Words{"auto", "bubble", "box"}));
    EXPECT_EQ(words(allAligns), (Words{"center", "left"}));
    EXPECT_EQ(words(std::array{SpreadSide::left, SpreadSide::right}), (Words{"left", "right"}));
}

TEST(EnumWords, ReadsEachWordExactlyInTheTablesOrder) {
    enum class Colour { red, green, blue };
    constexpr auto words = enumWords<Colour>(
        {{Colour::green, "green"}, {Colour::red, "red"}, {Colour::blue, "light blue"}});
    // values() keeps the order of the table as given, not that of the enum; value needs the whole
    // word, so neither "light" nor "blue" finds Colour::blue.
    static_assert(words.values() == std::array{Colour::green, Colour::red, Colour::blue});
    EXPECT_EQ(words.word(Colour::red), "red");
    EXPECT_EQ(words.word(Colour::blue), "light blue");
    EXPECT_EQ(words.value("light blue"), Colour::blue);
    EXPECT_EQ(words.value("green"), Colour::green);
    for (const char *text : {"Red", " red", "red ", "", "light", "blue"})
        EXPECT_EQ(words.value(text), std::nullopt) << "'" << text << "'";
    // A value no case has, which only a cast makes, gets the first word.
    EXPECT_EQ(words.word(static_cast<Colour>(7)), "green");
}

TEST(Vocabulary, TemplatesCarryTitlesSentencesAndDefaultZones) {
    EXPECT_EQ(title(Template::bottom), "Text at the bottom");
    EXPECT_EQ(title(Template::picture), "Picture only");
    // The picture template has no default zone; zones are fractions of the page, so top text spans
    // 0.06 to 0.36 of the height.
    EXPECT_EQ(defaultZone(Template::picture), std::nullopt);
    EXPECT_EQ(defaultZone(Template::top), (NRect{0.07, 0.06, 0.86, 0.30}));
    EXPECT_EQ(defaultZone(Template::right), (NRect{0.52, 0.10, 0.42, 0.80}));
    EXPECT_EQ(promptSpace(Template::picture),
              "Full-page illustration. No text, no letters, no speech bubbles, no empty panels.");
    for (Template t : allTemplates)
        EXPECT_FALSE(promptSpace(t).empty());
}

TEST(TrimSize, NamedMatchesExactlyElseFirstRow) {
    EXPECT_EQ(TrimSize::named("letter").width, 8.5);
    EXPECT_EQ(TrimSize::named("letter").height, 11);
    // named falls back to the first row, "square-8.5", for any id that is not an exact match,
    // including a different case or a leading blank.
    for (const char *id : {"Letter", " letter", "", "b5"})
        EXPECT_EQ(TrimSize::named(id).id, "square-8.5") << id;
    EXPECT_EQ(TrimSize::all().size(), 6u);
    EXPECT_EQ(TrimSize::all().front().name, "8.5 \xC3\x97 8.5 in (square)");
}

TEST(TrimSize, PointSizeIsInchesTimes72) {
    EXPECT_EQ(TrimSize::named("square-8.5").pointSize(), (Size{612, 612}));
    EXPECT_EQ(TrimSize::named("letter").pointSize(), (Size{612, 792}));
    // Points are inches times 72, so A4 is 595.44 / 72 = 8.27 by 841.68 / 72 = 11.69 inches.
    Size a4 = TrimSize::named("a4").pointSize();
    EXPECT_NEAR(a4.width, 595.44, 1e-9);
    EXPECT_NEAR(a4.height, 841.68, 1e-9);
}

TEST(LanguageNames, TableFirstThenLocaleDataThenTheCode) {
    EXPECT_EQ(LanguageNames::name("de"), "German");
    EXPECT_EQ(LanguageNames::name("nb"), "Norwegian"); // the table, not "Norwegian Bokmål"
    EXPECT_EQ(LanguageNames::name("xh"), "Xhosa");
    // A code with no known name, like "qqx", comes back as itself.
    EXPECT_EQ(LanguageNames::name("qqx"), "qqx");
    EXPECT_EQ(LanguageNames::common.size(), 20u);
    EXPECT_EQ(LanguageNames::kdpPrint().size(), 25u);
    EXPECT_FALSE(LanguageNames::kdpPrint().contains("ru"));
    EXPECT_TRUE(LanguageNames::kdpPrint().contains("he"));
}

} // namespace
} // namespace plumet
