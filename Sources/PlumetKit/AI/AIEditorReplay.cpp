// An outcome made again on the book as it is when it comes: the author may
// have gone on editing while the AI worked, and neither the author's changes
// nor the task's may be lost without a word.
#include "AI/AIEditor.hpp"

#include "Commands/CommandRunner.hpp"
#include "Model/CommandError.hpp"
#include "Model/LanguageNames.hpp"

#include <functional>
#include <set>

namespace plumet {

namespace {

// One facet of a book that a change may make on its own, named as the author
// reads it, and whether two books hold it alike.
struct Facet {
    std::string name;
    std::function<bool(const Book &, const Book &)> same;
};

using IDs = std::set<std::string, Unicode::CanonicalLess>;

// The four books an outcome is weighed with.
struct Books {
    const Book &before;   // the book the task started from
    const Book &made;     // the task's outcome
    const Book &current;  // the book when the outcome came
    const Book &replayed; // the outcome's commands run on `current`

    // An id or a code found in any of them.
    template <class Collect> IDs gathered(Collect collect) const {
        IDs ids;
        for (const Book *book : {&before, &made, &current, &replayed})
            collect(*book, ids);
        return ids;
    }
};

bool sameWords(const std::string &a, const std::string &b) { return sameText(a, b); }

// Two optional things alike: both absent, or both present and equal.
template <class T, class Compare> bool alike(const T *a, const T *b, Compare compare) {
    if (!a || !b)
        return !a && !b;
    return compare(*a, *b);
}

const CharacterSpec *character(const Book &book, const std::string &id) {
    for (const CharacterSpec &spec : book.characters) {
        if (sameText(spec.id, id))
            return &spec;
    }
    return nullptr;
}

const TextBlock *block(const Book &book, const std::string &pageID, const std::string &blockID) {
    const Page *page = book.pages.get(pageID);
    return page ? page->block(blockID) : nullptr;
}

std::vector<std::string> blockIDs(const Page &page) {
    std::vector<std::string> ids;
    for (const TextBlock &each : page.blocks)
        ids.push_back(each.id);
    return ids;
}

// "page 4", numbered as the current book has it, else as the others did.
std::string pageName(const Books &books, const std::string &id) {
    for (const Book *book : {&books.current, &books.before, &books.made}) {
        if (std::optional<std::size_t> number = book->number(id))
            return "page " + std::to_string(*number);
    }
    return "page " + id;
}

void bookFacets(const Books &books, std::vector<Facet> &facets) {
    auto add = [&](std::string name, std::function<bool(const Book &, const Book &)> same) {
        facets.push_back({std::move(name), std::move(same)});
    };
    IDs titles = books.gathered([](const Book &book, IDs &ids) {
        for (const auto &[lang, title] : book.title)
            ids.insert(lang);
    });
    for (const std::string &lang : titles) {
        add("the " + LanguageNames::name(lang) + " title", [lang](const Book &a, const Book &b) {
            return alike(a.title.get(lang), b.title.get(lang), sameWords);
        });
    }
    add("the book's editions",
        [](const Book &a, const Book &b) { return sameText(a.languages, b.languages); });
    add("the page size", [](const Book &a, const Book &b) { return a.trim == b.trim; });
    add("the text style", [](const Book &a, const Book &b) { return a.style == b.style; });
    IDs sized = books.gathered([](const Book &book, IDs &ids) {
        for (const auto &[lang, size] : book.sizes)
            ids.insert(lang);
    });
    for (const std::string &lang : sized) {
        add("the " + LanguageNames::name(lang) + " text size",
            [lang](const Book &a, const Book &b) {
                return alike(a.sizes.get(lang), b.sizes.get(lang), std::equal_to<>());
            });
    }
    add("the cover", [](const Book &a, const Book &b) { return a.cover == b.cover; });
    add("the art style",
        [](const Book &a, const Book &b) { return sameText(a.artStyle, b.artStyle); });
    IDs characters = books.gathered([](const Book &book, IDs &ids) {
        for (const CharacterSpec &spec : book.characters)
            ids.insert(spec.id);
    });
    for (const std::string &id : characters) {
        add("the character " + id, [id](const Book &a, const Book &b) {
            return alike(character(a, id), character(b, id), std::equal_to<>());
        });
    }
    add("the order of the pages",
        [](const Book &a, const Book &b) { return sameText(a.order, b.order); });
}

void pageFacets(const Books &books, const std::string &id, std::vector<Facet> &facets) {
    std::string page = pageName(books, id);
    // A facet of the page alike in two books: the page absent from both, or
    // present in both with that facet alike.
    auto add = [&](std::string name, std::function<bool(const Page &, const Page &)> same) {
        facets.push_back({std::move(name), [id, same](const Book &a, const Book &b) {
                              return alike(a.pages.get(id), b.pages.get(id), same);
                          }});
    };
    add(page, [](const Page &, const Page &) { return true; });
    add(page + "'s layout",
        [](const Page &a, const Page &b) { return a.pageTemplate == b.pageTemplate; });
    add(page + "'s picture", [](const Page &a, const Page &b) {
        return sameText(a.image, b.image) && a.images == b.images;
    });
    add(page + "'s two-page picture", [](const Page &a, const Page &b) {
        return a.spread == b.spread && a.spreadSuggested == b.spreadSuggested;
    });
    add(page + "'s picture description",
        [](const Page &a, const Page &b) { return sameText(a.picture, b.picture); });
    add(page + "'s text places",
        [](const Page &a, const Page &b) { return sameText(blockIDs(a), blockIDs(b)); });

    IDs blocks = books.gathered([&](const Book &book, IDs &ids) {
        if (const Page *found = book.pages.get(id)) {
            for (const TextBlock &each : found->blocks)
                ids.insert(each.id);
        }
    });
    for (const std::string &blockID : blocks) {
        facets.push_back({page + "'s text place", [id, blockID](const Book &a, const Book &b) {
                              return alike(block(a, id, blockID), block(b, id, blockID),
                                           [](const TextBlock &x, const TextBlock &y) {
                                               return x.fit == y.fit && x.zone == y.zone;
                                           });
                          }});
        IDs langs = books.gathered([&](const Book &book, IDs &ids) {
            if (const TextBlock *found = block(book, id, blockID)) {
                for (const auto &[lang, text] : found->text)
                    ids.insert(lang);
            }
        });
        for (const std::string &lang : langs) {
            auto text = [=](const Book &book) -> const std::string * {
                const TextBlock *found = block(book, id, blockID);
                return found ? found->text.get(lang) : nullptr;
            };
            facets.push_back({page + "'s " + LanguageNames::name(lang) + " text",
                              [text](const Book &a, const Book &b) {
                                  return alike(text(a), text(b), sameWords);
                              }});
        }
    }
}

// Every facet of the four books that a change may make on its own.
std::vector<Facet> facetsOf(const Books &books) {
    std::vector<Facet> facets;
    bookFacets(books, facets);
    IDs pages = books.gathered([](const Book &book, IDs &ids) {
        for (const auto &[id, page] : book.pages)
            ids.insert(id);
    });
    for (const std::string &id : pages)
        pageFacets(books, id, facets);
    return facets;
}

// The outcome's commands run in order on the current book; the first that
// fails there stops it.
Book replayed(const Book &current, const AIEditor::Outcome &outcome, std::string_view lang,
              const std::filesystem::path &root) {
    CommandRunner runner(current, root, std::string(lang), CommandOrigin::ai);
    // Every picture the commands bring in is already in the book, where the
    // task put it: nothing is copied in again.
    runner.beforeCopyingIn = [](const std::string &, const std::filesystem::path &) {
        throw CommandError("The picture it names is no longer where it was put.");
    };
    for (const ParsedCommand &command : outcome.commands) {
        try {
            runner.apply(command);
        } catch (const std::exception &error) {
            throw CommandError("The book changed meanwhile, and \"" + command.source +
                               "\" no longer applies to it: " + error.what());
        }
    }
    return std::move(runner.book);
}

} // namespace

Book AIEditor::applyOutcome(const Book &current, const Book &before, const Outcome &outcome,
                            std::string_view lang, const std::filesystem::path &root) {
    if (current == before)
        return outcome.book;
    if (outcome.book == before)
        return current;
    Book replay = replayed(current, outcome, lang, root);
    Books books{before, outcome.book, current, replay};
    for (const Facet &facet : facetsOf(books)) {
        bool madeByTheTask = !facet.same(before, outcome.book);
        bool changedMeanwhile = !facet.same(before, current);
        // The task's change would write over the author's.
        if (madeByTheTask && changedMeanwhile && !facet.same(outcome.book, current))
            throw CommandError("It changes " + facet.name + ", which was changed meanwhile.");
        // The commands now reach a part the task left alone: the pages they
        // name have moved, or a fix finds more to do in the changed book.
        if (!madeByTheTask && !facet.same(current, replay))
            throw CommandError("The book changed meanwhile, and its commands would now change " +
                               facet.name + " too.");
    }
    return replay;
}

} // namespace plumet
