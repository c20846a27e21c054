/*
 * Turns an optional "--lang" into the edition list a check takes, and builds the error and warning
 * counts line from a new check of the session's book.
 */
#include "CheckLines.hpp"

#include "Check/CheckReport.hpp"

namespace twik {

std::optional<std::vector<std::string>> editionsToCheck(const std::optional<std::string> &lang) {
    if (!lang)
        return std::nullopt;
    return std::vector<std::string>{*lang};
}

std::string checkSummary(const plumet::BookSession &session,
                         const std::optional<std::string> &lang) {
    plumet::CheckReport report = session.check(editionsToCheck(lang));
    return "Check: " + std::to_string(report.errors()) + " error(s), " +
           std::to_string(report.warnings()) + " warning(s).";
}

} // namespace twik
