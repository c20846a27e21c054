/*
 * Builds each author action as an AuthorEdit: the commands it runs, made through `command` from a
 * verb and plain string arguments, and the message of the version it becomes, worded with the
 * page's number in `numbering`. Every action goes through `one` for a single command, except
 * `fixAll`, which can hold two. Page numbers come from `numberOf`, so a page missing from the
 * reading order reads as 0 in the message and, for the up and down moves, in the target place as
 * well.
 */
#include "Store/AuthorEdit.hpp"

#include "Base/Numbers.hpp"
#include "Base/Unicode.hpp"
#include "Model/LanguageNames.hpp"

#include <algorithm>

namespace plumet::AuthorEdits {

namespace {

// A page not in the reading order counts as 0 instead of failing, so the message still reads, for
// example, "Page 0".
std::size_t numberOf(const Book &numbering, const std::string &pageID) {
    return numbering.number(pageID).value_or(0);
}

std::string numberText(const Book &numbering, const std::string &pageID) {
    return std::to_string(numberOf(numbering, pageID));
}

// "Page n": how a message names the page it changed.
std::string pageName(const Book &numbering, const std::string &pageID) {
    return "Page " + numberText(numbering, pageID);
}

// Wraps exactly one command in an edit with its message.
AuthorEdit one(ParsedCommand made, std::string message) {
    return {{std::move(made)}, std::move(message)};
}

} // namespace

// Forwards the strings as they stand, so an id, path or text holding spaces or line breaks stays
// one argument or the body.
ParsedCommand command(std::string verb, std::vector<std::string> args,
                      std::optional<std::string> body) {
    return ParsedCommand::make(std::move(verb), std::move(args), std::move(body));
}

// ---- The page menus ----

AuthorEdit insertPageAfter(const Book &numbering, const std::string &pageID,
                           std::optional<Template> kind) {
    // A template goes as a trailing "template" and its word, so the command reads "insert-page
    // after <id> template <word>".
    std::vector<std::string> args{"after", pageID};
    if (kind) {
        args.push_back("template");
        args.emplace_back(toString(*kind));
    }
    return one(command("insert-page", std::move(args)),
               "New page after " + numberText(numbering, pageID));
}

AuthorEdit splitPage(const Book &numbering, const std::string &pageID) {
    return one(command("split", {pageID}), "Split page " + numberText(numbering, pageID));
}

AuthorEdit deletePage(const Book &numbering, const std::string &pageID) {
    return one(command("delete-page", {pageID}), "Deleted page " + numberText(numbering, pageID));
}

// `to` is passed on unchecked; the message gives the page's current number first, for example
// "Moved page 3 to 7".
AuthorEdit movePage(const Book &numbering, const std::string &pageID, std::size_t to) {
    return one(command("move-page", {pageID, "to", std::to_string(to)}),
               "Moved page " + numberText(numbering, pageID) + " to " + std::to_string(to));
}

AuthorEdit movePageUp(const Book &numbering, const std::string &pageID) {
    std::size_t n = numberOf(numbering, pageID);
    // The target is n − 1 but never below 1: page 5 goes to 4, while page 1, or an unknown page
    // (0), is sent to place 1 through max(n, 2) − 1.
    return one(
        command("move-page", {pageID, "to", std::to_string(std::max<std::size_t>(n, 2) - 1)}),
        "Moved page " + std::to_string(n) + " up");
}

AuthorEdit movePageDown(const Book &numbering, const std::string &pageID) {
    std::size_t n = numberOf(numbering, pageID);
    // No bound is checked here, so the last of 12 pages asks for place 13, and an unknown page (0)
    // asks for place 1.
    return one(command("move-page", {pageID, "to", std::to_string(n + 1)}),
               "Moved page " + std::to_string(n) + " down");
}

// ---- The page inspector ----

AuthorEdit setTemplate(const Book &numbering, const std::string &pageID, Template kind) {
    // The command takes the template's word, while the message uses its lower-cased title.
    return one(command("template", {pageID, std::string(toString(kind))}),
               pageName(numbering, pageID) + ": " + Unicode::lowercased(title(kind)));
}

AuthorEdit addBlock(const Book &numbering, const std::string &pageID) {
    return one(command("add-block", {pageID}), pageName(numbering, pageID) + ": new text block");
}

AuthorEdit setFit(const Book &numbering, const std::string &pageID, const std::string &blockID,
                  Fit fit) {
    // The same word serves as the command's argument and in the message, for example "Page 4: text
    // <word>".
    std::string raw(toString(fit));
    return one(command("fit", {pageID, blockID, raw}),
               pageName(numbering, pageID) + ": text " + raw);
}

AuthorEdit placeOnLightArea(const Book &numbering, const std::string &pageID,
                            const std::string &blockID) {
    // "auto" stands where `moveTextPlace` gives four numbers.
    return one(command("zone", {pageID, blockID, "auto"}),
               pageName(numbering, pageID) + ": text place = the picture's light area");
}

AuthorEdit describePicture(const Book &numbering, const std::string &pageID,
                           const std::string &description) {
    // The text goes in as the command's body, whatever lines it holds.
    return one(command("picture", {pageID}, description),
               pageName(numbering, pageID) + ": picture description");
}

// ---- Two-page pictures ----

AuthorEdit setSpread(const std::string &pageID, bool on) {
    // Unlike `answerSpreadOffer`, this message names no page, so it needs no numbering.
    return one(command("spread", {pageID, on ? "on" : "off"}),
               on ? "Two-page picture" : "No longer a two-page picture");
}

AuthorEdit answerSpreadOffer(const Book &numbering, const std::string &pageID, bool take) {
    // "Pages 5–6": the page and the next, with an en dash.
    std::size_t n = numberOf(numbering, pageID);
    // For page 5 this gives "Pages 5–6"; an unknown page gives "Pages 0–1".
    std::string pair = "Pages " + std::to_string(n) + "\u2013" + std::to_string(n + 1);
    return one(command("spread", {pageID, take ? "on" : "off"}),
               pair + (take ? ": two-page picture" : ": kept separate"));
}

AuthorEdit keepSeparate(const std::string &pageID) {
    return one(command("spread", {pageID, "off"}), "Kept as separate pages");
}

// ---- The whole book ----

AuthorEdit fixAll(const Book &book, const std::string &lang) {
    AuthorEdit edit{{}, "Fixed the layout (" + LanguageNames::name(lang) + ")"};
    // Only an edition other than the main one gets "fit-sizes", and it comes before "autofix", so
    // the main edition's edit holds one command and any other edition's holds two.
    if (lang != book.mainLanguage())
        edit.commands.push_back(command("fit-sizes", {lang}));
    edit.commands.push_back(command("autofix", {lang}));
    return edit;
}

// ---- Live edits ----

AuthorEdit moveTextPlace(const Book &numbering, const std::string &pageID,
                         const std::string &blockID, const NRect &zone) {
    // The place as the command writes it: four decimals.
    return one(
        command("zone", {pageID, blockID, Numbers::fixed(zone.x, 4), Numbers::fixed(zone.y, 4),
                         Numbers::fixed(zone.w, 4), Numbers::fixed(zone.h, 4)}),
        pageName(numbering, pageID) + ": moved the text place");
}

AuthorEdit editText(const Book &numbering, const std::string &pageID, const std::string &blockID,
                    const std::string &lang, const std::string &text) {
    // The edition appears only in the message; the command carries the page, the block and the
    // text as its body.
    return one(command("text", {pageID, blockID}, text),
               pageName(numbering, pageID) + ": edited the " + LanguageNames::name(lang) + " text");
}

AuthorEdit putPicture(const Book &numbering, const std::string &pageID, const std::string &path,
                      const std::optional<std::string> &lang) {
    // With `lang`, the edition becomes a third argument and is shown in the message, for example
    // "Page 2: new picture (fr)".
    std::vector<std::string> args{pageID, path};
    std::string message = pageName(numbering, pageID) + ": new picture";
    if (lang) {
        args.push_back(*lang);
        message += " (" + *lang + ")";
    }
    return one(command("image", std::move(args)), std::move(message));
}

} // namespace plumet::AuthorEdits
