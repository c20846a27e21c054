// The editions asked for, made one after another: which languages join the
// queue and in what order, and a run driven as a program drives it, each
// edition from the book the one before left, a failure passed over.
#include "AI/AIError.hpp"
#include "AI/EditionQueue.hpp"

#include "AIEditFixtures.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace plumet {
namespace {

using testing::EditorSetup;
using testing::readFile;
using testing::textBook;
using Edition = EditionQueue::Edition;

TEST(EditionQueue, ALanguageWaitingOrBeingMadeIsAskedForOnce) {
    EditionQueue queue;
    EXPECT_EQ(queue.start(), std::nullopt) << "nothing asked for";
    EXPECT_EQ(queue.add({"de", "es", "de"}, AIProvider::claude), 2u);
    EXPECT_EQ(queue.underWay(), (std::set<std::string>{"de", "es"}));

    ASSERT_EQ(queue.start(), (Edition{"de", AIProvider::claude}));
    EXPECT_TRUE(queue.making());
    // German is being made and Spanish waits: only French joins, with the
    // AI chosen now.
    EXPECT_EQ(queue.add({"de", "es", "fr"}, AIProvider::chatgpt), 1u);
    EXPECT_EQ(queue.start(), std::nullopt) << "one edition at a time";
    EXPECT_EQ(queue.underWay(), (std::set<std::string>{"de", "es", "fr"}));

    queue.finish();
    EXPECT_FALSE(queue.making());
    EXPECT_EQ(queue.underWay(), (std::set<std::string>{"es", "fr"}));
    EXPECT_EQ(queue.add({"de"}, AIProvider::chatgpt), 1u) << "German is free again once made";

    std::vector<Edition> order;
    while (std::optional<Edition> edition = queue.start()) {
        order.push_back(*edition);
        queue.finish();
    }
    EXPECT_EQ(order, (std::vector<Edition>{{"es", AIProvider::claude},
                                           {"fr", AIProvider::chatgpt},
                                           {"de", AIProvider::chatgpt}}));
    EXPECT_TRUE(queue.underWay().empty());
    EXPECT_FALSE(queue.making());
    queue.finish(); // nothing being made: nothing happens
    EXPECT_EQ(queue.start(), std::nullopt);
}

// A `claude` that answers the translation into each language with its own
// reply and fails for any language it has none for, as a tool out of credit.
struct TranslatingClaude {
    explicit TranslatingClaude(testing::FakeAIWorld &world) : world(world) {
        world.cannedFile("refusal", nlohmann::json{{"type", "result"},
                                                   {"is_error", true},
                                                   {"result", "Credit balance is too low"}}
                                        .dump());
        std::string canned = (world.records() / "canned-").string();
        world.writeTool(
            "claude",
            "cat > \"$R.stdin\"\n"
            "lang=$(grep -o 'for the [a-z]* edition. Translate' \"$R.stdin\" | head -n 1 | "
            "cut -d ' ' -f 3)\n"
            "echo \"$lang\" >> \"$R.langs\"\n"
            "f='" +
                canned +
                "'\"$lang\"\n"
                "if [ ! -f \"$f\" ]; then cat '" +
                canned + "refusal'; exit 1; fi\ncat \"$f\"\n");
    }

    // Pages 1 and 2 of a `textBook` in `lang`, as "<word> 1." and "<word> 2.".
    void translates(const std::string &lang, const std::string &word) {
        std::string reply = "```plumet\n";
        for (int n : {1, 2})
            reply += "text " + std::to_string(n) + " text " + lang + " <<<" + word + " " +
                     std::to_string(n) + ".>>>\n";
        reply += "```";
        world.cannedFile(
            lang,
            nlohmann::json{{"type", "result"}, {"is_error", false}, {"result", reply}}.dump());
    }

    std::string languagesAsked() const { return readFile(world.records() / "claude.langs"); }

    testing::FakeAIWorld &world;
};

TEST(EditionQueue, EachEditionFromTheBookTheOneBeforeLeftAFailureStopsNoOther) {
    EditorSetup setup;
    TranslatingClaude claude(setup.world);
    claude.translates("de", "Seite");
    claude.translates("fr", "Page");

    EditionQueue queue;
    queue.add({"de", "es", "fr"}, AIProvider::claude);
    Book book = textBook(2);
    std::vector<std::string> progress;
    auto tell = [&](const std::string &line) { progress.push_back(line); };
    std::vector<EditionQueue::Made> made;
    // The program's part: keep each edition made, then go on.
    while (std::optional<Edition> edition = queue.start()) {
        made.push_back(EditionQueue::make(*edition, book, setup.world.root() / "book", tell));
        queue.finish();
        if (made.back().outcome)
            book = made.back().outcome->book;
    }

    EXPECT_EQ(claude.languagesAsked(), "de\nes\nfr\n");
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0].edition, (Edition{"de", AIProvider::claude}));
    ASSERT_TRUE(made[0].outcome);
    EXPECT_FALSE(made[0].error);
    EXPECT_EQ(made[0].outcome->log.front(), "Translated 2 pages into German.");

    EXPECT_FALSE(made[1].outcome);
    ASSERT_TRUE(made[1].error);
    try {
        std::rethrow_exception(made[1].error);
    } catch (const AIError &error) {
        EXPECT_EQ(error.message(), "Claude: Credit balance is too low");
    }

    // French started from the book German left, without Spanish.
    ASSERT_TRUE(made[2].outcome);
    const Book &last = made[2].outcome->book;
    EXPECT_EQ(last.languages, (std::vector<std::string>{"en", "de", "fr"}));
    EXPECT_EQ(*last.pages.get("p02")->blocks[0].text.get("de"), "Seite 2.");
    EXPECT_EQ(*last.pages.get("p02")->blocks[0].text.get("fr"), "Page 2.");
    EXPECT_TRUE(queue.underWay().empty());

    // The editor's progress reached the program, edition after edition.
    EXPECT_EQ(progress.front(), "Translating pages 1–2 into German…");
    EXPECT_EQ(progress.back(), "Fitting the French edition…");
}

} // namespace
} // namespace plumet
