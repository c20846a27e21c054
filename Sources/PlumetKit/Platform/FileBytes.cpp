#include "Platform/FileBytes.hpp"

#include "Platform/FileDescriptor.hpp"
#include "Platform/FileSystem.hpp"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

namespace plumet {

namespace {

constexpr std::size_t hugePageBytes = std::size_t(2) << 20;
// Room for the files of a whole book's analyses in a few huge pages; only the
// pages written to take memory.
constexpr std::size_t regionBytes = 16 * hugePageBytes;
// Each file starts at a multiple of this.
constexpr std::size_t fileAlignment = 16;

struct Regions;

// One anonymous mapping that files are read into from its start on.
struct Region {
    std::uint8_t *data = nullptr;
    std::size_t size = 0;
    // Not kept alive by its regions: the files read last in a process may
    // outlive them (in memory that lives until the process ends).
    std::weak_ptr<Regions> regions;

    Region(void *mapped, std::size_t bytes, std::weak_ptr<Regions> from)
        : data(static_cast<std::uint8_t *>(mapped)), size(bytes), regions(std::move(from)) {}
    Region(const Region &) = delete;
    Region &operator=(const Region &) = delete;
    ~Region() { ::munmap(data, size); }
};

// The region files are being read into, and how much of it they took.
struct Regions {
    std::mutex lock;
    std::shared_ptr<Region> current;
    std::size_t used = 0;
};

std::shared_ptr<Regions> regions() {
    static const auto shared = std::make_shared<Regions>();
    return shared;
}

std::size_t roundedUp(std::size_t n, std::size_t multiple) {
    return (n + multiple - 1) / multiple * multiple;
}

} // namespace

// A new region of at least `bytes`; null when the system has no memory for it.
static std::shared_ptr<Region> newRegion(std::size_t bytes, const std::shared_ptr<Regions> &all) {
    std::size_t size = std::max(regionBytes, roundedUp(bytes, hugePageBytes));
    void *mapped =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // A hint only: without huge pages the region is mapped all the same.
    ::madvise(mapped, size, MADV_HUGEPAGE);
    return std::make_shared<Region>(mapped, size, all);
}

// Room for `bytes` bytes, at the end of the current region or in a new one.
static std::optional<std::pair<std::shared_ptr<Region>, std::uint8_t *>>
reserve(std::size_t bytes) {
    std::shared_ptr<Regions> all = regions();
    std::lock_guard guard(all->lock);
    // A region no file holds any more is filled again from its start: its
    // pages are in memory already.
    if (all->current && all->current.use_count() == 1)
        all->used = 0;
    std::size_t start = roundedUp(all->used, fileAlignment);
    if (!all->current || start > all->current->size || all->current->size - start < bytes) {
        auto region = newRegion(bytes, all);
        if (!region)
            return std::nullopt;
        all->current = std::move(region);
        start = 0;
    }
    all->used = start + bytes;
    return std::pair(all->current, all->current->data + start);
}

// Takes back the room of bytes no longer kept when nothing was placed after
// them: a file kept only for a moment (found damaged, or copied out) leaves no
// hole behind.
static void giveBack(const Region &region, std::span<const std::uint8_t> bytes) {
    std::shared_ptr<Regions> all = region.regions.lock();
    if (!all)
        return;
    std::lock_guard guard(all->lock);
    if (all->current.get() == &region && bytes.data() + bytes.size() == region.data + all->used)
        all->used = std::size_t(bytes.data() - region.data);
}

// Fills `into` from the start of the file; false when the file ends sooner or
// cannot be read.
static bool readExactly(int fd, std::span<std::uint8_t> into) {
    std::size_t filled = 0;
    while (filled < into.size()) {
        ssize_t got = ::pread(fd, into.data() + filled, into.size() - filled, off_t(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += std::size_t(got);
    }
    return true;
}

// Whether the file holds more than `size` bytes now (or cannot tell).
static bool goesOnPast(int fd, std::size_t size) {
    std::uint8_t probe = 0;
    ssize_t got = 0;
    do {
        got = ::pread(fd, &probe, 1, off_t(size));
    } while (got < 0 && errno == EINTR);
    return got != 0;
}

// Memory of its own for `size` bytes; null when there is none.
static std::shared_ptr<std::uint8_t[]> ownMemory(std::size_t size) {
    try {
        return std::make_unique_for_overwrite<std::uint8_t[]>(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

std::shared_ptr<const FileBytes> FileBytes::read(const std::filesystem::path &path,
                                                 std::size_t maxBytes) {
    struct stat info {};
    FileDescriptor fd(FileSystem::openRegularFile(path, info));
    if (fd.get() < 0 || info.st_size <= 0 || std::uint64_t(info.st_size) > maxBytes)
        return nullptr;
    auto size = std::size_t(info.st_size);
    std::shared_ptr<const FileBytes> bytes;
    std::span<std::uint8_t> into;
    // Made before the read, so that a failed read gives its room back.
    if (auto room = reserve(size)) {
        into = {room->second, size};
        bytes = std::make_shared<const FileBytes>(Placed{std::move(room->first), into, true});
    } else if (auto own = ownMemory(size)) {
        into = {own.get(), size};
        bytes = std::make_shared<const FileBytes>(Placed{std::move(own), into});
    } else {
        return nullptr;
    }
    if (!readExactly(fd.get(), into) || goesOnPast(fd.get(), size))
        return nullptr;
    return bytes;
}

FileBytes::~FileBytes() {
    if (placed_.inRegion)
        giveBack(*std::static_pointer_cast<const Region>(placed_.holder), placed_.bytes);
}

} // namespace plumet
