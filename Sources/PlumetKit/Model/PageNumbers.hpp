#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plumet {

// The position of every page id of a reading order, each found in constant
// time: what `Book::number` gives, for a caller that asks it of every page
// or finding of a book, where asking the order each time would grow with
// the square of the book.
class PageNumbers {
  public:
    explicit PageNumbers(const std::vector<std::string> &order);

    // The position (from 1) of the first entry of the order canonically
    // equal to the id.
    std::optional<std::size_t> number(std::string_view pageID) const;

  private:
    std::unordered_map<std::string, std::size_t> first_; // by NFC form
};

} // namespace plumet
