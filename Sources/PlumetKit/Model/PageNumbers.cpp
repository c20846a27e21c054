/*
 * Maps each page id, in NFC form, to its position in the reading order. Ids that differ only in
 * how their characters are composed therefore share one number.
 */
#include "Model/PageNumbers.hpp"

#include "Base/Unicode.hpp"

namespace plumet {

PageNumbers::PageNumbers(const std::vector<std::string> &order) {
    first_.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        first_.try_emplace(Unicode::nfc(order[i]), i + 1);
}

std::optional<std::size_t> PageNumbers::number(std::string_view pageID) const {
    auto found = first_.find(Unicode::nfc(pageID));
    if (found == first_.end())
        return std::nullopt;
    return found->second;
}

} // namespace plumet
