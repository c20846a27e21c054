// The change note reader ("change" in a history's private folder, which a
// received book brings with it): every note that reads is written as one
// that reads back the same, and a note larger than any is never made of a
// small input.

#include "History/ChangeJournal.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    auto note = plumet::ChangeJournal::decode(text);
    if (!note)
        return 0;
    std::string written = plumet::ChangeJournal::encode(*note);
    auto again = plumet::ChangeJournal::decode(written);
    if (!again || *again != *note)
        std::abort();
    // Each field costs its bytes and a few more: what is written back is
    // never much larger than what was read.
    if (written.size() > 2 * size + 64)
        std::abort();
    return 0;
}
