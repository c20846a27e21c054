#pragma once

#include "AI/AIProvider.hpp"

#include <optional>
#include <string>

namespace plumet {

// What is known of one provider's tool at one moment.
struct AIStatus {
    AIProvider provider = AIProvider::claude;
    // The tool's executable; absent when it was not found.
    std::optional<std::string> path;
    // Signed in with the author's subscription (an API key does not count).
    bool signedIn = false;
    // One sentence for the author.
    std::string detail;

    // Found and signed in: the provider can be used.
    bool ready() const { return path.has_value() && signedIn; }

    bool operator==(const AIStatus &) const = default;
};

} // namespace plumet
