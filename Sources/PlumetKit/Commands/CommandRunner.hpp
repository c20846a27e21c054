#pragma once

#include "Base/Unicode.hpp"
#include "Commands/CommandOrigin.hpp"
#include "Commands/ParsedCommand.hpp"
#include "Layout/TextUnits.hpp"
#include "Model/Book.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plumet {

// Applies commands of the command language to its own copy of a book. It
// writes no book file: whoever made it decides what becomes of `book` (the
// session saves it as one version, the AI editor keeps it as a round's result).
// A value: copying a runner copies its book.
struct CommandRunner {
    // Over a copy of `book`. Without a language, the runner addresses the
    // book's first language, or "en" when the book has none. The origin says
    // whose script it runs; it defaults to the narrower rights of an AI reply,
    // so only a caller that runs the author's own script widens them.
    CommandRunner(Book book, std::filesystem::path root,
                  std::optional<std::string> lang = std::nullopt,
                  CommandOrigin origin = CommandOrigin::ai);

    // The book being edited; changed by every successful command.
    Book book;
    // The book folder; read by the commands that copy pictures or lay out pages.
    std::filesystem::path root;
    // The edition that commands address when they name none.
    std::string lang;
    // Whose script this is: an AI reply may only bring in pictures from inside
    // the book folder, the author's own script any regular file.
    CommandOrigin origin = CommandOrigin::ai;
    // One line per change, in the order made. Holders only read it.
    std::vector<std::string> log;
    // The pages that commands changed, created, moved or deleted. Holders only
    // read it.
    std::set<std::string, Unicode::CanonicalLess> touched;
    // Called before each picture is copied into the book folder, with the
    // name its copy is about to get (relative to the book folder, a name in
    // "images" that nothing has yet) and the file it is copied from, so
    // that a holder that writes the book can note the copy first; may throw,
    // and the picture is then not copied.
    std::function<void(const std::string &copy, const std::filesystem::path &source)>
        beforeCopyingIn;
    // Where a picture's copy is written before it takes its name whole (a
    // folder on the book's file system, there when the copy is made), so
    // that a run killed half way leaves no part of a copy in the book;
    // absent: written in place.
    std::optional<std::filesystem::path> copyTemporaries;
    // Told, while a command runs, what each of its arguments that names a
    // page or a picture file turned out to mean: the argument itself (a view
    // of the command's own argument, so that a holder can tell which one it
    // was) and the id of the page it names, or the place in the book of the
    // picture it brought in ("images/…"). A holder can write the command
    // again naming what it met, so that it means the same in a book whose
    // pages have moved since.
    std::function<void(std::string_view argument, const std::string &meant)> resolved;

    // Parses the whole script first (a parse error changes nothing), then
    // applies its commands in order. The first command that fails stops the
    // run and its error is thrown; the changes of the commands before it stay
    // in `book`.
    void run(std::string_view script);

    // Applies one command. Throws CommandError; a failing command leaves the
    // book, the log and the touched pages as they were.
    void apply(const ParsedCommand &command);

    // The page a reference names (a position in the reading order, with or
    // without "#", or a page id); throws CommandError "No page "…"." when the
    // reference is absent or names no page.
    Page page(std::optional<std::string_view> reference) const;

    // Stores the page under its id, replacing the old one, and marks it touched.
    void put(Page page);

    // The page's 1-based position in the reading order; 0 when it is not in it.
    int num(std::string_view pageID) const;

    // True for one of the book's languages or one of the common edition codes.
    bool isLang(std::string_view word) const;

    // Brings a picture file named in a command into the book and returns its
    // book-relative path, "images/" and a file name. A file already directly in
    // the book's "images" folder is used where it lies; any other is copied
    // there under its name with "-" for spaces, or with "-2", "-3"… before the
    // extension when that name is taken, never replacing a file. A path is
    // looked for as written ("/…", "~/…"), else inside the book folder, else
    // in the current directory. Only regular files count, and for a script
    // from an AI reply only files inside the book folder; anything else fails
    // with CommandError "No picture file <path>.". A failing copy throws the
    // file system's error. Changes nothing in the runner.
    std::string importImage(std::string_view path) const;

    // Cuts one text block of the page in two where the layout engine says its
    // text in the runner's edition stops fitting (or in a balanced place),
    // keeps the first part and moves the rest, in every edition at the same
    // proportion, to the facing page of a two-page picture or to a new page
    // right after it. The block is the first one named `blockID`, else the
    // first. Throws CommandError, changing nothing, when there is nothing to
    // split or the text cannot be cut.
    void split(const Page &page, std::optional<std::string_view> blockID);

    // Gives every overflowing text of the edition room without shrinking it:
    // a grown cloud where the template allows it, else a split. Never throws;
    // a failed split becomes a log line.
    void autofix(std::string_view lang);

    // Splits a text page before every two-page picture that starts on a
    // right-hand page, so that it opens as a spread again. Never throws.
    void fixSpreadSides(std::string_view lang);

    // Moves `count` whole paragraphs from the start (`first`) or the end of
    // the text of `from`'s first block to `to`'s first block, in every edition
    // at once: after the target's text when they come from the start, before
    // it when they come from the end. A target without blocks gets one; an
    // edition without text on the source is left alone. Throws CommandError
    // "Page <n> has no text." for a source without blocks. Stores both pages
    // and logs one line.
    void moveText(const Page &from, bool first, long long count, const Page &to);

    // A cut of text units into a kept and a moved text whose kept part is as
    // near as possible to `target` characters (a unit counting its characters
    // plus one for its line break). A single unit is cut between sentences,
    // the parts joined with spaces; several units are cut between units,
    // keeping at most `maxKeep` and never cutting right after a heading (one
    // unit is kept when no cut is allowed). Ties go to the shorter kept part.
    // None without units, or for one unit of fewer than two sentences.
    static std::optional<std::pair<std::string, std::string>>
    balancedCut(const std::vector<TextUnit> &units, long long target, long long maxKeep);

    // Cuts a text so that about `fraction` (0 to 1) of its characters are
    // kept, between lines, or between sentences when it has at most two lines
    // (each sentence then standing on its own line). A text of fewer than two
    // pieces is kept whole and nothing moves.
    static std::pair<std::string, std::string> cut(const std::string &text, double fraction);

    // The page nearest in the reading order to the given one (itself
    // included) whose picture can carry a text page: a cloud page with its own
    // picture that is not half of a two-page picture. Of two at the same
    // distance, the earlier; none for a page outside the reading order.
    std::optional<Page> nearestCloudPage(std::string_view pageID) const;
};

} // namespace plumet
