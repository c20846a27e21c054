#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace twik {

// The words of one run less the program's path. The command word is taken
// from the front, the option readers take what they consume, and what stays
// are the positional arguments, counted from 0.
//
// A word that begins with "-" is an option, but for "-" alone (standard
// input) and a negative number. Once a command has read its options, any
// other option is refused (`refuseUnknownOptions`), and an option of the
// command left behind (standing last without its value, or given twice)
// is never read as a positional: a book, a file or a page is not named
// like an option by mistake. A file or folder so named is reached as
// "./-name", or after "--".
//
// The first "--" ends the options: it is no positional itself, and every
// word after it is a positional, whatever it looks like ("-x", "--help",
// "--lang"). It is never an option's value either, so that it ends the
// options wherever it stands: an option right before it has no value.
class Arguments {
  public:
    explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {}

    bool empty() const { return words_.empty(); }

    // Removes and returns the first word.
    std::string takeFirst();

    // The value after the first word equal to `name`, both removed. The value
    // is taken whatever it looks like ("--title --lang" gives "--lang"). A name
    // standing last stays behind as a positional argument and gives no value;
    // a repeated option's later occurrences stay as positional arguments.
    std::optional<std::string> opt(std::string_view name);

    // Removes the first word equal to `name`; true when there was one.
    bool flag(std::string_view name);

    // After the command has read its options: throws `HelpAsked` when
    // "--help" or "-h" is among the words left before "--", and fails naming
    // the first option left there that the command did not ask for.
    void refuseUnknownOptions() const;

    std::size_t count() const;
    // The positional argument at `index`; fails when it is an option
    // standing before "--".
    const std::string &operator[](std::size_t index) const;
    // The positional arguments from `index` onward (none when fewer); fails
    // when one of them is an option standing before "--".
    std::vector<std::string> from(std::size_t index) const;

  private:
    // The index of the first "--", where the options end; the number of
    // words when there is none.
    std::size_t optionsEnd() const;

    std::vector<std::string> words_;
    // The option and switch names the command asked for.
    std::set<std::string, std::less<>> values_;
    std::set<std::string, std::less<>> switches_;
};

// The command was asked for its usage instead of being run.
struct HelpAsked {};

} // namespace twik
