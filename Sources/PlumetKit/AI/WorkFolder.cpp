/*
 * Creates a uniquely named, owner-only folder under the system temporary directory on
 * construction, and deletes it recursively on destruction.
 */
#include "AI/WorkFolder.hpp"

#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"

#include <string>

namespace plumet {

WorkFolder::WorkFolder(std::string_view prefix)
    : path_(std::filesystem::temp_directory_path() / (std::string(prefix) + Hash::randomUUID())) {
    FileSystem::createPrivateFolder(path_);
}

WorkFolder::~WorkFolder() {
    // The non-throwing overload, because an exception leaving a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace plumet
