#include "Platform/MappedFile.hpp"

#include "Platform/FileDescriptor.hpp"
#include "Platform/FileSystem.hpp"

#include <sys/mman.h>
#include <sys/stat.h>

namespace plumet {

std::shared_ptr<const MappedFile> MappedFile::open(const std::filesystem::path &path,
                                                   std::size_t maxBytes) {
    struct stat info {};
    FileDescriptor fd(FileSystem::openRegularFile(path, info));
    if (fd.get() < 0 || info.st_size <= 0 || std::uint64_t(info.st_size) > maxBytes)
        return nullptr;
    auto size = std::size_t(info.st_size);
    // Mapped whole at once: the file's pages are in the system's cache
    // already, and one call maps them all instead of a fault for each.
    void *data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
    if (data == MAP_FAILED)
        return nullptr;
    return std::make_shared<const MappedFile>(
        Mapping{static_cast<const std::uint8_t *>(data), size});
}

MappedFile::~MappedFile() { ::munmap(const_cast<std::uint8_t *>(mapping_.data), mapping_.size); }

} // namespace plumet
