#include "Commands/CommandRunner.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace plumet {
namespace {

using Parts = std::pair<std::string, std::string>;

TEST(TextCuts, BalancedCutKeepsTheLengthNearestTheTarget) {
    const struct {
        const char *text;
        long long target;
        long long maxKeep;
        std::optional<Parts> parts;
    } cases[] = {
        // One line is cut between sentences; the parts stay single lines.
        // Sentence lengths with their breaks: 9, 17, 5.
        {"One two. Three four five! Six?", 15, 0, Parts{"One two.", "Three four five! Six?"}},
        {"One two. Three four five! Six?", 20, 0, Parts{"One two. Three four five!", "Six?"}},
        // 4 and 8 are as near to 6: the shorter kept part wins.
        {"Ab. Cd. Ef.", 6, 0, Parts{"Ab.", "Cd. Ef."}},
        {"Only one sentence here.", 10, 0, std::nullopt},
        {"", 10, 5, std::nullopt},
        // Several lines are cut between lines, keeping at most maxKeep.
        {"aaaa\nbbbb\ncccc\ndddd", 15, 2, Parts{"aaaa\nbbbb", "cccc\ndddd"}},
        {"aaaa\nbbbb\ncccc\ndddd", 15, 3, Parts{"aaaa\nbbbb\ncccc", "dddd"}},
        {"aaaa\n\nbbbb", 100, 5, Parts{"aaaa", "bbbb"}},
        // Never right after a heading; with no cut allowed, one line stays.
        {"One\n# Two\nThree", 8, 5, Parts{"One", "# Two\n\nThree"}},
        {"# Head\nLine", 3, 5, Parts{"# Head", "Line"}},
        {"aaaa\nbbbb\ncccc", 10, 0, Parts{"aaaa", "bbbb\ncccc"}},
        // Lengths are counted in characters, not bytes: "üüüü" is 5 long.
        {"üüüü\naaaa\nb", 9, 5, Parts{"üüüü\naaaa", "b"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CommandRunner::balancedCut(TextUnits::parse(c.text), c.target, c.maxKeep),
                  c.parts)
            << c.text << " / " << c.target;
    }
}

TEST(TextCuts, CutKeepsAboutTheFraction) {
    const struct {
        const char *text;
        double fraction;
        Parts parts;
    } cases[] = {
        {"L1\nL2\nL3\nL4", 0.75, {"L1\nL2\nL3", "L4"}},
        {"L1\nL2\nL3\nL4", 0.5, {"L1\nL2", "L3\nL4"}},
        {"L1\nL2\nL3\nL4", 0, {"L1", "L2\nL3\nL4"}},
        {"L1\nL2\nL3\nL4", 1, {"L1\nL2\nL3", "L4"}},
        // Up to two lines are cut between sentences, each on its own line.
        {"A. B. C. D.", 0.5, {"A.\nB.", "C.\nD."}},
        {"Hello there. Bye now.\n\nSecond one.", 0.3, {"Hello there.", "Bye now.\n\nSecond one."}},
        // Fewer than two pieces: the text stays whole, as written.
        {"Just one sentence  ", 0.5, {"Just one sentence  ", ""}},
        {"", 0.5, {"", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommandRunner::cut(c.text, c.fraction), c.parts) << c.text << " / " << c.fraction;
}

} // namespace
} // namespace plumet
