/*
 * Maps each side panel to its word and back through one table, so both directions agree.
 */
#include "Store/SidePanel.hpp"

namespace plumet {

static constexpr auto words = enumWords<SidePanel>({{SidePanel::page, "page"},
                                                    {SidePanel::assistant, "assistant"},
                                                    {SidePanel::check, "check"},
                                                    {SidePanel::history, "history"}});
// Breaks the build when the table's values differ from allSidePanels, so a new panel cannot be
// left without a word.
static_assert(words.values() == allSidePanels);

std::string_view toString(SidePanel value) { return words.word(value); }

template <> std::optional<SidePanel> fromString<SidePanel>(std::string_view text) {
    return words.value(text);
}

} // namespace plumet
