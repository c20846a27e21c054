// Reading the book files' values: lenient, every value of the wrong kind
// falls back to its default.
#include "Base/Unicode.hpp"
#include "Platform/YAML.hpp"
#include "Storage/BookIO.hpp"

#include <charconv>
#include <cmath>

namespace plumet::BookIO {

YAMLNode yaml(std::string_view text, std::string_view name) {
    // Blank text, whether empty or whitespace only, becomes a map with no keys without reaching
    // the loader, so every reader of it falls back to its defaults.
    if (Unicode::isBlank(text))
        return YAMLNode{.kind = YAMLNode::Kind::map};
    std::optional<YAMLNode> document;
    try {
        document = YAML::load(text);
    } catch (const YAMLError &error) {
        // The loader's own words become the detail, so the author sees "pages/p1.yaml: " followed
        // by the parse error.
        throw BookIOError::badFile(std::string(name), error.what());
    }
    // A document that is a list, a scalar, or a map with keys that are not text is refused whole,
    // just as a failed parse is.
    if (!document || !document->isTextKeyedMap())
        throw BookIOError::badFile(std::string(name), "not a map");
    return std::move(*document);
}

std::string textOf(const YAMLNode &value) {
    switch (value.kind) {
    case YAMLNode::Kind::text:
        return value.text;
    case YAMLNode::Kind::integer:
        return std::to_string(value.integer);
    case YAMLNode::Kind::boolean:
        return value.boolean ? "true" : "false";
    // Floats and timestamps give back their text as written rather than a reformatted number.
    case YAMLNode::Kind::floating:
    case YAMLNode::Kind::timestamp:
        return value.text;
    case YAMLNode::Kind::null:
    case YAMLNode::Kind::list:
    case YAMLNode::Kind::map:
        return "";
    }
    // This is reached only for a kind the switch does not list, and it keeps every path returning
    // a text.
    return "";
}

TextMap strings(const YAMLNode *value) {
    TextMap result;
    if (!value)
        return result;
    // A single text is taken as the English one: "title: Fox" reads as {"en": "Fox"}.
    if (value->isText()) {
        result.emplace("en", value->text);
        return result;
    }
    if (!value->isTextKeyedMap())
        return result;
    for (const YAMLEntry &entry : value->entries)
        result.insert_or_assign(entry.key.text, textOf(entry.value));
    return result;
}

// Optional sign, digits, an optional point with digits, an optional exponent;
// at least one digit before the exponent.
static bool isDecimalNumber(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // At least one digit is needed on either side of the point. "5." and ".5" pass, but "." and
    // "-" fail; "1e" fails at the exponent, and "0x10" stops at 'x' and fails the final check.
    if (mantissa == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == s.size();
}

std::optional<double> num(const YAMLNode *value) {
    if (!value)
        return std::nullopt;
    double number = 0;
    switch (value->kind) {
    case YAMLNode::Kind::floating:
        number = value->floating;
        break;
    case YAMLNode::Kind::integer:
        number = static_cast<double>(value->integer);
        break;
    case YAMLNode::Kind::text: {
        std::string_view text = value->text;
        if (!isDecimalNumber(text))
            return std::nullopt;
        // std::from_chars does not accept a leading '+', so it is dropped here; the earlier check
        // ensures the text is not empty. A '-' stays, because from_chars reads it.
        if (text.front() == '+')
            text.remove_prefix(1);
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // A text that is out of range for a double, such as "1e999", makes from_chars report an
        // error, so it reads as absent.
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    // A size, spacing or zone that is not finite would poison every layout.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// The zone of a block: exactly four numbers, clamped into the page.
static std::optional<NRect> zoneOf(const YAMLNode *value) {
    // A zone needs exactly four numbers. Any other length, or any one part that is not a number,
    // makes the whole zone absent, so the block takes the template's default zone instead of a
    // partly read one.
    if (!value || !value->isList() || value->items.size() != 4)
        return std::nullopt;
    double parts[4];
    for (std::size_t i = 0; i < 4; ++i) {
        std::optional<double> number = num(&value->items[i]);
        if (!number)
            return std::nullopt;
        parts[i] = *number;
    }
    return NRect{parts[0], parts[1], parts[2], parts[3]}.clamped();
}

// The default text place of a page read from a file; a picture page has none
// of its own and gets the lower part of the page.
static NRect readingDefaultZone(Template pageTemplate) {
    // A template that has its own default zone uses it; only a template without one falls back to
    // the fixed zone below.
    if (std::optional<NRect> zone = defaultZone(pageTemplate))
        return *zone;
    return NRect{0.10, 0.65, 0.80, 0.30};
}

Page page(const std::string &id, const YAMLNode &yaml) {
    Page result{.id = id};
    if (const YAMLNode *value = yaml.find("template"))
        result.pageTemplate = fromString<Template>(textOf(*value)).value_or(Template::bottom);
    if (const YAMLNode *value = yaml.find("image"))
        result.image = textOf(*value);
    result.images = strings(yaml.find("images"));
    if (const YAMLNode *value = yaml.find("spread"))
        result.spread = fromString<SpreadSide>(textOf(*value));
    if (const YAMLNode *value = yaml.find("spreadSuggested"))
        result.spreadSuggested = value->kind == YAMLNode::Kind::boolean && value->boolean;
    // A picture is taken only from a text; any other kind leaves it at its default.
    if (const YAMLNode *value = yaml.find("picture"); value && value->isText())
        result.picture = value->text;

    const YAMLNode *blocks = yaml.find("blocks");
    if (!blocks || !blocks->isList())
        return result;
    std::size_t position = 0;
    for (const YAMLNode &item : blocks->items) {
        // The position counts every item, skipped ones included, so a third item without an id is
        // "text3" even when an earlier item was not a map.
        ++position;
        if (!item.isTextKeyedMap())
            continue;
        TextBlock block;
        const YAMLNode *blockID = item.find("id");
        block.id = blockID ? textOf(*blockID) : "text" + std::to_string(position);
        if (const YAMLNode *fit = item.find("fit"))
            block.fit = fromString<Fit>(textOf(*fit)).value_or(Fit::automatic);
        // The default zone depends on pageTemplate, so the template has to be read before the
        // blocks.
        block.zone = zoneOf(item.find("zone")).value_or(readingDefaultZone(result.pageTemplate));
        block.text = strings(item.find("text"));
        result.blocks.push_back(std::move(block));
    }
    return result;
}

} // namespace plumet::BookIO
