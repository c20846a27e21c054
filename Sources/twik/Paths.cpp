/*
 * Makes a typed path absolute after expanding a leading tilde.
 */
#include "Paths.hpp"

#include "Base/HomeFolder.hpp"

namespace twik {

std::filesystem::path fileAddress(std::string_view typed) {
    return std::filesystem::absolute(plumet::HomeFolder::expandTilde(typed));
}

} // namespace twik
