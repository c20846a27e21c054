/*
 * Finds home folders and the per-user config and state folders. current uses a non-empty HOME
 * first, then the user database, then "/". A config or state variable is used only when it is
 * absolute. of and expandTilde resolve "~" for the current user and "~name" from the database.
 */
#include "Base/HomeFolder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace plumet::HomeFolder {

// The user database's home folder for the user named, or for this process's
// user when the name is empty.
static std::optional<std::filesystem::path> fromUserDatabase(const std::string &user) {
    // sysconf returns -1 when it suggests no size, and 16 KiB is used then. A buffer that is still
    // too small makes the lookup fail, with no retry.
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    int status = user.empty()
                     ? ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)
                     : ::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
    // A lookup error, an unknown user and an empty home field all give no folder.
    if (status != 0 || !found || !found->pw_dir || !*found->pw_dir)
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

std::filesystem::path current() {
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    return fromUserDatabase("").value_or("/");
}

// The folder a variable of the XDG rule names when it is absolute, else
// `underHome` in the home folder.
static std::filesystem::path userFolder(const char *variable, const char *underHome) {
    std::filesystem::path named;
    if (const char *set = std::getenv(variable); set && *set)
        named = set;
    // An empty or relative value falls back. For example, XDG_CONFIG_HOME="cfg" gives
    // $HOME/.config.
    return named.is_absolute() ? named : current() / underHome;
}

std::filesystem::path configFolder() { return userFolder("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path stateFolder() { return userFolder("XDG_STATE_HOME", ".local/state"); }

std::optional<std::filesystem::path> of(std::string_view user) {
    // An empty name means the current user, so "~" follows HOME while "~name" always reads the
    // database.
    if (user.empty())
        return current();
    return fromUserDatabase(std::string(user));
}

std::string expandTilde(std::string_view typed) {
    if (typed.empty() || typed.front() != '~')
        return std::string(typed);
    std::size_t slash = typed.find('/');
    // Example: for "~ann/docs", slash is 4 and user is "ann". A bare "~" gives an empty user.
    std::string_view user =
        typed.substr(1, slash == std::string_view::npos ? typed.npos : slash - 1);
    auto home = of(user);
    // An unknown user leaves the typed text as it was.
    if (!home)
        return std::string(typed);
    if (slash == std::string_view::npos)
        return home->string();
    // The slash is kept, so "~/docs" becomes the home folder followed by "/docs".
    return home->string() + std::string(typed.substr(slash));
}

} // namespace plumet::HomeFolder
