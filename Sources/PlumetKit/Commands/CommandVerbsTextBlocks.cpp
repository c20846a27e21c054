// The verbs that change the text blocks of one page: a block's text in one
// edition, its place, how it fits, and adding and removing blocks.
#include "Commands/CommandNumbers.hpp"
#include "Commands/CommandVerbs.hpp"

#include "Layout/LayoutEngine.hpp"
#include "Model/CommandError.hpp"
#include "Model/LanguageNames.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace plumet::CommandVerbs {

static CommandError noTextBlock(int number, const std::string &blockID) {
    return CommandError("Page " + std::to_string(number) + " has no text block \"" + blockID +
                        "\".");
}

// Four arguments from `first` on as numbers, when all of them read as one.
static std::optional<std::array<double, 4>> fourNumbers(const ParsedCommand &command,
                                                        std::size_t first) {
    if (command.args.size() < first + 4)
        return std::nullopt;
    std::array<double, 4> values{};
    for (std::size_t i = 0; i < 4; ++i) {
        std::optional<double> value = CommandNumbers::parse(command.args[first + i]);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    return values;
}

void text(CommandRunner &runner, const ParsedCommand &command) {
    Page page = runner.page(argument(command, 0));
    if (!command.body)
        throw CommandError("text: give the text between <<< and >>>.");

    // A word is the edition when it is a language and no block of the page is
    // called so; otherwise it names the block. The last of each kind counts.
    std::string edition = runner.lang;
    std::optional<std::string> blockID;
    for (std::size_t i = 1; i < command.args.size(); ++i) {
        const std::string &word = command.args[i];
        if (runner.isLang(word) && !page.block(word))
            edition = word;
        else
            blockID = word;
    }

    if (page.blocks.empty()) {
        // A picture-only page has no place for text: it becomes a bottom page.
        if (page.pageTemplate == Template::picture)
            page.pageTemplate = Template::bottom;
        page.blocks.push_back(emptyTextBlock(textPlace(page.pageTemplate)));
    }
    int number = runner.num(page.id);
    TextBlock *block = blockID ? page.block(*blockID) : &page.blocks.front();
    if (!block)
        throw noTextBlock(number, *blockID);

    block->text.insert_or_assign(edition, *command.body);
    runner.put(std::move(page));
    std::vector<std::string> &languages = runner.book.languages;
    if (std::none_of(languages.begin(), languages.end(),
                     [&](const std::string &code) { return sameText(code, edition); }))
        languages.push_back(edition);
    runner.log.push_back(pageLine(number, "new " + LanguageNames::name(edition) + " text."));
}

// zone <page> <block> auto: the place the picture's own light area offers.
static void zoneFromPicture(CommandRunner &runner, const ParsedCommand &command) {
    Page page = runner.page(argument(command, 0));
    const std::string &blockID = command.args[1];
    TextBlock *block = page.block(blockID);
    int number = runner.num(page.id);
    if (!block)
        throw noTextBlock(number, blockID);
    std::optional<NRect> area =
        LayoutEngine(runner.book, runner.root).detectTextArea(page, runner.lang);
    if (!area)
        throw CommandError(pageLine(number, "the picture has no light area for text; the app's "
                                            "cloud will be used (fit bubble)."));
    block->zone = *area;
    block->fit = Fit::automatic;
    runner.put(std::move(page));
    runner.log.push_back(pageLine(number, "text place set to the picture's light area."));
}

void zone(CommandRunner &runner, const ParsedCommand &command) {
    const auto &args = command.args;
    if (args.size() == 3 && args[2] == "auto") {
        zoneFromPicture(runner, command);
        return;
    }
    Page page = runner.page(argument(command, 0));
    std::optional<std::array<double, 4>> values = fourNumbers(command, 2);
    TextBlock *block = args.size() >= 2 ? page.block(args[1]) : nullptr;
    if (!values || !block)
        throw CommandError("zone: use  zone <page> <block> <x> <y> <w> <h>");

    // A place may be given in fractions of the page or in percent.
    auto [x, y, w, h] = *values;
    if (x > 1 || y > 1 || w > 1 || h > 1) {
        x /= 100;
        y /= 100;
        w /= 100;
        h /= 100;
    }
    block->zone = NRect{x, y, w, h}.clamped();
    int number = runner.num(page.id);
    runner.put(std::move(page));
    runner.log.push_back(pageLine(number, "text zone moved."));
}

void fit(CommandRunner &runner, const ParsedCommand &command) {
    Page page = runner.page(argument(command, 0));
    const auto &args = command.args;
    std::optional<Fit> fit;
    TextBlock *block = nullptr;
    if (args.size() >= 3) {
        fit = fromString<Fit>(args[2]);
        block = page.block(args[1]);
    }
    if (!fit || !block)
        throw CommandError("fit: use  fit <page> <block> auto|bubble|box");

    block->fit = *fit;
    int number = runner.num(page.id);
    runner.put(std::move(page));
    runner.log.push_back(pageLine(number, "text " + std::string(toString(*fit)) + "."));
}

void addBlock(CommandRunner &runner, const ParsedCommand &command) {
    Page page = runner.page(argument(command, 0));
    // Numbers that do not all read as numbers are passed over: the block then
    // takes the template's place.
    NRect zone = textPlace(page.pageTemplate);
    if (std::optional<std::array<double, 4>> values = fourNumbers(command, 2)) {
        auto [x, y, w, h] = *values;
        zone = NRect{x, y, w, h}.clamped();
    }

    std::string id = "text" + std::to_string(page.blocks.size() + 1);
    while (page.block(id))
        id += "b";
    TextBlock block = emptyTextBlock(zone);
    block.id = id;
    page.blocks.push_back(std::move(block));
    int number = runner.num(page.id);
    runner.put(std::move(page));
    runner.log.push_back(pageLine(number, "new text block " + id + "."));
}

void removeBlock(CommandRunner &runner, const ParsedCommand &command) {
    Page page = runner.page(argument(command, 0));
    if (command.args.size() < 2)
        throw CommandError("remove-block: use  remove-block <page> <block>");
    const std::string &blockID = command.args[1];
    std::erase_if(page.blocks, [&](const TextBlock &block) { return sameText(block.id, blockID); });
    int number = runner.num(page.id);
    runner.put(std::move(page));
    // Logged even when no block had that name: the page has none now.
    runner.log.push_back(pageLine(number, "removed text block " + blockID + "."));
}

void moveText(CommandRunner &runner, const ParsedCommand &command) {
    // The whole shape is checked before any page is looked up. A negative
    // count has no meaning and is refused with the rest.
    const auto &args = command.args;
    auto to = std::find(args.begin(), args.end(), "to");
    std::optional<long long> count;
    if (args.size() >= 4)
        count = CommandNumbers::parseInteger(args[2]);
    if (!count || *count < 0 || to == args.end() || to + 1 == args.end())
        throw CommandError("move-text: use  move-text <page> first|last <n> to <page>");
    Page source = runner.page(args[0]);
    Page target = runner.page(*(to + 1));
    runner.moveText(source, args[1] == "first", *count, target);
}

void split(CommandRunner &runner, const ParsedCommand &command) {
    Page page = runner.page(argument(command, 0));
    runner.split(page, argument(command, 1));
}

} // namespace plumet::CommandVerbs
