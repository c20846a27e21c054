#include "Base/FolderHandle.hpp"

#include "Platform/FileDescriptor.hpp"

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {

std::shared_ptr<const FolderHandle> FolderHandle::open(const std::filesystem::path &folder) {
    // Held only to be named, never read through itself: no permission on
    // the folder is needed beyond reaching it.
    FileDescriptor descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.get() < 0)
        return nullptr;
    auto held = std::make_shared<const FolderHandle>(descriptor.get());
    descriptor.release();
    return held;
}

FolderHandle::FolderHandle(int descriptor)
    : descriptor_(descriptor), path_("/proc/self/fd/" + std::to_string(descriptor)) {}

FolderHandle::~FolderHandle() { ::close(descriptor_); }

bool FolderHandle::isAt(const std::filesystem::path &folder) const {
    // While this one is open no other folder has its device and number.
    struct stat named {};
    struct stat held {};
    return ::stat(folder.c_str(), &named) == 0 && ::fstat(descriptor_, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

} // namespace plumet
