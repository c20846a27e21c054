// Where an open book is: a session knows whether its folder still holds the
// book it opened, and a book is known again in another folder by the first
// version of its history, found without writing anything there.
#include "Session/BookMark.hpp"
#include "Session/BookSession.hpp"

#include "Storage/BookIO.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::everyFile;

class BookPlace : public testing::SessionOnEitherHistory {};

INSTANTIATE_TEST_SUITE_P(BackEnds, BookPlace, ::testing::Values("git", "built-in"),
                         testing::historyName);

// A move or a new name takes the book out of the session's folder; so does
// a folder made at its path since, even one holding a book; moved back, it
// is there again.
TEST_P(BookPlace, ASessionKnowsWhetherItsFolderStillHoldsTheBook) {
    BookSession session = makeBook();
    const fs::path root = session.root();
    const fs::path moved = root.parent_path() / (root.filename().string() + "-moved");
    struct Case {
        const char *name;
        std::function<void()> change;
        std::function<void()> undo;
        bool there;
    };
    const Case cases[] = {
        {"as opened", [] {}, [] {}, true},
        {"renamed", [&] { fs::rename(root, moved); }, [&] { fs::rename(moved, root); }, false},
        {"its book file gone", [&] { fs::rename(root / "book.yaml", root / "book.old"); },
         [&] { fs::rename(root / "book.old", root / "book.yaml"); }, false},
        {"another book at its path",
         [&] {
             fs::rename(root, moved);
             BookSession::create(root, "Hare", "en", TrimSize::named("square-8.5"));
         },
         [&] {
             fs::remove_all(root);
             fs::rename(moved, root);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(session.isInItsFolder(), c.there);
        c.undo();
        EXPECT_TRUE(session.isInItsFolder()) << "back";
    }
}

// The same book in any folder, a copy of it too, bears the same mark;
// another book, and a folder without a history, do not, and nothing is
// written into them to find out.
TEST_P(BookPlace, ABookIsKnownByItsFirstVersion) {
    BookSession session = makeBook();
    std::optional<BookMark> mark = BookMark::of(session.history());
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->kind, GetParam());
    session.run("text p02 text <<<\nA fox.\n>>>", "en");

    testing::TemporaryFolder shelf;
    const fs::path copy = shelf / "Copy.twik";
    fs::copy(session.root(), copy, fs::copy_options::recursive);
    EXPECT_EQ(BookMark::in(copy), mark);

    const fs::path other = shelf / "Other.twik";
    BookSession::create(other, "Hare", "en", TrimSize::named("square-8.5"));
    EXPECT_NE(BookMark::in(other), mark);

    const fs::path bare = shelf / "Bare.twik";
    fs::create_directory(bare);
    BookIO::save(session.book(), bare);
    auto before = everyFile(bare);
    EXPECT_EQ(BookMark::in(bare), std::nullopt);
    EXPECT_EQ(everyFile(bare), before) << "no history made";

    EXPECT_EQ(BookMark::in(shelf / "Missing.twik"), std::nullopt);
}

} // namespace
} // namespace plumet
