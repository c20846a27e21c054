#include "HistoryCommands.hpp"

#include "Failure.hpp"
#include "OpenBook.hpp"
#include "Output.hpp"

#include "History/BookDiff.hpp"
#include "History/VersionFiles.hpp"
#include "Storage/BookIO.hpp"

#include <chrono>
#include <ctime>
#include <string>

namespace twik {

// A version's time as "yyyy-MM-dd HH:mm" in the local time zone.
static std::string localMinute(std::chrono::system_clock::time_point date) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return "0000-00-00 00:00";
    auto two = [](int value) { return std::string(value < 10 ? "0" : "") + std::to_string(value); };
    std::string year = std::to_string(local.tm_year + 1900);
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return year + "-" + two(local.tm_mon + 1) + "-" + two(local.tm_mday) + " " +
           two(local.tm_hour) + ":" + two(local.tm_min);
}

static int listHistory(Arguments &args) {
    requirePositionals(args, 1);
    auto session = openBook(args[0], BookUse::asFound);
    for (const auto &version : session.history().log(50))
        print(shortID(version.id) + "  " + localMinute(version.date) + "  " + version.message);
    return 0;
}

static int undoOrRedo(Arguments &args, bool undo) {
    requirePositionals(args, 1);
    // Undo and redo refuse, naming it, to write into or remove from what
    // they cannot look at.
    auto session = openBook(args[0], BookUse::changeAtOnce);
    auto version = undo ? session.undo() : session.redo();
    print(version ? version->message : std::string("Nothing to ") + (undo ? "undo." : "redo."));
    return 0;
}

static int undoChange(Arguments &args) { return undoOrRedo(args, true); }
static int redoChange(Arguments &args) { return undoOrRedo(args, false); }

// The book at the newest of the listed versions whose id begins with
// `typed`; fails with "No version " and the argument as typed, or with the
// history's reason when it refuses to read that version (a path that is no
// file of a book, a file larger than any of its kind), and throws the
// history's error when it cannot read a version it listed: that version is
// there, and what it holds is not known.
static plumet::Book bookAtVersion(const plumet::BookSession &session,
                                  const std::vector<plumet::Version> &versions,
                                  const std::string &typed) {
    for (const auto &version : versions) {
        if (version.id.compare(0, typed.size(), typed) != 0)
            continue;
        try {
            if (auto source = session.history().source(version.id))
                return plumet::BookIO::load(*source);
        } catch (const plumet::VersionRefused &refused) {
            fail(refused.what());
        } catch (const plumet::CommandError &) {
            throw;
        } catch (const std::exception &) {
        }
        break;
    }
    fail("No version " + typed);
}

// A before or after text on one line: each line break shown as " ⏎ ".
static std::string oneLine(const std::string &text) {
    std::string line;
    for (char c : text) {
        if (c == '\n')
            line += " \u23CE ";
        else
            line += c;
    }
    return line;
}

static int diffVersions(Arguments &args) {
    requirePositionals(args, 2);
    // Two versions are compared without the folder; a version and the book
    // as it stands only with the whole book.
    const bool withFolder = args.count() <= 2;
    auto session = openBook(args[0], withFolder ? BookUse::reading : BookUse::asFound);
    auto versions = session.history().log(500);
    plumet::Book from = bookAtVersion(session, versions, args[1]);
    plumet::Book to = withFolder ? session.book() : bookAtVersion(session, versions, args[2]);
    for (const auto &change : plumet::BookDiff::changes(from, to)) {
        print("• " + change.what);
        if (change.before)
            print("  \u2212 " + oneLine(*change.before));
        if (change.after)
            print("  + " + oneLine(*change.after));
    }
    return 0;
}

std::vector<Command> historyCommands() {
    return {{"history", listHistory},
            {"undo", undoChange},
            {"redo", redoChange},
            {"diff", diffVersions}};
}

} // namespace twik
