#pragma once

// The application with a book open and an AI that takes its time: what the
// tests of closing windows and quitting while a request is under way share.

#include "Shell/BookWindowLoader.hpp"
#include "Shell/PlumetApp.hpp"
#include "Store/BookStore.hpp"

#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Storage/BookIO.hpp"
#include "Support/FakeAITools.hpp"

#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace plumet::testing {

inline bool loaded(BookWindowLoader *window) {
    return window && (window->store() || window->error());
}

// The English text of the first block of page `number`.
inline std::string englishText(const Book &book, std::size_t number) {
    const std::string *text =
        book.pages.get(book.order.at(number - 1))->blocks.at(0).text.get("en");
    return text ? *text : "<none>";
}

// The example book in the application, and a `claude` that takes two
// seconds to answer any request by setting the English text of page 2 to
// `late`.
struct SlowAnswer {
    FakeAIWorld world;
    ExampleBook example{3};
    StandInDesktop desktop;
    std::optional<PlumetApp> running{std::in_place};
    PlumetApp &app = *running;
    const std::string late = "Late, but kept.";

    SlowAnswer() {
        nlohmann::json answer = {
            {"type", "result"},
            {"is_error", false},
            {"result", "```plumet\ntext 2 text1 en <<<\n" + late + "\n>>>\n```"}};
        std::filesystem::path canned = world.cannedFile("slow-answer", answer.dump());
        world.writeTool("claude", "cat > /dev/null\nsleep 2\ncat '" + canned.string() + "'");
    }
    ~SlowAnswer() {
        release();
        finishBackgroundWork();
    }

    // From now on `claude` answers only once `release` is called.
    void hold() {
        world.writeTool("claude", "cat > /dev/null\nwhile [ ! -f '" + go().string() +
                                      "' ]; do sleep 0.05; done\ncat '" +
                                      (world.records() / "canned-slow-answer").string() + "'");
    }
    void release() { writeFile(go(), "go"); }
    // From now on the tool `name` ends only once `release` is called, having
    // given nothing.
    void holdTool(const std::string &name) {
        world.writeTool(name, "cat > /dev/null\nwhile [ ! -f '" + go().string() +
                                  "' ]; do sleep 0.05; done\nexit 1");
    }

    // The book's window, loaded, with a request that `claude` holds until
    // `release`; null when it did not load.
    BookWindowLoader *windowAsking() {
        hold();
        BookWindowLoader *window = openWindow();
        if (window)
            window->store()->ask("Shorten page 2.");
        return window;
    }

    // The application ends once the answer is the book's version, and no
    // store is left waiting.
    void expectQuitOnceTheAnswerIsSaved(const QSignalSpy &quits) {
        using namespace std::chrono_literals;
        ASSERT_TRUE(waitUntil([&] { return quits.count() == 1; }));
        EXPECT_EQ(englishText(BookIO::load(example.root()), 2), late);
        EXPECT_THAT(messages(example.open().history().log(10)),
                    ::testing::ElementsAre("Claude: Shorten page 2.", "Start of history"));
        EXPECT_TRUE(app.storeKeeper().empty());
    }
    std::filesystem::path go() const { return world.records() / "go"; }

    // The book's window, loaded; null when it did not load.
    BookWindowLoader *openWindow() {
        app.openBookWindow(example.root());
        BookWindowLoader *window = app.bookWindow(example.root());
        return waitUntil([&] { return loaded(window) && window->store(); }) ? window : nullptr;
    }

    // The process ends as it does after its event loop: its windows and the
    // stores they kept go, and results still to come with them.
    void endApplication() { running.reset(); }
};

} // namespace plumet::testing
