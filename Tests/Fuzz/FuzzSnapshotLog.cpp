// The built-in history's log ("log.json" in a book's snapshot store, which a
// received book brings with it): every log that reads is written as one that
// reads back the same.

#include "History/Snapshot/SnapshotLog.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    auto entries =
        plumet::SnapshotLog::decode(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!entries)
        return 0;
    auto again = plumet::SnapshotLog::decode(plumet::SnapshotLog::encode(*entries));
    if (!again || again->size() != entries->size())
        std::abort();
    // Every entry's texts, each held once where the entry before holds it
    // too, are read back the same (dates beyond 2^53 microseconds may round).
    for (std::size_t index = 0; index < entries->size(); ++index) {
        auto mine = entries->entry(index), theirs = again->entry(index);
        if (mine.id != theirs.id || mine.message != theirs.message || mine.files != theirs.files)
            std::abort();
    }
    return 0;
}
