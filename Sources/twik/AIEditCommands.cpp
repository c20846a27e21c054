#include "AIEditCommands.hpp"

#include "AICommands.hpp"
#include "CheckLines.hpp"
#include "CommandTable.hpp"
#include "OpenBook.hpp"
#include "Output.hpp"
#include "ScriptText.hpp"

#include "AI/AIEditor.hpp"
#include "AI/AIPrompts.hpp"
#include "AI/AIReply.hpp"
#include "Base/Unicode.hpp"
#include "Model/LanguageNames.hpp"

namespace twik {

int askAI(Arguments &args) {
    plumet::AIProvider provider = providerOption(args);
    auto lang = args.opt("--lang");
    auto page = args.opt("--page");
    requirePositionals(args, 2);
    auto session = openBook(args[0], BookUse::change);
    const plumet::Book &book = session.book();
    const std::string &request = args[1];

    plumet::AIEditor editor(provider, session.root());
    editor.progress = printProgress;
    // An unknown page is no error: the AI simply has no page in view.
    plumet::AIPrompts::PageSet focus;
    if (page) {
        if (auto id = book.pageID(*page); id && book.pages.contains(*id))
            focus.insert(*id);
    }
    auto outcome = editor.edit(book, request, langOrMain(lang, book), focus, {});
    for (const std::string &said : outcome.said)
        print("AI: " + said);
    for (const std::string &line : outcome.log)
        print("  " + line);
    auto version = session.commit(
        outcome.book, "AI: " + std::string(plumet::Unicode::firstGraphemes(request, 80)));
    print(version ? "Version " + shortID(version->id) : "Nothing changed.");
    for (const plumet::Issue &issue : outcome.remaining)
        print("still: " + issue.message);
    return 0;
}

// One edition after another, each committed as it is made: a failure keeps
// the editions made before it.
int translateBook(Arguments &args) {
    plumet::AIProvider provider = providerOption(args);
    requirePositionals(args, 2);
    auto session = openBook(args[0], BookUse::change);
    for (const std::string &code : args.from(1)) {
        plumet::AIEditor editor(provider, session.root());
        editor.progress = printProgress;
        auto outcome = editor.translate(session.book(), code);
        for (const std::string &line : outcome.log)
            print(line);
        session.commit(outcome.book, plumet::LanguageNames::name(code) + " edition");
        for (const plumet::Issue &issue : outcome.remaining)
            print("still: " + issue.message);
    }
    return 0;
}

// The prompt an edit would begin with, without focus or conversation.
int printEditPrompt(Arguments &args) {
    auto lang = args.opt("--lang");
    requirePositionals(args, 2);
    auto session = openBook(args[0], BookUse::reading);
    const plumet::Book &book = session.book();
    print(plumet::AIPrompts::editPrompt(book, *session.sharedEngine(), args[1],
                                        langOrMain(lang, book), {}, {},
                                        plumet::AIPrompts::EditPromptForm::printed));
    return 0;
}

// A saved reply applied like one: its commands may only bring in pictures
// from inside the book folder.
int applyReply(Arguments &args) {
    auto lang = args.opt("--lang");
    std::string message = args.opt("-m").value_or("AI edit");
    requirePositionals(args, 2);
    auto session = openBook(args[0], BookUse::change);
    plumet::AIReply reply = plumet::AIReply::parse(readTextFile(args[1]));
    print("AI: " + reply.text);
    auto result = session.run(reply.commands, lang, message, plumet::CommandOrigin::ai);
    for (const std::string &line : result.log)
        print("  " + line);
    print(checkSummary(session, lang));
    return 0;
}

} // namespace twik
