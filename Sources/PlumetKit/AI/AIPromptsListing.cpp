/*
 * Renders the book as text for an AI prompt. It writes a head with the trim, editions, text style,
 * art style and characters, then one line per page in reading order followed by its blocks, then
 * the check's warnings and errors for the edition. A block is shown either in detail or, in
 * compact form, cut to 80 characters on one line. In detail it gets its text, its character count
 * against the layout engine's capacity, its fit state and, where useful, the main-language source.
 * The check report is optional; without it the fit marks and the problems are left out.
 */
#include "AI/AIPrompts.hpp"

#include "Base/Unicode.hpp"
#include "Check/CheckReport.hpp"
#include "Layout/LayoutEngine.hpp"

#include <vector>

namespace plumet::AIPrompts {

// Counts grapheme clusters, not bytes, so a letter with an accent counts once.
static std::string count(std::string_view text) {
    return std::to_string(Unicode::graphemeCount(text));
}

// Every line of the split text gets four spaces in front and its own line feed, including the last
// line.
static void appendIndented(std::string &out, std::string_view text) {
    for (std::string_view line : Unicode::splitLines(text)) {
        out += "    ";
        out += line;
        out += '\n';
    }
}

// A block with no text in the language reads as empty, the same as an empty text.
static std::string_view textIn(const TextBlock &block, std::string_view lang) {
    const std::string *text = block.text.get(lang);
    return text ? std::string_view(*text) : std::string_view();
}

static void appendHead(std::string &out, const Book &book, std::string_view lang) {
    out += "BOOK: \"" + book.titleFor(lang) + "\" — trim " + book.trim.name + ", " +
           std::to_string(book.order.size()) + " pages, editions: ";
    for (std::size_t i = 0; i < book.languages.size(); ++i)
        out += (i ? ", " : "") + book.languages[i];
    out += ", editing: " + std::string(lang) + ".\n";

    out += "Text: " + book.style.font + " " + fmt(book.sizeFor(lang)) + " pt for the whole " +
           std::string(lang) + " edition, align " + std::string(toString(book.style.align)) + ".\n";

    if (!book.artStyle.empty())
        out += "Art style: " + book.artStyle + "\n";

    if (book.characters.empty())
        return;
    out += "CHARACTERS:\n";
    for (const CharacterSpec &character : book.characters) {
        out += "- " + character.id + " (";
        bool first = true;
        // The names in all languages are joined with " / ".
        for (const auto &[code, name] : character.names) {
            out += (first ? "" : " / ") + name;
            first = false;
        }
        out += "): " + character.look + "\n";
    }
}

// The page's place in the book: number, id, template, side, spread half, and
// what its picture shows.
static void appendPageLine(std::string &out, const Page &page, std::size_t number) {
    // Appended piece by piece: GCC 12 sees a false overlap in a chain of
    // "literal" + std::string.
    out += '[';
    out += std::to_string(number);
    out += " · ";
    out += page.id;
    out += " · ";
    out += toString(page.pageTemplate);
    // Page 1 is right-hand: odd numbers go right and even ones left, so page 3 is right-hand and
    // page 4 left-hand.
    out += number % 2 == 1 ? " · right-hand" : " · left-hand";
    if (page.spread) {
        out += " · spread ";
        out += toString(*page.spread);
        out += " half";
    }
    out += "]";
    if (!page.picture.empty())
        out += " picture: " + page.picture;
    out += '\n';
}

// ", fits" or ", DOES NOT FIT (n chars over)" from the check's layout of the
// block; empty when the check has none.
static std::string fitState(const CheckReport *report, const Page &page, const TextBlock &block,
                            std::string_view lang) {
    if (!report)
        return "";
    const PageLayout *laid = report->layout(page.id, lang);
    if (!laid)
        return "";
    // The block is found by its id; a block missing from the layout gives no fit state.
    for (const BlockLayout &blockLayout : laid->blocks) {
        if (blockLayout.blockID != block.id)
            continue;
        if (blockLayout.overflow)
            return ", DOES NOT FIT (" + count(blockLayout.overflowText) + " chars over)";
        return ", fits";
    }
    return "";
}

static void appendDetailedBlock(std::string &out, const Book &book, LayoutEngine &engine,
                                std::string_view lang, const CheckReport *report, const Page &page,
                                const TextBlock &block, bool focused) {
    std::string_view text = textIn(block, lang);
    out += "  block " + block.id + " (" + count(text) + "/" +
           std::to_string(engine.capacity(page, block, lang)) + " chars" +
           fitState(report, page, block, lang) + "):\n";
    if (text.empty())
        out += "    (empty)\n";
    else
        appendIndented(out, text);

    std::string main = book.mainLanguage();
    // The main edition has no separate source to show.
    if (lang == main)
        return;
    std::string_view source = textIn(block, main);
    // The source is shown only when this edition's block is empty or the page is focused; a
    // translated block on an unfocused page lists no source.
    if (source.empty() || (!text.empty() && !focused))
        return;
    out += "  source (" + main + "):\n";
    appendIndented(out, source);
}

static void appendSummarisedBlock(std::string &out, std::string_view lang, const TextBlock &block) {
    std::vector<std::string_view> characters = Unicode::graphemes(textIn(block, lang));
    out += "  block " + block.id + ": ";
    // Keeps at most 80 graphemes and turns line feeds into blanks so that the block stays on one
    // line; longer text ends with an ellipsis.
    for (std::size_t i = 0; i < characters.size() && i < 80; ++i) {
        for (char c : characters[i])
            out += c == '\n' ? ' ' : c;
    }
    if (characters.size() > 80)
        out += "…";
    out += '\n';
}

static void appendProblems(std::string &out, const Book &book, std::string_view lang,
                           const CheckReport &report) {
    std::vector<const Issue *> listed;
    for (const Issue &issue : report.issues) {
        // Only issues at warning level or above are listed; an issue tied to another edition is
        // skipped, and one with no language is kept.
        if (issue.level < Issue::Level::warning)
            continue;
        if (issue.lang && *issue.lang != lang)
            continue;
        listed.push_back(&issue);
    }
    if (listed.empty())
        return;
    out += "CHECK (problems now):\n";
    // At most 30 problems are written, in the report's order.
    for (std::size_t i = 0; i < listed.size() && i < 30; ++i) {
        const Issue &issue = *listed[i];
        out += "- " + std::string(toString(issue.level)) + ": ";
        if (issue.page) {
            // The page number is added only when the issue's page is in the reading order.
            if (std::optional<std::size_t> number = book.number(*issue.page))
                out += "page " + std::to_string(*number) + ": ";
        }
        out += issue.message + "\n";
    }
}

std::string listing(const Book &book, LayoutEngine &engine, std::string_view lang,
                    const CheckReport *report, const PageSet &focus, bool compact) {
    std::string out;
    appendHead(out, book, lang);
    out += "PAGES:\n";
    std::size_t number = 0;
    for (const Page &page : book.orderedPages()) {
        // Pages are numbered from 1 in reading order, which is also the number the page line uses
        // for its side.
        appendPageLine(out, page, ++number);
        bool focused = focus.contains(page.id);
        // A page is summarised only when the listing is compact, the focus is non-empty and the
        // page is not in the focus; a compact listing with an empty focus is still detailed
        // throughout.
        bool detailed = !compact || focus.empty() || focused;
        for (const TextBlock &block : page.blocks) {
            if (detailed)
                appendDetailedBlock(out, book, engine, lang, report, page, block, focused);
            else
                appendSummarisedBlock(out, lang, block);
        }
    }
    if (report)
        appendProblems(out, book, lang, *report);
    return out;
}

} // namespace plumet::AIPrompts
