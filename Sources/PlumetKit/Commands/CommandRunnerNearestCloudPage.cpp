#include "Commands/CommandRunner.hpp"

#include <cstddef>

namespace plumet {

// A page whose picture a new text page can share: a cloud page with a picture
// of its own that is not half of a two-page picture.
static bool carriesText(const Page &page) {
    return page.pageTemplate == Template::cloud && page.image && !page.spread;
}

std::optional<Page> CommandRunner::nearestCloudPage(std::string_view pageID) const {
    std::optional<std::size_t> number = book.number(pageID);
    if (!number)
        return std::nullopt;
    std::size_t at = *number - 1;
    const std::vector<std::string> &order = book.order;

    std::optional<Page> nearest;
    std::size_t nearestDistance = 0;
    // Walking the order from the front, a candidate replaces the one found so
    // far only when it is strictly nearer, so ties go to the earlier page.
    for (std::size_t j = 0; j < order.size(); ++j) {
        const Page *candidate = book.pages.get(order[j]);
        if (!candidate || !carriesText(*candidate))
            continue;
        std::size_t distance = j > at ? j - at : at - j;
        if (nearest && distance >= nearestDistance)
            continue;
        nearest = *candidate;
        nearestDistance = distance;
    }
    return nearest;
}

} // namespace plumet
