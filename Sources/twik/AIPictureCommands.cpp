#include "AIPictureCommands.hpp"

#include "AICommands.hpp"
#include "CommandTable.hpp"
#include "Failure.hpp"
#include "OpenBook.hpp"
#include "Output.hpp"

#include "AI/AIEditor.hpp"
#include "AI/AIPrompts.hpp"
#include "AI/LearnRenders.hpp"
#include "AI/PictureMaking.hpp"
#include "AI/WorkFolder.hpp"
#include "Commands/ParsedCommand.hpp"
#include "Model/LanguageNames.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace twik {

int printPicturePrompt(Arguments &args) {
    auto lang = args.opt("--lang");
    requirePositionals(args, 2);
    auto session = openBook(args[0], BookUse::reading);
    const plumet::Book &book = session.book();
    const plumet::Page &page = pageNamed(book, args[1]);
    print(plumet::AIPrompts::picturePrompt(book, page, langOrMain(lang, book)));
    return 0;
}

int makePicture(Arguments &args) {
    auto langOption = args.opt("--lang");
    auto edit = args.opt("--edit");
    bool clean = args.flag("--clean");
    requirePositionals(args, 2);
    auto session = openBook(args[0], BookUse::change);
    const plumet::Book &book = session.book();
    std::string lang = langOrMain(langOption, book);
    if (!plumet::LanguageNames::isCode(lang))
        fail("error: \"" + lang + "\" is not a language code.");
    const plumet::Page page = pageNamed(book, args[1]);

    // Cleaning wins over an edit; an edit is recorded as a new picture.
    plumet::PictureJob job = clean  ? plumet::PictureJob::clean()
                             : edit ? plumet::PictureJob::edit(*edit)
                                    : plumet::PictureJob::newPicture();
    plumet::PictureMaking::Options options{.forEditionOnly =
                                               langOption && *langOption != book.mainLanguage(),
                                           .progress = printProgress};
    // The picture waits outside the book until the image command brings it
    // in, with the version that puts it on the page: written into the book
    // first, it would be a change of the folder of its own.
    plumet::WorkFolder folder("plumet-picture-");
    std::filesystem::path made;
    try {
        made = plumet::PictureMaking::makeOutside(book, session.root(), page, lang, job,
                                                  folder.path(), options);
    } catch (const plumet::PictureMaking::NoPictureError &) {
        fail("Page has no picture to edit.");
    }
    std::vector<std::string> imageArgs{page.id, made.string()};
    if (options.forEditionOnly)
        imageArgs.push_back(lang);
    std::string message = plumet::PictureMaking::versionMessage(
        book, page, lang, job, plumet::PictureMaking::Wording::commandLine);
    auto result = session.run({plumet::ParsedCommand::make("image", std::move(imageArgs))}, lang,
                              message, plumet::CommandOrigin::author);
    for (const std::string &line : result.log)
        print(line);
    return 0;
}

int learnFromPictures(Arguments &args) {
    requirePositionals(args, 1);
    auto session = openBook(args[0], BookUse::change);
    // The page images live as long as the request needs them.
    plumet::LearnRenders renders(session.book(), session.root());
    plumet::AIEditor editor(plumet::AIProvider::chatgpt, session.root());
    auto outcome = editor.learnFromPictures(session.book(), renders.pages(), renders.renders());
    for (const std::string &line : outcome.log)
        print(line);
    session.commit(outcome.book, "Characters and pictures described by ChatGPT");
    return 0;
}

} // namespace twik
