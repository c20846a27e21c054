/*
 * Tests for Fitter, which looks for the largest text size, in half-point steps, at which a whole
 * book edition fits. Candidates lists the sizes from the style size down to the minimum. search
 * tries sizes through a caller-supplied overflow test and returns the size together with the pages
 * still too long. overflows decides from one page and its layout whether a laid-out block holding
 * text in the edition overflows. The Pages helper stands in for the layout engine: it counts every
 * size tried, so the tests can check how many layouts a search costs.
 */
#include "Check/Fitter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace plumet {
namespace {

// Reads the candidates back by index from 0 to count - 1, which turns the counted range into a
// list that can be compared.
std::vector<double> listed(const Fitter::Candidates &candidates) {
    std::vector<double> sizes;
    for (std::size_t i = 0; i < candidates.count; ++i)
        sizes.push_back(candidates.at(i));
    return sizes;
}

TEST(FitterCandidates, HalfPointsFromTheStyleSizeEndingAtTheMinimum) {
    std::vector<double> whole = listed(Fitter::Candidates(18, 12));
    // From 18 down to 12 in half points is (18 - 12) / 0.5 + 1 = 13 sizes, and the last one is
    // exactly the minimum.
    ASSERT_EQ(whole.size(), 13u);
    for (std::size_t k = 0; k < whole.size(); ++k)
        EXPECT_EQ(whole[k], 18 - 0.5 * static_cast<double>(k));

    std::vector<double> offGrid = listed(Fitter::Candidates(18.2, 12));
    // Off the grid, 12 half-point steps reach 18.2 - 6.0, about 12.2, which is still above 12. The
    // minimum is then added as a 14th candidate.
    ASSERT_EQ(offGrid.size(), 14u);
    EXPECT_DOUBLE_EQ(offGrid[1], 17.7);
    // Each value from 18.2 directly, so no rounding error builds up.
    EXPECT_EQ(offGrid[12], 18.2 - 6.0);
    EXPECT_EQ(offGrid[13], 12);

    // A style size at or below the minimum leaves the minimum as the only candidate.
    EXPECT_EQ(listed(Fitter::Candidates(11, 12)), std::vector<double>{12});
    EXPECT_EQ(listed(Fitter::Candidates(12, 12)), std::vector<double>{12});
    // Far-apart sizes are counted, not listed.
    Fitter::Candidates far(1e9, 14);
    // With 1e9 the range is not stored: count is (1e9 - 14) / 0.5 + 1, and at() still gives back
    // the minimum for the last index.
    EXPECT_EQ(far.count, static_cast<std::size_t>((1e9 - 14) / 0.5) + 1);
    EXPECT_EQ(far.at(far.count - 1), 14);
}

// A made-up book whose pages fit from a given size down: records every size
// tried, the one layout of the whole book each try stands for.
struct Pages {
    std::map<std::string, double> fitsFrom; // page → largest size at which it fits
    std::vector<double> tried;

    // The returned lambda captures this, so the Pages object must stay alive and in place for as
    // long as the test is in use.
    Fitter::OverflowTest test() {
        return [this](double size) {
            tried.push_back(size);
            std::vector<std::string> over;
            for (const auto &[page, limit] : fitsFrom) {
                // Only a size strictly above a page's limit overflows; a size equal to the limit
                // fits.
                if (size > limit)
                    over.push_back(page);
            }
            return over;
        };
    }
};

TEST(FitterSearch, FindsTheLargestSizeThatFits) {
    struct Case {
        const char *name;
        double style, min;
        std::map<std::string, double> fitsFrom;
        Fitter::Result expected;
        std::size_t tries; // layouts of the whole book
    };
    // A trace for "too long even at the minimum": 18 fails, 12 fails, and 12 is laid out once more
    // to list p01 and p03, which makes 3 tries. The pages come out in the map's key order.
    const Case cases[] = {
        {"everything fits at the style size", 18, 12, {{"p01", 40}}, {"fr", 18, {}}, 1},
        {"a style size below the minimum that fits stays",
         11,
         12,
         {{"p01", 11}},
         {"fr", 11, {}},
         1},
        {"fits at 16 but not 16.5", 18, 12, {{"p01", 16.2}, {"p02", 30}}, {"fr", 16, {}}, 6},
        {"fits only at the minimum", 18, 12, {{"p01", 12}}, {"fr", 12, {}}, 5},
        {"fits half a point down", 18, 12, {{"p01", 17.5}}, {"fr", 17.5, {}}, 6},
        {"off-grid style size down to its last step",
         18.2,
         12,
         {{"p01", 12.3}},
         {"fr", 18.2 - 6.0, {}},
         6},
        {"off-grid style size down to the minimum", 18.2, 12, {{"p01", 12.1}}, {"fr", 12, {}}, 5},
        {"too long even at the minimum",
         18,
         12,
         {{"p01", 11}, {"p02", 14}, {"p03", 10}},
         {"fr", 12, {"p01", "p03"}},
         3},
        {"style 11 below minimum 12 with an overflow",
         11,
         12,
         {{"p01", 10}},
         {"fr", 12, {"p01"}},
         3},
        {"too long at a style size below the minimum is too long at the minimum",
         11,
         12,
         {{"p01", 10.5}},
         {"fr", 12, {"p01"}},
         3},
    };
    for (const Case &c : cases) {
        // A fresh Pages for each case, so tried counts only that case's layouts.
        Pages pages{.fitsFrom = c.fitsFrom};
        Fitter::Result result = Fitter::search(c.style, c.min, "fr", pages.test());
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(pages.tried.size(), c.tries) << c.name;
        // The style size is always tried first. The minimum is tried once when
        // it fits, and a second time to list the pages when it does not.
        ASSERT_FALSE(pages.tried.empty());
        EXPECT_EQ(pages.tried.front(), c.style) << c.name;
        if (c.tries > 1) {
            EXPECT_EQ(pages.tried[1], c.min) << c.name;
            auto atMin = std::count(pages.tried.begin(), pages.tried.end(), c.min);
            // The minimum is laid out a second time only when the result still lists overflowing
            // pages.
            EXPECT_EQ(atMin, c.expected.stillOverflowing.empty() ? 1 : 2) << c.name;
        }
    }
}

TEST(FitterSearch, TriesSizesLikeABinarySearch) {
    // 18 down to 12 is 13 candidates: one try at 18, one at 12 and at most
    // four halvings, instead of one try per half point.
    Pages pages{.fitsFrom = {{"p01", 16}}};
    // 18 fails and 12 fits, so the search goes to 15 (fits), then 16.5 (fails), then 15.5 and 16
    // (both fit). That leaves 16 as the largest fitting candidate.
    Fitter::Result result = Fitter::search(18, 12, "de", pages.test());
    EXPECT_EQ(result.size, 16);
    EXPECT_EQ(pages.tried, (std::vector<double>{18, 12, 15, 16.5, 15.5, 16}));

    // A wide range costs a logarithmic number of tries.
    Pages wide{.fitsFrom = {{"p01", 20}}};
    EXPECT_EQ(Fitter::search(48, 6, "de", wide.test()).size, 20);
    // 48 down to 6 is 85 candidates. The two end tries plus at most seven halvings cover them,
    // since 2^7 = 128 > 85.
    EXPECT_LE(wide.tried.size(), 2u + 7u);
}

TEST(FitterSearch, UnusableSizesFallBackToTheDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double style, min;
        double expected;
    };
    // NaN, infinite, zero or negative style or minimum sizes are each replaced by a default. With
    // p01 fitting up to 16, every case still ends at 16.
    const Case cases[] = {
        {nan, 12, 16}, {inf, 12, 16},  {-inf, 12, 16},  {0, 12, 16},
        {-3, 12, 16},  {18, nan, 16},  {18, inf, 16},   {18, 0, 16},
        {18, -1, 16},  {nan, nan, 16}, {inf, -inf, 16},
    };
    for (const Case &c : cases) {
        Pages pages{.fitsFrom = {{"p01", 16}}};
        Fitter::Result result = Fitter::search(c.style, c.min, "fr", pages.test());
        EXPECT_EQ(result.size, c.expected) << c.style << " " << c.min;
        // Whatever the inputs were, the sizes actually tried stay between 12 and 18 and take at
        // most six layouts.
        EXPECT_LE(pages.tried.size(), 6u);
        for (double size : pages.tried)
            EXPECT_TRUE(size >= 12 && size <= 18) << size;
    }
    // Too long even at the default minimum.
    Pages pages{.fitsFrom = {{"p01", 10}}};
    // With both sizes unusable the minimum falls back to 14, which is where the overflowing p01 is
    // reported.
    EXPECT_EQ(Fitter::search(nan, -1, "fr", pages.test()), (Fitter::Result{"fr", 14, {"p01"}}));
}

TEST(FitterInnerTest, WhichOverflowingBlocksMakeThePageOverflow) {
    struct Block {
        const char *id;
        std::optional<std::string> text; // in French
    };
    struct Case {
        const char *name;
        std::vector<Block> blocks;
        std::vector<std::pair<const char *, bool>> laid; // block id, overflow
        bool expected;
    };
    const Case cases[] = {
        {"an overflowing text", {{"a", "Bonjour"}}, {{"a", true}}, true},
        {"a text that fits", {{"a", "Bonjour"}}, {{"a", false}}, false},
        {"no French text", {{"a", std::nullopt}}, {{"a", true}}, false},
        {"an empty French text", {{"a", ""}}, {{"a", true}}, false},
        {"a text of spaces is a text", {{"a", "  "}}, {{"a", true}}, true},
        {"a layout of a block the page does not have", {{"a", "Bonjour"}}, {{"b", true}}, false},
        {"the second of two overflowing blocks",
         {{"a", "Bonjour"}, {"b", "Salut"}},
         {{"a", false}, {"b", true}},
         true},
        {"the first block of an id decides: empty",
         {{"a", ""}, {"a", "Bonjour"}},
         {{"a", false}, {"a", true}},
         false},
        {"the first block of an id decides: with text",
         {{"a", "Bonjour"}, {"a", ""}},
         {{"a", false}, {"a", true}},
         true},
    };
    for (const Case &c : cases) {
        Page page{.id = "p01"};
        for (const Block &block : c.blocks) {
            TextBlock made{.id = block.id};
            // Every block gets English text, so only the French text decides whether an
            // overflowing block counts.
            made.text["en"] = "Hello";
            if (block.text)
                made.text["fr"] = *block.text;
            page.blocks.push_back(made);
        }
        PageLayout layout{.pageID = "p01"};
        for (const auto &[id, overflow] : c.laid)
            layout.blocks.push_back(BlockLayout{.blockID = id, .overflow = overflow});
        // A laid-out block counts only if it overflows and the page's first block with that id has
        // non-empty French text; spaces count as text.
        EXPECT_EQ(Fitter::overflows(page, layout, "fr"), c.expected) << c.name;
    }
}

} // namespace
} // namespace plumet
