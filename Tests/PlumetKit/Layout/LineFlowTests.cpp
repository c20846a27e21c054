#include "Layout/Fonts.hpp"
#include "Layout/LineFlow.hpp"
#include "Platform/TextEngine/ShapedLine.hpp"
#include "Platform/TextEngine/Typesetter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace plumet {
namespace {

using LineFlow::Band;
using LineFlow::Flow;
using LineFlow::Params;

// Size 10 with line height 1: every body line advances 10 points.
Params tenPoint() {
    Params p;
    p.size = 10;
    p.lineHeight = 1;
    p.headingScale = 2;
    p.paraSpacing = 0.5;
    return p;
}

LineFlow::BandFunction constantBand(double left, double right) {
    return [=](double, double) { return std::optional<Band>(Band{left, right}); };
}

// The top of the advance a line was set in, recovered from its baseline.
double lineTop(const LaidLine &line, double advance) {
    return line.baseline - (advance + line.ascent - line.descent) / 2;
}

Flow flowText(const std::string &text, const Params &p, double top, double bottom, bool balance,
              const LineFlow::BandFunction &band) {
    return LineFlow::flow(TextUnits::parse(text), p,
                          {.top = top, .bottom = bottom, .balance = balance}, band);
}

TEST(LineFlow, UnitsStackWithParagraphGapsBasedOnTheBodySize) {
    Params p = tenPoint();
    const double gap = 10 * 1 * 0.5;
    // Two lines of one paragraph, a heading, a paragraph after it.
    Flow f = flowText("One\nTwo\n# Head\nThree", p, 100, 1000, false, constantBand(0, 400));
    ASSERT_EQ(f.lines.size(), 4u);
    EXPECT_FALSE(f.overflowUnit);
    EXPECT_NEAR(lineTop(f.lines[0], 10), 100, 1e-9);
    EXPECT_NEAR(lineTop(f.lines[1], 10), 110, 1e-9);           // same paragraph: no gap
    EXPECT_NEAR(lineTop(f.lines[2], 20), 120 + gap, 1e-9);     // heading: gap, then 20 points
    EXPECT_NEAR(lineTop(f.lines[3], 10), 140 + 2 * gap, 1e-9); // after the heading: gap again
    EXPECT_NEAR(f.bottom, 150 + 2 * gap, 1e-9);
    EXPECT_TRUE(f.lines[2].heading);
    EXPECT_FALSE(f.lines[3].heading);
    EXPECT_EQ(f.lines[2].ctLine->runs.front().face->postScriptName(), "Andika-Bold");
    EXPECT_NEAR(f.lines[2].ctLine->runs.front().size, 20, 1e-9);
}

TEST(LineFlow, AnEmptyHeadingSetsNoLineButKeepsItsGap) {
    Flow f = flowText("#\nText", tenPoint(), 0, 1000, false, constantBand(0, 400));
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_NEAR(lineTop(f.lines[0], 10), 5, 1e-9);
    EXPECT_EQ(f.lines[0].text, "Text");
}

TEST(LineFlow, ALineMayReachHalfAPointPastTheBottom) {
    struct Case {
        double bottom;
        bool fits;
    };
    for (Case c : {Case{9.5, true}, Case{9.49, false}, Case{10, true}}) {
        Flow f = flowText("Fox", tenPoint(), 0, c.bottom, false, constantBand(0, 400));
        EXPECT_EQ(!f.overflowUnit.has_value(), c.fits) << c.bottom;
        EXPECT_EQ(f.lines.size(), c.fits ? 1u : 0u) << c.bottom;
    }
}

TEST(LineFlow, AWordWiderThanTheBandOverflowsWhereItStands) {
    // Lines are tried every quarter advance: 0, 2.5, ... 90 is the last top
    // whose line ends within 100.5, so 92.5 is where the word was tried last.
    Flow f = flowText("Supercalifragilistic", tenPoint(), 0, 100, false, constantBand(0, 40));
    EXPECT_TRUE(f.lines.empty());
    EXPECT_EQ(f.overflowUnit, 0u);
    EXPECT_EQ(f.overflowOffset, 0u);
    EXPECT_NEAR(f.bottom, 92.5, 1e-9);

    // After a word that fits, the overflow offset points at the long word.
    Flow second =
        flowText("Go Supercalifragilistic", tenPoint(), 0, 100, false, constantBand(0, 40));
    ASSERT_EQ(second.lines.size(), 1u);
    EXPECT_EQ(second.lines[0].text, "Go ");
    EXPECT_EQ(second.overflowOffset, 3u);
}

TEST(LineFlow, HeightsWithoutRoomAreSkippedInQuarterLines) {
    auto shaped = [](double top, double) -> std::optional<Band> {
        if (top < 20)
            return std::nullopt;
        if (top < 30)
            return Band{0, 20}; // narrower than three text sizes
        return Band{0, 400};
    };
    Flow f = flowText("Fox", tenPoint(), 0, 1000, false, shaped);
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_NEAR(lineTop(f.lines[0], 10), 30, 1e-9);
}

TEST(LineFlow, LinesAreAlignedInTheirBand) {
    Params p = tenPoint();
    Flow centred = flowText("Fox", p, 0, 100, false, constantBand(100, 300));
    ASSERT_EQ(centred.lines.size(), 1u);
    const LaidLine &line = centred.lines[0];
    EXPECT_NEAR(line.x + line.width / 2, 200, 1e-9);
    EXPECT_GT(line.width, 0);
    EXPECT_EQ(line.ascent, line.ctLine->ascent);
    p.align = Align::left;
    Flow left = flowText("Fox", p, 0, 100, false, constantBand(100, 300));
    EXPECT_NEAR(left.lines[0].x, 100, 1e-9);
}

const char *kUnequal = "The little fox ran all the way home through the tall grass and then slept.";

// Widths of the lines of a paragraph that would break as one full line and a
// short rest without balancing.
TEST(LineFlow, BalancingEvensOutAParagraphsLines) {
    Params p = tenPoint();
    Flow plain = flowText(kUnequal, p, 0, 1000, false, constantBand(0, 330));
    Flow balanced = flowText(kUnequal, p, 0, 1000, true, constantBand(0, 330));
    ASSERT_EQ(plain.lines.size(), 2u);
    ASSERT_EQ(balanced.lines.size(), 2u);
    EXPECT_LT(plain.lines[1].width, 0.4 * plain.lines[0].width);
    EXPECT_GT(balanced.lines[1].width, 0.75 * balanced.lines[0].width);
    for (const LaidLine &line : balanced.lines)
        EXPECT_NEAR(line.x + line.width / 2, 165, 1e-9);
    EXPECT_NEAR(balanced.bottom, plain.bottom, 1e-9);
}

TEST(LineFlow, BalancingLeavesHeadingsAndSingleLinesAlone) {
    Params p = tenPoint();
    p.headingScale = 1;
    std::string headingText = std::string("# ") + kUnequal;
    Flow heading = flowText(headingText, p, 0, 1000, true, constantBand(0, 330));
    Flow unbalanced = flowText(headingText, p, 0, 1000, false, constantBand(0, 330));
    EXPECT_EQ(heading, unbalanced);
    Flow single = flowText("A short line.", p, 0, 1000, true, constantBand(0, 330));
    Flow singlePlain = flowText("A short line.", p, 0, 1000, false, constantBand(0, 330));
    EXPECT_EQ(single, singlePlain);
}

TEST(LineFlow, LeftAlignedBalancedTextStartsAtTheNarrowedBandsEdge) {
    Params p = tenPoint();
    p.align = Align::left;
    Flow f = flowText(kUnequal, p, 0, 1000, true, constantBand(0, 330));
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_GT(f.lines[0].x, 1);
    EXPECT_NEAR(f.lines[0].x, f.lines[1].x, 1e-9);
    EXPECT_LE(f.lines[0].x + f.lines[0].width, 330 - f.lines[0].x + 1e-6);
}

TEST(LineFlow, BreaksUnicodeAllowsStandInsideScriptsWithoutSpaces) {
    // Japanese has no spaces; every break between its characters is allowed.
    std::string japanese =
        "\u3080\u304B\u3057\u3080\u304B\u3057\u3042\u308B\u3068\u3053\u308D\u306B"
        "\u304A\u3058\u3044\u3055\u3093\u3068\u304A\u3070\u3042\u3055\u3093";
    Flow f = flowText(japanese, tenPoint(), 0, 1000, true, constantBand(0, 60));
    EXPECT_FALSE(f.overflowUnit);
    EXPECT_GE(f.lines.size(), 2u);
    std::string joined;
    for (const auto &line : f.lines)
        joined += line.text;
    EXPECT_EQ(joined, japanese);
}

TEST(LineFlow, ABreakNextToASurrogatePairStands) {
    // Mathematical letters outside the basic plane inside one word: the word
    // must be cut somewhere, and cuts beside the pairs are kept.
    Flow f = flowText("\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404\U0001D405", tenPoint(), 0,
                      1000, false, constantBand(0, 30));
    EXPECT_FALSE(f.overflowUnit);
    EXPECT_GE(f.lines.size(), 2u);
}

TEST(LineFlow, UnusableStyleNumbersOverflowEverythingInsteadOfLooping) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *what;
        double size, lineHeight, headingScale;
    };
    const Case cases[] = {
        {"size 0", 0, 1.3, 1.4},         {"negative size", -3, 1.3, 1.4},
        {"size NaN", nan, 1.3, 1.4},     {"infinite size", inf, 1.3, 1.4},
        {"line height 0", 18, 0, 1.4},   {"line height NaN", 18, nan, 1.4},
        {"heading scale 0", 18, 1.3, 0}, {"heading scale below 0", 18, 1.3, -1},
    };
    auto units = TextUnits::parse("# Title\nSome text.");
    for (const Case &c : cases) {
        Params p;
        p.size = c.size;
        p.lineHeight = c.lineHeight;
        p.headingScale = c.headingScale;
        Flow f = LineFlow::flow(units, p, {.top = 0, .bottom = 500}, constantBand(0, 300));
        EXPECT_TRUE(f.lines.empty()) << c.what;
        EXPECT_EQ(f.overflowUnit, 0u) << c.what;
        auto [fitted, rest] = LineFlow::splitText(units, f);
        EXPECT_EQ(fitted, "") << c.what;
        EXPECT_EQ(rest, "# Title\n\nSome text.") << c.what;
    }
    Params nanSpacing = tenPoint();
    nanSpacing.paraSpacing = nan;
    Flow f = flowText("A\n\nB", nanSpacing, 0, 100, false, constantBand(0, 300));
    EXPECT_EQ(f.lines.size(), 2u);
    EXPECT_TRUE(std::isfinite(f.bottom));
}

TEST(LineFlow, SplitTextCutsAtUnitsAndWholeSentences) {
    auto units = TextUnits::parse("Intro.\n\nOne two. Three four. Five.");
    struct Case {
        const char *what;
        std::optional<std::size_t> unit;
        std::size_t offset;
        const char *fitted;
        const char *rest;
    };
    const Case cases[] = {
        {"nothing overflows", std::nullopt, 0, "Intro.\n\nOne two. Three four. Five.", ""},
        {"a whole unit", 1, 0, "Intro.", "One two. Three four. Five."},
        {"inside the first sentence", 1, 4, "Intro.", "One two. Three four. Five."},
        {"at the second sentence", 1, 9, "Intro.\n\nOne two.", "Three four. Five."},
        {"inside the second sentence", 1, 14, "Intro.\n\nOne two.", "Three four. Five."},
        {"inside the last sentence", 1, 23, "Intro.\n\nOne two. Three four.", "Five."},
        {"the first unit", 0, 0, "", "Intro.\n\nOne two. Three four. Five."},
    };
    for (const Case &c : cases) {
        Flow f;
        f.overflowUnit = c.unit;
        f.overflowOffset = c.offset;
        auto [fitted, rest] = LineFlow::splitText(units, f);
        EXPECT_EQ(fitted, c.fitted) << c.what;
        EXPECT_EQ(rest, c.rest) << c.what;
    }
    // The rest of a cut unit starts a paragraph even when the unit did not.
    auto lines = TextUnits::parse("Top\nA b. C d.");
    Flow f;
    f.overflowUnit = 1;
    f.overflowOffset = 6;
    EXPECT_EQ(LineFlow::splitText(lines, f),
              std::make_pair(std::string("Top\nA b."), std::string("C d.")));
}

TEST(LineFlow, AnOverflowInTheSecondSentenceKeepsTheFirst) {
    auto units =
        TextUnits::parse("The fox ran. The owl flew over the hill and far away into the night.");
    // Room for two lines of about twenty characters.
    Flow f = LineFlow::flow(units, tenPoint(), {.top = 0, .bottom = 20, .balance = false},
                            constantBand(0, 110));
    ASSERT_TRUE(f.overflowUnit);
    EXPECT_EQ(f.lines.size(), 2u);
    auto [fitted, rest] = LineFlow::splitText(units, f);
    EXPECT_EQ(fitted, "The fox ran.");
    EXPECT_EQ(rest, "The owl flew over the hill and far away into the night.");
}

TEST(LineFlow, AverageCharacterWidthMeasuresASample) {
    Params p = tenPoint();
    double sample = LineFlow::averageCharWidth({}, p);
    EXPECT_GT(sample, 2);
    EXPECT_LT(sample, 10);
    EXPECT_NEAR(LineFlow::averageCharWidth({{"the quick brown fox jumps", false, true}}, p), sample,
                1e-9);
    // Only the first 400 characters count.
    std::string many(400, 'i');
    EXPECT_NEAR(LineFlow::averageCharWidth({{many + std::string(300, 'W'), false, true}}, p),
                LineFlow::averageCharWidth({{many, false, true}}, p), 1e-9);
}

// The sample is the first 400 characters however many bytes they take: a
// first character of 40 KB (a letter under twenty thousand accents) and 399
// more, in one unit or in two joined by a space, not the start of that
// character nor more than the 400.
TEST(LineFlow, AverageCharacterWidthSamplesCharactersNotBytes) {
    Params p = tenPoint();
    std::string heavy = "a";
    for (int i = 0; i < 20000; ++i)
        heavy += "\u0301";
    auto average = [&](const std::string &sample) {
        Typesetter setter(sample, Fonts::font(p.font, p.size, false), TextColor{});
        return setter.createLine(0, setter.length())->width / 400;
    };
    const std::string ws(399, 'W');
    EXPECT_NEAR(LineFlow::averageCharWidth({{heavy + ws + std::string(300, 'i'), false, true}}, p),
                average(heavy + ws), 1e-9);
    EXPECT_NEAR(LineFlow::averageCharWidth(
                    {{heavy, false, true}, {ws.substr(1) + std::string(300, 'i'), false, true}}, p),
                average(heavy + " " + ws.substr(1)), 1e-9);
}

TEST(LineFlow, TextBoundsAreTheUnionOfTheLines) {
    EXPECT_FALSE(LineFlow::textBounds({}));
    LaidLine a;
    a.x = 10;
    a.baseline = 20;
    a.width = 50;
    a.ascent = 8;
    a.descent = 2;
    LaidLine b = a;
    b.x = 5;
    b.baseline = 40;
    b.width = 30;
    EXPECT_EQ(a.bounds(), (Rect{10, 12, 50, 10}));
    EXPECT_EQ(LineFlow::textBounds({a, b}), (Rect{5, 12, 55, 30}));
}

TEST(Fonts, MissingCharactersAreWhatTheRegularFaceCannotDraw) {
    struct Case {
        const char *text;
        std::set<std::string> missing;
    };
    const Case cases[] = {
        {"", {}},
        {"Hello world\nnew line\r\n\t", {}},
        {"caf\u00E9 cafe\u0301", {}},
        {"\u4E16\u754C \u4E16", {"\u4E16", "\u754C"}},
        {"a\u2028b\u2029c\u0085", {}},
        // Precomposed and decomposed forms of one character count once.
        {"\uFB2A\u05E9\u05C1", {"\uFB2A"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Fonts::missingCharacters(c.text, "Andika"), c.missing) << c.text;
}

} // namespace
} // namespace plumet

namespace plumet {
namespace {

TEST(LineFlow, FlowsOnSeveralThreadsAgreeWithOneThread) {
    // Latin, Greek and Hebrew from fallback faces, a heading: every shared
    // piece (font registry, fallback table, break iterators) is exercised.
    auto units =
        TextUnits::parse("# Title\nThe fox \u03B6\u03B7\u03BD and \u05E9\u05DC\u05D5\u05DD "
                         "ran home. It was late and the moon was up.");
    LineFlow::Params p;
    auto band = [](double, double) {
        return std::optional<LineFlow::Band>(LineFlow::Band{0, 200});
    };
    LineFlow::Flow reference = LineFlow::flow(units, p, {.top = 0, .bottom = 1000}, band);
    ASSERT_FALSE(reference.lines.empty());
    std::vector<std::thread> threads;
    std::atomic<int> differing = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                if (!(LineFlow::flow(units, p, {.top = 0, .bottom = 1000}, band) == reference))
                    ++differing;
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace plumet

namespace plumet {
namespace {

TEST(LineFlow, OneBandForAllLinesFlowsLikeTheSameBandAsAFunction) {
    struct Case {
        const char *what;
        const char *text;
        double right;
        double bottom;
    };
    const Case cases[] = {
        {"fits", "The fox ran home.", 300, 1000},
        {"balanced paragraph", "The little fox ran all the way home through the tall grass.", 200,
         1000},
        {"word wider than the band", "Go Supercalifragilistic", 40, 100},
        {"band narrower than three sizes", "Fox", 25, 100},
        {"overflow in the middle", "One two three four five six seven eight nine ten.", 60, 25},
        {"far bottom", "Supercalifragilistic", 40, 100000},
    };
    for (const Case &c : cases) {
        auto units = TextUnits::parse(c.text);
        Params p = tenPoint();
        const LineFlow::Options room{.top = 0, .bottom = c.bottom};
        Flow byFunction = LineFlow::flow(units, p, room, constantBand(0, c.right));
        Flow byBand = LineFlow::flow(units, p, room, Band{0, c.right});
        EXPECT_EQ(byBand.lines, byFunction.lines) << c.what;
        EXPECT_EQ(byBand.overflowUnit, byFunction.overflowUnit) << c.what;
        EXPECT_EQ(byBand.overflowOffset, byFunction.overflowOffset) << c.what;
        // Quarter lines added one by one or jumped over: the same top.
        EXPECT_NEAR(byBand.bottom, byFunction.bottom, 1e-6) << c.what;
    }
}

TEST(LineFlow, FlowsOfOneShapedTextSetWhatFreshFlowsSet) {
    // The cloud search and the light area flow one text many times over the
    // same shaped units; each flow must set what a flow of its own would.
    auto units = TextUnits::parse("# The Seed\n\nA tiny seed fell from a tree. It lay in the "
                                  "warm earth for a long time.\n\nThen the rain came.");
    Params p = tenPoint();
    LineFlow::ShapedText text(units, p);
    struct Case {
        double top;
        double bottom;
        bool balance;
        double width;
    };
    const Case cases[] = {
        {0, 1000, true, 120}, {0, 1000, false, 60}, {5, 45, true, 90}, {0, 1000, true, 20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        Band band{0, c.width};
        const LineFlow::Options room{.top = c.top, .bottom = c.bottom, .balance = c.balance};
        EXPECT_EQ(LineFlow::flow(text, room, band), LineFlow::flow(units, p, room, band));
        EXPECT_EQ(LineFlow::flow(text, room, constantBand(0, c.width)),
                  LineFlow::flow(units, p, room, constantBand(0, c.width)));
    }
}

// Prose of the argument's bytes at least, in two scripts and directions,
// with sentence ends: one unit, however long.
std::string longProse(std::size_t bytes) {
    const std::string sentence = "The little fox ran to the river. \u0643\u062A\u0627\u0628 "
                                 "\u062C\u0645\u064A\u0644 said the owl, and flew away! ";
    std::string text;
    while (text.size() < bytes)
        text += sentence;
    return text;
}

// A text far longer than its place is set only as far as the place shows,
// and what is set is what the whole text gives: the lines and the overflow
// of a start of the text long enough to fill the place, which the flow sets
// whole, in one band and in a band function, one shaped text flowed again
// and again (the cloud search) or a fresh one each time.
TEST(LineFlow, ATextFarLongerThanItsPlaceSetsWhatItsStartSets) {
    const std::string text = longProse(400000);
    // Ten lines of the place hold far less than this start of the text.
    const std::string start = text.substr(0, 12000);
    auto units = TextUnits::parse(text);
    auto startUnits = TextUnits::parse(start);
    ASSERT_EQ(units.size(), 1u);
    Params p = tenPoint();
    const LineFlow::Options room{.top = 0, .bottom = 100};
    auto narrowing = [](double top, double) { return std::optional<Band>(Band{top, 300 - top}); };
    LineFlow::ShapedText shaped(units, p);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Flow inBand = LineFlow::flow(shaped, room, Band{0, 300});
        EXPECT_EQ(inBand, LineFlow::flow(startUnits, p, room, Band{0, 300}));
        ASSERT_TRUE(inBand.overflowUnit);
        EXPECT_EQ(inBand.lines.size(), 10u);
        Flow inFunction = LineFlow::flow(shaped, room, narrowing);
        EXPECT_EQ(inFunction, LineFlow::flow(startUnits, p, room, narrowing));
        ASSERT_TRUE(inFunction.overflowUnit);
        EXPECT_GT(inFunction.overflowOffset, 0u);
    }
    EXPECT_EQ(LineFlow::flow(units, p, room, Band{0, 300}),
              LineFlow::flow(startUnits, p, room, Band{0, 300}));

    // What did not fit is the rest of the whole text, from the first
    // sentence the place did not hold.
    Flow f = LineFlow::flow(units, p, room, Band{0, 300});
    auto [fitted, rest] = LineFlow::splitText(units, f);
    auto [startFitted, startRest] = LineFlow::splitText(startUnits, f);
    EXPECT_EQ(fitted, startFitted);
    EXPECT_FALSE(fitted.empty());
    EXPECT_EQ(fitted + " " + rest, text.substr(0, text.size() - 1));
}

// A place that shows more than a long unit's first bytes (small type in a
// tall place) is filled from as much of the unit as it shows: the lines run
// on through the whole text without a gap and stop where the place is full.
TEST(LineFlow, APlaceThatShowsMuchOfALongTextIsFilled) {
    const std::string text = longProse(400000);
    auto units = TextUnits::parse(text);
    Params p = tenPoint();
    p.size = 1;
    const double bottom = 400; // 400 lines of some 500 characters
    for (bool balance : {true, false}) {
        SCOPED_TRACE(balance);
        Flow f = LineFlow::flow(units, p, {.top = 0, .bottom = bottom, .balance = balance},
                                Band{0, 300});
        ASSERT_TRUE(f.overflowUnit);
        EXPECT_EQ(f.lines.size(), 400u);
        std::string set;
        for (const LaidLine &line : f.lines)
            set += line.text;
        EXPECT_GT(set.size(), LineFlow::ShapedText::firstHeld);
        EXPECT_EQ(set, text.substr(0, set.size()));
        auto [fitted, rest] = LineFlow::splitText(units, f);
        EXPECT_EQ(fitted + " " + rest, text.substr(0, text.size() - 1));
        EXPECT_LE(fitted.size(), set.size());
        EXPECT_GT(fitted.size() + 200, set.size());
    }
}

} // namespace
} // namespace plumet
