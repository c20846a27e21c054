/*
 * Builds the whole prompt for an edit request. It runs the checker on the edition, then joins the
 * fixed rules, the book listing with the check's results, the pages the author is looking at, the
 * last few conversation turns and the author's request. The form decides whether a long book is
 * listed compactly and whether the prompt ends with a line feed.
 */
#include "AI/AIPrompts.hpp"

#include "Base/Unicode.hpp"
#include "Check/Checker.hpp"
#include "Layout/LayoutEngine.hpp"

#include <algorithm>

namespace plumet::AIPrompts {

// The positions (from 1) of the pages in the reading order, ascending,
// joined with ", "; pages outside the order are left out.
static std::string positions(const Book &book, const PageSet &pages) {
    std::vector<std::size_t> numbers;
    for (const std::string &id : pages) {
        // A page with no place in the reading order gives no number, so the result can be an empty
        // string.
        if (std::optional<std::size_t> number = book.number(id))
            numbers.push_back(*number);
    }
    std::sort(numbers.begin(), numbers.end());
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        out += (i ? ", " : "") + std::to_string(numbers[i]);
    return out;
}

std::string editPrompt(const Book &book, LayoutEngine &engine, const std::string &request,
                       std::string_view lang, const PageSet &focus, const Conversation &chat,
                       EditPromptForm form) {
    // Only this edition is checked; its report supplies the fit marks and the problem list of the
    // listing.
    CheckReport report = Checker::check(book, engine, std::vector<std::string>{std::string(lang)},
                                        Checker::FolderFiles::left);
    // Only a sent prompt for more than 30 pages is compact: 31 pages summarise the unfocused
    // pages, while 30 pages list every page in full.
    bool compact = form == EditPromptForm::sent && book.order.size() > 30;

    std::string text(rules);
    text += "\n\n";
    text += listing(book, engine, lang, &report, focus, compact);
    if (!focus.empty())
        text += "\nThe author is looking at page(s): " + positions(book, focus) + ".\n";
    if (!chat.empty()) {
        text += "\nEARLIER IN THIS CONVERSATION:\n";
        // Keeps at most the last 6 turns: with 9 turns, first is 3 and turns 3 to 8 are written,
        // each cut to 600 graphemes.
        std::size_t first = chat.size() > 6 ? chat.size() - 6 : 0;
        for (std::size_t i = first; i < chat.size(); ++i)
            text += chat[i].first + ": " +
                    std::string(Unicode::firstGraphemes(chat[i].second, 600)) + "\n";
    }
    text += "\nAUTHOR'S REQUEST:\n" + request;
    if (form == EditPromptForm::sent)
        text += "\n";
    return text;
}

} // namespace plumet::AIPrompts
