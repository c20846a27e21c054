// The words of the store's closed sets, which settings keep (a book's view
// mode, the panel an imported book opens on): each case has its word, the
// word reads back as that case, and nothing else reads as any case.
#include "Store/BookSheet.hpp"
#include "Store/SidePanel.hpp"
#include "Store/ViewMode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace plumet {
namespace {

template <class Enum>
void expectWords(const std::vector<std::pair<Enum, std::string>> &table,
                 const std::vector<std::string> &strangers) {
    for (const auto &[value, word] : table) {
        EXPECT_EQ(toString(value), word);
        EXPECT_EQ(fromString<Enum>(word), value) << word;
    }
    for (const std::string &stranger : strangers)
        EXPECT_EQ(fromString<Enum>(stranger), std::nullopt) << stranger;
}

TEST(StoreWords, EachCaseHasOneWordThatReadsBack) {
    expectWords<ViewMode>({{ViewMode::spreads, "spreads"}, {ViewMode::pages, "pages"}},
                          {"", "Spreads", "page", " pages", "spread"});
    expectWords<SidePanel>({{SidePanel::page, "page"},
                            {SidePanel::assistant, "assistant"},
                            {SidePanel::check, "check"},
                            {SidePanel::history, "history"}},
                           {"", "Page", "pages", "ai", "check "});
    expectWords<BookSheet>({{BookSheet::characters, "characters"},
                            {BookSheet::picture, "picture"},
                            {BookSheet::editions, "editions"},
                            {BookSheet::exportBook, "export"},
                            {BookSheet::settings, "settings"},
                            {BookSheet::compare, "compare"}},
                           {"", "exportBook", "Export", "languages", "character"});
}

} // namespace
} // namespace plumet
