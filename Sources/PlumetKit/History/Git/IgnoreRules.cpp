#include "History/Git/IgnoreRules.hpp"

#include <algorithm>
#include <array>

namespace plumet {

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// One step of a pattern.
struct Token {
    enum class Kind {
        character,    // `c` itself
        anyCharacter, // "?"
        set,          // "[...]"
        star,         // "*": any characters but "/"
        anything,     // "**" at the end: any characters at all
        folders,      // "**/": nothing, or any characters that end with "/"
    } kind = Kind::character;
    char c = 0;
    // A character written after a backslash. git's matcher folds the text's
    // letters but not such a character: with `ignoreCase`, "\Q" matches
    // nothing and "\q" both cases.
    bool escaped = false;
    std::array<bool, 256> members{}; // a set's characters, `negated` aside
    bool negated = false;

    // Whether it takes exactly one character of the text.
    bool takesOne() const {
        return kind == Kind::character || kind == Kind::anyCharacter || kind == Kind::set;
    }
};

// Whether the class `name` holds `c`, the text's character as git's matcher
// weighs it (in lower case with `ignoreCase`, so that "[:upper:]" then holds
// every letter, as in git).
bool inClass(std::string_view name, unsigned char c, bool ignoreCase) {
    auto in = [c](char low, char high) { return c >= low && c <= high; };
    bool upper = in('A', 'Z'), lower = in('a', 'z'), digit = in('0', '9');
    if (name == "alnum")
        return upper || lower || digit;
    if (name == "alpha")
        return upper || lower;
    if (name == "blank")
        return c == ' ' || c == '\t';
    if (name == "cntrl")
        return c < 0x20 || c == 0x7f;
    if (name == "digit")
        return digit;
    if (name == "graph")
        return c > 0x20 && c < 0x7f;
    if (name == "lower")
        return lower;
    if (name == "print")
        return c >= 0x20 && c < 0x7f;
    if (name == "punct")
        return c > 0x20 && c < 0x7f && !upper && !lower && !digit;
    if (name == "space")
        return c == ' ' || (c >= '\t' && c <= '\r');
    if (name == "upper")
        return upper || (ignoreCase && lower);
    if (name == "xdigit")
        return digit || in('a', 'f') || in('A', 'F');
    return false;
}

constexpr std::string_view classNames[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                           "lower", "print", "punct", "space", "upper", "xdigit"};

// A set from just after its "[" to just after its "]", read as git's matcher
// reads it; false when that matcher gives up on it (the pattern ends first,
// or names a class there is none of), which leaves the pattern matching
// nothing.
bool readSet(std::string_view pattern, std::size_t &at, Token &token, bool ignoreCase) {
    token.kind = Token::Kind::set;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        token.negated = true;
        ++at;
    }
    std::array<bool, 256> single{}, ranged{};
    std::vector<std::string_view> classes;
    bool first = true;
    while (true) {
        if (at >= pattern.size())
            return false;
        char c = pattern[at++];
        if (c == ']' && !first)
            break;
        first = false;
        if (c == '[' && at < pattern.size() && pattern[at] == ':') {
            // A class reaches to the first "]"; without a ":" just before
            // it, the "[" is a character of the set and the rest is read on.
            std::size_t name = at + 1;
            std::size_t close = pattern.find(']', name);
            if (close == std::string_view::npos)
                return false;
            if (close > name && pattern[close - 1] == ':') {
                std::string_view className = pattern.substr(name, close - name - 1);
                if (std::find(std::begin(classNames), std::end(classNames), className) ==
                    std::end(classNames))
                    return false;
                classes.push_back(className);
                at = close + 1;
                continue;
            }
        }
        if (c == '\\') {
            if (at >= pattern.size())
                return false;
            c = pattern[at++];
        }
        if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
            char high = pattern[at + 1];
            at += 2;
            if (high == '\\') {
                if (at >= pattern.size())
                    return false;
                high = pattern[at++];
            }
            for (int member = static_cast<unsigned char>(c);
                 member <= static_cast<unsigned char>(high); ++member)
                ranged[static_cast<unsigned char>(member)] = true;
            continue;
        }
        single[static_cast<unsigned char>(c)] = true;
    }
    // git's matcher folds the text's letter to lower case, then looks for it
    // as written in the set, so that a capital written alone matches
    // nothing; a range alone is tried with the capital too.
    for (int member = 0; member < 256; ++member) {
        unsigned char c = static_cast<unsigned char>(member);
        unsigned char weighed = ignoreCase ? static_cast<unsigned char>(folded(char(c))) : c;
        bool holds = single[weighed] || ranged[weighed] ||
                     (ignoreCase && weighed >= 'a' && weighed <= 'z' && ranged[weighed - 32]);
        for (std::string_view name : classes)
            holds = holds || inClass(name, weighed, ignoreCase);
        token.members[c] = holds;
    }
    return true;
}

// The pattern as steps, stars that follow each other as one; absent when git
// cannot read it.
std::optional<std::vector<Token>> tokensOf(std::string_view pattern, bool ignoreCase) {
    // git compares the letters before the first wildcard on their own and
    // hands its matcher the pattern from there on: a "**" that is the first
    // wildcard stands at the start of what the matcher sees.
    const std::size_t firstWildcard = pattern.find_first_of("*?[\\");
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < pattern.size()) {
        char c = pattern[at];
        Token token;
        if (c == '*') {
            std::size_t start = at;
            while (at < pattern.size() && pattern[at] == '*')
                ++at;
            bool several = at - start > 1;
            bool fromStart = start == firstWildcard || pattern[start - 1] == '/';
            std::string_view rest = pattern.substr(at);
            if (several && fromStart && rest.empty()) {
                token.kind = Token::Kind::anything;
            } else if (several && fromStart && rest.starts_with('/')) {
                token.kind = Token::Kind::folders;
                ++at;
            } else if (several && fromStart && rest.starts_with("\\/")) {
                // Before an escaped slash it crosses folders too, but never
                // stands for nothing with the slash.
                token.kind = Token::Kind::anything;
            } else {
                token.kind = Token::Kind::star;
            }
            if (!tokens.empty() && tokens.back().kind == token.kind &&
                token.kind != Token::Kind::folders)
                continue;
            tokens.push_back(token);
            continue;
        }
        ++at;
        if (c == '?') {
            token.kind = Token::Kind::anyCharacter;
        } else if (c == '[') {
            if (!readSet(pattern, at, token, ignoreCase))
                return std::nullopt;
        } else {
            if (c == '\\') {
                if (at >= pattern.size())
                    return std::nullopt;
                c = pattern[at++];
                token.escaped = true;
            }
            token.c = c;
        }
        tokens.push_back(token);
    }
    return tokens;
}

} // namespace

bool wildcardMatch(std::string_view pattern, std::string_view text, bool ignoreCase) {
    std::optional<std::vector<Token>> tokens = tokensOf(pattern, ignoreCase);
    if (!tokens)
        return false;
    // Each step that takes one character needs one: a pattern with more of
    // them than the text has characters cannot match, so the table below
    // never grows past a few times the text's length squared.
    if (static_cast<std::size_t>(std::count_if(tokens->begin(), tokens->end(), [](const Token &t) {
            return t.takesOne();
        })) > text.size())
        return false;
    const std::size_t n = text.size();
    // `after[j]`: whether the steps after the current one match the text
    // from `j` on; filled from the last step back to the first.
    std::vector<char> after(n + 1, 0), here(n + 1, 0), folders(n + 1, 0);
    after[n] = 1;
    for (auto token = tokens->rbegin(); token != tokens->rend(); ++token) {
        using Kind = Token::Kind;
        switch (token->kind) {
        case Kind::star:
        case Kind::anything:
            here[n] = after[n];
            for (std::size_t j = n; j-- > 0;)
                here[j] =
                    after[j] || ((token->kind == Kind::anything || text[j] != '/') && here[j + 1]);
            break;
        case Kind::folders:
            folders[n] = 0;
            for (std::size_t j = n; j-- > 0;)
                folders[j] = (text[j] == '/' && after[j + 1]) || folders[j + 1];
            for (std::size_t j = 0; j <= n; ++j)
                here[j] = after[j] || folders[j];
            break;
        default:
            here[n] = 0;
            for (std::size_t j = 0; j < n; ++j) {
                unsigned char c = static_cast<unsigned char>(text[j]);
                bool takes = false;
                if (token->kind == Kind::character)
                    takes = ignoreCase
                                ? folded(text[j]) == (token->escaped ? token->c : folded(token->c))
                                : text[j] == token->c;
                else if (token->kind == Kind::anyCharacter)
                    takes = c != '/';
                else
                    takes = c != '/' && token->members[c] != token->negated;
                here[j] = takes && after[j + 1];
            }
            break;
        }
        std::swap(after, here);
    }
    return after[0] != 0;
}

std::vector<IgnoreRules::Pattern> IgnoreRules::patternsOf(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<Pattern> patterns;
    while (!text.empty()) {
        std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // git reads a line as a C string: a NUL ends it.
        line = line.substr(0, line.find('\0'));
        if (line.empty() || line.front() == '#')
            continue;
        // Blanks at the end go, but one a backslash takes as it stands.
        std::size_t last = line.size();
        while (last > 0 && line[last - 1] == ' ') {
            std::size_t backslashes = 0;
            while (backslashes + 1 < last && line[last - 2 - backslashes] == '\\')
                ++backslashes;
            if (backslashes % 2 == 1)
                break;
            --last;
        }
        line = line.substr(0, last);
        Pattern pattern;
        if (line.starts_with('!')) {
            pattern.negative = true;
            line.remove_prefix(1);
        }
        if (line.ends_with('/')) {
            pattern.foldersOnly = true;
            line.remove_suffix(1);
        }
        if (line.empty())
            continue;
        pattern.baseNameOnly = line.find('/') == std::string_view::npos;
        if (line.starts_with('/'))
            line.remove_prefix(1);
        pattern.text = std::string(line);
        patterns.push_back(std::move(pattern));
    }
    return patterns;
}

void IgnoreRules::addFolderRules(const std::string &folder, std::string_view text) {
    List list{folder, patternsOf(text)};
    folders_.insert_or_assign(folder, std::move(list));
}

void IgnoreRules::addSharedRules(std::string_view text) {
    List list{"", patternsOf(text)};
    sharedCount_ += list.patterns.size();
    shared_.push_back(std::move(list));
}

// Calls `visit` with the folder of each list on `folder`'s way that the
// rules hold, the folder itself first.
template <typename Visit> static void forEachFolderOnTheWay(std::string_view folder, Visit visit) {
    while (true) {
        visit(folder);
        if (folder.empty())
            return;
        auto slash = folder.rfind('/');
        folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
    }
}

bool IgnoreRules::wouldHoldTooMany(const std::string &folder, std::string_view text) const {
    std::size_t count = sharedCount_ + patternsOf(text).size();
    forEachFolderOnTheWay(folder, [&](std::string_view on) {
        if (auto found = folders_.find(on); found != folders_.end() && on != folder)
            count += found->second.patterns.size();
    });
    return count > mostPatterns;
}

std::optional<bool> IgnoreRules::decide(const List &list, std::string_view path,
                                        bool isFolder) const {
    std::string_view name =
        path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    std::string_view inFolder = path;
    if (!list.folder.empty()) {
        if (path.size() <= list.folder.size() || !path.starts_with(list.folder) ||
            path[list.folder.size()] != '/')
            return std::nullopt;
        inFolder = path.substr(list.folder.size() + 1);
    }
    for (auto pattern = list.patterns.rbegin(); pattern != list.patterns.rend(); ++pattern) {
        if (pattern->foldersOnly && !isFolder)
            continue;
        std::string_view text = pattern->baseNameOnly ? name : inFolder;
        if (wildcardMatch(pattern->text, text, ignoreCase_))
            return !pattern->negative;
    }
    return std::nullopt;
}

bool IgnoreRules::isIgnored(std::string_view path, bool isFolder) const {
    auto slash = path.rfind('/');
    std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    std::optional<bool> decided;
    forEachFolderOnTheWay(folder, [&](std::string_view on) {
        if (decided)
            return;
        if (auto found = folders_.find(on); found != folders_.end())
            decided = decide(found->second, path, isFolder);
    });
    for (const List &list : shared_) {
        if (decided)
            break;
        decided = decide(list, path, isFolder);
    }
    return decided.value_or(false);
}

} // namespace plumet
