#include "Paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace twik {

// The home folder of the user named (empty: the current user), absent when
// there is no such user.
static std::optional<std::string> homeFolder(const std::string &user) {
    if (user.empty()) {
        if (const char *home = std::getenv("HOME"); home && *home)
            return std::string(home);
    }
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    int status = user.empty()
                     ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                     : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (status != 0 || !found || !found->pw_dir)
        return std::nullopt;
    return std::string(found->pw_dir);
}

static std::string expandTilde(std::string_view typed) {
    if (typed.empty() || typed.front() != '~')
        return std::string(typed);
    std::size_t slash = typed.find('/');
    std::string_view user =
        typed.substr(1, slash == std::string_view::npos ? typed.npos : slash - 1);
    auto home = homeFolder(std::string(user));
    // An unknown user's tilde stays as it is, like a shell leaves it.
    if (!home)
        return std::string(typed);
    if (slash == std::string_view::npos)
        return *home;
    return *home + std::string(typed.substr(slash));
}

std::filesystem::path fileAddress(std::string_view typed) {
    return std::filesystem::absolute(expandTilde(typed));
}

} // namespace twik
