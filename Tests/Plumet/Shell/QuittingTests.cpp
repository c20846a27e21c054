// Quitting and ending with a request under way: whatever ends the request,
// it and how it ended stay in the book's chat.
#include "Plumet/Support/SlowAnswer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::Pair;

// What a store of the book made now shows of its chat: who said what.
std::vector<std::pair<ChatItem::Who, std::string>> chatOfBook(const fs::path &root) {
    BookStore store{BookSession(root)};
    std::vector<std::pair<ChatItem::Who, std::string>> said;
    for (const ChatItem &item : store.chat())
        said.emplace_back(item.who, item.text);
    testing::finishBackgroundWork();
    return said;
}

class Quitting : public ::testing::Test {};

// The application ends without a word (the session killed it, the machine
// went down) while a request is under way: the book opened again says so,
// once. An answer that did come, or a failure, is kept as it was told.
TEST_F(Quitting, TheChatSaysWhatARequestCameToWhateverEndedIt) {
    using Who = ChatItem::Who;
    testing::SlowAnswer slow;
    ASSERT_TRUE(slow.windowAsking());
    slow.endApplication();
    slow.release(); // too late: nobody takes the answer
    const auto ended = Pair(Who::app, "Talewick ended while Claude was still working on "
                                      "\u201cShorten page 2.\u201d: no answer came, and the book "
                                      "was not changed. Ask again to make the change.");
    EXPECT_THAT(chatOfBook(slow.example.root()),
                ElementsAre(Pair(Who::author, "Shorten page 2."), ended));
    EXPECT_THAT(chatOfBook(slow.example.root()),
                ElementsAre(Pair(Who::author, "Shorten page 2."), ended))
        << "told once";

    // The next request fails: the failure is what it came to.
    nlohmann::json failure = {
        {"type", "result"}, {"is_error", true}, {"result", "Credit balance is too low"}};
    slow.world.writeTool("claude", "cat > /dev/null\nprintf '%s' '" + failure.dump() + "'\nexit 1");
    {
        BookStore store{BookSession(slow.example.root())};
        store.ask("Make page 3 shorter.");
        ASSERT_TRUE(testing::waitUntil([&] { return !store.busy(); }));
        testing::finishBackgroundWork();
    }
    EXPECT_THAT(chatOfBook(slow.example.root()),
                ElementsAre(Pair(Who::author, "Shorten page 2."), ended,
                            Pair(Who::author, "Make page 3 shorter."),
                            Pair(Who::app, "Claude: Credit balance is too low")));
}

} // namespace
} // namespace plumet
