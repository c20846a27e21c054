// A book file the author cannot read (another user's, mode 600) is passed
// over by the readers; `twik check` tells of it, and `twik run` refuses to
// change the book, naming it, rather than drop the page from the order and
// delete its file or replace the file unseen.
#include "TwikFixture.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>

namespace twik::testing {
namespace {

using ::testing::HasSubstr;

using UnreadableBookFile = TwikTest;

TEST_F(UnreadableBookFile, CheckTellsOfItAndNoRunChangesTheBook) {
    struct Case {
        const char *name;
        const char *unread;
    };
    const Case cases[] = {
        {"a page file", "pages/p04.yaml"},
        {"the characters file", "characters.yaml"},
        {"the pages folder", "pages"},
    };
    fs::path original = makeBook("insert-page after 2\ninsert-page after 3\n"
                                 "text 4 <<<\nThe fourth page.\n>>>\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launcher_.clear();
        fs::path book = work() / c.name;
        fs::copy(original, book, fs::copy_options::recursive);
        makeUnreadable(book / c.unread);
        if (IsSkipped())
            return;
        std::string name = c.name;

        Outcome checked = twik({"check", name});
        EXPECT_EQ(checked.status, 2) << checked;
        EXPECT_THAT(checked.out, HasSubstr(std::string("error: The book's ") +
                                           (name == "the pages folder" ? "folder " : "file ") +
                                           c.unread + " cannot be read"))
            << checked;

        auto before = plumet::testing::everyFile(book);
        Outcome ran = twik({"run", name, "-"}, "size 20\n");
        EXPECT_NE(ran.status, 0) << ran;
        EXPECT_THAT(ran.err, HasSubstr(" " + std::string(c.unread) + " cannot be read")) << ran;
        EXPECT_EQ(plumet::testing::everyFile(book), before)
            << "the book or its history was changed";
        // Missing only when the run removed it, which is reported above.
        std::error_code gone;
        fs::permissions(book / c.unread, fs::perms::owner_all, fs::perm_options::add, gone);
    }
}

} // namespace
} // namespace twik::testing
