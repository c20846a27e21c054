/*
 * Turns one YAML text into a YAMLNode tree, using libyaml only for its events and resolving
 * scalars by YAML 1.1 rules here. YAML::load sets up the parser and hands it to a Composer, which
 * pulls the events one by one, builds lists and maps on its own stack, keeps anchored nodes and
 * copies them for each alias. Each node and byte of scalar text is counted against the
 * ReceivedLimits bounds, an alias counted as the copy it makes, and nesting depth is bounded too.
 * A libyaml or composer failure is thrown as a YAMLError whose message gives a 1-based line and
 * column, the stage, and an excerpt of the line with a caret under the fault.
 */
#include "Platform/YAML.hpp"

#include "Base/ReceivedLimits.hpp"
#include "Base/Unicode.hpp"

#include <yaml.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <regex>

namespace plumet {

bool YAMLNode::isTextKeyedMap() const {
    // Only maps qualify; an empty map counts as text-keyed, and a single key of another kind makes
    // it false.
    if (kind != Kind::map)
        return false;
    for (const YAMLEntry &entry : entries) {
        if (!entry.key.isText())
            return false;
    }
    return true;
}

const YAMLNode *YAMLNode::find(std::string_view key) const {
    if (kind != Kind::map)
        return nullptr;
    // Searches from the end, so with a duplicated key the last entry wins; keys compare
    // canonically equal, so differently normalised spellings of the same text match.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->key.isText() && Unicode::canonicallyEqual(it->key.text, key))
            return &it->value;
    }
    return nullptr;
}

namespace {

struct ParserDeleter {
    // yaml_parser_delete frees libyaml's internal buffers, then delete frees the struct that load
    // allocated on the heap.
    void operator()(yaml_parser_t *parser) const {
        yaml_parser_delete(parser);
        delete parser;
    }
};
using ParserPtr = std::unique_ptr<yaml_parser_t, ParserDeleter>;

// An event that frees itself.
class Event {
  public:
    Event() = default;
    // Copying is refused so that the same libyaml event is never deleted twice.
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    ~Event() {
        if (filled_)
            yaml_event_delete(&event_);
    }
    // Marks the event as needing yaml_event_delete; callers pass the pointer straight to
    // yaml_parser_parse, so each event read in a Composer loop turn is freed when that turn ends.
    yaml_event_t *fill() {
        filled_ = true;
        return &event_;
    }
    const yaml_event_t &get() const { return event_; }

  private:
    yaml_event_t event_{};
    bool filled_ = false;
};

// Bounds for one document, every alias counted as the copy it becomes
// (ReceivedLimits).
constexpr std::size_t maxNodes = ReceivedLimits::mostYAMLNodes;
constexpr std::size_t maxBytes = ReceivedLimits::largestYAMLText;
constexpr std::size_t maxDepth = ReceivedLimits::deepestYAML;

// What a node and its children hold: nodes, and bytes of scalar text.
struct Expansion {
    // Counts in nodes and in bytes of scalar text, compared with maxNodes and maxBytes.
    std::size_t nodes = 0;
    std::size_t bytes = 0;
};

struct Position {
    std::size_t line = 0;   // 0-based
    std::size_t column = 0; // 0-based, in characters
};

} // namespace

// The lines as libyaml counts them: LF, CR LF, a lone CR, NEL, LS and PS
// all end a line.
static std::string_view sourceLine(std::string_view text, std::size_t wanted) {
    std::size_t line = 0;
    std::size_t start = 0;
    std::size_t offset = 0;
    // Decodes whole UTF-8 characters, so the multi-byte breaks NEL, LS and PS are recognised; the
    // returned line never includes its break, and a line past the last gives an empty view.
    while (offset < text.size()) {
        std::size_t here = offset;
        char32_t c = Unicode::decodeUTF8(text, offset);
        bool lineBreak = c == U'\n' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!lineBreak)
            continue;
        if (c == U'\r' && offset < text.size() && text[offset] == '\n')
            ++offset;
        if (line == wanted)
            return text.substr(start, here - start);
        ++line;
        start = offset;
    }
    // The last line, which has no break after it.
    if (line == wanted)
        return text.substr(start);
    return {};
}

// The byte offset `count` characters on from `offset`, or the line's end.
static std::size_t charactersOn(std::string_view line, std::size_t offset, std::size_t count) {
    for (std::size_t i = 0; i < count && offset < line.size(); ++i)
        Unicode::decodeUTF8(line, offset);
    return offset;
}

// The characters a description quotes on each side of the column. A page
// file may hold one line of hundreds of kilobytes: quoted whole, it would
// fill a terminal, and a window sized to the message would take gigabytes.
constexpr std::size_t excerptReach = 40;

struct Excerpt {
    std::string text;
    std::size_t caret = 0; // the column's place in `text`, in characters
};

// The line around the column, cut between characters (never inside one),
// with "…" where something was left out.
static Excerpt excerptAround(std::string_view line, std::size_t column) {
    // Keeps up to excerptReach characters on each side of the column. Example: column 50 gives
    // first = 10, start at character 10, and 50 - 10 + 1 + 40 = 81 characters, i.e. characters 10
    // to 90; the caret is 40, or 41 once the leading "…" is added.
    std::size_t first = column > excerptReach ? column - excerptReach : 0;
    std::size_t start = charactersOn(line, 0, first);
    std::size_t end = charactersOn(line, start, column - first + 1 + excerptReach);
    Excerpt excerpt;
    excerpt.caret = column - first;
    if (start > 0) {
        // "…" is one character though three UTF-8 bytes, and the caret counts characters, so it
        // moves by one.
        excerpt.text = "…";
        ++excerpt.caret;
    }
    excerpt.text += line.substr(start, end - start);
    if (end < line.size())
        excerpt.text += "…";
    return excerpt;
}

static Position positionOfOffset(std::string_view text, std::size_t byteOffset) {
    // Reader errors carry only a byte offset, so the line and the character column are found by
    // walking the text with the same line breaks that sourceLine uses.
    Position position;
    std::size_t offset = 0;
    while (offset < text.size() && offset < byteOffset) {
        char32_t c = Unicode::decodeUTF8(text, offset);
        // The LF of a CR LF is skipped here so that the pair advances the line only once.
        if (c == U'\r' && offset < text.size() && text[offset] == '\n')
            ++offset;
        if (c == U'\n' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029) {
            ++position.line;
            position.column = 0;
        } else {
            ++position.column;
        }
    }
    return position;
}

// The pointer line under an excerpt: a blank under each character before
// the column, a tab under a tab, so that tab stops keep it in its column
// wherever the two lines are shown one above the other; then "^".
static std::string pointerUnder(const Excerpt &excerpt) {
    std::string out;
    std::size_t offset = 0;
    // One blank or tab per character before the caret; past the text's end it keeps adding blanks.
    // Example: excerpt "\tab" with caret 2 gives "\t ^".
    for (std::size_t i = 0; i < excerpt.caret; ++i) {
        bool tab = offset < excerpt.text.size() && excerpt.text[offset] == '\t';
        if (offset < excerpt.text.size())
            Unicode::decodeUTF8(excerpt.text, offset);
        out += tab ? '\t' : ' ';
    }
    return out + "^";
}

static std::string describe(std::string_view text, Position problem, std::string_view stage,
                            const std::optional<std::pair<std::string, Position>> &context,
                            std::string_view problemText) {
    std::string out = std::to_string(problem.line + 1) + ":" + std::to_string(problem.column + 1) +
                      ": error: " + std::string(stage) + ": ";
    if (context) {
        // libyaml's context, such as the construct being read when the fault was found, is named
        // with its own position on a line of its own.
        out += context->first + " in line " + std::to_string(context->second.line + 1) +
               ", column " + std::to_string(context->second.column + 1) + "\n";
    }
    out += problemText;
    // A fault at the file's end lies on an empty line: a pointer there
    // would point at nothing, and the position already says where it is.
    Excerpt excerpt = excerptAround(sourceLine(text, problem.line), problem.column);
    if (excerpt.text.empty())
        return out;
    return out + ":\n" + excerpt.text + "\n" + pointerUnder(excerpt);
}

// libyaml's marks already count lines and columns from 0, as Position does.
static Position positionOf(const yaml_mark_t &mark) { return Position{mark.line, mark.column}; }

[[noreturn]] static void throwParserError(std::string_view text, const yaml_parser_t &parser) {
    std::string_view stage = "parser";
    Position problem = positionOf(parser.problem_mark);
    switch (parser.error) {
    case YAML_READER_ERROR:
        stage = "reader";
        // For reader errors the problem mark is not used; the position is derived from the byte
        // offset libyaml reports.
        problem = positionOfOffset(text, parser.problem_offset);
        break;
    case YAML_SCANNER_ERROR:
        stage = "scanner";
        break;
    case YAML_COMPOSER_ERROR:
        stage = "composer";
        break;
    // Parser errors and any other error kinds keep the "parser" label and the problem mark.
    default:
        break;
    }
    std::optional<std::pair<std::string, Position>> context;
    if (parser.context)
        context.emplace(parser.context, positionOf(parser.context_mark));
    // libyaml may leave the problem text unset; a fixed wording stands in for it.
    std::string problemText = parser.problem ? parser.problem : "unknown problem";
    throw YAMLError(describe(text, problem, stage, context, problemText));
}

[[noreturn]] static void throwComposerError(std::string_view text, const yaml_mark_t &mark,
                                            std::string_view problem) {
    // Faults found while building the tree have no libyaml context, only the mark of the event
    // that caused them.
    throw YAMLError(describe(text, positionOf(mark), "composer", std::nullopt, problem));
}

// ---- Plain scalar resolution, YAML 1.1 ----

static bool isNull(std::string_view s) {
    // An empty plain scalar, as in "key:" with nothing after it, resolves to null.
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

static std::optional<bool> asBoolean(std::string_view s) {
    // Each word is matched in exactly these three casings; anything else, including single
    // letters, falls through to the number checks and, failing those, stays text.
    static const char *const yes[] = {"yes",  "Yes", "YES", "true", "True",
                                      "TRUE", "on",  "On",  "ON"};
    static const char *const no[] = {"no",    "No",  "NO",  "false", "False",
                                     "FALSE", "off", "Off", "OFF"};
    for (const char *word : yes) {
        if (s == word)
            return true;
    }
    for (const char *word : no) {
        if (s == word)
            return false;
    }
    return std::nullopt;
}

static bool allOf(std::string_view s, std::string_view allowed) {
    // An empty string passes, so callers check for emptiness themselves, as the prefixed forms do
    // with size() > 2.
    return s.find_first_not_of(allowed) == std::string_view::npos;
}

static std::string withoutUnderscores(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c != '_')
            out.push_back(c);
    }
    return out;
}

static std::optional<std::int64_t> parseUnsigned(std::string_view digits, int base, bool negative) {
    // Underscores are digit separators and are dropped first; "0b___" leaves nothing and is
    // refused.
    std::string clean = withoutUnderscores(digits);
    if (clean.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    // from_chars fails when the magnitude does not fit in 64 unsigned bits, and the end check
    // refuses any character that is not a digit of the base.
    auto [end, error] = std::from_chars(clean.data(), clean.data() + clean.size(), magnitude, base);
    if (error != std::errc() || end != clean.data() + clean.size())
        return std::nullopt;
    constexpr std::uint64_t maxPositive = std::numeric_limits<std::int64_t>::max();
    if (negative) {
        if (magnitude > maxPositive + 1)
            return std::nullopt;
        // 2^63 fits only as a negative number and cannot be negated as an int64, so it maps
        // directly to the minimum. Example: "-0x8000000000000000" gives INT64_MIN, while the same
        // digits without the sign are refused.
        return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// Base-60 parts "1:20:30" → 1·3600 + 20·60 + 30. Every part after the first
// is [0-5]?[0-9].
static bool sexagesimalTail(std::string_view tail) {
    std::size_t start = 0;
    // The tail must start with ":"; each part has one or two digits. Example: ":20:30" passes,
    // ":60" fails on its first digit, and "1:2:" fails on the empty part after the last colon.
    while (start < tail.size()) {
        if (tail[start] != ':')
            return false;
        std::size_t end = tail.find(':', start + 1);
        std::string_view part = tail.substr(
            start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
        if (part.empty() || part.size() > 2 || !allOf(part, "0123456789"))
            return false;
        if (part.size() == 2 && part[0] > '5')
            return false;
        start = end == std::string_view::npos ? tail.size() : end;
    }
    return true;
}

static std::optional<double> sexagesimalValue(std::string_view body) {
    double value = 0;
    std::size_t start = 0;
    // Looping while start <= size lets a trailing colon yield an empty last part, which from_chars
    // refuses.
    while (start <= body.size()) {
        std::size_t end = body.find(':', start);
        std::string clean = withoutUnderscores(body.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        double part = 0;
        auto [ptr, error] = std::from_chars(clean.data(), clean.data() + clean.size(), part);
        if (error != std::errc() || ptr != clean.data() + clean.size())
            return std::nullopt;
        // Each part shifts the total by one base-60 place. Example: "1:20:30" gives (1·60 + 20)·60
        // + 30 = 4830.
        value = value * 60 + part;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return value;
}

static std::optional<std::int64_t> asInteger(std::string_view s) {
    bool negative = false;
    std::string_view body = s;
    // The sign is stripped here and applied by parseUnsigned or at the end, so "+12" and "-12"
    // share the digit checks.
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty())
        return std::nullopt;
    if (body.starts_with("0b")) {
        if (body.size() > 2 && allOf(body.substr(2), "01_"))
            return parseUnsigned(body.substr(2), 2, negative);
        return std::nullopt;
    }
    if (body.starts_with("0x")) {
        if (body.size() > 2 && allOf(body.substr(2), "0123456789abcdefABCDEF_"))
            return parseUnsigned(body.substr(2), 16, negative);
        return std::nullopt;
    }
    if (body.starts_with("0o")) {
        if (body.size() > 2 && allOf(body.substr(2), "01234567_"))
            return parseUnsigned(body.substr(2), 8, negative);
        return std::nullopt;
    }
    // A lone "0" (also "-0") is zero; any other leading 0 means octal, so "017" is 15 and "09" is
    // not an integer.
    if (body == "0")
        return 0;
    if (body.front() == '0') {
        if (allOf(body.substr(1), "01234567_"))
            return parseUnsigned(body.substr(1), 8, negative);
        return std::nullopt;
    }
    // Decimal and base-60 integers start with 1 to 9, which keeps words and other plain text out.
    if (body.front() < '1' || body.front() > '9')
        return std::nullopt;
    std::size_t colon = body.find(':');
    if (colon == std::string_view::npos) {
        if (allOf(body, "0123456789_"))
            return parseUnsigned(body, 10, negative);
        return std::nullopt;
    }
    if (!allOf(body.substr(0, colon), "0123456789_") || !sexagesimalTail(body.substr(colon)))
        return std::nullopt;
    std::optional<double> value = sexagesimalValue(body);
    // 9.2e18 stays below the int64 maximum (about 9.22e18), so the conversion below is always in
    // range.
    if (!value || *value >= 9.2e18)
        return std::nullopt;
    auto whole = static_cast<std::int64_t>(*value);
    // Unlike the other forms, the base-60 result carries no sign yet and is negated here.
    return negative ? -whole : whole;
}

static std::optional<double> asFloat(std::string_view s) {
    // Checked before the sign is stripped, so only unsigned .nan spellings give NaN; "-.nan" ends
    // up as text.
    if (s == ".nan" || s == ".NaN" || s == ".NAN")
        return std::numeric_limits<double>::quiet_NaN();
    bool negative = false;
    std::string_view body = s;
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    double sign = negative ? -1 : 1;
    // Infinity takes the sign: "-.inf" is negative infinity.
    if (body == ".inf" || body == ".Inf" || body == ".INF")
        return sign * std::numeric_limits<double>::infinity();
    if (body.empty())
        return std::nullopt;

    std::size_t colon = body.find(':');
    if (colon != std::string_view::npos) {
        // Base 60 with a fraction: [0-9][0-9_]*(:[0-5]?[0-9])+\.[0-9_]*
        std::size_t point = body.find('.');
        // Base 60 with a fraction needs a point after the colon parts. Example: "1:30.5" gives
        // 1·60 + 30 = 90 plus 0.5, i.e. 90.5.
        if (point == std::string_view::npos || body.front() < '0' || body.front() > '9')
            return std::nullopt;
        if (!allOf(body.substr(0, colon), "0123456789_") ||
            !sexagesimalTail(body.substr(colon, point - colon)) ||
            !allOf(body.substr(point + 1), "0123456789_"))
            return std::nullopt;
        std::optional<double> whole = sexagesimalValue(body.substr(0, point));
        std::string fraction = "0." + withoutUnderscores(body.substr(point + 1));
        double part = 0;
        std::from_chars(fraction.data(), fraction.data() + fraction.size(), part);
        if (!whole)
            return std::nullopt;
        return sign * (*whole + part);
    }

    // [0-9][0-9_]*\.[0-9_]*([eE][-+][0-9]+)? or \.[0-9_]+([eE][-+][0-9]+)?
    std::size_t point = body.find('.');
    // Without a point the text is no float under these rules, so "1e5" stays text, and "12" was
    // already taken as an integer.
    if (point == std::string_view::npos)
        return std::nullopt;
    std::string_view integerPart = body.substr(0, point);
    std::string_view rest = body.substr(point + 1);
    std::size_t exponentAt = rest.find_first_of("eE");
    std::string_view fractionPart = rest.substr(0, exponentAt);
    if (integerPart.empty()) {
        // A float starting with the point needs at least one digit after it, not an underscore:
        // ".5" is accepted, "." and "._5" are not.
        if (fractionPart.empty() || fractionPart.front() == '_')
            return std::nullopt;
    } else if (integerPart.front() < '0' || integerPart.front() > '9') {
        return std::nullopt;
    }
    if (!allOf(integerPart, "0123456789_") || !allOf(fractionPart, "0123456789_"))
        return std::nullopt;
    if (exponentAt != std::string_view::npos) {
        std::string_view exponent = rest.substr(exponentAt + 1);
        // An exponent needs a sign and at least one digit: "1.0e+3" passes, "1.0e3" does not.
        if (exponent.size() < 2 || (exponent.front() != '-' && exponent.front() != '+') ||
            !allOf(exponent.substr(1), "0123456789"))
            return std::nullopt;
    }
    // The text is rewritten into the plain form that from_chars reads.
    std::string clean = withoutUnderscores(body);
    if (clean.size() > 1 && clean.back() == '.')
        clean.pop_back(); // "1." is 1
    if (clean.front() == '.')
        clean.insert(0, "0");
    // "1.5e+3" becomes "1.5e3", and "1.e5" becomes "1e5" below.
    if (auto e = clean.find_first_of("eE"); e != std::string::npos && clean[e + 1] == '+')
        clean.erase(e + 1, 1);
    if (auto e = clean.find(".e"); e != std::string::npos)
        clean.erase(e, 1);
    if (auto e = clean.find(".E"); e != std::string::npos)
        clean.erase(e, 1);
    double value = 0;
    auto [end, error] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (end != clean.data() + clean.size())
        return std::nullopt;
    // An out-of-range result is read from the exponent's sign: "1.0e-400" gives 0 and "1.0e+400"
    // gives infinity, each with the number's own sign.
    if (error == std::errc::result_out_of_range)
        return sign * (clean.find_first_of("eE") != std::string::npos &&
                               clean[clean.find_first_of("eE") + 1] == '-'
                           ? 0.0
                           : std::numeric_limits<double>::infinity());
    if (error != std::errc())
        return std::nullopt;
    return sign * value;
}

static bool isTimestamp(std::string_view s) {
    // A cheap check on the length, the first digit and the dash after the year lets most scalars
    // skip both regular expressions.
    if (s.size() < 8 || s[0] < '0' || s[0] > '9' || s[4] != '-')
        return false;
    // The date form needs two-digit month and day; the date-time form allows one-digit ones, a "T"
    // or blanks before the time, a fraction and a zone.
    static const std::regex date("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]");
    static const std::regex dateTime(
        "[0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?"
        "(?:[Tt]|[ \\t]+)[0-9][0-9]?:[0-9][0-9]:[0-9][0-9](?:\\.[0-9]*)?"
        "(?:[ \\t]*(?:Z|[-+][0-9][0-9]?(?::[0-9][0-9])?))?");
    std::string copy(s);
    return std::regex_match(copy, date) || std::regex_match(copy, dateTime);
}

static YAMLNode resolvePlain(std::string value) {
    // Order matters: null first, then booleans, integers, floats and timestamps, so "0x1F" is the
    // integer 31 and "1.5" only passes the float check.
    YAMLNode node;
    if (isNull(value)) {
        node.kind = YAMLNode::Kind::null;
    } else if (std::optional<bool> flag = asBoolean(value)) {
        node.kind = YAMLNode::Kind::boolean;
        node.boolean = *flag;
    } else if (std::optional<std::int64_t> number = asInteger(value)) {
        node.kind = YAMLNode::Kind::integer;
        node.integer = *number;
    } else if (std::optional<double> real = asFloat(value)) {
        node.kind = YAMLNode::Kind::floating;
        node.floating = *real;
    } else if (isTimestamp(value)) {
        // Timestamps are only classified, not parsed; their value is the text itself.
        node.kind = YAMLNode::Kind::timestamp;
    } else {
        node.kind = YAMLNode::Kind::text;
    }
    // Every resolved node keeps the text as written as well as its typed value.
    node.text = std::move(value);
    return node;
}

// A scalar with an explicit tag: the standard tags resolve as their kind
// when the text fits it; every other tag gives text.
static YAMLNode resolveTagged(std::string value, std::string_view tag) {
    // libyaml expands shorthand tags such as "!!int" into this full form, so only the standard
    // YAML tags are compared by name.
    constexpr std::string_view prefix = "tag:yaml.org,2002:";
    if (!tag.starts_with(prefix))
        return YAMLNode{.kind = YAMLNode::Kind::text, .text = std::move(value)};
    std::string_view name = tag.substr(prefix.size());
    YAMLNode resolved = resolvePlain(value);
    // A tag that does not fit its text gives text, as every other standard name (str among them)
    // does. Example: "!!str 123" stays the text "123", "!!int abc" is text.
    bool fits = (name == "null" && resolved.kind == YAMLNode::Kind::null) ||
                (name == "bool" && resolved.kind == YAMLNode::Kind::boolean) ||
                (name == "int" && resolved.kind == YAMLNode::Kind::integer) ||
                (name == "float" && (resolved.kind == YAMLNode::Kind::floating ||
                                     resolved.kind == YAMLNode::Kind::integer)) ||
                (name == "timestamp" && resolved.kind == YAMLNode::Kind::timestamp);
    // An integer under !!float becomes a float: "!!float 3" gives 3.0.
    if (name == "float" && resolved.kind == YAMLNode::Kind::integer) {
        resolved.kind = YAMLNode::Kind::floating;
        resolved.floating = static_cast<double>(resolved.integer);
    }
    if (fits)
        return resolved;
    return YAMLNode{.kind = YAMLNode::Kind::text, .text = std::move(value)};
}

static YAMLNode scalarNode(const yaml_event_t &event) {
    const auto &scalar = event.data.scalar;
    std::string value(reinterpret_cast<const char *>(scalar.value), scalar.length);
    std::string_view tag = scalar.tag ? reinterpret_cast<const char *>(scalar.tag) : "";
    // Any tag other than the non-specific "!" decides the kind.
    if (!tag.empty() && tag != "!")
        return resolveTagged(std::move(value), tag);
    // Only untagged plain scalars are resolved; quoted and block scalars, and plain ones with "!",
    // stay text, so "\"123\"" is the text 123.
    if (scalar.style == YAML_PLAIN_SCALAR_STYLE && scalar.plain_implicit)
        return resolvePlain(std::move(value));
    return YAMLNode{.kind = YAMLNode::Kind::text, .text = std::move(value)};
}

namespace {

// Builds the tree from libyaml's events with an explicit stack, so nesting
// depth costs no native stack.
class Composer {
  public:
    explicit Composer(std::string_view text) : text_(text) {}

    // Returns no value when the stream holds no document, as result_ is then never set.
    std::optional<YAMLNode> run(yaml_parser_t &parser) {
        bool documentSeen = false;
        while (true) {
            Event event;
            // The event is freed at the end of each turn; the node built from it has copied what
            // it needs.
            if (!yaml_parser_parse(&parser, event.fill()))
                throwParserError(text_, parser);
            const yaml_event_t &e = event.get();
            switch (e.type) {
            case YAML_STREAM_END_EVENT:
                return std::move(result_);
            case YAML_DOCUMENT_START_EVENT:
                // Only one document per text is accepted; a second start is an error at its
                // position.
                if (documentSeen)
                    throwComposerError(text_, e.start_mark,
                                       "expected a single document in the stream, but found "
                                       "another document");
                documentSeen = true;
                break;
            case YAML_SCALAR_EVENT:
                add(scalarNode(e), anchorOf(e.data.scalar.anchor), e.start_mark);
                break;
            case YAML_ALIAS_EVENT:
                alias(e);
                break;
            case YAML_SEQUENCE_START_EVENT:
                open(YAMLNode::Kind::list, anchorOf(e.data.sequence_start.anchor), e.start_mark);
                break;
            case YAML_MAPPING_START_EVENT:
                open(YAMLNode::Kind::map, anchorOf(e.data.mapping_start.anchor), e.start_mark);
                break;
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT:
                close(e.start_mark);
                break;
            // Stream start, document end and other events carry nothing the tree needs.
            default:
                break;
            }
        }
    }

  private:
    // One container being built: a map keeps a key in pendingKey until its value arrives.
    struct Open {
        YAMLNode node;
        std::string anchor;
        std::optional<YAMLNode> pendingKey;
        Expansion before; // what the document held when the node opened
    };

    // An anchored node kept for its aliases, with the size each alias is charged.
    struct Anchored {
        YAMLNode node;
        Expansion size;
    };

    static std::string anchorOf(const yaml_char_t *anchor) {
        return anchor ? reinterpret_cast<const char *>(anchor) : "";
    }

    // Counted before the copy is made, so a refused alias costs nothing.
    void count(Expansion more, const yaml_mark_t &mark) {
        // The totals only grow over the whole document, so everything read so far, alias copies
        // included, counts against the bounds.
        expanded_.nodes += more.nodes;
        expanded_.bytes += more.bytes;
        if (expanded_.nodes > maxNodes || expanded_.bytes > maxBytes)
            throwComposerError(text_, mark, "the document is too large after expanding aliases");
    }

    void open(YAMLNode::Kind kind, std::string anchor, const yaml_mark_t &mark) {
        // The container is counted before the depth check; depth is the number of containers still
        // open.
        count({1, 0}, mark);
        if (stack_.size() >= maxDepth)
            throwComposerError(text_, mark, "the document is nested too deeply");
        Open frame;
        frame.node.kind = kind;
        frame.anchor = std::move(anchor);
        // Minus one so that the container itself falls inside the size measured at its close.
        frame.before = {expanded_.nodes - 1, expanded_.bytes};
        stack_.push_back(std::move(frame));
    }

    void close(const yaml_mark_t &mark) {
        Open frame = std::move(stack_.back());
        stack_.pop_back();
        // Everything attached inside, alias copies included. Example: opened at {4, 0} (before =
        // {4, 0}), holding "ab" and "c", the totals reach {7, 3} and the size is {3, 3}: the
        // container and its two scalars.
        Expansion size{expanded_.nodes - frame.before.nodes, expanded_.bytes - frame.before.bytes};
        if (!frame.anchor.empty()) {
            // The kept copy counts too: anchors nested in anchors would
            // otherwise copy a large subtree once per level.
            count(size, mark);
            // An anchor defined again replaces the earlier one, and later aliases copy the newer
            // node; a container is stored only on close, so an alias to an anchor still open is
            // reported as undefined.
            anchors_[frame.anchor] = {frame.node, size};
        }
        attach(std::move(frame.node), mark);
    }

    void add(YAMLNode node, const std::string &anchor, const yaml_mark_t &mark) {
        // A scalar is one node plus its bytes; an anchored one is charged twice, for the node and
        // for the kept copy. Example: an anchored "hello" adds 2 nodes and 10 bytes.
        Expansion size{1, node.text.size()};
        count(size, mark);
        if (!anchor.empty()) {
            count(size, mark);
            anchors_[anchor] = {node, size};
        }
        attach(std::move(node), mark);
    }

    void alias(const yaml_event_t &e) {
        std::string name = anchorOf(e.data.alias.anchor);
        auto found = anchors_.find(name);
        if (found == anchors_.end())
            throwComposerError(text_, e.start_mark, "found undefined alias");
        // The copy's full size is charged before the copy is made; a refused alias throws before
        // anything is copied.
        count(found->second.size, e.start_mark);
        // The alias becomes an independent copy of the anchored node, not a reference to it.
        attach(found->second.node, e.start_mark);
    }

    void attach(YAMLNode node, const yaml_mark_t & /*mark*/) {
        // With no container open, the node is the document's root.
        if (stack_.empty()) {
            result_ = std::move(node);
            return;
        }
        Open &parent = stack_.back();
        if (parent.node.kind == YAMLNode::Kind::list) {
            parent.node.items.push_back(std::move(node));
            return;
        }
        // In a map, nodes alternate: the first becomes the pending key, the next its value, and
        // the pair is stored in order, duplicate keys included.
        if (!parent.pendingKey) {
            parent.pendingKey = std::move(node);
            return;
        }
        parent.node.entries.push_back(YAMLEntry{std::move(*parent.pendingKey), std::move(node)});
        parent.pendingKey.reset();
    }

    // Only a view: the text must outlive the composer, as it does inside load.
    std::string_view text_;
    std::vector<Open> stack_;
    std::map<std::string, Anchored> anchors_;
    std::optional<YAMLNode> result_;
    Expansion expanded_;
};

} // namespace

namespace YAML {

std::optional<YAMLNode> load(std::string_view text) {
    ParserPtr parser(new yaml_parser_t);
    if (!yaml_parser_initialize(parser.get())) {
        // Released so that the deleter does not call yaml_parser_delete on a parser whose
        // initialisation failed; the struct is freed alone.
        delete parser.release();
        // Written in the same "line:column: error: stage:" shape as the other messages.
        throw YAMLError("1:1: error: reader: out of memory:\n\n^");
    }
    // libyaml reads the caller's bytes directly, without copying them, for the duration of run.
    yaml_parser_set_input_string(parser.get(), reinterpret_cast<const unsigned char *>(text.data()),
                                 text.size());
    // UTF-8 is set rather than detected, matching the UTF-8 decoding the error positions use.
    yaml_parser_set_encoding(parser.get(), YAML_UTF8_ENCODING);
    Composer composer(text);
    return composer.run(*parser);
}

} // namespace YAML

} // namespace plumet
