#include "Platform/UserDefaults.hpp"

#include "Base/HomeFolder.hpp"
#include "Base/Unicode.hpp"
#include "Platform/FileSystem.hpp"

namespace plumet {

namespace fs = std::filesystem;

fs::path UserDefaults::file() { return HomeFolder::configFolder() / "talewick" / "settings.ini"; }

static std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A number written after an escape: digits of the base, as many as follow.
static char32_t escapedNumber(std::string_view raw, std::size_t &i, int base) {
    char32_t value = 0;
    for (; i < raw.size(); ++i) {
        char c = raw[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : base;
        if (digit >= base || value > 0x10FFFF)
            break;
        value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
    }
    return value;
}

// A value as Qt's INI format writes it: double quotes (anywhere) group text
// without being part of it, and backslash escapes are read everywhere, quoted
// or not: \a \b \f \n \r \t \v, \x and hexadecimal digits, \ and octal
// digits, and any other character after a backslash as itself. A leading
// "@@" stands for "@".
static std::string valueOf(std::string_view raw) {
    static constexpr std::string_view controls = "a\ab\bf\fn\nr\rt\tv\v";
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '"')
            continue;
        if (c != '\\' || i + 1 == raw.size()) {
            value += c;
            continue;
        }
        char escaped = raw[++i];
        if (escaped == 'x' || (escaped >= '0' && escaped <= '7')) {
            bool hex = escaped == 'x';
            if (hex)
                ++i;
            Unicode::appendUTF8(value, escapedNumber(raw, i, hex ? 16 : 8));
            --i;
            continue;
        }
        std::size_t control = controls.find(escaped);
        value +=
            control != std::string_view::npos && control % 2 == 0 ? controls[control + 1] : escaped;
    }
    if (value.starts_with("@@"))
        value.erase(0, 1);
    return value;
}

std::map<std::string, std::string, std::less<>> UserDefaults::parse(std::string_view text) {
    std::map<std::string, std::string, std::less<>> values;
    std::string section;
    for (std::string_view rawLine : Unicode::splitLines(text)) {
        std::string_view line = trimmed(rawLine);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = std::string(trimmed(line.substr(1, line.size() - 2)));
            if (section == "General")
                section.clear();
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = trimmed(line.substr(0, equals));
        if (key.empty())
            continue;
        std::string name = section.empty() ? std::string(key) : section + "/" + std::string(key);
        values[name] = valueOf(trimmed(line.substr(equals + 1)));
    }
    return values;
}

std::optional<std::string> UserDefaults::string(std::string_view key) {
    auto contents = FileSystem::readRegularFile(file());
    if (!contents)
        return std::nullopt;
    auto values = parse(*contents);
    auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

} // namespace plumet
