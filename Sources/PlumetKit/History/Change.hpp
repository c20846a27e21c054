#pragma once

#include <optional>
#include <string>

namespace plumet {

// One difference between two states of a book, in words an author reads.
struct Change {
    std::string id;                    // a fresh random UUID; names the change in lists
    std::optional<std::string> page;   // the page id; absent for the whole book
    std::string what;                  // the change's title, such as "Page 3: text place"
    std::optional<std::string> before; // the old value as text, when there is one to show
    std::optional<std::string> after;  // the new value as text, likewise

    // The id plays no part: two changes are equal when they say the same.
    bool operator==(const Change &other) const {
        return page == other.page && what == other.what && before == other.before &&
               after == other.after;
    }
};

} // namespace plumet
