// The conversation kept beside a book: read back as it was written, every
// field of every item and the requests waiting; the newest items only, for
// a long one; owner-only; and nothing read or written through a link that
// leads out of the book, nor from a file that is no conversation.
#include "Store/ChatFile.hpp"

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

TEST(ChatFile, ReadsBackWhatWasWrittenOwnerOnly) {
    TemporaryFolder book;
    EXPECT_EQ(ChatFile::read(book.path()), ChatFile::Conversation{}) << "none kept yet";
    ChatFile::Conversation conversation = aConversation();
    ASSERT_TRUE(ChatFile::write(book.path(), conversation));
    EXPECT_EQ(ChatFile::read(book.path()), conversation);

    struct stat status {};
    ASSERT_EQ(::stat((book / ".cache/chat.json").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Written again, it replaces what was kept.
    conversation.waiting.clear();
    conversation.chat.pop_back();
    ASSERT_TRUE(ChatFile::write(book.path(), conversation));
    EXPECT_EQ(ChatFile::read(book.path()), conversation);
}

TEST(ChatFile, KeepsTheNewestItemsOfALongConversation) {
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

// What lies where the conversation would be and is none: nothing is read
// (nor does a pipe hold the window up); the conversation written takes its
// place inside the book, and nothing goes out of it.
TEST(ChatFile, ReadsNothingButAConversationInsideTheBook) {
    struct Case {
        const char *name;
        std::function<void(const fs::path &book, const fs::path &outside)> make;
        bool writes;
    };
    const Case cases[] = {
        {"damaged",
         [](const fs::path &book, const fs::path &) {
             testing::writeFile(book / ".cache/chat.json", "{\"chat\": [{\"who\": \"author\"");
         },
         true},
        {"a list of another kind",
         [](const fs::path &book, const fs::path &) {
             testing::writeFile(book / ".cache/chat.json",
                                R"({"chat": [{"who": "robot", "text": "beep"}, 3]})");
         },
         true},
        {"a pipe",
         [](const fs::path &book, const fs::path &) {
             fs::create_directories(book / ".cache");
             ASSERT_EQ(::mkfifo((book / ".cache/chat.json").c_str(), 0600), 0);
         },
         true},
        {"a cache folder that leads out",
         [](const fs::path &book, const fs::path &outside) {
             ChatFile::write(outside, aConversation());
             fs::create_directory_symlink(outside / ".cache", book / ".cache");
         },
         false},
        {"a file that leads out",
         [](const fs::path &book, const fs::path &outside) {
             ChatFile::write(outside, aConversation());
             fs::create_directories(book / ".cache");
             fs::create_symlink(outside / ".cache/chat.json", book / ".cache/chat.json");
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder book, outside;
        c.make(book.path(), outside.path());
        EXPECT_EQ(ChatFile::read(book.path()), ChatFile::Conversation{});

        std::string before = testing::readFile(outside / ".cache/chat.json");
        ChatFile::Conversation conversation = aConversation();
        EXPECT_EQ(ChatFile::write(book.path(), conversation), c.writes);
        EXPECT_EQ(testing::readFile(outside / ".cache/chat.json"), before);
        if (c.writes) {
            EXPECT_EQ(ChatFile::read(book.path()), conversation);
        }
    }
}

} // namespace
} // namespace plumet
