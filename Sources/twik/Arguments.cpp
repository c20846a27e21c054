#include "Arguments.hpp"

#include <algorithm>

namespace twik {

std::string Arguments::takeFirst() {
    std::string first = std::move(words_.front());
    words_.erase(words_.begin());
    return first;
}

std::optional<std::string> Arguments::opt(std::string_view name) {
    auto found = std::find(words_.begin(), words_.end(), name);
    if (found == words_.end() || found + 1 == words_.end())
        return std::nullopt;
    std::string value = std::move(*(found + 1));
    words_.erase(found, found + 2);
    return value;
}

bool Arguments::flag(std::string_view name) {
    auto found = std::find(words_.begin(), words_.end(), name);
    if (found == words_.end())
        return false;
    words_.erase(found);
    return true;
}

std::vector<std::string> Arguments::from(std::size_t index) const {
    if (index >= words_.size())
        return {};
    return {words_.begin() + std::ptrdiff_t(index), words_.end()};
}

} // namespace twik
