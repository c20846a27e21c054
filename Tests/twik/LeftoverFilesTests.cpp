// A step killed at any point where it changes something on the disk leaves
// no temporary file for good: the next step removes whatever it left in the
// book, in the history's store and in the analyses' cache, and the author's
// git finds nothing new in the folder. A temporary file that a live writer
// still holds is never taken for a killed one's.
#include "KilledTwik.hpp"
#include "TwikFixture.hpp"

#include "History/Snapshot/SnapshotHistory.hpp"
#include "Platform/FileSystem.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <tuple>

namespace twik::testing {
namespace {

// A step killed half way, as twik is run for it: its arguments, the book
// named "BOOK", and its standard input.
struct KilledStep {
    std::string name;
    std::vector<std::string> arguments;
    std::optional<std::string> input;
    // Whether the step analyses the book's pictures anew: the book it is
    // killed on then has no cache of analyses.
    bool analyses = false;
};

void PrintTo(const KilledStep &step, std::ostream *out) { *out << step.name; }

const KilledStep killedSteps[] = {
    {"OneLineRun", {"run", "BOOK", "-"}, "text p02 <<<\nThe seed grew.\n>>>\n"},
    {"AnalysisAfterARun", {"check", "BOOK"}, std::nullopt, true},
};

class LeftoverFiles : public TwikTest,
                      public ::testing::WithParamInterface<std::tuple<std::string, KilledStep>> {
  protected:
    bool onGit() const { return std::get<0>(GetParam()) == "git"; }
    const KilledStep &killed() const { return std::get<1>(GetParam()); }

    plumet::testing::GitIsolation isolation_;
};

INSTANTIATE_TEST_SUITE_P(BackEnds, LeftoverFiles,
                         ::testing::Combine(::testing::Values("git", "built-in"),
                                            ::testing::ValuesIn(killedSteps)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == "git" ? "git"
                                                                                 : "builtIn") +
                                    std::get<1>(info.param).name;
                         });

// Killed at the first, second, … point where it changes something, until it
// runs to its end: after each kill, the next step (one that only reads)
// leaves no temporary file anywhere in the book, and git finds the folder
// as its newest version holds it.
TEST_P(LeftoverFiles, WhatAStepKilledAtAnyPointLeftGoesWithTheNextStep) {
    if (!onGit())
        fs::create_directories(work() / "book" / plumet::SnapshotHistory::folderName);
    const fs::path original = makeBook(picturesScript());
    if (killed().analyses)
        fs::remove_all(original / ".cache");

    int kills = 0;
    int leftBehind = 0;
    for (int step = 1; step < 200; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        const std::string name = "step-" + std::to_string(step);
        const fs::path book = copyOf(original, name);
        std::vector<std::string> arguments = killed().arguments;
        std::replace(arguments.begin(), arguments.end(), std::string("BOOK"), name);
        Outcome stopped =
            twik(arguments, killed().input, {{"PLUMET_CRASH_AT_STEP", std::to_string(step)}});
        if (stopped.status != -1) {
            EXPECT_NE(kills, 0) << "the step was never killed: " << stopped;
            break;
        }
        ++kills;
        waitForGitToEnd(book);
        leftBehind += !temporaryFiles(book).empty();

        Outcome next = twik({"history", name});
        EXPECT_EQ(next.status, 0) << next;
        EXPECT_THAT(temporaryFiles(book), ::testing::IsEmpty());
        if (onGit()) {
            plumet::testing::AuthorsGit git{book};
            EXPECT_EQ(git({"status", "--porcelain"}), "");
        }
        fs::remove_all(book);
    }
    EXPECT_GE(leftBehind, 1) << "no kill left a temporary file to remove";
}

class LeftoverFilesOfLiveWriters : public TwikTest {
  protected:
    // A book with two pictures, their analyses cached, on the history named.
    fs::path madeOn(const std::string &history) {
        const fs::path book = work() / ("on-" + history);
        if (history == "built-in")
            fs::create_directories(book / plumet::SnapshotHistory::folderName);
        EXPECT_EQ(twik({"new", book.filename().string(), "--title", "Fox"}).status, 0);
        EXPECT_EQ(twik({"run", book.filename().string(), "-"}, picturesScript()).status, 0);
        return book;
    }

    plumet::testing::GitIsolation isolation_;
};

// A temporary file that another process still writes, in each place where
// steps make theirs, stays through a step; beside it, one that a killed
// writer left goes.
TEST_F(LeftoverFilesOfLiveWriters, AStepKeepsWhatALiveWriterHoldsAndRemovesWhatAKilledOneLeft) {
    struct Place {
        std::string history;
        fs::path folder;
    };
    const Place places[] = {
        {"git", ""},
        {"git", "pages"},
        {"git", "images"},
        {"git", ".git"},
        {"git", ".git/plumet-writing"},
        {"git", ".cache/analysis"},
        {"git", ".cache/whole"},
        {"built-in", ".plumet-history"},
        {"built-in", ".plumet-history/objects"},
        {"built-in", ".plumet-history/writing"},
    };
    const std::map<std::string, fs::path> originals = {{"git", madeOn("git")},
                                                       {"built-in", madeOn("built-in")}};
    int placed = 0;
    for (const Place &place : places) {
        SCOPED_TRACE(place.history + ": " + place.folder.string());
        const std::string name = "place-" + std::to_string(++placed);
        const fs::path book = copyOf(originals.at(place.history), name);
        const fs::path folder = book / place.folder;
        fs::create_directories(folder);

        const fs::path dead = plumet::FileSystem::temporaryPath(folder);
        plumet::testing::writeFile(dead, "half of what a killed writer wrote");
        // This test's own process writes on: twik is another process.
        plumet::FileSystem::ReplacementFile live(folder / "being-written");
        live.write("what a live writer writes");
        std::vector<std::string> held = temporaryFiles(book);
        ASSERT_EQ(held.size(), 2u);
        held.erase(std::find(held.begin(), held.end(), dead.lexically_relative(book).string()));

        Outcome next = twik({"history", name});
        EXPECT_EQ(next.status, 0) << next;
        EXPECT_EQ(temporaryFiles(book), held);
        live.commit(plumet::FileSystem::Durability::cached);
        EXPECT_EQ(plumet::testing::readFile(folder / "being-written"), "what a live writer writes");
    }
}

} // namespace
} // namespace twik::testing
