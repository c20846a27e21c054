#pragma once

#include "Session/BookSession.hpp"

#include <optional>
#include <string>

namespace twik {

// The editions a "--lang" option asks to check: that one, or every edition
// when the option is absent.
std::optional<std::vector<std::string>> editionsToCheck(const std::optional<std::string> &lang);

// "Check: E error(s), W warning(s)." of a fresh check of the session's book
// in those editions, the line that follows every change the tool makes.
std::string checkSummary(const plumet::BookSession &session,
                         const std::optional<std::string> &lang);

} // namespace twik
