#pragma once

#include <filesystem>

namespace plumet {

// Creates the folder owner-only (0700) in one step, after any missing parent
// folders: no other user ever sees its contents, not even for a moment. The
// folder itself must not exist yet: an existing folder, link or file of that
// name fails with std::system_error, so a name chosen ahead cannot be
// planted by someone else.
void createPrivateFolder(const std::filesystem::path &folder);

} // namespace plumet
