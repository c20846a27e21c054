// The verbs that change what belongs to the book as a whole rather than to
// one page: characters, art style, titles, back cover, cover, editions and
// page size. None of them marks a page touched.
#include "Commands/CommandVerbs.hpp"

#include "Model/CommandError.hpp"
#include "Model/LanguageNames.hpp"
#include "Model/TrimSize.hpp"

#include <algorithm>

namespace plumet::CommandVerbs {

// Works on a copy of the matching character, or on a new spec with the typed id, and writes it
// back only after all parts are applied.
void character(CommandRunner &runner, const ParsedCommand &command) {
    const auto &args = command.args;
    if (args.empty())
        throw CommandError("character: use  character <id> [name <lang> <name>] <<< look >>>");

    auto &characters = runner.book.characters;
    auto existing = std::find_if(characters.begin(), characters.end(),
                                 [&](const CharacterSpec &c) { return sameText(c.id, args[0]); });
    CharacterSpec updated = existing != characters.end() ? *existing : CharacterSpec{.id = args[0]};

    // "name <lang> <name>" sets one name; any other word, or a "name" without
    // two words after it, is passed over.
    for (std::size_t i = 1; i < args.size();) {
        // Example: "character ann name fr Anne name de" sets fr to Anne at i=1, then at i=4 finds
        // only one word after "name" and skips it.
        if (args[i] == "name" && i + 2 < args.size()) {
            updated.names.insert_or_assign(args[i + 1], args[i + 2]);
            i += 3;
            continue;
        }
        ++i;
    }
    // Without a body the existing look is kept, so a command can change names alone.
    if (command.body)
        updated.look = *command.body;

    // The iterator from find_if is still valid because nothing was added to the list in between.
    if (existing != characters.end())
        *existing = std::move(updated);
    else
        characters.push_back(std::move(updated));
    // A matched character keeps its stored id; the log shows the word as typed.
    runner.log.push_back("Character " + args[0] + " updated.");
}

void artStyle(CommandRunner &runner, const ParsedCommand &command) {
    // With no body and no words, the style becomes empty.
    runner.book.artStyle = bodyOrWords(command, 0);
    runner.log.push_back("Art style updated.");
}

void title(CommandRunner &runner, const ParsedCommand &command) {
    if (command.args.empty())
        throw CommandError("title: use  title <lang> <<< … >>>");
    const std::string &code = command.args[0];
    // The title text is the body, else the words after the language code.
    runner.book.title.insert_or_assign(code, bodyOrWords(command, 1));
    runner.log.push_back(LanguageNames::name(code) + " title updated.");
}

void backText(CommandRunner &runner, const ParsedCommand &command) {
    if (command.args.empty())
        throw CommandError("back-text: use  back-text <lang> <<< … >>>");
    const std::string &code = command.args[0];
    // Only the body counts here; without one the back text for that code is set empty.
    runner.book.cover.backText.insert_or_assign(code, command.body.value_or(""));
    runner.log.push_back("Back cover text (" + code + ") updated.");
}

// A front or back cover picture: the picture of the page that the argument
// names, else a picture file brought into the book.
static std::string coverPicture(CommandRunner &runner, const std::string &argument) {
    // A page name with a picture reuses that picture and reports the match through the optional
    // resolved callback; anything else is imported as a file.
    if (std::optional<std::string> id = runner.book.pageID(argument)) {
        const Page *page = runner.book.pages.get(*id);
        if (page && page->image) {
            if (runner.resolved)
                runner.resolved(argument, *page->image);
            return *page->image;
        }
    }
    return runner.importImage(argument);
}

void cover(CommandRunner &runner, const ParsedCommand &command) {
    const auto &args = command.args;
    if (args.size() < 2)
        throw CommandError("cover: use  cover front|back <file or page>  or  cover color <#hex>");
    const std::string &side = args[0];
    if (side == "color" || side == "colour") {
        // The colour is stored as given, without checking its form.
        runner.book.cover.backColor = args[1];
        runner.log.push_back("Cover colour " + args[1] + ".");
        return;
    }
    if (side != "front" && side != "back")
        throw CommandError("cover: front, back or color");

    std::string picture = coverPicture(runner, args[1]);
    (side == "front" ? runner.book.cover.front : runner.book.cover.back) = picture;
    runner.log.push_back("Cover " + side + ": " + picture + ".");
}

static void removeEdition(Book &book, const std::string &code) {
    // Language codes are matched through sameText, but block text is erased by the exact code.
    std::erase_if(book.languages, [&](const std::string &lang) { return sameText(lang, code); });
    // Pages are rewritten without being marked touched: the edition is gone
    // from the whole book, not changed on a page.
    for (const std::string &id : book.order) {
        // Only pages in the reading order are visited; an id without a page is skipped.
        Page *page = book.pages.get(id);
        if (!page)
            continue;
        for (TextBlock &block : page->blocks)
            block.text.erase(code);
    }
}

// A first word other than add or remove does nothing and logs nothing; adding a code already
// present is also silent.
void language(CommandRunner &runner, const ParsedCommand &command) {
    const auto &args = command.args;
    if (args.size() < 2)
        throw CommandError("language: use  language add|remove <code>");
    const std::string &code = args[1];
    Book &book = runner.book;
    if (args[0] == "add") {
        bool present = std::any_of(book.languages.begin(), book.languages.end(),
                                   [&](const std::string &lang) { return sameText(lang, code); });
        // No log line and no change when the edition exists.
        if (present)
            return;
        book.languages.push_back(code);
        runner.log.push_back(LanguageNames::name(code) + " edition added.");
        return;
    }
    if (args[0] == "remove") {
        // Removal always logs, even for a code the book never had.
        removeEdition(book, code);
        runner.log.push_back(LanguageNames::name(code) + " edition removed.");
    }
}

void trim(CommandRunner &runner, const ParsedCommand &command) {
    const auto &sizes = TrimSize::all();
    // The id must match exactly; no argument counts as unknown.
    bool known = !command.args.empty() &&
                 std::any_of(sizes.begin(), sizes.end(),
                             [&](const TrimSize &size) { return size.id == command.args[0]; });
    if (!known) {
        std::string ids;
        for (const TrimSize &size : sizes)
            ids += (ids.empty() ? "" : ", ") + size.id;
        // The message lists every known id, comma-separated, in TrimSize::all order.
        throw CommandError("trim: one of " + ids);
    }
    // The name was just checked, so the lookup finds a known size.
    runner.book.trim = TrimSize::named(command.args[0]);
    runner.log.push_back("Page size " + runner.book.trim.name + ".");
}

} // namespace plumet::CommandVerbs
