// The verbs that change a book's pages as wholes: adding, deleting and moving
// pages, their templates, pictures and picture descriptions, and two-page
// pictures.
#include "Commands/CommandNumbers.hpp"
#include "Commands/CommandVerbs.hpp"

#include "Model/CommandError.hpp"
#include "Model/LanguageNames.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace plumet::CommandVerbs {

// A template's title as log lines use it: "text in a cloud".
static std::string lowerTitle(Template pageTemplate) {
    std::string text(title(pageTemplate));
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

static void eraseFromOrder(Book &book, const std::string &id) {
    std::erase_if(book.order, [&](const std::string &entry) { return sameText(entry, id); });
}

// The new page of insert-page: the template and picture the command asks for,
// and one empty text block in the template's place unless it is picture-only.
static Page newPage(const CommandRunner &runner, Template pageTemplate,
                    std::optional<std::string> image, const Page &reference) {
    Page page{.id = runner.book.newPageID(reference.id),
              .pageTemplate = pageTemplate,
              .image = std::move(image)};
    if (std::optional<NRect> zone = defaultZone(pageTemplate))
        page.blocks.push_back(emptyTextBlock(*zone));
    // A cloud page without a picture borrows the picture and the text place of
    // the nearest cloud page, so that it does not stand empty.
    if (pageTemplate != Template::cloud || page.image)
        return page;
    std::optional<Page> neighbour = runner.nearestCloudPage(reference.id);
    if (!neighbour)
        return page;
    page.image = neighbour->image;
    page.images = neighbour->images;
    if (!neighbour->blocks.empty())
        page.blocks.front().zone = neighbour->blocks.front().zone;
    return page;
}

void insertPage(CommandRunner &runner, const ParsedCommand &command) {
    const auto &args = command.args;
    if (args.size() < 2 || (args[0] != "after" && args[0] != "before"))
        throw CommandError(
            "insert-page: use  insert-page after|before <page> [template <t>] [image <file>]");
    Page reference = runner.page(args[1]);

    Template pageTemplate = reference.pageTemplate;
    std::optional<std::string> image;
    for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "template") {
            pageTemplate = fromString<Template>(args[i + 1]).value_or(pageTemplate);
        } else if (args[i] == "image") {
            image = runner.importImage(args[i + 1]);
        }
    }

    Page page = newPage(runner, pageTemplate, std::move(image), reference);
    std::vector<std::string> &order = runner.book.order;
    std::size_t index = runner.book.number(reference.id).value_or(1) - 1;
    if (args[0] == "after")
        ++index;
    index = std::min(index, order.size());
    std::string id = page.id;
    runner.put(std::move(page));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(index), id);
    runner.log.push_back("New page " + std::to_string(index + 1) + " (" + id + "), " +
                         lowerTitle(pageTemplate) + ".");
}

void deletePage(CommandRunner &runner, const ParsedCommand &command) {
    Page page = runner.page(argument(command, 0));
    int number = runner.num(page.id);
    eraseFromOrder(runner.book, page.id);
    runner.book.pages.erase(page.id);
    // Its file goes with the next save; its pictures stay in the book folder.
    runner.touched.insert(page.id);
    runner.log.push_back("Deleted page " + std::to_string(number) + " (" + page.id + ").");
}

void movePage(CommandRunner &runner, const ParsedCommand &command) {
    const auto &args = command.args;
    std::optional<long long> position;
    if (args.size() >= 3 && args[1] == "to")
        position = CommandNumbers::parseInteger(args[2]);
    if (!position)
        throw CommandError("move-page: use  move-page <page> to <n>");
    Page page = runner.page(args[0]);

    std::vector<std::string> &order = runner.book.order;
    eraseFromOrder(runner.book, page.id);
    // Positions before the first or past the last put the page first or last.
    std::size_t index = 0;
    if (*position > 1)
        index = std::min(static_cast<unsigned long long>(*position - 1),
                         static_cast<unsigned long long>(order.size()));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(index), page.id);
    runner.touched.insert(page.id);
    runner.log.push_back("Moved " + page.id + " to page " + std::to_string(*position) + ".");
}

void setTemplate(CommandRunner &runner, const ParsedCommand &command) {
    Page page = runner.page(argument(command, 0));
    std::optional<Template> pageTemplate;
    if (command.args.size() >= 2)
        pageTemplate = fromString<Template>(command.args[1]);
    if (!pageTemplate) {
        std::string names;
        for (Template each : allTemplates)
            names += (names.empty() ? "" : ", ") + std::string(toString(each));
        throw CommandError("template: one of " + names);
    }

    page.pageTemplate = *pageTemplate;
    // Only the first block moves to the template's place; a picture-only page
    // keeps its blocks where they are.
    if (std::optional<NRect> zone = defaultZone(*pageTemplate)) {
        if (page.blocks.empty())
            page.blocks.push_back(emptyTextBlock(*zone));
        else
            page.blocks.front().zone = *zone;
    }
    int number = runner.num(page.id);
    runner.put(std::move(page));
    runner.log.push_back(pageLine(number, lowerTitle(*pageTemplate) + "."));
}

void image(CommandRunner &runner, const ParsedCommand &command) {
    Page page = runner.page(argument(command, 0));
    const auto &args = command.args;
    if (args.size() < 2)
        throw CommandError("image: use  image <page> <file> [<lang>]");
    std::string path = runner.importImage(args[1]);

    int number = runner.num(page.id);
    std::string line;
    if (args.size() >= 3) {
        // One edition's own picture; the code need not be an edition yet.
        page.images.insert_or_assign(args[2], path);
        line = pageLine(number, "own " + LanguageNames::name(args[2]) + " picture.");
    } else {
        page.image = path;
        line = pageLine(number, "new picture.");
    }
    runner.put(std::move(page));
    runner.log.push_back(line);
}

void picture(CommandRunner &runner, const ParsedCommand &command) {
    Page page = runner.page(argument(command, 0));
    page.picture = bodyOrWords(command, 1);
    int number = runner.num(page.id);
    runner.put(std::move(page));
    runner.log.push_back(pageLine(number, "picture description."));
}

void spread(CommandRunner &runner, const ParsedCommand &command) {
    const auto &args = command.args;
    if (args.size() < 2 || (args[1] != "on" && args[1] != "off"))
        throw CommandError("spread: use  spread <page> on|off");
    Page named = runner.page(args[0]);
    const Book &book = runner.book;
    std::optional<std::size_t> number = book.number(named.id);
    // A page outside the reading order has no facing page: nothing to do.
    if (!number)
        return;

    // The right half of a two-page picture stands for the pair it ends.
    std::size_t firstIndex = *number - 1;
    Page first = named;
    if (named.spread == SpreadSide::right && firstIndex > 0) {
        if (const Page *previous = book.pages.get(book.order[firstIndex - 1])) {
            first = *previous;
            --firstIndex;
        }
    }
    int firstNumber = runner.num(first.id);
    const Page *next =
        firstIndex + 1 < book.order.size() ? book.pages.get(book.order[firstIndex + 1]) : nullptr;
    if (!next)
        throw CommandError("Page " + std::to_string(firstNumber) +
                           " is the last page: a two-page picture needs the next page too.");
    Page second = *next;
    std::string pages =
        "Pages " + std::to_string(firstNumber) + "–" + std::to_string(runner.num(second.id)) + ": ";

    std::string line;
    if (args[1] == "on") {
        first.spread = SpreadSide::left;
        second.spread = SpreadSide::right;
        second.image = first.image;
        second.images = first.images;
        line = pages + "one picture across both pages.";
    } else {
        if (first.spread == SpreadSide::left)
            first.spread.reset();
        if (second.spread == SpreadSide::right)
            second.spread.reset();
        line = pages + (first.spreadSuggested ? "kept as separate pages."
                                              : "no longer a two-page picture.");
    }
    first.spreadSuggested = false;
    runner.put(std::move(first));
    runner.put(std::move(second));
    runner.log.push_back(line);
}

} // namespace plumet::CommandVerbs
