// The version a history began with, on both back ends: none before the
// first, then always that one, whatever versions, undos and returns follow;
// the same for the folder moved or copied elsewhere, another for a history
// begun anew in the same folder.
#include "HistoryFixture.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

class FirstVersion : public ::testing::TestWithParam<testing::BackEnd> {
  protected:
    void SetUp() override { testing::writeSmallBook(root()); }
    fs::path root() const { return folder / "Fox.twik"; }

    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
};

TEST_P(FirstVersion, IsTheOldestVersionAndFollowsTheFolder) {
    auto history = GetParam().make(root());
    EXPECT_EQ(history->firstVersion(), std::nullopt) << "no version yet";

    std::optional<Version> first = history->commit("Start of history");
    ASSERT_TRUE(first);
    EXPECT_EQ(history->firstVersion(), first);
    for (const char *state : {"one", "two", "three"}) {
        writeFile(root() / "state.txt", state);
        ASSERT_TRUE(history->commit(state));
    }
    ASSERT_TRUE(history->undo());
    ASSERT_TRUE(history->restore(first->id, "Back to: Start of history"));
    EXPECT_EQ(history->firstVersion(), first);
    EXPECT_EQ(history->log(50).back(), *first);

    // Moved, and copied: the same book, the same first version.
    fs::rename(root(), folder / "Renamed.twik");
    EXPECT_EQ(GetParam().make(folder / "Renamed.twik")->firstVersion(), first);
    fs::copy(folder / "Renamed.twik", folder / "Copy.twik", fs::copy_options::recursive);
    EXPECT_EQ(GetParam().make(folder / "Copy.twik")->firstVersion(), first);

    // A new book where the old one was begins a history of its own.
    fs::rename(folder / "Renamed.twik", folder / "Elsewhere.twik");
    testing::writeSmallBook(root());
    writeFile(root() / "state.txt", "a new book");
    auto fresh = GetParam().make(root());
    std::optional<Version> again = fresh->commit("Start of history");
    ASSERT_TRUE(again);
    EXPECT_EQ(fresh->firstVersion(), again);
    EXPECT_NE(again->id, first->id);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, FirstVersion,
                         ::testing::Values(testing::snapshotBackEnd(), testing::gitBackEnd()),
                         testing::backEndName);

} // namespace
} // namespace plumet
