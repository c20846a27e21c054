// The allocator keeps freed memory for the next allocations: taking it again
// costs no page fault.

#include "Base/ProcessMemory.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include <sys/resource.h>

using namespace plumet;

namespace {

// A sanitizer's allocator keeps freed memory aside by its own rules.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ownAllocator = true;
#elif defined(__has_feature)
constexpr bool ownAllocator = __has_feature(address_sanitizer);
#else
constexpr bool ownAllocator = false;
#endif

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Ten blocks of 4 MB, each written whole (a vector's zeros) and read, then
// all freed together: what an analysis does with a picture's planes.
void takeAndFreeBlocks() {
    std::vector<std::vector<char>> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.emplace_back(std::size_t(4) << 20);
    volatile char read = 0;
    for (const auto &block : blocks)
        read = char(read + block[block.size() / 2]);
}

} // namespace

TEST(ProcessMemory, FreedBlocksAreTakenAgainWithoutPageFaults) {
    if (ownAllocator)
        GTEST_SKIP() << "the sanitizer's allocator is not the C library's";
    ProcessMemory::keepFreedMemory();
    takeAndFreeBlocks();
    takeAndFreeBlocks();
    long before = minorFaults();
    takeAndFreeBlocks();
    long faults = minorFaults() - before;
    // 40 MB are 10240 pages of 4 kB: given back and taken again, nearly every
    // one faults.
    EXPECT_LT(faults, 1000) << "the freed blocks went back to the system";
}
