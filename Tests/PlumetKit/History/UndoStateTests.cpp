/*
 * Tests BookHistory::undoState on newest-first logs. It walks the leading "Undo: " and "Redo: "
 * versions: each undo adds one to depth, each redo takes one off but never below zero. The walk
 * stops at the first other message, and real is the log from there on. Only the newest 200
 * versions are looked at. logOf and messagesOf turn message lists into versions and back.
 */
#include "History/BookHistory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plumet {
namespace {

// A log (newest first) whose versions carry these messages; ids are the
// messages' positions.
std::vector<Version> logOf(const std::vector<std::string> &messages) {
    // Ids are the decimal positions, so a log of three messages gets ids "0", "1" and "2", newest
    // first. The second field is left empty.
    std::vector<Version> log;
    for (std::size_t i = 0; i < messages.size(); ++i)
        log.push_back(Version{std::to_string(i), {}, messages[i]});
    return log;
}

std::vector<std::string> messagesOf(const std::vector<Version> &versions) {
    std::vector<std::string> messages;
    for (const auto &version : versions)
        messages.push_back(version.message);
    return messages;
}

TEST(UndoState, WalksTheLeadingUndosAndRedos) {
    struct Case {
        const char *name;
        std::vector<std::string> log;
        std::vector<std::string> real;
        std::size_t depth;
    };
    // For the redo-then-undos case: the redo takes the two undos down to depth 1. The lower-case
    // and colon-without-blank cases show the prefix match is exact.
    const std::vector<Case> cases = {
        {"empty log", {}, {}, 0},
        {"ordinary versions only", {"C", "B", "A", "S"}, {"C", "B", "A", "S"}, 0},
        {"one undo", {"Undo: C", "C", "B", "A", "S"}, {"C", "B", "A", "S"}, 1},
        {"two undos then a redo",
         {"Redo: B", "Undo: B", "Undo: C", "C", "B", "A", "S"},
         {"C", "B", "A", "S"},
         1},
        {"older undos after a new version count no more",
         {"D", "Redo: B", "Undo: B", "Undo: C", "C"},
         {"D", "Redo: B", "Undo: B", "Undo: C", "C"},
         0},
        {"a redo below zero reads as zero", {"Redo: X", "C", "B"}, {"C", "B"}, 0},
        {"typed undo message counts", {"Undo: typed", "B", "A"}, {"B", "A"}, 1},
        {"no blank after the colon stops the walk", {"Undo:C", "C", "B"}, {"Undo:C", "C", "B"}, 0},
        {"lower-case undo stops the walk", {"undo: C", "C"}, {"undo: C", "C"}, 0},
        {"only undos and redos", {"Undo: B", "Undo: A"}, {}, 2},
    };
    for (const auto &c : cases) {
        auto state = BookHistory::undoState(logOf(c.log));
        EXPECT_EQ(messagesOf(state.real), c.real) << c.name;
        EXPECT_EQ(state.depth, c.depth) << c.name;
    }
}

// With 199 undos then B, the window of 200 ends at B, so A is outside it and real holds only B.
TEST(UndoState, LooksAtTheNewest200VersionsOnly) {
    std::vector<std::string> messages(199, "Undo: x");
    messages.push_back("B");
    messages.push_back("A");
    auto state = BookHistory::undoState(logOf(messages));
    EXPECT_EQ(messagesOf(state.real), std::vector<std::string>{"B"});
    EXPECT_EQ(state.depth, 199u);

    // With 200 undos the window holds nothing else, so real is empty although A exists in the log.
    std::vector<std::string> allUndos(200, "Undo: x");
    allUndos.push_back("A");
    state = BookHistory::undoState(logOf(allUndos));
    EXPECT_TRUE(state.real.empty()) << "A lies beyond the window";
    EXPECT_EQ(state.depth, 200u);
}

} // namespace
} // namespace plumet
