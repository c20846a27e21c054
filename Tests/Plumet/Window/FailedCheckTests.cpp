// A check that cannot run, as in a copy of the application whose picture
// analysis module is missing: the window says so once, its status bar and
// check panel say the book could not be checked, and nothing stays busy.
#include "Panels/CheckPanel.hpp"
#include "Window/StatusBar.hpp"

#include "Plumet/Support/OutsideTheBuild.hpp"
#include "Plumet/Window/WindowTesting.hpp"
#include "Store/BookStore.hpp"

#include <QLabel>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace plumet {
namespace {

using testing::ExampleBook;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::OpenWindow;
using testing::waitUntil;

constexpr const char *countsOfNothing = "0 to fix \u00b7 0 to look at";

// Run in the copy outside the build, where the picture analysis module is
// missing: the book (without the analyses of a ".cache" folder) cannot be
// checked.
class WithoutPictureAnalysis : public ::testing::Test {
  public:
    void TestBody() override {
        ExampleBook example(2);
        ASSERT_FALSE(std::filesystem::exists(example.root() / ".cache"));
        OpenWindow window(example, SidePanel::check);
        BookStore &store = *window.store;
        auto *panel = window.content->findChild<CheckPanel *>();
        ASSERT_TRUE(panel);
        StatusBar *bar = window.content->statusBar();

        // The check ends, and the author is told why it failed.
        ASSERT_TRUE(waitUntil([&] { return !store.checking(); })) << "the check still runs";
        ASSERT_TRUE(store.lastError());
        EXPECT_THAT(*store.lastError(), HasSubstr("picture analysis module"));
        EXPECT_EQ(store.busy(), std::nullopt);

        // Nothing says the book was checked.
        auto saysFailed = [&](const char *when) {
            EXPECT_NE(bar->activity().mark, StatusBar::Mark::progress) << when;
            EXPECT_THAT(bar->activity().text.toStdString(),
                        HasSubstr("The check could not run: The picture analysis module"))
                << when;
            EXPECT_EQ(panel->counts()->text(), "The check could not run") << when;
            EXPECT_NE(panel->counts()->text(), countsOfNothing) << when;
            EXPECT_FALSE(panel->allGoodState()->isVisible()) << when;
            EXPECT_FALSE(panel->checkingState()->isVisible()) << when;
        };
        saysFailed("after the first check");

        // The author presses OK and changes the book: the next check fails
        // alike, which the window shows without alerting again.
        store.setLastError(std::nullopt);
        ASSERT_TRUE(store.run("size 20"));
        ASSERT_TRUE(waitUntil([&] { return !store.checking(); }));
        EXPECT_EQ(store.lastError(), std::nullopt);
        saysFailed("after a change");
    }
};

[[maybe_unused]] const bool registered =
    testing::outsideTheBuild() &&
    (::testing::RegisterTest("WithoutPictureAnalysis", "TheFailedCheckIsShown", nullptr, nullptr,
                             __FILE__, __LINE__,
                             []() -> ::testing::Test * { return new WithoutPictureAnalysis; }),
     true);

TEST(FailedCheck, EndsAndIsShownAsFailedWithoutThePictureAnalysisModule) {
    testing::OutsideRun run =
        testing::runOutsideTheBuild("WithoutPictureAnalysis.TheFailedCheckIsShown");
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_THAT(run.output, HasSubstr("[  PASSED  ] 1 test")) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("terminate called")));
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

} // namespace
} // namespace plumet
