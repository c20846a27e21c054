#include "History/Git/Received/GitConfig.hpp"

#include <algorithm>
#include <charconv>

namespace plumet {

std::string_view GitSetting::section() const {
    auto first = name.find('.');
    return first == std::string::npos ? std::string_view()
                                      : std::string_view(name).substr(0, first);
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
    return last == std::string::npos ? std::string_view(name)
                                     : std::string_view(name).substr(last + 1);
}

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isKeyChar(char c) { return isAlpha(c) || (c >= '0' && c <= '9') || c == '-'; }
// git's own notion of a blank, which knows no vertical tab or form feed; a
// line feed, which git counts as one too, ends lines and is read apart.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The text one character at a time as git reads a file: a carriage return
// before a line feed read as the line feed alone, and the end as a line feed
// each time it is read. The line counts as git's does, whose number a fault
// is told by: one more at each line feed, and at each reading of the end.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return ended_; }
    std::size_t line() const { return line_; }

    char next() {
        if (at_ >= text_.size()) {
            ended_ = true;
            ++line_;
            return '\n';
        }
        char c = text_[at_++];
        if (c == '\r' && at_ < text_.size() && text_[at_] == '\n')
            c = text_[at_++];
        if (c == '\n')
            ++line_;
        return c;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    bool ended_ = false;
};

// Where git stops, with the line it names.
struct Fault {
    std::size_t line;
};

// A line that ends before its header or quoted value does: git names the
// line it began on, not the one the line feed leads to.
[[noreturn]] void unfinishedLine(const Reader &reader) { throw Fault{reader.line() - 1}; }

// The rest of "[section "subsection"]" from the blank after the section:
// the subsection as written, a backslash taking the next character as it
// stands, then the closing bracket straight after the quote.
void readSubsection(Reader &reader, char c, std::string &name) {
    do {
        if (c == '\n')
            unfinishedLine(reader);
        c = reader.next();
    } while (isBlank(c) || c == '\n');
    if (c != '"')
        throw Fault{reader.line()};
    name += '.';
    while (true) {
        c = reader.next();
        if (c == '\n')
            unfinishedLine(reader);
        if (c == '"')
            break;
        if (c == '\\') {
            c = reader.next();
            if (c == '\n')
                unfinishedLine(reader);
        }
        name += c;
    }
    if (reader.next() != ']')
        throw Fault{reader.line()};
}

// "[section]", "[section "subsection"]" or "[section.subsection]", the
// opening bracket read: the name in lower case but for a quoted subsection,
// which follows a dot as written. The section may be empty or begin with a
// dot ("[ "x"]", "[.name]"): git reads both; only "[]" names nothing.
std::string readHeader(Reader &reader) {
    std::string name;
    while (true) {
        char c = reader.next();
        if (reader.atEnd())
            throw Fault{reader.line()};
        if (c == ']')
            break;
        if (isBlank(c) || c == '\n') {
            readSubsection(reader, c, name);
            break;
        }
        if (!isKeyChar(c) && c != '.')
            throw Fault{reader.line()};
        name += lower(c);
    }
    if (name.empty())
        throw Fault{reader.line()};
    return name;
}

// A value after its "=": blanks around it dropped, those inside kept as
// spaces, quotes taken out, the four escapes read, a backslash before a
// line feed (or before the end) joining the next line, and a comment outside
// quotes dropped.
std::string readValue(Reader &reader) {
    std::string value;
    bool quoted = false;
    bool comment = false;
    std::size_t blanks = 0;
    while (true) {
        char c = reader.next();
        if (c == '\n') {
            if (quoted)
                unfinishedLine(reader);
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
                throw Fault{reader.line()};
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

// git hands a name and a value on as C strings: a NUL ends them.
void cutAtNUL(std::string &text) { text.resize(std::min(text.find('\0'), text.size())); }

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

} // namespace

GitConfig::Parsed GitConfig::parse(std::string_view text) {
    Parsed parsed;
    Reader reader(text);
    // "<section>[.<subsection>]." once a header is read; a key before any
    // header stands alone, as git reads it.
    std::string prefix;
    bool comment = false;
    std::size_t markRead = 0;
    try {
        while (true) {
            char c = reader.next();
            // A byte order mark opens the text or is no part of it; a part
            // of one is a fault.
            if (markRead < byteOrderMark.size()) {
                if (c == byteOrderMark[markRead]) {
                    ++markRead;
                    continue;
                }
                if (markRead > 0)
                    throw Fault{reader.line()};
                markRead = byteOrderMark.size();
            }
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
                prefix = readHeader(reader) + '.';
                continue;
            }
            if (!isAlpha(c))
                throw Fault{reader.line()};
            GitSetting setting{prefix, std::nullopt, reader.line()};
            setting.name += lower(c);
            while (true) {
                c = reader.next();
                if (reader.atEnd() || !isKeyChar(c))
                    break;
                setting.name += lower(c);
            }
            while (c == ' ' || c == '\t')
                c = reader.next();
            if (c != '\n') {
                if (c != '=')
                    throw Fault{reader.line()};
                setting.value = readValue(reader);
            }
            cutAtNUL(setting.name);
            if (setting.value)
                cutAtNUL(*setting.value);
            parsed.settings.push_back(std::move(setting));
        }
    } catch (const Fault &fault) {
        parsed.faultLine = fault.line;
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
