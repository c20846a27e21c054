#include "History/Git/Received/GitConfig.hpp"

#include <algorithm>
#include <charconv>

namespace plumet {

std::string_view GitSetting::section() const {
    return std::string_view(name).substr(0, name.find('.'));
}

std::optional<std::string_view> GitSetting::subsection() const {
    auto first = name.find('.');
    auto last = name.rfind('.');
    if (first == std::string::npos || first == last)
        return std::nullopt;
    return std::string_view(name).substr(first + 1, last - first - 1);
}

std::string_view GitSetting::key() const {
    auto last = name.rfind('.');
    return last == std::string::npos ? std::string_view() : std::string_view(name).substr(last + 1);
}

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isKeyChar(char c) { return isAlpha(c) || (c >= '0' && c <= '9') || c == '-'; }
// git's own notion of a blank: a line feed is never one here, it ends lines.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The text one character at a time, a carriage return before a line feed
// read as the line feed alone and the end as one last line feed, as git
// reads a file.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {
        if (text_.starts_with("\xEF\xBB\xBF"))
            text_.remove_prefix(3);
    }

    bool atEnd() const { return ended_; }
    std::size_t line() const { return line_; }

    char next() {
        if (at_ >= text_.size()) {
            ended_ = true;
            return '\n';
        }
        char c = text_[at_++];
        if (c == '\r' && at_ < text_.size() && text_[at_] == '\n')
            c = text_[at_++];
        if (c == '\n')
            ++line_;
        return c;
    }

    // The line a fault lies on: a line feed read to find it is not yet past.
    std::size_t faultLine(char last) const { return last == '\n' && !ended_ ? line_ - 1 : line_; }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    bool ended_ = false;
};

struct Fault {
    char last;
};

// "[section]", "[section "subsection"]" or "[section.subsection]", the
// opening bracket read: the name's start in lower case, with the quoted
// subsection as written after a dot.
std::string readHeader(Reader &reader) {
    std::string name;
    while (true) {
        char c = reader.next();
        if (reader.atEnd() || c == '\n')
            throw Fault{c};
        if (c == ']') {
            if (name.empty() || name.front() == '.')
                throw Fault{c};
            return name;
        }
        if (isBlank(c))
            break;
        if (!isKeyChar(c) && c != '.')
            throw Fault{c};
        name += lower(c);
    }
    if (name.empty())
        throw Fault{' '};
    char c = ' ';
    while (isBlank(c))
        c = reader.next();
    if (c != '"')
        throw Fault{c};
    name += '.';
    while (true) {
        c = reader.next();
        if (c == '\n')
            throw Fault{c};
        if (c == '"')
            break;
        if (c == '\\') {
            c = reader.next();
            if (c == '\n')
                throw Fault{c};
        }
        name += c;
    }
    c = reader.next();
    if (c != ']')
        throw Fault{c};
    return name;
}

// A value after its "=": blanks around it dropped, those inside kept as
// spaces, quotes taken out, the four escapes read, a backslash before a
// line feed joining the next line, and a comment outside quotes dropped.
std::string readValue(Reader &reader) {
    std::string value;
    bool quoted = false;
    bool comment = false;
    std::size_t blanks = 0;
    while (true) {
        char c = reader.next();
        if (c == '\n') {
            if (quoted)
                throw Fault{c};
            return value;
        }
        if (comment)
            continue;
        if (isBlank(c) && !quoted) {
            if (!value.empty())
                ++blanks;
            continue;
        }
        if (!quoted && (c == ';' || c == '#')) {
            comment = true;
            continue;
        }
        value.append(blanks, ' ');
        blanks = 0;
        if (c == '\\') {
            c = reader.next();
            switch (c) {
            case '\n':
                if (reader.atEnd())
                    throw Fault{c};
                continue;
            case 't':
                c = '\t';
                break;
            case 'b':
                c = '\b';
                break;
            case 'n':
                c = '\n';
                break;
            case '\\':
            case '"':
                break;
            default:
                throw Fault{c};
            }
            value += c;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        value += c;
    }
}

} // namespace

GitConfig::Parsed GitConfig::parse(std::string_view text) {
    Parsed parsed;
    if (text.find('\0') != std::string_view::npos) {
        std::size_t nul = text.find('\0');
        parsed.faultLine =
            1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + nul, '\n'));
        return parsed;
    }
    Reader reader(text);
    std::optional<std::string> section;
    bool comment = false;
    char c = '\n';
    try {
        while (true) {
            c = reader.next();
            if (c == '\n') {
                if (reader.atEnd())
                    return parsed;
                comment = false;
                continue;
            }
            if (comment || isBlank(c))
                continue;
            if (c == '#' || c == ';') {
                comment = true;
                continue;
            }
            if (c == '[') {
                section = readHeader(reader);
                continue;
            }
            if (!isAlpha(c) || !section)
                throw Fault{c};
            GitSetting setting{*section + '.', std::nullopt, reader.line()};
            while (isKeyChar(c)) {
                setting.name += lower(c);
                c = reader.next();
                if (reader.atEnd())
                    break;
            }
            while (c == ' ' || c == '\t')
                c = reader.next();
            if (c != '\n') {
                if (c != '=')
                    throw Fault{c};
                setting.value = readValue(reader);
            }
            parsed.settings.push_back(std::move(setting));
            if (reader.atEnd())
                return parsed;
        }
    } catch (const Fault &fault) {
        parsed.faultLine = reader.faultLine(fault.last);
    }
    return parsed;
}

std::optional<bool> GitConfig::boolean(const std::optional<std::string> &value) {
    if (!value)
        return true;
    std::string word(*value);
    std::transform(word.begin(), word.end(), word.begin(), lower);
    if (word == "true" || word == "yes" || word == "on")
        return true;
    if (word == "false" || word == "no" || word == "off" || word.empty())
        return false;
    long long number = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return number != 0;
}

} // namespace plumet
