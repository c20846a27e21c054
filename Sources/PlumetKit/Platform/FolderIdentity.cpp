#include "Base/FolderIdentity.hpp"

#include "Platform/FileSystem.hpp"

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>

namespace plumet {

static std::atomic<FolderIdentity::Sight> seen{FolderIdentity::Sight::whole};

void FolderIdentity::setSight(Sight sight) { seen.store(sight); }

std::optional<bool> FolderIdentity::sameFolderAs(const FolderIdentity &other) const {
    if (device != other.device || inode != other.inode)
        return false;
    if (!born || !other.born)
        return std::nullopt;
    return *born == *other.born;
}

std::optional<FolderIdentity> FolderIdentity::of(const std::filesystem::path &folder) {
    Sight sight = seen.load();
    if (sight == Sight::none)
        return std::nullopt;
    struct ::statx look {};
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &look) != 0 ||
        !(look.stx_mask & STATX_TYPE) || !S_ISDIR(look.stx_mode) || !(look.stx_mask & STATX_INO))
        return std::nullopt;
    FolderIdentity identity{FileSystem::deviceNumber(look.stx_dev_major, look.stx_dev_minor),
                            look.stx_ino, std::nullopt};
    // A file system that keeps no birth time leaves it out of the mask; one
    // past what nanoseconds in 64 bits count (a clock set centuries off) is
    // none either.
    constexpr long long latest = 9'000'000'000LL;
    if (sight == Sight::whole && (look.stx_mask & STATX_BTIME) && look.stx_btime.tv_sec > -latest &&
        look.stx_btime.tv_sec < latest)
        identity.born = static_cast<long long>(look.stx_btime.tv_sec) * 1'000'000'000LL +
                        look.stx_btime.tv_nsec;
    return identity;
}

} // namespace plumet
