#include "AI/AIPrompts.hpp"
#include "Base/Unicode.hpp"

#include <vector>

namespace plumet::AIPrompts {

// The page's text for the prompt: every block's text in the edition, else in
// the main language, blocks with neither left out, joined with line feeds.
static std::string pageText(const Page &page, std::string_view lang, std::string_view main) {
    std::string joined;
    bool first = true;
    for (const TextBlock &block : page.blocks) {
        const std::string *text = block.text.get(lang);
        if (!text || text->empty())
            text = block.text.get(main);
        if (!text || text->empty())
            continue;
        if (!first)
            joined += '\n';
        joined += *text;
        first = false;
    }
    return joined;
}

// A character is on the page when the start of one of its names occurs in the
// page's text (short names must occur whole), or its whole name occurs in the
// picture's description. Both tests ignore letter case.
static bool mentioned(const CharacterSpec &character, const std::string &lowerText,
                      const std::string &lowerDescription) {
    std::vector<std::string_view> names{character.id};
    for (const auto &[lang, name] : character.names)
        names.push_back(name);
    for (std::string_view name : names) {
        if (name.empty())
            continue;
        if (lowerText.find(Unicode::lowercased(Unicode::firstGraphemes(name, 5))) !=
            std::string::npos)
            return true;
        if (lowerDescription.find(Unicode::lowercased(name)) != std::string::npos)
            return true;
    }
    return false;
}

// The English name, else any other name, else the id.
static std::string promptName(const CharacterSpec &character) {
    if (const std::string *english = character.names.get("en"); english && !english->empty())
        return *english;
    for (const auto &[lang, name] : character.names) {
        if (!name.empty())
            return name;
    }
    return character.id;
}

static std::string oneLine(std::string text) {
    for (char &c : text) {
        if (c == '\n')
            c = ' ';
    }
    return text;
}

std::string picturePrompt(const Book &book, const Page &page, std::string_view lang) {
    std::string main = book.mainLanguage();
    std::string text = pageText(page, lang, main);
    std::size_t number = book.number(page.id).value_or(0);

    std::string prompt = "Children's picture-book illustration for page " + std::to_string(number) +
                         " of \"" + book.titleFor(lang) + "\".\n";
    if (!book.artStyle.empty())
        prompt += "Art style: " + book.artStyle + "\n";

    std::string lowerText = Unicode::lowercased(text);
    std::string lowerDescription = Unicode::lowercased(page.picture);
    std::vector<const CharacterSpec *> cast;
    for (const CharacterSpec &character : book.characters) {
        if (mentioned(character, lowerText, lowerDescription))
            cast.push_back(&character);
    }
    // A page that names nobody may still show anyone: describe them all.
    if (cast.empty()) {
        for (const CharacterSpec &character : book.characters)
            cast.push_back(&character);
    }
    if (!cast.empty()) {
        prompt += "Characters (draw them exactly like this, the same on every page):\n";
        for (const CharacterSpec *character : cast)
            prompt += "- " + promptName(*character) + ": " + character->look + "\n";
    }

    prompt +=
        "Scene: " +
        (page.picture.empty() ? std::string("illustrate this moment of the story") : page.picture) +
        "\n";
    if (!text.empty()) {
        prompt += "The page's text, for context only (do NOT write it in the picture): \"" +
                  oneLine(text) + "\"\n";
    }
    prompt += "Composition: " + std::string(promptSpace(page.pageTemplate)) + " ";
    prompt += page.spread ? "Wide 2:1 picture covering two facing pages; keep faces and important "
                            "objects away from the centre fold."
                          : "Square picture.";
    return prompt;
}

} // namespace plumet::AIPrompts
