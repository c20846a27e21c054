// A change noted in the journal and stopped half way is put back by the next
// session, or kept when its version was recorded; what the author edited by
// hand, before the change or after it stopped, stays as the author made it.
#include "History/ChangeJournal.hpp"

#include "History/Git/GitHistory.hpp"

#include "Platform/Hash.hpp"
#include "Session/BookSession.hpp"
#include "Storage/BookIO.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::everyFile;
using testing::messages;
using testing::readFile;
using testing::writeFile;

TEST(ChangeJournal, ANoteReadsBackWhateverBytesItHolds) {
    ChangeNote note;
    note.files = {{"pages/p 01.yaml", std::string("a\nb\0c\xff", 6), Hash::sha256Hex("x")},
                  {"book.yaml", std::string(), std::nullopt},
                  {"pages/new.yaml", std::nullopt, Hash::sha256Hex("")}};
    note.copies = {{"images/01.jpg", Hash::sha256Hex("one")},
                   {"images/two words.png", Hash::sha256Hex("two")}};
    note.from = "";
    ChangeNote back = note;
    back.bringsBack = "0a1b2c3d";
    back.from = "9f8e7d6c";
    for (const ChangeNote &each : {note, back, ChangeNote{}}) {
        std::string text = ChangeJournal::encode(each);
        EXPECT_EQ(ChangeJournal::decode(text), each);
        // A note cut short or spoilt is no note.
        EXPECT_EQ(ChangeJournal::decode(text.substr(0, text.size() - 1)), std::nullopt);
        EXPECT_EQ(ChangeJournal::decode("x" + text), std::nullopt);
    }
    EXPECT_EQ(ChangeJournal::decode("talewick change 1\nfile 99\nbook.yaml\n"), std::nullopt);
    EXPECT_EQ(ChangeJournal::decode("talewick change 1\nbefore 0\n\n"), std::nullopt);
    EXPECT_EQ(ChangeJournal::decode("talewick change 1\ncopied 3\nabc\n"), std::nullopt);
    // An earlier writer's list of the pictures there were is read, and
    // nothing is taken from it.
    EXPECT_EQ(ChangeJournal::decode("talewick change 1\nfile 9\nbook.yaml\npictures 0\n\n"
                                    "picture 6\n01.jpg\n"),
              (ChangeNote{.files = {{"book.yaml", std::nullopt, std::nullopt}}}));
}

class ChangeRecovery : public testing::SessionOnEitherHistory {
  protected:
    fs::path file(const std::string &path) const { return folder_ / path; }

    // Notes a change of each file to its new text (absent: removed) and the
    // copies of pictures it makes, as a writer does before it writes.
    ChangeNote noteChange(const BookHistory &history,
                          const std::map<std::string, std::optional<std::string>> &texts,
                          const std::map<std::string, std::string> &copies = {}) {
        ChangeNote note;
        for (const auto &[path, text] : texts) {
            std::optional<std::string> before;
            if (fs::exists(file(path)))
                before = readFile(file(path));
            std::optional<std::string> after;
            if (text)
                after = Hash::sha256Hex(*text);
            note.files.push_back({path, before, after});
        }
        for (const auto &[path, bytes] : copies)
            note.copies.push_back({path, Hash::sha256Hex(bytes)});
        ChangeJournal::write(history, note);
        return note;
    }
};

INSTANTIATE_TEST_SUITE_P(BackEnds, ChangeRecovery, ::testing::Values("git", "built-in"),
                         testing::historyName);

// Stopped after writing some of its files: the next session puts them back.
// The author's edit from before the change (characters.yaml) is what the
// change had read, so it stays; a file the author changed after the change
// stopped (book.yaml) is theirs and stays too; the copied picture goes, and
// what the author staged with git stays staged.
TEST_P(ChangeRecovery, AHalfWrittenChangeIsPutBackAroundTheAuthorsEdits) {
    auto session = makeBook();
    session.run("text p02 <<<\nThe seed.\n>>>\n");
    writeFile(file("characters.yaml"), "style: pencil by hand\n");
    auto page = readFile(file("pages/p02.yaml"));
    auto log = messages(session.history());

    noteChange(session.history(),
               {{"pages/p02.yaml", "template: top\n"},
                {"characters.yaml", "style: ink\n"},
                {"pages/p03.yaml", "template: picture\n"},
                {"pages/p01.yaml", std::nullopt},
                {"book.yaml", "title: new\n"}},
               {{"images/copied.png", "half a pic"}});
    writeFile(file("pages/p02.yaml"), "template: top\n");
    writeFile(file("pages/p03.yaml"), "template: picture\n");
    fs::remove(file("pages/p01.yaml"));
    writeFile(file("images/copied.png"), "half a pic");
    // The author staged their own edit with git by hand: the index is
    // theirs, and no recovery takes it away.
    auto *git = dynamic_cast<const GitHistory *>(&session.history());
    testing::AuthorsGit authors{folder_.path()};
    if (git)
        authors({"add", "characters.yaml"});
    writeFile(file("book.yaml"), readFile(file("book.yaml")) + "# by hand\n");
    auto handEditedBook = readFile(file("book.yaml"));

    BookSession next(folder_.path());
    EXPECT_EQ(readFile(file("pages/p02.yaml")), page);
    EXPECT_FALSE(fs::exists(file("pages/p03.yaml")));
    EXPECT_TRUE(fs::exists(file("pages/p01.yaml")));
    EXPECT_FALSE(fs::exists(file("images/copied.png")));
    EXPECT_EQ(readFile(file("characters.yaml")), "style: pencil by hand\n");
    EXPECT_EQ(readFile(file("book.yaml")), handEditedBook);
    EXPECT_TRUE(fs::is_empty(next.history().privateFolder()));
    EXPECT_EQ(messages(next.history()), log);
    if (git) {
        EXPECT_EQ(authors({"diff", "--cached", "--name-only"}), "characters.yaml\n")
            << "what the author staged is staged still";
    }
    // The author's edits are recorded with the next change, as ever.
    auto version = next.run("size 30").version;
    ASSERT_TRUE(version);
    EXPECT_EQ(next.bookAt(version->id)->artStyle, "pencil by hand");
    EXPECT_EQ(next.history().commit("left over"), std::nullopt);
}

// Stopped after its version was recorded: the change is the book now, also
// when the author edited one of its files and recorded that by hand before
// the next writer came (the newest version then no longer holds every file
// as the change wrote it, and putting the others back would undo part of a
// recorded version under the next change's name).
TEST_P(ChangeRecovery, AChangeWhoseVersionWasRecordedIsKept) {
    struct Case {
        const char *name;
        std::optional<std::string> committedByHand; // pages/p02.yaml, edited and committed
    };
    const Case cases[] = {{"as the change wrote it", std::nullopt},
                          {"then edited and committed by hand", "template: bottom\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto session = makeBook();
        std::string text = "template: top\n";
        std::string style = "style: ink\n";
        noteChange(session.history(), {{"pages/p02.yaml", text}, {"characters.yaml", style}},
                   {{"images/copied.png", "a picture"}});
        writeFile(file("pages/p02.yaml"), text);
        writeFile(file("characters.yaml"), style);
        writeFile(file("images/copied.png"), "a picture");
        ASSERT_TRUE(session.history().commit("Page 2: layout"));
        if (c.committedByHand) {
            text = *c.committedByHand;
            writeFile(file("pages/p02.yaml"), text);
            ASSERT_TRUE(session.history().commit("By hand"));
        }
        auto log = messages(session.history());

        BookSession next(folder_.path());
        EXPECT_EQ(readFile(file("pages/p02.yaml")), text);
        EXPECT_EQ(readFile(file("characters.yaml")), style) << "a recorded change was taken back";
        EXPECT_TRUE(fs::exists(file("images/copied.png")));
        EXPECT_TRUE(fs::is_empty(next.history().privateFolder()));
        EXPECT_EQ(messages(next.history()), log);
        EXPECT_EQ(next.history().commit("left over"), std::nullopt);
        fs::remove_all(folder_.path());
    }
}

// A change stopped half way may leave its new pages beside the old ones,
// more page files than a book has: the next session puts it back and opens
// the book as it was, rather than refusing the folder as beyond any book.
TEST_P(ChangeRecovery, AChangeStoppedWithMorePageFilesThanABookHasIsPutBack) {
    auto session = makeBook();
    auto before = everyFile(folder_.path(), false);
    std::map<std::string, std::optional<std::string>> written;
    for (std::size_t n = 0; n <= BookIO::mostPages; ++n)
        written["pages/n" + std::to_string(n) + ".yaml"] = "template: top\n";
    noteChange(session.history(), written);
    for (const auto &[path, text] : written)
        writeFile(file(path), *text);

    BookSession next(folder_.path());
    EXPECT_EQ(next.book(), session.book());
    EXPECT_EQ(everyFile(folder_.path(), false), before);
    EXPECT_FALSE(ChangeJournal::isPending(next.history()));
}

// Undo stopped half way: each file that holds the undone-to version's bytes
// gets the newest version's again; one the author changed since stays.
TEST_P(ChangeRecovery, AHalfDoneUndoIsPutBack) {
    auto session = makeBook();
    std::string first = session.history().log(1).front().id;
    session.run("text p02 <<<\nThe seed.\n>>>\nsize 24\ninsert-page after 2");
    auto newest = everyFile(folder_.path(), false);
    ChangeJournal::write(session.history(), ChangeNote{.bringsBack = first});
    auto old = session.history().source(first);
    writeFile(file("pages/p02.yaml"), *old->data("pages/p02.yaml"));
    fs::remove(file("pages/p03.yaml"));
    writeFile(file("book.yaml"), "title: by hand\n");

    BookSession next(folder_.path());
    auto now = everyFile(folder_.path(), false);
    EXPECT_EQ(now["book.yaml"], "title: by hand\n");
    now["book.yaml"] = newest["book.yaml"];
    EXPECT_EQ(now, newest);
    EXPECT_TRUE(fs::is_empty(next.history().privateFolder()));
}

// A link in the book is none of its files: an undo stopped before it wrote
// anything leaves the link a link, and does not put its target's name in a
// file of that name.
TEST_P(ChangeRecovery, AStoppedUndoLeavesALinkALink) {
    auto session = makeBook();
    std::string first = session.history().log(1).front().id;
    fs::create_symlink("book.yaml", file("see the book"));
    ASSERT_TRUE(session.run("size 24").version);
    auto newest = everyFile(folder_.path(), false);
    ChangeJournal::write(session.history(), ChangeNote{.bringsBack = first});

    BookSession next(folder_.path());
    EXPECT_TRUE(fs::is_symlink(file("see the book")));
    EXPECT_EQ(everyFile(folder_.path(), false), newest);
    EXPECT_TRUE(fs::is_empty(next.history().privateFolder()));
}

} // namespace
} // namespace plumet
