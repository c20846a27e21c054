#include "Check/Issue.hpp"

#include "Base/Unicode.hpp"
#include "Model/TextMap.hpp"

#include <cstdint>
#include <functional>

namespace plumet {

// The process's ordinary hash of a text, taken of its NFC form so that
// canonically equivalent texts hash alike, as they compare equal.
static std::size_t textHash(std::string_view text) {
    return std::hash<std::string>{}(Unicode::nfc(text));
}

static void combine(std::size_t &seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// An absent field gets its own marker, apart from every text's hash: the
// marker is mixed in as a different kind of value than a text's hash.
static void combine(std::size_t &seed, const std::optional<std::string> &text) {
    combine(seed, text ? std::size_t{1} : std::size_t{0});
    if (text)
        combine(seed, textHash(*text));
}

std::string Issue::id() const {
    auto messageHash = static_cast<std::int64_t>(textHash(message));
    return code + "|" + page.value_or("") + "|" + block.value_or("") + "|" + lang.value_or("") +
           "|" + std::to_string(messageHash);
}

std::size_t Issue::hash() const {
    std::size_t seed = 0;
    combine(seed, static_cast<std::size_t>(level));
    combine(seed, textHash(code));
    combine(seed, page);
    combine(seed, block);
    combine(seed, lang);
    combine(seed, textHash(message));
    combine(seed, fix);
    return seed;
}

std::optional<Issue::Level> Issue::levelFromRaw(int rawValue) {
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<Level>(rawValue);
}

bool Issue::operator==(const Issue &other) const {
    return level == other.level && sameText(code, other.code) && sameText(page, other.page) &&
           sameText(block, other.block) && sameText(lang, other.lang) &&
           sameText(message, other.message) && sameText(fix, other.fix);
}

static constexpr auto levelWords = enumWords<Issue::Level>({{Issue::Level::info, "info"},
                                                            {Issue::Level::warning, "warning"},
                                                            {Issue::Level::error, "error"}});
static_assert(levelWords.values() == allIssueLevels);

std::string_view toString(Issue::Level level) { return levelWords.word(level); }

template <> std::optional<Issue::Level> fromString<Issue::Level>(std::string_view text) {
    return levelWords.value(text);
}

} // namespace plumet
