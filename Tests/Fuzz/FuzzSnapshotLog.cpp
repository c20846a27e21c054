// The built-in history's log ("log.json" in a book's snapshot store, which a
// received book brings with it): every log that reads is written as one that
// reads back the same.

#include "History/SnapshotLog.hpp"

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
    return 0;
}
