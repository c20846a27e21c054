#include "Session/FullDisk.hpp"

#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

namespace plumet {

namespace {

// The two ways a disk has no room for a write: none left at all, or none
// left for this user.
constexpr std::array<int, 2> fullDiskErrors = {ENOSPC, EDQUOT};

std::string systemWords(int error) { return std::generic_category().message(error); }

// git says it in the system's words, in English or in the language of the
// author's settings, or in its own for an object it could not write.
std::optional<std::string> gitsReason(std::string_view said) {
    for (int error : fullDiskErrors) {
        if (said.find(systemWords(error)) != std::string_view::npos)
            return systemWords(error);
    }
    constexpr std::string_view english[] = {"No space left on device", "Out of diskspace"};
    for (std::string_view words : english) {
        if (said.find(words) != std::string_view::npos)
            return systemWords(ENOSPC);
    }
    if (said.find("Disk quota exceeded") != std::string_view::npos)
        return systemWords(EDQUOT);
    return std::nullopt;
}

} // namespace

std::optional<std::string> FullDisk::reason(const std::exception &error) {
    if (const auto *failed = dynamic_cast<const std::system_error *>(&error)) {
        for (int full : fullDiskErrors) {
            if (failed->code() == std::error_code(full, std::generic_category()) ||
                failed->code() == std::error_code(full, std::system_category()))
                return systemWords(full);
        }
        return std::nullopt;
    }
    // A failed run of git is told as "git <command>: " and its own words.
    const auto *said = dynamic_cast<const CommandError *>(&error);
    if (!said || !said->message().starts_with("git "))
        return std::nullopt;
    return gitsReason(said->message());
}

CommandError FullDisk::told(const std::filesystem::path &root, const std::string &why) {
    return CommandError("The disk that holds the book " + root.string() + " is full (" + why +
                        "). Make room on it, then try again.");
}

void FullDisk::rethrow(const std::filesystem::path &root) {
    try {
        throw;
    } catch (const std::exception &error) {
        if (std::optional<std::string> why = reason(error))
            throw told(root, *why);
        throw;
    }
}

} // namespace plumet
