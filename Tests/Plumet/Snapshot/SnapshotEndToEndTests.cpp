// The scripted edits of the snapshot mode judge what each of their own steps
// did, whatever the book held before: a change the author made by hand and
// never versioned (which the first edit records as a version of its own), or
// a history that begins with the finished book.
#include "Snapshot/SnapshotMode.hpp"

#include "Plumet/Support/StoreTesting.hpp"
#include "Support/FakeAITools.hpp"

#include "History/Snapshot/SnapshotHistory.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::ExampleBook;

// Runs the end-to-end part over the store from the event loop, as the tour
// does, and answers the report lines it added; `ended` says whether it
// finished.
std::vector<std::string> endToEndOver(BookStore &store, bool &ended) {
    std::size_t from = SnapshotMode::report().size();
    ended = false;
    [](BookStore &store, bool &ended) -> DetachedSnapshotRun {
        co_await SnapshotMode::endToEnd(store);
        ended = true;
    }(store, ended);
    testing::waitUntil([&] { return ended; });
    return {SnapshotMode::report().begin() + std::ptrdiff_t(from), SnapshotMode::report().end()};
}

// The checks among report lines, without their details: "PASS  label".
std::vector<std::string> checksIn(const std::vector<std::string> &lines) {
    std::vector<std::string> checks;
    for (const std::string &line : lines) {
        if (line.starts_with("PASS  ") || line.starts_with("FAIL  "))
            checks.push_back(line.substr(0, line.find(" — ")));
    }
    return checks;
}

TEST(SnapshotEndToEnd, EachCheckJudgesWhatItsOwnStepDid) {
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> before; // what the folder holds before the run
    };
    const std::vector<Case> cases{
        {"a history that begins with the finished book", [](const fs::path &) {}},
        {"a file the history does not hold",
         [](const fs::path &root) { testing::writeFile(root / "notes.txt", "Ideas for page 3."); }},
        {"a page changed by hand",
         [](const fs::path &root) {
             Book book = BookIO::load(root);
             book.pages.get(book.order.at(0))->blocks.front().text["en"] = "Changed by hand.";
             BookIO::save(book, root);
         }},
    };
    const std::vector<std::string> expected{"PASS  drag text zone → new version",
                                            "PASS  edit text → new version",
                                            "PASS  undo ×2 restores zone and text",
                                            "PASS  redo brings the zone move back",
                                            "PASS  insert page",
                                            "PASS  move page",
                                            "PASS  delete page",
                                            "PASS  replace picture by drop",
                                            "PASS  undo picture",
                                            "PASS  export amazon-interior",
                                            "PASS  export amazon-cover",
                                            "PASS  export home",
                                            "PASS  export images",
                                            "PASS  compare versions"};
    for (bool builtIn : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (builtIn ? ", built-in history" : ", git"));
            testing::FakeAIWorld world; // no AI tool is asked about
            ExampleBook example(3);
            if (builtIn)
                fs::create_directory(example.root() / SnapshotHistory::folderName);
            // The history begins, as a copied book's does, before the
            // author's change.
            example.open();
            c.before(example.root());
            BookStore store(example.open());
            testing::finishBackgroundWork();

            bool ended = false;
            std::vector<std::string> lines = endToEndOver(store, ended);
            ASSERT_TRUE(ended) << "the run did not end";
            EXPECT_EQ(checksIn(lines), expected) << ::testing::PrintToString(lines);
            EXPECT_EQ(store.session().history().kind(), builtIn ? "built-in" : "git");
            testing::finishBackgroundWork();
        }
    }
}

} // namespace
} // namespace plumet
