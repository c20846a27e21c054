// The conversation kept for a book: read back as it was written, every field
// of every item and the requests waiting; the newest items only, for a long
// one; in the user's state folder, owner-only, one file for each book folder
// however it is spelled; never in the book folder, nor read from it; and
// nothing read from a file that is no conversation of this book.
#include "Store/ChatFile.hpp"

#include "Base/HomeFolder.hpp"

#include "Support/FakeAITools.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
    return {{request, answer, note, waiting}, {{waiting.id, "Claude", "Make it rhyme."}}};
}

unsigned modeOf(const fs::path &path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 01000;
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
    TemporaryFolder book;
    testing::writeFile(book / "book.yaml", "title: Moon\n");
    const auto before = testing::everyEntry(book.path());
    EXPECT_EQ(ChatFile::read(book.path()), ChatFile::Conversation{}) << "none kept yet";

    ChatFile::Conversation conversation = aConversation();
    ASSERT_TRUE(ChatFile::write(book.path(), conversation));
    EXPECT_EQ(ChatFile::read(book.path()), conversation);
    std::optional<fs::path> file = ChatFile::file(book.path());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent_path(), HomeFolder::stateFolder() / "talewick/chats");
    EXPECT_TRUE(fs::is_regular_file(*file));
    EXPECT_EQ(modeOf(*file), 0600u);
    for (const fs::path &folder : {state / "state", state / "state/talewick", file->parent_path()})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    EXPECT_EQ(testing::everyEntry(book.path()), before) << "nothing of it in the book";

    // Written again, it replaces what was kept, and leaves nothing beside it.
    conversation.waiting.clear();
    conversation.chat.pop_back();
    ASSERT_TRUE(ChatFile::write(book.path(), conversation));
    EXPECT_EQ(ChatFile::read(book.path()), conversation);
    EXPECT_EQ(testing::everyEntry(file->parent_path()).size(), 1u);
    EXPECT_EQ(testing::everyEntry(book.path()), before);
}

TEST_F(ChatFileTest, OneConversationForEachBookFolderHoweverItIsSpelled) {
    TemporaryFolder shelf;
    fs::create_directories(shelf / "Moon.twik");
    fs::create_directories(shelf / "Sun.twik");
    fs::create_directory_symlink(shelf / "Moon.twik", shelf / "Moon link");
    const ChatFile::Conversation moon = aConversation();
    ASSERT_TRUE(ChatFile::write(shelf / "Moon.twik", moon));

    for (const fs::path &spelling :
         {shelf / "Moon link", shelf / "Sun.twik/../Moon.twik", shelf / "Moon.twik/"}) {
        EXPECT_EQ(ChatFile::file(spelling), ChatFile::file(shelf / "Moon.twik")) << spelling;
        EXPECT_EQ(ChatFile::read(spelling), moon) << spelling;
    }
    EXPECT_NE(ChatFile::file(shelf / "Sun.twik"), ChatFile::file(shelf / "Moon.twik"));
    EXPECT_EQ(ChatFile::read(shelf / "Sun.twik"), ChatFile::Conversation{});

    // A folder that is gone has nowhere to keep its conversation.
    EXPECT_EQ(ChatFile::file(shelf / "Gone.twik"), std::nullopt);
    EXPECT_FALSE(ChatFile::write(shelf / "Gone.twik", aConversation()));
    EXPECT_EQ(ChatFile::read(shelf / "Gone.twik"), ChatFile::Conversation{});
}

TEST_F(ChatFileTest, KeepsTheNewestItemsOfALongConversation) {
    TemporaryFolder book;
    ChatFile::Conversation conversation;
    for (std::size_t i = 0; i < ChatFile::keptItems + 30; ++i)
        conversation.chat.push_back({.who = ChatItem::Who::author, .text = std::to_string(i)});
    ASSERT_TRUE(ChatFile::write(book.path(), conversation));
    std::vector<ChatItem> kept = ChatFile::read(book.path()).chat;
    ASSERT_EQ(kept.size(), ChatFile::keptItems);
    EXPECT_EQ(kept.front().text, "30");
    EXPECT_EQ(kept.back().text, std::to_string(ChatFile::keptItems + 29));
}

// A book comes with a conversation of its own in its ".cache" folder, as a
// received book may (the way an earlier version kept it, or made up): it is
// no conversation of the author's and is never read, nor written over.
TEST_F(ChatFileTest, AConversationInsideTheBookIsNeverRead) {
    TemporaryFolder sender, book;
    ASSERT_TRUE(ChatFile::write(sender.path(), aConversation()));
    std::string planted = testing::readFile(*ChatFile::file(sender.path()));
    testing::writeFile(book / ".cache/chat.json", planted);
    testing::writeFile(book / ".cache/chats/chat.json", planted);
    const auto before = testing::everyEntry(book.path());

    EXPECT_EQ(ChatFile::read(book.path()), ChatFile::Conversation{});
    ChatFile::Conversation mine{{ChatItem{.who = ChatItem::Who::author, .text = "Mine."}}, {}};
    ASSERT_TRUE(ChatFile::write(book.path(), mine));
    EXPECT_EQ(ChatFile::read(book.path()), mine);
    EXPECT_EQ(testing::everyEntry(book.path()), before);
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
             testing::writeFile(file, "{\"chat\": [{\"who\": \"author\"");
         },
         true},
        {"a list of another kind",
         [](const fs::path &file, const fs::path &) {
             testing::writeFile(file, R"({"chat": [{"who": "robot", "text": "beep"}, 3]})");
         },
         true},
        {"another book's conversation",
         [](const fs::path &file, const fs::path &elsewhere) {
             ASSERT_TRUE(ChatFile::write(elsewhere, aConversation()));
             fs::copy_file(*ChatFile::file(elsewhere), file, fs::copy_options::overwrite_existing);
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
        TemporaryFolder book, elsewhere;
        // The book's own conversation, then spoilt.
        ASSERT_TRUE(ChatFile::write(book.path(), aConversation()));
        fs::path file = *ChatFile::file(book.path());
        c.make(file, elsewhere.path());
        EXPECT_EQ(ChatFile::read(book.path()), ChatFile::Conversation{});

        const auto before = testing::everyEntry(elsewhere.path());
        ChatFile::Conversation mine{{ChatItem{.who = ChatItem::Who::author, .text = "Mine."}}, {}};
        EXPECT_EQ(ChatFile::write(book.path(), mine), c.writes);
        EXPECT_EQ(ChatFile::read(book.path()), c.writes ? mine : ChatFile::Conversation{});
        EXPECT_EQ(testing::everyEntry(elsewhere.path()), before);
        std::error_code ignored;
        fs::remove_all(file, ignored);
    }
}

} // namespace
} // namespace plumet
