// The conversation kept for a book: read back as it was written, every field
// of every item and the notes of jobs under way; the newest items only, for
// a long one; in the user's state folder, owner-only; one for each book
// however its folder is spelled, moved or renamed, none for a new book where
// an old one was, and one apart for each copy of a book; never in the book
// folder, nor read from it; and nothing read from a file that is no
// conversation of this book.
#include "Store/ChatFile.hpp"

#include "Base/HomeFolder.hpp"
#include "History/HistoryFactory.hpp"
#include "History/Snapshot/SnapshotHistory.hpp"
#include "Session/BookSession.hpp"

#include "Support/FakeAITools.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

ChatFile::Conversation aConversation() {
    ChatItem request{.who = ChatItem::Who::author, .text = "Shorten page 2, \"please\".\n"};
    ChatItem answer{.who = ChatItem::Who::ai,
                    .text = "Done — shorter.",
                    .log = {"Page 2: text changed"},
                    .commands = {"text p02 text1 en <<<", "Short.", ">>>"},
                    .version = "0123456789abcdef",
                    .remaining = {"Page 3: the text does not fit"}};
    ChatItem note{.who = ChatItem::Who::app, .text = "Claude: Credit balance is too low"};
    ChatItem waiting{.who = ChatItem::Who::author, .text = "Make it rhyme."};
    return {{request, answer, note, waiting},
            {"Talewick ended while Claude was still working on \u201cMake it rhyme.\u201d: no "
             "answer came, and the book was not changed. Ask again to make the change."}};
}

ChatFile::Conversation saying(const std::string &text) {
    return {{ChatItem{.who = ChatItem::Who::author, .text = text}}, {}};
}

// What a conversation says, item by item.
std::vector<std::string> said(const ChatFile::Conversation &conversation) {
    std::vector<std::string> texts;
    for (const ChatItem &item : conversation.chat)
        texts.push_back(item.text);
    for (const std::string &note : conversation.unfinished)
        texts.push_back("unfinished: " + note);
    return texts;
}
using Said = std::vector<std::string>;

unsigned modeOf(const fs::path &path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 01000;
}

// A book made in `folder` (with its history) and its owner. Two books made
// alike within one second are one book to the history, made twice: each is
// titled after its folder.
ChatFile::Owner newBook(const fs::path &folder) {
    BookSession session =
        BookSession::create(folder, folder.filename().string(), "en", TrimSize::all().front());
    return *ChatFile::owner(folder, BookMark::of(session.history()));
}

// The owner of the book a folder holds now.
ChatFile::Owner ownerOf(const fs::path &folder) {
    BookSession session(folder);
    return *ChatFile::owner(folder, BookMark::of(session.history()));
}

// The conversation kept for the owner, with its folder's history, which
// can be read.
ChatFile::Conversation keptFor(const ChatFile::Owner &owner) {
    std::optional<ChatFile::Conversation> kept =
        ChatFile::read(owner, *HistoryFactory::open(owner.folder, true));
    EXPECT_TRUE(kept) << "told whether the folder's conversation is kept";
    return kept.value_or(ChatFile::Conversation{});
}

// A version made in the book at `folder`, as an answer makes one, and a
// conversation whose answer names it.
ChatFile::Conversation answeredWithAVersion(const fs::path &folder, const std::string &said) {
    BookSession session(folder);
    Book book = session.book();
    book.title.insert_or_assign("en", said);
    std::optional<Version> made = session.commit(book, "Claude: " + said);
    EXPECT_TRUE(made);
    return {{ChatItem{.who = ChatItem::Who::author, .text = said},
             ChatItem{.who = ChatItem::Who::ai,
                      .text = "Done.",
                      .log = {"Page 2: new English text"},
                      .commands = {"title en <<<", said, ">>>"},
                      .version = made ? std::optional(made->id) : std::nullopt}},
            {}};
}

// Each case in a state folder of its own, so that the folders the first
// write makes are seen made.
class ChatFileTest : public ::testing::Test {
  protected:
    ChatFileTest() { environment.set("XDG_STATE_HOME", (state / "state").string()); }

    TemporaryFolder state;
    testing::ScopedEnvironment environment;
};

TEST_F(ChatFileTest, ReadsBackWhatWasWrittenOwnerOnlyInTheStateFolder) {
    TemporaryFolder shelf;
    ChatFile::Owner owner = newBook(shelf / "Moon.twik");
    const auto before = testing::everyEntry(owner.folder);
    EXPECT_EQ(keptFor(owner), ChatFile::Conversation{}) << "none kept yet";

    ChatFile::Conversation conversation = aConversation();
    ASSERT_TRUE(ChatFile::write(owner, conversation));
    EXPECT_EQ(keptFor(owner), conversation);
    fs::path file = ChatFile::file(owner);
    EXPECT_EQ(file.parent_path(), HomeFolder::stateFolder() / "talewick/chats");
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(modeOf(file), 0600u);
    for (const fs::path &folder : {state / "state", state / "state/talewick", file.parent_path()})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    EXPECT_EQ(testing::everyEntry(owner.folder), before) << "nothing of it in the book";

    // Written again, it replaces what was kept, and leaves nothing beside it.
    conversation.unfinished.clear();
    conversation.chat.pop_back();
    ASSERT_TRUE(ChatFile::write(owner, conversation));
    EXPECT_EQ(keptFor(owner), conversation);
    EXPECT_EQ(testing::everyEntry(file.parent_path()).size(), 1u);
    EXPECT_EQ(testing::everyEntry(owner.folder), before);
}

// The conversation is the book's: however its folder is spelled, moved or
// renamed, the book finds it; a new book made where it was finds none; a
// copy of it (duplicated, or received and unzipped beside it) starts its own
// and never shows or writes over the other's.
TEST_F(ChatFileTest, AConversationBelongsToItsBookNotToItsFolder) {
    TemporaryFolder shelf;
    ChatFile::Owner moon = newBook(shelf / "Moon.twik");
    ASSERT_TRUE(ChatFile::write(moon, saying("Moon's words.")));

    // Spelled otherwise.
    fs::create_directory_symlink(shelf / "Moon.twik", shelf / "Moon link");
    fs::create_directories(shelf / "Sun.twik");
    for (const fs::path &spelling :
         {shelf / "Moon link", shelf / "Sun.twik/../Moon.twik", shelf / "Moon.twik/"}) {
        EXPECT_EQ(ownerOf(spelling), moon) << spelling;
        EXPECT_EQ(said(keptFor(ownerOf(spelling))), Said{"Moon's words."}) << spelling;
    }
    fs::remove(shelf / "Moon link");

    // Renamed, then moved: the conversation comes along.
    fs::rename(shelf / "Moon.twik", shelf / "Full Moon.twik");
    ChatFile::Owner renamed = ownerOf(shelf / "Full Moon.twik");
    EXPECT_EQ(renamed.book, moon.book);
    EXPECT_EQ(said(keptFor(renamed)), Said{"Moon's words."});
    fs::create_directories(shelf / "Shelf");
    fs::rename(shelf / "Full Moon.twik", shelf / "Shelf/Full Moon.twik");
    ChatFile::Owner moved = ownerOf(shelf / "Shelf/Full Moon.twik");
    EXPECT_EQ(said(keptFor(moved)), Said{"Moon's words."});
    ASSERT_TRUE(ChatFile::write(moved, saying("Moved Moon's words.")));

    // A new book where the first one was, made later and named alike: a
    // conversation of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ChatFile::Owner newMoon = newBook(shelf / "Moon.twik");
    EXPECT_NE(newMoon.book, moon.book);
    EXPECT_EQ(said(keptFor(newMoon)), Said{});
    ASSERT_TRUE(ChatFile::write(newMoon, saying("New Moon's words.")));

    // Copies of the moved book, each with its history: each apart.
    fs::copy(shelf / "Shelf/Full Moon.twik", shelf / "Copy of Moon.twik",
             fs::copy_options::recursive);
    fs::copy(shelf / "Shelf/Full Moon.twik", shelf / "Received Moon.twik",
             fs::copy_options::recursive);
    ChatFile::Owner copy = ownerOf(shelf / "Copy of Moon.twik");
    ChatFile::Owner received = ownerOf(shelf / "Received Moon.twik");
    EXPECT_EQ(copy.book, moon.book);
    EXPECT_EQ(said(keptFor(copy)), Said{});
    ASSERT_TRUE(ChatFile::write(copy, saying("The copy's words.")));
    EXPECT_EQ(said(keptFor(received)), Said{});
    ASSERT_TRUE(ChatFile::write(received, saying("The received copy's words.")));

    EXPECT_EQ(said(keptFor(moved)), Said{"Moved Moon's words."});
    EXPECT_EQ(said(keptFor(copy)), Said{"The copy's words."});
    EXPECT_EQ(said(keptFor(received)), Said{"The received copy's words."});
    EXPECT_EQ(said(keptFor(newMoon)), Said{"New Moon's words."});

    // The original goes, and a copy is moved: it finds its own words, not
    // the original's.
    fs::remove_all(shelf / "Shelf/Full Moon.twik");
    fs::rename(shelf / "Copy of Moon.twik", shelf / "Shelf/Copy.twik");
    ChatFile::Owner copyMoved = ownerOf(shelf / "Shelf/Copy.twik");
    EXPECT_EQ(said(keptFor(copyMoved)), Said{"The copy's words."});
    EXPECT_EQ(said(keptFor(received)), Said{"The received copy's words."});
}

// A copy tried out (the window snapshot mode works on one) and emptied,
// then thrown away: a conversation it no longer keeps is none that the book
// moved elsewhere could take for its own.
TEST_F(ChatFileTest, AnEmptiedConversationIsNoneToTakeOver) {
    TemporaryFolder shelf;
    ChatFile::Owner moon = newBook(shelf / "Moon.twik");
    ASSERT_TRUE(ChatFile::write(moon, saying("Moon's words.")));
    fs::copy(shelf / "Moon.twik", shelf / "Trial.twik", fs::copy_options::recursive);
    ChatFile::Owner trial = ownerOf(shelf / "Trial.twik");
    ASSERT_TRUE(ChatFile::write(trial, saying("Tried out.")));
    ASSERT_TRUE(ChatFile::write(trial, ChatFile::Conversation{}));
    fs::remove_all(shelf / "Trial.twik");

    fs::rename(shelf / "Moon.twik", shelf / "Full Moon.twik");
    EXPECT_EQ(said(keptFor(ownerOf(shelf / "Full Moon.twik"))), Said{"Moon's words."});
}

// A copy of a book whose other copy has a conversation starts its own,
// whether that copy is there or gone, however and wherever the copy was
// made: before the conversation or after it, beside it or at its place.
TEST_F(ChatFileTest, ACopyNeverShowsAnotherCopysConversation) {
    struct Case {
        const char *name;
        // Makes the copy from the shelf's source book and the chatted copy,
        // and gives its folder.
        std::function<fs::path(const fs::path &shelf)> copy;
    };
    auto copyOf = [](const fs::path &from, const fs::path &to) {
        fs::copy(from, to, fs::copy_options::recursive);
        // As an archive unpacked or a copy keeping times makes it.
        fs::last_write_time(to, fs::last_write_time(from));
        return to;
    };
    const Case cases[] = {
        {"of the source, the chatted copy removed",
         [&](const fs::path &shelf) {
             fs::remove_all(shelf / "A.twik");
             return copyOf(shelf / "Source.twik", shelf / "Elsewhere/B.twik");
         }},
        {"of the source, at the chatted copy's place",
         [&](const fs::path &shelf) {
             fs::remove_all(shelf / "A.twik");
             return copyOf(shelf / "Source.twik", shelf / "A.twik");
         }},
        {"of the chatted copy, which is then removed",
         [&](const fs::path &shelf) {
             copyOf(shelf / "A.twik", shelf / "Elsewhere/B.twik");
             fs::remove_all(shelf / "A.twik");
             return shelf / "Elsewhere/B.twik";
         }},
        {"of the chatted copy, put at its place",
         [&](const fs::path &shelf) {
             copyOf(shelf / "A.twik", shelf / "Elsewhere/B.twik");
             fs::remove_all(shelf / "A.twik");
             fs::rename(shelf / "Elsewhere/B.twik", shelf / "A.twik");
             return shelf / "A.twik";
         }},
        {"of the chatted copy, beside it",
         [&](const fs::path &shelf) {
             return copyOf(shelf / "A.twik", shelf / "Elsewhere/B.twik");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder shelf;
        fs::create_directories(shelf / "Elsewhere");
        newBook(shelf / "Source.twik");
        fs::copy(shelf / "Source.twik", shelf / "A.twik", fs::copy_options::recursive);
        ChatFile::Owner a = ownerOf(shelf / "A.twik");
        ASSERT_TRUE(ChatFile::write(a, answeredWithAVersion(a.folder, "A's words.")));
        ASSERT_EQ(said(keptFor(a)), (Said{"A's words.", "Done."}));

        ChatFile::Owner b = ownerOf(c.copy(shelf.path()));
        EXPECT_EQ(b.book, a.book) << "one book";
        EXPECT_EQ(said(keptFor(b)), Said{});
        ASSERT_TRUE(ChatFile::write(b, saying("B's words.")));
        EXPECT_EQ(said(keptFor(b)), Said{"B's words."});
        if (fs::exists(shelf / "A.twik") && b.folder != a.folder) {
            EXPECT_EQ(said(keptFor(ownerOf(shelf / "A.twik"))), (Said{"A's words.", "Done."}));
        }
    }
}

// A book moved away keeps its conversation, also when a copy of it was put
// where it stood and opened first: the copy starts its own, and neither
// takes the other's.
TEST_F(ChatFileTest, AMovedBookKeepsItsOwnWhenACopyTakesItsPlace) {
    TemporaryFolder shelf;
    ChatFile::Owner moon = newBook(shelf / "Moon.twik");
    ASSERT_TRUE(ChatFile::write(moon, answeredWithAVersion(moon.folder, "Moon's words.")));
    fs::create_directories(shelf / "Shelf");
    fs::rename(shelf / "Moon.twik", shelf / "Shelf/Moon.twik");
    fs::copy(shelf / "Shelf/Moon.twik", shelf / "Moon.twik", fs::copy_options::recursive);

    ChatFile::Owner copy = ownerOf(shelf / "Moon.twik");
    EXPECT_EQ(said(keptFor(copy)), Said{});
    ASSERT_TRUE(ChatFile::write(copy, saying("The copy's words.")));
    ChatFile::Owner moved = ownerOf(shelf / "Shelf/Moon.twik");
    EXPECT_EQ(said(keptFor(moved)), (Said{"Moon's words.", "Done."}));
    EXPECT_EQ(said(keptFor(copy)), Said{"The copy's words."});
}

// Where the file system keeps no birth times, a folder made after another
// was removed may be given its number: the history tells then. A book moved
// there keeps its conversation; a copy made before the conversation, given
// the number of the chatted one, lacks its versions and starts its own.
TEST_F(ChatFileTest, WithoutBirthTimesTheHistoryIsTheWitness) {
    auto unborn = [](ChatFile::Owner owner) {
        if (owner.identity)
            owner.identity->born.reset();
        return owner;
    };
    TemporaryFolder shelf;
    fs::create_directories(shelf / "Elsewhere");
    newBook(shelf / "Source.twik");
    fs::copy(shelf / "Source.twik", shelf / "A.twik", fs::copy_options::recursive);
    ChatFile::Owner a = unborn(ownerOf(shelf / "A.twik"));
    ASSERT_TRUE(a.identity);
    ASSERT_TRUE(ChatFile::write(a, answeredWithAVersion(a.folder, "A's words.")));

    fs::rename(shelf / "A.twik", shelf / "Renamed.twik");
    ChatFile::Owner renamed = unborn(ownerOf(shelf / "Renamed.twik"));
    EXPECT_EQ(renamed.identity, a.identity);
    EXPECT_EQ(said(keptFor(renamed)), (Said{"A's words.", "Done."}));

    fs::remove_all(shelf / "Renamed.twik");
    fs::copy(shelf / "Source.twik", shelf / "Elsewhere/B.twik", fs::copy_options::recursive);
    ChatFile::Owner b = unborn(ownerOf(shelf / "Elsewhere/B.twik"));
    b.identity = renamed.identity; // the removed folder's number, given again
    EXPECT_EQ(said(keptFor(b)), Said{});
}

// Without birth times, a conversation whose versions the folder's history
// cannot show now (git cannot read it, its log is damaged) may be the
// folder's or not: it is not shown, nor lost, and it is the folder's again
// once the history reads.
TEST_F(ChatFileTest, AWitnessThatCannotBeReadShowsNothingAndLosesNothing) {
    for (bool builtIn : {false, true}) {
        SCOPED_TRACE(builtIn ? "built-in" : "git");
        TemporaryFolder shelf;
        const fs::path folder = shelf / "A.twik";
        if (builtIn)
            fs::create_directories(folder / SnapshotHistory::folderName);
        ChatFile::Owner a = newBook(folder);
        ASSERT_TRUE(a.identity);
        a.identity->born.reset();
        ASSERT_TRUE(ChatFile::write(a, answeredWithAVersion(folder, "A's words.")));
        const fs::path kept = ChatFile::file(a);
        const std::string written = testing::readFile(kept);

        // What stands where the history is read, put aside and spoilt.
        const fs::path spoilt = builtIn ? folder / SnapshotHistory::folderName / "log.json"
                                        : folder / ".git/refs/heads/main";
        fs::rename(spoilt, shelf / "aside");
        if (builtIn)
            fs::create_directory(spoilt);
        else
            testing::writeFile(spoilt, "1234567890abcdef1234567890abcdef12345678\n");
        std::optional<ChatFile::Conversation> read =
            ChatFile::read(a, *HistoryFactory::open(folder, true));
        EXPECT_EQ(read, std::nullopt);
        EXPECT_EQ(testing::readFile(kept), written) << "kept as it was";

        fs::remove_all(spoilt);
        fs::rename(shelf / "aside", spoilt);
        EXPECT_EQ(said(keptFor(a)), (Said{"A's words.", "Done."}));
    }
}

// A conversation kept by an earlier version of the application names its
// folder by its path alone: the folder there keeps it; no other folder can
// be told from a copy, and takes it.
TEST_F(ChatFileTest, AConversationKeptWithoutItsFoldersIdentityStaysAtItsPath) {
    TemporaryFolder shelf;
    ChatFile::Owner moon = newBook(shelf / "Moon.twik");
    ChatFile::Owner byPath = moon;
    byPath.identity.reset();
    ASSERT_TRUE(ChatFile::write(byPath, saying("Moon's words.")));
    EXPECT_EQ(said(keptFor(moon)), Said{"Moon's words."});

    fs::copy(shelf / "Moon.twik", shelf / "Copy.twik", fs::copy_options::recursive);
    fs::remove_all(shelf / "Moon.twik");
    EXPECT_EQ(said(keptFor(ownerOf(shelf / "Copy.twik"))), Said{});
}

TEST_F(ChatFileTest, KeepsTheNewestItemsOfALongConversation) {
    TemporaryFolder shelf;
    ChatFile::Owner owner = newBook(shelf / "Moon.twik");
    ChatFile::Conversation conversation;
    for (std::size_t i = 0; i < ChatFile::keptItems + 30; ++i)
        conversation.chat.push_back({.who = ChatItem::Who::author, .text = std::to_string(i)});
    ASSERT_TRUE(ChatFile::write(owner, conversation));
    std::vector<ChatItem> kept = keptFor(owner).chat;
    ASSERT_EQ(kept.size(), ChatFile::keptItems);
    EXPECT_EQ(kept.front().text, "30");
    EXPECT_EQ(kept.back().text, std::to_string(ChatFile::keptItems + 29));
}

// A book comes with a conversation of its own in its ".cache" folder, as a
// received book may (the way an earlier version kept it, or made up): it is
// no conversation of the author's and is never read, nor written over.
TEST_F(ChatFileTest, AConversationInsideTheBookIsNeverRead) {
    TemporaryFolder shelf;
    ChatFile::Owner sender = newBook(shelf / "Sender.twik");
    ASSERT_TRUE(ChatFile::write(sender, aConversation()));
    std::string planted = testing::readFile(ChatFile::file(sender));
    ChatFile::Owner owner = newBook(shelf / "Moon.twik");
    testing::writeFile(owner.folder / ".cache/chat.json", planted);
    testing::writeFile(owner.folder / ".cache/chats/chat.json", planted);
    const auto before = testing::everyEntry(owner.folder);

    EXPECT_EQ(said(keptFor(owner)), Said{});
    ASSERT_TRUE(ChatFile::write(owner, saying("Mine.")));
    EXPECT_EQ(said(keptFor(owner)), Said{"Mine."});
    EXPECT_EQ(testing::everyEntry(owner.folder), before);
}

// What lies where the conversation would be and is none of this book's:
// nothing is read (nor does a pipe hold the window up, nor a huge file take
// the memory); the conversation written takes its place, and what a link
// led to stays as it was.
TEST_F(ChatFileTest, ReadsNothingButThisBooksConversation) {
    struct Case {
        const char *name;
        std::function<void(const fs::path &file, const fs::path &elsewhere)> make;
        bool writes;
    };
    const Case cases[] = {
        {"damaged",
         [](const fs::path &file, const fs::path &) {
             testing::writeFile(file, "{\"folders\": [{\"chat\": [{\"who\": \"author\"");
         },
         true},
        {"a list of another kind",
         [](const fs::path &file, const fs::path &) {
             testing::writeFile(file, R"({"folders": [{"chat": [{"who": "robot"}, 3]}, 7]})");
         },
         true},
        {"another book's conversation",
         [](const fs::path &file, const fs::path &elsewhere) {
             ChatFile::Owner other = newBook(elsewhere / "Other.twik");
             ASSERT_TRUE(ChatFile::write(other, aConversation()));
             fs::copy_file(ChatFile::file(other), file, fs::copy_options::overwrite_existing);
             fs::remove_all(elsewhere / "Other.twik");
         },
         true},
        {"larger than any conversation",
         [](const fs::path &file, const fs::path &) {
             std::string text = testing::readFile(file);
             text.append(std::size_t(17) << 20, ' ');
             testing::writeFile(file, text);
         },
         true},
        {"a pipe",
         [](const fs::path &file, const fs::path &) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         true},
        {"a link to it elsewhere",
         [](const fs::path &file, const fs::path &elsewhere) {
             fs::rename(file, elsewhere / "chat.json");
             fs::create_symlink(elsewhere / "chat.json", file);
         },
         true},
        {"a folder",
         [](const fs::path &file, const fs::path &) {
             fs::remove(file);
             fs::create_directory(file);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder shelf, elsewhere;
        ChatFile::Owner owner = newBook(shelf / "Moon.twik");
        // The book's own conversation, then spoilt.
        ASSERT_TRUE(ChatFile::write(owner, aConversation()));
        fs::path file = ChatFile::file(owner);
        c.make(file, elsewhere.path());
        EXPECT_EQ(said(keptFor(owner)), Said{});

        const auto before = testing::everyEntry(elsewhere.path());
        EXPECT_EQ(ChatFile::write(owner, saying("Mine.")), c.writes);
        EXPECT_EQ(said(keptFor(owner)), c.writes ? Said{"Mine."} : Said{});
        EXPECT_EQ(testing::everyEntry(elsewhere.path()), before);
        std::error_code ignored;
        fs::remove_all(file, ignored);
    }
}

} // namespace
} // namespace plumet
