#pragma once

#include <filesystem>
#include <optional>

// Copying a file into a folder without ever replacing what is there, and only
// when it is a regular file: a FIFO would block the copy forever and a device
// such as /dev/zero would fill the disk.
namespace plumet::FileCopy {

enum class Outcome {
    copied,      // the target was created and holds the source's bytes
    targetTaken, // something already has the target's name; nothing was written
    notRegular,  // the source is no regular file (or is missing); nothing was written
};

// True when `path` names a regular file, following symbolic links.
bool isRegularFile(const std::filesystem::path &path);

// Copies the regular file `from` to the new file `to`, which is created
// exclusively (an entry of that name, even a dangling link, is never replaced).
// The source is checked on the opened file itself, so swapping a FIFO in after
// a look at the path changes nothing. Other failures (no folder, no space, no
// permission) throw std::filesystem::filesystem_error and leave no partial
// target behind. With `temporaryFolder`, the bytes go to a file there first
// (beside the target when that folder is on another file system:
// FileSystem::temporaryFolderFor), flushed to the disk, and the whole copy
// takes its name in one step that never replaces anything: a process killed
// half way leaves no part of a copy at `to`, only a temporary file (its name
// holds ".tmp-") in that folder. Where the file system cannot take that
// step, the copy is written at `to` directly.
Outcome copyNew(const std::filesystem::path &from, const std::filesystem::path &to,
                const std::optional<std::filesystem::path> &temporaryFolder = std::nullopt);

} // namespace plumet::FileCopy
