#pragma once

#include "Base/Unicode.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plumet {

// A map keyed by text under canonical equivalence: a key written with a
// combining mark finds the entry stored under the precomposed form. Iteration
// runs in ascending order of the keys' code points (byte order for ASCII).
// Two maps are equal when they hold the same keys with equal values; text
// values compare under canonical equivalence too.
template <class Value>
class TextKeyedMap : public std::map<std::string, Value, Unicode::CanonicalLess> {
  public:
    using Base = std::map<std::string, Value, Unicode::CanonicalLess>;
    using Base::Base;

    // The value stored under the key, or nullptr.
    const Value *get(std::string_view key) const {
        auto it = this->find(key);
        return it == this->end() ? nullptr : &it->second;
    }
    Value *get(std::string_view key) {
        auto it = this->find(key);
        return it == this->end() ? nullptr : &it->second;
    }

    bool operator==(const TextKeyedMap &other) const {
        if (this->size() != other.size())
            return false;
        // Both maps order their keys the same way, so equal maps line up.
        for (auto a = this->begin(), b = other.begin(); a != this->end(); ++a, ++b) {
            if (!Unicode::canonicallyEqual(a->first, b->first))
                return false;
            if constexpr (std::is_same_v<Value, std::string>) {
                if (!Unicode::canonicallyEqual(a->second, b->second))
                    return false;
            } else if (!(a->second == b->second)) {
                return false;
            }
        }
        return true;
    }
};

// Language code → text: titles, block texts, names, per-edition pictures.
using TextMap = TextKeyedMap<std::string>;

// Text equality under canonical equivalence, for record fields.
inline bool sameText(std::string_view a, std::string_view b) {
    return Unicode::canonicallyEqual(a, b);
}
inline bool sameText(const std::string &a, const std::string &b) {
    return Unicode::canonicallyEqual(a, b);
}
bool sameText(const std::optional<std::string> &a, const std::optional<std::string> &b);
bool sameText(const std::vector<std::string> &a, const std::vector<std::string> &b);

} // namespace plumet
