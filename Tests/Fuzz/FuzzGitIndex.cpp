// The reader of git's index, which a received repository brings: what it
// reads holds book paths alone, in git's order, and writing it out reads
// back as the same entries.

#include "History/Git/GitIndexFile.hpp"
#include "History/VersionFiles.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    for (bool sha256 : {false, true}) {
        std::optional<plumet::GitIndexFile::Index> index =
            plumet::GitIndexFile::decode(bytes, sha256);
        if (!index)
            continue;
        for (const auto &entry : index->entries) {
            std::string_view path = entry.path;
            if (entry.isSparseFolder())
                path.remove_suffix(1);
            if (!plumet::VersionFiles::isBookPath(path))
                std::abort();
        }
        std::optional<plumet::GitIndexFile::Index> again = plumet::GitIndexFile::decode(
            plumet::GitIndexFile::encode(index->entries, sha256), sha256);
        if (!again || again->entries != index->entries)
            std::abort();
    }
    return 0;
}
