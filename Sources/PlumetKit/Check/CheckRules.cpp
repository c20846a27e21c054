/*
 * Holds the fixed catalogue of rules shown to the author and looks up a rule's title by its code.
 * Each row pairs a code with a short title and the rule in words. The array's order is the display
 * order. title scans the rows and falls back to the bare code, so codes raised by checks without a
 * row still show something.
 */
#include "Check/CheckRules.hpp"

namespace plumet::CheckRules {

// The codes here are the strings the checks write into Issue::code. A code spelled differently on
// either side finds no row and shows as the bare code.
const std::array<Rule, 15> all{{
    {"overflow", "Text fits its place",
     "Every text fits inside its cloud or plate at the edition's one text "
     "size. A page never "
     "gets smaller text: make room, split the page or shorten."},
    {"covers-subject", "Clouds stay off the characters",
     "The app's cloud never covers characters or words painted in the "
     "picture."},
    {"contrast", "Readable on the picture",
     "Text needs at least 4.5:1 contrast with what is behind it; otherwise the "
     "app draws a cloud "
     "behind it."},
    {"long-lines", "Short lines for children", "At most about 60 characters per line."},
    {"spread-suggested", "Two-page pictures: your call",
     "When one wide picture covers two pages, the import only proposes it; you "
     "confirm or keep "
     "the pages separate."},
    {"spread-side", "Two-page pictures open flat",
     "A picture you marked as two-page must start on a left-hand (even) page, "
     "so no page turn "
     "cuts it."},
    {"missing-text", "Every edition has its text",
     "Each language edition has text wherever the main edition has text."},
    {"glyphs", "The font has every letter",
     "The book's font can draw every letter of the edition."},
    {"picture-words", "Pictures speak the edition's language",
     "Words painted in a picture (a sign, a title) match the edition's "
     "language \u2014 or the "
     "edition gets its own picture."},
    {"low-ppi", "Sharp pictures for print",
     "300 pixels per inch prints sharp; less prints softer than the text."},
    {"page-count", "Amazon's page count",
     "Amazon prints paperbacks from 24 pages and an even count; the export "
     "adds blank pages at "
     "the end."},
    {"kdp-language", "Amazon's languages",
     "Amazon prints English, Portuguese, Ukrainian (paperback/hardcover) and "
     "others \u2014 not "
     "Russian."},
    {"heavy-page", "Balanced pages (a suggestion)",
     "A page with far more words than pages of its kind may read better "
     "split."},
    {"light-page", "Room to spare (a note)",
     "A page whose cloud is mostly empty could hold more text."},
    {"no-picture", "Every page has a picture",
     "A page without a picture prints blank behind the text; the picture "
     "prompt is ready."},
}};

std::string title(std::string_view code) {
    // A linear scan over the rows in display order. The first row with an equal code wins, so if a
    // code were listed twice, only its first title would ever show.
    for (const Rule &rule : all) {
        // Exact string_view equality, not the canonical-equivalence sameText comparison that
        // reports use for page and edition names.
        if (rule.code == code)
            return std::string(rule.title);
    }
    return std::string(code);
}

} // namespace plumet::CheckRules
