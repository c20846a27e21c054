/*
 * Implements a Page's picture and block lookups and its equality. Ids, picture paths and
 * descriptions compare under canonical equivalence rather than byte for byte.
 */
#include "Model/Page.hpp"

namespace plumet {

std::optional<std::string> Page::imagePath(std::string_view lang) const {
    // The edition's own entry wins, found by a key lookup that is also canonical. Without one, the
    // shared `image` is returned, which may be absent.
    if (const std::string *own = images.get(lang))
        return *own;
    return image;
}

const TextBlock *Page::block(std::string_view blockID) const {
    for (const TextBlock &candidate : blocks) {
        if (sameText(candidate.id, blockID))
            return &candidate;
    }
    return nullptr;
}

TextBlock *Page::block(std::string_view blockID) {
    // Reuses the const search. Casting the constness away is sound here because this overload only
    // runs on a non-const Page.
    return const_cast<TextBlock *>(static_cast<const Page &>(*this).block(blockID));
}

bool Page::operator==(const Page &other) const {
    return sameText(id, other.id) && pageTemplate == other.pageTemplate &&
           sameText(image, other.image) && images == other.images && spread == other.spread &&
           spreadSuggested == other.spreadSuggested && sameText(picture, other.picture) &&
           blocks == other.blocks;
}

} // namespace plumet
