/*
 * Teaches the book what its pictures show. learnFromPictures builds a prompt listing the given
 * pages and sends it with their rendered images to ChatGPT, whichever provider writes the text. It
 * then runs the reply's commands on the book and returns the result as an Outcome. applyLearnt
 * merges such a learnt book into the book as it is now. It carries over only what the learning
 * changed compared with `before`, so the author's later edits elsewhere stay.
 */
#include "AI/AIEditor.hpp"

#include "AI/AIReply.hpp"
#include "AI/AITools.hpp"
#include "Commands/CommandRunner.hpp"
#include "Layout/LayoutEngine.hpp"

#include <algorithm>

namespace plumet {

static std::string learningTask(const Book &book, const std::vector<Page> &pages) {
    std::string main = book.mainLanguage();
    std::string text(AIPrompts::rules);
    text += "\n\nTASK: the attached images are pages of this book, in order: ";
    bool first = true;
    for (const Page &page : pages) {
        // Pages outside the reading order have no number and are left out of the list; `first`
        // keeps the comma off the first entry.
        std::optional<std::size_t> number = book.number(page.id);
        if (!number)
            continue;
        text += (first ? "page " : ", page ") + std::to_string(*number);
        first = false;
    }
    text += ".\n";
    text += "1) Describe the art style in one or two sentences (`art-style <<< … >>>`).\n";
    text += "2) For every recurring character write one `character <id> name " + main +
            " <name> name en <English name> <<< … >>>` ";
    text += "with a precise, reusable description of how they look (species, size, fur/clothes "
            "colours, ears, legs, tail, eyes) so a picture ";
    text += "generator draws them the same every time.\n";
    text += "3) For each attached page write `picture <page> <<< … >>>`: what the illustration "
            "shows, one or two sentences.\n\n";
    return text;
}

AIEditor::Outcome AIEditor::learnFromPictures(const Book &book, const std::vector<Page> &pages,
                                              const std::vector<std::filesystem::path> &renders) {
    std::string prompt = learningTask(book, pages);
    LayoutEngine engine(book, root_);
    // With no report and an empty focus, every block is listed in detail, even though `compact` is
    // set.
    prompt += AIPrompts::listing(book, engine, book.mainLanguage(), nullptr, {}, true);

    // Only ChatGPT looks at pictures, whichever provider writes the text.
    AIReply reply =
        AIReply::parse(AITools::ask(AIProvider::chatgpt, prompt, renders, AITools::textTimeout));
    Outcome outcome;
    CommandRunner runner = applyReply(book, reply.commands, book.mainLanguage(), outcome);
    outcome.book = std::move(runner.book);
    outcome.log = std::move(runner.log);
    outcome.touched = std::move(runner.touched);
    outcome.said = {reply.text};
    return outcome;
}

Book AIEditor::applyLearnt(Book current, const Book &before, const Book &learnt) {
    // The art style is copied only when the learning changed it, so an unchanged result never
    // overwrites the author's newer style.
    if (learnt.artStyle != before.artStyle)
        current.artStyle = learnt.artStyle;

    auto byID = [](std::vector<CharacterSpec> &list, const std::string &id) {
        return std::find_if(list.begin(), list.end(),
                            [&](const CharacterSpec &spec) { return spec.id == id; });
    };
    // Only characters in `learnt` are visited, so a character the learning dropped is never
    // removed from `current`.
    std::vector<CharacterSpec> started = before.characters;
    for (const CharacterSpec &character : learnt.characters) {
        auto old = byID(started, character.id);
        // A character identical to its state in `before` was not learnt anew and is skipped; a new
        // or changed one replaces the current entry with that id or is appended.
        if (old != started.end() && *old == character)
            continue;
        auto now = byID(current.characters, character.id);
        if (now != current.characters.end())
            *now = character;
        else
            current.characters.push_back(character);
    }

    for (const auto &[id, page] : learnt.pages) {
        const Page *old = before.pages.get(id);
        Page *now = current.pages.get(id);
        // A description is copied only to pages still in `current`, and only when the page is new
        // in `learnt` or its description differs from `before`.
        if (now && (!old || old->picture != page.picture))
            now->picture = page.picture;
    }
    return current;
}

} // namespace plumet
