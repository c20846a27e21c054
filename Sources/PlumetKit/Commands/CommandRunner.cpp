/*
 * Sets up a runner and applies scripts through it: `run` parses the whole script, then passes each
 * command to `apply`. `apply` looks up the verb's function in the verb table and calls it with the
 * runner itself. The verbs share the helpers defined here: `page` resolves a reference and reports
 * it to `resolved`, `put` stores a page and marks it touched, `num` gives a reading position, and
 * `isLang` recognises edition codes.
 */
#include "Commands/CommandRunner.hpp"

#include "Commands/CommandParser.hpp"
#include "Commands/CommandVerbs.hpp"
#include "Model/CommandError.hpp"
#include "Model/LanguageNames.hpp"

#include <algorithm>
#include <utility>

namespace plumet {

// `lang` reads the member `book`, which is declared before it and so is already built from
// `book_`. Reading `book_` here would see a moved-from book.
CommandRunner::CommandRunner(Book book_, std::filesystem::path root_,
                             std::optional<std::string> lang_, CommandOrigin origin_)
    : book(std::move(book_)), root(std::move(root_)),
      lang(lang_ ? std::move(*lang_) : book.mainLanguage()), origin(origin_) {}

void CommandRunner::run(std::string_view script) {
    // `parse` returns every command before the first one is applied, so a script with a parse
    // error leaves the book untouched.
    for (const ParsedCommand &command : CommandParser::parse(script))
        apply(command);
}

void CommandRunner::apply(const ParsedCommand &command) {
    CommandVerbs::Verb verb = CommandVerbs::find(command.verb);
    if (!verb) {
        // Only names in the verb table reach a function; any other word fails here with the line
        // it came from.
        throw CommandError("Unknown command \"" + command.verb + "\" (line " +
                           std::to_string(command.line) + ").");
    }
    verb(*this, command);
}

Page CommandRunner::page(std::optional<std::string_view> reference) const {
    if (reference) {
        if (std::optional<std::string> id = book.pageID(*reference)) {
            if (const Page *found = book.pages.get(*id)) {
                // The holder is told what the reference meant only once a page is really found,
                // and before the copy is returned.
                if (resolved)
                    resolved(*reference, found->id);
                return *found;
            }
        }
    }
    // An absent reference reports an empty name, as in `No page "".`.
    throw CommandError("No page \"" + std::string(reference.value_or("")) + "\".");
}

void CommandRunner::put(Page page) {
    // The id is copied before the page is moved into the map, so both the touched set and the key
    // use it while it is still intact.
    touched.insert(page.id);
    std::string id = page.id;
    book.pages.insert_or_assign(std::move(id), std::move(page));
}

int CommandRunner::num(std::string_view pageID) const {
    // A page outside the reading order gives 0, so log lines can still print a number.
    return static_cast<int>(book.number(pageID).value_or(0));
}

bool CommandRunner::isLang(std::string_view word) const {
    bool edition = std::any_of(book.languages.begin(), book.languages.end(),
                               [&](const std::string &code) { return sameText(code, word); });
    // The book's own languages are checked first, then the keys of the common-codes table, both
    // through `sameText`.
    return edition || std::any_of(LanguageNames::common.begin(), LanguageNames::common.end(),
                                  [&](const auto &entry) { return sameText(entry.first, word); });
}

} // namespace plumet
