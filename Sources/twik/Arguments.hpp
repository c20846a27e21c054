#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace twik {

// The words of one run less the program's path. The command word is taken
// from the front, the option readers take what they consume, and what stays
// are the positional arguments, counted from 0.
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

    std::size_t count() const { return words_.size(); }
    const std::string &operator[](std::size_t index) const { return words_.at(index); }
    // The positional arguments from `index` onward (none when fewer).
    std::vector<std::string> from(std::size_t index) const;

  private:
    std::vector<std::string> words_;
};

} // namespace twik
