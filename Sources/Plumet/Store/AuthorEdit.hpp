#pragma once

#include "Commands/ParsedCommand.hpp"
#include "Model/Book.hpp"
#include "Model/Fit.hpp"
#include "Model/NRect.hpp"
#include "Model/Template.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

// One change an author makes to the book from a view: the commands it runs,
// made from values (whatever an id, a file name or a text holds, it stays
// one argument), and the message of the version it becomes. Each action's
// words live here and nowhere else.
struct AuthorEdit {
    std::vector<ParsedCommand> commands;
    std::string message;

    bool operator==(const AuthorEdit &) const = default;
};

// The actions, each made against `numbering`, the book whose reading order
// gives the page numbers of the message (0 for a page not in it).
namespace AuthorEdits {

// One command of the command language from its verb, its arguments and its
// text body, each taken as it stands.
ParsedCommand command(std::string verb, std::vector<std::string> args,
                      std::optional<std::string> body = std::nullopt);

// The page menus.
AuthorEdit insertPageAfter(const Book &numbering, const std::string &pageID,
                           std::optional<Template> kind = std::nullopt);
AuthorEdit splitPage(const Book &numbering, const std::string &pageID);
AuthorEdit deletePage(const Book &numbering, const std::string &pageID);
// To the place `to` of the reading order.
AuthorEdit movePage(const Book &numbering, const std::string &pageID, std::size_t to);
AuthorEdit movePageUp(const Book &numbering, const std::string &pageID);
AuthorEdit movePageDown(const Book &numbering, const std::string &pageID);

// The page inspector and its block editors.
AuthorEdit setTemplate(const Book &numbering, const std::string &pageID, Template kind);
AuthorEdit addBlock(const Book &numbering, const std::string &pageID);
AuthorEdit setFit(const Book &numbering, const std::string &pageID, const std::string &blockID,
                  Fit fit);
// The text place moved onto the picture's light area, found by the layout.
AuthorEdit placeOnLightArea(const Book &numbering, const std::string &pageID,
                            const std::string &blockID);
AuthorEdit describePicture(const Book &numbering, const std::string &pageID,
                           const std::string &description);

// Two-page pictures: the page's own switch, the answer to the offer to make
// one, and the issue row's "Keep Separate".
AuthorEdit setSpread(const std::string &pageID, bool on);
AuthorEdit answerSpreadOffer(const Book &numbering, const std::string &pageID, bool take);
AuthorEdit keepSeparate(const std::string &pageID);

// Every fixable layout issue of an edition fixed; an edition other than the
// main one has its text sizes fitted first.
AuthorEdit fixAll(const Book &book, const std::string &lang);

// The live edits once they end: a dragged text place, typed text (its
// edition goes to the run, not into the command), a picture put on a page
// (for one edition when `lang` is given).
AuthorEdit moveTextPlace(const Book &numbering, const std::string &pageID,
                         const std::string &blockID, const NRect &zone);
AuthorEdit editText(const Book &numbering, const std::string &pageID, const std::string &blockID,
                    const std::string &lang, const std::string &text);
AuthorEdit putPicture(const Book &numbering, const std::string &pageID, const std::string &path,
                      const std::optional<std::string> &lang);

} // namespace AuthorEdits

} // namespace plumet
