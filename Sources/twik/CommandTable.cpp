/*
 * Joins the book, AI and history groups in that order and holds the check each handler makes once
 * its options are read.
 */
#include "CommandTable.hpp"

#include "AICommands.hpp"
#include "BookCommands.hpp"
#include "Failure.hpp"
#include "HistoryCommands.hpp"

namespace twik {

std::vector<Command> commandTable() {
    std::vector<Command> table;
    for (auto group : {bookCommands, aiCommands, historyCommands}) {
        auto commands = group();
        table.insert(table.end(), commands.begin(), commands.end());
    }
    return table;
}

void requirePositionals(const Arguments &args, std::size_t needed) {
    // Refusing options first lets "--help" show usage even with too few positionals.
    args.refuseUnknownOptions();
    if (args.count() < needed)
        failWithUsage();
}

} // namespace twik
