// The user's folders of the XDG rule: the variable when it names an absolute
// folder, else the usual place in the home folder.
#include "Base/HomeFolder.hpp"

#include "Support/FakeAITools.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace plumet {
namespace {

TEST(HomeFolder, UserFoldersFollowTheirVariableWhenItIsAbsolute) {
    struct Case {
        const char *variable;
        std::function<std::filesystem::path()> folder;
        const char *underHome;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME", HomeFolder::configFolder, ".config"},
        {"XDG_STATE_HOME", HomeFolder::stateFolder, ".local/state"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable);
        testing::TemporaryFolder folder;
        testing::ScopedEnvironment environment;
        environment.set("HOME", (folder / "home").string());

        environment.set(c.variable, (folder / "mine").string());
        EXPECT_EQ(c.folder(), folder / "mine");
        environment.set(c.variable, "relative/mine");
        EXPECT_EQ(c.folder(), folder / "home" / c.underHome) << "a relative one is ignored";
        environment.set(c.variable, "");
        EXPECT_EQ(c.folder(), folder / "home" / c.underHome);
        environment.unset(c.variable);
        EXPECT_EQ(c.folder(), folder / "home" / c.underHome);
    }
}

} // namespace
} // namespace plumet
