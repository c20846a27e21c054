// When a file's stamp proves what it holds: only once the file system's time
// step has passed since the file was last written.
#include "Platform/FileSystem.hpp"

#include <algorithm>
#include <limits>

namespace plumet {

static constexpr long long nanosecondsPerSecond = 1'000'000'000;

// FAT keeps modification times in steps of two seconds, the coarsest of the
// file systems a book may lie on.
static constexpr long long coarsestStep = 2 * nanosecondsPerSecond;

// Only modification times are looked at: some file systems keep another
// date, more finely, as the change time. A file system with steps of 10^k
// nanoseconds leaves every fraction of a second a multiple of 10^k, so the
// largest power of ten that divides every fraction seen is never finer than
// its step; one that keeps fractions gives nearly every file one. A device
// whose files show no fraction at all keeps whole seconds or coarser, and is
// taken as the coarsest.
static constexpr int noFraction = 9;

// How many zeros end the fraction of a second of the stamp's modification
// time; `noFraction` when it has none.
static int zerosOf(const FileSystem::FileStamp &stamp) {
    long long fraction = stamp.modified % nanosecondsPerSecond;
    if (fraction < 0)
        fraction += nanosecondsPerSecond;
    if (fraction == 0)
        return noFraction;
    int count = 0;
    for (; fraction % 10 == 0; fraction /= 10)
        ++count;
    return count;
}

static long long stepOf(int zeros) {
    if (zeros == noFraction)
        return coarsestStep;
    long long step = 1;
    for (int i = 0; i < zeros; ++i)
        step *= 10;
    return step;
}

static long long settlesAfter(const FileSystem::FileStamp &stamp, long long step) {
    long long newest = std::max(stamp.modified, stamp.changed);
    if (newest > std::numeric_limits<long long>::max() - step)
        return std::numeric_limits<long long>::max();
    return newest + step;
}

void FileSystem::TimeSteps::see(const FileStamp &stamp) {
    int &zeros = zeros_.try_emplace(stamp.device, noFraction).first->second;
    zeros = std::min(zeros, zerosOf(stamp));
}

long long FileSystem::TimeSteps::of(unsigned long long device) const {
    auto found = zeros_.find(device);
    return stepOf(found == zeros_.end() ? noFraction : found->second);
}

long long FileSystem::TimeSteps::settlesAt(const FileStamp &stamp) const {
    return settlesAfter(stamp, of(stamp.device));
}

bool FileSystem::settledBefore(const FileStamp &stamp, long long readAt) {
    return settlesAfter(stamp, stepOf(zerosOf(stamp))) < readAt;
}

} // namespace plumet
