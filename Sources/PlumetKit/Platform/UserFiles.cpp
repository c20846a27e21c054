#include "Base/UserFiles.hpp"

#include "Platform/FileSystem.hpp"

#include <cerrno>
#include <exception>
#include <system_error>

#include <sys/stat.h>

namespace plumet {

namespace fs = std::filesystem;

std::optional<std::string> UserFiles::read(const fs::path &path, std::size_t limit) {
    // A file that says it is larger is not read at all; one that grows while
    // it is read is cut one byte past the limit, and refused.
    std::optional<FileSystem::EntryLook> look = FileSystem::look(path);
    if (!look || !look->regularFile || look->stamp.size < 0 ||
        static_cast<unsigned long long>(look->stamp.size) > limit)
        return std::nullopt;
    std::optional<std::string> bytes =
        FileSystem::readRegularFileStart(path, limit < limit + 1 ? limit + 1 : limit);
    if (!bytes || bytes->size() > limit)
        return std::nullopt;
    return bytes;
}

// Each folder missing on the way is made readable by the user only, as the
// user's own folders should be; one that is there is left as it is.
static bool makeOwnerOnlyFolders(const fs::path &folder) {
    fs::path made;
    for (const fs::path &step : folder) {
        made /= step;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    std::error_code error;
    return fs::is_directory(folder, error);
}

bool UserFiles::write(const fs::path &path, std::string_view bytes) {
    if (!makeOwnerOnlyFolders(path.parent_path()))
        return false;
    try {
        FileSystem::ReplacementFile file(path, FileSystem::ReplacementFile::Target::asNamed);
        file.setPermissions(0600);
        file.write(bytes);
        file.commit(FileSystem::Durability::synced);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace plumet
