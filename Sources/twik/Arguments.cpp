/*
 * Parses one run's words in place: opt and flag remove what they consume and record each name
 * asked for, and the positional readers see what remains. Every reader is bounded by the first
 * "--", which optionsEnd finds afresh on each call because erasing options shifts the words.
 * refuseUnknownOptions accepts only recorded names, so it must run after the command's last opt or
 * flag call.
 */
#include "Arguments.hpp"

#include "Failure.hpp"

#include <algorithm>
#include <span>

namespace twik {

// A word that begins with "-" is an option, but for "-" alone, which names
// standard input, and a negative number ("-1", "-.5"), which may be an
// argument.
static bool isOption(std::string_view word) {
    // "-" alone, the empty word and any word not starting with "-" are never options.
    if (word.size() < 2 || word.front() != '-')
        return false;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // "-.5": word[1] is '.', the size 3 exceeds 2 and word[2] is '5', so it is a number; "-." and
    // "-.x" stay options.
    bool number = digit(word[1]) || (word[1] == '.' && word.size() > 2 && digit(word[2]));
    return !number;
}

static bool asksForHelp(std::string_view word) { return word == "--help" || word == "-h"; }

static constexpr std::string_view endOfOptions = "--";

std::size_t Arguments::optionsEnd() const {
    return static_cast<std::size_t>(std::find(words_.begin(), words_.end(), endOfOptions) -
                                    words_.begin());
}

std::string Arguments::takeFirst() {
    std::string first = std::move(words_.front());
    words_.erase(words_.begin());
    return first;
}

std::optional<std::string> Arguments::opt(std::string_view name) {
    // The name is recorded even when absent, so an option the command reads but the user omits is
    // never called unknown.
    values_.emplace(name);
    auto end = words_.begin() + static_cast<std::ptrdiff_t>(optionsEnd());
    auto found = std::find(words_.begin(), end, name);
    // Only words before "--" are searched, so "--" is never a value: with "--lang --", found + 1
    // is end and no value is taken.
    if (found == end || found + 1 == end)
        return std::nullopt;
    std::string value = std::move(*(found + 1));
    // Erasing both words shifts the later ones down, so positional indices count only what is
    // left.
    words_.erase(found, found + 2);
    return value;
}

bool Arguments::flag(std::string_view name) {
    switches_.emplace(name);
    auto end = words_.begin() + static_cast<std::ptrdiff_t>(optionsEnd());
    auto found = std::find(words_.begin(), end, name);
    if (found == end)
        return false;
    words_.erase(found);
    return true;
}

void Arguments::refuseUnknownOptions() const {
    auto options = std::span(words_).first(optionsEnd());
    // Help is checked before unknown options, so "--help" shows usage even beside a bad option.
    if (std::any_of(options.begin(), options.end(), asksForHelp))
        throw HelpAsked{};
    for (const std::string &word : options) {
        if (isOption(word) && !values_.contains(word) && !switches_.contains(word))
            fail("error: unknown option " + word + " (a file or folder of that name is written ./" +
                 word + ")");
    }
}

// An option of the command read where a positional stands: one that came
// without its value or twice.
static void refuseOption(const std::string &word, bool isSwitch) {
    if (isSwitch)
        fail("error: " + word + " is given more than once");
    fail("error: " + word + " is given without its value, or more than once");
}

std::size_t Arguments::count() const {
    // The "--" itself is no positional: for "book -- -x", optionsEnd is 1, not 3, so count is 2.
    return words_.size() - (optionsEnd() == words_.size() ? 0 : 1);
}

const std::string &Arguments::operator[](std::size_t index) const {
    if (index >= optionsEnd())
        return words_.at(index + 1); // past "--": a positional, whatever it looks like
    const std::string &word = words_[index];
    // An option still standing here is one a reader left behind; a known switch can only have been
    // repeated.
    if (isOption(word))
        refuseOption(word, switches_.contains(word));
    return word;
}

std::vector<std::string> Arguments::from(std::size_t index) const {
    std::vector<std::string> rest;
    for (std::size_t i = index; i < count(); ++i)
        rest.push_back((*this)[i]);
    return rest;
}

} // namespace twik
