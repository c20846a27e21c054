#pragma once

#include "AI/AIPrompts.hpp"
#include "AI/AIProvider.hpp"
#include "Check/Issue.hpp"
#include "Commands/ParsedCommand.hpp"
#include "Model/Book.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plumet {

struct CommandRunner;

// Carries out an AI task on one book folder through the provider's outside
// tool: an edit asked for in plain words (prompt, reply, commands, check, and
// more rounds while problems remain), a new language edition with its text
// size fitted and too-long texts shortened, and descriptions learnt from the
// page images. It never saves or commits: every task returns an `Outcome`
// and the caller decides what becomes of it. One editor per task, used on
// one thread; every task blocks that thread while the tool works.
class AIEditor {
  public:
    // The result of a task.
    struct Outcome {
        Book book;                        // the book after the task
        std::vector<std::string> said;    // the prose of every reply that had any
        std::vector<std::string> applied; // the source of every command applied
        std::vector<std::string> log;     // the log lines of the applied commands
        AIPrompts::PageSet touched;       // the pages the applied commands changed
        std::vector<Issue> remaining;     // the problems the task leaves open
        // Every change from the task's book to `book` as commands of the
        // language, in the order they were applied, in the task's edition:
        // the pages that were in the book before a reply are named by their
        // ids, and each picture a command brought in by its place in the
        // book, so that the commands mean the same in a book whose pages
        // have moved since. Run on the task's book they make `book`.
        std::vector<ParsedCommand> commands;

        bool operator==(const Outcome &) const = default;
    };

    // The earlier conversation of an edit, oldest first: who spoke, and what.
    using Conversation = AIPrompts::Conversation;

    // The most rounds an edit may take (at least 1).
    int maxRounds = 3;
    // Told a one-line status before each request to the AI and before a new
    // edition is fitted.
    std::function<void(const std::string &)> progress = [](const std::string &) {};

    AIEditor(AIProvider provider, std::filesystem::path root);

    AIProvider provider() const { return provider_; }
    const std::filesystem::path &root() const { return root_; }

    // The first prompt of an edit as it is sent (`AIPrompts::editPrompt`),
    // with a new engine over the book and this editor's folder. Never fails.
    std::string prompt(const Book &book, const std::string &request, std::string_view lang,
                       const AIPrompts::PageSet &focus, const Conversation &chat) const;

    // Asks for the request, applies the reply's commands to a copy of the
    // book, checks the edition, and while commands failed or errors remain on
    // the touched pages (or spreads open on the wrong side) shows the AI what
    // went wrong, for at most `maxRounds` rounds. Throws the AI tool's error
    // unchanged; the work of earlier rounds is then dropped.
    Outcome edit(const Book &book, const std::string &request, std::string_view lang,
                 const AIPrompts::PageSet &focus, const Conversation &chat);

    // Makes the edition `lang` (appended to the languages when new): the
    // main-language texts go to the AI five pages at a time, skipped pages
    // once more, then the edition's text size is fitted and texts that still
    // do not fit are shortened. `remaining` holds the errors of a final check
    // of the edition. Throws the AI tool's error.
    Outcome translate(const Book &book, std::string_view lang);

    // Fits the edition's text size into the outcome's `book.sizes` and,
    // while pages still overflow at the smallest size, asks the AI (at most
    // twice) to shorten them. Adds its messages to `log`, the commands it
    // applied to `applied` and `commands` (the fitting last, as "fit-sizes")
    // and their pages to `touched`. Throws the AI tool's error.
    void fitAndShorten(Outcome &outcome, std::string_view lang);

    // Shows ChatGPT (whatever this editor's provider) the rendered images of
    // `pages` (one file per page, same order) with a listing of the book, and
    // applies the art style, character and picture descriptions it writes.
    // `said` holds exactly the reply's prose. Throws the AI tool's error.
    Outcome learnFromPictures(const Book &book, const std::vector<Page> &pages,
                              const std::vector<std::filesystem::path> &renders);

    // What learning from the pictures learnt, from `before` (the book it
    // started from) to `learnt` (its outcome's book), made in `current`, the
    // book as it is when the answer comes: a changed art style, each new or
    // changed character (by id, a new one added at the end) and each changed
    // picture description of a page `current` still has. The rest of
    // `current`, changed meanwhile or not, stays as it is.
    static Book applyLearnt(Book current, const Book &before, const Book &learnt);

    // The change a task made from `before` to the outcome's book, made in
    // `current`, the book as it is when the outcome comes (the author may
    // have gone on editing meanwhile): the outcome's commands run in order
    // on `current` in the task's edition `lang`, over the book folder `root`.
    // When nothing changed meanwhile, the outcome's book itself. Throws
    // CommandError, saying why for the author, when the change no longer
    // applies: a command fails on `current`, the change would write over a
    // part of the book that was changed meanwhile, or the commands would now
    // change a part the task left alone (the pages they name moved). Writes
    // no file.
    static Book applyOutcome(const Book &current, const Book &before, const Outcome &outcome,
                             std::string_view lang, const std::filesystem::path &root);

  private:
    // A reply's commands applied in order by a runner over a copy of `book`
    // in `lang`, which is returned. Each command that succeeds adds its source
    // to the outcome's `applied` and itself, naming what it met, to its
    // `commands`; one that fails is skipped, and noted in `failed` (its
    // source, ": " and its message) when that is given. Commands that do not
    // parse count as none.
    CommandRunner applyReply(const Book &book, std::string_view commands, std::string_view lang,
                             Outcome &outcome, std::vector<std::string> *failed = nullptr) const;

    AIProvider provider_;
    std::filesystem::path root_;
};

} // namespace plumet
