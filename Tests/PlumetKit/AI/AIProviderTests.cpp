/*
 * Checks the provider table (order, ids, titles, tool names, picture support, and parsing back
 * from the id), `AIStatus::ready`, and how `AIError` exposes its message. Parsing must match the
 * id exactly.
 */
#include "AI/AIError.hpp"
#include "AI/AIProvider.hpp"
#include "AI/AIStatus.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

TEST(AIProvider, TableOfProviders) {
    struct Row {
        AIProvider provider;
        const char *id;
        const char *title;
        const char *tool;
        bool pictures;
    };
    const Row rows[] = {
        {AIProvider::claude, "claude", "Claude", "claude", false},
        {AIProvider::chatgpt, "chatgpt", "ChatGPT", "codex", true},
    };
    // `allAIProviders` must hold the rows in this order and nothing more.
    ASSERT_EQ(allAIProviders.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        EXPECT_EQ(allAIProviders[i], row.provider) << "the order in which providers are listed";
        EXPECT_EQ(toString(row.provider), row.id);
        EXPECT_EQ(title(row.provider), row.title);
        EXPECT_EQ(tool(row.provider), row.tool);
        EXPECT_EQ(canMakePictures(row.provider), row.pictures);
        // Each id parses back to its own provider.
        EXPECT_EQ(fromString<AIProvider>(row.id), row.provider);
    }
}

TEST(AIProvider, RawValueIsExact) {
    // Other capitalisation, surrounding blanks, the tool's name or an empty string give nullopt.
    for (const char *text : {"Claude", "CHATGPT", "codex", " claude", "claude ", ""})
        EXPECT_EQ(fromString<AIProvider>(text), std::nullopt) << "'" << text << "'";
}

TEST(AIStatus, ReadyNeedsAPathAndASignIn) {
    // Ready needs both a tool path and a signed-in state.
    AIStatus status{AIProvider::claude, "/usr/bin/claude", true, "Signed in (claude.ai)."};
    EXPECT_TRUE(status.ready());
    status.signedIn = false;
    EXPECT_FALSE(status.ready());
    // A missing path stays not ready even though `signedIn` is true.
    status = AIStatus{AIProvider::chatgpt, std::nullopt, true, ""};
    EXPECT_FALSE(status.ready());
}

TEST(AIError, MessageIsTheDescription) {
    AIError error("Claude is not signed in. Settings ▸ AI ▸ Sign in.");
    EXPECT_EQ(error.message(), "Claude is not signed in. Settings ▸ AI ▸ Sign in.");
    EXPECT_STREQ(error.what(), error.message().c_str());
    EXPECT_EQ(error.errorDescription(), error.message());
}

} // namespace
} // namespace plumet
