#include "AI/AIPrompts.hpp"

#include <charconv>
#include <cmath>

namespace plumet::AIPrompts {

std::string fmt(double size) {
    char buffer[64];
    bool whole = std::isfinite(size) && std::floor(size) == size;
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, size,
                                      std::chars_format::fixed, whole ? 0 : 1);
    if (error != std::errc())
        return "0";
    return std::string(buffer, end);
}

} // namespace plumet::AIPrompts
