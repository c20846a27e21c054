// The reader of the record a git history keeps of its book folder, which a
// received repository may bring: what it reads is a record of book paths,
// and writing that record out reads back as the same.

#include "History/Git/FolderRecord.hpp"
#include "History/VersionFiles.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    std::optional<plumet::FolderRecord> record = plumet::FolderRecord::decode(text);
    if (!record)
        return 0;
    for (const auto &[path, file] : record->files)
        if (!plumet::VersionFiles::isBookPath(path))
            std::abort();
    if (plumet::FolderRecord::decode(plumet::FolderRecord::encode(*record)) != record)
        std::abort();
    return 0;
}
