/*
 * Translates a book's main-language text into another edition, then fits and shortens it.
 * translate adds the language if needed and collects the pages in reading order that have
 * main-language text. It sends them five at a time to the text provider and runs each reply's
 * commands on a working copy. Pages the replies left untouched are retried once in one batch.
 * fitAndShorten then picks one text size for the edition and asks for up to two shortening rounds.
 * Finally a check of the new edition keeps its errors in `remaining`.
 */
#include "AI/AIEditor.hpp"

#include "AI/AIReply.hpp"
#include "AI/AITools.hpp"
#include "Check/Checker.hpp"
#include "Check/Fitter.hpp"
#include "Commands/CommandRunner.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Model/LanguageNames.hpp"

#include <algorithm>

namespace plumet {

static std::string_view textIn(const TextBlock &block, std::string_view lang) {
    // A block lacking the language yields an empty view; otherwise the view points into the block
    // and must not outlive it.
    const std::string *text = block.text.get(lang);
    return text ? std::string_view(*text) : std::string_view();
}

static bool hasText(const Page &page, std::string_view lang) {
    return std::any_of(page.blocks.begin(), page.blocks.end(),
                       [&](const TextBlock &block) { return !textIn(block, lang).empty(); });
}

// A page's position (from 1) in the reading order, 0 outside it.
static std::string position(const Book &book, std::string_view pageID) {
    return std::to_string(book.number(pageID).value_or(0));
}

// One block of a request: where it is, how many characters fit, its text.
static std::string blockEntry(const Book &book, std::string_view pageID, const TextBlock &block,
                              int capacity, std::string_view text) {
    // For example: "[page 3 block b1, capacity 120 chars]", a line feed, the text, then a blank
    // line.
    return "[page " + position(book, pageID) + " block " + block.id + ", capacity " +
           std::to_string(capacity) + " chars]\n" + std::string(text) + "\n\n";
}

// The fixed part of the translation request; the pages and their texts follow.
static std::string translationTask(const Book &book, std::string_view lang, bool withTitle) {
    std::string main = book.mainLanguage();
    std::string code(lang);
    std::string text(AIPrompts::rules);
    text += "\n\nTASK: translate this children's picture book from " + LanguageNames::name(main) +
            " into " + LanguageNames::name(lang) + " ";
    text += "for the " + code +
            " edition. Translate faithfully and completely, the way a good children's book "
            "translator would: ";
    text += "every sentence, every detail, every line of dialogue and every name stays — do not "
            "shorten, simplify, merge or retell, ";
    text += "and do not invent. Natural, warm, read-aloud language (not word for word); keep the "
            "author's headings' meaning, the book ";
    text += "titles mentioned in the story, paragraph breaks, dialogue lines and \"# \" headings. "
            "Each block shows its capacity in ";
    text += "characters: it is a limit, not a target — only if a translation would exceed it, "
            "tighten wording, never content. ";
    text += "Use the target language's own punctuation for dialogue (English: quotation marks, "
            "not dashes).\n";
    if (!book.characters.empty()) {
        text += "Character names: ";
        bool first = true;
        for (const CharacterSpec &character : book.characters) {
            // A character with no main-language name is listed by its id; a known translation
            // follows as "name = translation".
            const std::string *name = character.names.get(main);
            text += (first ? "" : "; ") + (name ? *name : character.id);
            if (const std::string *translated = character.names.get(lang))
                text += " = " + *translated;
            first = false;
        }
        text += "\n";
    }
    text += "Write one `text <page> <block> " + code +
            "` command per block below, in a ```plumet block";
    // The title is asked for only when the caller says so: the first batch, or a retry while the
    // edition still has no title.
    if (withTitle) {
        text += ", plus `title " + code + " <<<…>>>` for the title \"" + book.titleFor(main) + "\"";
    }
    text += ". No other commands.\n\n";
    return text;
}

AIEditor::Outcome AIEditor::translate(const Book &book, std::string_view lang) {
    // `working` aliases `outcome.book`, so every batch and the later fitting change the outcome
    // directly.
    Outcome outcome{.book = book};
    Book &working = outcome.book;
    std::string code(lang);
    // The language is added only when missing, and the addition is recorded as a command so that
    // running the commands again adds it too.
    if (std::find(working.languages.begin(), working.languages.end(), code) ==
        working.languages.end()) {
        working.languages.push_back(code);
        outcome.commands.push_back(ParsedCommand::make("language", {"add", code}));
    }
    std::string main = working.mainLanguage();
    std::string name = LanguageNames::name(lang);
    LayoutEngine engine(working, root_);

    std::vector<std::string> toTranslate;
    for (const Page &page : working.orderedPages()) {
        if (hasText(page, main))
            toTranslate.push_back(page.id);
    }

    // One batch: its pages' main-language texts out, the commands back in.
    auto runBatch = [&](const std::vector<std::string> &batch, bool withTitle) {
        // The label names the first and last page of the batch; a retry batch may skip pages
        // inside that range.
        progress("Translating pages " + position(working, batch.front()) + "–" +
                 position(working, batch.back()) + " into " + name + "…");
        std::string prompt = translationTask(working, lang, withTitle);
        for (const std::string &id : batch) {
            const Page *page = working.pages.get(id);
            // An id no longer in the book is skipped.
            if (!page)
                continue;
            for (const TextBlock &block : page->blocks) {
                std::string_view source = textIn(block, main);
                if (source.empty())
                    continue;
                prompt +=
                    blockEntry(working, id, block,
                               engine.capacity(*page, block, main, working.style.size), source);
            }
        }
        AIReply reply = AIReply::parse(AITools::ask(provider_, prompt, {}, AITools::textTimeout));
        CommandRunner runner = applyReply(working, reply.commands, lang, outcome);
        // Taking the runner's book lets each later batch build its prompt on the texts already
        // translated.
        working = std::move(runner.book);
        outcome.touched.insert(runner.touched.begin(), runner.touched.end());
    };

    // Batches of five: for 12 pages they are [0,5), [5,10) and [10,12), and only the first asks
    // for the title.
    for (std::size_t start = 0; start < toTranslate.size(); start += 5) {
        std::size_t end = std::min(start + 5, toTranslate.size());
        runBatch({toTranslate.begin() + long(start), toTranslate.begin() + long(end)}, start == 0);
    }

    auto untranslated = [&] {
        std::vector<std::string> left;
        for (const std::string &id : toTranslate) {
            // A page counts as translated once any command touched it; whether every block got
            // text is not checked here.
            if (!outcome.touched.contains(id))
                left.push_back(id);
        }
        return left;
    };
    if (std::vector<std::string> retry = untranslated(); !retry.empty())
        runBatch(retry, working.title.get(lang) == nullptr);
    if (std::vector<std::string> left = untranslated(); !left.empty()) {
        std::string numbers;
        for (const std::string &id : left) {
            // Pages no longer in the reading order have no number and are missing from this list.
            if (std::optional<std::size_t> number = working.number(id))
                numbers += (numbers.empty() ? "" : ", ") + std::to_string(*number);
        }
        outcome.log.push_back("Not translated (try again): pages " + numbers);
    }
    // The count is every page the commands touched, including those touched on the retry.
    outcome.log.push_back("Translated " + std::to_string(outcome.touched.size()) + " pages into " +
                          name + ".");

    fitAndShorten(outcome, lang);

    LayoutEngine checking(working, root_);
    CheckReport report = Checker::check(working, checking, std::vector<std::string>{code},
                                        Checker::FolderFiles::left);
    for (const Issue &issue : report.issues) {
        if (issue.level == Issue::Level::error)
            outcome.remaining.push_back(issue);
    }
    return outcome;
}

// Fitting picks one size for the whole edition and stores it in `sizes`. Pages that overflow even
// at the smallest size are then sent for shortening, for at most two rounds. The fit is redone
// after each round, and its new overflow list decides whether another round runs.
void AIEditor::fitAndShorten(Outcome &outcome, std::string_view lang) {
    Book &book = outcome.book;
    std::string name = LanguageNames::name(lang);
    progress("Fitting the " + name + " edition…");
    Fitter::Result fitted = Fitter::fit(book, root_, lang);
    book.sizes[std::string(lang)] = fitted.size;
    outcome.log.push_back(name + " edition: " + AIPrompts::fmt(fitted.size) + " pt on every page.");

    for (int attempt = 0; attempt < 2 && !fitted.stillOverflowing.empty(); ++attempt) {
        LayoutEngine engine(book, root_);
        std::string prompt(AIPrompts::rules);
        prompt += "\n\nTASK: these pages of the " + name +
                  " edition are too long for their place even at the smallest text size. ";
        prompt += "Shorten each to its capacity, keeping the meaning, the dialogue and the warmth. "
                  "One `text` command per block.\n\n";
        for (const std::string &id : fitted.stillOverflowing) {
            const Page *page = book.pages.get(id);
            if (!page)
                continue;
            for (const TextBlock &block : page->blocks) {
                // Every block of an overflowing page is listed, even one with no text in `lang`,
                // with its capacity at the smallest size.
                prompt += blockEntry(book, id, block,
                                     engine.capacity(*page, block, lang, book.style.minSize),
                                     textIn(block, lang));
            }
        }
        progress("Shortening " + std::to_string(fitted.stillOverflowing.size()) + " page(s)…");
        AIReply reply = AIReply::parse(AITools::ask(provider_, prompt, {}, AITools::textTimeout));
        CommandRunner runner = applyReply(book, reply.commands, lang, outcome);
        book = std::move(runner.book);
        outcome.touched.insert(runner.touched.begin(), runner.touched.end());

        // Refitting after the shortened texts are applied both updates the stored size and gives
        // the next round its pages.
        fitted = Fitter::fit(book, root_, lang);
        book.sizes[std::string(lang)] = fitted.size;
        outcome.log.push_back("Shortened; " + name + " edition: " + AIPrompts::fmt(fitted.size) +
                              " pt.");
    }
    // The last fit was made on the texts as they end: fitting again makes the
    // same size, in whatever book the commands are run again.
    outcome.commands.push_back(ParsedCommand::make("fit-sizes", {std::string(lang)}));
}

} // namespace plumet
