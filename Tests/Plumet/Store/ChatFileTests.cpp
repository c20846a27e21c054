// The conversation kept for a book: read back as it was written, every field
// of every item and the notes of jobs under way; the newest items only, for
// a long one; in the user's state folder, owner-only; one for each book
// however its folder is spelled, moved or renamed, none for a new book where
// an old one was, and one apart for each copy of a book; never in the book
// folder, nor read from it; and nothing read from a file that is no
// conversation of this book.
#include "Store/ChatFile.hpp"

#include "Base/HomeFolder.hpp"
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
    return *ChatFile::owner(folder, session.history());
}

// The owner of the book a folder holds now.
ChatFile::Owner ownerOf(const fs::path &folder) {
    BookSession session(folder);
    return *ChatFile::owner(folder, session.history());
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
    EXPECT_EQ(ChatFile::read(owner), ChatFile::Conversation{}) << "none kept yet";

    ChatFile::Conversation conversation = aConversation();
    ASSERT_TRUE(ChatFile::write(owner, conversation));
    EXPECT_EQ(ChatFile::read(owner), conversation);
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
    EXPECT_EQ(ChatFile::read(owner), conversation);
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
        EXPECT_EQ(said(ChatFile::read(ownerOf(spelling))), Said{"Moon's words."}) << spelling;
    }
    fs::remove(shelf / "Moon link");

    // Renamed, then moved: the conversation comes along.
    fs::rename(shelf / "Moon.twik", shelf / "Full Moon.twik");
    ChatFile::Owner renamed = ownerOf(shelf / "Full Moon.twik");
    EXPECT_EQ(renamed.book, moon.book);
    EXPECT_EQ(said(ChatFile::read(renamed)), Said{"Moon's words."});
    fs::create_directories(shelf / "Shelf");
    fs::rename(shelf / "Full Moon.twik", shelf / "Shelf/Full Moon.twik");
    ChatFile::Owner moved = ownerOf(shelf / "Shelf/Full Moon.twik");
    EXPECT_EQ(said(ChatFile::read(moved)), Said{"Moon's words."});
    ASSERT_TRUE(ChatFile::write(moved, saying("Moved Moon's words.")));

    // A new book where the first one was, made later and named alike: a
    // conversation of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ChatFile::Owner newMoon = newBook(shelf / "Moon.twik");
    EXPECT_NE(newMoon.book, moon.book);
    EXPECT_EQ(said(ChatFile::read(newMoon)), Said{});
    ASSERT_TRUE(ChatFile::write(newMoon, saying("New Moon's words.")));

    // Copies of the moved book, each with its history: each apart.
    fs::copy(shelf / "Shelf/Full Moon.twik", shelf / "Copy of Moon.twik",
             fs::copy_options::recursive);
    fs::copy(shelf / "Shelf/Full Moon.twik", shelf / "Received Moon.twik",
             fs::copy_options::recursive);
    ChatFile::Owner copy = ownerOf(shelf / "Copy of Moon.twik");
    ChatFile::Owner received = ownerOf(shelf / "Received Moon.twik");
    EXPECT_EQ(copy.book, moon.book);
    EXPECT_EQ(said(ChatFile::read(copy)), Said{});
    ASSERT_TRUE(ChatFile::write(copy, saying("The copy's words.")));
    EXPECT_EQ(said(ChatFile::read(received)), Said{});
    ASSERT_TRUE(ChatFile::write(received, saying("The received copy's words.")));

    EXPECT_EQ(said(ChatFile::read(moved)), Said{"Moved Moon's words."});
    EXPECT_EQ(said(ChatFile::read(copy)), Said{"The copy's words."});
    EXPECT_EQ(said(ChatFile::read(received)), Said{"The received copy's words."});
    EXPECT_EQ(said(ChatFile::read(newMoon)), Said{"New Moon's words."});

    // The original goes, and a copy is moved: it finds its own words, not
    // the original's.
    fs::remove_all(shelf / "Shelf/Full Moon.twik");
    fs::rename(shelf / "Copy of Moon.twik", shelf / "Shelf/Copy.twik");
    ChatFile::Owner copyMoved = ownerOf(shelf / "Shelf/Copy.twik");
    EXPECT_EQ(said(ChatFile::read(copyMoved)), Said{"The copy's words."});
    EXPECT_EQ(said(ChatFile::read(received)), Said{"The received copy's words."});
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
    EXPECT_EQ(said(ChatFile::read(ownerOf(shelf / "Full Moon.twik"))), Said{"Moon's words."});
}

TEST_F(ChatFileTest, KeepsTheNewestItemsOfALongConversation) {
    TemporaryFolder shelf;
    ChatFile::Owner owner = newBook(shelf / "Moon.twik");
    ChatFile::Conversation conversation;
    for (std::size_t i = 0; i < ChatFile::keptItems + 30; ++i)
        conversation.chat.push_back({.who = ChatItem::Who::author, .text = std::to_string(i)});
    ASSERT_TRUE(ChatFile::write(owner, conversation));
    std::vector<ChatItem> kept = ChatFile::read(owner).chat;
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

    EXPECT_EQ(said(ChatFile::read(owner)), Said{});
    ASSERT_TRUE(ChatFile::write(owner, saying("Mine.")));
    EXPECT_EQ(said(ChatFile::read(owner)), Said{"Mine."});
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
        EXPECT_EQ(said(ChatFile::read(owner)), Said{});

        const auto before = testing::everyEntry(elsewhere.path());
        EXPECT_EQ(ChatFile::write(owner, saying("Mine.")), c.writes);
        EXPECT_EQ(said(ChatFile::read(owner)), c.writes ? Said{"Mine."} : Said{});
        EXPECT_EQ(testing::everyEntry(elsewhere.path()), before);
        std::error_code ignored;
        fs::remove_all(file, ignored);
    }
}

} // namespace
} // namespace plumet
