#include "Base/ProcessMemory.hpp"

#include <malloc.h>

namespace plumet::ProcessMemory {

void keepFreedMemory() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    // Setting either ends the allocator's adaptive rule, so both are set.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace plumet::ProcessMemory
