/*
 * Gives a message the form git's commit records and the subject git's log shows, both by walking
 * the text line by line and trimming the blanks at each line's end.
 */
#include "History/Git/GitMessage.hpp"

namespace plumet {

static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string GitMessage::cleaned(std::string_view message) {
    message = message.substr(0, message.find('\0'));
    std::string text;
    bool emptyBefore = false;
    while (!message.empty()) {
        // A last line with no "\n" ends at the text's end, and remove_prefix is clamped to what is
        // left.
        std::size_t end = std::min(message.find('\n'), message.size());
        std::string_view line = message.substr(0, end);
        message.remove_prefix(std::min(end + 1, message.size()));
        while (!line.empty() && isBlank(line.back()))
            line.remove_suffix(1);
        if (line.empty()) {
            emptyBefore = true;
            continue;
        }
        // A run of empty lines is written as one "\n" only before a later line and only once text
        // exists: "\n\nA \n\n\nB\n\n" gives "A\n\nB\n".
        if (emptyBefore && !text.empty())
            text += '\n';
        emptyBefore = false;
        text += line;
        text += '\n';
    }
    return text;
}

std::string GitMessage::subject(std::string_view cleaned) {
    std::string subject;
    while (!cleaned.empty()) {
        std::size_t end = std::min(cleaned.find('\n'), cleaned.size());
        std::string_view line = cleaned.substr(0, end);
        cleaned.remove_prefix(std::min(end + 1, cleaned.size()));
        while (!line.empty() && isBlank(line.back()))
            line.remove_suffix(1);
        // The first empty line ends the subject: "A\nB\n\nC\n" gives "A B".
        if (line.empty())
            break;
        if (!subject.empty())
            subject += ' ';
        subject += line;
    }
    return subject;
}

} // namespace plumet
