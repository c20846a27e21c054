#include "AIPictureCommands.hpp"

#include "AICommands.hpp"
#include "CommandTable.hpp"
#include "Failure.hpp"
#include "OpenBook.hpp"
#include "Output.hpp"

#include "AI/AIEditor.hpp"
#include "AI/AIPrompts.hpp"
#include "AI/AITools.hpp"
#include "AI/LearnRenders.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Platform/FileCopy.hpp"

#include <chrono>

namespace twik {

int printPicturePrompt(Arguments &args) {
    auto lang = args.opt("--lang");
    requirePositionals(args, 2);
    auto session = openBook(args[0]);
    const plumet::Book &book = session.book();
    const plumet::Page &page = pageNamed(book, args[1]);
    print(plumet::AIPrompts::picturePrompt(book, page, langOrMain(lang, book)));
    return 0;
}

// The edition's code goes into a file name and a script line: letters, then
// optionally "-" and letters or digits ("en", "pt-BR", "zh-Hant", "es-419").
static bool isLanguageCode(std::string_view code) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    while (i < code.size() && letter(code[i]))
        ++i;
    if (i == 0)
        return false;
    if (i == code.size())
        return true;
    if (code[i] != '-' || i + 1 == code.size())
        return false;
    for (++i; i < code.size(); ++i) {
        if (!letter(code[i]) && !digit(code[i]))
            return false;
    }
    return true;
}

static const std::string cleaningText =
    "Edit the attached illustration: remove the white or light cloud-shaped panel(s) meant for "
    "text and continue the scene naturally in their place, so it is a clean illustration. Keep "
    "the characters, style, colours and composition identical. ";

int makePicture(Arguments &args) {
    auto langOption = args.opt("--lang");
    auto edit = args.opt("--edit");
    bool clean = args.flag("--clean");
    requirePositionals(args, 2);
    auto session = openBook(args[0]);
    const plumet::Book &book = session.book();
    std::string lang = langOrMain(langOption, book);
    if (!isLanguageCode(lang))
        fail("error: \"" + lang + "\" is not a language code.");
    const plumet::Page page = pageNamed(book, args[1]);

    plumet::LayoutEngine engine = session.engine();
    std::string prompt;
    std::vector<std::filesystem::path> references;
    if (edit || clean) {
        auto picture = engine.imageURL(page, lang);
        if (!picture)
            fail("Page has no picture to edit.");
        references.push_back(*picture);
        prompt = clean ? cleaningText + std::string(plumet::promptSpace(page.pageTemplate))
                       : "Edit the attached illustration: " + *edit +
                             ". Keep everything else exactly the same — characters, style, "
                             "colours, composition.";
        if (page.spread)
            prompt += " Keep the wide 2:1 format.";
    } else {
        prompt = plumet::AIPrompts::picturePrompt(book, page, lang);
        // The book's first pictures show the art style and the characters.
        for (const plumet::Page &other : book.orderedPages()) {
            if (references.size() == 2)
                break;
            if (auto picture = engine.imageURL(other, lang))
                references.push_back(*picture);
        }
    }

    print("… asking ChatGPT for a picture (about a minute)");
    auto made = plumet::AITools::makePicture(prompt, references, plumet::AITools::pictureTimeout);

    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    std::string name = page.id + "-" + lang + "-" + std::to_string(seconds) + ".png";
    std::filesystem::path copy = session.root() / "images" / name;
    switch (plumet::FileCopy::copyNew(made, copy)) {
    case plumet::FileCopy::Outcome::copied:
        break;
    case plumet::FileCopy::Outcome::targetTaken:
        fail("error: " + copy.string() + " already exists.");
    case plumet::FileCopy::Outcome::notRegular:
        fail("error: " + made.string() + " is not a picture file.");
    }

    std::string script = "image " + page.id + " images/" + name;
    if (langOption && *langOption != book.mainLanguage())
        script += " " + lang;
    std::string number = std::to_string(book.number(page.id).value_or(0));
    std::string message = clean ? "Page " + number + ": clean picture (" + lang + ")"
                                : "Page " + number + ": new picture";
    auto result = session.run(script, lang, message);
    for (const std::string &line : result.log)
        print(line);
    return 0;
}

int learnFromPictures(Arguments &args) {
    requirePositionals(args, 1);
    auto session = openBook(args[0]);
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
