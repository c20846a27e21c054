#include "Platform/PrivateFolder.hpp"

#include <cerrno>
#include <system_error>

#include <sys/stat.h>

namespace plumet {

void createPrivateFolder(const std::filesystem::path &folder) {
    if (folder.has_parent_path())
        std::filesystem::create_directories(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0)
        throw std::system_error(errno, std::generic_category(), folder.string());
    // The umask may only take rights away; owner-only is what it must be.
    if (::chmod(folder.c_str(), 0700) != 0)
        throw std::system_error(errno, std::generic_category(), folder.string());
}

} // namespace plumet
