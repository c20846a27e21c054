#include "Platform/UserDefaults.hpp"

#include "Base/Unicode.hpp"
#include "Platform/FileSystem.hpp"

#include <cstdlib>

namespace plumet {

namespace fs = std::filesystem;

fs::path UserDefaults::file() {
    fs::path base;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        base = config;
    // The XDG rule: a relative setting is invalid and is ignored.
    if (!base.is_absolute())
        base = FileSystem::homeFolder() / ".config";
    return base / "talewick" / "settings.ini";
}

static std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A value as written: quoted values lose their quotes and have their escapes
// read back; others are taken as they stand.
static std::string valueOf(std::string_view raw) {
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"')
        return std::string(raw);
    raw = raw.substr(1, raw.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c != '\\' || i + 1 == raw.size()) {
            value += c;
            continue;
        }
        char escaped = raw[++i];
        switch (escaped) {
        case 'n':
            value += '\n';
            break;
        case 't':
            value += '\t';
            break;
        case 'r':
            value += '\r';
            break;
        default:
            value += escaped;
        }
    }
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
