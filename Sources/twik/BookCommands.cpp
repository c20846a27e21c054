#include "BookCommands.hpp"

#include "CheckLines.hpp"
#include "Failure.hpp"
#include "OpenBook.hpp"
#include "Output.hpp"
#include "PageCommands.hpp"
#include "Paths.hpp"
#include "ScriptText.hpp"

#include "Base/ProcessMemory.hpp"
#include "Check/CheckReport.hpp"
#include "Model/TrimSize.hpp"
#include "Session/BookSession.hpp"

#include <string>

namespace twik {

static int newBook(Arguments &args) {
    std::string title = args.opt("--title").value_or("Untitled");
    std::string lang = args.opt("--lang").value_or("en");
    const plumet::TrimSize &trim =
        plumet::TrimSize::named(args.opt("--trim").value_or("square-8.5"));
    requirePositionals(args, 1);
    auto session = plumet::BookSession::create(fileAddress(args[0]), title, lang, trim);
    print("New book " + session.root().string() + " (" + session.history().kind() + " history).");
    return 0;
}

static int importBook(Arguments &args) {
    auto title = args.opt("--title");
    requirePositionals(args, 2);
    // The analyses of a new book's pictures take and free large blocks on
    // every core: the freed memory is kept for them (a first import of 32
    // pages took a tenth longer giving it back, for 30 MB less at its peak).
    plumet::ProcessMemory::keepFreedMemory();
    auto imported =
        plumet::BookSession::importPDF(fileAddress(args[0]), fileAddress(args[1]), title);
    for (const auto &note : imported.notes)
        print(note);
    print(checkSummary(imported.session, std::nullopt));
    return 0;
}

static int runScript(Arguments &args) {
    auto lang = args.opt("--lang");
    auto message = args.opt("-m");
    requirePositionals(args, 2);
    // The run refuses, before its script runs, a book it cannot read whole.
    auto session = openBook(args[0], BookUse::changeAtOnce);
    std::string script = readScript(args[1]);
    auto result = session.run(script, lang, message, plumet::CommandOrigin::author);
    for (const auto &line : result.log)
        print(line);
    if (result.version)
        print("Version " + shortID(result.version->id) + ": " + result.version->message);
    else
        print("Nothing changed.");
    print(checkSummary(session, lang));
    return 0;
}

// Exits with 2 when the check found an error, so that scripts can stop on it.
static int checkBook(Arguments &args) {
    auto lang = args.opt("--lang");
    requirePositionals(args, 1);
    // The check tells of each book file it cannot read, among its findings.
    auto session = openBook(args[0], BookUse::asFound);
    plumet::CheckReport report = session.check(editionsToCheck(lang));
    print(report.text(session.book()));
    int errors = report.errors();
    int warnings = report.warnings();
    int notes = static_cast<int>(report.issues.size()) - errors - warnings;
    print("— " + std::to_string(errors) + " error(s), " + std::to_string(warnings) +
          " warning(s), " + std::to_string(notes) + " note(s).");
    return errors > 0 ? 2 : 0;
}

static int fitSizes(Arguments &args) {
    requirePositionals(args, 1);
    auto session = openBook(args[0], BookUse::changeAtOnce);
    auto langs = args.from(1);
    if (langs.empty())
        langs = session.book().languages;
    std::string script = "fit-sizes";
    for (const auto &lang : langs)
        script += " " + lang;
    auto result = session.run(script, std::nullopt, std::string("Fitted text sizes"),
                              plumet::CommandOrigin::author);
    for (const auto &line : result.log)
        print(line);
    return 0;
}

std::vector<Command> bookCommands() {
    return {{"new", newBook},     {"import", importBook}, {"check", checkBook},
            {"run", runScript},   {"export", exportBook}, {"render", renderPage},
            {"sheet", drawSheet}, {"fit", fitSizes},      {"layout", dumpLayout}};
}

} // namespace twik
