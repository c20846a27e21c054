/*
 * Parses a story's Markdown line by line. A front matter block opened by "---" on the first line
 * is skipped up to its closing "---". The first "# " heading becomes the title. Each picture line
 * starts a new scene, and other non-blank lines gather into paragraphs joined by single spaces. A
 * blank line, heading, picture or the end of the file closes a paragraph and adds it to the latest
 * scene, and text before the first picture is dropped.
 */
#include "SampleStory.hpp"

#include <fstream>
#include <sstream>

static std::string trimmed(const std::string &text) {
    const char *blanks = " \t\r";
    std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return "";
    // For "  ab \r", begin is 2 and the last non-blank is 3, which gives "ab".
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// "![description](path/NN.jpg)" gives the description and "NN.jpg".
static bool pictureReference(const std::string &line, SampleStory::Scene &scene) {
    if (line.rfind("![", 0) != 0)
        return false;
    std::size_t close = line.find("](");
    std::size_t end = line.rfind(')');
    if (close == std::string::npos || end == std::string::npos || end < close)
        return false;
    std::string path = line.substr(close + 2, end - close - 2);
    scene.description = trimmed(line.substr(2, close - 2));
    // "../images/01.jpg" gives "01.jpg"; with no slash, npos + 1 wraps to 0 and the whole path is
    // kept.
    scene.picture = trimmed(path.substr(path.find_last_of('/') + 1));
    return !scene.picture.empty();
}

std::optional<SampleStory> SampleStory::read(const std::filesystem::path &markdown) {
    std::ifstream in(markdown, std::ios::binary);
    if (!in)
        return std::nullopt;
    SampleStory story;
    std::string line;
    bool inFrontMatter = false;
    bool firstLine = true;
    std::string paragraph;
    auto endParagraph = [&] {
        if (paragraph.empty() || story.scenes.empty())
            return paragraph.clear();
        std::string &text = story.scenes.back().text;
        text += (text.empty() ? "" : "\n\n") + paragraph;
        paragraph.clear();
    };
    while (std::getline(in, line)) {
        std::string clean = trimmed(line);
        if (firstLine && clean == "---") {
            inFrontMatter = true;
            firstLine = false;
            continue;
        }
        firstLine = false;
        if (inFrontMatter) {
            // The block ends at the next "---" line, and an unclosed block swallows the rest of
            // the file.
            inFrontMatter = clean != "---";
            continue;
        }
        if (clean.rfind("# ", 0) == 0) {
            endParagraph();
            // Only the first heading names the story; later headings just close the paragraph.
            if (story.title.empty())
                story.title = trimmed(clean.substr(2));
            continue;
        }
        Scene scene;
        if (pictureReference(clean, scene)) {
            endParagraph();
            story.scenes.push_back(scene);
            continue;
        }
        if (clean.empty()) {
            endParagraph();
            continue;
        }
        paragraph += (paragraph.empty() ? "" : " ") + clean;
    }
    endParagraph();
    return story;
}
